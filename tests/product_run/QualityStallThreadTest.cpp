// A quality change made during play, in the thread roles of a host whose
// audio thread is held up: "Medium" automated on the audio thread of a play
// in "Maximum", then no block for 0.8 s while the transport plays on, then
// more play; the effect's idle worker runs and the host makes no other call.
// The mode stays through the play (no switch, no silent stretch: the input
// comes out delayed by Maximum's latency throughout) and is applied after
// the stop, whichever way the stop comes: a block that finds the transport
// stopped, the host's suspend, or a pause longer than a stall with no call
// at all (a host that stops its blocks with its transport and says nothing
// more). The judgement's clock is scripted: each block moves it by its
// audio's time, and the stall and the pause by what the test says.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "RunTestSupport.h"
#include "framework/FrameworkTestSupport.h"

namespace {

constexpr int kBlock = 512;
constexpr int64_t kBlockUs = 10667;  // 512 frames at 48 kHz
constexpr int kMaximumLatency = 32768 - 24576 + 24576 / 2;
constexpr int kMediumLatency = 4096 - 2048 + 2048 / 2;

std::atomic<int64_t> g_nNowUs{0};
// The effect whose worker's looks are counted: each look asks whether audio
// has stopped, which reads the clock.
std::atomic<const XREffect*> g_pWatched{nullptr};
std::atomic<int> g_nWorkerLooks{0};

int64_t ScriptedClock() {
  const XREffect* fx = g_pWatched.load();
  if (fx && fx->IsOnIdleWorker()) ++g_nWorkerLooks;
  return g_nNowUs.load();
}


// The worker has looked at the judgement `looks` more times, or `acted`.
bool WorkerLooked(int looks, const std::function<bool()>& acted) {
  const int from = g_nWorkerLooks.load();
  return fxtest::WaitUntil([&] { return g_nWorkerLooks.load() >= from + looks || acted(); });
}

}  // namespace

TEST(QualityStallThreadTest, AChangeMadeInPlaySurvivesAStallAndIsAppliedAfterTheStop) {
  fxtest::Watchdog watchdog(std::chrono::seconds(300));
  enum class Stop { kStoppedBlock, kSuspend, kLongPause };
  const struct {
    Stop stop;
    const char* name;
  } rows[] = {{Stop::kStoppedBlock, "a block that finds the transport stopped"},
              {Stop::kSuspend, "the host's suspend"},
              {Stop::kLongPause, "a pause longer than a stall, with no call"}};
  const int beforeStall = 100, afterStall = 50, changeAt = 40;
  const runtest::Stereo input = runtest::Noise((beforeStall + afterStall) * kBlock, 11);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    g_nNowUs = 1000000;
    runtest::RunQvx2& fx = *new runtest::RunQvx2(80);
    fx.SetPaceClock(&ScriptedClock);
    g_pWatched = &fx;
    fx.Open();
    const std::unique_ptr<AEffect, void (*)(AEffect*)> close(fx.getAeffect(), [](AEffect* e) {
      g_pWatched = nullptr;
      e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    });
    ASSERT_EQ(fx.GetFFTSize(), 32768);
    const int ioChanges = runtest::IOChangedCount().load();

    // The host's audio thread: play, the stall, play, and in the first row
    // the block that finds the transport stopped.
    runtest::TransportPlaying() = true;
    std::atomic<bool> stalled{false}, resume{false}, done{false};
    int switches = 0;
    runtest::Stereo output = runtest::Silence(static_cast<int>(input.Size()));
    std::thread audio([&] {
      std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
      int fftSize = fx.GetFFTSize();
      const auto block = [&](int b) {
        const size_t at = static_cast<size_t>(b) * kBlock;
        std::copy_n(input.l.begin() + static_cast<std::ptrdiff_t>(at), kBlock, inL.begin());
        std::copy_n(input.r.begin() + static_cast<std::ptrdiff_t>(at), kBlock, inR.begin());
        float* ins[2] = {inL.data(), inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        runtest::TransportPosition() = static_cast<double>(at);
        g_nNowUs += kBlockUs;
        fx.processReplacing(ins, outs, kBlock);
        std::copy_n(outL.begin(), kBlock, output.l.begin() + static_cast<std::ptrdiff_t>(at));
        std::copy_n(outR.begin(), kBlock, output.r.begin() + static_cast<std::ptrdiff_t>(at));
        switches += fx.GetFFTSize() != fftSize;
        fftSize = fx.GetFFTSize();
      };
      for (int b = 0; b < beforeStall; ++b) {
        if (b == changeAt) fx.setParameter(kQvx2QualityRating, 30.0f / 999.0f);
        block(b);
      }
      stalled = true;
      while (!resume.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      for (int b = beforeStall; b < beforeStall + afterStall; ++b) block(b);
      if (row.stop == Stop::kStoppedBlock) {
        runtest::TransportPlaying() = false;
        block(0);
      }
      done = true;
    });
    struct Join {
      std::thread& thread;
      std::atomic<bool>& resume;
      ~Join() {
        resume = true;
        thread.join();
      }
    } join{audio, resume};

    ASSERT_TRUE(fxtest::WaitUntil([&] { return stalled.load(); }));
    const auto switched = [&] { return fx.GetFFTSize() != 32768; };
    g_nNowUs += 800000;
    ASSERT_TRUE(WorkerLooked(10, switched));
    EXPECT_FALSE(switched()) << "switched during the stall";
    resume = true;
    ASSERT_TRUE(fxtest::WaitUntil([&] { return done.load(); }));
    switch (row.stop) {
      case Stop::kStoppedBlock:
        break;
      case Stop::kSuspend:
        fx.getAeffect()->dispatcher(fx.getAeffect(), effMainsChanged, 0, 0, nullptr, 0.0f);
        break;
      case Stop::kLongPause:
        g_nNowUs += 800000;
        ASSERT_TRUE(WorkerLooked(10, switched));
        EXPECT_FALSE(switched()) << "switched before the pause was longer than a stall";
        g_nNowUs += static_cast<int64_t>(CRenderJudge::kStallSeconds * 1e6);
        break;
    }
    EXPECT_TRUE(fxtest::WaitUntil([&] { return fx.GetHostLatency() == kMediumLatency; })) << "applied after the stop";
    EXPECT_EQ(fx.GetFFTSize(), 4096);
    EXPECT_EQ(fx.HostLatency(), kMediumLatency) << "the record";
    EXPECT_EQ(runtest::IOChangedCount().load(), ioChanges) << "the worker called the host";

    EXPECT_EQ(switches, 0) << "mode switches in play";
    // Past the latency, the output is the input through the flat curve, in
    // windows of 1024 frames none of them near silent.
    int silentWindows = 0;
    for (int from = kMaximumLatency; from + 1024 <= static_cast<int>(output.Size()); from += 1024)
      silentWindows += runtest::MaxAbs(output.l, from, from + 1024) < 0.05;
    EXPECT_EQ(silentWindows, 0);
    EXPECT_LT(runtest::MaxDelayedError(output.l, input.l, kMaximumLatency, kMaximumLatency), 4e-4);
    EXPECT_LT(runtest::MaxDelayedError(output.r, input.r, kMaximumLatency, kMaximumLatency), 4e-4);
  }
  runtest::TransportPlaying() = false;
}

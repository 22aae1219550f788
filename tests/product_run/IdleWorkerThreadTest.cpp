// The full edition in a host that never calls effIdle and never opens the
// editor: settings made while audio plays, from the user-interface thread or
// as automation on the audio thread, are heard while it plays (the effect's
// own idle thread designs them, however long the machine makes it wait),
// a quality mode once audio has stopped and the host makes any request,
// and an offline render right after the settings has them from its first
// sample. The references are renders of other instances: one with the
// old settings, one given the new settings and idled as idling hosts do.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Helpers/RenderJudge.h"
#include "prefs/TempConfigFolder.h"
#include "tools/qvxhost/PluginHost.h"
#include "tools/qvxhost/Render.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kMediumHop = 4096 - 2048;
constexpr int kMediumLatency = kMediumHop + 1024;
constexpr int kLowLatency = 2048 - 1024 + 512;
constexpr int kOfflineRender = 303;
constexpr int kRating = 298;
constexpr int kBitDepth = 300;
constexpr int kMaximumLatency = 32768 - 24576 + 24576 / 2;

// Layout "Thirds", Depth 150 %, bands 3-5 raised 12 dB and band 17 cut
// 10 dB on both channels; with the mode "Low" when asked.
void SetCurve(PluginHost& host, bool withLowMode = false) {
  host.SetParameter(292, 2.0f / 99.0f);
  host.SetParameter(273, 0.75f);
  for (int index : {6, 7, 8, 9, 10, 11}) host.SetParameter(index, 0.8f);
  for (int index : {34, 35}) host.SetParameter(index, 0.25f);
  if (withLowMode) host.SetParameter(kRating, 20.0f / 999.0f);
}

void Open(PluginHost& host) {
  ASSERT_TRUE(host.Load(QVX2_MASTER_PLUGIN)) << host.Error();
  host.Start(kRate, kBlock);
}

// How a render runs: at a process level, in blocks of a size, paced to real
// time or as fast as it goes, on a thread the host marks as its audio thread
// or on its own user-interface thread.
struct RenderWay {
  VstInt32 level = kVstProcessLevelOffline;
  bool paced = false;
  bool onAudioThread = true;
  int block = kBlock;
};

// Renders on the calling thread with no idle call, `beforeBlock` called with
// each block's first frame; `endMs` gets the host's clock as the last block
// returns.
AudioBuffer Render(PluginHost& host, const AudioBuffer& input, RenderWay way,
                   const std::function<void(int64_t)>& beforeBlock = {}, double* endMs = nullptr) {
  if (way.onAudioThread) PluginHost::MarkAudioThread();
  host.SetProcessLevel(way.level);
  AudioBuffer out;
  out.Resize(2, input.NumFrames());
  std::vector<float> in[2], buffer[2];
  for (int c = 0; c < 2; ++c) in[c].resize(size_t(way.block)), buffer[c].resize(size_t(way.block));
  float* ins[2] = {in[0].data(), in[1].data()};
  float* outs[2] = {buffer[0].data(), buffer[1].data()};
  const auto start = std::chrono::steady_clock::now();
  for (int64_t pos = 0; pos < input.NumFrames(); pos += way.block) {
    const int n = static_cast<int>(std::min<int64_t>(way.block, input.NumFrames() - pos));
    if (way.paced) std::this_thread::sleep_until(start + std::chrono::microseconds(pos * 1000000 / int64_t(kRate)));
    if (beforeBlock) beforeBlock(pos);
    for (int c = 0; c < 2; ++c) std::copy_n(&input.channels[c][size_t(pos)], n, ins[c]);
    host.Process(ins, outs, n);
    if (endMs) *endMs = HostClockMs();
    for (int c = 0; c < 2; ++c) std::copy_n(outs[c], n, &out.channels[c][size_t(pos)]);
  }
  host.SetProcessLevel(PluginHost::kProcessLevelByThread);
  return out;
}

// A fresh instance's render on a thread of its own: flat, or with the
// curve set (in the mode of `rating`, 0 the default) and idled in before.
// Offline by default, so that no kernel commit (the sample rate's first of
// all) meets a block and silences it.
AudioBuffer Reference(const AudioBuffer& input, bool curve, VstInt32 level = kVstProcessLevelOffline, int rating = 0) {
  TempConfigFolder ownModes;  // no mode left to the next instance through the link
  PluginHost host;
  Open(host);
  if (curve) {
    SetCurve(host);
    if (rating) host.SetParameter(kRating, float(rating) / 999.0f);
    host.IdleFor(300);
  }
  AudioBuffer out;
  std::thread([&] { out = Render(host, input, {level}); }).join();
  return out;
}

double MaxDiff(const AudioBuffer& a, const AudioBuffer& b, int64_t from, int64_t to) {
  double worst = 0.0;
  for (int c = 0; c < 2; ++c)
    for (int64_t f = std::max<int64_t>(0, from); f < std::min(to, a.NumFrames()); ++f)
      worst = std::max(worst, std::fabs(double(a.channels[c][size_t(f)]) - b.channels[c][size_t(f)]));
  return worst;
}

AudioBuffer Noise(double seconds) {
  AudioBuffer noise;
  std::string error;
  EXPECT_TRUE(MakeTestSignal("noise:7", 2, kRate, seconds, noise, error)) << error;
  return noise;
}

}  // namespace

TEST(IdleWorkerThreadTest, WithoutIdleOrEditorACurveIsHeardWhilePlayingAndAModeOnceAudioIsQuiet) {
  TempConfigFolder prefs;
  const AudioBuffer input = Noise(3.0);
  const AudioBuffer oldCurve = Reference(input, false);
  const AudioBuffer newCurve = Reference(input, true);
  for (int row = 0; row < 2; ++row) {
    const bool onAudioThread = row == 1;
    SCOPED_TRACE(onAudioThread ? "automation on the audio thread" : "set on the user-interface thread");
    TempConfigFolder linkedModes;  // the first row's mode, shared through the link, stays there
    PluginHost host;
    Open(host);
    // 0.6 s into a real-time run, the curve and the mode "Low".
    const int64_t due = int64_t(0.6 * kRate) / kBlock * kBlock;
    std::atomic<int64_t> position{0};
    AudioBuffer measured;
    double audioEnd = 0.0;
    std::thread audio([&] {
      // One hop of silence offline first: the sample rate's kernels are in
      // before the first paced block, as in the references.
      AudioBuffer silence;
      silence.Resize(2, kMediumHop);
      Render(host, silence, {kVstProcessLevelOffline});
      measured = Render(host, input, {kVstProcessLevelRealtime, true}, [&](int64_t pos) {
        position = pos;
        if (onAudioThread && pos == due) SetCurve(host, true);
      }, &audioEnd);
    });
    int64_t edit = due;
    if (!onAudioThread) {
      while (position.load() < due) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      edit = position.load();
      SetCurve(host, true);
    }
    audio.join();
    EXPECT_LT(MaxDiff(measured, oldCurve, 0, edit), 1e-6) << "the old curve until the edit";
    // Exactly the new curve over the last second, in the old mode: it waits
    // while audio runs.
    const int64_t lastSecond = input.NumFrames() - int64_t(kRate);
    EXPECT_GT(MaxDiff(measured, oldCurve, edit, lastSecond), 1e-3) << "no change while it played";
    EXPECT_LT(MaxDiff(measured, newCurve, lastSecond, input.NumFrames()), 1e-6);

    // The host's transport played to the last block, which then stopped
    // coming, as a host's that stops its blocks with its transport (or
    // stalls). A request within the stall's time finds audio running; once
    // no block has come for longer, any request applies the mode and
    // reports it.
    host.Dispatch(effGetProgram);
    if (HostClockMs() - audioEnd < 1000.0 * CRenderJudge::kStallSeconds - 100.0) {
      EXPECT_EQ(host.Latency(), kMediumLatency) << "applied too early";
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (host.Latency() != kLowLatency && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      host.Dispatch(effGetProgram);
    }
    EXPECT_EQ(host.QueryInfo().initialDelay, kLowLatency);
    const std::vector<HostCall> log = host.Log();
    const auto report = std::find_if(log.begin(), log.end(), [](const HostCall& c) {
      return c.opcode == audioMasterIOChanged && c.latencyAfter == kLowLatency;
    });
    ASSERT_NE(report, log.end());
    EXPECT_EQ(report->thread, HostThread::UserInterface);
    EXPECT_GE(report->ms - audioEnd, 1000.0 * CRenderJudge::kStallSeconds - 50.0);
    EXPECT_EQ(host.CallsFromOtherThreads(), 0) << "the effect's own thread called the host";
  }
}

TEST(IdleWorkerThreadTest, AnOfflineRenderRightAfterTheSettingsHasThemFromItsFirstSample) {
  TempConfigFolder prefs;
  const AudioBuffer input = Noise(0.5);
  const AudioBuffer flat = Reference(input, false);
  // Offline as the host's process level says, or, where the host does not
  // say, by the plug-in's own Offline Render setting.
  for (const bool offlineRender : {false, true}) {
    const VstInt32 level = offlineRender ? kVstProcessLevelUnknown : kVstProcessLevelOffline;
    PluginHost host;
    Open(host);
    if (offlineRender) host.SetParameter(kOfflineRender, 1.0f);
    SetCurve(host);
    AudioBuffer immediate;
    std::thread([&] { immediate = Render(host, input, {level}); }).join();
    EXPECT_LT(MaxDiff(immediate, Reference(input, true, level), 0, input.NumFrames()), 1e-6) << offlineRender;
    EXPECT_GT(MaxDiff(immediate, flat, 0, 2 * kMediumLatency), 1e-3) << offlineRender;
  }
}

// A host that bounces on its own user-interface thread, as fast as it goes,
// without saying that it renders offline ("unknown", or "user thread"), three
// times, each after a suspend and resume and with the gains set back: a step
// of the first 60 bands' gains between two blocks is in the block where it
// arrives, as in an offline render of a fresh instance, in every bounce; and
// a mode the host sets on that thread after the bounces is applied, its
// latency reported, before the next render.
TEST(IdleWorkerThreadTest, BouncesOnTheHostsOwnThreadHaveEachStepInItsBlockAndLeaveTheThreadToTheHost) {
  TempConfigFolder prefs;
  HostConfig stopped;
  stopped.transport = HostTransport::Stopped;
  const AudioBuffer input = Noise(0.6);
  const int64_t step = 50 * kBlock;
  const auto setGains = [](PluginHost& host, float value) {
    for (int index = 0; index < 120; ++index) host.SetParameter(index, value);
  };
  const auto stepAt = [&](PluginHost& host) {
    return [&host, step, setGains](int64_t pos) {
      if (pos == step) setGains(host, 1.0f);
    };
  };
  AudioBuffer offline;
  {
    PluginHost host(stopped);
    Open(host);
    std::thread([&] { offline = Render(host, input, {kVstProcessLevelOffline}, stepAt(host)); }).join();
  }
  ASSERT_GT(MaxDiff(offline, input, step + kMediumLatency, input.NumFrames()), 0.1) << "the step is heard";
  for (const VstInt32 level : {kVstProcessLevelUnknown, kVstProcessLevelUser}) {
    SCOPED_TRACE("process level " + std::to_string(level));
    TempConfigFolder linkedModes;  // the mode stays with this host
    PluginHost host(stopped);
    Open(host);
    for (int bounce = 0; bounce < 3; ++bounce) {
      setGains(host, 0.5f);
      host.Dispatch(effMainsChanged, 0, 0);
      host.Dispatch(effMainsChanged, 0, 1);
      const AudioBuffer rendered = Render(host, input, {level, false, false}, stepAt(host));
      EXPECT_LT(MaxDiff(rendered, offline, 0, input.NumFrames()), 1e-6) << "bounce " << bounce;
    }
    // The host's real-time thread goes on processing (it does not say so
    // either); then "Maximum", set with the transport stopped by a host that
    // makes no other request before its next render.
    AudioBuffer afterwards;
    afterwards.Resize(2, 4 * kBlock);
    std::thread([&] { Render(host, afterwards, {kVstProcessLevelUnknown}); }).join();
    host.SetParameter(kRating, 80.0f / 999.0f);
    EXPECT_EQ(host.Latency(), 32768 - 24576 + 24576 / 2);
  }
}

// A host that applies an effect on its user-interface thread in 8192-frame
// blocks, as fast as it goes, answering "user thread" to the process-level
// request, in the order such a host makes its calls: opened and resumed at
// 44.1 kHz, every parameter set inside a program bracket, then 48 kHz and
// the render at once, with no suspend. It renders what a host renders that
// set everything at 48 kHz and waited, in a short mode and in the longest.
TEST(IdleWorkerThreadTest, AHostThatSetsTheRateLastAndRendersAtOnceRendersAsOneThatWaited) {
  constexpr int kAppBlock = 8192;
  const AudioBuffer input = Noise(1.5);
  for (const int rating : {30, 80}) {
    SCOPED_TRACE("rating " + std::to_string(rating));
    TempConfigFolder prefs;
    // Every parameter as the effect holds it, the first 30 bands +20 dB.
    const auto setAll = [rating](PluginHost& host) {
      const int count = host.QueryInfo().numParams;
      for (int index = 0; index < count; ++index)
        host.SetParameter(index, index < 30         ? 1.0f
                                 : index == kRating ? float(rating) / 999.0f
                                                    : host.GetParameter(index));
    };
    AudioBuffer waited;
    {
      PluginHost host;
      ASSERT_TRUE(host.Load(QVX2_MASTER_PLUGIN)) << host.Error();
      host.Start(kRate, kAppBlock);
      setAll(host);
      host.IdleFor(600);
      std::thread([&] { waited = Render(host, input, {kVstProcessLevelOffline, false, true, kAppBlock}); }).join();
    }
    PluginHost host;
    ASSERT_TRUE(host.Load(QVX2_MASTER_PLUGIN)) << host.Error();
    host.Dispatch(effOpen);
    host.Dispatch(effSetProgram, 0, 0);
    host.Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    host.Dispatch(effSetBlockSize, 0, kAppBlock);
    host.Dispatch(effMainsChanged, 0, 1);
    host.Dispatch(effStartProcess);
    host.Dispatch(effBeginSetProgram);
    setAll(host);
    host.Dispatch(effEndSetProgram);
    host.Dispatch(effSetSampleRate, 0, 0, nullptr, float(kRate));
    host.Dispatch(effSetBlockSize, 0, kAppBlock);
    const AudioBuffer atOnce = Render(host, input, {kVstProcessLevelUser, false, false, kAppBlock});
    double error = 0.0, power = 0.0;
    for (int c = 0; c < 2; ++c)
      for (int64_t f = 0; f < input.NumFrames(); ++f) {
        error += std::pow(double(atOnce.channels[c][size_t(f)]) - waited.channels[c][size_t(f)], 2.0);
        power += std::pow(double(waited.channels[c][size_t(f)]), 2.0);
      }
    ASSERT_GT(power, 0.0);
    EXPECT_LT(10.0 * std::log10(error / power + 1e-30), -100.0) << "null against the render that waited, dB";
  }
}

// A song saved in "Maximum" with the editor never opened, in the thread
// roles of the hosts that lost it: the settings restored on the audio thread
// while it processes with the transport stopped, and no call on any other
// thread; opened on a loader thread and written from a GUI thread that never
// idles the effect; changed from the host's generic controls on its
// user-interface thread while playing, with no call after the stop. In each
// the record comes to hold the mode's latency with no further host call, a
// bounce and a play (each starting the transport) render what an instance
// in that mode renders, the host hears no echo of its own write, and nothing
// calls into the host from inside its stop-process, suspend or close, where
// the clamp of a value typed in before the quit waits to be told. The
// worker makes no host call: the host's next request outside processing
// (on its user-interface thread, or beside a loader on its GUI thread)
// hears of the latency.
TEST(IdleWorkerThreadTest, ASavedModeReachesTheSoundWhateverThreadTheHostRestoresItOn) {
  enum Layout { kRestoredOnAudio, kLoaderThenSilentGui, kGenericControlWhilePlaying };
  const struct {
    Layout layout;
    const char* name;
  } rows[] = {{kRestoredOnAudio, "restored on the audio thread"},
              {kLoaderThenSilentGui, "opened on a loader, written from a GUI thread"},
              {kGenericControlWhilePlaying, "set while playing, nothing after"}};
  TempConfigFolder prefs;
  const AudioBuffer input = Noise(1.0);
  const AudioBuffer maximum = Reference(input, true, kVstProcessLevelOffline, 80);
  const AudioBuffer maximumPlayed = Reference(input, true, kVstProcessLevelRealtime, 80);
  const AudioBuffer medium = Reference(input, true);
  const float saved = 80.0f / 999.0f;  // the value the host read back and saved
  const auto differing = [](const AudioBuffer& a, const AudioBuffer& b) {
    int64_t count = 0;
    for (int c = 0; c < 2; ++c)
      for (int64_t f = 0; f < a.NumFrames(); ++f)
        count += std::fabs(a.channels[c][size_t(f)] - b.channels[c][size_t(f)]) > 1e-6f;
    return count;
  };
  // Up to a minute of looks for what the effect's own thread does.
  const auto waitFor = [](const std::function<bool()>& done) {
    for (int look = 0; look < 60000 && !done(); ++look) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempConfigFolder linkedModes;
    HostConfig stopped;
    stopped.transport = HostTransport::Stopped;
    PluginHost host(stopped);
    if (row.layout == kLoaderThenSilentGui) {
      std::thread([&] { Open(host); }).join();
    } else {
      Open(host);
    }
    // The host's audio thread. Its renders start the transport (a new
    // stream) and stop it after, for a cycle; between them, in the first layout, it
    // processes silence with the transport stopped, as a sound server's
    // cycle does. Asked to probe, it processes noise with the transport
    // stopped until a block comes out of the effect: the rebuild that set
    // the latency has let audio go.
    const std::vector<VstInt32> renderLevels =
        row.layout == kGenericControlWhilePlaying
            ? std::vector<VstInt32>{kVstProcessLevelRealtime, kVstProcessLevelOffline, kVstProcessLevelRealtime}
            : std::vector<VstInt32>{kVstProcessLevelOffline, kVstProcessLevelRealtime};
    std::atomic<bool> quit{false}, restoreOnAudio{false}, probe{false};
    std::atomic<float> typedOnAudio{-1.0f};
    std::atomic<size_t> renderAsked{0}, renderDone{0};
    std::atomic<int64_t> position{0};
    std::vector<AudioBuffer> renders(renderLevels.size());
    std::thread audio([&] {
      const AudioBuffer silence = [] {
        AudioBuffer b;
        b.Resize(2, kBlock);
        return b;
      }();
      const AudioBuffer noise = Noise(double(kBlock) / kRate);
      while (!quit.load()) {
        if (restoreOnAudio.exchange(false)) {
          SetCurve(host);
          host.SetParameter(kRating, saved);
        }
        const float typed = typedOnAudio.exchange(-1.0f);
        if (typed >= 0.0f) host.SetParameter(kBitDepth, typed);
        const size_t done = renderDone.load();
        if (probe.load()) {
          const AudioBuffer out = Render(host, noise, {kVstProcessLevelRealtime});
          if (MaxDiff(out, silence, 0, kBlock) > 0.0) probe = false;
        } else if (renderAsked.load() > done) {
          host.SetTransport(HostTransport::Playing);
          renders[done] = Render(host, input, {renderLevels[done]}, [&](int64_t pos) { position = pos; });
          host.SetTransport(HostTransport::Stopped);
          Render(host, silence, {kVstProcessLevelRealtime});  // the cycle that finds it stopped
          renderDone = done + 1;
        } else if (row.layout == kRestoredOnAudio) {
          Render(host, silence, {kVstProcessLevelRealtime});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    // Stopped at the end of the row, or at a failed assertion.
    struct AudioStop {
      std::atomic<bool>& quit;
      std::thread& thread;
      void Now() {
        quit = true;
        if (thread.joinable()) thread.join();
      }
      ~AudioStop() { Now(); }
    } audioStop{quit, audio};
    switch (row.layout) {
      case kRestoredOnAudio:
        restoreOnAudio = true;
        break;
      case kLoaderThenSilentGui:
        SetCurve(host);
        host.SetParameter(kRating, saved);
        EXPECT_EQ(host.DispatchText(effGetParamDisplay, kRating), "Maximum") << "shown";
        break;
      case kGenericControlWhilePlaying:
        renderAsked = 1;
        ASSERT_TRUE(waitFor([&] { return position.load() >= input.NumFrames() / 2; }));
        SetCurve(host);
        host.SetParameter(kRating, saved);
        ASSERT_TRUE(waitFor([&] { return renderDone.load() == 1; }));
        break;
    }
    const size_t logged = host.Log().size();
    // Read as a host reads the record on a thread of its own.
    const auto latency = [&] { return __atomic_load_n(&host.Effect()->initialDelay, __ATOMIC_RELAXED); };
    EXPECT_TRUE(waitFor([&] { return latency() == kMaximumLatency; })) << "the latency the host reads: " << latency();
    probe = true;
    ASSERT_TRUE(waitFor([&] { return !probe.load(); }));
    renderAsked = renders.size();
    ASSERT_TRUE(waitFor([&] { return renderDone.load() == renders.size(); }));
    const AudioBuffer& bounce = renders[renders.size() - 2];
    EXPECT_EQ(differing(bounce, maximum), 0) << "samples of the bounce off the saved mode's";
    EXPECT_GT(differing(bounce, medium), input.NumFrames()) << "the references tell the modes apart";
    EXPECT_EQ(differing(renders.back(), maximumPlayed), 0) << "samples of the play off the saved mode's";
    // A value typed in before the quit, clamped to a state.
    typedOnAudio = 0.9f;
    ASSERT_TRUE(waitFor([&] { return host.GetParameter(kBitDepth) == 1.0f; }));
    audioStop.Now();

    const std::vector<HostCall> log = host.Log();
    int echoes = 0, ioChanges = 0;
    for (const HostCall& call : log) echoes += call.opcode == audioMasterAutomate && call.index == kRating;
    for (size_t i = logged; i < log.size(); ++i) ioChanges += log[i].opcode == audioMasterIOChanged;
    EXPECT_EQ(echoes, 0) << "the host's own write echoed";
    EXPECT_EQ(ioChanges, 0) << "told without a request of the host's";
    EXPECT_EQ(host.CallsFromOtherThreads(), 0) << "the effect's own thread called the host";
    {
      // The next request of the host's user-interface thread (or, beside a
      // loader, of its GUI thread) hears of both.
      host.Dispatch(effGetProgram);
      std::vector<std::pair<VstInt32, VstInt32>> told;
      const std::vector<HostCall> after = host.Log();
      for (size_t i = log.size(); i < after.size(); ++i)
        told.emplace_back(after[i].opcode,
                          after[i].opcode == audioMasterIOChanged ? after[i].latencyAfter : after[i].index);
      EXPECT_EQ(told, (std::vector<std::pair<VstInt32, VstInt32>>{{audioMasterAutomate, kBitDepth},
                                                                  {audioMasterIOChanged, kMaximumLatency}}));
      // Typed in once more on the way out: the worker clamps it, and the
      // host hears of that only at a request that does not come before the
      // teardown.
      std::thread([&] {
        PluginHost::MarkAudioThread();
        host.SetParameter(kBitDepth, 0.6f);
      }).join();
      ASSERT_TRUE(waitFor([&] { return host.GetParameter(kBitDepth) == 0.5f; }));
    }
    // Torn down as hosts that stop processing before they suspend do.
    host.Dispatch(effStopProcess);
    host.Dispatch(effMainsChanged, 0, 0);
    host.Close();
    EXPECT_EQ(host.CallsInsideSuspendOrClose(), 0);
  }
}

// A mode a host's generic slider writes on its user-interface thread between
// two states' values sticks, with the link on: the write-back of the snapped
// value, a call of its own, finds the new mode already stored when it runs
// the link's poll, which used to adopt the instance's old mode back.
TEST(IdleWorkerThreadTest, AModeWrittenBetweenStatesIsNotTakenBackByTheLink) {
  TempConfigFolder linkedModes;
  PluginHost host;
  Open(host);
  host.SetParameter(kRating, 80.0f / 999.0f);
  host.IdleFor(300);
  ASSERT_EQ(host.Effect()->initialDelay, kMaximumLatency);
  // No request for longer than the poll's period: it is due at the write.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  const size_t logged = host.Log().size();
  host.SetParameter(kRating, 0.03f);  // "Medium", off its state's value
  host.IdleFor(300);
  EXPECT_EQ(host.Effect()->initialDelay, kMediumLatency);
  EXPECT_EQ(host.GetParameter(kRating), 30.0f / 999.0f);
  std::vector<float> told;
  const std::vector<HostCall> log = host.Log();
  for (size_t i = logged; i < log.size(); ++i)
    if (log[i].opcode == audioMasterAutomate && log[i].index == kRating) told.push_back(log[i].opt);
  EXPECT_EQ(told, std::vector<float>{30.0f / 999.0f}) << "the host hears only of the snapped value";
  host.Close();
}

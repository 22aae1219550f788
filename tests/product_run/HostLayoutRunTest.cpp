// The equaliser at Maximum (20480 samples of latency) played as hosts play
// it: loop points and seeks in real-time play with "Offline Render" on, with
// a host that answers "offline" at real-time pace and in a buffer filled
// flat out; exports declared offline whose host reports its position once
// per period or at 6 per frame; heavy blocks after a fill. Each layout runs
// on a scripted clock (the effect's own work in a block scripted too) and
// counts the blocks that come out near silent once the latency has passed,
// and the samples that differ from the same render with a position reported
// for every block. A stream cleared at a jump would silence 40 blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "RunTestSupport.h"

namespace {

using namespace runtest;

constexpr int kMaximum = 80;
constexpr double kFlatOut = 0.02;  // wall per audio second of a render flat out
constexpr float kNearSilent = 1e-4f;  // the input is noise of amplitude 0.5

// The host's wall clock, in microseconds. Inside a block the test runs, each
// reading after the block's first is as late as the effect's own work has
// made it, so the block's end comes that much after its start.
std::atomic<int64_t> g_nNowUs{0};
int64_t g_nOwnWorkUs = 0;
thread_local int t_nBlockReadings = -1;  // -1: outside a block
int64_t HostClock() {
  if (t_nBlockReadings >= 0 && t_nBlockReadings++ > 0) return g_nNowUs.load() + g_nOwnWorkUs;
  return g_nNowUs.load();
}

// A stretch of play: `seconds` of audio at `pace` seconds of wall per audio
// second, or `burst` seconds of audio at once each time the device has
// played the last; `ownWork` of each block's audio time the effect's own
// work; the position moved by `jump` seconds first (back: a loop point);
// `pause` seconds of wall clock before it.
struct Stretch {
  double seconds = 1.0, pace = 1.0, burst = 0.0, ownWork = 0.0, jump = 0.0, pause = 0.0;
};

struct Layout {
  const char* name;
  VstInt32 level;  // the host's answer to the process-level request
  bool offlineRender;
  int frames;
  int period;  // frames per reported position (0: every block)
  double speed;  // positions per frame
  bool automation;  // two band gains move before every block, along a triangle of 96 blocks
  std::vector<Stretch> stretches;
  // Expected: the jumps the judgement sees; whether every block of the last
  // stretch is judged real time.
  int jumps;
  bool lastRealTime;
  int rating = kMaximum;
};

struct Rendered {
  Stereo out;
  CRenderJudge::CCounts counts;
  long lastOfflineBlockOfLastStretch = -1;  // its index in that stretch; -1: none
  // Real-time blocks that spent time on a design (waited for or completed
  // one), in all and in the last stretch.
  int spends = 0, spendsInLastStretch = 0;
};

// The rule, counting the real-time blocks whose plan spends time on a design.
std::atomic<int> g_nRealTimeSpends{0};
CQVX2BlockPlan CountingPlan(const CQVX2BlockFacts& facts) noexcept {
  const CQVX2BlockPlan plan = Qvx2PlanBlock(facts);
  if (!facts.bOffline && plan.HoldsIdleSide()) ++g_nRealTimeSpends;
  return plan;
}

// Blocks in a stretch of the layout.
long Blocks(const Layout& layout, const Stretch& stretch) { return std::lround(stretch.seconds * kRate / layout.frames); }

// Renders `input` (its blocks' worth) through a fresh instance at Maximum as the layout's host
// does; with `perBlock`, the host reports each block's own position instead,
// moving one per frame without a jump.
Rendered Play(const Layout& layout, const Stereo& input, bool perBlock) {
  RunQvx2 fx(layout.rating);
  fx.SetPaceClock(&HostClock);
  fx.PlanBlocksWith(&CountingPlan);
  g_nRealTimeSpends = 0;
  fx.SetAllGains(0.5f);
  fx.setParameter(kQvx2OfflineRender, layout.offlineRender ? 1.0f : 0.5f);
  fx.SetMode(layout.rating, false);
  fx.FinishUpdate();
  ProcessLevel() = layout.level;
  TransportPlaying() = true;
  const double rate = kRate, block = layout.frames / rate;
  g_nNowUs = 1000000;
  double position = 100.0 * rate, reported = position;
  int intoPeriod = 0;
  long b = 0;
  Rendered run;
  run.out = Silence(static_cast<int>(input.Size()));
  std::vector<float> inL(static_cast<size_t>(layout.frames)), inR(inL), outL(inL), outR(inL);
  for (size_t s = 0; s < layout.stretches.size(); ++s) {
    const Stretch& st = layout.stretches[s];
    const bool last = s + 1 == layout.stretches.size();
    bool reportNow = st.jump != 0.0;
    if (!perBlock) position += st.jump * rate;
    g_nNowUs += static_cast<int64_t>(std::llround(st.pause * 1e6));
    const double start = static_cast<double>(g_nNowUs.load()) * 1e-6;
    if (last) run.spendsInLastStretch = -g_nRealTimeSpends.load();
    const long count = Blocks(layout, st);
    for (long k = 0; k < count; ++k, ++b) {
      // Due in its time, or at once within its burst; never before the last
      // block's work has ended.
      const double audio = static_cast<double>(k) * block;
      double due = start + audio * st.pace;
      if (st.burst > 0.0) {
        const double burstStart = std::floor(audio / st.burst + 1e-9) * st.burst;
        due = start + burstStart + (audio - burstStart) * kFlatOut;
      }
      g_nNowUs = std::max(g_nNowUs.load(), static_cast<int64_t>(std::llround(due * 1e6)));
      if (perBlock || layout.period == 0 || intoPeriod >= layout.period || reportNow) {
        reported = position;
        intoPeriod = 0;
        reportNow = false;
      }
      TransportPosition() = reported;
      if (layout.automation) {
        // A triangle from 0.5 to 0.8 and back every 96 blocks.
        const double t = static_cast<double>(b % 96) / 96.0;
        const float g = static_cast<float>(0.5 + 0.3 * (t < 0.5 ? 2.0 * t : 2.0 - 2.0 * t));
        fx.setParameter(20, g);
        fx.setParameter(40, 1.3f - g);
      }
      const size_t at = static_cast<size_t>(b) * static_cast<size_t>(layout.frames);
      const int n = layout.frames;
      std::copy_n(input.l.begin() + static_cast<std::ptrdiff_t>(at), n, inL.begin());
      std::copy_n(input.r.begin() + static_cast<std::ptrdiff_t>(at), n, inR.begin());
      float* ins[2] = {inL.data(), inR.data()};
      float* outs[2] = {outL.data(), outR.data()};
      const int64_t offlineBefore = fx.GetRenderCounts().offline;
      g_nOwnWorkUs = static_cast<int64_t>(std::llround(st.ownWork * block * 1e6));
      t_nBlockReadings = 0;
      fx.processReplacing(ins, outs, n);
      t_nBlockReadings = -1;
      g_nNowUs += g_nOwnWorkUs;
      if (last && fx.GetRenderCounts().offline > offlineBefore) run.lastOfflineBlockOfLastStretch = k;
      std::copy_n(outL.begin(), n, run.out.l.begin() + static_cast<std::ptrdiff_t>(at));
      std::copy_n(outR.begin(), n, run.out.r.begin() + static_cast<std::ptrdiff_t>(at));
      position += (perBlock ? 1.0 : layout.speed) * layout.frames;
      intoPeriod += layout.frames;
    }
    // The next stretch comes when this one's pace has the next block due.
    g_nNowUs = std::max(g_nNowUs.load(), static_cast<int64_t>(std::llround((start + count * block * st.pace) * 1e6)));
  }
  run.counts = fx.GetRenderCounts();
  run.spends = g_nRealTimeSpends.load();
  run.spendsInLastStretch += run.spends;
  TransportPlaying() = false;
  TransportPosition() = 0.0;
  ProcessLevel() = kVstProcessLevelRealtime;
  fx.setParameter(kQvx2OfflineRender, 0.5f);
  return run;
}

// Blocks of `frames` whose output is near silent in both channels, from the
// first block after the latency on.
int NearSilentBlocks(const Stereo& out, int frames, int latency) {
  int count = 0;
  for (size_t at = static_cast<size_t>((latency / frames + 1) * frames); at + frames <= out.Size(); at += frames) {
    const int from = static_cast<int>(at), to = static_cast<int>(at) + frames;
    count += MaxAbs(out.l, from, to) < kNearSilent && MaxAbs(out.r, from, to) < kNearSilent ? 1 : 0;
  }
  return count;
}

long SamplesThatDiffer(const Stereo& a, const Stereo& b) {
  long count = 0;
  for (size_t i = 0; i < a.Size(); ++i) count += a.l[i] != b.l[i] || a.r[i] != b.r[i] ? 1 : 0;
  return count;
}

}  // namespace

TEST(HostLayoutRunTest, NoLoopPointSeekOrPaceOfPositionsSilencesAudioOrChangesAnExport) {
  const int latency = ModeLatency(kModes[7]);
  const Stretch playing{1.5, 1.0}, loop{1.5, 1.0, 0.0, 0.0, -1.0}, seek{1.5, 1.0, 0.0, 0.0, 10.0};
  const Stretch flatOut{3.0, kFlatOut}, bursts{1.5, 1.0, 0.5}, burstsLoop{1.5, 1.0, 0.5, 0.0, -1.0};
  constexpr VstInt32 kSilent = 0, kRealTime = kVstProcessLevelRealtime, kOffline = kVstProcessLevelOffline;
  const Layout layouts[] = {
      {"\"Offline Render\" on, the host saying nothing, playing in real time through loop points and a seek",
       kSilent, true, 512, 0, 1.0, false, {playing, loop, loop, seek, loop}, 4, false},
      {"a host answering \"offline\" while it plays in real time, through loop points and a seek, in bursts too",
       kOffline, false, 512, 0, 1.0, false, {playing, loop, seek, bursts, burstsLoop, burstsLoop}, 4, false},
      {"a buffer filled flat out with a loop point in it, then kept full in bursts of 0.5 s with loop points",
       kRealTime, false, 512, 0, 1.0, false,
       {{1.5, kFlatOut}, {1.5, kFlatOut, 0.0, 0.0, -1.0}, burstsLoop, burstsLoop, burstsLoop}, 4, true},
      {"a buffer filled flat out, then bursts of 0.1 s with loop points, each block's work 30 % of its audio",
       kRealTime, false, 512, 0, 1.0, false,
       {{4.0, kFlatOut, 0.0, 0.3}, {1.5, 1.0, 0.1, 0.3, -1.0}, {1.5, 1.0, 0.1, 0.3, -1.0}, {1.5, 1.0, 0.1, 0.3, -1.0}},
       3, true},
      {"an export declared offline, its position reported once per period of 8192 frames, in blocks of 1024",
       kOffline, false, 1024, 8192, 1.0, true, {flatOut}, 0, false},
      {"an export declared offline, its position reported once per period of 8192 frames, in blocks of 512",
       kOffline, false, 512, 8192, 1.0, true, {flatOut}, 0, false},
      {"an export declared offline whose position moves 6 per frame", kOffline, false, 512, 0, 6.0, true, {flatOut}, 0,
       false},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    long blocks = 0;
    for (const Stretch& s : layout.stretches) blocks += Blocks(layout, s);
    const Stereo input = Noise(static_cast<int>(blocks) * layout.frames, 40);
    const Rendered run = Play(layout, input, false);
    EXPECT_EQ(NearSilentBlocks(run.out, layout.frames, latency), 0);
    EXPECT_EQ(run.counts.jumps, layout.jumps) << "jumps the judgement saw";
    EXPECT_EQ(run.counts.newStreams, 1) << "new streams (the first block's)";
    // Let go within the release time, however heavy its blocks.
    if (layout.lastRealTime) {
      EXPECT_EQ(run.lastOfflineBlockOfLastStretch, -1) << "offline blocks in the last stretch";
    }
    if (layout.level == kOffline && layout.automation) {
      const Rendered reference = Play(layout, input, true);
      EXPECT_EQ(SamplesThatDiffer(run.out, reference.out), 0) << "samples that differ from the exact render";
    }
  }
}

// An export declared offline, flat out, that goes on to a new range: its
// stream starts afresh at the jump, so the new range comes out, from its
// first sample, as a fresh instance renders it alone: the clear replaced the
// last range's tail and nothing else.
TEST(HostLayoutRunTest, AnExportDeclaredOfflineOfANewRangeReplacesOnlyTheLastRangesTail) {
  constexpr int kFrames = 512, kFirst = 192;  // blocks of the first range: whole periods of the automation
  const double first = kFirst * kFrames / kRate;
  const Layout ranges = {"two ranges", kVstProcessLevelOffline, false, kFrames, 0, 1.0, true,
                         {{first, kFlatOut}, {first, kFlatOut, 0.0, 0.0, 10.0}}, 1, false};
  const Layout alone = {"the second alone", kVstProcessLevelOffline, false, kFrames, 0, 1.0, true,
                        {{first, kFlatOut}}, 0, false};
  const Stereo input = Noise(2 * kFirst * kFrames, 41);
  const Rendered both = Play(ranges, input, false);
  EXPECT_EQ(both.counts.newStreams, 2) << "the first block's and the new range's";
  // The second half of a stereo signal.
  const auto secondHalf = [](const Stereo& x) {
    const auto half = static_cast<std::ptrdiff_t>(x.Size() / 2);
    return Stereo{{x.l.begin() + half, x.l.end()}, {x.r.begin() + half, x.r.end()}};
  };
  const Rendered fresh = Play(alone, secondHalf(input), false);
  EXPECT_EQ(SamplesThatDiffer(secondHalf(both.out), fresh.out), 0)
      << "samples of the new range that differ from a fresh render of it";
}

// A host that says nothing of its process level, reports its transport
// playing in every block and makes no call between its exports and plays,
// each starting again from its range's start after a pause: the second
// stream comes out, from its first sample, as a fresh instance renders it
// alone, never with the tail of the first.
TEST(HostLayoutRunTest, AStreamTheHostStartsAgainComesOutAsAFreshInstanceRendersIt) {
  constexpr int kFrames = 512, kBlocks = 192;
  const double range = kBlocks * kFrames / kRate;
  const Stretch exportRange{range, kFlatOut}, playRange{range, 1.0};
  const Stretch exportAgain{range, kFlatOut, 0.0, 0.0, -range, 1.0}, playAgain{range, 1.0, 0.0, 0.0, -range, 2.0};
  const struct {
    const char* name;
    bool offlineRender;
    Stretch first, second, alone;
  } rows[] = {
      {"an export, then the next export", false, exportRange, exportAgain, exportRange},
      {"an export, then a play", false, exportRange, playAgain, playRange},
      {"\"Offline Render\" on, a play, then the next play", true, playRange, playAgain, playRange},
  };
  const Stereo input = Noise(2 * kBlocks * kFrames, 42);
  const auto secondHalf = [](const Stereo& x) {
    const auto half = static_cast<std::ptrdiff_t>(x.Size() / 2);
    return Stereo{{x.l.begin() + half, x.l.end()}, {x.r.begin() + half, x.r.end()}};
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Layout both = {row.name, 0, row.offlineRender, kFrames, 0, 1.0, false, {row.first, row.second}, 1, false};
    const Layout alone = {"alone", 0, row.offlineRender, kFrames, 0, 1.0, false, {row.alone}, 0, false};
    const Rendered run = Play(both, input, false);
    EXPECT_EQ(run.counts.newStreams, 2) << "the first block's and the second stream's";
    const Rendered fresh = Play(alone, secondHalf(input), false);
    EXPECT_EQ(SamplesThatDiffer(secondHalf(run.out), fresh.out), 0)
        << "samples of the second stream that differ from a fresh render of it";
  }
}

// Medium in blocks of 64 while two band gains move, the effect's own thread
// starved (never running): after a stall the host catches up, under a pace
// 1 % fast (drift, time-compressed), and in play right after a render, no
// real-time block spends time on a design, where a render's first blocks
// do.
TEST(HostLayoutRunTest, AStallDriftOrARenderBeforeLetsNoBlockOfPlaySpendOnADesign) {
  constexpr int kMedium = 30, kFrames = 64;
  const struct {
    const char* name;
    std::vector<Stretch> stretches;
    bool renderSpends;  // blocks before the last stretch spend
  } rows[] = {
      {"one stall of 0.8 s, caught up", {{3.0, 1.0}, {0.8, kFlatOut, 0.0, 0.0, 0.0, 0.8}, {4.0, 1.0}}, false},
      {"a pace 1 % fast", {{30.0, 0.99}}, false},
      {"a render flat out, then play", {{3.0, kFlatOut}, {4.0, 1.0}}, true},
      {"a render flat out, a stall, then play", {{3.0, kFlatOut}, {0.8, 1.0, 0.0, 0.0, 0.0, 0.8}, {4.0, 1.0}}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Layout layout = {row.name, kVstProcessLevelRealtime, false, kFrames, 0, 1.0, true, row.stretches, 0, true, kMedium};
    long blocks = 0;
    for (const Stretch& s : layout.stretches) blocks += Blocks(layout, s);
    const Stereo input = Noise(static_cast<int>(blocks) * kFrames, 43);
    const Rendered run = Play(layout, input, false);
    EXPECT_EQ(run.spendsInLastStretch, 0) << "blocks of the last stretch that spent on a design";
    if (row.renderSpends) {
      EXPECT_GT(run.spends, 0) << "a render's first blocks, ahead, spend on the designs they are due";
    } else {
      EXPECT_EQ(run.spends, 0);
    }
    EXPECT_EQ(run.counts.newStreams, 1);
    EXPECT_EQ(NearSilentBlocks(run.out, kFrames, ModeLatency(kModes[2])), 0);
  }
}

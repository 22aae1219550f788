// Offline blocks design a pending update only where they take its pair (the
// block that completes a frame, and at once a block that starts a stream),
// rendered against the same effect designing before every offline block:
// band gains moving from block to block and a step, in every quality mode of
// the edition, in blocks of 32 to 8192 samples and a random schedule, the
// host declaring the render offline. The output is the same sample for
// sample, and the render commits a design per frame at most where the
// reference commits one per block that changed a gain.
//
// Real-time play of the same automation, its blocks completing a frame at
// most, posts the settings of each block that completes one for the idle
// side, whose design a later block takes: where every design is ready
// before the next frame completes (the test's idle side serves each post
// before the next block), it renders as the offline render does, sample for
// sample, also when the host turns to offline rendering midway or back, with
// a design per frame at most.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "RunTestSupport.h"
#include "product/EditionSuite.h"

using namespace runtest;

namespace {

// Six band gains: three bands of both channels.
constexpr int kMovedBands[] = {20, 45, 70};
constexpr int kMovedGains = 6;
// Blocks shorter than this move the gains only near a hop's end (below), so
// that the reference's design before every block stays affordable.
constexpr int kMovesEveryBlockFrom = 512;
constexpr size_t kNearHopEnd = 256;

// How the host renders: offline throughout, in real time throughout, or
// turning from one to the other halfway; or in real time at 1.9 times real
// time (never found offline, its audio leading the wall clock ever more)
// with the idle side never designing what its blocks post.
enum class Play { kOffline, kRealTime, kRealTimeThenOffline, kOfflineThenRealTime, kRealTimeAheadUnserved };
constexpr double kAheadSpeed = 1.9;
std::atomic<int64_t> g_nAheadClockUs{0};
int64_t AheadClock() { return g_nAheadClockUs.load(); }

// Restores the host's answer of real time.
struct HostLevel {
  HostLevel() = default;
  ~HostLevel() { ProcessLevel() = kVstProcessLevelRealtime; }
  HostLevel(const HostLevel&) = delete;
  HostLevel& operator=(const HostLevel&) = delete;
  static void Set(Play play, bool bSecondHalf) {
    const bool offline = play == Play::kOffline || (play == Play::kRealTimeThenOffline && bSecondHalf) ||
                         (play == Play::kOfflineThenRealTime && !bSecondHalf);
    ProcessLevel() = offline ? kVstProcessLevelOffline : kVstProcessLevelRealtime;
  }
};

struct Mode {
  ModeInfo info;
  bool bDouble;
};

void PrintTo(const Mode& mode, std::ostream* os) { *os << mode.info.pszName << (mode.bDouble ? " double" : " float"); }

std::vector<Mode> EditionModes() {
  std::vector<Mode> modes;
  for (const ModeInfo& m : kModes)
    if (!kbQvx2StandardEdition || m.nRating <= 40)
      // The editions' shared modes run on the other sample type in each.
      modes.push_back({m, modes.size() % 2 == (kbQvx2StandardEdition ? 0 : 1)});
  return modes;
}

// The block sizes of a render of `frames` samples: constant, or drawn
// evenly over the octaves from 1 to 8192.
std::vector<int> Schedule(int size, int frames) {
  if (size > 0) return {size};
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> octave(0.0, 13.0);
  std::vector<int> blocks;
  for (int sum = 0; sum < frames; sum += blocks.back())
    blocks.push_back(static_cast<int>(std::lround(std::exp2(octave(gen)))));
  return blocks;
}

struct Render {
  Stereo out;
  unsigned designs = 0;  // committed during the render
  int changedBlocks = 0;
};

// Gain i at sample pos: a triangle from 0.5 to 0.8 and back over about two
// hops (an odd period: blocks of any power of two meet new values), each
// gain at its own phase, 0.25 lower from the step on.
float Gain(int i, size_t pos, size_t hop, size_t step) {
  const size_t period = 2 * hop + 777;
  const double x =
      2.0 * static_cast<double>((pos + static_cast<size_t>(i) * hop / 3) % period) / static_cast<double>(period);
  const double tri = x < 1.0 ? x : 2.0 - x;
  return static_cast<float>(0.5 + 0.3 * tri - (pos >= step ? 0.25 : 0.0));
}

Render RenderMoving(const Mode& mode, const Stereo& input, const std::vector<int>& blocks, bool bReference,
                    bool bMove, Play play = Play::kOffline) {
  RunQvx2 fx(mode.info.nRating);
  fx.SetMode(mode.info.nRating, mode.bDouble);
  if (bReference) fx.PlanBlocksWith(&Qvx2PlanDesignEveryOfflineBlock);
  const size_t hop = static_cast<size_t>(mode.info.nFftSize - mode.info.nKernelSize);
  // Mid-hop, far from a hop's end in the longer modes.
  const size_t step = 3 * hop / 2;
  std::vector<size_t> starts;
  for (size_t pos = 0, b = 0; pos < input.Size(); pos += static_cast<size_t>(blocks[b++ % blocks.size()]))
    starts.push_back(pos);
  Render r;
  float last[kMovedGains] = {};
  const unsigned before = fx.PairsPublished();
  const HostLevel level;
  bool turned = false;
  if (play == Play::kRealTimeAheadUnserved) fx.SetPaceClock(&AheadClock);
  r.out = Stream(fx, input, blocks, false, [&](size_t b) {
    const size_t pos = starts[b];
    // The host turns right after a block that completed a frame (one that
    // posted its settings, in real time), from the middle on.
    const bool turns = !turned && b > 0 && pos >= input.Size() / 2 && starts[b - 1] / hop != pos / hop;
    turned = turned || turns;
    // The idle side keeps up: what the last block posted is designed now;
    // but where the host turns to offline rendering, the block has it done.
    if (play == Play::kRealTimeAheadUnserved)
      g_nAheadClockUs += std::llround(1e6 * blocks[b % blocks.size()] / kRate / kAheadSpeed);
    else if (!(turns && play == Play::kRealTimeThenOffline))
      fx.FinishPostedDesign();
    HostLevel::Set(play, turned);
    const size_t toHopEnd = std::min(pos % hop, hop - pos % hop);
    const bool moves = b == 0 || (bMove && (blocks[b % blocks.size()] >= kMovesEveryBlockFrom ||
                                            toHopEnd <= kNearHopEnd || (pos >= step && starts[b - 1] < step)));
    if (!moves) return;
    bool changed = false;
    for (int i = 0; i < kMovedGains; ++i) {
      const float v = Gain(i, pos, hop, step);
      changed = changed || v != last[i];
      last[i] = v;
      fx.setParameter(2 * kMovedBands[i / 2] + i % 2, v);
    }
    r.changedBlocks += changed ? 1 : 0;
    // The stream starts on kernels of its first settings, as a host's idle
    // leaves them before it plays.
    if (b == 0) fx.FinishUpdate();
  });
  r.designs = fx.PairsPublished() - before;
  return r;
}

size_t CountDiffering(const Stereo& a, const Stereo& b, size_t from = 0) {
  size_t n = 0;
  for (size_t i = from; i < a.Size(); ++i) n += (a.l[i] != b.l[i] ? 1 : 0) + (a.r[i] != b.r[i] ? 1 : 0);
  return n;
}

// The suite's name carries the edition (expanded before gtest pastes it).
#define OFFLINE_DESIGN_SUITE QVX2_SUITE(OfflineDesignTest)
#define EDITION_TEST_P(suite, name) TEST_P(suite, name)
#define EDITION_INSTANTIATE_TEST_SUITE_P(prefix, suite, ...) INSTANTIATE_TEST_SUITE_P(prefix, suite, __VA_ARGS__)
class OFFLINE_DESIGN_SUITE : public testing::TestWithParam<Mode> {};

}  // namespace

EDITION_TEST_P(OFFLINE_DESIGN_SUITE, MovingGainsRenderAsWhenDesignedBeforeEveryBlock) {
  const Mode& mode = GetParam();
  const int hop = mode.info.nFftSize - mode.info.nKernelSize;
  // Four hops at least (the frames that take the pairs of the first three
  // hops' ends), and two of the longest blocks and a hop.
  const int frames = std::max(4 * hop, 2 * 8192 + hop);
  const Stereo input = Noise(frames, static_cast<uint32_t>(mode.info.nRating));
  for (int size : {32, 100, 256, 1000, 4096, 8192, 0}) {
    SCOPED_TRACE(size > 0 ? "blocks of " + std::to_string(size) : std::string("random blocks"));
    const std::vector<int> blocks = Schedule(size, frames);
    const Render once = RenderMoving(mode, input, blocks, false, true);
    const Render every = RenderMoving(mode, input, blocks, true, true);
    EXPECT_EQ(CountDiffering(once.out, every.out), 0u);
    EXPECT_EQ(every.designs, static_cast<unsigned>(every.changedBlocks)) << "the reference designs for every change";
    // The stream's first block designs at once; then a frame's block at most.
    EXPECT_LE(once.designs, static_cast<unsigned>(frames / hop + 1));
  }
  // The moving gains are heard: from the second frame on, the output is not
  // that of gains held at their first values.
  const std::vector<int> blocks = Schedule(1000, frames);
  const Render held = RenderMoving(mode, input, blocks, false, false);
  EXPECT_GT(CountDiffering(held.out, RenderMoving(mode, input, blocks, false, true).out, 2 * static_cast<size_t>(hop)),
            static_cast<size_t>(hop));
}

EDITION_TEST_P(OFFLINE_DESIGN_SUITE, RealTimePlayRendersAsOfflineWhereItsDesignsKeepUp) {
  const Mode& mode = GetParam();
  const int hop = mode.info.nFftSize - mode.info.nKernelSize;
  const int frames = std::max(4 * hop, 2 * 8192 + hop);
  const Stereo input = Noise(frames, static_cast<uint32_t>(mode.info.nRating) + 1);
  for (int size : {100, 512, 0}) {
    SCOPED_TRACE(size > 0 ? "blocks of " + std::to_string(size) : std::string("random blocks"));
    // Each block completes a frame at most.
    std::vector<int> blocks = Schedule(size, frames);
    for (int& n : blocks) n = std::min(n, hop);
    const Render offline = RenderMoving(mode, input, blocks, false, true, Play::kOffline);
    for (Play play : {Play::kRealTime, Play::kRealTimeThenOffline, Play::kOfflineThenRealTime}) {
      SCOPED_TRACE("play " + std::to_string(static_cast<int>(play)));
      const Render r = RenderMoving(mode, input, blocks, false, true, play);
      EXPECT_EQ(CountDiffering(r.out, offline.out), 0u);
      EXPECT_LE(r.designs, static_cast<unsigned>(frames / hop + 2)) << "a design per frame at most";
    }
  }
}

// Real-time play at 1.9 times real time, the idle side never designing:
// each block that completes a frame while the host holds more audio than
// the block, the period after it and the margin completes the design
// posted for it, so that the play is the offline render's, sample for
// sample, from the first frame that completes once the lead passes that
// (its output from there on, when the tails of the frames before have
// passed). Where a frame after the stream's first completes before, its
// post was never designed.
EDITION_TEST_P(OFFLINE_DESIGN_SUITE, RealTimeAheadOfTheWallClockCompletesItsLateDesigns) {
  const Mode& mode = GetParam();
  const int hop = mode.info.nFftSize - mode.info.nKernelSize;
  constexpr int kBlock = 512;
  const Stereo input = Noise(static_cast<int>(3 * kRate), static_cast<uint32_t>(mode.info.nRating) + 2);
  const std::vector<int> blocks = {kBlock};
  const Render offline = RenderMoving(mode, input, blocks, false, true, Play::kOffline);
  const Render ahead = RenderMoving(mode, input, blocks, false, true, Play::kRealTimeAheadUnserved);
  // Block k leads by k + 1 blocks of audio less k blocks' wall time.
  const double block = kBlock / kRate;
  size_t leads = 0;
  while ((leads + 1) * block - leads * block / kAheadSpeed <= 2 * block + CRenderJudge::kAheadMarginSeconds) ++leads;
  const size_t from = leads * kBlock + static_cast<size_t>(mode.info.nFftSize + hop);
  ASSERT_LT(from + static_cast<size_t>(kRate) / 2, input.Size());
  EXPECT_EQ(CountDiffering(ahead.out, offline.out, from), 0u) << "from sample " << from;
  if (2 * static_cast<size_t>(hop) <= leads * kBlock) {
    EXPECT_GT(CountDiffering(ahead.out, offline.out), 0u) << "before, the posts were never designed";
  }
}

// A step of six band gains written between two real-time blocks reaches
// the sound at most a frame later than a design made at once would bring
// it: the block that completes the next frame posts it, and the frame after
// that takes it.
EDITION_TEST_P(OFFLINE_DESIGN_SUITE, AStepInPlayReachesTheSoundWithinAFrameOfADesignMadeAtOnce) {
  const Mode& mode = GetParam();
  const size_t hop = static_cast<size_t>(mode.info.nFftSize - mode.info.nKernelSize);
  constexpr int kBlock = 256;
  const Stereo input = Noise(static_cast<int>(6 * hop + 2 * mode.info.nFftSize), 7);
  // The frame (counted from the stream's first) that first multiplies by
  // kernels of the step written before the block at `write`: the pair a
  // real-time block takes at its start shapes the frame it completes.
  const auto landing = [&](size_t write, bool bAtOnce) {
    RunQvx2 fx(mode.info.nRating);
    fx.SetMode(mode.info.nRating, mode.bDouble);
    const int bins = mode.info.nFftSize / 2 + 1;
    std::vector<Complex<double>> before;
    const auto inUse = [&] {
      const Complex<double>* k = fx.Engine()->pKernelHandOver->InUse().pBins[0].get();
      return std::vector<Complex<double>>(k, k + bins);
    };
    std::vector<float> l(kBlock), r(kBlock);
    int frames = 0;
    for (size_t pos = 0; pos + kBlock <= input.Size(); pos += kBlock) {
      fx.FinishPostedDesign();
      if (pos == write) {
        before = inUse();
        for (int i = 0; i < kMovedGains; ++i) fx.setParameter(2 * kMovedBands[i / 2] + i % 2, 0.9f);
        if (bAtOnce) fx.FinishUpdate();
      }
      const bool completes = fx.CompletesFrameIn(kBlock);
      std::copy_n(input.l.begin() + static_cast<std::ptrdiff_t>(pos), kBlock, l.begin());
      std::copy_n(input.r.begin() + static_cast<std::ptrdiff_t>(pos), kBlock, r.begin());
      float* io[2] = {l.data(), r.data()};
      fx.processReplacing(io, io, kBlock);
      if (!completes) continue;
      if (pos >= write) {
        const std::vector<Complex<double>> now = inUse();
        bool changed = false;
        for (int k = 0; k < bins && !changed; ++k) changed = now[k].re != before[k].re || now[k].im != before[k].im;
        if (changed) return frames;
      }
      ++frames;
    }
    return -1;
  };
  // Writes spread over a frame, a hop in.
  for (size_t k = 0; k < 4; ++k) {
    const size_t write = (hop + k * hop / 4) / kBlock * kBlock;
    SCOPED_TRACE("a step at sample " + std::to_string(write));
    const int atOnce = landing(write, true), played = landing(write, false);
    ASSERT_GE(atOnce, 0);
    EXPECT_GE(played, atOnce);
    EXPECT_LE(played, atOnce + 1);
  }
}

EDITION_INSTANTIATE_TEST_SUITE_P(EveryMode, OFFLINE_DESIGN_SUITE, testing::ValuesIn(EditionModes()),
                                 [](const testing::TestParamInfo<Mode>& p) {
                                   return std::string(p.param.info.pszName) + (p.param.bDouble ? "Double" : "Float");
                                 });

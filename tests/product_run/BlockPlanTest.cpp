// The block plan against a model of what it must achieve: streams of blocks
// through a filter that completes a frame every hop, settings that the
// host's automation changes before blocks, designs that publish the
// settings they were made from, and an idle side that designs what
// real-time blocks post (at once, or late). Each block is planned from its
// facts and the plan carried out in its order. Every frame must be shaped
// by the settings as they stood at the start of the block in which the
// frame before it completed (the first of a stream: as of the block that
// started it), offline in blocks of any size and in real time in blocks
// that complete a frame at most while the idle side keeps up or while the
// host's audio leads the wall clock (where a block may wait for a late
// design), and across the host's turns between the two; with a design per
// frame at most.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "QVX2/QVX2BlockPlan.h"

namespace {

using EDesign = CQVX2BlockPlan::EDesign;

// A run of blocks the host renders one way.
struct Segment {
  int blocks = 0;
  int size = 256;  // 0: random sizes from 1 to a hop
  bool offline = false;
  bool workerKeepsUp = true;  // the idle side designs each post before the next block
  bool ahead = false;         // the host holds audio buffered beyond the block
  int changeEvery = 1;        // blocks between the automation's changes
  bool newStream = false;     // the first block starts a stream
  bool exact = true;          // every frame of the segment as the rule says
  int exactFromFrame = 0;     // ... from this frame of the segment on
};

struct Scenario {
  const char* name;
  int hop;
  std::vector<Segment> segments;
};

class CModel {
 public:
  // The effect's resume designs the first settings before any block.
  explicit CModel(int hop) : m_nHop(hop) {
    Design(0, 0);
    Take();
    m_bMarked = false;
  }

  // One block of n samples; the settings change before it when asked.
  void Block(int n, bool offline, bool newStream, bool change, bool ahead) {
    if (change) {
      ++m_nVersion;
      m_bMarked = true;
    }
    const int atStart = m_nVersion;
    if (newStream) {
      m_nFilled = 0;
      m_nExpected = atStart;
      ++m_nStreams;
    }
    CQVX2BlockFacts facts;
    facts.bOffline = offline;
    facts.bNewStream = newStream;
    facts.bValidPair = m_nInUse >= 0;
    facts.bCompletesFrame = m_nHop - m_nFilled <= n;
    facts.bMarked = m_bMarked;
    facts.bDesignUnderWay = m_bPosted;
    facts.bPostAwaited = m_nAwaited != 0;
    facts.fAhead = ahead ? 0.1 : 0.0;
    const CQVX2BlockPlan plan = Qvx2PlanBlock(facts);
    if (plan.bCompletePosted) DesignPosted();
    if (plan.bTakeFirst) Take();
    if (plan.bCompletePosted) m_nAwaited = 0;
    if (plan.eDesign == EDesign::kInline) {
      DesignPosted();
      Design(m_nVersion, 0);
      m_bMarked = false;
    } else if (plan.eDesign == EDesign::kPost) {
      m_bMarked = false;
      m_bPosted = true;
      m_nPostedVersion = m_nVersion;
      m_nAwaited = ++m_nPostSerial;
    }
    if (plan.bTakeAfterDesign) Take();
    bool takeAfterFrame = plan.bTakeAfterFirstFrame;
    for (int done = 0; done < n;) {
      const int c = std::min(n - done, m_nHop);
      m_nFilled += c;
      done += c;
      if (m_nFilled < m_nHop) continue;
      m_nFilled -= m_nHop;
      m_Frames.push_back(m_nInUse);
      m_Expected.push_back(m_nExpected);
      m_nExpected = atStart;
      if (takeAfterFrame) Take();
      takeAfterFrame = false;
    }
  }
  // The idle side, between blocks.
  void Worker() { DesignPosted(); }

  const std::vector<int>& Frames() const { return m_Frames; }
  const std::vector<int>& Expected() const { return m_Expected; }
  int Designs() const { return m_nDesigns; }
  int Streams() const { return m_nStreams; }

 private:
  void Design(int version, uint64_t serial) {
    ++m_nDesigns;
    m_nNewest = version;
    m_nNewestSerial = serial;
    m_bFresh = true;
  }
  void DesignPosted() {
    if (!m_bPosted) return;
    m_bPosted = false;
    Design(m_nPostedVersion, m_nPostSerial);
  }
  void Take() {
    if (!m_bFresh) return;
    m_bFresh = false;
    m_nInUse = m_nNewest;
    if (m_nAwaited != 0 && m_nNewestSerial >= m_nAwaited) m_nAwaited = 0;
  }

  const int m_nHop;
  int m_nFilled = 0;
  int m_nVersion = 0;
  bool m_bMarked = true;
  int m_nExpected = 0;
  // The hand-over: the newest published design, and the one in use.
  int m_nNewest = -1, m_nInUse = -1;
  uint64_t m_nNewestSerial = 0;
  bool m_bFresh = false;
  // The posted settings.
  bool m_bPosted = false;
  int m_nPostedVersion = -1;
  uint64_t m_nPostSerial = 0, m_nAwaited = 0;
  int m_nDesigns = -1, m_nStreams = 0;  // the resume's design not counted
  std::vector<int> m_Frames, m_Expected;
};

}  // namespace

TEST(BlockPlanTest, EveryFrameTakesTheSettingsOfTheBlockWhereTheFrameBeforeCompleted) {
  Segment rt;
  Segment off;
  off.offline = true;
  const auto with = [](Segment s, int blocks, int size) {
    s.blocks = blocks;
    s.size = size;
    return s;
  };
  Segment late = with(rt, 40, 256);
  late.workerKeepsUp = false;
  late.exact = false;
  Segment start = with(rt, 200, 256);
  start.newStream = true;
  start.exactFromFrame = 1;  // its first frame has the kernels the idle side had before
  Segment aheadLate = with(rt, 400, 256);
  aheadLate.workerKeepsUp = false;
  aheadLate.ahead = true;
  Segment sparse = with(rt, 400, 300);
  sparse.changeEvery = 7;
  const Scenario scenarios[] = {
      {"offline, blocks shorter and longer than a hop", 2048, {with(off, 300, 100), with(off, 100, 5000)}},
      {"offline, random blocks", 512, {with(off, 2000, 0)}},
      {"real time, blocks of 256, the idle side keeping up", 2048, {with(rt, 600, 256)}},
      {"real time, random blocks up to a hop", 1024, {with(rt, 3000, 0)}},
      {"real time, automation every seventh block", 8192, {sparse}},
      {"real time, then offline", 2048, {with(rt, 300, 256), with(off, 300, 256), with(off, 30, 4096)}},
      {"offline, then real time", 2048, {with(off, 300, 512), with(rt, 300, 256)}},
      {"real time with the idle side late, then offline: the offline block completes the posted design",
       2048,
       {with(rt, 100, 256), late, with(off, 300, 256)}},
      {"a real-time stream that starts on settings the idle side has not designed", 2048,
       {with(rt, 100, 256), start}},
      {"real time with the idle side late while the host's audio leads the wall clock: the block that completes "
       "the frame completes its design",
       2048,
       {with(rt, 100, 256), aheadLate}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    CModel model(scenario.hop);
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> random(1, scenario.hop);
    int block = 0;
    // The first block starts the first stream.
    bool first = true;
    for (size_t s = 0; s < scenario.segments.size(); ++s) {
      const Segment& seg = scenario.segments[s];
      const size_t from = model.Frames().size();
      for (int b = 0; b < seg.blocks; ++b, ++block) {
        const bool stream = first || (seg.newStream && b == 0);
        model.Block(seg.size > 0 ? seg.size : random(gen), seg.offline, stream,
                    block > 0 && block % seg.changeEvery == 0, seg.ahead);
        if (seg.workerKeepsUp) model.Worker();
        first = false;
      }
      if (!seg.exact) continue;
      for (size_t f = from + static_cast<size_t>(seg.exactFromFrame); f < model.Frames().size(); ++f)
        ASSERT_EQ(model.Frames()[f], model.Expected()[f]) << "segment " << s << ", frame " << f - from;
      ASSERT_GT(model.Frames().size(), from + 2) << "segment " << s << " completes frames";
    }
    EXPECT_LE(model.Designs(), static_cast<int>(model.Frames().size()) + model.Streams())
        << "a design per frame at most";
  }
}

// Over every combination of facts: a real-time block never designs itself,
// and holds the idle side (to complete a late design) only for the frame it
// completes while the host holds audio buffered beyond it, spending no more
// than that; an offline block
// never posts; a pending update is designed or posted exactly where a frame
// completes or a stream starts.
TEST(BlockPlanTest, RealTimeBlocksWaitOnlyWhenAheadAndEveryFrameBlockDesignsWhatIsPending) {
  for (unsigned bits = 0; bits < 256; ++bits) {
    CQVX2BlockFacts f;
    f.bOffline = bits & 1;
    f.bNewStream = bits & 2;
    f.bValidPair = bits & 4;
    f.bCompletesFrame = bits & 8;
    f.bMarked = bits & 16;
    f.bDesignUnderWay = bits & 32;
    f.bPostAwaited = bits & 64;
    f.fAhead = bits & 128 ? 0.25 : 0.0;
    SCOPED_TRACE("facts " + std::to_string(bits));
    const CQVX2BlockPlan plan = Qvx2PlanBlock(f);
    const bool takesPair = f.bNewStream || !f.bValidPair || f.bCompletesFrame;
    if (!f.bOffline) {
      EXPECT_NE(plan.eDesign, EDesign::kInline);
      EXPECT_EQ(plan.HoldsIdleSide(), f.fAhead > 0.0 && f.bPostAwaited && f.bCompletesFrame);
      EXPECT_LE(plan.fWaitLimit, plan.HoldsIdleSide() ? f.fAhead : 0.0);
      if (plan.HoldsIdleSide()) {
        EXPECT_TRUE(plan.fWorkBudget >= 0.0 && plan.fWorkBudget <= f.fAhead) << plan.fWorkBudget;
      }
      EXPECT_EQ(plan.eDesign == EDesign::kPost, f.bMarked && takesPair);
    } else {
      EXPECT_NE(plan.eDesign, EDesign::kPost);
      EXPECT_EQ(plan.eDesign == EDesign::kInline, (f.bMarked || f.bDesignUnderWay) && takesPair);
      EXPECT_EQ(plan.bCompletePosted, f.bPostAwaited);
    }
    // The reference designs wherever an update is pending offline.
    const CQVX2BlockPlan every = Qvx2PlanDesignEveryOfflineBlock(f);
    EXPECT_EQ(every.eDesign == EDesign::kInline, f.bOffline && (f.bMarked || f.bDesignUnderWay));
  }
}

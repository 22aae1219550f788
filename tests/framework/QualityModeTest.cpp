#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "Helpers/PersistantStorage.h"
#include "framework/QualityTestFixture.h"
#include "ExceptionCheck.h"

namespace {

using fxtest::HostLog;
using fxtest::QualityTestEffect;
using fxtest::Transport;
using Q = QualityTestEffect;

class QualityModeTest : public fxtest::QualityTestBase {};

TEST_F(QualityModeTest, LoadAppliesTheDefaultModeAndGivesItsLatencyWithoutAnIOChange) {
  QualityTestEffect fx;
  EXPECT_EQ(fx.m_nApplyCount.load(), 1);
  EXPECT_EQ(fx.m_nApplyWithoutAudioBusy.load(), 0);
  EXPECT_EQ(fx.FFTSize(), 4096);
  EXPECT_EQ(fx.KernelSize(), 2048);
  EXPECT_EQ(fx.getAeffect()->initialDelay, 2048);
  EXPECT_EQ(fx.HostLatency(), 2048);
  EXPECT_EQ(fx.Filter(0)->m_nLastBlockSizeNotice, 0);
  EXPECT_TRUE(IOChanges().empty());
  EXPECT_FALSE(fx.AudioBusy());
}

TEST_F(QualityModeTest, TableNamesAndFallbackOfRatingsBetweenModes) {
  QualityTestEffect fx;
  EXPECT_STREQ(fx.GetQualityModeStringFromRating(60), "High 3");
  EXPECT_STREQ(fx.GetQualityModeStringFromRating(80), "Maximum");
  EXPECT_STREQ(fx.GetQualityModeStringFromRating(35), "UNKNOWN");
  fx.setParameter(Q::kRatingParam, RatingValue(35));
  EXPECT_EQ(fx.QualityRating(), 35);
  EXPECT_STREQ(fx.QualityRatingString(), "Medium");
  EXPECT_EQ(fx.QualityRating(), 30);
  // A host value far outside 0..1 reads as the last state, not as a rating
  // beyond the table.
  fx.setParameter(Q::kRatingParam, 7.0f);
  int fft = 0, kernel = 0, passes = 0;
  fx.GetQualityModeSettings(fft, kernel, passes);
  EXPECT_EQ(fft, 4096);
  EXPECT_EQ(passes, 1);
}

// The transport playing at the last block: half a second and more without a
// block is a stall in play, no stop, until kStallSeconds have passed.
TEST_F(QualityModeTest, RatingChangeWaitsWhileAudioPlaysAndThroughAStallAndAppliesOnceItStops) {
  QualityTestEffect fx;
  HostLog::Get().m_eTransport = Transport::kPlaying;
  fx.setParameter(Q::kRatingParam, 0.0f);  // state 0: no change
  EXPECT_EQ(fx.QualityRating(), 30);
  fx.setParameter(Q::kRatingParam, RatingValue(80));
  EXPECT_EQ(fx.QualityRating(), 80);
  ProcessBlock(fx);
  Advance(500);  // 500 ms after the block: still recent
  fx.fxIdle();
  ProcessBlock(fx);  // the last block
  Advance(450);
  fx.fxIdle();
  Advance(551);  // a second after it: a stall
  fx.fxIdle();
  EXPECT_EQ(fx.FFTSize(), 4096);
  EXPECT_EQ(fx.m_nApplyCount.load(), 1);
  EXPECT_TRUE(IOChanges().empty());
  Advance(static_cast<unsigned>(CRenderJudge::kStallSeconds * 1000) - 1000);  // past the stall
  fx.fxIdle();
  EXPECT_EQ(fx.FFTSize(), 32768);
  EXPECT_EQ(fx.KernelSize(), 24576);
  EXPECT_EQ(fx.m_nApplyCount.load(), 2);
  // The host is told once, and the record already holds the new delay.
  const auto changes = IOChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].nInitialDelay, 8192);
  EXPECT_EQ(fx.getAeffect()->initialDelay, 8192);
  EXPECT_EQ(fx.m_nApplyWithoutAudioBusy.load(), 0);
}

TEST_F(QualityModeTest, StoppedTransportAppliesAtOnceAndMissingTimeInfoCountsAsPlaying) {
  QualityTestEffect fx;
  HostLog::Get().m_eTransport = Transport::kStopped;
  fx.setParameter(Q::kRatingParam, RatingValue(20));
  ProcessBlock(fx);
  Advance(60);
  fx.fxIdle();
  EXPECT_EQ(fx.FFTSize(), 2048);

  HostLog::Get().m_eTransport = Transport::kNone;
  fx.setParameter(Q::kRatingParam, RatingValue(10));
  ProcessBlock(fx);
  Advance(60);
  fx.fxIdle();
  EXPECT_EQ(fx.FFTSize(), 2048);
  Advance(441);
  fx.fxIdle();
  EXPECT_EQ(fx.FFTSize(), 1024);
}

TEST_F(QualityModeTest, ReportLatencyOffGivesTheHostZero) {
  QualityTestEffect fx;
  fx.setParameter(Q::kReportLatencyParam, 0.5f);  // state 1: off
  EXPECT_FALSE(fx.ReportLatency());
  QuietIdle(fx);
  auto changes = IOChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].nInitialDelay, 0);
  EXPECT_EQ(fx.HostLatency(), 0);
  fx.setParameter(Q::kReportLatencyParam, 1.0f);
  QuietIdle(fx);
  changes = IOChanges();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].nInitialDelay, 2048);
}

TEST_F(QualityModeTest, HostThatRefusesIOChangesIsNotAskedButTheDelayIsSet) {
  QualityTestEffect fx;
  HostLog::Get().m_bAcceptIOChanges = false;
  fx.setParameter(Q::kRatingParam, RatingValue(40));
  QuietIdle(fx);
  EXPECT_TRUE(IOChanges().empty());
  EXPECT_EQ(fx.getAeffect()->initialDelay, 4096);
  EXPECT_FALSE(HostLog::Get().CallsOf(audioMasterCanDo).empty());
}

TEST_F(QualityModeTest, HostThatCannotTakeLatencyChangesKeepsTheFirstLatency) {
  g_eRecognisedHost = kHostCubaseVst;
  QualityTestEffect fx;
  EXPECT_EQ(fx.getAeffect()->initialDelay, 2048);
  // A rise is refused.
  fx.setParameter(Q::kRatingParam, RatingValue(40));
  QuietIdle(fx);
  EXPECT_EQ(fx.LatencyChange(), 2);
  EXPECT_EQ(fx.FFTSize(), 4096);
  EXPECT_EQ(fx.m_nApplyCount.load(), 1);
  // A fall is applied and padded up to the first latency.
  fx.setParameter(Q::kRatingParam, RatingValue(10));
  QuietIdle(fx);
  EXPECT_EQ(fx.LatencyChange(), 1);
  EXPECT_EQ(fx.FFTSize(), 1024);
  EXPECT_EQ(fx.Filter(0)->m_nPad, 2048 - 512);
  EXPECT_EQ(fx.Filter(1)->m_nPad, 2048 - 512);
  EXPECT_EQ(fx.getAeffect()->initialDelay, 2048);
  EXPECT_TRUE(IOChanges().empty());
  // A change of Report Latency reaches the record even here.
  fx.setParameter(Q::kReportLatencyParam, 0.5f);
  QuietIdle(fx);
  EXPECT_EQ(fx.getAeffect()->initialDelay, 0);
  EXPECT_TRUE(IOChanges().empty());
}

TEST_F(QualityModeTest, LinkedInstancesAdoptEachOthersSettings) {
  QualityTestEffect a, b, unlinked;
  a.SetIsQMLinked(true);
  b.setParameter(Q::kLinkParam, 1.0f);
  EXPECT_TRUE(b.GetIsQMLinked());
  EXPECT_FALSE(unlinked.GetIsQMLinked());
  a.setParameter(Q::kRatingParam, RatingValue(20));
  a.setParameter(Q::kDitherParam, 0.75f);  // state 3: triangular
  EXPECT_EQ(CPersistantStorage::QueryStoredPluginIntWithDefault("QR", 0), 20);
  EXPECT_EQ(CPersistantStorage::QueryStoredPluginIntWithDefault("DM", 0), 3);
  HostLog::Get().Reset();
  QuietIdle(b);
  EXPECT_EQ(b.QualityRating(), 20);
  EXPECT_EQ(b.getParameter(Q::kRatingParam), RatingValue(20));
  EXPECT_EQ(b.DitherMode(), 2);
  EXPECT_EQ(b.Filter(0)->m_eDitherType.load(), eDitherTriangular);
  EXPECT_EQ(b.FFTSize(), 2048);  // applied by the same quiet idle
  bool automated = false;
  for (const auto& c : HostLog::Get().CallsOf(audioMasterAutomate)) automated |= c.nIndex == Q::kRatingParam;
  EXPECT_TRUE(automated);
  QuietIdle(unlinked);
  EXPECT_EQ(unlinked.QualityRating(), 30);
}

TEST_F(QualityModeTest, LinkedSettingsOutOfRangeAreNotAdopted) {
  QualityTestEffect b;
  b.SetIsQMLinked(true);
  ASSERT_TRUE(CPersistantStorage::StorePluginInt("QR", 35));
  ASSERT_TRUE(CPersistantStorage::StorePluginInt("DM", 9));
  ASSERT_TRUE(CPersistantStorage::StorePluginInt("BD", 0));
  ASSERT_TRUE(CPersistantStorage::StorePluginInt("RL", 3));
  ASSERT_TRUE(CPersistantStorage::StorePluginInt("OFR", -1));
  ASSERT_TRUE(CPersistantStorage::StorePluginString("WY", "2"));
  const int applies = b.m_nApplyCount.load();
  QuietIdle(b);
  EXPECT_EQ(b.QualityRating(), 30);
  EXPECT_EQ(b.DitherMode(), 0);
  EXPECT_EQ(b.BitDepth(), 0);
  EXPECT_TRUE(b.ReportLatency());
  EXPECT_EQ(b.m_nApplyCount.load(), applies);
  EXPECT_EQ(b.getParameter(Q::kRatingParam), RatingValue(30));
}

// Quality settings written on audio threads beside the idle side's work.
class QualityThreadTest : public fxtest::QualityTestBase {};

// A quality setting written on an audio thread while the idle side polls the
// link stays written, however the two interleave: a poll that read the
// store before the setter stored its state took the old state back after
// the setter had taken the new one, and the instance kept it with nothing
// left to poll again.
TEST_F(QualityThreadTest, ALinkedWriteOnAnAudioThreadBesideAPollIsNeverTakenBack) {
  QualityTestEffect fx;
  fx.SetIsQMLinked(true);
  const struct {
    const char* name;
    int param;
    const char* key;
    float values[2];
    int states[2];
  } rows[] = {{"rating", Q::kRatingParam, "QR", {RatingValue(20), RatingValue(30)}, {20, 30}},
              {"bit depth", Q::kBitDepthParam, "BD", {1.0f, 0.5f}, {2, 1}},
              {"report latency", Q::kReportLatencyParam, "RL", {0.5f, 1.0f}, {1, 2}},
              {"dither", Q::kDitherParam, "DM", {0.5f, 0.75f}, {2, 3}}};
  constexpr int kRounds = 500;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::atomic<int> started{-1}, written{-1};
    std::thread audio([&] {
      for (int round = 0; round < kRounds; ++round) {
        while (started.load() < round) std::this_thread::yield();
        fx.setParameter(row.param, row.values[round % 2]);
        written = round;
      }
    });
    int keptOld = 0;
    for (int round = 0; round < kRounds; ++round) {
      started = round;
      fx.MaybeCheckForChangedLinkedQualitySetting();
      while (written.load() < round) std::this_thread::yield();
      // What the instance holds, as the host reads it, and what the link
      // gives the other instances.
      const float value = fx.getParameter(row.param);
      const int stored = CPersistantStorage::QueryStoredPluginIntWithDefault(row.key, 0);
      keptOld += value != row.values[round % 2] || stored != row.states[round % 2];
    }
    audio.join();
    EXPECT_EQ(keptOld, 0) << "rounds whose write was taken back, of " << kRounds;
  }
}

// A value snapped to a state on an audio thread while the effect's own
// worker is on its way to a rebuild is written back: the rebuild takes the
// new state itself, and the write-back, left for an idle pass, used to wait
// for one that only a new change would bring.
TEST_F(QualityThreadTest, AValueSnappedOnAnAudioThreadDuringARebuildIsWrittenBack) {
  class WorkerEffect : public QualityTestEffect {
   public:
    WorkerEffect() { m_bIdleWorkerWanted = true; }
    std::recursive_mutex& IdleSide() { return m_IdleMutex; }
    bool InIdlePass() const { return m_bInFxIdle.load(); }
  } fx;
  fx.dispatcher(effOpen, 0, 0, nullptr, 0.0f);
  const auto onAudioThread = [&](float bitDepth) {
    std::thread([&] { fx.setParameter(Q::kBitDepthParam, bitDepth); }).join();
  };
  Advance(600);
  {
    // The worker takes the first change up to the idle side, held here.
    std::unique_lock<std::recursive_mutex> held(fx.IdleSide());
    onAudioThread(1.0f);  // state 2
    ASSERT_TRUE(fxtest::WaitUntil([&] { return fx.InIdlePass(); }));
    onAudioThread(0.6f);  // state 1, snapped to 0.5
  }
  EXPECT_TRUE(fxtest::WaitUntil([&] { return fx.getParameter(Q::kBitDepthParam) == 0.5f; }));
  EXPECT_EQ(fx.BitDepth(), 0);
  fx.dispatcher(effClose, 0, 0, nullptr, 0.0f);
}

TEST_F(QualityModeTest, DitherReachesTheFiltersAtOnceWithoutARebuild) {
  QualityTestEffect fx;
  fx.setParameter(Q::kDitherParam, 0.5f);  // state 2: rectangular
  EXPECT_EQ(fx.DitherMode(), 1);
  EXPECT_EQ(fx.Filter(0)->m_eDitherType.load(), eDitherRectangular);
  EXPECT_EQ(fx.Filter(1)->m_eDitherType.load(), eDitherRectangular);
  EXPECT_EQ(fx.m_nInPlaceCount.load(), 1);
  QuietIdle(fx);
  EXPECT_EQ(fx.m_nApplyCount.load(), 1);
  EXPECT_TRUE(IOChanges().empty());
}

TEST_F(QualityModeTest, BitDepthRebuildsOnTheIdleSideWithoutAnIOChange) {
  QualityTestEffect fx(fxtest::RecordingHostCallback, true);
  fx.setParameter(Q::kBitDepthParam, 1.0f);  // state 2: 64 bit
  EXPECT_EQ(fx.BitDepth(), 1);
  EXPECT_EQ(fx.m_nApplyCount.load(), 1);
  const int qmUpdates = fx.Editor()->m_nUpdateQM.load();
  QuietIdle(fx);
  EXPECT_EQ(fx.m_nApplyCount.load(), 2);
  EXPECT_GT(fx.Editor()->m_nUpdateQM.load(), qmUpdates);
  EXPECT_TRUE(IOChanges().empty());
}

TEST_F(QualityModeTest, OpenGestureOrPanelBuildPutsTheRebuildOffWithoutHanging) {
  QualityTestEffect fx(fxtest::RecordingHostCallback, true);
  fxtest::FakeEditor& editor = *fx.Editor();
  editor.m_bOpen = true;
  fx.beginEdit(5);
  fx.setParameter(Q::kRatingParam, RatingValue(10));
  QuietIdle(fx);  // returns: nothing here may wait for the gesture to end
  fx.resume();    // the host's resume is put off the same way
  EXPECT_EQ(fx.FFTSize(), 4096);
  EXPECT_EQ(fx.m_nApplyCount.load(), 1);
  EXPECT_EQ(editor.m_nRemoveAllControls.load(), 0);
  EXPECT_TRUE(IOChanges().empty());
  fx.endEdit(5);
  editor.m_bBuildingViews = true;
  QuietIdle(fx);
  EXPECT_EQ(fx.m_nApplyCount.load(), 1);
  editor.m_bBuildingViews = false;
  QuietIdle(fx);
  EXPECT_EQ(fx.FFTSize(), 1024);
  EXPECT_EQ(fx.m_nApplyCount.load(), 2);
  EXPECT_EQ(editor.m_nRemoveAllControls.load(), 1);
  EXPECT_EQ(editor.m_nRefreshFrontOrBack.load(), 1);
  ASSERT_EQ(IOChanges().size(), 1u);
  EXPECT_EQ(IOChanges()[0].nInitialDelay, 512);
  EXPECT_FALSE(fx.RebuildPending());
  // Put off again, and the setting goes back to the mode in use meanwhile:
  // nothing is left to build or to wait for (a worker would otherwise cycle
  // the effect's suspend and resume, clearing its stream, at every pass).
  editor.m_bBuildingViews = true;
  fx.setParameter(Q::kRatingParam, RatingValue(30));
  fx.resume();
  EXPECT_TRUE(fx.RebuildPending());
  fx.setParameter(Q::kRatingParam, RatingValue(10));
  editor.m_bBuildingViews = false;
  QuietIdle(fx);
  EXPECT_FALSE(fx.RebuildPending());
  EXPECT_EQ(fx.FFTSize(), 1024);
  EXPECT_EQ(fx.m_nApplyCount.load(), 2);
}

TEST_F(QualityModeTest, AudioBusyIsReleasedWhenTheRebuildThrows) {
  QualityTestEffect fx;
  fx.m_bThrowInApply = true;
  fx.setParameter(Q::kRatingParam, RatingValue(20));
  EXPECT_GT(SwallowedBy([&] { QuietIdle(fx); }), 0u);
  EXPECT_EQ(fx.m_nApplyCount.load(), 2);
  EXPECT_FALSE(fx.AudioBusy());
  float in[2][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}}, out[2][4] = {};
  float* ins[2] = {in[0], in[1]};
  float* outs[2] = {out[0], out[1]};
  fx.processReplacing(ins, outs, 4);
  EXPECT_EQ(out[1][3], 0.5f);
}

TEST_F(QualityModeTest, LimitFrameratePreferenceSlowsTheEditorIdle) {
  const int before = g_kIdleRate.load();
  g_kIdleRate = 10;
  for (const int limit : {0, 1}) {
    ASSERT_TRUE(CPersistantStorage::StorePluginInt("LimitFramerate", limit));
    QualityTestEffect fx;
    EXPECT_EQ(g_kIdleRate.load(), 10) << "not before the host has the record";
    fx.dispatcher(effOpen, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(g_kIdleRate.load(), limit ? 100 : 10);
  }
  g_kIdleRate = before;
}

}  // namespace

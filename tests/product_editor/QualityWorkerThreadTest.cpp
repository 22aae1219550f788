// A quality mode automated during play while the editor is open, with the
// effect's idle worker running: after the stop, with no host call at all,
// the worker applies it, leaves the views' rebuild to the editor's next idle
// and tells the host nothing; and with a gesture open (one that begins
// while the worker waits for the editor's frame) neither the worker nor the
// host's editor idle rebuilds until it ends, when the change is applied
// once. The judgement's clock is scripted.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "framework/FrameworkTestSupport.h"
#include "product_editor/EditorSupport.h"
#include "vst/VstTestSupport.h"

using namespace edtest2;

namespace {

std::atomic<int64_t> g_nNowUs{0};
int64_t ScriptedClock() { return g_nNowUs.load(); }


constexpr int kMinimumLatency = 1024 - 512 + 512 / 2;

class QualityWorkerThreadTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    g_nNowUs = 1000000;
    m_pEffect->SetRenderClock(&ScriptedClock);
    fxtest::HostLog::Get().m_nProcessLevel = kVstProcessLevelRealtime;
    // The host opens the effect on this thread: the worker starts.
    Dispatch(*m_pEffect, effOpen);
  }
  // The host's audio thread plays 20 blocks with the transport playing,
  // "Minimum" automated on it at the fifth, then one that finds the
  // transport stopped.
  void PlayWithTheChangeThenStop() {
    std::thread([this] {
      AEffect* e = m_pEffect->getAeffect();
      std::vector<float> buffers[4];
      for (auto& b : buffers) b.assign(512, 0.01f);
      float* ins[2] = {buffers[0].data(), buffers[1].data()};
      float* outs[2] = {buffers[2].data(), buffers[3].data()};
      fxtest::HostLog::Get().m_eTransport = fxtest::Transport::kPlaying;
      for (int b = 0; b <= 20; ++b) {
        if (b == 5) m_pEffect->setParameter(kQvx2QualityRating, 10.0f / 999.0f);
        if (b == 20) fxtest::HostLog::Get().m_eTransport = fxtest::Transport::kStopped;
        g_nNowUs += 10667;
        e->processReplacing(e, ins, outs, 512);
      }
    }).join();
  }
  int Views() {
    CScopedLock hold(m_pEditor->Frame()->getFrameLock());
    return static_cast<int>(m_pEditor->Frame()->getNbViews());
  }
  bool Applied() { return m_pEffect->GetHostLatency() == kMinimumLatency; }
  // The panel stands on the new engine's data stores, and the host was told
  // of the new latency once.
  void ExpectPanelOnTheNewEngineAndTheHostToldOnce() {
    EXPECT_GT(Views(), 0);
    ASSERT_NE(Graph(), nullptr);
    EXPECT_EQ(Graph()->GetDataStore(0), m_pEffect->GetDataStore(0));
    const std::vector<fxtest::HostCall> told = fxtest::HostLog::Get().CallsOf(audioMasterIOChanged);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].nInitialDelay, kMinimumLatency);
  }
};

}  // namespace

TEST_F(QualityWorkerThreadTest,
       QVX2_SUITE(WithNoHostCallAfterTheStopTheWorkerAppliesTheChangeAndTheEditorRebuildsItsViews)) {
  const int builds = m_pEffect->m_nEngineBuilds.load();
  ASSERT_GT(Views(), 0);
  PlayWithTheChangeThenStop();
  const size_t calls = fxtest::HostLog::Get().Calls().size();
  // The host's last editor idle (the fixture's) is long past; none comes.
  Wait(1000);
  // Applied, and the editor asked for its panel once the rebuild was done.
  ASSERT_TRUE(fxtest::WaitUntil([&] { return Applied() && m_pEditor->m_bPendingRefresh.load(); }))
      << "not applied with the editor open";
  EXPECT_EQ(m_pEffect->GetFFTSize(), 1024);
  EXPECT_EQ(m_pEffect->m_nEngineBuilds.load(), builds + 1);
  EXPECT_EQ(m_pEffect->getAeffect()->initialDelay, kMinimumLatency) << "the record";
  // The views went before the engine they read; the panel waits for the
  // editor's own idle, and the host heard nothing from the worker.
  EXPECT_EQ(Views(), 0);
  EXPECT_EQ(fxtest::HostLog::Get().Calls().size(), calls) << "the worker called the host";

  // The host's next editor idle builds the panel on the new engine; one
  // that runs the effect's idle (every 100 ms at most) tells the host of
  // the latency, on its own thread.
  Idle();
  EXPECT_GT(Views(), 0);
  Idle(110);
  ExpectPanelOnTheNewEngineAndTheHostToldOnce();
}

TEST_F(QualityWorkerThreadTest,
       QVX2_SUITE(AGestureOpenKeepsTheRebuildOffForTheWorkerAndTheHostsIdleThenItIsAppliedOnce)) {
  const int builds = m_pEffect->m_nEngineBuilds.load();
  CControl* button = m_pEditor->m_pHpfOnButton;
  ASSERT_NE(button, nullptr);
  const auto rebuilt = [&] { return m_pEffect->m_nEngineBuilds.load() != builds; };
  {
    // The user-interface thread is in an event when the worker comes for
    // the views; the gesture begins there.
    CScopedLock event(m_pEditor->Frame()->getFrameLock());
    PlayWithTheChangeThenStop();
    Wait(1000);
    ASSERT_TRUE(fxtest::WaitUntil([&] { return m_pEditor->Frame()->getFrameLock().IsAwaited(); }))
        << "the worker never came for the views";
    button->beginEdit();
  }
  // The worker's passes go on, no host idle coming, the clock moving past
  // the idle's rate gate before each.
  for (int pass = 0; pass < 5; ++pass) {
    Wait(60);
    const unsigned int now = GetTickCount();
    ASSERT_TRUE(fxtest::WaitUntil([&] { return m_pEffect->LastIdlePass() == now || rebuilt(); }));
  }
  EXPECT_FALSE(rebuilt()) << "rebuilt by the worker under the gesture";
  // The host idles the editor with the gesture still open.
  for (int i = 0; i < 10; ++i) Idle(110);
  EXPECT_FALSE(rebuilt()) << "rebuilt by the host's idle under the gesture";
  EXPECT_GT(Views(), 0);
  EXPECT_TRUE(fxtest::HostLog::Get().CallsOf(audioMasterIOChanged).empty()) << "told of a change not made";

  button->endEdit();
  // The host goes on idling the editor; whichever idle comes first applies
  // the change, and only it.
  ASSERT_TRUE(fxtest::WaitUntil([&] {
    Idle();
    return Applied();
  }));
  Settle();
  EXPECT_EQ(m_pEffect->m_nEngineBuilds.load(), builds + 1);
  EXPECT_EQ(m_pEffect->GetFFTSize(), 1024);
  ExpectPanelOnTheNewEngineAndTheHostToldOnce();
}

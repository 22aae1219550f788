// The effect's own idle source. VST 2.4 hosts need not call effIdle, and on
// Linux most do not while the editor is closed; without another source the
// filter updates that carry every setting to the sound would never run. A
// product that asks for it (m_bIdleWorkerWanted) gets a worker thread:
//
// - It starts at the host's effOpen and at every resume and stops (joined,
//   a pass under way finishing first) at effClose, before anything is taken
//   down; the product's destructor stops it too.
// - When it runs a pass, looks again or sleeps, and whether an idle call may
//   rebuild for a quality change, is one rule: Helpers/IdleWorkPlan.h. A
//   wake (a parameter write that marks work or leaves a state to write
//   back, on any thread) brings the next look at once.
// - A pass is fxIdle on the worker: the audio thread's leftovers (undo
//   points, preference writes, quality write-backs), the product's idle
//   work (its filter update, under m_IdleMutex like every idle-side step),
//   the linked-settings poll and, when the plan allows it, the quality
//   rebuild: a change that no host thread applied first (a host that
//   restores or automates its settings on its audio thread, or writes them
//   on a thread that never idles the effect, or idles neither the effect
//   nor its open editor), with the audio-busy flag held and the new latency
//   in the record. An open editor's views go first and come back at the
//   editor's own next idle (ApplyQualityModeSettingsOuter).
// - The worker never calls the host: a value the poll or a write-back
//   adopts, and the I/O change of a rebuild, are left flagged here for a
//   host thread (see docs/synchronisation.md for why the worker does not
//   send them itself).
// - What the worker leaves, the host's user-interface thread sends: effIdle,
//   the editor's idle, and any other dispatcher request the host makes
//   there (not from inside a call the effect made to the host, nor the
//   events of a block, nor the host's stop-process, suspend or close, where
//   a host tearing down may have nothing left to take them) first sends the
//   deferred automation and I/O change, polls the linked settings and
//   applies a pending quality change once audio has stopped. So does a
//   quality setting the host writes there. No other thread of the host's
//   ever gets that work.
#include <algorithm>
#include <iterator>

#include "Helpers/Assert.h"
#include "Helpers/IdleWorkPlan.h"
#include "Helpers/XREffect.h"
#include "Helpers/XREffectDetail.h"

bool XREffect::IsIdleWorkPending() { return false; }
bool XREffect::IsIdleWorkUrgent() { return false; }
bool XREffect::IsIdleWorkDeferred() { return false; }

VstIntPtr XREffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  XR_TRY
  // An editor open at a fork is the parent's: the child's first request
  // sets it aside before anything reaches it.
  if (m_EditorProcess.IsForkedChild()) LeaveEditorToParent();
  NoteDispatcherThread(opcode, value);
  // A request made from inside one of the effect's own calls to the host
  // may come with the editor's locks held further up: it gets no share.
  // Nor does any thread but the host's user-interface thread, nor the
  // events that come with a block.
  const bool hostThread = IsHostThreadRequest() && opcode != effProcessEvents;
  // A rebuild on another thread (the worker's) removes an open editor's
  // views before it frees the engine, and leaves a closed one alone: a close
  // waits for it, so that none meets a close that has not yet removed them.
  // Where the idle side is only tried (called back from the editor's frame,
  // a forked child) the editor closes all the same.
  std::unique_lock<std::recursive_mutex> idleSide(m_IdleMutex, std::defer_lock);
  if (opcode == effEditClose) static_cast<void>(EnterIdleSide(idleSide));
  // An effect a forked child inherited runs a worker of its own.
  if (hostThread && opcode != effClose) m_IdleWorker.RestartIfForkedAway();
  if (!m_bIdleWorkerWanted) return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
  if (opcode == effClose) {
    m_IdleWorker.Stop();
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
  }
  // Nothing reaches the host from inside its suspend or close: a host
  // tearing down may have taken down what would answer (its engine). A host
  // that stops processing before it suspends makes that its first request.
  const bool suspendOrClose = (opcode == effMainsChanged && value == 0) || opcode == effStopProcess;
  if (hostThread && opcode != effIdle && !suspendOrClose) RunHostThreadWork();
  // What the worker left goes to the host on any thread it calls on outside
  // processing, also one that never idles the effect while another opened
  // it (a host's GUI thread beside its loader): never an audio thread, not
  // even between its blocks, nor with a request that belongs to processing
  // (a pool thread's first call may come before its first block).
  const bool processing = opcode == effProcessEvents || opcode == effStartProcess || opcode == effStopProcess;
  if (!hostThread && !suspendOrClose && !processing && IsOutsideProcessingRequest()) FlushDeferredHostCalls();
  const VstIntPtr answer = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
  if (hostThread && (opcode == effOpen || (opcode == effMainsChanged && value != 0))) {
    m_IdleWorker.Start();
    // Hosts that honour it idle the effect themselves; the worker then
    // stands by.
    needIdle();
  }
  return answer;
  XR_CATCH(0)
}

bool XREffect::IsOutsideProcessingRequest() {
  return !IsAudioThread() && !HasThisThreadProcessedBlocks() && !isInsideHostCall() && !IsOnIdleWorker();
}

bool XREffect::IsHostThreadRequest() {
  // Only the host's user-interface thread: a pool thread whose first call
  // comes before its first block is no more that thread than after it.
  return IsUserInterfaceThread() && !IsAudioThread() && !isInsideHostCall() && !IsOnIdleWorker();
}

void XREffect::RunHostThreadWorkForQualitySetting(int index) {
  // Not for the editor's own edits nor a host calling back from inside
  // them: their idle applies the setting.
  if (!m_bIdleWorkerWanted || m_bQualityNeverApplied.load() || !IsHostThreadRequest() ||
      IsEditorWritingOnThisThread() || IsCalledBackFromEditorFrame())
    return;
  if (index == GetQualityRatingParamNum() || index == GetBitDepthParamNum() || index == GetReportLatencyParamNum() ||
      index == GetOfflineRenderParamNum())
    RunHostThreadWork(true);
}

int XREffect::RunIdleWorkerPass() {
  XR_TRY
  if (!m_bInitialised.load()) return CIdleWorker::kUntilWoken;
  CIdleWorkPlan plan = PlanIdleWork(IdleWorkFacts());
  if (plan.bPass) {
    {
      m_eFxIdleCalledFrom.store(eFxIdleFromWorkerThread);
      xr_detail::ScopeExit done([this] { m_eFxIdleCalledFrom.store(eFxIdleFromUnknown); });
      fxIdle();
    }
    plan = PlanIdleWork(IdleWorkFacts());
  }
  if (plan.nLookAgainMs == CIdleWorkPlan::kUntilWoken) return CIdleWorker::kUntilWoken;
  return plan.bDeaf ? CIdleWorker::Deaf(plan.nLookAgainMs) : plan.nLookAgainMs;
  XR_CATCH(CIdleWorker::kUntilWoken)
}

CIdleWorkFacts XREffect::IdleWorkFacts() {
  using EAudio = CIdleWorkFacts::EAudio;
  CIdleWorkFacts facts;
  facts.bUrgentDesign = IsIdleWorkUrgent();
  facts.bFilterWork = IsIdleWorkPending();
  facts.bDeferredWork = IsIdleWorkDeferred();
  facts.bQualityWork = IsQualityWorkPending();
  facts.bWriteBacks = IsWriteBackPending();
  facts.eAudio = IsOfflineRenderOnAnotherThread() ? EAudio::kOfflineElsewhere
                 : IsAudioStopped()               ? EAudio::kStopped
                                                  : EAudio::kRunning;
  facts.bEditorBlocked = IsRebuildBlockedByEditor();
  facts.bHostIdleSeen = m_bHostIdleSeen.load();
  facts.nMsSinceHostIdle = MsElapsed(GetTickCount(), m_dwLastHostIdleTime.load());
  return facts;
}

void XREffect::NoteHostOrEditorIdle() {
  if (IsOnIdleWorker()) return;
  m_dwLastHostIdleTime.store(GetTickCount());
  m_bHostIdleSeen.store(true);
}

void XREffect::MaybePollLinkedSettings(uint32_t now) {
  if (!MsReached(now, m_dwNextLinkPoll.load()) || !GetIsQMLinked()) return;
  m_dwNextLinkPoll.store(now + kXrLinkPollMs);
  MaybeCheckForChangedLinkedQualitySetting();
}

bool XREffect::IsModeRebuildPending() {
  const bool modeChanged =
      m_bQualityRatingChanged.load() || m_bReportLatencyChanged.load() || m_bOfflineRenderChanged.load();
  return (modeChanged && !m_bQualityNeverApplied.load()) || m_bRebuildDeferred.load();
}

bool XREffect::IsQualityWorkPending() { return IsModeRebuildPending() || m_bBitDepthChanged.load(); }

void XREffect::ApplyPendingQualityWork() {
  // While the editor builds a panel or a gesture is open the rebuild waits;
  // asking now would only tell the host of a change that did not happen.
  if (IsRebuildBlockedByEditor()) return;
  if (IsModeRebuildPending()) ioChanged();
  if (m_bBitDepthChanged.load()) {
    ApplyQualityModeSettingsOuter();
    TellEditorQualityChanged();
  }
}

void XREffect::DeferHostAutomation(int index) {
  if (index < 0 || index >= kXrMaxParams) return;
  m_PendingAutomation[index / 64].fetch_or(uint64_t{1} << (index % 64));
  m_bAutomationPending.store(true);
}

void XREffect::FlushDeferredHostCalls() {
  if (m_bAutomationPending.exchange(false)) {
    for (std::size_t w = 0; w < std::size(m_PendingAutomation); ++w) {
      for (uint64_t bits = m_PendingAutomation[w].exchange(0); bits != 0; bits &= bits - 1) {
        const int index = static_cast<int>(w) * 64 + __builtin_ctzll(bits);
        // The value now: the host hears where the parameter ended up.
        HostAutomate(index, Param(index)->load());
      }
    }
  }
  if (m_bHostIOChangePending.exchange(false)) NotifyHostOfIOChange();
}

void XREffect::RunHostThreadWork(bool bQualityWritten) {
  if (!m_bInitialised.load() || m_bInHostThreadWork.exchange(true)) return;
  xr_detail::ScopeExit leave([this] {
    // Also what the worker left while this thread looked: a quality change
    // it applied first, its I/O change flagged for a host thread.
    FlushDeferredHostCalls();
    m_bInHostThreadWork.store(false);
  });
  FlushDeferredHostCalls();
  const uint32_t now = GetTickCount();
  MaybePollLinkedSettings(now);
  // After a quality write the idle side is taken even when nothing waits: the
  // worker may be applying it, and its I/O change is this thread's to send.
  if (!IsQualityWorkPending() && !bQualityWritten) return;
  // Audio runs: the worker applies it once audio has stopped, should no
  // host thread come first.
  if (!IsAudioStopped()) return WakeIdleWorkerNow();
  std::unique_lock<std::recursive_mutex> lock(m_IdleMutex, std::defer_lock);
  if (!Acquire(lock)) return;
  ApplyPendingQualityWork();
}

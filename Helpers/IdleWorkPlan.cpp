/*
 * Turns the gathered facts into one plan by checking, in order, whether to sleep, to stand by for
 * the host's idle, or to run a pass; the rebuild flag is set first, apart from those branches.
 */
#include "Helpers/IdleWorkPlan.h"

CIdleWorkPlan PlanIdleWork(const CIdleWorkFacts& facts) noexcept {
  using EAudio = CIdleWorkFacts::EAudio;
  CIdleWorkPlan plan;
  plan.bRebuild = facts.bQualityWork && facts.eAudio == EAudio::kStopped && !facts.bEditorBlocked;
  const bool passWork = facts.bUrgentDesign || facts.bFilterWork || facts.bWriteBacks;
  if (!passWork && !facts.bQualityWork) {
    if (facts.eAudio == EAudio::kOfflineElsewhere || facts.bDeferredWork) {
      plan.nLookAgainMs = kDeafLookMs;
      plan.bDeaf = true;
    }
    return plan;
  }
  if (!facts.bUrgentDesign && facts.bHostIdleSeen && facts.nMsSinceHostIdle <= kStandbyMs) {
    // Lands just past the standby: with 40 ms since the host's idle, 150 + 1 - 40 = 111 ms. The
    // check above keeps the unsigned difference from wrapping.
    plan.nLookAgainMs = static_cast<int>(kStandbyMs + 1 - facts.nMsSinceHostIdle);
    return plan;
  }
  plan.bPass = true;
  plan.nLookAgainMs = passWork ? kPassGapMs : kQualityPollMs;
  return plan;
}

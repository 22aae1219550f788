// When a block designs kernels and when it takes them (see the header).
#include "QVX2/QVX2BlockPlan.h"

namespace {

using EDesign = CQVX2BlockPlan::EDesign;

CQVX2BlockPlan Plan(const CQVX2BlockFacts& f, bool bDesignEveryOfflineBlock) noexcept {
  CQVX2BlockPlan plan;
  const bool starts = f.bNewStream || !f.bValidPair;
  if (!f.bOffline) {
    // The take comes before the post: the pair designed from this block's
    // settings is for the next frame, never for one this block completes.
    plan.bTakeFirst = true;
    // A late design, for the frame this block completes, and time to spend
    // on it.
    plan.bCompletePosted = f.fAhead > 0.0 && f.bPostAwaited && f.bCompletesFrame;
    if (plan.bCompletePosted) plan.fWaitLimit = plan.fWorkBudget = f.fAhead;
    if (f.bMarked && (starts || f.bCompletesFrame)) plan.eDesign = EDesign::kPost;
    return plan;
  }
  plan.fWaitLimit = kQvx2OfflineWaitSeconds;
  plan.bCompletePosted = f.bPostAwaited;
  const bool pending = f.bMarked || f.bDesignUnderWay;
  if (pending && (starts || f.bCompletesFrame || bDesignEveryOfflineBlock)) plan.eDesign = EDesign::kInline;
  if (starts) {
    plan.bTakeAfterDesign = true;
  } else {
    // The posted design is for the next frame this block completes; its own
    // is for the frame after that.
    plan.bTakeFirst = f.bPostAwaited;
    plan.bTakeAfterFirstFrame = true;
  }
  return plan;
}

}  // namespace

CQVX2BlockPlan Qvx2PlanBlock(const CQVX2BlockFacts& facts) noexcept { return Plan(facts, false); }

CQVX2BlockPlan Qvx2PlanDesignEveryOfflineBlock(const CQVX2BlockFacts& facts) noexcept { return Plan(facts, true); }

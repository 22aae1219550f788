// When a block designs kernels and when it takes them, in real time and
// offline: one rule, from the block's facts, as the render mode is one rule
// (Helpers/RenderJudge.h).
//
// The filters take new kernels between frames only, one frame per hop. Each
// frame is shaped by the pair designed from the settings as they stood at
// the start of the block in which the frame before it completed (the first
// frame of a stream: as of the block that started it). A design anywhere
// else would be replaced before a frame took it, so there is at most one per
// frame however the automation moves, and an offline render and a real-time
// play of the same automation sound the same wherever the real-time design
// is ready in time:
//
// 1. A block that starts a stream, or has no valid pair in use, takes the
//    newest pair at its start. Offline it first designs a pending update
//    itself (kInline).
// 2. A block that completes a frame designs a pending update from the
//    settings of its start: offline itself, before its filters run, taking
//    the new pair after the first frame it completes; in real time it posts
//    its settings (kPost) for the idle side (the effect's idle worker, woken
//    at once), whose pair a later block takes at its start, before the next
//    frame completes. A real-time block never designs a pending update and
//    never waits for one (but see 4).
// 3. Any other real-time block takes the newest pair at its start (one the
//    idle side designed for the next frame); any other offline block takes
//    nothing and designs nothing.
// 4. An offline block after real-time blocks that posted settings whose pair
//    it has not taken (the render was found offline in between) first has
//    that design completed, waiting for it, and takes it at its start: the
//    frame it was posted for is shaped as an offline render shapes it. So
//    does a real-time block that completes the frame a late design was
//    posted for while the host holds audio buffered beyond it (fAhead: a
//    render faster than real time, found or not, from its first blocks):
//    it may spend that long on it, waiting and designing together, and no
//    longer (fWaitLimit, fWorkBudget), then goes on with the pair it has.
//    Play at the host's period never has that lead, and never waits.
// A block that designs or completes a posted design holds the idle side
// for its duration (HoldsIdleSide), which it may wait for, the audio-busy
// flag let go meanwhile (AQVX2::HoldIdleSideForBlock). Offline it waits up
// to kQvx2OfflineWaitSeconds and designs to the end.
//
// While no real-time block runs (audio has stopped), the idle side designs
// a marked update from the parameters as they stand, as soon as it can; so
// it does for the editor's own edits at any time.
//
// Thread contract: a pure function of its facts, on the audio thread.
#pragma once

struct CQVX2BlockFacts {
  bool bOffline = false;         // the render judgement's verdict
  bool bNewStream = false;       // the filters start afresh before this block
  bool bValidPair = false;       // the pair in use holds committed kernels
  bool bCompletesFrame = false;  // the block's samples complete a frame
  bool bMarked = false;          // parameters changed since the last design began
  bool bDesignUnderWay = false;  // a design begun or posted and not yet committed
  bool bPostAwaited = false;     // settings posted by a real-time block, their pair not taken
  double fAhead = 0.0;           // seconds a real-time block may spend before the host needs its audio
};

// What the block does, in this order: completes the posted design; takes
// the newest pair (the posted design is awaited no longer); designs (or
// posts); takes the newest pair again; runs its filters, taking the newest
// pair after the first frame they complete.
struct CQVX2BlockPlan {
  enum class EDesign {
    kNone,
    kInline,  // the block completes the pending update itself, from its own settings
    kPost,    // the block posts its settings for the idle side to design from
  };
  bool bCompletePosted = false;
  bool bTakeFirst = false;
  EDesign eDesign = EDesign::kNone;
  bool bTakeAfterDesign = false;
  bool bTakeAfterFirstFrame = false;
  // How long the block may wait for the idle side, and spend in all
  // (waiting and designing) before its filters run: seconds, kUnbounded
  // for an offline block's design.
  static constexpr double kUnbounded = -1.0;
  double fWaitLimit = 0.0;
  double fWorkBudget = kUnbounded;
  bool HoldsIdleSide() const { return eDesign == EDesign::kInline || bCompletePosted; }
};

// How long an offline block waits for the idle side at most: a thread that
// holds it while the host answers an I/O change may be waiting for this very
// render to stop.
constexpr double kQvx2OfflineWaitSeconds = 2.0;

// The rule above.
CQVX2BlockPlan Qvx2PlanBlock(const CQVX2BlockFacts& facts) noexcept;
// A reference for tests: every offline block designs a pending update, not
// only where it takes the pair; what it takes, and when, is as above.
CQVX2BlockPlan Qvx2PlanDesignEveryOfflineBlock(const CQVX2BlockFacts& facts) noexcept;

using Qvx2BlockPlanner = CQVX2BlockPlan (*)(const CQVX2BlockFacts&) noexcept;

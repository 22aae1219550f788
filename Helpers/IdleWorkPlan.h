// When the effect's idle worker acts, and whether an idle call may rebuild
// for a new quality mode: one rule, from the facts gathered before each
// look, as the block plan is one rule (QVX2/QVX2BlockPlan.h).
//
// 1. Nothing pending (no filter work that may run now, no quality change,
//    no write-back): sleep until woken. Beside an offline render on another
//    thread, or with an update that waits for real-time blocks to post it or
//    to stop, look again after the quiet that would end them (kDeafLookMs),
//    deaf meanwhile to all but urgent wakes: their writes would wake it at
//    every block for work that is not its own.
// 2. Work pending while the host's or the editor's idle ran within
//    kStandbyMs: stand by (they do the work), and look again once that has
//    passed. A design a real-time block posted for its next frame (urgent)
//    never stands by.
// 3. Otherwise a pass now. After it, look again in kPassGapMs while filter
//    work or write-backs remain, and in kQualityPollMs while only a quality
//    change waits.
// A quality change (a rating, bit depth, latency report, "Offline Render",
// a linked setting) is rebuilt, by whichever idle call comes first (the
// worker's pass, a host's idle, the editor's), once audio has stopped
// (Helpers/RenderJudge.h; a stall in play is no stop), unless an open
// editor builds a panel or has a gesture open. Whether the editor is open
// otherwise, and whether the host idles it, does not matter: the rebuild
// removes the views first, and the editor's own idle rebuilds them
// (XREffect::ApplyQualityModeSettingsOuter).
//
// Thread contract: a pure function of its facts, on any thread.
#pragma once

#include <cstdint>

#include "Helpers/RenderJudge.h"

// The host's or the editor's idle counts as running this long after it ran.
inline constexpr unsigned kStandbyMs = 150;
// Between passes while filter work or write-backs last: a host's usual idle
// period.
inline constexpr int kPassGapMs = 10;
// Between passes while a quality change waits for audio to stop.
inline constexpr int kQualityPollMs = 20;
// The look after the quiet that ends blocks under way.
inline constexpr int kDeafLookMs = static_cast<int>(CRenderJudge::kQuietSeconds * 1000) + 1;

struct CIdleWorkFacts {
  enum class EAudio {
    kStopped,           // audio has stopped (CRenderJudge::IsAudioStopped)
    kRunning,           // real-time blocks run, or the transport plays on through a stall
    kOfflineElsewhere,  // an offline render on another thread, whose blocks design what they need
  };
  // What is pending.
  bool bUrgentDesign = false;  // a design a real-time block posted for its next frame
  bool bFilterWork = false;    // filter work that may run now (the urgent design among it)
  bool bDeferredWork = false;  // an update that waits for real-time blocks to post it or to stop
  bool bQualityWork = false;   // a quality change not yet applied
  bool bWriteBacks = false;    // quality states the audio thread left to write back
  EAudio eAudio = EAudio::kStopped;
  bool bEditorBlocked = false;  // an open editor builds a panel or has a gesture open
  // The host's or the editor's idle: whether one has run, and when it last
  // did.
  bool bHostIdleSeen = false;
  uint32_t nMsSinceHostIdle = 0;
};

struct CIdleWorkPlan {
  static constexpr int kUntilWoken = -1;
  // A pass now.
  bool bPass = false;
  // An idle call may rebuild for the quality change now.
  bool bRebuild = false;
  // The next look, in ms (after the pass, when there is one), or
  // kUntilWoken; deaf meanwhile to wakes but urgent ones.
  int nLookAgainMs = kUntilWoken;
  bool bDeaf = false;
};

// The rule above.
CIdleWorkPlan PlanIdleWork(const CIdleWorkFacts& facts) noexcept;

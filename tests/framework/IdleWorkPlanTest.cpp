// The idle worker's plan, scenario by scenario: what is pending, where audio
// stands, the editor and the host's idle, and the plan each gets (a pass and
// whether an idle call may rebuild, the next look and whether it is deaf).
#include <gtest/gtest.h>

#include "Helpers/IdleWorkPlan.h"

namespace {

using EAudio = CIdleWorkFacts::EAudio;
// Lets the table name the plan's asleep-until-woken look-again value directly.
constexpr int kUntilWoken = CIdleWorkPlan::kUntilWoken;

// One row's expected plan, in the same order as the four fields checked below.
struct Expected {
  bool pass;
  bool rebuild;
  int lookAgainMs;
  bool deaf;
};

// The facts of a scenario, built up from nothing pending with audio stopped
// and no host idle ever seen.
struct Facts {
  // Starts default-constructed; each setter below sets its flags and returns *this through the
  // comma operator, so rows can chain them.
  CIdleWorkFacts f;
  // An urgent design also sets filter work, so the urgent row carries both flags.
  Facts& Urgent() { return f.bUrgentDesign = f.bFilterWork = true, *this; }
  Facts& Filter() { return f.bFilterWork = true, *this; }
  Facts& Deferred() { return f.bDeferredWork = true, *this; }
  Facts& Quality() { return f.bQualityWork = true, *this; }
  Facts& WriteBack() { return f.bWriteBacks = true, *this; }
  Facts& Audio(EAudio a) { return f.eAudio = a, *this; }
  Facts& EditorBlocked() { return f.bEditorBlocked = true, *this; }
  // Sets the seen flag and the age together, so a row never has an age without a host idle.
  Facts& HostIdled(uint32_t msAgo) { return f.bHostIdleSeen = true, f.nMsSinceHostIdle = msAgo, *this; }
};

}  // namespace

TEST(IdleWorkPlanTest, EachScenarioGetsItsPassItsRebuildAndItsNextLook) {
  // Worked example: the host idled 40 ms ago, so the standby has kStandbyMs + 1 - 40 ms left until
  // its first millisecond past the standby. The row whose host idle is kStandbyMs + 1 ms old gets
  // a pass at once.
  const int standBy40 = static_cast<int>(kStandbyMs) + 1 - 40;
  const struct {
    const char* name;
    Facts facts;
    Expected plan;
  } scenarios[] = {
      {"nothing pending: asleep until woken", Facts(), {false, false, kUntilWoken, false}},
      {"nothing pending, real-time blocks run", Facts().Audio(EAudio::kRunning), {false, false, kUntilWoken, false}},
      {"an update real-time blocks will post: a deaf look after the quiet",
       Facts().Deferred().Audio(EAudio::kRunning),
       {false, false, kDeafLookMs, true}},
      {"an offline render on another thread designs for itself: a deaf look after the quiet",
       Facts().Deferred().Audio(EAudio::kOfflineElsewhere),
       {false, false, kDeafLookMs, true}},
      {"filter work, no host idle: passes at the host's idle period",
       Facts().Filter(),
       {true, false, kPassGapMs, false}},
      {"filter work, the host's idle ran 40 ms ago: stands by",
       Facts().Filter().HostIdled(40),
       {false, false, standBy40, false}},
      {"filter work, the host's idle last ran past the standby",
       Facts().Filter().HostIdled(kStandbyMs + 1),
       {true, false, kPassGapMs, false}},
      {"a design due for the next frame while the host idles: no standby",
       Facts().Urgent().HostIdled(0),
       {true, false, kPassGapMs, false}},
      {"a write-back alone", Facts().WriteBack(), {true, false, kPassGapMs, false}},
      {"a quality change while audio runs or stalls in play: polls, no rebuild",
       Facts().Quality().Audio(EAudio::kRunning),
       {true, false, kQualityPollMs, false}},
      {"a quality change beside an offline render on another thread: no rebuild",
       Facts().Quality().Audio(EAudio::kOfflineElsewhere),
       {true, false, kQualityPollMs, false}},
      {"a quality change once audio has stopped, editor open or not, no host idle: the pass rebuilds",
       Facts().Quality(),
       {true, true, kQualityPollMs, false}},
      {"a quality change once audio has stopped with a gesture or a panel build under way: no rebuild",
       Facts().Quality().EditorBlocked(),
       {true, false, kQualityPollMs, false}},
      {"a quality change once audio has stopped while the host idles: its idle rebuilds, the worker stands by",
       Facts().Quality().HostIdled(40),
       {false, true, standBy40, false}},
      {"a quality change and filter work once audio has stopped",
       Facts().Quality().Filter(),
       {true, true, kPassGapMs, false}},
  };
  for (const auto& s : scenarios) {
    // All rows share one test, so every failure is tagged with its scenario's name.
    SCOPED_TRACE(s.name);
    // Each plan is computed from that row's facts alone, with nothing carried over between rows.
    const CIdleWorkPlan plan = PlanIdleWork(s.facts.f);
    EXPECT_EQ(plan.bPass, s.plan.pass);
    EXPECT_EQ(plan.bRebuild, s.plan.rebuild);
    EXPECT_EQ(plan.nLookAgainMs, s.plan.lookAgainMs);
    EXPECT_EQ(plan.bDeaf, s.plan.deaf);
  }
}

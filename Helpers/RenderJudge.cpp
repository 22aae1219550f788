#include "Helpers/RenderJudge.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;

// Seconds from `from` to `to` (microseconds), never negative.
double SecondsBetween(int64_t from, int64_t to) { return to > from ? static_cast<double>(to - from) * 1e-6 : 0.0; }
}  // namespace

int64_t CRenderJudge::MonotonicMicroseconds() noexcept {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

CRenderJudge::CPace CRenderJudge::CPace::Step(CPace pace, double block, double wall) noexcept {
  // A pause counts for no more than the gap after a burst: a device asks
  // for each block in its time, never later.
  wall = std::min(wall, kBurstSeconds + block);
  const double slack = kBurstSeconds + kSlackBlocks * block;
  // The release's measures start again from the next block.
  const auto startRelease = [](CPace p) {
    CPace fresh;
    fresh.fast = true;
    fresh.findLead = p.findLead;
    return fresh;
  };
  if (!pace.fast) {
    pace.findLead = std::max(pace.findLead + block - kRealTimeBound * wall, 0.0);
    if (pace.findLead <= slack) return pace;
    return startRelease(pace);
  }
  const double before = std::max(pace.releaseLead - wall, 0.0);
  const double lead = before + block;
  // Faster than a real-time host's bursts allow: the release starts again.
  if (lead > slack) return startRelease(pace);
  const double paced = pace.pacedSeconds + wall;
  // The lead before this block, as low as it was over the last span or two
  // of a burst's time: the host has caught up with the wall clock (a burst
  // ended, or it keeps a standing buffer full). A render faster than real
  // time only ever gains.
  if (paced - pace.spanStart >= kBurstSeconds) {
    pace.lastSpanLow = pace.spanLow;
    pace.spanLow = kNoLead;
    pace.spanStart = paced;
  }
  if (before <= std::min(pace.spanLow, pace.lastSpanLow) + kCatchUpSeconds) pace.caughtUpAt = paced;
  pace.spanLow = std::min(pace.spanLow, before);
  pace.releaseLead = lead;
  pace.pacedSeconds = paced;
  if (paced < kReleaseSeconds || paced - pace.caughtUpAt > kBurstSeconds + block) return pace;
  // Let go: judged afresh from here.
  return CPace{};
}

CRenderJudge::CLead CRenderJudge::CLead::Step(CLead lead, double block, double wall) noexcept {
  if (lead.count > 0) lead.wall += wall;
  const auto mark = [&lead](int i) -> Mark& { return lead.marks[(lead.first + i) % kMarks]; };
  const auto dropOldest = [&lead] { lead.first = (lead.first + 1) % kMarks, --lead.count; };
  const double before = lead.audio - lead.wall;
  if (lead.count == 0 || lead.wall - mark(lead.count - 1).start >= kLeadMarkSeconds) {
    if (lead.count == kMarks) dropOldest();
    mark(lead.count++) = {lead.wall, lead.wall, before};
  } else {
    Mark& m = mark(lead.count - 1);
    m.last = lead.wall;
    m.high = std::max(m.high, before);
  }
  // One mark older than the span is kept: a stall that long still counts.
  while (lead.count > 1 && mark(1).start <= lead.wall - kLeadKeepSeconds) dropOldest();
  // Counted from the highest lead a span ago or more, and never from below
  // the stream's start: a dip since (a stall) is made good first.
  double from = 0.0;
  for (int i = 0; i < lead.count && mark(i).last <= lead.wall - kLeadSpanSeconds; ++i)
    from = std::max(from, mark(i).high);
  lead.audio += block;
  lead.buffered = std::max(lead.audio - lead.wall - from, 0.0);
  return lead;
}

CRenderJudge::CMotion CRenderJudge::CMotion::Step(CMotion motion, bool playing, double position, int frames,
                                                  double tolerance) noexcept {
  if (!playing) return CMotion{};
  CMotion next = motion;
  next.jumped = false;
  next.known = true;
  if (!motion.known) {
    next.anchor = position;
    next.frames = frames;
    next.speedKnown = false;
    return next;
  }
  const double moved = position - motion.anchor;
  if (std::fabs(moved) <= kHeldSamples) {
    next.frames += frames;
    return next;
  }
  const bool continues = !motion.speedKnown || std::fabs(moved - motion.frames) <= tolerance ||
                         std::fabs(moved - motion.speed * motion.frames) <= tolerance;
  if (continues) {
    next.speed = moved / motion.frames;
    next.speedKnown = true;
  }
  next.jumped = !continues;
  next.anchor = position;
  next.frames = frames;
  return next;
}

CRenderJudge::CVerdict CRenderJudge::BeginBlock(const CBlockFacts& facts) noexcept {
  const int64_t now = m_Clock();
  m_nInFlight.fetch_add(1, std::memory_order_acq_rel);
  const uint64_t me = ThisThreadSerial();

  const bool previous = m_bHavePrevious;
  const double block = facts.sampleRate > 0.0 ? facts.frames / facts.sampleRate : 0.0;
  const bool lastKnown = m_bLastTransportKnown.load(kRelaxed);
  const bool lastPlaying = lastKnown && m_bLastPlaying.load(kRelaxed);
  const bool playing = facts.transportKnown && facts.transportPlaying;

  // The host's boundaries.
  bool boundary = m_bNewStreamAsked.exchange(false, std::memory_order_acq_rel);
  if (previous && (facts.sampleRate != m_fLastRate || facts.blockSize != m_nLastBlockSize)) boundary = true;
  const bool transportStarts = previous && lastKnown && !lastPlaying && playing;
  m_Motion = CMotion::Step(m_Motion, playing, facts.transportPosition, facts.frames,
                           kJumpSeconds * facts.sampleRate);
  const bool jumped = previous && lastPlaying && m_Motion.jumped;
  const bool playsOn = previous && lastPlaying && playing && !jumped;
  const bool quiet = previous && SecondsBetween(m_nLastEndUs.load(std::memory_order_acquire), now) > kQuietSeconds;
  // The host starts again, saying nothing: a pause, and elsewhere.
  const bool hostStarts = quiet && jumped;
  // A new play or render is judged afresh.
  if (boundary || transportStarts || hostStarts || m_bPaceResetAsked.exchange(false, kRelaxed)) {
    m_Pace = CPace{};
    m_Lead = CLead{};
  }
  boundary = boundary || transportStarts || hostStarts;

  CVerdict verdict;
  EPaceOf paceOf = EPaceOf::kUndeclared;
  if (facts.word == EHostWord::kOffline) {
    verdict.reason = EReason::kHostSaysOffline;
    paceOf = EPaceOf::kDeclaredOffline;
  } else if (facts.word != EHostWord::kRealTime && facts.offlineRender) {
    verdict.reason = EReason::kOfflineRenderSetting;
    paceOf = EPaceOf::kNobody;
  } else if (facts.word == EHostWord::kNone && m_nUserInterfaceThread.load(kRelaxed) == me) {
    verdict.reason = EReason::kUserInterfaceThread;
    paceOf = EPaceOf::kNobody;
  }
  // The pace of the host's time since the last block's start, whole: the
  // effect's own work is part of a real-time host's budget.
  if (paceOf != m_ePaceOf || paceOf == EPaceOf::kNobody) m_Pace = CPace{};
  const double sinceLast = previous ? SecondsBetween(m_nLastStartUs, now) : 0.0;
  if (paceOf != EPaceOf::kNobody) m_Pace = CPace::Step(m_Pace, block, sinceLast);
  m_ePaceOf = paceOf;
  if (paceOf == EPaceOf::kUndeclared) verdict.reason = m_Pace.fast ? EReason::kPace : EReason::kRealTime;
  verdict.offline = verdict.reason != EReason::kRealTime;
  // A lead gained in blocks judged offline (a render, not a buffer) is no
  // host's buffer once its blocks are real time again.
  if (previous && !verdict.offline && m_bLastOffline.load(kRelaxed)) m_Lead = CLead{};
  m_Lead = CLead::Step(m_Lead, block, sinceLast);
  // The block's own audio is due once what came before it has played, and
  // the host's next period's work follows.
  verdict.ahead = std::max(m_Lead.buffered - 2.0 * block - kAheadMarginSeconds, 0.0);
  verdict.startUs = now;
  const bool newRange = jumped && verdict.reason == EReason::kHostSaysOffline && m_Pace.fast;
  verdict.newStream = boundary || newRange || (!verdict.offline && quiet && !playsOn);

  m_bHavePrevious = true;
  m_nLastStartUs = now;
  m_fLastRate = facts.sampleRate;
  m_nLastBlockSize = facts.blockSize;
  m_bLastTransportKnown.store(facts.transportKnown, kRelaxed);
  m_bLastPlaying.store(facts.transportPlaying, kRelaxed);
  m_nLastThread.store(me, kRelaxed);
  m_bLastOffline.store(verdict.offline, kRelaxed);
  m_bAnyBlock.store(true, std::memory_order_release);
  m_nBlocks.fetch_add(1, kRelaxed);
  if (verdict.offline) m_nOfflineBlocks.fetch_add(1, kRelaxed);
  if (verdict.newStream) m_nNewStreams.fetch_add(1, kRelaxed);
  if (jumped) m_nJumps.fetch_add(1, kRelaxed);
  return verdict;
}

void CRenderJudge::EndBlock() noexcept {
  m_nLastEndUs.store(m_Clock(), std::memory_order_release);
  m_nInFlight.fetch_sub(1, std::memory_order_acq_rel);
}

bool CRenderJudge::IsAudioStopped() const {
  if (!m_bAnyBlock.load(std::memory_order_acquire)) return true;
  if (m_nInFlight.load(std::memory_order_acquire) > 0) return false;
  // The render of the calling thread has ended: it is here, not in a block.
  const bool offline = m_bLastOffline.load(kRelaxed);
  if (offline && m_nLastThread.load(kRelaxed) == ThisThreadSerial()) return true;
  if (m_nSuspendedAtBlocks.load(std::memory_order_acquire) == m_nBlocks.load(std::memory_order_acquire) + 1)
    return true;
  const bool known = m_bLastTransportKnown.load(kRelaxed);
  const bool playing = known && m_bLastPlaying.load(kRelaxed);
  // Read after the stamp: never older than it.
  const int64_t lastEnd = m_nLastEndUs.load(std::memory_order_acquire);
  if (SecondsBetween(lastEnd, m_Clock()) > (playing ? kStallSeconds : kQuietSeconds)) return true;
  if (offline) return false;
  return known && !playing;
}

bool CRenderJudge::IsOfflineRenderOnAnotherThread() const {
  if (!m_bAnyBlock.load(std::memory_order_acquire) || !m_bLastOffline.load(kRelaxed) ||
      m_nLastThread.load(kRelaxed) == ThisThreadSerial())
    return false;
  if (m_nInFlight.load(std::memory_order_acquire) > 0) return true;
  const int64_t lastEnd = m_nLastEndUs.load(std::memory_order_acquire);
  return SecondsBetween(lastEnd, m_Clock()) <= kQuietSeconds;
}

CRenderJudge::CCounts CRenderJudge::Counts() const {
  CCounts counts;
  counts.blocks = m_nBlocks.load(kRelaxed);
  counts.offline = m_nOfflineBlocks.load(kRelaxed);
  counts.newStreams = m_nNewStreams.load(kRelaxed);
  counts.jumps = m_nJumps.load(kRelaxed);
  return counts;
}

// How each block renders, and whether its stream starts afresh: one rule,
// judged once per block from everything the effect knows of the host.
//
// Two questions, asked at the start of every block (BeginBlock):
//
// 1. Offline or real time. An offline block has every setting made before
//    it shape it, the same on every run: it may wait (boundedly) for the
//    idle side and design kernels itself. A real-time block designs and
//    waits for nothing the idle side can hold, unless the host holds audio
//    buffered beyond it now (the verdict's `ahead`, 3 below): then it may
//    spend that long, waiting and working together, on a design it is due
//    (QVX2/QVX2BlockPlan.h). In order of precedence:
//    a. The host's word "offline", or "Offline Render" on while the host does
//       not say "real time": offline.
//    b. No word (or "user thread") on the thread that acts as the host's
//       user-interface thread: offline (hosts bounce a track there).
//    c. Otherwise real time, unless the blocks come faster than
//       kRealTimeBound times real time: a render is found once its audio
//       leads that pace by more than the longest burst a real-time host
//       delivers at once (kBurstSeconds) and a block. The first block leads
//       whole and the lead grows by (1 - kRealTimeBound / speed) of each
//       audio second after it, so the find takes kBurstSeconds /
//       (1 - kRealTimeBound / speed) of audio, and up to a block more: about
//       0.55 s flat out, 1.5 s at three times real time, 2.5 s at two and a
//       half and 10.5 s at 2.1. Once found it stays offline
//       until its blocks have come at real-time pace for kReleaseSeconds of
//       wall time: their audio never gained more than a burst and a block on
//       the wall clock, and caught up with it within the last burst's time
//       (the lead back as low as it was over the last burst's time or two),
//       which a render faster than real time, only ever gaining, never does.
//       So a stretch a busy machine slows does not turn a bounce into real
//       time, while a host that fills its buffer flat out and then keeps it
//       full in bursts is real time again a second or so after the fill.
//       Real-time play in bursts of up to kBurstSeconds is real time from
//       its first block, and a host that says "real time" while it exports
//       at less than kRealTimeBound times real time is rendered as real time
//       throughout.
//    The pace is the wall time between the starts of blocks, whole: the
//    effect's own work in a block is part of the real-time budget, so a
//    real-time host whose blocks are heavy is let go within the release
//    time whatever share of their audio time they take. Wall time between
//    blocks counts for no more than a burst's gap (kBurstSeconds and a
//    block): a pause is no real-time pace. The host's declared-offline
//    blocks are paced too (their pace only decides their jumps, below). The
//    pace starts again whenever the host's word changes between "offline"
//    and anything else, and at every block that "Offline Render" or the
//    user-interface thread decides, and with every new stream but a
//    declared render's new range.
//
// 2. Whether the stream starts afresh (the filters and bypass lines are
//    cleared before the block). Always at a boundary the host makes: the
//    effect resumed (mains off and on, or RequestNewStream), a new sample
//    rate or block size, the transport starting (a block that finds it
//    playing after one that found it stopped), and the host starting a play
//    or render afresh without a word: quiet (no block for more than
//    kQuietSeconds) followed by a position that does not continue the last
//    one, whatever the verdict (a host that reports its transport playing
//    in every block and starts each export and play from its range's start
//    would otherwise begin the next with the tail of the last). Also at a jump of the
//    transport's position in a render the host declares offline that runs
//    faster than kRealTimeBound times real time by its pace: a new range,
//    where the clear replaces only the tail of the last position. A jump is
//    a position off its own motion by more than kJumpSeconds (CMotion): a
//    position held for a while and then caught up with the frames rendered
//    meanwhile (a host that reports it once per period), or moving at
//    another steady speed, or backwards, is no jump; a loop point or a seek
//    is. A real-time block also after quiet: no block for more than
//    kQuietSeconds, unless the transport plays on without a jump. Nothing
//    else clears: no jump in play (a loop, a seek), in a render the host
//    does not declare or declares at real-time pace; and no pause, gap,
//    idle call or stall of any offline render that goes on where it was.
//
// 3. How much audio the host holds buffered beyond the block now (CLead):
//    what it has delivered beyond the wall clock since a moment at least
//    kLeadSpanSeconds ago, counted from the highest lead of any such moment
//    over the last kLeadKeepSeconds, and never from below the stream's
//    start (while the stream is younger, from its start). A device never
//    plays audio before it has it, so that much is buffered at least,
//    whatever the host's period or bursts. A stall that the host then
//    catches up leaves nothing: the lead before the stall is still the one
//    counted from. Neither does a catch-up long past, nor a device clock
//    that drifts from the system's, which gains a few milliseconds at most
//    over that span. Blocks judged offline render ahead, they buffer
//    nothing: the lead counts afresh from the first real-time block after
//    them, and with every new stream. The verdict's `ahead` is that lead
//    less the block, the period after it and kAheadMarginSeconds: what a
//    real-time block may spend before the host needs its audio. Play at the
//    host's period never has any; a render flat out has it once it has
//    delivered that much (a tenth of a second of audio in blocks of 1024 at
//    48 kHz).
//
// The idle side asks only this object whether audio has stopped
// (IsAudioStopped). Never while a block is under way; otherwise when the
// last block was an offline one of the calling thread, whose render has
// ended; or the host suspended the effect since the last block; or no
// block ended within kQuietSeconds, or within kStallSeconds where the last
// block found the transport playing (a stall in play, its audio thread
// held up, is no stop); or the last block was a real-time one that found
// the transport stopped (a host that goes on processing while stopped).
// Clock readings are monotonic microseconds compared as signed
// differences, each read after any wait of its caller, so a comparison
// neither wraps nor uses a time read before a wait.
//
// The host's user-interface thread is known here too: the one that last
// opened or idled the effect or worked its editor (NoteUserInterfaceThread),
// told apart by its serial (Helpers/AudioThread.h). Every other thread is
// served as an audio thread.
//
// Thread contract: BeginBlock and EndBlock bracket each block, one block at
// a time (a host's pool may send each from another thread, handing the
// blocks over in order); they never wait, never allocate, never throw and
// call nothing. What only the next block reads (the pace, the motion, the
// last block's facts) is plain state; what other threads read is atomic.
// Every other operation: any thread, at once, lock-free.
#pragma once

#include <atomic>
#include <cstdint>

#include "Helpers/AudioThread.h"

class CRenderJudge {
 public:
  // --- the rule's constants ----------------------------------------------------
  // No block for longer than this: audio has stopped, and a real-time stream
  // starts afresh (unless the transport plays on).
  static constexpr double kQuietSeconds = 0.5;
  // Where the last block found the transport playing, audio has stopped only
  // after no block for longer than this: longer than a playing host's audio
  // thread is held up (a sound server drops a client held beyond its
  // timeout, half a second by default), short enough for a host that stops
  // its blocks with the transport and says nothing more.
  static constexpr double kStallSeconds = 3.0;
  // The most audio a real-time host delivers at once (a deep playback buffer
  // refilled in chunks, blocks run ahead).
  static constexpr double kBurstSeconds = 0.5;
  // Renders slower than this many times real time are real time.
  static constexpr double kRealTimeBound = 2.0;
  // Wall time at real-time pace that lets a render found offline go.
  static constexpr double kReleaseSeconds = 1.0;
  // Blocks of slack above kBurstSeconds in the lead that finds a render, and
  // in the lead its release allows.
  static constexpr double kSlackBlocks = 1.0;
  // The lead may stand this far above its lowest and still count as caught
  // up with the wall clock (a device's jitter).
  static constexpr double kCatchUpSeconds = 0.05;
  // A transport position off its own motion by more than this is a jump.
  static constexpr double kJumpSeconds = 0.1;
  // A position within this many samples of the last is held.
  static constexpr double kHeldSamples = 0.5;
  // The lead that licenses a real-time block's wait (3 at the top): counted
  // from a moment at least this far back,
  static constexpr double kLeadSpanSeconds = 0.5;
  // from the highest lead over this much wall time (a stall up to this long
  // and its catch-up cancel out),
  static constexpr double kLeadKeepSeconds = 4.0;
  // marked at a block's start at most this often,
  static constexpr double kLeadMarkSeconds = 0.125;
  // and less the block, the period after it and this much.
  static constexpr double kAheadMarginSeconds = 0.01;

  // What the host said of the block's process level.
  enum class EHostWord { kNone, kRealTime, kOffline };
  // Why a block renders as it does.
  enum class EReason { kRealTime, kHostSaysOffline, kOfflineRenderSetting, kUserInterfaceThread, kPace };

  struct CBlockFacts {
    EHostWord word = EHostWord::kNone;
    bool offlineRender = false;  // the "Offline Render" setting
    bool transportKnown = false;  // the host answered the time request
    bool transportPlaying = false;
    double transportPosition = 0.0;  // samples
    int frames = 0;
    double sampleRate = 0.0;
    int blockSize = 0;  // the size the host announced
  };
  struct CVerdict {
    bool offline = false;
    bool newStream = false;
    EReason reason = EReason::kRealTime;
    // Seconds a real-time block may spend, waiting and working together,
    // before the host needs its audio (3 at the top), 0 for none
    // (QVX2/QVX2BlockPlan.h).
    double ahead = 0.0;
    // When the block started, on the judge's clock (microseconds).
    int64_t startUs = 0;
  };
  // Counts for tests and diagnostics: blocks, those judged offline, new
  // streams, and positions judged jumps (whether or not they cleared).
  struct CCounts {
    int64_t blocks = 0, offline = 0, newStreams = 0, jumps = 0;
  };

  // The host's pace, as only the next block reads it: a plain value and its
  // step (see 1c at the top of this file). Seconds throughout.
  struct CPace {
    // Found faster than kRealTimeBound times real time, and not let go.
    bool fast = false;
    double findLead = 0.0;     // audio ahead of kRealTimeBound times the wall clock
    double releaseLead = 0.0;  // audio ahead of the wall clock, while fast
    double pacedSeconds = 0.0;  // wall time at real-time pace, while fast
    // The release lead before a block at its lowest over this span of
    // kBurstSeconds of pacedSeconds and the last one (kNoLead: none yet),
    // and when it was last that low.
    static constexpr double kNoLead = 1e9;
    double spanStart = 0.0, spanLow = kNoLead, lastSpanLow = kNoLead, caughtUpAt = 0.0;

    // The pace after a block of `block` seconds of audio that started `wall`
    // seconds of wall clock after the last block did.
    [[nodiscard]] static CPace Step(CPace pace, double block, double wall) noexcept;
  };

  // The audio the host holds buffered beyond the block now, as only the
  // next block reads it: a plain value and its step (3 at the top). The
  // lead before a block is the audio delivered so far less the wall time
  // since the stream's first block; each mark holds the highest lead before
  // the blocks that started within kLeadMarkSeconds of its first, and
  // marks are kept for kLeadKeepSeconds and one more.
  struct CLead {
    static constexpr int kMarks = static_cast<int>(kLeadKeepSeconds / kLeadMarkSeconds) + 4;
    // When a mark's first and last blocks started, and its highest lead.
    struct Mark {
      double start, last, high;
    };
    double wall = 0.0;   // since the stream's first block started
    double audio = 0.0;  // delivered by the blocks so far, this one included
    int first = 0, count = 0;  // the marks, oldest first, in a ring (none: no block yet)
    Mark marks[kMarks] = {};
    double buffered = 0.0;  // the answer, through this block

    // The lead after a block of `block` seconds of audio that started
    // `wall` seconds after the last block did (every pause counted whole).
    [[nodiscard]] static CLead Step(CLead lead, double block, double wall) noexcept;
  };

  // The transport position's own motion, as only the next block reads it: a
  // plain value and its step (see 2 at the top of this file). A position
  // continues its motion when it is held, or when its change since it last
  // changed is the frames rendered meanwhile, or that many times its last
  // speed; the first change after the transport starts sets the speed.
  struct CMotion {
    bool known = false;     // a playing position seen since the transport last stopped
    bool jumped = false;    // the last step's position broke the motion
    bool speedKnown = false;
    double anchor = 0.0;    // the position when it last changed (samples)
    double frames = 0.0;    // frames rendered from that block on
    double speed = 0.0;     // positions per frame over its last change

    // The motion after a block of `frames` frames that found the transport
    // `playing` at `position`, a jump being off the motion by more than
    // `tolerance` samples.
    [[nodiscard]] static CMotion Step(CMotion motion, bool playing, double position, int frames,
                                      double tolerance) noexcept;
  };

  // Monotonic microseconds.
  using Clock = int64_t (*)();
  explicit CRenderJudge(Clock clock = &MonotonicMicroseconds) : m_Clock(clock) {}
  CRenderJudge(const CRenderJudge&) = delete;
  CRenderJudge& operator=(const CRenderJudge&) = delete;

  // [audio thread] The start of a block: its verdict.
  CVerdict BeginBlock(const CBlockFacts& facts) noexcept;
  // [audio thread] The end of the block begun last.
  void EndBlock() noexcept;

  // The calling thread opens or idles the effect or works its editor: it is
  // the host's user-interface thread.
  void NoteUserInterfaceThread() { m_nUserInterfaceThread.store(ThisThreadSerial(), std::memory_order_relaxed); }
  // The host suspends the effect: no block comes until it resumes (audio has
  // stopped), and the pace starts again.
  void NoteSuspended() {
    m_bPaceResetAsked.store(true, std::memory_order_relaxed);
    m_nSuspendedAtBlocks.store(m_nBlocks.load(std::memory_order_acquire) + 1, std::memory_order_release);
  }
  // The next block starts a new stream (the effect resumed). Any thread.
  void RequestNewStream() { m_bNewStreamAsked.store(true, std::memory_order_release); }

  bool IsUserInterfaceThread() const {
    return m_nUserInterfaceThread.load(std::memory_order_relaxed) == ThisThreadSerial();
  }
  // The idle side's one question (see the top of this file).
  bool IsAudioStopped() const;
  // An offline render runs on another thread than the calling one: a block
  // is under way there or ended within kQuietSeconds. Its blocks design what
  // they need themselves.
  bool IsOfflineRenderOnAnotherThread() const;
  CCounts Counts() const;

  // The judge's clock now (monotonic microseconds). Any thread.
  int64_t Now() const { return m_Clock(); }
  // A scripted clock for tests, set before the first block.
  void SetClockForTesting(Clock clock) { m_Clock = clock; }
  static int64_t MonotonicMicroseconds() noexcept;

 private:
  // Whose pace the tracker measures: it starts again when this changes.
  enum class EPaceOf { kNobody, kDeclaredOffline, kUndeclared };

  Clock m_Clock;

  // The blocks' own state: written and read only by the blocks, one at a
  // time (possibly from different threads, ordered by the host's hand-over
  // of its blocks).
  CPace m_Pace;
  CLead m_Lead;
  CMotion m_Motion;
  EPaceOf m_ePaceOf = EPaceOf::kNobody;
  bool m_bHavePrevious = false;
  int64_t m_nLastStartUs = 0;
  double m_fLastRate = 0.0;
  int m_nLastBlockSize = 0;

  // Asked for by other threads, taken by the next block.
  std::atomic<bool> m_bPaceResetAsked{false};
  std::atomic<bool> m_bNewStreamAsked{false};

  // Read by the idle side.
  std::atomic<int> m_nInFlight{0};
  std::atomic<int64_t> m_nLastEndUs{0};
  std::atomic<bool> m_bAnyBlock{false};
  std::atomic<bool> m_bLastOffline{false};
  std::atomic<uint64_t> m_nLastThread{0};  // ThisThreadSerial of the last block
  std::atomic<bool> m_bLastTransportKnown{false};
  std::atomic<bool> m_bLastPlaying{false};

  std::atomic<int64_t> m_nBlocks{0}, m_nOfflineBlocks{0}, m_nNewStreams{0}, m_nJumps{0};
  // One more than the blocks begun when the host last suspended the effect
  // (0: never): while it still is, no block has begun since.
  std::atomic<int64_t> m_nSuspendedAtBlocks{0};

  // The serial of the thread that last opened or idled the effect or worked
  // its editor.
  std::atomic<uint64_t> m_nUserInterfaceThread{0};
};

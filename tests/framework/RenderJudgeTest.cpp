// The render judgement as hosts drive it: one table of named host layouts,
// each a run of stretches of blocks on a scripted clock, on the threads the
// host would use, with its answers (process level, "Offline Render",
// transport), and the render mode and new streams expected of every block,
// and the idle side's answer to whether audio has stopped between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Helpers/RenderJudge.h"

namespace {

using Word = CRenderJudge::EHostWord;

std::atomic<int64_t> g_nNowUs{0};
int64_t ScriptedClock() { return g_nNowUs.load(); }

constexpr double kRate = 48000.0;
constexpr double kFlatOut = 0.02;  // wall per audio second of a render flat out (50 times real time)
constexpr int kAnnouncedBlockSize = 8192;

// Threads that run one task at a time each, on request, and wait for it.
class CThreads {
 public:
  explicit CThreads(int count) {
    for (int i = 0; i < count; ++i) m_Workers.emplace_back(new Worker);
  }
  ~CThreads() {
    for (auto& w : m_Workers) {
      {
        std::lock_guard<std::mutex> lock(w->mutex);
        w->quit = true;
      }
      w->wake.notify_all();
      w->thread.join();
    }
  }
  void Run(int index, const std::function<void()>& task) {
    Worker& w = *m_Workers[static_cast<size_t>(index)];
    std::unique_lock<std::mutex> lock(w.mutex);
    w.task = &task;
    w.wake.notify_all();
    w.wake.wait(lock, [&] { return w.task == nullptr; });
  }

 private:
  struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    const std::function<void()>* task = nullptr;
    bool quit = false;
    std::thread thread{[this] {
      std::unique_lock<std::mutex> lock(mutex);
      for (;;) {
        wake.wait(lock, [&] { return quit || task != nullptr; });
        if (task == nullptr) return;
        (*task)();
        task = nullptr;
        wake.notify_all();
      }
    }};
  };
  std::vector<std::unique_ptr<Worker>> m_Workers;
};

enum class Thread { kUserInterface, kAudio, kPool };
enum class Transport { kNone, kStopped, kPlaying };
enum class Mode { kRealTime, kOffline, kFound, kReleased, kAny };
// A jump forward by 10 s of audio (a seek), back by 1 s (a loop point), or
// back to the range's start (a host that exports or plays it again).
enum class Event { kNone, kSuspendResume, kNewRate, kNewBlockSize, kJump, kLoop, kRestart };
constexpr int kPoolThreads = 32;

// A stretch of blocks of one size. The host delivers them at `pace` seconds
// of wall clock per second of audio, or, with `burst`, that much audio at
// once (flat out) each time the device has played the last burst; a block
// that ends after the next is due delays it. The transport's position moves
// `speed` per frame, reported as of the start of each `period` of frames.
struct Stretch {
  Thread thread = Thread::kAudio;
  Word word = Word::kRealTime;
  bool offlineRender = false;
  Transport transport = Transport::kNone;
  int frames = 256;
  double rate = kRate;
  double seconds = 1.0;  // of audio
  double pace = 1.0;
  double burst = 0.0;  // seconds of audio
  double pauseBefore = 0.0;  // seconds of wall clock
  double ownWork = 0.0;  // the effect's own work in each block, a share of its audio time
  double speed = 1.0;  // positions per frame
  int period = 0;  // frames per reported position (0: every block reports its own)
  Event before = Event::kNone;
  // Expected: the render mode of its blocks; for kFound the first offline
  // block and for kReleased the first real-time one lie within [from, by]
  // seconds of the stretch's audio. The new streams: how many, and whether
  // the first block starts one.
  Mode mode = Mode::kRealTime;
  double from = 0.0, by = 0.0;
  int newStreams = 0;
  // The user-interface thread asks whether audio has stopped every
  // `idleEvery` seconds of wall clock (0: never) and expects `stopped`.
  double idleEvery = 0.0;
  bool stopped = false;

  Stretch& On(Thread t) { return thread = t, *this; }
  Stretch& Says(Word w) { return word = w, *this; }
  Stretch& OfflineRender() { return offlineRender = true, *this; }
  Stretch& With(Transport t) { return transport = t, *this; }
  Stretch& At(double r) { return rate = r, *this; }
  Stretch& Pace(double p) { return pace = p, *this; }
  Stretch& Bursts(double b) { return burst = b, *this; }
  Stretch& After(double pause) { return pauseBefore = pause, *this; }
  Stretch& OwnWork(double share) { return ownWork = share, *this; }
  Stretch& Speed(double perFrame) { return speed = perFrame, *this; }
  Stretch& Period(int frames) { return period = frames, *this; }
  Stretch& Before(Event e) { return before = e, *this; }
  Stretch& Expect(Mode m, double f = 0.0, double b = 0.0) { return mode = m, from = f, by = b, *this; }
  Stretch& Clears(int n) { return newStreams = n, *this; }
  Stretch& Idled(double every, bool expectStopped) { return idleEvery = every, stopped = expectStopped, *this; }
};
Stretch Blocks(int frames, double seconds) {
  Stretch s;
  s.frames = frames;
  s.seconds = seconds;
  return s;
}

struct Scenario {
  const char* name;
  std::vector<Stretch> stretches;
};

// Plays a scenario against a fresh judge; failures name the stretch.
class CHost {
 public:
  CHost() : m_Threads(2 + kPoolThreads) {
    g_nNowUs = 1000000;
    m_Threads.Run(kUi, [&] { m_Judge.NoteUserInterfaceThread(); });
  }

  void Play(const std::vector<Stretch>& stretches) {
    for (size_t i = 0; i < stretches.size(); ++i) {
      SCOPED_TRACE("stretch " + std::to_string(i + 1));
      PlayStretch(stretches[i]);
    }
    // Half a second of quiet and more: stopped, unless the transport played
    // at the last block (a stall); kStallSeconds and more: stopped, whatever
    // came before.
    const bool played = !stretches.empty() && stretches.back().transport == Transport::kPlaying;
    bool stopped = false;
    Advance(CRenderJudge::kQuietSeconds + 0.1);
    m_Threads.Run(kUi, [&] { stopped = m_Judge.IsAudioStopped(); });
    EXPECT_EQ(stopped, !played) << "after a quiet";
    Advance(CRenderJudge::kStallSeconds - CRenderJudge::kQuietSeconds);
    m_Threads.Run(kUi, [&] { stopped = m_Judge.IsAudioStopped(); });
    EXPECT_TRUE(stopped) << "not stopped after a stall's time";
  }

  CRenderJudge m_Judge{&ScriptedClock};
  CThreads m_Threads;
  static constexpr int kUi = 0, kAudio = 1, kPool = 2;

 private:
  static void Advance(double seconds) { g_nNowUs += static_cast<int64_t>(std::llround(seconds * 1e6)); }
  static void AdvanceTo(double wall) {
    const int64_t at = static_cast<int64_t>(std::llround(wall * 1e6));
    if (at > g_nNowUs.load()) g_nNowUs = at;
  }
  static double Now() { return static_cast<double>(g_nNowUs.load()) * 1e-6; }

  void PlayStretch(const Stretch& s) {
    switch (s.before) {
      case Event::kSuspendResume:
        m_Threads.Run(kUi, [&] {
          m_Judge.NoteSuspended();
          m_Judge.RequestNewStream();
        });
        break;
      case Event::kNewBlockSize: m_nBlockSize /= 2; break;
      case Event::kJump: m_fPosition += 10 * s.rate, m_bReportNow = true; break;
      case Event::kLoop: m_fPosition -= s.rate, m_bReportNow = true; break;
      case Event::kRestart: m_fPosition = 0.0, m_bReportNow = true; break;
      default: break;
    }
    Advance(s.pauseBefore);
    const double start = Now(), block = s.frames / s.rate;
    const long count = std::lround(s.seconds / block);
    double nextIdle = start + s.idleEvery;
    std::vector<CRenderJudge::CVerdict> verdicts(static_cast<size_t>(count));
    // Stretches that nobody idles run on their thread in one go.
    const bool oneGo = s.idleEvery == 0.0 && s.thread != Thread::kPool;
    const auto blockAt = [&](long b) {
      const double audio = static_cast<double>(b) * block;
      double due = start + audio * s.pace;
      if (s.burst > 0.0) {
        const double burstStart = std::floor(audio / s.burst + 1e-9) * s.burst;
        due = start + burstStart * s.pace + (audio - burstStart) * kFlatOut;
      }
      AdvanceTo(due);
      CRenderJudge::CBlockFacts facts;
      facts.word = s.word;
      facts.offlineRender = s.offlineRender;
      facts.transportKnown = s.transport != Transport::kNone;
      facts.transportPlaying = s.transport == Transport::kPlaying;
      // A host that reports its position per period reports a jump at once.
      if (s.period == 0 || m_nIntoPeriod >= s.period || m_bReportNow) {
        m_fReported = m_fPosition;
        m_nIntoPeriod = 0;
        m_bReportNow = false;
      }
      facts.transportPosition = m_fReported;
      facts.frames = s.frames;
      facts.sampleRate = s.rate;
      facts.blockSize = m_nBlockSize;
      const CRenderJudge::CVerdict v = m_Judge.BeginBlock(facts);
      Advance(s.ownWork * block);
      m_Judge.EndBlock();
      if (facts.transportPlaying) m_fPosition += s.speed * s.frames;
      m_nIntoPeriod += s.frames;
      verdicts[static_cast<size_t>(b)] = v;
    };
    const int thread = s.thread == Thread::kUserInterface ? kUi : kAudio;
    if (oneGo) {
      m_Threads.Run(thread, [&] {
        for (long b = 0; b < count; ++b) blockAt(b);
      });
    } else {
      for (long b = 0; b < count; ++b) {
        m_Threads.Run(s.thread == Thread::kPool ? kPool + static_cast<int>(b % kPoolThreads) : thread,
                      [&] { blockAt(b); });
        // The user-interface thread's idle, at its own times between blocks.
        while (s.idleEvery > 0.0 && b + 1 < count && nextIdle <= start + (b + 1) * block * s.pace) {
          AdvanceTo(nextIdle);
          nextIdle += s.idleEvery;
          bool stopped = false;
          m_Threads.Run(kUi, [&] { stopped = m_Judge.IsAudioStopped(); });
          if (stopped != s.stopped) {
            ADD_FAILURE() << "the idle side found audio " << (stopped ? "stopped" : "running") << " after block " << b;
            return;
          }
        }
      }
    }
    // The next stretch comes when this one's pace has the next block due.
    AdvanceTo(start + static_cast<double>(count) * block * s.pace);
    Check(s, verdicts, block);
  }

  static void Check(const Stretch& s, const std::vector<CRenderJudge::CVerdict>& verdicts, double block) {
    int newStreams = 0;
    long switchAt = -1, switches = 0;
    for (size_t b = 0; b < verdicts.size(); ++b) {
      newStreams += verdicts[b].newStream ? 1 : 0;
      if (b > 0 && verdicts[b].offline != verdicts[b - 1].offline) {
        ++switches;
        if (switchAt < 0) switchAt = static_cast<long>(b);
      }
    }
    EXPECT_EQ(newStreams, s.newStreams) << "new streams";
    if (s.newStreams > 0) {
      EXPECT_TRUE(verdicts.front().newStream) << "the first block starts no new stream";
    }
    const bool first = verdicts.front().offline, last = verdicts.back().offline;
    switch (s.mode) {
      case Mode::kRealTime:
      case Mode::kOffline:
        EXPECT_EQ(switches, 0) << "blocks judged both ways, first switch at " << switchAt * block << " s";
        EXPECT_EQ(first, s.mode == Mode::kOffline) << "judged " << (first ? "offline" : "real time");
        break;
      case Mode::kFound:
      case Mode::kReleased: {
        const bool found = s.mode == Mode::kFound;
        ASSERT_EQ(switches, 1) << (found ? "offline" : "real time") << " from " << switchAt * block << " s";
        EXPECT_EQ(last, found);
        EXPECT_GE(switchAt * block, s.from - 1e-9);
        EXPECT_LE(switchAt * block, s.by + 1e-9);
        break;
      }
      case Mode::kAny: break;
    }
  }

  double m_fPosition = 0.0;  // where the transport is
  double m_fReported = 0.0;  // where the host says it is
  int m_nIntoPeriod = 0;  // frames since it last said
  bool m_bReportNow = false;
  int m_nBlockSize = kAnnouncedBlockSize;
};

constexpr Word kNone = Word::kNone, kRealTime = Word::kRealTime, kOffline = Word::kOffline;
constexpr Transport kPlaying = Transport::kPlaying, kStopped = Transport::kStopped;

}  // namespace

TEST(RenderJudgeTest, EveryHostLayoutOnItsThreadsGetsItsRenderModeAndItsNewStreams) {
  const double b256 = 256 / kRate, b512 = 512 / kRate;
  const Scenario scenarios[] = {
      // Exports and bounces the host declares, idled meanwhile.
      {"an export declared offline while the user-interface thread idles the effect every 20 ms",
       {Blocks(512, 60.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).Expect(Mode::kOffline).Idled(0.02, false)}},
      {"an export declared offline that pauses 0.5 s and more between blocks",
       {Blocks(512, 2.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).Expect(Mode::kOffline),
        Blocks(512, 2.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).After(0.8).Expect(Mode::kOffline).Idled(0.05, false),
        Blocks(512, 2.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).After(3.0).Expect(Mode::kOffline)}},
      {"\"Offline Render\" on, the host saying nothing, with pauses and no transport",
       {Blocks(1024, 2.0).Says(kNone).OfflineRender().Pace(kFlatOut).Expect(Mode::kOffline),
        Blocks(1024, 2.0).Says(kNone).OfflineRender().Pace(0.5).After(0.8).Expect(Mode::kOffline)}},
      {"a bounce on the user-interface thread, the host saying nothing (its idle after it finds it ended)",
       {Blocks(4096, 5.0).On(Thread::kUserInterface).Says(kNone).With(kStopped).Pace(kFlatOut).Expect(Mode::kOffline),
        Blocks(512, 1.0).Says(kRealTime).With(kStopped).Expect(Mode::kRealTime).Idled(0.01, true)}},
      // Real-time play.
      {"real time, 256 frames, for two minutes", {Blocks(256, 120.0).Expect(Mode::kRealTime)}},
      {"real time in bursts of 8 blocks", {Blocks(256, 60.0).Bursts(8 * b256).Expect(Mode::kRealTime)}},
      {"a device clock 0.05 % fast, for two hours", {Blocks(512, 7200.0).Pace(0.9995).Expect(Mode::kRealTime)}},
      {"real time in bursts of 0.4 s, transport playing, idled",
       {Blocks(512, 15.0).With(kPlaying).Bursts(0.4).Expect(Mode::kRealTime).Idled(0.02, false)}},
      {"real time in bursts of 0.5 s, transport playing",
       {Blocks(512, 15.0).With(kPlaying).Bursts(0.5).Expect(Mode::kRealTime)}},
      {"real time in bursts of 0.75 s and of 1.5 s, transport playing: never a new stream",
       {Blocks(512, 15.0).With(kPlaying).Bursts(0.75).Expect(Mode::kAny),
        Blocks(512, 15.0).With(kPlaying).Bursts(1.5).Expect(Mode::kAny)}},
      {"a pool of 32 threads taking turns in real time", {Blocks(128, 4.0).On(Thread::kPool).Expect(Mode::kRealTime)}},
      {"\"Offline Render\" on while the host says real time at real-time pace",
       {Blocks(512, 5.0).OfflineRender().Expect(Mode::kRealTime)}},
      {"a host that plays on with its transport stopped: audio has stopped for the idle side",
       {Blocks(512, 2.0).With(kStopped).Expect(Mode::kRealTime).Idled(0.02, true)}},
      // Renders the host calls real time, or says nothing of.
      {"an export reported real time at 1.5 and at 1.9 times real time",
       {Blocks(1024, 60.0).Pace(1 / 1.5).Expect(Mode::kRealTime),
        Blocks(1024, 60.0).Pace(1 / 1.9).Expect(Mode::kRealTime)}},
      {"three times real time", {Blocks(1024, 10.0).Pace(1 / 3.0).Expect(Mode::kFound, 1.3, 1.8)}},
      {"a bounce said to be real time, flat out, slowed by a busy machine to 1.2 times for half a second and to 1.5 "
       "times for three",
       {Blocks(256, 2.0).With(kPlaying).Pace(kFlatOut).Expect(Mode::kFound, 0.5, 1.0),
        Blocks(256, 0.6).With(kPlaying).Pace(1 / 1.2).Expect(Mode::kOffline),
        Blocks(256, 4.5).With(kPlaying).Pace(1 / 1.5).Expect(Mode::kOffline),
        Blocks(256, 2.0).With(kPlaying).Pace(kFlatOut).Expect(Mode::kOffline).Idled(0.02, false)}},
      {"a bounce flat out on an audio thread, the host saying nothing",
       {Blocks(512, 3.0).Says(kNone).With(kPlaying).Pace(kFlatOut).Expect(Mode::kFound, 0.5, 1.0)}},
      {"flat out, 8192 frames", {Blocks(8192, 10.0).Pace(kFlatOut).Expect(Mode::kFound, 0.5, 1.0)}},
      {"a buffer filled flat out for 3 s, then kept full in bursts of 0.5 s",
       {Blocks(512, 3.0).Pace(kFlatOut).Expect(Mode::kFound, 0.5, 1.0),
        Blocks(512, 10.0).Bursts(0.5).Expect(Mode::kReleased, 0.9, 1.5)}},
      {"two seconds flat out, then bursts of 16 blocks in their time",
       {Blocks(512, 2.0).Pace(kFlatOut).Expect(Mode::kFound, 0.5, 1.0),
        Blocks(512, 30.0).Bursts(16 * b512).Expect(Mode::kReleased, 0.9, 1.2)}},
      {"flat out, then real time",
       {Blocks(8192, 10.0).Pace(kFlatOut).Expect(Mode::kFound, 0.5, 1.0),
        Blocks(256, 60.0).Expect(Mode::kReleased, 0.9, 1.1)}},
      {"flat out, then one and a half times real time",
       {Blocks(8192, 2.0).Pace(kFlatOut).Expect(Mode::kFound, 0.5, 1.0),
        Blocks(1024, 30.0).Pace(1 / 1.5).Expect(Mode::kOffline)}},
      {"a render too short to be found, a pause, and a second render (after a quiet: a new stream)",
       {Blocks(256, 0.4).Pace(kFlatOut).Expect(Mode::kRealTime),
        Blocks(256, 2.0).Pace(kFlatOut).After(3.0).Expect(Mode::kFound, 0.5, 0.6).Clears(1)}},
      {"flat out across stalls of four blocks",
       {Blocks(256, 1.0).Pace(kFlatOut).Expect(Mode::kFound, 0.5, 0.6),
        Blocks(256, 0.5).Pace(kFlatOut).After(4 * b256).Expect(Mode::kOffline),
        Blocks(256, 0.5).Pace(kFlatOut).After(4 * b256).Expect(Mode::kOffline)}},
      {"three times real time across stalls of eight blocks",
       {Blocks(256, 2.0).Pace(1 / 3.0).Expect(Mode::kFound, 1.4, 1.7),
        Blocks(256, 0.4).Pace(1 / 3.0).After(8 * b256).Expect(Mode::kOffline),
        Blocks(256, 0.4).Pace(1 / 3.0).After(8 * b256).Expect(Mode::kOffline)}},
      {"real time, then flat out",
       {Blocks(256, 60.0).Expect(Mode::kRealTime), Blocks(256, 5.0).Pace(kFlatOut).Expect(Mode::kFound, 0.5, 0.6)}},
      {"real time, a stall, then flat out in blocks of 8192 (after a quiet: a new stream)",
       {Blocks(256, 5.0).Expect(Mode::kRealTime),
        Blocks(8192, 5.0).Pace(kFlatOut).After(30.0).Expect(Mode::kFound, 0.5, 1.0).Clears(1)}},
      // The effect's own work in each block is the host's real-time budget.
      {"a buffer filled flat out for 4 s, then kept full in bursts of 0.1 s, each block's work 2 % of its audio",
       {Blocks(512, 4.0).Pace(kFlatOut).OwnWork(0.02).Expect(Mode::kFound, 0.5, 0.6),
        Blocks(512, 5.0).Bursts(0.1).OwnWork(0.02).Expect(Mode::kReleased, 0.9, 1.1)}},
      {"a buffer filled flat out for 4 s, then kept full in bursts of 0.1 s, each block's work 10 % of its audio",
       {Blocks(512, 4.0).Pace(kFlatOut).OwnWork(0.1).Expect(Mode::kFound, 0.6, 0.7),
        Blocks(512, 5.0).Bursts(0.1).OwnWork(0.1).Expect(Mode::kReleased, 0.9, 1.1)}},
      {"a buffer filled flat out for 4 s, then kept full in bursts of 0.1 s, each block's work 30 % of its audio",
       {Blocks(512, 4.0).Pace(kFlatOut).OwnWork(0.3).Expect(Mode::kFound, 1.2, 1.3),
        Blocks(512, 5.0).Bursts(0.1).OwnWork(0.3).Expect(Mode::kReleased, 0.9, 1.1)}},
      {"real time, each block's work 90 % of its audio", {Blocks(256, 60.0).OwnWork(0.9).Expect(Mode::kRealTime)}},
      {"flat out, each block's work 30 % of its audio: found, and kept while it runs faster than twice real time",
       {Blocks(256, 20.0).Pace(kFlatOut).OwnWork(0.3).Expect(Mode::kFound, 1.2, 1.3),
        Blocks(1024, 20.0).Pace(kFlatOut).OwnWork(0.45).Expect(Mode::kOffline)}},
      // The host's boundaries.
      {"an offline render whose transport starts",
       {Blocks(512, 1.0).Says(kOffline).With(kStopped).Pace(kFlatOut).Expect(Mode::kOffline),
        Blocks(512, 1.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).Expect(Mode::kOffline).Clears(1)}},
      {"an offline render of a new range: the position jumps",
       {Blocks(512, 1.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).Expect(Mode::kOffline),
        Blocks(512, 1.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).Before(Event::kJump).Expect(Mode::kOffline).Clears(1)}},
      {"an offline render of a new range, its position reported once per period of 8192 frames",
       {Blocks(1024, 1.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).Period(8192).Expect(Mode::kOffline),
        Blocks(1024, 1.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).Period(8192).Before(Event::kJump).Expect(Mode::kOffline).Clears(1)}},
      // Positions that move otherwise than one per frame, and loops and
      // seeks in play: no new stream.
      {"an export declared offline whose position the host reports once per period of 8192 frames, in blocks of "
       "1024 and of 512",
       {Blocks(1024, 3.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).Period(8192).Expect(Mode::kOffline),
        Blocks(512, 3.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).Period(8192).Expect(Mode::kOffline)}},
      {"an export declared offline whose position moves 6 per frame, then once per period at 6 per frame",
       {Blocks(1024, 3.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).Speed(6.0).Expect(Mode::kOffline),
        Blocks(512, 3.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).Speed(6.0).Period(8192).Expect(Mode::kOffline)}},
      {"an export declared offline whose position runs backwards",
       {Blocks(8192, 3.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).Speed(-1.0).Expect(Mode::kOffline)}},
      {"real-time play in a loop and a seek: the position jumps while playing",
       {Blocks(512, 2.0).With(kPlaying).Expect(Mode::kRealTime),
        Blocks(512, 2.0).With(kPlaying).Before(Event::kLoop).Expect(Mode::kRealTime),
        Blocks(512, 2.0).With(kPlaying).Before(Event::kJump).Expect(Mode::kRealTime)}},
      {"\"Offline Render\" on, the host saying nothing, playing through loop points and a seek",
       {Blocks(512, 2.0).Says(kNone).OfflineRender().With(kPlaying).Expect(Mode::kOffline),
        Blocks(512, 2.0).Says(kNone).OfflineRender().With(kPlaying).Before(Event::kLoop).Expect(Mode::kOffline),
        Blocks(512, 2.0).Says(kNone).OfflineRender().With(kPlaying).Before(Event::kLoop).Expect(Mode::kOffline),
        Blocks(512, 2.0).Says(kNone).OfflineRender().With(kPlaying).Before(Event::kJump).Expect(Mode::kOffline)}},
      {"a host answering \"offline\" on its audio thread while it plays in real time, through loop points, a seek "
       "and bursts of 0.5 s",
       {Blocks(512, 2.0).Says(kOffline).With(kPlaying).Expect(Mode::kOffline),
        Blocks(512, 2.0).Says(kOffline).With(kPlaying).Before(Event::kLoop).Expect(Mode::kOffline),
        Blocks(512, 2.0).Says(kOffline).With(kPlaying).Before(Event::kJump).Expect(Mode::kOffline),
        Blocks(512, 3.0).Says(kOffline).With(kPlaying).Bursts(0.5).Expect(Mode::kOffline),
        Blocks(512, 3.0).Says(kOffline).With(kPlaying).Bursts(0.5).Before(Event::kLoop).Expect(Mode::kOffline)}},
      {"a buffer filled flat out with a loop point in it, then kept full in bursts with loop points in them",
       {Blocks(512, 1.5).With(kPlaying).Pace(kFlatOut).Expect(Mode::kFound, 0.5, 0.6),
        Blocks(512, 1.5).With(kPlaying).Pace(kFlatOut).Before(Event::kLoop).Expect(Mode::kOffline),
        Blocks(512, 1.5).With(kPlaying).Bursts(0.5).Before(Event::kLoop).Expect(Mode::kReleased, 0.9, 1.5),
        Blocks(512, 1.5).With(kPlaying).Bursts(0.5).Before(Event::kLoop).Expect(Mode::kRealTime)}},
      {"a freewheel declared offline at 1.5 times real time through a loop point",
       {Blocks(1024, 2.0).Says(kOffline).With(kPlaying).Pace(1 / 1.5).Expect(Mode::kOffline),
        Blocks(1024, 2.0).Says(kOffline).With(kPlaying).Pace(1 / 1.5).Before(Event::kLoop).Expect(Mode::kOffline)}},
      {"real time after 0.6 s of quiet, the position reported once per period of 8192 frames and held meanwhile",
       {Blocks(1024, 1.0).With(kPlaying).Period(8192).Expect(Mode::kRealTime),
        Blocks(1024, 1.0).With(kPlaying).Period(8192).After(0.6).Expect(Mode::kRealTime)}},
      {"real time after 0.6 s of quiet, the transport playing on from where it was",
       {Blocks(512, 1.0).With(kPlaying).Expect(Mode::kRealTime),
        Blocks(512, 1.0).With(kPlaying).After(0.6).Expect(Mode::kRealTime)}},
      {"real time after 0.6 s of quiet, the transport playing elsewhere",
       {Blocks(512, 1.0).With(kPlaying).Expect(Mode::kRealTime),
        Blocks(512, 1.0).With(kPlaying).After(0.6).Before(Event::kJump).Expect(Mode::kRealTime).Clears(1)}},
      {"real time after 0.4 s of quiet, no transport", {Blocks(512, 1.0), Blocks(512, 1.0).After(0.4)}},
      // A host that says nothing of its level, reports its transport playing
      // in every block and starts each export and play from the range's
      // start, with no call between them: each starts a new stream.
      {"exports flat out, the host saying nothing, each from the range's start after a pause",
       {Blocks(1024, 3.0).Says(kNone).With(kPlaying).Pace(kFlatOut).Expect(Mode::kFound, 0.5, 0.7),
        Blocks(1024, 3.0).Says(kNone).With(kPlaying).Pace(kFlatOut).After(1.0).Before(Event::kRestart)
            .Expect(Mode::kFound, 0.5, 0.7).Clears(1),
        Blocks(1024, 3.0).Says(kNone).With(kPlaying).After(2.0).Before(Event::kRestart).Expect(Mode::kRealTime).Clears(1),
        Blocks(1024, 3.0).Says(kNone).With(kPlaying).Pace(kFlatOut).After(0.6).Before(Event::kRestart)
            .Expect(Mode::kFound, 0.5, 0.7).Clears(1)}},
      {"\"Offline Render\" on, the host saying nothing, plays from the range's start after pauses",
       {Blocks(512, 2.0).Says(kNone).OfflineRender().With(kPlaying).Expect(Mode::kOffline),
        Blocks(512, 2.0).Says(kNone).OfflineRender().With(kPlaying).After(1.0).Before(Event::kRestart)
            .Expect(Mode::kOffline).Clears(1)}},
      {"an export flat out, the host saying nothing, paused for a second and going on where it was",
       {Blocks(1024, 2.0).Says(kNone).With(kPlaying).Pace(kFlatOut).Expect(Mode::kFound, 0.5, 0.7),
        Blocks(1024, 2.0).Says(kNone).With(kPlaying).Pace(kFlatOut).After(1.0).Expect(Mode::kOffline)}},
      {"mains off and on between two offline renders",
       {Blocks(512, 1.0).Says(kOffline).Pace(kFlatOut).Expect(Mode::kOffline),
        Blocks(512, 1.0).Says(kOffline).Pace(kFlatOut).Before(Event::kSuspendResume).Expect(Mode::kOffline).Clears(1)}},
      {"a new sample rate, a new block size",
       {Blocks(512, 1.0).Says(kOffline).Pace(kFlatOut).Expect(Mode::kOffline),
        Blocks(512, 1.0).Says(kOffline).Pace(kFlatOut).At(44100.0).Expect(Mode::kOffline).Clears(1),
        Blocks(512, 1.0).Says(kOffline).Pace(kFlatOut).At(44100.0).Before(Event::kNewBlockSize).Expect(Mode::kOffline).Clears(1)}},
      {"real time, then freewheel on the same thread, then real time again, each block by its word",
       {Blocks(512, 2.0).With(kPlaying).Expect(Mode::kRealTime),
        Blocks(512, 5.0).Says(kOffline).With(kPlaying).Pace(kFlatOut).Expect(Mode::kOffline),
        Blocks(512, 2.0).With(kPlaying).Expect(Mode::kRealTime)}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    CHost host;
    host.Play(scenario.stretches);
  }
}

// The threads' roles: the thread that last idled is the user-interface
// thread and no other is, whatever blocks it processed; and the thread that
// renders offline knows its render has ended while another does not.
TEST(RenderJudgeTest, ThreadsKeepTheirRolesAndAnOfflineRenderIsItsThreadsOwn) {
  CHost host;
  CRenderJudge& judge = host.m_Judge;
  CRenderJudge::CBlockFacts facts;
  facts.word = Word::kOffline;
  facts.frames = 512;
  facts.sampleRate = kRate;
  const auto block = [&] {
    judge.BeginBlock(facts);
    judge.EndBlock();
  };
  bool ui = false, stopped = false, elsewhere = false;
  host.m_Threads.Run(CHost::kUi, [&] {
    block();
    ui = judge.IsUserInterfaceThread();
  });
  EXPECT_TRUE(ui) << "the user-interface thread after a block of its own";
  host.m_Threads.Run(CHost::kAudio, [&] {
    block();
    ui = judge.IsUserInterfaceThread();
    stopped = judge.IsAudioStopped();
  });
  EXPECT_FALSE(ui);
  EXPECT_TRUE(stopped) << "the render's own thread, out of its block";
  host.m_Threads.Run(CHost::kUi, [&] {
    stopped = judge.IsAudioStopped();
    elsewhere = judge.IsOfflineRenderOnAnotherThread();
  });
  EXPECT_FALSE(stopped) << "the render runs on another thread";
  EXPECT_TRUE(elsewhere);

  host.m_Threads.Run(CHost::kPool + 1, [&] { judge.NoteUserInterfaceThread(); });
  int roles = 0;
  for (int t : {CHost::kUi, CHost::kAudio, CHost::kPool, CHost::kPool + 1})
    host.m_Threads.Run(t, [&] { roles += judge.IsUserInterfaceThread() ? 1 << t : 0; });
  EXPECT_EQ(roles, 1 << (CHost::kPool + 1)) << "only the thread that last idled";
}

// Whether audio has stopped once the blocks pause, as the idle side asks
// on the user-interface thread: where the last block found the transport
// playing, a pause is a stall in play until kStallSeconds, ended sooner
// only by a block that finds the transport stopped or by the host's
// suspend; otherwise half a second of quiet is a stop. (Every layout of the
// test above ends with half a second's pause and a stall's time.)
TEST(RenderJudgeTest, AStallInPlayIsNoStopToTheUserInterfaceThreadUntilAStoppedBlockASuspendOrAStallsTime) {
  enum class Step { kPlay, kStopped, kNoTransport, kOfflinePlay, kOfflinePlayHere, kSuspend };
  const double stall = CRenderJudge::kStallSeconds;
  const struct {
    const char* name;
    std::vector<Step> steps;
    double pause;  // seconds after the last step
    bool stopped;
  } rows[] = {
      {"play, then just short of a stall's time", {Step::kPlay}, stall - 0.01, false},
      {"play, then past a stall's time", {Step::kPlay}, stall + 0.01, true},
      {"play, then a block that finds the transport stopped", {Step::kPlay, Step::kStopped}, 0.0, true},
      {"play, then the host's suspend", {Step::kPlay, Step::kSuspend}, 0.0, true},
      {"play, a suspend, play again, then 0.6 s: a stall", {Step::kPlay, Step::kSuspend, Step::kPlay}, 0.6, false},
      {"no transport, 0.4 s", {Step::kNoTransport}, 0.4, false},
      {"an offline render playing on another thread, past a stall's time", {Step::kOfflinePlay}, stall + 0.01, true},
      {"an offline render playing on the asking thread, ended", {Step::kOfflinePlayHere}, 0.0, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CHost host;
    CRenderJudge& judge = host.m_Judge;
    double position = 0.0;
    for (const Step step : row.steps) {
      if (step == Step::kSuspend) {
        host.m_Threads.Run(CHost::kUi, [&] { judge.NoteSuspended(); });
        continue;
      }
      CRenderJudge::CBlockFacts facts;
      facts.word = step == Step::kOfflinePlay || step == Step::kOfflinePlayHere ? Word::kOffline : Word::kRealTime;
      facts.transportKnown = step != Step::kNoTransport;
      facts.transportPlaying = step == Step::kPlay || step == Step::kOfflinePlay || step == Step::kOfflinePlayHere;
      facts.transportPosition = position;
      facts.frames = 512;
      facts.sampleRate = kRate;
      facts.blockSize = 512;
      g_nNowUs += 10667;
      host.m_Threads.Run(step == Step::kOfflinePlayHere ? CHost::kUi : CHost::kAudio, [&] {
        judge.BeginBlock(facts);
        judge.EndBlock();
      });
      position += facts.transportPlaying ? 512 : 0;
    }
    g_nNowUs += static_cast<int64_t>(std::llround(row.pause * 1e6));
    bool stopped = !row.stopped;
    host.m_Threads.Run(CHost::kUi, [&] { stopped = judge.IsAudioStopped(); });
    EXPECT_EQ(stopped, row.stopped);
  }
}

// The pace alone, as a value stepped block by block, with blocks at
// `speed` times real time or, with `burst`, that much audio flat out each
// time the device has played the last. A render is found once it leads
// twice real time by more than a burst and a block, its first block leading
// whole: after kBurstSeconds / (1 - 2 / speed) of audio and a block or so
// (what the README gives: 10.5 s at 2.1 times, 2.5 s at 2.5, 1.5 s at 3,
// about half a second flat out); below twice real time, never.
TEST(RenderJudgeTest, ThePaceFindsARenderAfterTheLeadItNeeds) {
  constexpr double kNever = 3600.0;
  const struct {
    double speed, burst;
    int frames;
    double foundFrom, foundBy;  // seconds of audio before the first block found
  } rows[] = {
      {2.1, 0.0, 256, 10.5, 10.52}, {2.1, 0.0, 1024, 10.5, 10.55}, {2.5, 0.0, 256, 2.5, 2.51},
      {2.5, 0.0, 8192, 2.5, 2.7},   {3.0, 0.0, 1024, 1.5, 1.53},   {50.0, 0.0, 256, 0.52, 0.53},
      {50.0, 0.0, 8192, 0.52, 0.7}, {1.99, 0.0, 256, kNever, kNever}, {1.0, 0.5, 256, kNever, kNever},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.speed) + " times real time, bursts of " + std::to_string(row.burst) +
                 ", blocks of " + std::to_string(row.frames));
    const double block = row.frames / kRate;
    CRenderJudge::CPace pace;
    double audio = 0.0, last = 0.0, found = kNever;
    for (; audio < std::min(kNever, 60.0) && found == kNever; audio += block) {
      const double burstStart = row.burst > 0.0 ? std::floor(audio / row.burst + 1e-9) * row.burst : audio;
      const double start = burstStart / row.speed + (audio - burstStart) * kFlatOut;
      pace = CRenderJudge::CPace::Step(pace, block, audio > 0.0 ? start - last : 0.0);
      last = start;
      if (pace.fast) found = audio;
    }
    EXPECT_GE(found, row.foundFrom);
    EXPECT_LE(found, row.foundBy);
  }
}

// What a real-time block may spend (the verdict's `ahead`) against a model
// of the host's device: each real-time host's device plays its stream from
// its own start at its own clock, so a block's audio is due when the audio
// before it has played. No block judged real time may spend more than its
// audio's time to that deadline less the block itself, whatever the
// host's period, bursts, stalls, drift or a render before it; a render
// (no device) may spend from its first blocks.
TEST(RenderJudgeTest, ARealTimeBlockSpendsOnlyWhatTheHostHasBuffered) {
  constexpr double kInfinite = 1e9;
  enum class Host { kPeriod, kBursts, kFlatOut, kPace };
  // A stretch of blocks; a real-time host's device starts a period after
  // the stretch's first block (`prefill` seconds of audio after it, flat
  // out, for a host that fills a buffer first), and runs `ppm` fast. A
  // stall holds the host up `stall` seconds after `stallAt` seconds of
  // audio; it catches up flat out.
  struct Stretch {
    Host host;
    int frames;
    double seconds, speed = 1.0, burst = 0.0, ppm = 0.0, prefill = 0.0, stallAt = 0.0, stall = 0.0, pause = 0.0;
  };
  struct Row {
    const char* name;
    std::vector<Stretch> stretches;
    double aheadFrom, aheadBy;  // seconds of audio before the first block ahead (kInfinite: never)
  };
  const Row rows[] = {
      {"play at the host's period of 64 frames", {{Host::kPeriod, 64, 60.0}}, kInfinite, kInfinite},
      {"play at a period of 1024 frames, the device 500 ppm fast, for two hours",
       {{Host::kPeriod, 1024, 7200.0, 1.0, 0.0, 500.0}}, kInfinite, kInfinite},
      {"play at a period of 64 frames, the device 50 ppm slow, for an hour",
       {{Host::kPeriod, 64, 3600.0, 1.0, 0.0, -50.0}}, kInfinite, kInfinite},
      {"play with one stall of 0.8 s, caught up",
       {{Host::kPeriod, 64, 30.0, 1.0, 0.0, 0.0, 0.0, 10.0, 0.8}}, kInfinite, kInfinite},
      {"play with one stall of 3 s, caught up, the device 500 ppm fast",
       {{Host::kPeriod, 256, 60.0, 1.0, 0.0, 500.0, 0.0, 30.0, 3.0}}, kInfinite, kInfinite},
      {"play in bursts of 0.5 s", {{Host::kBursts, 512, 30.0, 1.0, 0.5}}, 0.02, 0.04},
      {"a buffer of 2 s filled flat out, then kept full at the period",
       {{Host::kPeriod, 512, 30.0, 1.0, 0.0, 0.0, 2.0}}, 0.02, 0.04},
      {"a render flat out, blocks of 1024", {{Host::kFlatOut, 1024, 5.0}}, 0.04, 0.05},
      {"a render flat out, blocks of 64", {{Host::kFlatOut, 64, 5.0}}, 0.011, 0.013},
      {"a render at three times real time, blocks of 1024", {{Host::kPace, 1024, 5.0, 3.0}}, 0.06, 0.07},
      {"a render at 1.5 times real time, blocks of 1024", {{Host::kPace, 1024, 5.0, 1.5}}, 0.1, 0.11},
      {"a render flat out, then play at the period right after it",
       {{Host::kFlatOut, 512, 10.0}, {Host::kPeriod, 512, 30.0}}, 0.02, 0.04},
      {"a render flat out, then after 0.3 s play at the period with one stall of 0.8 s",
       {{Host::kFlatOut, 512, 10.0}, {Host::kPeriod, 512, 30.0, 1.0, 0.0, 0.0, 0.0, 5.0, 0.8, 0.3}}, 0.02, 0.04},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_nNowUs = 1000000;
    CRenderJudge judge(&ScriptedClock);
    double firstAhead = kInfinite, audio = 0.0, end = 1.0;
    int checked = 0;
    for (const Stretch& st : row.stretches) {
      const double block = st.frames / kRate, rate = 1.0 + st.ppm * 1e-6;
      const double start = end + st.pause;
      const long count = std::lround(st.seconds / block);
      const double play = start + (st.prefill > 0.0 ? st.prefill * kFlatOut : block / rate);
      bool stalled = false;
      for (long k = 0; k < count; ++k) {
        const double into = static_cast<double>(k) * block;  // audio of the stretch before the block
        double due = start + into * kFlatOut, deadline = kInfinite;
        switch (st.host) {
          case Host::kPeriod:
            // Delivered when the buffer has room for it.
            deadline = play + into / rate;
            due = std::max(start + into * kFlatOut, deadline - (st.prefill + block) / rate);
            break;
          case Host::kBursts: {
            const double burstStart = std::floor(into / st.burst + 1e-9) * st.burst;
            deadline = start + into;
            due = start + burstStart + (into - burstStart) * kFlatOut;
            break;
          }
          case Host::kPace: due = start + into / st.speed; break;
          case Host::kFlatOut: break;
        }
        if (st.stall > 0.0 && !stalled && into >= st.stallAt) {
          stalled = true;
          end = std::max(end, due) + st.stall;
        }
        const double at = std::max(due, end);
        g_nNowUs = static_cast<int64_t>(std::llround(at * 1e6));
        CRenderJudge::CBlockFacts facts;
        facts.frames = st.frames;
        facts.sampleRate = kRate;
        facts.blockSize = st.frames;
        const CRenderJudge::CVerdict v = judge.BeginBlock(facts);
        judge.EndBlock();
        end = at + block * kFlatOut;
        if (v.ahead > 0.0 && firstAhead == kInfinite) firstAhead = audio;
        audio += block;
        if (v.offline || deadline == kInfinite) continue;
        ++checked;
        const double slack = deadline - at - block;
        if (v.ahead > std::max(slack, 0.0)) {
          ADD_FAILURE() << "a block at " << into << " s of its stretch may spend " << v.ahead << " s, its audio due in "
                        << deadline - at << " s";
          break;
        }
      }
      end = std::max(end, start + (st.host == Host::kPace ? st.seconds / st.speed : 0.0));
    }
    EXPECT_GE(firstAhead, row.aheadFrom);
    EXPECT_LE(firstAhead, row.aheadBy);
    if (row.aheadBy == kInfinite && row.aheadFrom == kInfinite) {
      EXPECT_GT(checked, 0);
    }
  }
}

// The transport's motion alone: runs of positions as hosts report them, the
// jumps the motion finds in each.
TEST(RenderJudgeTest, APositionJumpsOnlyAgainstItsOwnMotion) {
  struct Run {
    const char* name;
    int frames, period;  // period: frames per reported position (0: each block)
    double speed;
    std::vector<double> jumpsAt;  // the position's jumps, in seconds of audio, one every 1000 blocks
    int jumps;
  };
  const Run runs[] = {
      {"one per frame, each block", 512, 0, 1.0, {}, 0},
      {"once per period of 8192, blocks of 1024", 1024, 8192, 1.0, {}, 0},
      {"once per period of 8192, blocks of 512", 512, 8192, 1.0, {}, 0},
      {"once per period of 8192 that blocks of 1000 straddle", 1000, 8192, 1.0, {}, 0},
      {"6 per frame", 1024, 0, 6.0, {}, 0},
      {"6 per frame, once per period", 512, 8192, 6.0, {}, 0},
      {"backwards", 8192, 0, -1.0, {}, 0},
      {"half speed", 256, 0, 0.5, {}, 0},
      {"a loop point and a seek", 512, 0, 1.0, {-1.0, 10.0}, 2},
      {"a loop point and a seek, once per period", 1024, 8192, 1.0, {-1.0, 10.0}, 2},
      {"a loop point at 6 per frame", 1024, 0, 6.0, {-1.0}, 1},
      {"a seek backwards", 8192, 0, -1.0, {-2.0}, 1},
      {"a step of 0.05 s: within the tolerance", 512, 0, 1.0, {0.05}, 0},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    CRenderJudge::CMotion motion;
    double position = 1000.0 * kRate, reported = position;
    int intoPeriod = 0, jumps = 0;
    size_t next = 0;
    for (int b = 0; b < 4000; ++b) {
      // A jump every 1000 blocks, reported at once.
      const bool jump = b > 0 && b % 1000 == 0 && next < run.jumpsAt.size();
      if (jump) position += run.jumpsAt[next++] * kRate;
      if (jump || run.period == 0 || intoPeriod >= run.period) reported = position, intoPeriod = 0;
      motion = CRenderJudge::CMotion::Step(motion, true, reported, run.frames, CRenderJudge::kJumpSeconds * kRate);
      jumps += motion.jumped ? 1 : 0;
      position += run.speed * run.frames;
      intoPeriod += run.frames;
    }
    EXPECT_EQ(jumps, run.jumps);
    // Stopped, then playing elsewhere: a start, no jump.
    motion = CRenderJudge::CMotion::Step(motion, false, 0.0, run.frames, CRenderJudge::kJumpSeconds * kRate);
    motion = CRenderJudge::CMotion::Step(motion, true, 5.0 * kRate, run.frames, CRenderJudge::kJumpSeconds * kRate);
    EXPECT_FALSE(motion.jumped);
  }
}

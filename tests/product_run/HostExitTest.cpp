// Hosts that end the process with effects still open: returning from main
// or calling exit with one and with eight instances open while their idle
// workers design kernels and audio plays, a host whose X server goes away
// with an editor open, so that Xlib's fatal I/O handler exits the process
// from whichever thread meets the closed connection first, hosts that exit
// with editors open while Xlib's finaliser is held up, and a host that
// takes its engine down before it suspends and closes its instances, after
// a quality value typed in on its audio thread: its handler faults at any
// call made inside them. Every
// run is a child process (qvx_exiting_host) that must end by exiting, never
// by a signal, and, in the sanitizer build, without a report.
//
// Runs per case: QVX_EXIT_TEST_RUNS, by default 40, and 10 in the sanitizer
// build, where a run takes four times as long and the address checker
// reports most runs that meet a destroyed object. Code that destroyed the
// FFT's tables and the preference store's name at exit failed, with other
// builds beside, 1 to 4 of 40 runs with one instance, 9 to 17 with eight and
// 8 to 10 of 40 editor runs; sanitized, up to 2 of 10 with one instance,
// about half with eight and 9 of 10 editor runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "XvfbServer.h"
#include "prefs/TempConfigFolder.h"

extern char** environ;

namespace {

int RunsPerCase() {
  const char* text = std::getenv("QVX_EXIT_TEST_RUNS");
  const int runs = text ? std::atoi(text) : 0;
#ifdef QVX_SANITIZED_MODULES
  return runs > 0 ? runs : 10;
#else
  return runs > 0 ? runs : 40;
#endif
}

// How a child ended.
struct ChildEnd {
  bool exited = false;  // by exit or a return from main, not by a signal
  int code = -1;        // its exit code, or the signal
  bool hung = false;    // still running at the limit, then killed
  std::string err;      // its standard error
};

// A sanitizer's report in a child's standard error, or empty.
std::string SanitizerReport(const std::string& err) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "ThreadSanitizer"}) {
    const size_t at = err.find(mark);
    if (at != std::string::npos) return err.substr(at > 200 ? at - 200 : 0, 3000);
  }
  return {};
}

class ExitingHost {
 public:
  // Starts the host with its standard output on a pipe this side reads and
  // its standard error in a file.
  explicit ExitingHost(const std::vector<std::string>& args) {
    static std::atomic<int> s_nRun{0};
    m_ErrPath = testing::TempDir() + "qvx_exiting_host_" + std::to_string(getpid()) + "_" + std::to_string(++s_nRun);
    // Both ends close on exec: hosts started beside this one on other
    // threads must not hold its output open.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    std::vector<char*> argv{const_cast<char*>(QVX_EXITING_HOST)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, m_ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&m_Pid, QVX_EXITING_HOST, &actions, nullptr, argv.data(), environ) != 0) m_Pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    m_nOut = fds[0];
  }
  ~ExitingHost() {
    if (m_Pid > 0) {
      kill(m_Pid, SIGKILL);
      waitpid(m_Pid, nullptr, 0);
    }
    if (m_nOut >= 0) close(m_nOut);
    std::remove(m_ErrPath.c_str());
  }
  ExitingHost(const ExitingHost&) = delete;
  ExitingHost& operator=(const ExitingHost&) = delete;

  bool Started() const { return m_Pid > 0; }

  // Waits for a line "ready" on its standard output; false when it ended or
  // did not print it within `limit`.
  bool AwaitReady(std::chrono::seconds limit) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{m_nOut, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (read(m_nOut, &c, 1) != 1) return false;
      out += c;
      if (out.find("ready\n") != std::string::npos) return true;
    }
    return false;
  }

  // Waits for its end, for at most `limit` (a hang is killed and reported).
  ChildEnd Wait(std::chrono::seconds limit) {
    ChildEnd end;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pid_t done = 0;
    while ((done = waitpid(m_Pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
      end.hung = true;
      kill(m_Pid, SIGKILL);
      waitpid(m_Pid, &status, 0);
    }
    m_Pid = 0;
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    std::ifstream in(m_ErrPath);
    std::stringstream text;
    text << in.rdbuf();
    end.err = text.str();
    return end;
  }

 private:
  pid_t m_Pid = 0;
  int m_nOut = -1;
  std::string m_ErrPath;
};

constexpr std::chrono::seconds kHangLimit{60};

// One line per run that went wrong, for the failure message.
std::string Describe(int run, const ChildEnd& end) {
  std::string line = "run " + std::to_string(run) + ": ";
  if (end.hung) return line + "did not end\n" + end.err;
  if (!end.exited) return line + "killed by signal " + std::to_string(end.code) + "\n" + end.err.substr(0, 3000);
  return line + "exit code " + std::to_string(end.code) + "\n" + SanitizerReport(end.err);
}

// Runs `one` (which answers a failure's description, or empty for a clean
// run) for runs 0 .. runs - 1, four at a time.
struct Tally {
  int clean = 0;
  std::string failures;
};
template <typename One>
Tally RunAll(int runs, One one) {
  Tally tally;
  std::mutex mutex;
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int run; (run = next++) < runs;) {
        const std::string failure = one(run);
        const std::lock_guard<std::mutex> hold(mutex);
        if (failure.empty())
          ++tally.clean;
        else if (tally.failures.size() < 20000)
          tally.failures += failure;
      }
    });
  for (std::thread& t : threads) t.join();
  return tally;
}

TEST(HostExitTest, ExitWithInstancesOpenWhileWorkersDesignEndsCleanly) {
  TempConfigFolder prefs;
  const struct {
    const char* instances;
    const char* way;
  } cases[] = {{"1", "return"}, {"1", "exit"}, {"8", "return"}, {"8", "exit"}, {"1", "teardown"}, {"8", "teardown"}};
  const int runs = RunsPerCase();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.instances) + " instances, " + c.way);
    const Tally tally = RunAll(runs, [&](int run) -> std::string {
      // From at once to 40 ms of edits: the end meets the workers at every
      // stage of their designs.
      ExitingHost host({QVX2_MASTER_PLUGIN, c.instances, c.way, std::to_string(run % 41)});
      if (!host.Started()) return "run " + std::to_string(run) + ": not started\n";
      const ChildEnd end = host.Wait(kHangLimit);
      const bool clean = !end.hung && end.exited && end.code == 0 && SanitizerReport(end.err).empty();
      return clean ? std::string() : Describe(run, end);
    });
    EXPECT_EQ(tally.clean, runs) << tally.failures;
  }
}

// One run of the host with editors open, on `shared` or on a server of the
// run's own, which goes away once the editors are up when `serverGoes`.
// Empty when the host ended as expected.
struct EditorRun {
  const char* module;
  const char* instances;
  const char* way;  // the host's way to end (ExitingHost.cpp)
  int editors;
  int holdMs;  // Xlib's finaliser holds the exiting thread this long
  bool serverGoes;
  int exitCode;
};
std::string RunWithEditors(int run, const EditorRun& r, const XvfbServer* shared) {
  auto own = shared ? nullptr : std::make_unique<XvfbServer>("1280x1024x24");
  const XvfbServer& server = shared ? *shared : *own;
  // The end meets the editors' and the workers' passes at a different point
  // in each run.
  ExitingHost host({r.module, r.instances, r.way, std::to_string(150 + run % 37), server.DisplayName(),
                    std::to_string(r.editors), std::to_string(r.holdMs)});
  if (!server.Running() || !host.Started()) return "run " + std::to_string(run) + ": not started\n";
  const bool ready = host.AwaitReady(kHangLimit);
  if (r.serverGoes) {
    if (ready) std::this_thread::sleep_for(std::chrono::milliseconds(run % 37));
    own.reset();
  }
  const ChildEnd end = host.Wait(kHangLimit);
  const bool clean = ready && !end.hung && end.exited && end.code == r.exitCode && SanitizerReport(end.err).empty();
  return clean ? std::string() : (ready ? "" : "no editor or menu: ") + Describe(run, end);
}

TEST(HostExitTest, XServerDeathWithEditorOpenEndsCleanly) {
  if (!XvfbServer("640x480x24").Running()) GTEST_SKIP() << "no virtual X server (Xvfb)";
  TempConfigFolder prefs;
  // Eight instances, the first with its editor open: seven workers design
  // while the editor's threads and the host's thread meet the server's end;
  // Xlib's fatal I/O handler exits with 1.
  const EditorRun r{QVX2_MASTER_PLUGIN, "8", "editor", 1, 0, true, 1};
  const Tally tally = RunAll(RunsPerCase(), [&](int run) { return RunWithEditors(run, r, nullptr); });
  EXPECT_EQ(tally.clean, RunsPerCase()) << tally.failures;
}

// Exits with editors open while Xlib's finaliser holds the exiting thread
// for 5 to 200 ms once it has freed Xlib's global locks, as a busy machine
// may. Two editors side by side, so that their threads take turns on two
// connections, in each layout of threads that use Xlib at the end, in both
// editions; half the runs of the other cases. Code whose editor threads
// were still in Xlib then crashed (in the shared-memory put's look-up of its
// connection) in 16 of 160 runs of the layouts without a menu: up to 4 of
// 20 in each layout and edition but one.
class HostExitEditionTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HostExitEditionTest, EditorThreadsAreOutOfXlibBeforeItsFinaliserFreesItsLocks) {
  if (!XvfbServer("640x480x24").Running()) GTEST_SKIP() << "no virtual X server (Xvfb)";
  TempConfigFolder prefs;
  const struct {
    const char* layout;
    const char* way;
    bool ownServer;  // a server of the run's own: it goes away, or a menu grabs it
    bool serverGoes;
    int exitCode;
  } layouts[] = {
      {"the host returns from main; the editors' idle threads present", "editor-return", false, false, 0},
      {"a host thread exits while the host's thread idles the editors", "editor-exit", false, false, 0},
      {"as above, with an option menu open on its own thread", "menu-exit", true, false, 0},
      {"the server goes: Xlib's fatal handler exits on any thread", "editor", true, true, 1},
      {"the server goes, the host idles nothing: an editor's thread exits", "editor-quiet", true, true, 1},
  };
  const int runs = (RunsPerCase() + 1) / 2;
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.layout);
    const auto shared = l.ownServer ? nullptr : std::make_unique<XvfbServer>("1280x1024x24");
    const Tally tally = RunAll(runs, [&](int run) {
      const EditorRun r{GetParam(), "2", l.way, 2, 5 + run * 37 % 196, l.serverGoes, l.exitCode};
      return RunWithEditors(run, r, shared.get());
    });
    EXPECT_EQ(tally.clean, runs) << tally.failures;
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, HostExitEditionTest, ::testing::Values(QVX2_MASTER_PLUGIN, QVX2_STD_PLUGIN),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "Master" : "Std");
                         });

}  // namespace

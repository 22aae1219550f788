// The gate every Xlib call of the module passes before Xlib's finaliser
// (platform/X11ExitGate.h), with real threads: the closing returns only
// once the other threads inside have left, never waits for the closing
// thread's own pass, gives up on a thread that stays, and shuts out every
// later entry; a child forked while threads of the parent were inside waits
// for none of them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "platform/X11ExitGate.h"

namespace {

// Event numbers, in the order the events happened.
std::atomic<int> g_nTicket{0};
int Ticket() { return ++g_nTicket; }

// Long enough for threads that leave on seeing the gate closed; a stuck
// thread holds the close this long.
constexpr int kLimitMs = 10000;
constexpr int kStuckLimitMs = 20;

}  // namespace

TEST(X11ExitGateTest, ThreadsInsideLeaveBeforeTheCloseReturnsAndNoneEntersAfter) {
  const struct {
    const char* layout;
    int leavers;        // inside at the close; leave once they see it closed
    bool closerInside;  // the closing thread is inside (Xlib's fatal handler on a thread of ours)
    bool stuck;         // one more stays inside until the close has returned
  } layouts[] = {
      {"nobody inside", 0, false, false},
      {"only the closing thread inside", 0, true, false},
      {"two editor threads inside", 2, false, false},
      {"the closing thread and two others inside", 2, true, false},
      {"a thread stuck inside", 0, false, true},
      {"the closing thread inside, another stuck", 0, true, true},
  };
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.layout);
    CX11ExitGate gate;
    if (l.closerInside) {
      ASSERT_TRUE(gate.Enter());
    }
    std::atomic<int> inside{0}, closeReturned{0};
    std::vector<int> leftAt(static_cast<size_t>(l.leavers), 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < l.leavers; ++i)
      threads.emplace_back([&, i] {
        if (!gate.Enter()) return;
        ++inside;
        while (!gate.IsClosed()) std::this_thread::yield();
        leftAt[static_cast<size_t>(i)] = Ticket();
        gate.Leave();
      });
    if (l.stuck)
      threads.emplace_back([&] {
        if (!gate.Enter()) return;
        ++inside;
        while (closeReturned.load() == 0) std::this_thread::yield();
        gate.Leave();
      });
    const int expectedInside = l.leavers + (l.stuck ? 1 : 0);
    while (inside.load() < expectedInside) std::this_thread::yield();

    const bool allLeft = gate.Close(l.closerInside ? 1 : 0, l.stuck ? kStuckLimitMs : kLimitMs);
    closeReturned = Ticket();
    EXPECT_EQ(allLeft, !l.stuck) << "whether every other thread left in time";
    for (std::thread& t : threads) t.join();
    for (int at : leftAt) EXPECT_LT(at, closeReturned.load()) << "a thread left after the close returned";

    // Shut for good: a later entry is refused and counts nothing, so a
    // second close finds only the closing thread's own pass.
    std::thread late([&] { EXPECT_FALSE(gate.Enter()) << "entered a closed gate"; });
    late.join();
    EXPECT_FALSE(gate.Enter());
    EXPECT_TRUE(gate.Close(l.closerInside ? 1 : 0, kLimitMs));
  }
}

TEST(X11ExitGateTest, ChildForkedWhileParentThreadsAreInsideWaitsForNoneOfThem) {
  // A thread of the parent stays in a pass of the module's gate across the
  // fork, and the forking thread forks from inside a pass of its own or not.
  // The child closes its copy of the gate as its finaliser would.
  std::atomic<bool> entered{false}, release{false};
  std::thread parentThread([&] {
    const CX11Pass pass;
    entered = static_cast<bool>(pass);
    while (!release.load()) std::this_thread::yield();
  });
  while (!entered.load()) std::this_thread::yield();
  for (const bool forkInside : {false, true}) {
    SCOPED_TRACE(forkInside ? "forked inside a pass" : "forked outside any pass");
    pid_t child = -1;
    {
      std::optional<CX11Pass> pass;
      if (forkInside) pass.emplace();
      child = fork();
      if (child == 0) {
        const bool othersGone = X11ModuleExitGate().Close(forkInside ? 1 : 0, kStuckLimitMs);
        const CX11Pass after;
        _exit(othersGone && !after ? 0 : 1);
      }
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child's close waited for the parent's thread, or let a pass in after it";
  }
  release = true;
  parentThread.join();
}

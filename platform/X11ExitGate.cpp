#include "platform/X11ExitGate.h"

#include <pthread.h>

#include <chrono>
#include <thread>

bool CX11ExitGate::Enter() noexcept {
  // Counted first and the flag read after, as Close sets the flag first and
  // reads the count after: one of the two sees the other.
  m_nInside.fetch_add(1);
  if (!m_bClosed.load()) return true;
  m_nInside.fetch_sub(1);
  return false;
}

void CX11ExitGate::Leave() noexcept { m_nInside.fetch_sub(1); }

bool CX11ExitGate::Close(int ownInside, int limitMs) noexcept {
  m_bClosed.store(true);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (int spins = 0; m_nInside.load() > ownInside; ++spins) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    if (spins < 64)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

namespace {

// Plain static data, constant-initialised and never destroyed: passes may
// come until the process's last moment.
CX11ExitGate g_Gate;
// The calling thread's passes under way; only the outermost one counts at
// the gate.
thread_local int t_nPasses = 0;

void KeepForkingThreadOnly() { g_Gate.KeepOnly(t_nPasses > 0 ? 1 : 0); }

// The module's finaliser: before libX11's, which the module depends on.
__attribute__((destructor)) void CloseGateBeforeXlibFinaliser() { g_Gate.Close(t_nPasses > 0 ? 1 : 0); }

}  // namespace

CX11ExitGate& X11ModuleExitGate() { return g_Gate; }

CX11Pass::CX11Pass() noexcept {
  if (t_nPasses > 0) {
    m_bEntered = !g_Gate.IsClosed();
  } else {
    // Once per process, before the first pass that a fork could meet.
    static const bool s_bForkHandler = pthread_atfork(nullptr, nullptr, &KeepForkingThreadOnly) == 0;
    static_cast<void>(s_bForkHandler);
    m_bEntered = g_Gate.Enter();
  }
  if (m_bEntered) ++t_nPasses;
}

CX11Pass::~CX11Pass() {
  if (m_bEntered && --t_nPasses == 0) g_Gate.Leave();
}

// Out of Xlib before Xlib's finaliser. libX11 frees its global locks in a
// finaliser of its own (XFreeThreads) when the process ends. A thread still
// in Xlib then (the frame's idle thread presenting, an option menu's thread
// reading events, a host's thread inside an editor call) takes a freed lock
// and crashes the process: rarely, unless the machine is busy and the
// exiting thread is held up after that finaliser.
//
// So every Xlib call of this module is made inside a pass of the module's
// gate (CX11Pass), and the module's own finaliser closes the gate. That
// finaliser runs before those of the libraries the module depends on,
// libX11 among them. This holds for a module opened with dlopen and for one
// in the global scope, however the process ends: a return from main, exit
// on any thread, or Xlib's fatal I/O handler.
// Closing waits, for at most CX11ExitGate::kWaitLimitMs, for the threads in
// a pass to leave. The exiting thread may be one of them (the fatal handler
// on a thread of ours): it waits only for the others. A thread that meets
// the closed gate enters Xlib no more. Its window call does nothing, a
// menu's session reports the screen lost, and a window or session it
// destroys is left, with its connection, to the process's end. No pass spans
// a wait for events: WaitEvent takes one for each look at the connection.
//
// In a forked child only the forking thread may be in a pass: the count of
// the parent's other threads is dropped (a fork handler).
//
// At an unload (dlclose, every editor closed) the finaliser finds no thread
// inside, and the gate goes with the module.
//
// Thread contract: any thread; a pass takes no lock and allocates nothing.
#pragma once

#include <atomic>
#include <memory>

class CPlatformWindow;
class CPlatformPopup;

// The gate itself, apart from the module's use of it (tests make their own).
class CX11ExitGate {
 public:
  // The longest the closing waits: a thread inside may wait for the server
  // or for something the exiting thread holds, or be exiting itself (Xlib's
  // fatal handler on two threads of ours at once), and then end the process
  // before this wait does.
  static constexpr int kWaitLimitMs = 2000;

  // Counts the calling thread in; false, and not counted, once closed.
  bool Enter() noexcept;
  void Leave() noexcept;
  // Closes the gate, then waits up to limitMs until no thread is inside but
  // the caller, which counts `ownInside` (0 or 1) itself. True when every
  // other thread left in time.
  bool Close(int ownInside, int limitMs = kWaitLimitMs) noexcept;
  bool IsClosed() const noexcept { return m_bClosed.load(); }
  // In a forked child: only the forking thread's own count stays.
  void KeepOnly(int ownInside) noexcept { m_nInside.store(ownInside); }

 private:
  std::atomic<int> m_nInside{0};  // written by every pass, read by the closing
  std::atomic<bool> m_bClosed{false};
};

// The module's gate. Only the module's finaliser closes it (tests, in a
// forked child of their own).
CX11ExitGate& X11ModuleExitGate();

// A pass of the module's gate for the scope: Xlib may be called while it
// converts to true. A thread's nested passes count once.
class CX11Pass {
 public:
  CX11Pass() noexcept;
  ~CX11Pass();
  CX11Pass(const CX11Pass&) = delete;
  CX11Pass& operator=(const CX11Pass&) = delete;
  explicit operator bool() const noexcept { return m_bEntered; }

 private:
  bool m_bEntered;
};

// The window or pop-up session with every call inside a pass (WaitEvent
// takes its own), and destroyed inside one, or left alone once the gate has
// closed.
std::unique_ptr<CPlatformWindow> X11GatedWindow(std::unique_ptr<CPlatformWindow> window);
std::unique_ptr<CPlatformPopup> X11GatedPopup(std::unique_ptr<CPlatformPopup> popup);

/*
 * Runs a pop-up menu session on X11 with a display connection of its own: each menu is an
 * override-redirect window that shows a copy of the last image it was given. Pointer and keyboard
 * are grabbed on the first window still open, and the grabs are retried on each pass of WaitEvent.
 * While the pointer grab fails, the pointer is polled. WaitEvent turns X events and polled pointer
 * changes into PopupEvents in a FIFO queue and hands them out one per call. CreateX11Popup opens
 * the connection inside an exit-gate pass and wraps the session so that every later call also goes
 * through the gate.
 */
#include "platform/X11Popup.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/CairoHandles.h"
#include "platform/X11ErrorTrap.h"
#include "platform/X11ExitGate.h"
#include "platform/X11Handles.h"
#include "platform/X11Input.h"
#include "platform/X11MotionBurst.h"

namespace {

// Exposure lets parts the server lost be repainted from the kept copy. StructureNotify brings the
// UnmapNotify that tells the session a menu was taken away by someone else.
constexpr long kWindowEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                                  PointerMotionMask | KeyPressMask | StructureNotifyMask;
// With owner_events False, all pointer events go to the grab window. Translate reads root
// coordinates, so it does not matter which menu reports them.
constexpr unsigned int kGrabPointerMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
// While another client holds the pointer (the editor's window keeps it from
// the press that opened the menu until its release) the pointer is polled.
constexpr int kPollIntervalMs = 10;

// target draws onto the X window; shown is an image of its own, so an Expose can be repainted
// without asking the menu to draw again.
struct PopupWindow {
  Window window = 0;
  PlatformRect area;
  CairoSurfacePtr target;  // the window as a cairo surface
  CairoSurfacePtr shown;   // copy of the last image, for repainting exposed parts
  // Set by Destroy before the window goes, so that an unmap caused by the session itself is not
  // reported as kCancel.
  bool unmappedByUs = false;
};

class CX11Popup final : public CPlatformPopup {
 public:
  // host is the X window id, and 0 stands for none: HostToScreen then returns false.
  CX11Popup(X11ConnectionPtr display, Window host)
      : m_pDisplay(std::move(display)),
        m_Root(DefaultRootWindow(m_pDisplay.get())),
        m_Host(host) {}

  // Ungrabs first, then destroys the windows that are still open. XSync makes sure these requests
  // reach the server before the connection, destroyed last as a member, is closed.
  ~CX11Popup() override {
    Display* display = m_pDisplay.get();
    if (m_bPointerGrabbed) XUngrabPointer(display, CurrentTime);
    if (m_bKeyboardGrabbed) XUngrabKeyboard(display, CurrentTime);
    for (std::unique_ptr<PopupWindow>& window : m_Windows)
      if (window) Destroy(*window);
    XSync(display, False);
  }

  PlatformRect ScreenArea() override {
    Display* display = m_pDisplay.get();
    const int screen = DefaultScreen(display);
    // Falls back to the whole default screen when no work area is published or its value is
    // unusable.
    PlatformRect area{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    // The desktop's work area leaves out panels and docks where there are any.
    const Atom workArea = XInternAtom(display, "_NET_WORKAREA", True);
    if (workArea == None) return area;
    const X11Property work = X11ReadProperty(display, m_Root, workArea, 4, false, XA_CARDINAL);
    if (work.data && work.type == XA_CARDINAL && work.format == 32 && work.count >= 4) {
      const long* values = reinterpret_cast<const long*>(work.data.get());
      // The property holds x, y, width and height for each desktop, and the first four are used.
      // For example, 0, 32, 1920, 1048 gives {0, 32, 1920, 1080}. A zero width or height keeps the
      // full screen.
      if (values[2] > 0 && values[3] > 0)
        area = {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[0] + values[2]),
                static_cast<int>(values[1] + values[3])};
    }
    return area;
  }

  bool HostToScreen(int& x, int& y) override {
    if (!m_Host) return false;
    // The host's window may already be gone.
    CX11ErrorTrap trap(m_pDisplay.get());
    int rootX = 0, rootY = 0;
    Window child = 0;
    const bool same = XTranslateCoordinates(m_pDisplay.get(), m_Host, m_Root, x, y, &rootX, &rootY, &child);
    // same is False when the host is on another screen than the root; both that case and a trapped
    // X error leave x and y unchanged.
    if (trap.Failed() || !same) return false;
    x = rootX;
    y = rootY;
    return true;
  }

  int OpenWindow(const PlatformRect& area) override {
    // An empty or inverted area makes no window.
    if (area.Width() <= 0 || area.Height() <= 0) return -1;
    Display* display = m_pDisplay.get();
    XSetWindowAttributes set{};
    set.override_redirect = True;
    set.save_under = True;
    // With no background, the server does not clear the window before the first Present paints it.
    set.background_pixmap = None;
    set.border_pixel = 0;
    set.event_mask = kWindowEventMask;
    const Window window = XCreateWindow(
        display, m_Root, area.left, area.top, static_cast<unsigned>(area.Width()),
        static_cast<unsigned>(area.Height()), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWSaveUnder | CWBackPixmap | CWBorderPixel | CWEventMask, &set);
    if (!window) return -1;
    // Compositing managers draw menus as menus (shadows, no animations).
    const Atom windowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom popupType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    XChangeProperty(display, window, windowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&popupType), 1);
    auto popup = std::make_unique<PopupWindow>();
    popup->window = window;
    popup->area = area;
    popup->target.reset(cairo_xlib_surface_create(display, window, DefaultVisual(display, DefaultScreen(display)),
                                                  area.Width(), area.Height()));
    // Mapped before TryGrabs, because X refuses a grab on a window that cannot be seen yet.
    XMapRaised(display, window);
    XFlush(display);
    m_Windows.push_back(std::move(popup));
    TryGrabs();
    // The id is the index in m_Windows. Closed slots stay in place as nulls, so ids are never
    // reused and earlier ids stay valid.
    return static_cast<int>(m_Windows.size()) - 1;
  }

  void CloseWindow(int id) override {
    PopupWindow* window = Find(id);
    if (!window) return;
    Destroy(*window);
    // The slot is emptied but not erased, which keeps later ids pointing at their windows.
    m_Windows[static_cast<size_t>(id)].reset();
    XFlush(m_pDisplay.get());
  }

  void Present(int id, cairo_surface_t* image) override {
    PopupWindow* window = Find(id);
    if (!window || !image) return;
    // The image is copied, so the caller may change or free its own image after the call.
    CairoSurfacePtr copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, window->area.Width(), window->area.Height()));
    {
      const CairoPtr cr(cairo_create(copy.get()));
      // SOURCE replaces pixels, alpha included, instead of blending them over the old contents.
      cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr.get(), image, 0, 0);
      cairo_paint(cr.get());
    }
    window->shown = std::move(copy);
    Repaint(*window, {0, 0, window->area.Width(), window->area.Height()});
  }

  bool WaitEvent(PopupEvent& event, int timeoutMs) override {
    using Clock = std::chrono::steady_clock;
    // A negative timeout never reaches the deadline checks below, so the loop then waits until an
    // event comes.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    Display* display = m_pDisplay.get();
    for (;;) {
      {
        // A pass for each look, none for the wait (X11ExitGate.h); once
        // the gate has closed, the menus give way.
        const CX11Pass pass;
        if (!pass) {
          event = PopupEvent{};
          event.type = EPopupEvent::kCancel;
          return true;
        }
        TryGrabs();
        // X events are read only until one PopupEvent is queued; the rest stay in Xlib's queue for
        // the next call.
        while (m_Pending.empty() && XPending(display) > 0) {
          XEvent xevent;
          XNextEvent(display, &xevent);
          Translate(xevent);
        }
        if (m_Pending.empty() && !m_bPointerGrabbed) PollPointer();
      }
      if (!m_Pending.empty()) {
        event = m_Pending.front();
        m_Pending.pop_front();
        return true;
      }
      // Under a pointer grab the wait is on the connection alone. Without one it wakes every
      // kPollIntervalMs to poll. For example, a 25 ms timeout with no grab waits 10, 10 and 5 ms,
      // then returns false.
      int waitMs = m_bPointerGrabbed ? -1 : kPollIntervalMs;
      if (timeoutMs >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        if (waitMs < 0 || left.count() < waitMs) waitMs = static_cast<int>(left.count());
      }
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, waitMs);
    }
  }

 private:
  // An id out of range or of a closed window gives null, and callers then do nothing.
  PopupWindow* Find(int id) {
    if (id < 0 || id >= static_cast<int>(m_Windows.size())) return nullptr;
    return m_Windows[static_cast<size_t>(id)].get();
  }

  PopupWindow* FindByWindow(Window xid) {
    for (std::unique_ptr<PopupWindow>& window : m_Windows)
      if (window && window->window == xid) return window.get();
    return nullptr;
  }

  // The grabs belong to the first window that is still open.
  Window GrabWindow() const {
    for (const std::unique_ptr<PopupWindow>& window : m_Windows)
      if (window) return window->window;
    return 0;
  }

  void Destroy(PopupWindow& window) {
    // The cairo surface is released before its drawable is destroyed.
    window.target.reset();
    window.unmappedByUs = true;
    if (m_bPointerGrabbed || m_bKeyboardGrabbed) {
      // Grabs end with their window; the next one takes them over.
      if (window.window == GrabWindow()) {
        if (m_bPointerGrabbed) XUngrabPointer(m_pDisplay.get(), CurrentTime);
        if (m_bKeyboardGrabbed) XUngrabKeyboard(m_pDisplay.get(), CurrentTime);
        m_bPointerGrabbed = m_bKeyboardGrabbed = false;
        // Polling starts again from a fresh baseline, so no movement from before the close is
        // reported.
        m_bPollStarted = false;
      }
    }
    XDestroyWindow(m_pDisplay.get(), window.window);
  }

  // Each grab is tried on its own, and a failure is simply retried on the next call.
  void TryGrabs() {
    Display* display = m_pDisplay.get();
    const Window grab = GrabWindow();
    if (!grab) return;
    if (!m_bPointerGrabbed)
      m_bPointerGrabbed = XGrabPointer(display, grab, False, kGrabPointerMask, GrabModeAsync, GrabModeAsync,
                                       None, None, CurrentTime) == GrabSuccess;
    if (!m_bKeyboardGrabbed)
      m_bKeyboardGrabbed = XGrabKeyboard(display, grab, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                           GrabSuccess;
  }

  // Pointer changes seen by polling, as the events a grab would report.
  void PollPointer() {
    Window root = 0, child = 0;
    int x = 0, y = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(m_pDisplay.get(), m_Root, &root, &child, &x, &y, &winX, &winY, &mask)) return;

    const long held = X11HeldButtonFlags(mask);
    const long modifiers = X11ModifierFlags(mask);
    // The first poll only records a baseline and reports nothing.
    if (!m_bPollStarted) {
      m_bPollStarted = true;
      m_nPollX = x;
      m_nPollY = y;
      m_nPollButtons = held;
      return;
    }
    PopupEvent event;
    event.x = x;
    event.y = y;
    if (x != m_nPollX || y != m_nPollY) {
      event.type = EPopupEvent::kMove;
      event.buttons = held | modifiers;
      m_Pending.push_back(event);
    }
    // Events are queued as move, then release, then press. For example, with Left held before and
    // none held now, released is Left, and the kRelease carries only the modifiers.
    const long pressed = held & ~m_nPollButtons;
    const long released = m_nPollButtons & ~held;
    if (released) {
      event.type = EPopupEvent::kRelease;
      event.buttons = held | modifiers;
      m_Pending.push_back(event);
    }
    if (pressed) {
      event.type = EPopupEvent::kPress;
      event.buttons = pressed | modifiers;
      m_Pending.push_back(event);
    }
    m_nPollX = x;
    m_nPollY = y;
    m_nPollButtons = held;
  }

  void Repaint(PopupWindow& window, const PlatformRect& area) {
    // Does nothing before the first Present, or after the window was destroyed.
    if (!window.target || !window.shown) return;
    {
      const CairoPtr cr(cairo_create(window.target.get()));
      cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr.get(), window.shown.get(), 0, 0);
      cairo_rectangle(cr.get(), area.left, area.top, area.Width(), area.Height());
      cairo_fill(cr.get());
    }
    // Flushes cairo's drawing to the connection and sends it to the server at once.
    cairo_surface_flush(window.target.get());
    XFlush(m_pDisplay.get());
  }

  void Translate(XEvent& xevent) {
    PopupEvent event;
    switch (xevent.type) {
      case Expose: {
        const XExposeEvent& e = xevent.xexpose;
        if (PopupWindow* window = FindByWindow(e.window))
          Repaint(*window, {e.x, e.y, e.x + e.width, e.y + e.height});
        break;
      }
      case ButtonPress:
      case ButtonRelease: {
        const XButtonEvent& e = xevent.xbutton;
        event.x = e.x_root;
        event.y = e.y_root;
        int axis = 1;
        float distance = 0;
        if (X11WheelStep(e.button, axis, distance)) {
          // Only presses on the vertical wheel are reported; wheel releases and horizontal steps
          // are dropped.
          if (xevent.type == ButtonRelease || axis != 1) break;
          event.type = EPopupEvent::kWheel;
          event.distance = distance;
        } else if (xevent.type == ButtonPress) {
          event.type = EPopupEvent::kPress;
          event.buttons = X11ButtonFlag(e.button) | X11ModifierFlags(e.state);
        } else {
          event.type = EPopupEvent::kRelease;
          // X reports the state from before the event, so the released button is removed. For
          // example, with Left and Right held and Left released, only Right remains.
          event.buttons = (X11HeldButtonFlags(e.state) & ~X11ButtonFlag(e.button)) | X11ModifierFlags(e.state);
        }
        m_Pending.push_back(event);
        break;
      }
      case MotionNotify: {
        X11TakeMotionBurst(m_pDisplay.get(), xevent);
        const XMotionEvent& e = xevent.xmotion;
        event.type = EPopupEvent::kMove;
        event.x = e.x_root;
        event.y = e.y_root;
        event.buttons = X11HeldButtonFlags(e.state) | X11ModifierFlags(e.state);
        m_Pending.push_back(event);
        break;
      }
      case KeyPress: {
        char text[8];
        KeySym keysym = NoSymbol;
        // Only the keysym is used. The text buffer is filled by XLookupString but never read.
        XLookupString(&xevent.xkey, text, sizeof text, &keysym, nullptr);
        event.type = EPopupEvent::kKey;
        event.key = X11TranslateKey(keysym, xevent.xkey.state);
        m_Pending.push_back(event);
        break;
      }
      case UnmapNotify:
        // Someone else took a menu off the screen: the menus give way.
        if (PopupWindow* window = FindByWindow(xevent.xunmap.window)) {
          if (!window->unmappedByUs) {
            event.type = EPopupEvent::kCancel;
            m_Pending.push_back(event);
          }
        }
        break;
      default:
        break;
    }
  }

  // Declared first so that it is destroyed after m_Windows, whose cairo surfaces use it.
  X11ConnectionPtr m_pDisplay;  // owned; closed last
  Window m_Root;
  Window m_Host;
  std::vector<std::unique_ptr<PopupWindow>> m_Windows;  // by id; null once closed
  // FIFO: PollPointer and Translate push events to the back, and WaitEvent takes them from the
  // front.
  std::deque<PopupEvent> m_Pending;
  bool m_bPointerGrabbed = false;
  bool m_bKeyboardGrabbed = false;
  bool m_bPollStarted = false;
  int m_nPollX = 0;
  int m_nPollY = 0;
  // The pointer position and held buttons at the last poll, used to find what changed since.
  long m_nPollButtons = 0;
};

}  // namespace

std::unique_ptr<CPlatformPopup> CreateX11Popup(void* hostWindow) {
  // Once the gate has closed, no connection is opened and no session is made.
  const CX11Pass pass;
  if (!pass) return nullptr;
  X11ConnectionPtr display = X11OpenConnection();
  if (!display) return nullptr;
  // The handle carries the X window id as a pointer-sized value.
  const Window host = static_cast<Window>(reinterpret_cast<uintptr_t>(hostWindow));
  return X11GatedPopup(std::make_unique<CX11Popup>(std::move(display), host));
}

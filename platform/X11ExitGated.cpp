// The window and the pop-up session behind the module's exit gate
// (X11ExitGate.h): each call that may reach Xlib runs inside a pass, and
// does nothing once the gate has closed.
#include <atomic>

#include "platform/PlatformPopup.h"
#include "platform/PlatformWindow.h"
#include "platform/X11ExitGate.h"

namespace {

template <typename Call>
void Through(Call call) {
  const CX11Pass pass;
  if (pass) call();
}

template <typename Result, typename Call>
Result Through(Result closed, Call call) {
  const CX11Pass pass;
  return pass ? call() : closed;
}

// What was left to the process's end: kept reachable, as the leak checker
// of the sanitizer build looks after the finalisers have run. Plain static
// data; a few windows and menus at most.
constexpr int kLeftSlots = 32;
void* g_Left[kLeftSlots];
std::atomic<int> g_nLeft{0};

// Destroys `owned` inside a pass; once the gate has closed, leaves it, its
// connection and its server resources to the process's end.
template <typename T>
void DestroyThrough(std::unique_ptr<T>& owned) {
  const CX11Pass pass;
  if (pass) {
    owned.reset();
    return;
  }
  const int slot = g_nLeft.fetch_add(1);
  T* left = owned.release();
  if (slot < kLeftSlots) g_Left[slot] = left;
}

class CGatedWindow final : public CPlatformWindow {
 public:
  explicit CGatedWindow(std::unique_ptr<CPlatformWindow> window) : m_pWindow(std::move(window)) {}
  ~CGatedWindow() override { DestroyThrough(m_pWindow); }

  bool NextEvent(PlatformEvent& event) override {
    return Through(false, [&] { return m_pWindow->NextEvent(event); });
  }
  bool WaitEvent(PlatformEvent& event, int timeoutMs) override { return m_pWindow->WaitEvent(event, timeoutMs); }
  void QueryPointer(int& x, int& y, long& buttons) override {
    buttons = 0;
    Through([&] { m_pWindow->QueryPointer(x, y, buttons); });
  }
  void Present(cairo_surface_t* backBuffer, const PlatformRect& area) override {
    Through([&] { m_pWindow->Present(backBuffer, area); });
  }
  void SetSize(int width, int height) override {
    Through([&] { m_pWindow->SetSize(width, height); });
  }
  void SetPosition(int x, int y) override {
    Through([&] { m_pWindow->SetPosition(x, y); });
  }
  PlatformRect GetFrame() const override { return m_pWindow->GetFrame(); }
  void SetCursor(int cursorType) override {
    Through([&] { m_pWindow->SetCursor(cursorType); });
  }
  void SetKeyInput(bool wanted) override { m_pWindow->SetKeyInput(wanted); }
  void ForwardKey(const PlatformEvent& event) override {
    Through([&] { m_pWindow->ForwardKey(event); });
  }
  void SetClipboardText(const std::string& text) override {
    Through([&] { m_pWindow->SetClipboardText(text); });
  }
  void RequestClipboardText() override {
    Through([&] { m_pWindow->RequestClipboardText(); });
  }
  void SetDropTarget(bool wanted) override {
    Through([&] { m_pWindow->SetDropTarget(wanted); });
  }
  bool IsAlive() const override { return m_pWindow->IsAlive(); }
  bool SyncAlive() override {
    return Through(m_pWindow->IsAlive(), [&] { return m_pWindow->SyncAlive(); });
  }
  int DoubleClickTime() const override { return m_pWindow->DoubleClickTime(); }

 private:
  std::unique_ptr<CPlatformWindow> m_pWindow;
};

class CGatedPopup final : public CPlatformPopup {
 public:
  explicit CGatedPopup(std::unique_ptr<CPlatformPopup> popup) : m_pPopup(std::move(popup)) {}
  ~CGatedPopup() override { DestroyThrough(m_pPopup); }

  PlatformRect ScreenArea() override {
    return Through(PlatformRect{}, [&] { return m_pPopup->ScreenArea(); });
  }
  bool HostToScreen(int& x, int& y) override {
    return Through(false, [&] { return m_pPopup->HostToScreen(x, y); });
  }
  int OpenWindow(const PlatformRect& area) override {
    return Through(-1, [&] { return m_pPopup->OpenWindow(area); });
  }
  void CloseWindow(int id) override {
    Through([&] { m_pPopup->CloseWindow(id); });
  }
  void Present(int id, cairo_surface_t* image) override {
    Through([&] { m_pPopup->Present(id, image); });
  }
  bool WaitEvent(PopupEvent& event, int timeoutMs) override { return m_pPopup->WaitEvent(event, timeoutMs); }

 private:
  std::unique_ptr<CPlatformPopup> m_pPopup;
};

}  // namespace

std::unique_ptr<CPlatformWindow> X11GatedWindow(std::unique_ptr<CPlatformWindow> window) {
  if (!window) return nullptr;
  return std::make_unique<CGatedWindow>(std::move(window));
}

std::unique_ptr<CPlatformPopup> X11GatedPopup(std::unique_ptr<CPlatformPopup> popup) {
  if (!popup) return nullptr;
  return std::make_unique<CGatedPopup>(std::move(popup));
}

// A host that quits in a hurry, for HostExitTest: it loads a plug-in module,
// opens instances in the quality mode "Maximum", plays paced audio through
// them on an audio thread of its own and keeps moving band gains, so that
// the effects' idle workers design kernels, and then ends the process
// without closing anything.
//
//   qvx_exiting_host MODULE INSTANCES return|exit MS
//     returns from main (or calls exit) after MS milliseconds of edits;
//   qvx_exiting_host MODULE INSTANCES teardown MS
//     a new quality rating arrives on the audio thread between two states
//     (a typed value, snapped by the effect); after MS milliseconds of edits
//     the host stops its audio, takes down its engine and then suspends and
//     closes every instance, keeping the module loaded, and returns from
//     main: any call into the host from then on faults, as a host's
//     handler does whose engine is gone;
//   qvx_exiting_host MODULE INSTANCES editor MS DISPLAY [EDITORS [HOLD_MS]]
//     opens the first EDITORS (1) instances' editors, each in a window of
//     its own on DISPLAY, idles them and the windows every 10 ms, prints
//     "ready" once MS milliseconds have passed and goes on until the X
//     server goes away: Xlib's fatal I/O handler then ends the process
//     (exit code 1);
//   qvx_exiting_host MODULE INSTANCES editor-quiet MS DISPLAY [EDITORS [HOLD_MS]]
//     the same, but once ready the host neither idles the editors nor reads
//     its own connection: only the editors' own threads meet the server's
//     end, and one of them exits;
//   qvx_exiting_host MODULE INSTANCES editor-return|editor-exit MS DISPLAY [EDITORS [HOLD_MS]]
//     with the editors open and idled as above, returns from main once
//     ready, or has a thread of its own call exit then while its
//     user-interface thread goes on idling the editors and audio plays;
//   qvx_exiting_host MODULE INSTANCES menu-exit MS DISPLAY [EDITORS [HOLD_MS]]
//     as editor-exit, with the first editor's quality menu open (clicked
//     open on its back panel); "ready" waits for the menu (exit code 3
//     when none showed).
//
// HOLD_MS: Xlib's finaliser (run by the exit) holds the exiting thread that
// long once it has freed Xlib's global locks, as a busy machine may.
//
// Everything the audio thread and the effects' callbacks touch is plain
// static data, so that this program's own exit destroys nothing under them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "vst/VstInterface.h"
#include "vst/VstStructures.h"

namespace {

constexpr int kMaxInstances = 8;
constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

AEffect* g_Effects[kMaxInstances];
std::atomic<int> g_nEffects{0};
int g_nQuality = -1;  // the "Quality Mode Rating" parameter
int g_nGains = 0;     // parameters 0 .. g_nGains - 1 are band gains ("Gain ...")
float g_In[2][kBlock], g_Out[2][kBlock];
thread_local bool t_bAudioThread = false;
std::atomic<bool> g_bTypeOnAudio{false}, g_bStopAudio{false}, g_bAudioStopped{false}, g_bEngineGone{false};
int g_nHoldMs = 0;
Display* g_pDisplay = nullptr;  // the host's connection, kept to the end

VstIntPtr Callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  if (g_bEngineGone.load()) std::abort();
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterGetCurrentProcessLevel:
      return t_bAudioThread ? kVstProcessLevelRealtime : kVstProcessLevelUser;
    case audioMasterGetSampleRate:
      return static_cast<VstIntPtr>(kRate);
    case audioMasterGetBlockSize:
      return kBlock;
    case audioMasterIOChanged:
      return 1;
    default:
      return 0;
  }
}

VstIntPtr Dispatch(AEffect* fx, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
  return fx->dispatcher(fx, opcode, index, value, ptr, opt);
}

void FindParameters(AEffect* fx) {
  for (int i = 0; i < fx->numParams; ++i) {
    char name[64] = "";
    Dispatch(fx, effGetParamName, i, 0, name);
    if (std::strcmp(name, "Quality Mode Rating") == 0) g_nQuality = i;
    if (std::strncmp(name, "Gain ", 5) == 0 && g_nGains == i) g_nGains = i + 1;
  }
}

// Real-time blocks through every instance, one block's time apart.
void PlayAudio() {
  t_bAudioThread = true;
  float* ins[2] = {g_In[0], g_In[1]};
  float* outs[2] = {g_Out[0], g_Out[1]};
  uint32_t noise = 1;
  auto next = std::chrono::steady_clock::now();
  while (!g_bStopAudio.load()) {
    if (g_bTypeOnAudio.exchange(false))
      for (int n = 0; n < g_nEffects.load(); ++n) g_Effects[n]->setParameter(g_Effects[n], g_nQuality, 0.0701f);
    for (float* channel : ins)
      for (int i = 0; i < kBlock; ++i)
        channel[i] = static_cast<float>((noise = noise * 1664525u + 1013904223u) >> 8) * 3e-8f;
    for (int n = 0; n < g_nEffects.load(); ++n) g_Effects[n]->processReplacing(g_Effects[n], ins, outs, kBlock);
    next += std::chrono::microseconds(static_cast<long>(kBlock * 1e6 / kRate));
    std::this_thread::sleep_until(next);
  }
  g_bAudioStopped.store(true);
}

// One band gain of every instance to a new value; `step` picks which.
void MoveGains(int step) {
  if (g_nGains == 0) return;
  const int band = (step * 7) % g_nGains;
  const float value = static_cast<float>((step * 37) % 101) / 100.0f;
  for (int n = 0; n < g_nEffects.load(); ++n) g_Effects[n]->setParameter(g_Effects[n], band, value);
}

// A click of the first mouse button at (x, y) on the screen: in the first
// editor, whose window and host window lie at the screen's origin.
void Click(Display* display, int x, int y) {
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
}

// The screen's pixels in an area, as bytes.
std::string ScreenPixels(Display* display, int x, int y, int width, int height) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return {};
  std::string pixels(image->data, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height));
  XDestroyImage(image);
  return pixels;
}

// Whether a menu shows: a mapped window on the screen's root that no window
// manager may manage (the editors lie inside this host's windows).
bool MenuShown(Display* display) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
  bool shown = false;
  for (unsigned int i = 0; i < count && !shown; ++i) {
    XWindowAttributes attributes{};
    shown = XGetWindowAttributes(display, children[i], &attributes) && attributes.override_redirect &&
            attributes.map_state == IsViewable;
  }
  if (children) XFree(children);
  return shown;
}

// Opens the first `editors` instances' editors, each in a window of this
// host's, and idles them and the windows until the X server goes away, or
// ends the process as `way` says; false when an editor could not be opened.
bool RunEditors(int editors, const char* way, int readyMs) {
  // As most hosts: a write to a server that went away fails, and Xlib's
  // fatal handler ends the process, not the signal.
  signal(SIGPIPE, SIG_IGN);
  g_pDisplay = XOpenDisplay(nullptr);
  Display* const display = g_pDisplay;
  if (!display) return false;
  // A menu window may go between the look at the screen and the question
  // about it.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  for (int n = 0; n < editors; ++n) {
    // Side by side: a window wholly covered draws nothing.
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), (n % 2) * 620, (n / 2) * 380, 600, 360, 0, 0, 0);
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    XMapWindow(display, window);
    XSync(display, False);
    if (Dispatch(g_Effects[n], effEditOpen, 0, 0, reinterpret_cast<void*>(window)) == 0) return false;
  }
  const auto start = std::chrono::steady_clock::now();
  const bool menu = std::strcmp(way, "menu-exit") == 0;
  // The menu's steps: the flip button (top right) once its text shows and
  // holds still, the back panel's quality menu once that text changed, and
  // that menu again while none shows.
  enum { kFlip, kAwaitFlip, kOpenMenu, kMenuShown } menuStep = kFlip;
  std::string flipText;
  auto lastLook = start, lastClick = start;
  bool ready = false;
  for (int step = 0;; ++step) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    for (int n = 0; n < editors; ++n) Dispatch(g_Effects[n], effEditIdle);
    MoveGains(step);
    const auto now = std::chrono::steady_clock::now();
    const auto elapsed = now - start;
    if (menu && menuStep == kFlip && now - lastLook >= std::chrono::milliseconds(200)) {
      const std::string text = ScreenPixels(display, 390, 0, 110, 25);
      const bool drawn = text.find_first_not_of(text.substr(0, 4)) != std::string::npos;
      if (drawn && text == flipText) {
        Click(display, 450, 12);
        menuStep = kAwaitFlip;
      }
      flipText = text;
      lastLook = now;
    } else if (menu && menuStep == kAwaitFlip && ScreenPixels(display, 390, 0, 110, 25) != flipText) {
      menuStep = kOpenMenu;
      lastClick = now - std::chrono::seconds(1);
    } else if (menu && menuStep == kOpenMenu) {
      if (MenuShown(display)) {
        menuStep = kMenuShown;
      } else if (now - lastClick >= std::chrono::seconds(3)) {
        Click(display, 300, 113);
        lastClick = now;
      }
    }
    const bool menuReady = !menu || menuStep == kMenuShown;
    if (!menuReady && elapsed >= std::chrono::seconds(30)) std::_Exit(3);
    if (!ready && menuReady && elapsed >= std::chrono::milliseconds(readyMs)) {
      ready = true;
      std::printf("ready\n");
      std::fflush(stdout);
      if (std::strcmp(way, "editor-return") == 0) return true;
      if (std::strcmp(way, "editor-exit") == 0 || menu) std::thread([] { std::exit(0); }).detach();
      if (std::strcmp(way, "editor-quiet") == 0)
        for (;;) pause();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

// For the thread checker's build: cairo hands its freed objects from thread
// to thread through pools synchronised by atomic operations it cannot see
// (the library is not instrumented), so two editors drawing at once read as
// racing inside cairo.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions() {
  return "race:libcairo.so\n";
}

// Stands in for Xlib's finaliser, which libX11 calls through its procedure
// linkage table: frees what the library's own frees, then holds the exiting
// thread.
extern "C" __attribute__((visibility("default"))) Status XFreeThreads(void) {
  static const auto s_Real = reinterpret_cast<Status (*)(void)>(dlsym(RTLD_NEXT, "XFreeThreads"));
  const Status status = s_Real ? s_Real() : 1;
  const timespec hold{g_nHoldMs / 1000, (g_nHoldMs % 1000) * 1000000L};
  if (g_nHoldMs > 0) nanosleep(&hold, nullptr);
  return status;
}

int main(int argc, char** argv) {
  if (argc < 5 || argc > 8) {
    std::fprintf(stderr, "usage: %s MODULE INSTANCES WAY MS [DISPLAY [EDITORS [HOLD_MS]]]\n", argv[0]);
    return 2;
  }
  // The display the plug-in's editor connects to as well.
  if (argc >= 6) setenv("DISPLAY", argv[5], 1);
  const int editors = argc >= 7 ? std::atoi(argv[6]) : 1;
  if (argc == 8) g_nHoldMs = std::atoi(argv[7]);
  const int instances = std::atoi(argv[2]);
  const char* way = argv[3];
  const int ms = std::atoi(argv[4]);
  if (instances < 1 || instances > kMaxInstances || editors < 1 || editors > instances) return 2;
  void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  auto entry = module ? reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(module, "VSTPluginMain")) : nullptr;
  if (!entry) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 2;
  }
  for (int n = 0; n < instances; ++n) {
    AEffect* fx = entry(&Callback);
    if (!fx) return 2;
    Dispatch(fx, effOpen);
    Dispatch(fx, effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    Dispatch(fx, effSetBlockSize, 0, kBlock);
    if (n == 0) FindParameters(fx);
    if (g_nQuality < 0) return 2;
    // "Maximum", applied at the resume while no audio has come yet.
    fx->setParameter(fx, g_nQuality, 80.0f / 999.0f);
    Dispatch(fx, effMainsChanged, 0, 1);
    g_Effects[n] = fx;
    g_nEffects.store(n + 1);
  }
  const bool teardown = std::strcmp(way, "teardown") == 0;
  g_bTypeOnAudio.store(teardown);
  std::thread(PlayAudio).detach();
  while (g_bTypeOnAudio.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (std::strncmp(way, "editor", 6) == 0 || std::strcmp(way, "menu-exit") == 0)
    return RunEditors(editors, way, ms) ? 0 : 2;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (int step = 0; step == 0 || std::chrono::steady_clock::now() < end; ++step) {
    MoveGains(step);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (std::strcmp(way, "exit") == 0) std::exit(0);
  if (teardown) {
    g_bStopAudio.store(true);
    while (!g_bAudioStopped.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_bEngineGone.store(true);
    for (int n = 0; n < g_nEffects.load(); ++n) {
      Dispatch(g_Effects[n], effMainsChanged, 0, 0);
      Dispatch(g_Effects[n], effClose);
    }
  }
  return 0;
}

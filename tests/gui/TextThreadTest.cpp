// Text from several threads at once, as editors draw in one host (the host's
// thread, each frame's idle thread, menus' threads). Cairo 1.16's font cache
// aborts when two threads are in its font calls at once, and a font a Cairo
// state holds is dropped inside Cairo at the restore. So the program wraps
// Cairo's font and text calls at link time (CMakeLists.txt) and counts the
// threads holding a font: from its selection up to the restore that drops
// it. Each wrapped text call and each such restore keeps its thread there a
// moment, so that any way for a second thread to come in is taken.
#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"

extern "C" {
void __real_cairo_set_font_face(cairo_t* cr, cairo_font_face_t* face);
void __real_cairo_set_font_size(cairo_t* cr, double size);
void __real_cairo_set_font_options(cairo_t* cr, const cairo_font_options_t* options);
void __real_cairo_text_extents(cairo_t* cr, const char* utf8, cairo_text_extents_t* extents);
void __real_cairo_show_text(cairo_t* cr, const char* utf8);
void __real_cairo_restore(cairo_t* cr);
}

namespace {

std::atomic<int> g_nInside{0};  // threads holding a font now
std::atomic<int> g_nMostInside{0};
std::atomic<long> g_nShown{0};
thread_local cairo_t* t_pFontOn = nullptr;  // the Cairo context holding this thread's font

void Enter(cairo_t* cr) {
  if (t_pFontOn) return;
  t_pFontOn = cr;
  const int inside = g_nInside.fetch_add(1) + 1;
  int most = g_nMostInside.load();
  while (inside > most && !g_nMostInside.compare_exchange_weak(most, inside)) {
  }
}

void Linger() { std::this_thread::sleep_for(std::chrono::microseconds(300)); }

}  // namespace

extern "C" {
void __wrap_cairo_set_font_face(cairo_t* cr, cairo_font_face_t* face) {
  Enter(cr);
  __real_cairo_set_font_face(cr, face);
}
void __wrap_cairo_set_font_size(cairo_t* cr, double size) {
  Enter(cr);
  __real_cairo_set_font_size(cr, size);
}
void __wrap_cairo_set_font_options(cairo_t* cr, const cairo_font_options_t* options) {
  Enter(cr);
  __real_cairo_set_font_options(cr, options);
}
void __wrap_cairo_text_extents(cairo_t* cr, const char* utf8, cairo_text_extents_t* extents) {
  Enter(cr);
  Linger();
  __real_cairo_text_extents(cr, utf8, extents);
}
void __wrap_cairo_show_text(cairo_t* cr, const char* utf8) {
  Enter(cr);
  g_nShown.fetch_add(1);
  Linger();
  __real_cairo_show_text(cr, utf8);
}
void __wrap_cairo_restore(cairo_t* cr) {
  if (t_pFontOn != cr) return __real_cairo_restore(cr);
  Linger();
  __real_cairo_restore(cr);
  t_pFontOn = nullptr;
  g_nInside.fetch_sub(1);
}
}

// For the thread checker's build: cairo hands its freed objects from thread
// to thread through pools synchronised by atomic operations it cannot see
// (the library is not instrumented).
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions() {
  return "race:libcairo.so\n";
}

namespace {

TEST(TextThreadTest, OneThreadAtATimeHoldsAFontInCairo) {
  // Each thread draws as its own editor would: window-like contexts and
  // off-screen ones (the analysers' labels), in different fonts.
  constexpr int kThreads = 4;
  constexpr int kRounds = 12;
  const CFont fonts[kThreads] = {kFontNormal, kFontVeryBig, kFontSymbol, kFontSmall};
  const char* const text = "Hamburgefonstiv 1.5 kHz";
  long alone[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    TestSurface target(200, 40);
    target.context()->setFont(fonts[i]);
    alone[i] = target.context()->getStringWidth(text);
    ASSERT_GT(alone[i], 0);
  }
  g_nShown = 0;
  g_nMostInside = 0;

  std::atomic<int> ready{0};
  std::atomic<long> wrongWidths{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      TestSurface window(200, 40);
      std::unique_ptr<COffscreenContext, void (*)(COffscreenContext*)> offscreen(
          new COffscreenContext(nullptr, 200, 40, kWhiteCColor), [](COffscreenContext* c) { c->forget(); });
      CDrawContext* context = (i % 2) ? offscreen.get() : window.context();
      context->setFont(fonts[i]);
      context->setFontColor(kBlackCColor);
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        if (context->getStringWidth(text) != alone[i]) wrongWidths.fetch_add(1);
        context->drawString(text, CRect(0, 0, 200, 40));
      }
    });
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(g_nMostInside.load(), 1) << "two threads held a font in Cairo at once";
  EXPECT_EQ(g_nInside.load(), 0) << "a font was never restored away";
  EXPECT_EQ(g_nShown.load(), 1L * kThreads * kRounds) << "strings drawn";
  EXPECT_EQ(wrongWidths.load(), 0);
}

}  // namespace

// The text window over a 10 MB text of 200,000 lines (a 13-pixel monospaced face), headless:
// - redrawing the whole 1920 x 1080 window shown from line 100,000, with a highlight word,
//   beside the same visible lines drawn through cairo alone into a picture of that size (the
//   background filled, each line's text shown, the word's matches on their own background);
// - a keystroke typed at line 100,000 with word wrap on, through the window's key handling and
//   the repaint it asks for, in the full-screen window and in an 800 x 600 one. Beside it the
//   same keystroke given to the editing engine alone, and cairo alone drawing the line it
//   changes into a picture of the window's size;
// - 1, 10 and 100 lines of a window 100 lines high invalidated and repainted, beside cairo alone
//   filling and drawing the same lines.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/cairopeer.h"
#include "bench/ratio.h"
#include "bench/windowbench.h"
#include "platform/gui/dc.h"
#include "platform/gui/message.h"
#include "window/editing/caret.h"
#include "window/editing/commands.h"
#include "window/editing/textwin.h"
#include "window/system/events/codes.h"
#include "window/system/events/event.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"

namespace {

constexpr int32_t lineCount = 200000;
constexpr size_t lineLength = 50;
constexpr int32_t shownFrom = 100000;
constexpr int32_t screenWide = 1920;
constexpr int32_t screenHigh = 1080;
constexpr double fontSize = 13;
constexpr const char* face = "DejaVu Sans Mono";
constexpr const char* hilite = "window";

const std::vector<std::string>& lines() {
    static const std::vector<std::string> made = bench::WordTexts(lineCount, lineLength);
    return made;
}

TPtr<CApplication> app;
TPtr<CFont> font;

// A text window over the whole text, open and active, its caret on line shownFrom.
TPtr<CTextWindow> openWindow(int32_t wide, int32_t high, bool wrap) {
    TPtr<CStrList> list = new CStrList;
    for (const std::string& line : lines()) list->StrInsert(line.c_str(), atTail);
    list->SetWrap(wrap);
    TPtr<CTextWindow> window =
        new CTextWindow(app.Ptr(), new CRect(0, 0, wide, high), WDW_POPUP, list, "bench", true);
    window->SetFont(font, false);
    window->Open();
    CEvent::Send(window.Ptr(), window.Ptr(), WDE_ACTIVATE, nullptr, 0);
    window->TopLine(shownFrom);
    window->Editor()->TopLine(shownFrom);
    window->Editor()->Where(0, 0);
    window->PlaceCaret();
    bench::Pump();
    return window;
}

// The whole window invalidated and painted.
void TextWindowRedraw(benchmark::State& state) {
    TPtr<CTextWindow> window = openWindow(screenWide, screenHigh, false);
    window->SetHiliteWord(hilite);
    for (auto _ : state) {
        window->Invalidate(TPtr<CRect>(), true);
        window->UpdateWindow();
    }
    window->Close();
}

// The visible lines: the background filled, each line shown, the highlight word's matches
// drawn again on a background of their own.
void CairoRedraw(benchmark::State& state) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, screenWide, screenHigh);
    cairo_t* cr = cairo_create(surface);
    cairo_scaled_font_t* scaled = bench::ScaledFont(face, fontSize);
    cairo_set_scaled_font(cr, scaled);
    cairo_font_extents_t e;
    cairo_scaled_font_extents(scaled, &e);
    const int32_t high = int32_t(e.height);
    const std::string word = hilite;
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (int32_t row = 0; row * high < screenHigh; ++row) {
            const std::string& line = lines()[size_t(shownFrom - 1 + row)];
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, 4, row * high + e.ascent);
            cairo_show_text(cr, line.c_str());
            for (size_t at = line.find(word); at != std::string::npos;
                 at = line.find(word, at + word.size())) {
                cairo_text_extents_t before;
                cairo_text_extents(cr, line.substr(0, at).c_str(), &before);
                cairo_set_source_rgb(cr, 1, 1, 0);
                cairo_rectangle(cr, 4 + before.x_advance, row * high, 6.0 * word.size(), high);
                cairo_fill(cr);
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_move_to(cr, 4 + before.x_advance, row * high + e.ascent);
                cairo_show_text(cr, word.c_str());
            }
        }
        cairo_surface_flush(surface);
    }
    cairo_scaled_font_destroy(scaled);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The key 'k' typed; every 50th keystroke also goes to the start of the next line, so that
// the line stays shorter than the editor's longest line.
bool typeKey(CTextWindow* window) {
    return CEvent::Send(window, window, 0, WDE_KEYDOWN, nullptr, 0, 0, 'k', 0, 0,
                        TPtr<CRect>(new CRect(0, 0, 0, 0)));
}

const std::string& nextLine() {
    static const std::string move =
        std::string(1, char(ED_DOWNLINE)) + std::string(1, char(ED_FIRSTINLINE));
    return move;
}

// Argument: 0 the full-screen window, 1 an 800 x 600 one. Word wrap on.
void TextWindowKeystroke(benchmark::State& state) {
    TPtr<CTextWindow> window =
        state.range(0) == 0 ? openWindow(screenWide, screenHigh, true) : openWindow(800, 600, true);
    int32_t typed = 0;
    for (auto _ : state) {
        typeKey(window.Ptr());
        if (++typed % 50 == 0) window->Edit(nextLine().c_str());
        bench::Pump();
    }
    window->Close();
}

// The same keystrokes given to the window's editing engine alone: no key handling, no repaint.
void EditorKeystroke(benchmark::State& state) {
    TPtr<CTextWindow> window = openWindow(800, 600, true);
    TPtr<CEditor> editor = window->Editor();
    int32_t typed = 0;
    for (auto _ : state) {
        std::string input = ++typed % 50 == 0 ? "k" + nextLine() : "k";
        editor->Edit(input.data(), editor->TopLine(), 40);
    }
    window->Close();
}

// The lines [0, count) of the window invalidated and painted; the window is 100 lines high.
void TextWindowLines(benchmark::State& state) {
    const auto count = int32_t(state.range(0));
    TPtr<CTextWindow> window = openWindow(screenWide, 1600, true);
    const int32_t high = window->GetFont()->GetTextHigh();
    for (auto _ : state) {
        window->Invalidate(new CRect(0, 0, screenWide, count * high), true);
        window->UpdateWindow();
    }
    window->Close();
}

// Cairo alone: the background of lines [0, count) filled and each line shown, into a picture
// wide x high, the part drawn flushed.
void cairoLines(benchmark::State& state, int32_t wide, int32_t high, int32_t count) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, wide, high);
    cairo_t* cr = cairo_create(surface);
    cairo_scaled_font_t* scaled = bench::ScaledFont(face, fontSize);
    cairo_set_scaled_font(cr, scaled);
    cairo_font_extents_t e;
    cairo_scaled_font_extents(scaled, &e);
    const auto line = int32_t(e.height);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 0, 0, wide, count * line);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int32_t row = 0; row < count; ++row) {
            cairo_move_to(cr, 4, row * line + e.ascent);
            cairo_show_text(cr, lines()[size_t(shownFrom - 1 + row)].c_str());
        }
        cairo_surface_mark_dirty_rectangle(surface, 0, 0, wide, count * line);
        cairo_surface_flush(surface);
    }
    cairo_scaled_font_destroy(scaled);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void CairoLines(benchmark::State& state) {
    cairoLines(state, screenWide, 1600, int32_t(state.range(0)));
}

// The line a keystroke changes: argument 0 full screen, 1 an 800 x 600 picture.
void CairoKeystrokeLine(benchmark::State& state) {
    if (state.range(0) == 0) {
        cairoLines(state, screenWide, screenHigh, 1);
    } else {
        cairoLines(state, 800, 600, 1);
    }
}

BENCHMARK(TextWindowRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(CairoRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(TextWindowKeystroke)->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(EditorKeystroke)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(CairoKeystrokeLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextWindowLines)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(CairoLines)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Headless, on a screen the size of the window.
    unsetenv("DISPLAY");
    setenv("TOLVANE_SCREEN", "1920x1080", 1);
    CEvent::Initialize();
    CSystem::CreateInstance();
    CCaret::CreateInstance();
    app = new bench::anApplication;
    font = new CFont;
    if (!app->InitInstance() || !font->Open(nullptr, face, 0, 0, uint16_t(fontSize), false)) {
        return 1;
    }
    app->SetCmdShow(gui::SW_SHOW);
    const int result = bench::RunWithRatios(
        argc, argv,
        {{"TextWindowRedraw", "CairoRedraw"},
         {"TextWindowKeystroke/0/iterations:1000", "EditorKeystroke/iterations:1000"},
         {"TextWindowKeystroke/1/iterations:1000", "EditorKeystroke/iterations:1000"},
         {"TextWindowKeystroke/0/iterations:1000", "CairoKeystrokeLine/0"},
         {"TextWindowKeystroke/1/iterations:1000", "CairoKeystrokeLine/1"},
         {"TextWindowLines/1", "CairoLines/1"},
         {"TextWindowLines/10", "CairoLines/10"},
         {"TextWindowLines/100", "CairoLines/100"}});
    font = nullptr;
    app->TermInstance();
    app = nullptr;
    CCaret::DeleteInstance();
    CSystem::DeleteInstance();
    gui::ShutdownDrawing();
    return result;
}

// The text window's mouse at column 1000 of a 1023-byte line, in a 1000 x 600 window with a
// font 10 pixels high: a click that puts the caret there (press and release, the hit test and
// the caret's placement), and one tick of mouse marking that moves the mark's end there and
// repaints the window. Beside them, the font measuring the 1000 characters before the column
// once: the least a hit test at that column can cost.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ratio.h"
#include "bench/windowbench.h"
#include "platform/gui/dc.h"
#include "platform/gui/driver.h"
#include "platform/gui/message.h"
#include "window/editing/caret.h"
#include "window/editing/textwin.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"

namespace {

constexpr int32_t lineLength = 1023;
constexpr int32_t column = 1000;

std::string longLine() {
    std::string line;
    while (int32_t(line.size()) < lineLength)
        line += "word" + std::to_string(line.size() % 10) + " ";
    line.resize(size_t(lineLength));
    return line;
}

TPtr<CFont> lineFont() {
    for (uint16_t size = 6; size < 14; ++size) {
        TPtr<CFont> font = new CFont;
        if (font->Open(nullptr, "DejaVu Sans Mono", 0, 0, size, false) &&
            font->GetTextHigh() >= 10) {
            return font;
        }
    }
    return TPtr<CFont>();
}

// An open text window over a long line, scrolled so that the column is in view.
class Bench {
public:
    bool open() {
        CEvent::Initialize();
        CSystem::CreateInstance();
        CCaret::CreateInstance();
        app = new bench::anApplication;
        font = lineFont();
        if (!app->InitInstance() || !font) return false;
        app->SetDefaultFont(font);
        app->SetCmdShow(gui::SW_SHOW);
        TPtr<CStrList> lines = new CStrList();
        lines->StrInsert("first line", atTail);
        lines->StrInsert(line.c_str(), atTail);
        lines->StrInsert("last line", atTail);
        text = new CTextWindow(app, new CRect(0, 0, 1000, 600), WDW_POPUP, "text");
        text->SetList(lines);
        text->SetFont(font, false);
        if (!text->Open()) return false;
        CEvent::Send(text.Ptr(), text.Ptr(), WDE_ACTIVATE, nullptr, 0);
        text->Where(new CPoint(column + 1, 2));
        text->Edit(char(ED_LEFTCHAR));
        bench::Pump();
        return text->GetLeftCol() > 0;
    }
    void close() {
        text->Close();
        text = nullptr;
        bench::Pump();
        app->TermInstance();
        app = nullptr;
        CCaret::DeleteInstance();
        CSystem::DeleteInstance();
    }

    // The screen point over the left part of the character at the column of line 2.
    TPtr<CPoint> at(int32_t col) {
        const int32_t from = text->GetLeftCol();
        TPtr<CPoint> point = new CPoint(
            CTextWindow::kMargin + 1 + font->GetTextWide(line.c_str() + from, int16_t(col - from)),
            15);
        text->ClientToScreen(point);
        return point;
    }
    void send(uint32_t what, TPtr<CPoint> point) {
        CEvent::Send(text.Ptr(), text.Ptr(), 0, what, nullptr, 0, 0, 0, 0, 0,
                     TPtr<CRect>(new CRect(point->X(), point->Y(), 0, 0)));
    }

    std::string line = longLine();
    TPtr<CApplication> app;
    TPtr<CFont> font;
    TPtr<CTextWindow> text;
};

void TextCaretPlacement(benchmark::State& state) {
    Bench bench;
    if (!bench.open()) {
        state.SkipWithError("no window");
        return;
    }
    const TPtr<CPoint> target = bench.at(column);
    for (auto _ : state) {
        bench.send(WDE_LMBDOWN, target);
        bench.send(WDE_LMBUP, target);
    }
    if (bench.text->Where()->X() != column) state.SkipWithError("the caret went elsewhere");
    bench.close();
}

void TextMarkingTick(benchmark::State& state) {
    Bench bench;
    if (!bench.open()) {
        state.SkipWithError("no window");
        return;
    }
    bench.send(WDE_LMBDOWN, bench.at(column - 20));
    const TPtr<CPoint> ends[] = {bench.at(column), bench.at(column + 1)};
    int32_t n = 0;
    for (auto _ : state) {
        bench.send(WDE_TEXTMOUSETIME, ends[n++ & 1]);
        bench::Pump();
    }
    bench.send(WDE_LMBUP, ends[0]);
    bench.close();
}

void MeasurePrefix(benchmark::State& state) {
    TPtr<CFont> font = lineFont();
    const std::string line = longLine();
    for (auto _ : state) benchmark::DoNotOptimize(font->GetTextWide(line.c_str(), column));
}

BENCHMARK(TextCaretPlacement)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextMarkingTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeasurePrefix)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const int result = bench::RunWithRatios(
        argc, argv,
        {{"TextCaretPlacement", "MeasurePrefix"}, {"TextMarkingTick", "MeasurePrefix"}});
    gui::ShutdownDrawing();
    return result;
}

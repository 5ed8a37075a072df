// The word-wrap model under typing: a 10 MB text of 200,000 lines, one character typed at the
// start of a line at the top, the middle and the end of the text, then the model rewrapped from
// that line and the 40 display lines of a page read from it, with wrap off and on (a 13-pixel
// sans face, 600 pixels wide). Beside it the same keystroke on a plain vector of lines. Also a
// line split off at the top (every later line renumbered) and the whole text wrapped at once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ratio.h"
#include "bench/words.h"
#include "platform/gui/dc.h"
#include "window/editing/wrap.h"

namespace {

constexpr int32_t lineCount = 200000;
constexpr size_t lineLength = 50;
constexpr int32_t pageRows = 40;
constexpr int32_t wide = 600;
constexpr int64_t keystrokes = 900;

const std::vector<std::string>& lines() {
    static const std::vector<std::string> made = bench::WordTexts(lineCount, lineLength);
    return made;
}

TPtr<CStrList> rawList() {
    TPtr<CStrList> list = new CStrList;
    for (const std::string& line : lines()) list->StrInsert(line.c_str(), atTail);
    return list;
}

TPtr<CWrapText> model(bool wrap) {
    TPtr<CFont> font = new CFont;
    font->Open(nullptr, "DejaVu Sans", 0, 0, 13, false);
    TPtr<CWrapText> text = new CWrapText;
    text->SetFont(font);
    text->SetWide(wide);
    text->SetList(rawList());
    text->Wrap(wrap);
    return text;
}

int32_t lineAt(int64_t where) { return where == 0 ? 1 : where == 1 ? lineCount / 2 : lineCount; }

// Arguments: where (0 top, 1 middle, 2 end), wrap (0 off, 1 on).
void WrapKeystroke(benchmark::State& state) {
    TPtr<CWrapText> text = model(state.range(1) != 0);
    const int32_t r = lineAt(state.range(0));
    CStrList& raw = *text->TheList();
    std::string line = lines()[size_t(r - 1)];
    for (auto _ : state) {
        line.insert(line.begin(), 'k');
        raw.GotoItem(r);
        raw.StrReplace(line.c_str());
        text->WrapLines(r);
        TPtr<CWrapCaret> caret = new CWrapCaret(CWrapCaret::kRaw, r, 0);
        text->RawToWrap(caret);
        int32_t offset = 0;
        int32_t length = 0;
        for (int32_t n = caret->line; n < caret->line + pageRows; ++n)
            benchmark::DoNotOptimize(text->getLineInfo(n, offset, length));
    }
}

void VectorKeystroke(benchmark::State& state) {
    std::vector<std::string> text = lines();
    const size_t r = size_t(lineAt(state.range(0)) - 1);
    for (auto _ : state) {
        text[r].insert(text[r].begin(), 'k');
        benchmark::DoNotOptimize(text[r].data());
    }
}

// A line split off at the top: the lines after it move one display line down.
void WrapSplitAtTop(benchmark::State& state) {
    TPtr<CWrapText> text = model(state.range(0) != 0);
    for (auto _ : state) {
        TPtr<CWrapCaret> caret = new CWrapCaret(CWrapCaret::kRaw, 1, 10);
        text->Split(caret);
    }
}

void VectorSplitAtTop(benchmark::State& state) {
    std::vector<std::string> text = lines();
    for (auto _ : state) {
        text.insert(text.begin() + 1, text[0].substr(10));
        text[0].resize(10);
    }
}

void WrapWholeText(benchmark::State& state) {
    TPtr<CWrapText> text = model(false);
    bool on = false;
    for (auto _ : state) {
        on = !on;
        text->Wrap(on);
    }
}

BENCHMARK(WrapKeystroke)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(keystrokes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(VectorKeystroke)
    ->Args({0})
    ->Args({1})
    ->Args({2})
    ->Iterations(keystrokes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(WrapSplitAtTop)->Arg(0)->Arg(1)->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(VectorSplitAtTop)->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(WrapWholeText)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int result = bench::RunWithRatios(
        argc, argv,
        {{"WrapKeystroke/0/0/iterations:900", "VectorKeystroke/0/iterations:900"},
         {"WrapKeystroke/1/1/iterations:900", "VectorKeystroke/1/iterations:900"},
         {"WrapSplitAtTop/1/iterations:50", "VectorSplitAtTop/iterations:50"}});
    gui::ShutdownDrawing();
    return result;
}

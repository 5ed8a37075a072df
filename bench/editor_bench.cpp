// The editing engine under typing: a 10 MB text of 200,000 lines, 1,000 keystrokes typed
// through Edit at a line at the top, the middle and the end of the text (the cursor moved
// there once), each followed by the model's rewrap and a read of the page's 40 display lines,
// with wrap off and on (a 13-pixel sans face, 600 pixels wide). Beside it the same keystrokes
// on a plain vector of lines. Also a block of 100,000 lines deleted, 10,000 lines pasted
// from the clipboard, and every "fox" of a text replaced by "cat".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/config/prefs.h"
#include "bench/ratio.h"
#include "bench/windowbench.h"
#include "bench/words.h"
#include "platform/gui/dc.h"
#include "tests/support/scratch.h"
#include "window/editing/commands.h"
#include "window/editing/editor.h"
#include "window/system/events/event.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"

namespace {

constexpr int32_t lineCount = 200000;
constexpr size_t lineLength = 50;
constexpr int32_t pageRows = 40;
constexpr int32_t wide = 600;
constexpr int64_t keystrokes = 1000;

const std::vector<std::string>& lines() {
    static const std::vector<std::string> made = bench::WordTexts(lineCount, lineLength);
    return made;
}

// The text that the replacements work on: the lines with every "book" made "fox", a word the
// generator never gives otherwise.
const std::vector<std::string>& foxLines() {
    static const std::vector<std::string> made = [] {
        std::vector<std::string> out = lines();
        for (std::string& line : out) {
            for (size_t at = line.find("book"); at != std::string::npos; at = line.find("book", at))
                line.replace(at, 4, "fox");
        }
        return out;
    }();
    return made;
}

int64_t foxCount() {
    static const int64_t count = [] {
        int64_t n = 0;
        for (const std::string& line : foxLines()) n += int64_t(tltest::CountOf(line, "fox"));
        return n;
    }();
    return count;
}

TPtr<CWrapText> model(bool wrap, const std::vector<std::string>& source = lines()) {
    TPtr<CFont> font = new CFont;
    font->Open(nullptr, "DejaVu Sans", 0, 0, 13, false);
    TPtr<CWrapText> text = new CWrapText;
    text->SetFont(font);
    text->SetWide(wide);
    TPtr<CStrList> list = new CStrList;
    for (const std::string& line : source) list->StrInsert(line.c_str(), atTail);
    text->SetList(list);
    text->Wrap(wrap);
    return text;
}

int32_t lineAt(int64_t where) {
    return where == 0 ? 1 : where == 1 ? lineCount / 2 : lineCount - 1;
}

bool edit(CEditor& editor, const std::string& input) {
    std::string buffer = input;
    return editor.Edit(buffer.data(), -1, pageRows);
}

// The cursor onto the start of display line n, in the page's middle where the text allows.
void placeAt(CEditor& editor, CWrapText& text, int32_t raw) {
    TPtr<CWrapCaret> caret = new CWrapCaret(CWrapCaret::kRaw, raw, 0);
    text.RawToWrap(caret);
    const int32_t top = std::max(caret->line - pageRows / 2, 1);
    editor.TopLine(top);
    editor.Where(0, caret->line - top);
}

// Arguments: where (0 top, 1 middle, 2 end), wrap (0 off, 1 on). Every 50th character goes
// to the start of the next line, so that no line grows past the longest line.
void EditorKeystroke(benchmark::State& state) {
    TPtr<CWrapText> text = model(state.range(1) != 0);
    TPtr<CEditor> editor = new CEditor(nullptr, text, true);
    placeAt(*editor, *text, lineAt(state.range(0)));
    const std::string nextLine =
        std::string(1, char(ED_DOWNLINE)) + std::string(1, char(ED_FIRSTINLINE)) + "k";
    int32_t typed = 0;
    for (auto _ : state) {
        edit(*editor, ++typed % 50 == 0 ? nextLine : "k");
        int32_t offset = 0;
        int32_t length = 0;
        const int32_t top = editor->TopLine();
        for (int32_t n = top; n < top + pageRows; ++n) {
            benchmark::DoNotOptimize(text->getLineInfo(n, offset, length));
        }
    }
}

void VectorKeystroke(benchmark::State& state) {
    std::vector<std::string> text = lines();
    size_t r = size_t(lineAt(state.range(0)) - 1);
    size_t col = 0;
    for (auto _ : state) {
        if (++col % 50 == 0) {
            r = std::min(r + 1, text.size() - 1);
            col = 0;
        }
        text[r].insert(text[r].begin() + long(col), 'k');
        benchmark::DoNotOptimize(text[r].data());
    }
}

// Arguments: wrap (0 off, 1 on).
void EditorDeleteBlock(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TPtr<CWrapText> text = model(state.range(0) != 0);
        TPtr<CEditor> editor = new CEditor(nullptr, text, true);
        editor->SetBlock(1000, 0, 101000, 0);
        state.ResumeTiming();
        edit(*editor, std::string(1, char(ED_DELETEBLOCK)));
    }
}

void VectorDeleteBlock(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> text = lines();
        state.ResumeTiming();
        text.erase(text.begin() + 999, text.begin() + 100999);
        benchmark::DoNotOptimize(text.data());
    }
}

// Arguments: wrap (0 off, 1 on). The clipboard holds 10,000 lines copied from the text.
void EditorPaste(benchmark::State& state) {
    TPtr<CWrapText> text = model(state.range(0) != 0);
    TPtr<CEditor> editor = new CEditor(nullptr, text, true);
    editor->SetBlock(5000, 0, 15000, 0);
    edit(*editor, std::string(1, char(ED_COPYBLOCK)));
    placeAt(*editor, *text, lineCount / 2);
    for (auto _ : state) edit(*editor, std::string(1, char(ED_PASTEBLOCK)));
}

void VectorPaste(benchmark::State& state) {
    std::vector<std::string> text = lines();
    const std::vector<std::string> clip(text.begin() + 4999, text.begin() + 14999);
    for (auto _ : state) {
        text.insert(text.begin() + lineCount / 2, clip.begin(), clip.end());
        benchmark::DoNotOptimize(text.data());
    }
}

// The replace dialog is answered at once with what it remembers: every "fox" of the text
// becomes "cat", from the top. Each side checks, untimed, that it replaced every one.
void EditorReplaceAll(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TPtr<CWrapText> text = model(state.range(0) != 0, foxLines());
        TPtr<CEditor> editor = new CEditor(nullptr, text, true);
        CRecall recall(CEditor::kRecallKey);
        recall.Value("Find:", "fox");
        recall.Value("New text:", "cat");
        recall.Value("Replace all", "T");
        state.ResumeTiming();
        edit(*editor, std::string(1, char(ED_REPLACESTRING)));
        state.PauseTiming();
        int64_t cats = 0;
        TPtr<CStrList> list = text->GetList();
        for (int32_t n = 1; n <= list->Number(); ++n)
            cats += int64_t(tltest::CountOf(list->StrItem(n), "cat"));
        if (cats != foxCount()) {
            state.SkipWithError("not every fox was replaced");
            return;
        }
        state.ResumeTiming();
    }
}

void VectorReplaceAll(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> text = foxLines();
        state.ResumeTiming();
        int64_t cats = 0;
        for (std::string& line : text) {
            for (size_t at = line.find("fox"); at != std::string::npos;
                 at = line.find("fox", at + 3)) {
                line.replace(at, 3, "cat");
                ++cats;
            }
        }
        benchmark::DoNotOptimize(text.data());
        if (cats != foxCount()) {
            state.SkipWithError("not every fox was replaced");
            return;
        }
    }
}

BENCHMARK(EditorKeystroke)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(keystrokes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(VectorKeystroke)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(keystrokes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(EditorDeleteBlock)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorDeleteBlock)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(EditorPaste)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorPaste)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(EditorReplaceAll)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorReplaceAll)->Iterations(2)->Unit(benchmark::kMillisecond);

// Preferences in a file of their own, for the dialogs' remembered values (the preferences keep
// a backup beside the file when they save, so the folder goes whole).
void makePreferences(const tltest::ScratchDir& folder) {
    const std::string file = folder / "editor_bench.kpf";
    std::ofstream(file) << "<?xml version=\"1.0\"?>\n<preferences></preferences>\n";
    CPreferences::CreateInstance();
    CPreferences::GetInstance()->Load(file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // The dialogs must answer at once, never wait for someone at a display.
    unsetenv("DISPLAY");
    CEvent::Initialize();
    CSystem::CreateInstance();
    // An application for the dialogs, without windows of its own.
    TPtr<CApplication> app = new bench::anApplication;
    if (!app->InitInstance()) return 1;
    const tltest::ScratchDir folder;
    makePreferences(folder);
    const int result = bench::RunWithRatios(
        argc, argv,
        {{"EditorKeystroke/0/0/iterations:1000", "VectorKeystroke/0/iterations:1000"},
         {"EditorKeystroke/1/1/iterations:1000", "VectorKeystroke/1/iterations:1000"},
         {"EditorKeystroke/2/1/iterations:1000", "VectorKeystroke/2/iterations:1000"},
         {"EditorDeleteBlock/1/iterations:3", "VectorDeleteBlock/iterations:3"},
         {"EditorPaste/1/iterations:3", "VectorPaste/iterations:3"},
         {"EditorReplaceAll/1/iterations:2", "VectorReplaceAll/iterations:2"}});
    CPreferences::DeleteInstance();
    app->TermInstance();
    app = nullptr;
    CSystem::DeleteInstance();
    gui::ShutdownDrawing();
    return result;
}

// The text widgets of forms, headless, each beside the window it stands for:
// - an editor widget 1000 x 600 over 10,000 lines of 1,000 characters (a 10-pixel monospaced
//   face), the caret at column 900 of line 5,000: moves (down, right, up, left, each with the
//   repaint it asks for), a tick of mouse marking that moves the mark's end and repaints, and
//   1,000 lines pasted from the clipboard and cut again; beside the text window of the same
//   size over the same text, doing the same;
// - a text box 400 pixels wide holding 1,000 characters, the caret at the end, painted 1,000
//   times; beside the single-line edit window of the same size and text.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "bench/windowbench.h"
#include "bench/words.h"
#include "platform/gui/dc.h"
#include "platform/gui/input.h"
#include "tests/support/scratch.h"
#include "window/editing/caret.h"
#include "window/editing/commands.h"
#include "window/editing/editwin.h"
#include "window/editing/textwin.h"
#include "window/system/events/event.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"
#include "window/xul/formwind.h"
#include "window/xul/weditor.h"
#include "window/xul/wtextbox.h"
#include "window/xul/wtimers.h"

namespace {

// Runs the same work on a form widget and on its window counterpart, so that each pair of timings
// differs only in the code under test. The three editing tasks are templates over Editor and Text,
// two classes with the same method names; the two painting tasks are written out separately. Each
// benchmark opens its own view, checks that it is scrolled where the task needs it, and closes it.
// All of them share the application, the font and the form folder, which main sets before running
// them and lets go of afterwards.
constexpr int32_t lineCount = 10000;
constexpr size_t lineLength = 1000;
constexpr int32_t caretLine = 5000;
// Must leave room to its right in a line: marking reaches column 901 and a move right does too, of
// 1,000.
constexpr int32_t caretColumn = 900;
constexpr int32_t pastedLines = 1000;
// The editor's markup spells 1000 and 600 out as text, and the text box's markup spells 400, so a
// change to these sizes has to be made there as well.
constexpr int32_t editorWide = 1000;
constexpr int32_t editorHigh = 600;
constexpr int32_t boxWide = 400;
constexpr const char* face = "DejaVu Sans Mono";

// Built at the first call and kept, some 10 million characters. Every benchmark reaches it while
// setting up, before its timed loop.
const std::vector<std::string>& texts() {
    static const std::vector<std::string> made = bench::WordTexts(lineCount, lineLength);
    return made;
}

// A new list at each call, so the two views and the clipboard are not handed one list between
// them. The count may not pass lineCount, since the texts are indexed unchecked.
TPtr<CStrList> textList(int32_t count) {
    TPtr<CStrList> list = new CStrList;
    for (int32_t n = 0; n < count; ++n) list->StrInsert(texts()[size_t(n)].c_str(), atTail);
    return list;
}

// Set in main before any benchmark runs and released there by hand, ahead of the instances they
// were made under, not left to static destruction.
TPtr<CApplication> app;
TPtr<CFont> font;
std::string formFolder;

// A form window with one widget of the markup, open; the widget by its id.
TPtr<CFormWindow> openForm(const char* name, const std::string& widget) {
    // The markup goes to a file named after the form in the folder that main gives to XULPath, and
    // the window is then made with that same name. A second opening under one name overwrites the
    // file. A file that can't be created or a form that won't open gives a null pointer.
    const std::string path = formFolder + "/" + name + ".xul";
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return TPtr<CFormWindow>();
    std::fprintf(file, "<?xml version=\"1.0\"?>\n<xul:window xmlns:xul=\"%s\">%s</xul:window>\n",
                 CFormWindow::XULNamespaceURI(), widget.c_str());
    // Closed before the form is made, so that the buffered markup is in the file by then.
    std::fclose(file);
    TPtr<CFormWindow> form = new CFormWindow(app.Ptr(), new CRect(0, 0, editorWide, editorHigh),
                                             WDW_POPUP, "form", name);
    if (!form->Open()) return TPtr<CFormWindow>();
    bench::Pump();
    return form;
}

// The cast is unchecked, so the id must be that of a widget in the markup. The pointer returned
// holds no reference; it is good only while the form keeps its document.
CWidget* byId(CFormWindow* form, const char* id) {
    TPtr<CElement> element = form->Document()->GetElementById(id);
    return static_cast<CWidget*>(element.Ptr());
}

// ---- the editor and the text window ----

// The two views over the same text, each with its caret at the column of the line, active.
class Editor {
public:
    bool open() {
        form = openForm("editor", "<xul:editor id=\"e\" width=\"1000\" height=\"600\"/>");
        if (!form) return false;
        editor = static_cast<CWEditor*>(byId(form, "e"));
        editor->SetFont(font, false);
        editor->SetList(textList(lineCount));
        form->SetKeyFocus(editor);
        editor->TopLine(caretLine - 10);
        editor->Editor()->TopLine(caretLine - 10);
        editor->Editor()->Where(caretColumn, 10);
        editor->PlaceCaret();
        bench::Pump();
        // Column 900 lies far beyond 1,000 pixels of this face, so a first character of 0 means
        // the view never scrolled to the caret.
        return editor->GetFirstChar() > 0;
    }
    void close() {
        form->Close();
        form = nullptr;
        bench::Pump();
    }
    void edit(char command) { editor->Edit(command); }
    // The screen point at the column of the view's row.
    TPtr<CPoint> at(int32_t row, int32_t column) {
        // Only the characters from the first visible column on are measured: with 800 scrolled
        // off, column 900 is 100 characters in. Measuring the first text serves for any row
        // because the face is monospaced. The small additions put the point inside the character's
        // cell, not on its edge.
        TPtr<CPoint> point = new CPoint(
            editor->Left() + CWEditor::kMargin + 1 +
                font->GetTextWide(texts()[0].c_str(), int16_t(column - editor->GetFirstChar())),
            editor->Top() + CWEditor::kTopMargin + row * font->GetTextHigh() + 2);
        form->ClientToScreen(point);
        return point;
    }
    void mouse(const char* type, TPtr<CPoint> point) {
        // The cursor is moved as well, so that its position and the event's coordinates agree.
        gui::SetCursorPos(point->X(), point->Y());
        TPtr<CMouseEvent> event = new CMouseEvent;
        event->InitMouseEvent(type, true, true, 0, point->X(), point->Y(), 0, 0, false, false,
                              false, false, 0, TPtr<CNode>());
        editor->DispatchEvent(event.Ptr());
    }
    // The event carries no position, so the cursor has to be in place before it is dispatched.
    void tick(TPtr<CPoint> point) {
        gui::SetCursorPos(point->X(), point->Y());
        TPtr<CCustomEvent> event = new CCustomEvent;
        event->InitCustomEventNS("", evtWidgetMouseTime, true, true, nullptr);
        editor->DispatchEvent(event.Ptr());
    }
    void paste() { editor->onEditPaste(nullptr); }
    void cut() { editor->onEditCut(nullptr); }

    TPtr<CFormWindow> form;
    // Owned by the form's document, so use it only between open and close.
    CWEditor* editor = nullptr;
};

// Answers the same calls as Editor, which is all that ties the two together: a method newly used
// by the templates is needed in both.
class Text {
public:
    bool open() {
        text = new CTextWindow(app.Ptr(), new CRect(0, 0, editorWide, editorHigh), WDW_POPUP,
                               textList(lineCount), "text", true);
        text->SetFont(font, false);
        if (!text->Open()) return false;
        // Activation is sent by hand here, where the editor widget gets the key focus of its form.
        CEvent::Send(text.Ptr(), text.Ptr(), WDE_ACTIVATE, nullptr, 0);
        text->TopLine(caretLine - 10);
        text->Editor()->TopLine(caretLine - 10);
        text->Editor()->Where(caretColumn, 10);
        text->PlaceCaret();
        bench::Pump();
        return text->GetLeftCol() > 0;
    }
    void close() {
        text->Close();
        text = nullptr;
        bench::Pump();
    }
    void edit(char command) { text->Edit(command); }
    // No left or top is added, unlike in Editor: the point is already relative to this window,
    // while the widget lies inside a form.
    TPtr<CPoint> at(int32_t row, int32_t column) {
        TPtr<CPoint> point = new CPoint(
            CTextWindow::kMargin + 1 +
                font->GetTextWide(texts()[0].c_str(), int16_t(column - text->GetLeftCol())),
            row * font->GetTextHigh() + 2);
        text->ClientToScreen(point);
        return point;
    }
    void send(uint32_t what, TPtr<CPoint> point) {
        // The point travels as the first two numbers of the rectangle; the other two are zero.
        CEvent::Send(text.Ptr(), text.Ptr(), 0, what, nullptr, 0, 0, 0, 0, 0,
                     TPtr<CRect>(new CRect(point->X(), point->Y(), 0, 0)));
    }
    void mouse(const char* type, TPtr<CPoint> point) {
        // Any type other than "mousedown" is sent as the button's release.
        send(std::string(type) == "mousedown" ? WDE_LMBDOWN : WDE_LMBUP, point);
    }
    void tick(TPtr<CPoint> point) { send(WDE_TEXTMOUSETIME, point); }
    void paste() { text->onEditPaste(nullptr); }
    void cut() { text->onEditCut(nullptr); }

    TPtr<CTextWindow> text;
};

// Down, right, up, left: the caret comes back where it was.
template <class View>
void Moves(benchmark::State& state) {
    View view;
    if (!view.open()) return state.SkipWithError("no view");
    const char moves[] = {char(ED_DOWNLINE), char(ED_RIGHTCHAR), char(ED_UPLINE),
                          char(ED_LEFTCHAR)};
    int32_t n = 0;
    for (auto _ : state) {
        view.edit(moves[n++ & 3]);
        bench::Pump();
    }
    view.close();
}

template <class View>
void MarkingTick(benchmark::State& state) {
    View view;
    if (!view.open()) return state.SkipWithError("no view");
    view.mouse("mousedown", view.at(10, caretColumn - 20));
    // Worked out once, ahead of the loop, so the timing holds no text measuring. The two ends are
    // a column apart, 900 and 901, and alternate, so each tick has a changed end to mark.
    const TPtr<CPoint> ends[] = {view.at(12, caretColumn), view.at(12, caretColumn + 1)};
    int32_t n = 0;
    for (auto _ : state) {
        view.tick(ends[n++ & 1]);
        bench::Pump();
    }
    view.mouse("mouseup", ends[0]);
    view.close();
}

// 1,000 lines pasted at the caret, marked, and cut again.
template <class View>
void PasteAndCut(benchmark::State& state) {
    View view;
    if (!view.open()) return state.SkipWithError("no view");
    // Filled once for the whole run. Each cut removes what the paste before it left marked, so the
    // text doesn't grow from one iteration to the next.
    CSystem::GetInstance()->Clipboard()->PutClipboard(textList(pastedLines));
    for (auto _ : state) {
        view.paste();
        view.cut();
        bench::Pump();
    }
    view.close();
}

// BENCHMARK names a benchmark after its function, so these plain wrappers supply the names that
// main pairs up.
void EditorMoves(benchmark::State& state) { Moves<Editor>(state); }
void TextWindowMoves(benchmark::State& state) { Moves<Text>(state); }
void EditorMarkingTick(benchmark::State& state) { MarkingTick<Editor>(state); }
void TextWindowMarkingTick(benchmark::State& state) { MarkingTick<Text>(state); }
void EditorPasteAndCut(benchmark::State& state) { PasteAndCut<Editor>(state); }
void TextWindowPasteAndCut(benchmark::State& state) { PasteAndCut<Text>(state); }

// ---- the text box and the edit window ----

const std::string& boxText() {
    static const std::string made = texts()[1];
    return made;
}

void TextBoxPaint(benchmark::State& state) {
    // The field's font is the edit window's.
    TPtr<CFormWindow> form =
        openForm("box", std::string("<xul:textbox id=\"t\" width=\"400\" font-name=\"") + face +
                            "\" font-size=\"" + std::to_string(font->GetPitch()) + "\"/>");
    if (!form) return state.SkipWithError("no form");
    auto* box = static_cast<CWTextBox*>(byId(form, "t"));
    box->SetAttribute("value", boxText().c_str());
    form->SetKeyFocus(box);
    // The caret to the end by a key bound to the command.
    TPtr<CTranslate> translator = app->Translator();
    // The command's own character serves as the key. The inner call binds the input first, and its
    // result tells the outer call which binding gets the output; the key event below then carries
    // that same character.
    const auto last = char(ED_LASTINLINE);
    translator->SetTranslateOutput(last, translator->SetTranslateInput(last, ntPlain));
    TPtr<CKeyboardEvent> key = new CKeyboardEvent;
    key->InitKeyboardEvent("keydown", false, false, std::string(1, last).c_str(), 0, "");
    box->DispatchEvent(key.Ptr());
    bench::Pump();
    for (auto _ : state) {
        form->Invalidate(box->GetRect(), true);
        form->UpdateWindow();
    }
    // Checked after the loop, outside the timing. The caret must stand at the end and the field
    // must be scrolled, as 1,000 characters can't fit in 400 pixels; equal text heights show that
    // both sides paint the same size of font.
    if (box->GetCaretChar() != int32_t(boxText().size()) || box->GetFirstChar() == 0 ||
        box->GetWidgetFont()->GetTextHigh() != font->GetTextHigh()) {
        state.SkipWithError("the caret went elsewhere");
    }
    form->Close();
    // The translator belongs to the application, so the binding would otherwise remain for the
    // benchmarks that follow.
    translator->ClearTranslate();
    bench::Pump();
}

void EditWindowPaint(benchmark::State& state) {
    TPtr<CWindow> host =
        new CWindow(app.Ptr(), new CRect(0, 0, editorWide, 100), WDW_POPUP, "host");
    host->Open();
    TPtr<CEditWindow> field =
        new CEditWindow(host.Ptr(), new CRect(0, 0, boxWide, 0), 0, boxText().c_str());
    field->SetFont(font, false);
    field->Open();
    // Active, the caret goes after the text, scrolled into sight.
    CEvent::Send(field.Ptr(), field.Ptr(), WDE_ACTIVATE, nullptr, 0);
    // The cursor has to be at the end of the text still after this call; the check below the loop
    // fails the run if it isn't.
    field->Select(0, 0);
    bench::Pump();
    for (auto _ : state) {
        field->Invalidate(TPtr<CRect>(), true);
        field->UpdateWindow();
    }
    if (field->GetCursor() != int32_t(boxText().size()) || field->GetFirstVisible() == 0) {
        state.SkipWithError("the caret went elsewhere");
    }
    field->Close();
    host->Close();
    bench::Pump();
}

BENCHMARK(EditorMoves)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextWindowMoves)->Unit(benchmark::kMicrosecond);
BENCHMARK(EditorMarkingTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextWindowMarkingTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(EditorPasteAndCut)->Unit(benchmark::kMillisecond);
BENCHMARK(TextWindowPasteAndCut)->Unit(benchmark::kMillisecond);
// A fixed count adds "/iterations:1000" to the benchmark's name, and main's pairs spell that
// suffix out; change the two together.
BENCHMARK(TextBoxPaint)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(EditWindowPaint)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Headless, on a screen larger than the windows.
    unsetenv("DISPLAY");
    setenv("TOLVANE_SCREEN", "1920x1080", 1);
    // Declared first, so the folder outlasts everything main opens from it.
    const tltest::ScratchDir folder;
    if (folder.Path().empty()) return 1;
    formFolder = folder.Path();
    CEvent::Initialize();
    CSystem::CreateInstance();
    CCaret::CreateInstance();
    CSystem::GetInstance()->XULPath(formFolder.c_str());
    TPtr<CWTimers> timers = new CWTimers;
    app = new bench::anApplication;
    font = new CFont;
    // Sizes rise from 6, so the first to reach a text height of 10 is the smallest that does: one
    // 9 pixels high is passed over.
    for (uint16_t size = 6; size <= 12; ++size) {
        font = new CFont;
        if (font->Open(nullptr, face, 0, 0, size, false) && font->GetTextHigh() >= 10) break;
    }
    if (!app->InitInstance()) return 1;
    app->SetDefaultFont(font);
    app->SetCmdShow(gui::SW_SHOW);
    const int result =
        bench::RunWithRatios(argc, argv,
                             {{"EditorMoves", "TextWindowMoves"},
                              {"EditorMarkingTick", "TextWindowMarkingTick"},
                              {"EditorPasteAndCut", "TextWindowPasteAndCut"},
                              {"TextBoxPaint/iterations:1000", "EditWindowPaint/iterations:1000"}});
    // Released roughly in reverse of the setup: the font and the application go while the system
    // instance and the drawing layer still exist.
    font = nullptr;
    app->TermInstance();
    app = nullptr;
    timers = nullptr;
    CCaret::DeleteInstance();
    CSystem::DeleteInstance();
    gui::ShutdownDrawing();
    return result;
}

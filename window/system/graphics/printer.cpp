/*
 * Prints text and canvas drawing as a paged job on a printer's device context. One process-wide
 * PrintState ties the running CPrinter to the cancel dialog and the abort procedure, which share
 * its cancelled flag. BeginDraw claims that state and starts the document, Post turns the page,
 * and EndDraw ends the document and lets the state go through endJob. The line writers gather text
 * in pending_, and printLine cuts it with fitting, draws each piece and turns the page once
 * linesPerPage_ is reached.
 */
#include "window/system/graphics/printer.h"

#include <cstdarg>
#include <cstdio>

#include "base/core/strings.h"
#include "platform/gui/dc.h"
#include "platform/gui/message.h"
#include "platform/gui/print.h"
#include "platform/gui/window.h"
#include "platform/os/debugout.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"

namespace {

// The print job of the process: one runs at a time.
struct PrintState {
    // Set by the cancel dialog's button; read by the abort procedure and the page breaks.
    bool cancelled = false;
    // 0 when no dialog is up. Whoever destroys the dialog zeroes this, so it is not destroyed
    // twice.
    gui::HWND dialog = 0;
    // The running job's name, the cancel dialog's title.
    std::string document;
    // Null between jobs; BeginDraw refuses to start while it is set, even for the same printer.
    CPrinter* job = nullptr;
};

PrintState& printState() {
    static PrintState state;
    return state;
}

// Rounds down to a multiple of 8, below 0 too.
int32_t down8(int32_t v) { return v - ((v % 8) + 8) % 8; }

void centreOnScreen(gui::HWND dialog) {
    gui::RECT r{};
    gui::GetWindowRect(dialog, &r);
    const int32_t w = r.right - r.left;
    const int32_t h = r.bottom - r.top;
    // Adding 4 before rounding down picks the nearest multiple of 8: on a screen 1920 wide a
    // dialog of 308 gives 806, then 810, then 808.
    const int32_t x = down8((gui::GetSystemMetrics(gui::SM_CXSCREEN) - w) / 2 + 4);
    const int32_t y = (gui::GetSystemMetrics(gui::SM_CYSCREEN) - h) / 2;
    gui::MoveWindow(dialog, x, y, w, h, false);
}

bool cancelDialog(gui::HWND dialog, uint32_t message, gui::WPARAM, gui::LPARAM) {
    PrintState& s = printState();
    switch (message) {
        case gui::WM_INITDIALOG:
            centreOnScreen(dialog);
            gui::SetWindowText(dialog, s.document.c_str());
            return true;
        case gui::WM_COMMAND:
            // The command's id is not looked at: whichever command the dialog sends cancels the
            // job.
            s.cancelled = true;
            // The owner is enabled before the dialog goes, so that it can take the activation
            // back; endJob keeps the same order.
            gui::EnableWindow(gui::GetParent(dialog), true);
            gui::DestroyWindow(dialog);
            s.dialog = 0;
            return true;
        default: return false;
    }
}

// Called at each page's end: lets the user's input, the cancel button among it, through.
bool abortJob(gui::HDC, int32_t) {
    PrintState& s = printState();
    gui::MSG msg{};
    // The flag is tested before each message, so the loop ends right after the dispatch that
    // cancelled. PeekMessage does not wait, so an empty queue ends it too.
    while (!s.cancelled && gui::PeekMessage(&msg, 0, 0, 0, gui::PM_REMOVE)) {
        gui::TranslateMessage(&msg);
        gui::DispatchMessage(&msg);
    }
    return !s.cancelled;
}

// Hundredths of an inch in millimetres.
int32_t hundredths(int32_t mm) { return mm * 1000 / 254; }

}  // namespace

CPrinter::CPrinter(gui::HWND window, const char* document)
    : CCanvas(window), document_(document ? document : "") {
    SetTypeCode(kType);
    gui::PRINTDLG dialog{window, nullptr, gui::PD_RETURNDC};
    if (gui::PrintDlg(&dialog) && dialog.hDC) {
        dc_ = dialog.hDC;
    } else {
        cancelled_ = true;
    }
}

CPrinter::~CPrinter() {
    if (opened_ || printState().job == this) {
        os::DebugOutput("CPrinter: destroyed while printing; the print job is aborted\n");
        if (printState().job == this) {
            // The abort needs the context, so it comes before DeleteDC below.
            gui::AbortDoc(dc_);
            endJob();
        }
    }
    if (dc_) gui::DeleteDC(dc_);
    // The member is inherited: the base destructor runs after this body and must not find the
    // deleted handle.
    dc_ = nullptr;
}

void CPrinter::SetMessage(const char* text) { document_ = text ? text : ""; }

int32_t CPrinter::Wide() { return dc_ ? pageWide_ : 0; }

int32_t CPrinter::High() { return dc_ ? pageHigh_ : 0; }

// Maps a page of pageWide_ by pageHigh_ units onto its pixels. The mode comes first because the
// extents count only in a scalable mode, and an isotropic mode wants the window extent before the
// viewport's.
void CPrinter::setMapping() {
    gui::SetMapMode(dc_, gui::MM_ISOTROPIC);
    gui::SetWindowExtEx(dc_, pageWide_, pageHigh_, nullptr);
    gui::SetViewportExtEx(dc_, pageWidePixels_, pageHighPixels_, nullptr);
}

void CPrinter::endJob() {
    PrintState& s = printState();
    if (s.dialog) {
        gui::EnableWindow(window_, true);
        gui::DestroyWindow(s.dialog);
        s.dialog = 0;
    }
    s.job = nullptr;
}

bool CPrinter::BeginDraw(TPtr<CPalette>) {
    SetPageNr(1);
    if (!dc_) return false;
    PrintState& s = printState();
    if (s.job) {
        os::DebugOutput("CPrinter::BeginDraw: another print job is running\n");
        return false;
    }
    s.job = this;
    s.cancelled = false;
    // Set before the dialog is created, since cancelDialog reads it for the title while the dialog
    // initialises.
    s.document = document_;
    s.dialog = gui::CreatePrintCancelDialog(window_, document_.c_str(), &cancelDialog);
    // The abort procedure has to be in place before StartDoc. The dialog is already up here, so a
    // failure must go through endJob.
    if (gui::SetAbortProc(dc_, &abortJob) <= 0) {
        os::DebugOutput("CPrinter::BeginDraw: the printer takes no abort procedure\n");
        endJob();
        return false;
    }
    destination_ = aDestination();
    // Both branches are members, so the expression makes no temporary string and the pointer stays
    // valid for StartDoc.
    const gui::DOCINFO info{(title_.empty() ? document_ : title_).c_str(), nullptr};
    if (gui::StartDoc(dc_, &info) <= 0 || gui::StartPage(dc_) <= 0) {
        gui::AbortDoc(dc_);
        endJob();
        return false;
    }
    // Saved before the mapping changes; EndDraw's RestoreDC undoes them.
    gui::SaveDC(dc_);
    // The device reports millimetres: 210 by 297 becomes 826 by 1169 units, fractions dropped.
    pageWide_ = hundredths(gui::GetDeviceCaps(dc_, gui::HORZSIZE));
    pageHigh_ = hundredths(gui::GetDeviceCaps(dc_, gui::VERTSIZE));
    pageWidePixels_ = gui::GetDeviceCaps(dc_, gui::HORZRES);
    pageHighPixels_ = gui::GetDeviceCaps(dc_, gui::VERTRES);
    setMapping();
    markDirty();
    SetMargin(0, GetTopMargin());
    SetForeColor(uint32_t(0x80000032));
    SetBackColor(uint32_t(0x8000003B));
    Clear();
    return true;
}

bool CPrinter::Post() {
    if (!dc_ || printState().job != this) return false;
    const PrintState& s = printState();
    // The user can cancel while the page ends, as the abort procedure dispatches input then; hence
    // the flag is read after this call and not before.
    if (gui::EndPage(dc_) <= 0) {
        if (s.cancelled) cancelled_ = true;
        return false;
    }
    if (s.cancelled) {
        // Kept in the printer as well, because the next BeginDraw clears the process's flag.
        cancelled_ = true;
        return false;
    }
    if (gui::StartPage(dc_) <= 0) return false;
    setMapping();
    markDirty();
    SetPageNr(GetPageNr() + 1);
    MoveTo(GetLeftMargin(), 0);
    return !s.cancelled;
}

bool CPrinter::EndDraw() {
    if (!dc_) return false;
    CCanvas::EndDraw();
    // With no job of its own, after a refused BeginDraw or a second EndDraw, there is nothing to
    // end and that counts as success.
    if (printState().job != this) return true;
    gui::RestoreDC(dc_, -1);
    gui::EndPage(dc_);
    const bool done = gui::EndDoc(dc_) > 0;
    // A cancelled job's file is gone: it went nowhere.
    if (!printState().cancelled && !Cancelled()) {
        destination_.done = done;
        gui::GetPrintDestination(dc_, destination_.file, destination_.queue);
    }
    endJob();
    return true;
}

bool CPrinter::Open(TPtr<CStrList> first, TPtr<CStrList> second, TPtr<CFont> font) {
    first_ = first;
    second_ = second;
    SetFont(font);
    pending_.clear();
    if (!BeginDraw(TPtr<CPalette>())) return false;
    opened_ = true;
    // Measured after BeginDraw has set the mapping, so that the text height and High() share one
    // unit.
    const int32_t high = GetTextHigh();
    // A page of 1169 units and a text height of 17 give 68 lines. A result of 0 makes printLine
    // turn the page after each line.
    linesPerPage_ = high > 0 ? High() / high : 0;
    linesOnPage_ = 0;
    return true;
}

bool CPrinter::Close() {
    opened_ = false;
    // Text still pending is dropped, not printed; a last WriteString has to come before Close.
    pending_.clear();
    return EndDraw();
}

bool CPrinter::WriteChar(char c) {
    if (!printing()) return false;
    pending_.push_back(c);
    return true;
}

bool CPrinter::WriteSubStr(const char* text) {
    if (!printing()) return false;
    if (text) pending_ += text;
    return true;
}

bool CPrinter::WriteString(const char* text) {
    std::string line = std::move(pending_);
    // A moved-from string has no specified content, so it is cleared explicitly.
    pending_.clear();
    if (text) line += text;
    return printLine(line);
}

bool CPrinter::Printf(const char* format, ...) {
    if (!format) return false;
    va_list args;
    va_start(args, format);
    va_list measure;
    // Measuring uses up an argument list, so it works on a copy and the second pass reads the
    // original.
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(size_t(n > 0 ? n : 0), '\0');
    // The size passed counts the terminator, which lands on the string's own. When formatting
    // fails, n is negative and only the pending text is printed.
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return WriteString(text.c_str());
}

bool CPrinter::NextPage() {
    if (!Post()) return false;
    linesOnPage_ = 0;
    return true;
}

// Answers how many bytes of the line to print now. It is 0 only for an empty line, which is what
// lets printLine's loop end.
size_t CPrinter::fitting(std::string_view line) {
    const int32_t room = Wide() - GetX();
    const auto wide = [&](size_t n) { return GetTextWide(std::string(line.substr(0, n)).c_str()); };
    if (room <= 0 || wide(line.size()) <= room) return line.size();
    // The longest start that fits: lo fits, hi does not.
    size_t lo = 0;
    // The whole line was just found too wide, so hi starts as a length that does not fit. With 10
    // bytes of which 6 fit, the pair goes 0-10, 5-10, 5-7, 6-7.
    size_t hi = line.size();
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        (wide(mid) <= room ? lo : hi) = mid;
    }
    while (lo > 0 && IsUtf8Continuation(line[lo])) --lo;
    // The search includes position lo itself, since a blank there means the word before it just
    // fits. For "hello world" with lo at 7 the answer is 5.
    const size_t blank = line.find_last_of(' ', lo);
    if (blank != std::string_view::npos && blank > 0) return blank;
    if (lo > 0) return lo;
    // Not one character fits: it goes alone.
    size_t one = 1;
    while (one < line.size() && IsUtf8Continuation(line[one])) ++one;
    return one;
}

bool CPrinter::printLine(std::string_view line) {
    for (;;) {
        const size_t n = fitting(line);
        Text(std::string(line.substr(0, n)).c_str(), -1, false);
        line.remove_prefix(n);
        // The blank the line was broken at stands for the break.
        if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        NextLine();
        // The page turns right after its last line, not before the next one. If that fails, the
        // rest of the line is dropped.
        if (++linesOnPage_ >= linesPerPage_ && !NextPage()) return false;
        if (line.empty()) return true;
    }
}

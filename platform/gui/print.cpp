/*
 * Prints by drawing into a PDF file through cairo and, if a queue was chosen, handing the finished
 * file to lp. PrintDlg gets the user's or a queued answer and can return a printer context that
 * carries a job. StartDoc opens the file, EndPage closes each page, and EndDoc or AbortDoc ends
 * the document; the job's open flag enforces that order. The job stays with the context, so its
 * settings serve further documents on it.
 */
#include "platform/gui/drawlib.h"
#include "platform/gui/print.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>

#include "platform/gui/answers.h"
#include "platform/gui/commdlgdata.h"
#include "platform/gui/controls.h"
#include "platform/gui/dcobject.h"
#include "platform/gui/message.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/window.h"
#include "platform/os/debugout.h"
#include "platform/os/process.h"

namespace gui {

namespace detail {

struct PrintJob {
    PrintAnswer answer;
    // Empty until the first StartDoc picks a path; kept after the document ends, so
    // GetPrintDestination can still report it.
    std::string file;
    ABORTPROC abort = nullptr;
    // True from a successful StartDoc until finish; page and end calls answer SP_ERROR outside
    // that span.
    bool open = false;
};

}  // namespace detail

using detail::PrintJob;

namespace {

constexpr int32_t printerDpi = 300;
constexpr double pointsPerInch = 72;
// How long EndDoc waits for lp to take the document.
constexpr int32_t queueTimeoutMs = 60000;

detail::AnswerQueue<PrintAnswer>& printAnswers() {
    static detail::AnswerQueue<PrintAnswer> answers;
    return answers;
}

// The oldest queued answer; false (the answer left as it is) when none waits.
bool takeAnswer(PrintAnswer& answer) {
    std::optional<PrintAnswer> queued = printAnswers().Take();
    if (queued) answer = *queued;
    return queued.has_value();
}

// Rounds to the nearest pixel: 210 mm is 210 / 25.4 * 300 = 2480.3, so 2480.
int32_t devicePixels(int32_t mm) { return int32_t(std::lround(mm / 25.4 * printerDpi)); }

std::string defaultFile(const char* name) {
    std::string folder = os::Environment("TOLVANE_PRINT_FOLDER");
    if (folder.empty()) folder = os::Environment("TMPDIR");
    if (folder.empty()) folder = "/tmp";
    std::string base = name && *name ? name : "document";
    // A slash in a document name would be read as a folder, so "a/b" becomes "a_b.pdf".
    for (char& c : base) {
        if (c == '/') c = '_';
    }
    return folder + "/" + base + ".pdf";
}

// The raised sizes are stored back in the job, because StartDoc computes the PDF page from them
// and it must match the pixel size set here.
HDC printerContext(const PrintAnswer& answer) {
    auto* dc = new DC(DC::Kind::Printer);
    dc->job = std::make_shared<PrintJob>();
    dc->job->answer = answer;
    // A page is at least a millimetre each way.
    dc->job->answer.widthMm = std::max(1, answer.widthMm);
    dc->job->answer.heightMm = std::max(1, answer.heightMm);
    dc->dpi = printerDpi;
    dc->width = devicePixels(dc->job->answer.widthMm);
    dc->height = devicePixels(dc->job->answer.heightMm);
    // Drawing is in printer pixels but a PDF surface counts in points: one pixel is 72 / 300 =
    // 0.24 points.
    dc->scale = pointsPerInch / printerDpi;
    return dc;
}

// Null for a null context and for one that has no job, so the public calls can refuse both with
// one test.
PrintJob* jobOf(HDC dc) { return dc && dc->job ? dc->job.get() : nullptr; }

// Ends the document: the surface is finished (written) and let go.
bool finish(DC& dc) {
    if (!dc.surface) return false;
    // Finishing comes before the status check, since cairo writes out the remaining data here and
    // a write error shows only afterwards. The status is read before the context lets the surface
    // go.
    cairo_surface_finish(dc.surface);
    const bool written = cairo_surface_status(dc.surface) == CAIRO_STATUS_SUCCESS;
    dc.Attach(nullptr);
    dc.job->open = false;
    return written;
}

bool sendToQueue(const PrintJob& job) {
    os::Process lp;
    int32_t error = 0;
    if (!lp.Start({"lp", "-d", job.answer.queue, job.file}, error)) {
        os::DebugOutput(("PrintDlg: lp could not be started for " + job.file + "\n").c_str());
        return false;
    }
    int32_t code = 0;
    // Running out of time and a non-zero exit code both count as a refusal; the PDF stays on disk
    // either way.
    if (!lp.Wait(queueTimeoutMs, code) || code != 0) {
        os::DebugOutput(("PrintDlg: lp did not take " + job.file + "\n").c_str());
        return false;
    }
    return true;
}

// The cancel dialog "PrintDlgBox": one Cancel button under the document's name as title. Its
// class carries the name, so that the job's owner can find it.
constexpr const char* cancelClass = "PrintDlgBox";
constexpr int32_t cancelWidth = 240;
constexpr int32_t cancelHeight = 64;
constexpr DialogItem cancelItems[] = {
    {BUTTON_CLASS, "Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 20, 80, 24, IDCANCEL},
};

}  // namespace

HWND CreatePrintCancelDialog(HWND owner, const char* title, DLGPROC proc) {
    if (!proc) return 0;
    const DialogTemplate box{
        title ? title : "", cancelWidth, cancelHeight, cancelItems, int32_t(std::size(cancelItems)),
        cancelClass};
    const HWND dialog = CreateDialogIndirectParam(owner, box, proc, 0);
    if (dialog) ShowWindow(dialog, SW_SHOW);
    // The caller's procedure may already have destroyed the dialog while it was created or shown,
    // so the handle is checked again.
    return IsWindow(dialog) ? dialog : 0;
}

bool PrintDlg(PRINTDLG* dialog) {
    detail::SetCommDlgError(0);
    if (!dialog) {
        detail::SetCommDlgError(CDERR_INITIALIZATION);
        return false;
    }
    // Cleared early, so that a cancelled or failed call leaves no old context behind.
    dialog->hDC = nullptr;
    if (!detail::HookReady(dialog->Flags, PD_ENABLEPRINTHOOK, dialog->lpfnPrintHook)) {
        return false;
    }
    const LPCCHOOKPROC hook = dialog->Flags & PD_ENABLEPRINTHOOK ? dialog->lpfnPrintHook : nullptr;
    detail::PrintDialogBox box;
    if (!box.Make(dialog->hwndOwner, detail::PrintDialogBox::Layout(), hook, LPARAM(dialog))) {
        return false;
    }
    PrintAnswer answer;
    // A queued answer goes first even where dialogs run for real. With neither, the initial values
    // of PrintAnswer decide.
    if (!takeAnswer(answer) && DialogsRunForReal()) {
        box.ListQueues();
        answer.confirm = box.Run();
        answer.queue = box.Queue();
    }
    os::DebugOutput(answer.confirm ? "PrintDlg: confirmed\n" : "PrintDlg: cancelled\n");
    if (!answer.confirm) return false;
    if (dialog->Flags & PD_RETURNDC) dialog->hDC = printerContext(answer);
    return true;
}

void QueuePrintAnswer(const PrintAnswer& answer) { printAnswers().Push(answer); }

void ClearPrintAnswers() { printAnswers().Clear(); }

int32_t SetAbortProc(HDC dc, ABORTPROC proc) {
    PrintJob* job = jobOf(dc);
    if (!job) return SP_ERROR;
    job->abort = proc;
    return 1;
}

int32_t StartDoc(HDC dc, const DOCINFO* info) {
    PrintJob* job = jobOf(dc);
    if (!job || job->open) return SP_ERROR;
    const char* name = info ? info->lpszDocName : nullptr;
    if (info && info->lpszOutput && *info->lpszOutput) {
        job->file = info->lpszOutput;
    } else {
        // The path comes from the caller's DOCINFO first, then from the print answer, then from
        // the document name.
        job->file = job->answer.file.empty() ? defaultFile(name) : job->answer.file;
    }
    const double points = pointsPerInch / 25.4;
    cairo_surface_t* pdf = cairo_pdf_surface_create(job->file.c_str(), job->answer.widthMm * points,
                                                    job->answer.heightMm * points);
    // On failure cairo returns a surface in an error state, not null, so it is tested by status
    // and still has to be destroyed.
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pdf);
        return SP_ERROR;
    }
    if (name) cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, name);
    dc->Attach(pdf);
    // Gives up this function's own reference only; the context goes on drawing on the surface
    // until finish.
    cairo_surface_destroy(pdf);
    job->open = true;
    return 1;
}

int32_t StartPage(HDC dc) {
    PrintJob* job = jobOf(dc);
    return job && job->open ? 1 : SP_ERROR;
}

int32_t EndPage(HDC dc) {
    PrintJob* job = jobOf(dc);
    if (!job || !job->open) return SP_ERROR;
    // The abort procedure is asked before the page is emitted. If it returns false, the whole
    // document goes, file included, not just this page.
    if (job->abort && !job->abort(dc, 0)) {
        AbortDoc(dc);
        return SP_APPABORT;
    }
    cairo_show_page(dc->cr);
    return 1;
}

int32_t EndDoc(HDC dc) {
    PrintJob* job = jobOf(dc);
    if (!job || !job->open) return SP_ERROR;
    if (!finish(*dc)) return SP_ERROR;
    // Reached only after a successful write, so lp never gets a file that failed. An empty queue
    // name means the file itself is the result.
    if (!job->answer.queue.empty() && !sendToQueue(*job)) return SP_ERROR;
    return 1;
}

bool GetPrintDestination(HDC dc, std::string& file, std::string& queue) {
    const PrintJob* job = jobOf(dc);
    if (!job) return false;
    file = job->file;
    queue = job->answer.queue;
    return true;
}

int32_t AbortDoc(HDC dc) {
    PrintJob* job = jobOf(dc);
    if (!job || !job->open) return SP_ERROR;
    // Cairo must be done with the file before it is removed; whether the write succeeded no longer
    // matters.
    finish(*dc);
    std::remove(job->file.c_str());
    return 1;
}

}  // namespace gui

// Printing: a printer context draws the pages of a PDF document through cairo, at 300 device
// pixels an inch on a page of the size chosen in millimetres (A4 unless an answer says
// otherwise). StartDoc opens the document, each EndPage ends a page (after asking the abort
// procedure whether to go on), EndDoc closes it and, when a CUPS queue was chosen, hands the
// file to `lp -d QUEUE FILE`, started from an argument vector, never through a shell.
//
// The print dialog takes the oldest answer a test queued. Without one it runs for real when
// dialogs do (dialog.h): the PDF file or a CUPS queue is chosen. Otherwise it takes its default:
// confirmed, no queue. The PDF file is written as NAME.pdf (the document's name, "/" made "_")
// into the folder that TOLVANE_PRINT_FOLDER names, else the temporary folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/gdi.h"
#include "platform/gui/types.h"

namespace gui {

// PrintDlg's flag that asks for a printer context.
constexpr uint32_t PD_RETURNDC = 0x00000100;
// The hook gets WM_INITDIALOG (lParam: the record) and then the dialog's messages.
constexpr uint32_t PD_ENABLEPRINTHOOK = 0x00001000;

using LPPRINTHOOKPROC = uintptr_t (*)(HWND dialog, uint32_t message, WPARAM wParam, LPARAM lParam);

struct PRINTDLG {
    HWND hwndOwner;
    // The printer context (with PD_RETURNDC and a confirmed dialog), freed with DeleteDC.
    HDC hDC;
    uint32_t Flags;
    LPARAM lCustData = 0;
    LPPRINTHOOKPROC lpfnPrintHook = nullptr;
};

// The answer of a coming print dialog.
struct PrintAnswer {
    bool confirm = true;
    // The CUPS queue that receives the document; empty: none.
    std::string queue;
    // Where the document is written; empty: the default place (above).
    std::string file;
    int32_t widthMm = 210;
    int32_t heightMm = 297;
};

// Answers whether the dialog was confirmed; false after Cancel or a failure
// (CommDlgExtendedError, commdlg.h).
bool PrintDlg(PRINTDLG* dialog);
// The CUPS queues that take documents, as `lpstat -a` lists them (`lpstat -p` when that lists
// none), in its order; empty when lpstat is missing or fails. The dialog offers them after the
// PDF file.
std::vector<std::string> ListPrintQueues();
void QueuePrintAnswer(const PrintAnswer& answer);
void ClearPrintAnswers();

struct DOCINFO {
    const char* lpszDocName;
    // A file to write in place of the one the dialog chose; null: that one.
    const char* lpszOutput;
};

// Results of the document calls: above 0 on success (StartDoc: a job number).
constexpr int32_t SP_ERROR = -1;
constexpr int32_t SP_APPABORT = -2;

// Called at every EndPage; answering false ends the job (the page is not printed, the file is
// removed, EndPage answers SP_APPABORT and later calls fail).
using ABORTPROC = bool (*)(HDC dc, int32_t error);
int32_t SetAbortProc(HDC dc, ABORTPROC proc);
int32_t StartDoc(HDC dc, const DOCINFO* info);
int32_t StartPage(HDC dc);
int32_t EndPage(HDC dc);
// Also answers SP_ERROR when the queue refused the document or lp could not be started.
int32_t EndDoc(HDC dc);
// Where the printer context's document goes: the PDF file (named once StartDoc ran) and the CUPS
// queue it is handed to (empty: none). False for a context that is no printer's.
bool GetPrintDestination(HDC dc, std::string& file, std::string& queue);
int32_t AbortDoc(HDC dc);

// The cancel dialog of a print job: a shown modeless dialog (dialog.h) owned by the window given,
// titled with the document's name, whose one button is Cancel. Its procedure gets
// WM_INITDIALOG once the window is made, then every message of the window; pressing Cancel
// sends it WM_COMMAND with IDCANCEL (tests: test::PressCancel). What the procedure does not
// take gets the dialog's own handling. Null without a procedure.
HWND CreatePrintCancelDialog(HWND owner, const char* title, DLGPROC proc);

}  // namespace gui

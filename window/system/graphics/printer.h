// CPrinter: a canvas that prints. The constructor asks for a printer with the print dialog and
// keeps its context; Open starts a document in a font, the writers print it line by line and
// break pages by themselves, and Close ends it. A modeless cancel dialog lets the user stop
// the job, which makes the next page break, and the writers after it, fail.
//
// One job runs at a time in the process: a printer that opens while another's job runs is
// refused. Lines, document names and formatted texts are kept whole, of any length; a line
// wider than the page goes on at the next line, broken after its last word that fits (inside
// a word when none fits). Destroying an open printer aborts its job, so no half-written
// document stays.
//
// The page's logical unit is a hundredth of an inch.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/core/strlist.h"
#include "window/system/graphics/canvas.h"

class CPrinter : public CCanvas {
    TL_TYPE(Printer, CCanvas)
public:
    // Runs the print dialog; a dialog not confirmed leaves the printer without a context and
    // sets the cancelled flag.
    CPrinter(gui::HWND window, const char* document);
    ~CPrinter() override;

    // Where a document went, once Close ended it: whether it was written whole (and taken by
    // its queue), its PDF file, and the CUPS queue it was handed to (empty: none). All empty
    // before, and after a job the user cancelled.
    struct aDestination {
        bool done = false;
        std::string file;
        std::string queue;
    };

    // Replaces the document's name, which is also the cancel dialog's title.
    void SetMessage(const char* text) override;
    // The name of what is printed: the document's title, and its file's name. Without one the
    // document's name stands for it.
    void SetTitle(const char* title) { title_ = title ? title : ""; }
    // The page's size while a document is open; 0 without a context.
    int32_t Wide() override;
    int32_t High() override;
    // Starts the document and its first page, black on white, with the cancel dialog.
    bool BeginDraw(TPtr<CPalette> palette) override;
    // Ends the page and starts the next; false when the job was cancelled.
    bool Post() override;
    // Ends the document.
    bool EndDraw() override;

    // Keeps the two line lists (they are not printed), sets the font and starts the document.
    bool Open(TPtr<CStrList> first, TPtr<CStrList> second, TPtr<CFont> font);
    bool Close();
    // Add to the line that the next WriteString prints first. False, adding nothing, when no
    // document is open or its job was cancelled.
    bool WriteChar(char c);
    bool WriteSubStr(const char* text);
    // Prints the pending line and the text as one line, then moves to the next line, breaking
    // the page when it is full. False when a page break failed.
    bool WriteString(const char* text);
    bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool NextPage();

    bool Opened() const { return opened_; }
    const aDestination& Destination() const { return destination_; }
    int32_t LinesPerPage() const { return linesPerPage_; }

private:
    // A document is open and its job goes on.
    bool printing() const { return opened_ && !Cancelled(); }
    void setMapping();
    // Ends what this printer's job left: the cancel dialog and the process's running job.
    void endJob();
    // Prints one piece of the line that fits the page and moves on; false when the page break
    // that followed failed.
    bool printLine(std::string_view line);
    size_t fitting(std::string_view line);

    std::string document_;
    std::string title_;
    aDestination destination_;
    bool opened_ = false;
    int32_t pageWide_ = 0;
    int32_t pageWidePixels_ = 0;
    int32_t pageHigh_ = 0;
    int32_t pageHighPixels_ = 0;
    TPtr<CStrList> first_;
    TPtr<CStrList> second_;
    std::string pending_;
    int32_t linesOnPage_ = 0;
    int32_t linesPerPage_ = 0;
};

// The text-file readers of the template processor and the scripts: CTXTType tells plain text, HTML
// and XML apart by the first characters that are not blanks; CTXTFile reads a text file line by
// line; CXMLFile (xmlfile.h) reads an XML file one top-level element at a time. The two readers
// never hold a whole file: they read it through a buffer of their own, in blocks.
//
// The one rule for callers: a reader owns its position in the file. Reading the same file through
// the file object meanwhile makes the reader skip or repeat text; ResetChar forgets the buffer and
// goes on from the file's position. A reader whose file is not open answers the end of its input
// and keeps errReaderNotOpen as its error.
//
// Text is bytes: letters of 0x80 and above pass through unchanged (UTF-8 stays whole); a control
// character other than tab is read as a space. A UTF-8 byte-order mark at the start of a file is
// skipped by both readers.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/atom.h"
#include "base/core/file.h"
#include "base/core/ptr.h"
#include "base/core/strlist.h"

class CBlock;

// The read-ahead buffer that both readers read their file through. buffer[0] stays free, so that
// one character can be pushed back after every refill; the text read is always followed by a zero
// byte, and a NUL byte in the file ends the text of the block that holds it.
class aReadBuffer {
public:
    static constexpr uint32_t kBlock = 1022;  // bytes read from the file at a time

    // With owned, the file is opened for input here and closed when the buffer goes.
    aReadBuffer(TPtr<CFile> file, bool owned);
    ~aReadBuffer();
    aReadBuffer(const aReadBuffer&) = delete;
    aReadBuffer& operator=(const aReadBuffer&) = delete;

    // The next character, consumed or not; 0 at the end of the input.
    char ReadChar();
    char CheckChar();
    // False only when the buffer is empty and the file is at its end.
    bool MoreChar();
    void ResetChar();
    // Puts one character back in front of the next one; false when there is no room (two pushes in
    // a row at the start of a block).
    bool PushChar(char c);
    // The file was not open when the reader wanted to read from it.
    bool NotOpen() const { return notOpen_; }
    TPtr<CFile> File() const { return file_; }

private:
    bool refill();

    TPtr<CFile> file_;
    bool owned_;
    bool more_ = true;
    // No block read since construction or ResetChar: a file read from its start may open with a
    // byte-order mark, which is skipped.
    bool fresh_ = true;
    bool notOpen_ = false;
    int32_t count_ = 0;
    char buffer_[kBlock + 2] = {};
    char* next_ = nullptr;
};

// What CTXTType answers.
enum TextType : int32_t {
    ttNoFile = 0,  // the file could not be opened (the file forms only)
    ttText = 1,    // plain text, also an empty one
    ttHTML = 3,
    ttXML = 4,  // any other text that begins with "<"
};

class CTXTType : public CAtom {
    TL_TYPE(TXTType, CAtom)
public:
    CTXTType();

    // Blanks (bytes up to 32) and bytes of 0x80 and above, a byte-order mark among them, are
    // passed over; then "<html" in any case followed by more text is HTML, any other "<" followed
    // by more than four characters XML, and everything else plain text.
    virtual int32_t Type(const char* text);
    virtual int32_t Type(TPtr<CBlock> block);
    // The first lines, joined until more than 32 characters are collected; the list's cursor is
    // left on the last line looked at.
    virtual int32_t Type(TPtr<CStrList> lines);
    // Opens the file for input, looks at its first lines and closes it.
    virtual int32_t Type(TPtr<CFile> file);
    // The named file, looked up in the current directory and then along the ";" list.
    virtual int32_t Type(const char* name, const char* searchPath);
};

class CTXTFile : public CAtom {
    TL_TYPE(TXTFile, CAtom)
public:
    // Opens the named file (looked up as CTXTType does) and closes it when the reader goes.
    CTXTFile(const char* name, const char* searchPath);
    // Reads a file that the caller has opened, and leaves it open.
    explicit CTXTFile(TPtr<CFile> file);

    // The next line without its line end (CR, LF, CR LF or LF CR) as a new text block, of any
    // length; an empty line is an empty text. Null at the end of the input.
    virtual TPtr<CBlock> GetLine();

    char readChar();
    char checkChar() { return input_.CheckChar(); }
    bool moreChar() { return input_.MoreChar(); }
    void resetChar() { input_.ResetChar(); }

private:
    aReadBuffer input_;
};

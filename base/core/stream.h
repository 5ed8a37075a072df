// Input and output streams: one reading and one writing interface over either a file or a
// byte block.
//
// Errors are the stream's own: errNoFileName (2004) for a missing name, errFileNotFound
// (2005) when no file or block was given, errNotOpen (2021) for an operation that needs a
// file or block the stream does not have (never given, failed to open, or closed), and the
// file's own code when opening or a forwarded operation fails. The end of a stream answers
// false with errEndOfFile. Each operation clears the code when it starts.
#pragma once
#include <cstdint>

#include "base/core/atom.h"
#include "base/core/block.h"
#include "base/core/file.h"

class CInputStream : public CAtom {
    TL_TYPE(InputStream, CAtom)
public:
    CInputStream() { SetTypeCode(kType); }

    virtual bool Close() = 0;
    // Back to the start.
    virtual bool Reset() = 0;
    // The next line without its end, at most size - 1 bytes.
    virtual bool Read(char* buffer, uint32_t size) = 0;
    // Up to n bytes; done, when given, gets the count. True when any byte was read.
    virtual bool Read(void* buffer, uint32_t n, uint32_t* done) = 0;
};

class COutputStream : public CAtom {
    TL_TYPE(OutputStream, CAtom)
public:
    COutputStream() { SetTypeCode(kType); }

    virtual bool Close() = 0;
    virtual bool Flush() = 0;
    // The text as a line.
    virtual bool Write(const char* text) = 0;
    virtual bool Write(const void* data, uint32_t n) = 0;
};

class CFileInputStream : public CInputStream {
    TL_TYPE(FileInputStream, CInputStream)
public:
    // An open file of the caller's, which stays open when the stream goes.
    explicit CFileInputStream(TPtr<CFile> file);
    // Opens the named file for input and closes it when the stream goes.
    explicit CFileInputStream(const char* name);
    ~CFileInputStream() override;

    bool Close() override;
    bool Reset() override;
    // A line through CFile::ReadString; false at the end of the file.
    bool Read(char* buffer, uint32_t size) override;
    // Bytes through CFile::ReadBlock; the last, shorter piece of the file still counts as
    // read. False at the end of the file.
    bool Read(void* buffer, uint32_t n, uint32_t* done) override;

private:
    bool ready();
    bool atEnd();
    bool fromFile(bool done);

    TPtr<CFile> file_;
    bool owned_ = false;
};

class CBlockInputStream : public CInputStream {
    TL_TYPE(BlockInputStream, CInputStream)
public:
    // Keeps the block locked for the stream's life.
    explicit CBlockInputStream(TPtr<CBlock> block);
    ~CBlockInputStream() override;

    bool Close() override;
    bool Reset() override;
    // The block's first line after construction or Reset, the next line afterwards. A size
    // beyond what a block line can take is taken as the largest one.
    bool Read(char* buffer, uint32_t size) override;
    // The next bytes of the block's content. At its end: 0 bytes, false, and back to the start.
    bool Read(void* buffer, uint32_t n, uint32_t* done) override;

private:
    bool ready();

    TPtr<CBlock> block_;
    // The stream holds one of the block's locks. A block without memory is locked when memory
    // has come.
    bool locked_ = false;
    bool firstLine_ = true;
    uint32_t position_ = 0;
};

class CFileOutputStream : public COutputStream {
    TL_TYPE(FileOutputStream, COutputStream)
public:
    // An open file of the caller's, which stays open when the stream goes.
    explicit CFileOutputStream(TPtr<CFile> file);
    // Creates or empties the named file and closes it when the stream goes.
    explicit CFileOutputStream(const char* name);
    ~CFileOutputStream() override;

    bool Close() override;
    bool Flush() override;
    // The text and the file's end-of-line text.
    bool Write(const char* text) override;
    bool Write(const void* data, uint32_t n) override;

private:
    bool ready();
    bool fromFile(bool done);

    TPtr<CFile> file_;
    bool owned_ = false;
};

class CBlockOutputStream : public COutputStream {
    TL_TYPE(BlockOutputStream, COutputStream)
public:
    // Keeps the block locked until Close.
    explicit CBlockOutputStream(TPtr<CBlock> block);
    ~CBlockOutputStream() override;

    // Lets the block go; later operations fail.
    bool Close() override;
    bool Flush() override;
    // Appends the text (CBlock::AddString).
    bool Write(const char* text) override;
    // Appends the bytes (CBlock::AddBuffer).
    bool Write(const void* data, uint32_t n) override;

private:
    bool ready();

    TPtr<CBlock> block_;
    bool locked_ = false;
};

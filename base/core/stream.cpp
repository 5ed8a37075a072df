#include "base/core/stream.h"

#include <algorithm>
#include <cstring>

#include "base/core/strings.h"

namespace {

// The file named, opened by the given open; empty when the open fails, with its code in code.
TPtr<CFile> openedFile(const char* name, bool (CFile::*open)(), uint32_t& code) {
    if (StrEmpty(name)) return code = errNoFileName, TPtr<CFile>();
    TPtr<CFile> file = new CFile(name);
    if (((*file).*open)()) return code = 0, file;
    code = file->Error();
    return TPtr<CFile>();
}

}  // namespace

// ---- CFileInputStream

CFileInputStream::CFileInputStream(TPtr<CFile> file) : file_(file) {
    SetTypeCode(kType);
    if (!file_) SetError(errFileNotFound);
}

CFileInputStream::CFileInputStream(const char* name) : owned_(true) {
    SetTypeCode(kType);
    uint32_t code = 0;
    file_ = openedFile(name, &CFile::OpenInput, code);
    SetError(code);
}

// A stream closed before has nothing left to close.
CFileInputStream::~CFileInputStream() {
    if (owned_ && file_ && file_->FileIsOpen()) file_->Close();
}

bool CFileInputStream::ready() {
    SetError(0);
    if (file_ && file_->FileIsOpen()) return true;
    return Fail(errNotOpen);
}

// A standard stream has no size and is never at its end before a read finds it there.
bool CFileInputStream::atEnd() {
    if (file_->StdInOut() != notStd || !file_->atEOF()) return false;
    SetError(errEndOfFile);
    return true;
}

bool CFileInputStream::fromFile(bool done) {
    if (!done) SetError(file_->Error());
    return done;
}

bool CFileInputStream::Close() { return ready() && fromFile(file_->Close()); }

bool CFileInputStream::Reset() { return ready() && file_->Seek(0, fromStart); }

bool CFileInputStream::Read(char* buffer, uint32_t size) {
    TL_ASSERT(buffer && size > 1);
    buffer[0] = '\0';
    return ready() && !atEnd() && fromFile(file_->ReadString(buffer, size));
}

bool CFileInputStream::Read(void* buffer, uint32_t n, uint32_t* done) {
    if (done) *done = 0;
    if (!ready() || atEnd()) return false;
    uint32_t got = 0;
    const bool read = file_->ReadBlock(buffer, n, &got);
    if (done) *done = got;
    if (read) return true;
    const uint32_t code = file_->Error();
    if (code == errFileShortRead && got > 0) return true;
    return Fail(code);
}

// ---- CBlockInputStream

CBlockInputStream::CBlockInputStream(TPtr<CBlock> block) : block_(block) {
    SetTypeCode(kType);
    if (!block_) {
        SetError(errFileNotFound);
        return;
    }
    locked_ = block_->Lock() != nullptr;
}

CBlockInputStream::~CBlockInputStream() {
    if (locked_) block_->Unlock();
}

// The block may have had no memory when the stream was made, or lost its locks with its
// memory since: it is locked (again) once it has memory.
bool CBlockInputStream::ready() {
    SetError(0);
    if (!block_) return Fail(errNotOpen);
    if (!locked_ || !block_->Locked()) locked_ = block_->Lock() != nullptr;
    return true;
}

bool CBlockInputStream::Close() { return ready(); }

bool CBlockInputStream::Reset() {
    if (!ready()) return false;
    firstLine_ = true;
    position_ = 0;
    return true;
}

bool CBlockInputStream::Read(char* buffer, uint32_t size) {
    TL_ASSERT(buffer && size > 0);
    buffer[0] = '\0';
    if (!ready()) return false;
    const auto room = uint16_t(std::min<uint32_t>(size, UINT16_MAX));
    bool got = false;
    if (locked_) {
        got = firstLine_ ? block_->GetFirstLine(buffer, room) : block_->GetNextLine(buffer, room);
        firstLine_ = false;
    }
    if (!got) SetError(errEndOfFile);
    return got;
}

// The bytes are taken from where the block has them now: growth moves them.
bool CBlockInputStream::Read(void* buffer, uint32_t n, uint32_t* done) {
    TL_ASSERT(buffer || n == 0);
    if (done) *done = 0;
    if (!ready()) return false;
    // The content size may lie beyond the memory (after a Trim or a NewBlock).
    const uint32_t content = locked_ ? std::min(block_->GetContentSize(), block_->GetSize()) : 0;
    if (position_ >= content) {
        position_ = 0;
        return Fail(errEndOfFile);
    }
    const uint32_t count = std::min(n, content - position_);
    if (count > 0) std::memcpy(buffer, block_->Pointer() + position_, count);
    position_ += count;
    if (done) *done = count;
    return true;
}

// ---- CFileOutputStream

CFileOutputStream::CFileOutputStream(TPtr<CFile> file) : file_(file) {
    SetTypeCode(kType);
    if (!file_) SetError(errFileNotFound);
}

CFileOutputStream::CFileOutputStream(const char* name) : owned_(true) {
    SetTypeCode(kType);
    uint32_t code = 0;
    file_ = openedFile(name, &CFile::OpenOutput, code);
    SetError(code);
}

CFileOutputStream::~CFileOutputStream() {
    if (owned_ && file_ && file_->FileIsOpen()) file_->Close();
}

bool CFileOutputStream::ready() {
    SetError(0);
    if (file_ && file_->FileIsOpen()) return true;
    return Fail(errNotOpen);
}

bool CFileOutputStream::fromFile(bool done) {
    if (!done) SetError(file_->Error());
    return done;
}

bool CFileOutputStream::Close() { return ready() && fromFile(file_->Close()); }

bool CFileOutputStream::Flush() { return ready() && fromFile(file_->Flush()); }

bool CFileOutputStream::Write(const char* text) {
    TL_ASSERT(text);
    return ready() && fromFile(file_->WriteString(text));
}

bool CFileOutputStream::Write(const void* data, uint32_t n) {
    return ready() && fromFile(file_->WriteBlock(data, n));
}

// ---- CBlockOutputStream

CBlockOutputStream::CBlockOutputStream(TPtr<CBlock> block) : block_(block) {
    SetTypeCode(kType);
    if (!block_) {
        SetError(errFileNotFound);
        return;
    }
    locked_ = block_->Lock() != nullptr;
}

CBlockOutputStream::~CBlockOutputStream() {
    if (locked_) block_->Unlock();
}

bool CBlockOutputStream::ready() {
    SetError(0);
    return block_ || Fail(errNotOpen);
}

bool CBlockOutputStream::Close() {
    if (!ready()) return false;
    if (locked_) block_->Unlock();
    locked_ = false;
    block_ = nullptr;
    return true;
}

bool CBlockOutputStream::Flush() { return ready(); }

// A block that cannot grow takes nothing: that is a failure, not a write.
bool CBlockOutputStream::Write(const char* text) {
    TL_ASSERT(text);
    if (!ready()) return false;
    const uint32_t before = block_->GetContentSize();
    block_->AddString(text);
    if (*text == '\0' || block_->GetContentSize() != before) return true;
    return Fail(errNoMemory);
}

bool CBlockOutputStream::Write(const void* data, uint32_t n) {
    TL_ASSERT(data || n == 0);
    if (!ready()) return false;
    const uint32_t before = block_->GetContentSize();
    block_->AddBuffer(static_cast<const char*>(data), n);
    if (n == 0 || block_->GetContentSize() != before) return true;
    return Fail(errNoMemory);
}

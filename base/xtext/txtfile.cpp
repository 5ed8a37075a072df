// The read-ahead buffer, the text classifier and the line reader.
#include "base/xtext/txtfile.h"

#include <cstring>

#include "base/core/block.h"
#include "base/core/errors.h"
#include "base/core/file.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "base/core/syslog.h"

namespace {

// Enough characters to tell the three kinds apart.
constexpr size_t kEnough = 32;
constexpr uint32_t kClassifyLine = 512;
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// Unlike everywhere else, the kind test passes over bytes of 0x80 and above as it passes over
// blanks: a byte-order mark or a stray high byte in front of the markup does not make it text.
bool passedOver(char c) { return IsBlank(c) || uint8_t(c) >= 0x80; }

size_t skipBlanks(const std::string& text, size_t at) {
    while (at < text.size() && passedOver(text[at])) ++at;
    return at;
}

// Drops what the kind test passes over at the start, as the collected work text is trimmed after
// every line.
void trimStart(std::string& text) { text.erase(0, skipBlanks(text, 0)); }

}  // namespace

// ---- the read-ahead buffer ----

aReadBuffer::aReadBuffer(TPtr<CFile> file, bool owned) : file_(file), owned_(owned) {
    if (owned_ && file_ && !file_->FileIsOpen()) file_->OpenInput();
}

aReadBuffer::~aReadBuffer() {
    if (owned_ && file_ && file_->FileIsOpen()) file_->Close();
}

bool aReadBuffer::refill() {
    if (!more_) return false;
    std::memset(buffer_, 0, sizeof buffer_);
    next_ = buffer_ + 1;
    count_ = 0;
    if (!file_ || !file_->FileIsOpen()) {
        notOpen_ = true;
        more_ = false;
        return false;
    }
    const bool fileStart = fresh_ && file_->Where() == 0;
    fresh_ = false;
    uint32_t done = 0;
    more_ = file_->ReadBlock(buffer_ + 1, kBlock, &done);
    count_ = int32_t(std::strlen(buffer_ + 1));
    // A byte-order mark at the start of the file is not text.
    const size_t mark = std::strlen(kByteOrderMark);
    if (fileStart && std::strncmp(next_, kByteOrderMark, mark) == 0) {
        next_ += mark;
        count_ -= int32_t(mark);
    }
    return count_ > 0;
}

char aReadBuffer::ReadChar() {
    if (count_ == 0 && !refill()) return 0;
    --count_;
    return *next_++;
}

char aReadBuffer::CheckChar() {
    if (count_ == 0 && !refill()) return 0;
    return *next_;
}

bool aReadBuffer::MoreChar() {
    if (count_ > 0) return true;
    if (!file_ || !file_->FileIsOpen()) return false;
    return more_ && !file_->atEOF();
}

void aReadBuffer::ResetChar() {
    more_ = true;
    fresh_ = true;
    count_ = 0;
    next_ = nullptr;
}

bool aReadBuffer::PushChar(char c) {
    if (!next_) next_ = buffer_ + 1;
    if (next_ <= buffer_) return false;
    *--next_ = c;
    ++count_;
    return true;
}

// ---- the classifier ----

CTXTType::CTXTType() { SetTypeCode(kType); }

int32_t CTXTType::Type(const char* text) {
    if (!text || !*text) return ttText;
    std::string work(text);
    const size_t at = skipBlanks(work, 0);
    if (at >= work.size() || work[at] != '<') return ttText;
    if (work.size() - at <= 5) return ttText;
    return EqualNoCase(std::string_view(work).substr(at, 5), "<html") ? ttHTML : ttXML;
}

int32_t CTXTType::Type(TPtr<CBlock> block) {
    if (!block || block->Empty()) return ttText;
    return Type(block->ToString().c_str());
}

int32_t CTXTType::Type(TPtr<CStrList> lines) {
    std::string work;
    if (lines && lines->GotoHead()) {
        do {
            work += lines->StrItem();
            trimStart(work);
        } while (work.size() <= kEnough && lines->GotoNext());
    }
    return Type(work.c_str());
}

int32_t CTXTType::Type(TPtr<CFile> file) {
    // A file that is open already is in someone else's hands: it is not opened twice.
    if (!file || file->FileIsOpen() || !file->OpenInput()) return ttNoFile;
    std::string work;
    char line[kClassifyLine];
    while (work.size() <= kEnough && !file->atEOF() && file->ReadString(line, sizeof line)) {
        work += line;
        trimStart(work);
    }
    file->Close();
    return Type(work.c_str());
}

int32_t CTXTType::Type(const char* name, const char* searchPath) {
    if (!name || !*name) return ttNoFile;
    return Type(TPtr<CFile>(new CFile(name, searchPath, false)));
}

// ---- the line reader ----

CTXTFile::CTXTFile(const char* name, const char* searchPath)
    : input_(TPtr<CFile>(new CFile(name ? name : "", searchPath, false)), true) {
    SetTypeCode(kType);
}

CTXTFile::CTXTFile(TPtr<CFile> file) : input_(file, false) { SetTypeCode(kType); }

char CTXTFile::readChar() { return input_.ReadChar(); }

TPtr<CBlock> CTXTFile::GetLine() {
    char c = input_.ReadChar();
    if (c == 0) {
        if (input_.NotOpen()) {
            SetError(errReaderNotOpen);
            SysLog::Log('X', "CTXTFile.GetLine: * the file is not open");
        }
        return TPtr<CBlock>();
    }
    std::string line;
    for (; c != 0; c = input_.ReadChar()) {
        if (c == '\r' || c == '\n') {
            const char partner = c == '\r' ? '\n' : '\r';
            if (input_.CheckChar() == partner) input_.ReadChar();
            break;
        }
        const uint8_t byte = uint8_t(c);
        line += byte < 32 && c != '\t' ? ' ' : c;
    }
    return TPtr<CBlock>(new CBlock(line.c_str(), 0));
}

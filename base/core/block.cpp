/*
 * Keeps one heap buffer and its size, and builds whole copies, growing text, typed access and file
 * transfer on top of it. New memory comes from two helpers: allocate drops the old bytes and
 * starts from zeros, while resize carries them over. Appending calls Grow until the new bytes fit,
 * and two lengths guide it: the running content count and the distance to the first NUL. Typed
 * access and line reading go through the address that Lock sets, so they need a Lock first.
 * Freeing the memory ends the locks but leaves the content count and read cursor as they were.
 */
#include "base/core/block.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>

#include "base/core/file.h"
#include "base/core/point.h"

namespace {

// The smallest buffer that Create and Grow hand out.
constexpr uint32_t kMinimumSize = 10;
// The largest: a block's size, and the length of its file form, stay positive 32-bit numbers,
// as scripts and stored forms read them. Larger sizes (what a negative number from a script
// asks for) are refused before any memory is touched.
constexpr uint32_t kLargestSize = INT32_MAX - 4;

// Works in 64 bits so that rounding up cannot wrap; allocate and resize then refuse a result that
// is too large. With n = 10 and a granule of 4 it gives (2 + 1) * 4 = 12.
uint64_t rounded(uint32_t n, uint32_t granule) {
    if (granule == 0 || n % granule == 0) return n;
    return (uint64_t(n) / granule + 1) * granule;
}

}  // namespace

CBlock::CBlock() { SetTypeCode(kType); }

CBlock::CBlock(TPtr<CBlock> other) : CBlock() {
    if (other && !other->Empty()) NewBlock(other->memory_.get(), other->size_);
}

CBlock::CBlock(const char* data, uint32_t n) : CBlock() { NewBlock(data, n); }

CBlock::CBlock(std::unique_ptr<char[]> memory, uint32_t size) : CBlock() {
    // Memory and size must agree, since Empty() looks at the pointer while the bounds checks look
    // at the size.
    TL_ASSERT((memory != nullptr) == (size > 0));
    memory_ = std::move(memory);
    size_ = size;
}

CBlock::~CBlock() { Free(); }

bool CBlock::NewBlock(TPtr<CBlock> other) {
    // Copying a block onto itself must stop here, because the Free below would destroy the source.
    if (other.Ptr() == this) return !Empty();
    Free();
    if (!other || other->Empty()) return false;
    return NewBlock(other->memory_.get(), other->size_);
}

bool CBlock::NewBlock(const char* data, uint32_t n) {
    if (!data) return Free(), false;
    if (n == 0) n = uint32_t(std::strlen(data) + 1);
    // Data taken from this block's own memory outlives the memory's release.
    std::string copy;
    if (owns(data)) data = copy.assign(data, n).data();
    if (!allocate(n)) return false;
    std::memcpy(memory_.get(), data, n);
    return true;
}

bool CBlock::Copy(const char* data, uint32_t n) { return NewBlock(data, n); }

void CBlock::Copy(const char* text) {
    // The text may lie in this block, so it is copied before Free. Create then needs a size of 0
    // and restarts the content count, which AddString raises to the text's length.
    const std::string copy(text ? text : "");
    Free();
    Create(0);
    AddString(copy.c_str());
}

bool CBlock::Copy(TPtr<CBlock> other) {
    const bool copied = NewBlock(other);
    // NewBlock leaves the read cursor where it was; this copy also rewinds it.
    read_ = 0;
    return copied;
}

// With 10 bytes, (-3, 0) gives start 7 and end 9, so 3 bytes; (2, -2) gives 2 to 8, so 7 bytes. A
// start past the end yields an empty block, never null.
TPtr<CBlock> CBlock::SubBlock(int32_t from, int32_t to) {
    TPtr<CBlock> result = new CBlock;
    if (size_ == 0) return result;
    const int64_t last = int64_t(size_) - 1;
    int64_t start = 0;
    int64_t end = last;
    if (from != 0 || to != 0) {
        start = from < 0 ? size_ + int64_t(from) : from;
        end = to < 0 ? size_ + int64_t(to) : (to == 0 ? last : to);
    }
    // A start before the first byte or after the last, or an end before the first, copies
    // nothing; an end beyond the last byte stops at it.
    if (start < 0 || start > last || end < 0) return result;
    end = std::min(end, last);
    if (start <= end) result->NewBlock(memory_.get() + start, uint32_t(end - start + 1));
    return result;
}

// Compares all allocated bytes, not the text: "ab" in 10 bytes differs from "ab" in 15. Two empty
// blocks are not equal either.
bool CBlock::Equals(TPtr<CBlock> other) {
    if (!other || Empty() || other->Empty() || size_ != other->size_) return false;
    return std::memcmp(memory_.get(), other->memory_.get(), size_) == 0;
}

void CBlock::PutBlock(const void* data, uint32_t n) {
    TL_ASSERT_AS(n > 0, "_size");
    std::string copy;
    if (data && owns(static_cast<const char*>(data))) {
        data = copy.assign(static_cast<const char*>(data), n).data();
    }
    // Without data nothing more is needed, as allocate hands out zeroed memory.
    if (!allocate(n)) return;
    if (data) std::memcpy(memory_.get(), data, n);
}

bool CBlock::Alloc(uint32_t n, uint32_t granule) {
    TL_ASSERT_AS(n > 0, "_sz");
    // The old bytes and any locks go first, so a failed Alloc leaves the block empty, whereas a
    // failed ReAlloc keeps its bytes.
    Free();
    return allocate(rounded(n, granule));
}

bool CBlock::ReAlloc(uint32_t n, uint32_t granule) {
    TL_ASSERT_AS(n > 0, "_sz");
    TL_ASSERT_AS(memory_, "h");
    return resize(rounded(n, granule));
}

char* CBlock::Lock() {
    if (Empty()) return nullptr;
    p_ = memory_.get();
    ++lockDepth_;
    return p_;
}

// Only the outermost Unlock withdraws the address, and with it the line position: reading lines
// must then start again from GetFirstLine. Surplus calls do nothing.
void CBlock::Unlock() {
    if (lockDepth_ == 0) return;
    if (lockDepth_ == 1) {
        p_ = nullptr;
        lineValid_ = false;
    }
    --lockDepth_;
}

void CBlock::Free() {
    memory_.reset();
    p_ = nullptr;
    lineValid_ = false;
    lockDepth_ = 0;
    size_ = 0;
}

std::unique_ptr<char[]> CBlock::Lose(uint32_t& size) {
    // The size is taken before Free zeroes it, and the memory is moved out first so that Free has
    // nothing to release.
    size = size_;
    std::unique_ptr<char[]> memory = std::move(memory_);
    Free();
    return memory;
}

void CBlock::Clear(char c) {
    TL_ASSERT_AS(p_, "p");
    std::memset(p_, c, size_);
}

void CBlock::Create(uint32_t n) {
    TL_ASSERT_AS(size_ == 0, "!sz");
    if (allocate(std::max(n, kMinimumSize))) content_ = 0;
}

// Adds half again to the requested total: 100 bytes and n = 20 give 180. A total of 1 would stay
// 1, hence the minimum size. At the largest size Grow(0) changes nothing, which the Add loops
// detect by the unchanged size.
void CBlock::Grow(uint32_t n) {
    if (size_ == 0) return Create(n);
    const uint64_t total = uint64_t(size_) + n;
    if (total > kLargestSize) return (void)SetError(errNoMemory);
    resize(total == 1 ? kMinimumSize : std::min<uint64_t>(total * 3 / 2, kLargestSize));
}

void CBlock::Trim() {
    if (Empty()) return;
    uint32_t size = size_;
    while (size > 1 && memory_[size - 1] == '\0') --size;
    // A block trimmed to its last nonzero byte has no closing NUL, so the text length must be
    // bounded by the size. The content count is pulled back only if the resize succeeded.
    if (resize(size)) content_ = std::min(content_, size_);
}

// Each Add grows until the bytes fit; the content size may lie beyond the memory (after a
// Trim or a NewBlock), so one growth step is not always enough. A failed growth stops it.
void CBlock::AddByte(uint8_t b) {
    // Keeps at least one byte free behind the content: in 10 bytes the ninth byte fits, the tenth
    // makes the block grow to 15.
    while (uint64_t(content_) + 1 >= size_) {
        const uint32_t before = size_;
        Grow(0);
        if (size_ == before) return;
    }
    memory_[content_++] = char(b);
}

void CBlock::AddBuffer(const char* data, uint32_t n) {
    if (n == 0) return;
    TL_ASSERT(data);
    // Data taken from this block's own memory is copied first: growth moves that memory.
    std::string copy;
    if (owns(data)) data = copy.assign(data, n).data();
    // With 10 bytes, a content of 4 and n = 6, the sum reaches the size, so the block grows to 16
    // * 3 / 2 = 24.
    while (uint64_t(content_) + n >= size_) {
        const uint32_t before = size_;
        Grow(n);
        if (size_ == before) return;
    }
    std::memcpy(memory_.get() + content_, data, n);
    content_ += n;
}

void CBlock::AddBuffer(TPtr<CBlock> other, uint32_t n) {
    TL_ASSERT(other);
    TL_ASSERT_AS(other->memory_, "_blk->p");
    AddBuffer(other->memory_.get(), std::min(n, other->size_));
}

void CBlock::AddChar(char c) {
    // The char goes to the first NUL, not to the content count, and the two can differ when raw
    // bytes were added. Both must therefore leave room, including for the new NUL.
    while (uint64_t(content_) + 2 >= size_ || textLength() + 2 > size_) {
        const uint32_t before = size_;
        Grow(0);
        if (size_ == before) return;
    }
    const size_t at = textLength();
    memory_[at] = c;
    memory_[at + 1] = '\0';
    ++content_;
}

void CBlock::AddString(const char* text) {
    if (!text) return;
    std::string copy;
    if (owns(text)) text = copy.assign(text).c_str();
    const uint64_t length = std::strlen(text);
    // Adding 11 chars to a fresh 10-byte buffer needs 12, so Grow(12) makes it 33. The second test
    // keeps room for the NUL at the place where the text really ends.
    while (length + content_ + 1 >= size_ || textLength() + length >= size_) {
        const uint32_t before = size_;
        Grow(uint32_t(std::min<uint64_t>(length + content_ + 1, UINT32_MAX)));
        if (size_ == before) return;
    }
    std::memcpy(memory_.get() + textLength(), text, length + 1);
    content_ += uint32_t(length);
}

void CBlock::AddString(TPtr<CBlock> other) {
    TL_ASSERT(other);
    TL_ASSERT_AS(other->memory_, "_blk->p");
    // The bounded copy supplies a NUL that the other block's text may lack, and lets a block be
    // appended to itself.
    AddString(std::string(other->memory_.get(), other->textLength()).c_str());
}

// The cursor wraps as a 32-bit word, wherever Reset put it.
uint32_t CBlock::BackUp(uint32_t n) {
    read_ = int32_t(uint32_t(read_) - n);
    return uint32_t(read_);
}

char CBlock::GetChar() {
    TL_ASSERT_AS(p_, "p");
    // BackUp can take the cursor below zero: from 2, BackUp(3) leaves -1, which is stopped here.
    TL_ASSERT_AS(read_ >= 0, "iBuff >= 0");
    TL_ASSERT_AS(uint32_t(read_) < size_, "iBuff < sz");
    return p_[read_++];
}

char CBlock::GetChar(uint32_t i) { return *at(i, 1); }

void CBlock::PutChar(uint32_t i, char c) { *at(i, 1) = c; }

// Typed values are read and written byte by byte, little-endian, whatever the machine.
int16_t CBlock::GetShort(uint32_t i) {
    // The index counts 16-bit units, so i = 3 reads bytes 6 and 7. The offset is computed in 64
    // bits, as a huge index would otherwise wrap to a small, valid one.
    const auto* b = reinterpret_cast<const uint8_t*>(at(uint64_t(i) * 2, 2));
    return int16_t(uint16_t(b[0] | b[1] << 8));
}

void CBlock::PutShort(uint32_t i, int16_t value) {
    auto* b = reinterpret_cast<uint8_t*>(at(uint64_t(i) * 2, 2));
    b[0] = uint8_t(value);
    b[1] = uint8_t(uint16_t(value) >> 8);
}

int32_t CBlock::GetLong(uint32_t i) {
    const auto* b = reinterpret_cast<const uint8_t*>(at(uint64_t(i) * 4, 4));
    // Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more would
    // not fit a signed int.
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                   uint32_t(b[3]) << 24);
}

void CBlock::PutLong(uint32_t i, int32_t value) {
    auto* b = reinterpret_cast<uint8_t*>(at(uint64_t(i) * 4, 4));
    for (int k = 0; k < 4; ++k) b[k] = uint8_t(uint32_t(value) >> (8 * k));
}

// A point takes 8 bytes: x at offset 8i, y at 8i + 4, each a 32-bit value.
int32_t CBlock::GetX(uint32_t i) {
    // Checks all 8 bytes of the point, so a point cut off after x is refused. It also guarantees
    // that i * 2 below cannot wrap in 32 bits.
    at(uint64_t(i) * 8, 8);
    return GetLong(i * 2);
}

int32_t CBlock::GetY(uint32_t i) {
    at(uint64_t(i) * 8, 8);
    return GetLong(i * 2 + 1);
}

void CBlock::PutX(uint32_t i, int32_t x) {
    at(uint64_t(i) * 8, 8);
    PutLong(i * 2, x);
}

void CBlock::PutY(uint32_t i, int32_t y) {
    at(uint64_t(i) * 8, 8);
    PutLong(i * 2 + 1, y);
}

TPtr<CPoint> CBlock::GetPoint(uint32_t i) { return new CPoint(GetX(i), GetY(i)); }

void CBlock::PutPoint(uint32_t i, TPtr<CPoint> point) {
    TL_ASSERT(point);
    PutPoint(i, point->X(), point->Y());
}

void CBlock::PutPoint(uint32_t i, int32_t x, int32_t y) {
    // PutX already checks the whole point, so an index out of range is caught before x is written.
    PutX(i, x);
    PutY(i, y);
}

bool CBlock::GetFirstLine(char* buffer, uint16_t size) {
    if (!Locked()) return false;
    line_ = 0;
    lineValid_ = true;
    return GetNextLine(buffer, size);
}

// Continues at the position GetFirstLine set. In "ab\r\ncd" the first call stops at 2 and moves on
// to 4. The buffer is emptied first, so it holds an empty string when the result is false.
bool CBlock::GetNextLine(char* buffer, uint16_t size) {
    TL_ASSERT(buffer && size > 0);
    buffer[0] = '\0';
    if (!Locked() || !lineValid_ || line_ >= size_ || p_[line_] == '\0') return false;
    // The end of the memory ends the text as a NUL would.
    uint32_t end = line_;
    while (end < size_ && p_[end] != '\0' && p_[end] != '\r' && p_[end] != '\n') ++end;
    const uint32_t length = end - line_;
    const uint32_t kept = std::min<uint32_t>(length, size - 1u);
    std::memcpy(buffer, p_ + line_, kept);
    buffer[kept] = '\0';
    if (kept < length) SetError(errLineCut);
    // Moves past the whole line even when it was cut; the part that did not fit is not returned by
    // the next call.
    line_ = end;
    if (end < size_ && (p_[end] == '\r' || p_[end] == '\n')) {
        // Only the opposite character joins the line end, so two LFs in a row still give an empty
        // line between them.
        const char other = p_[end] == '\r' ? '\n' : '\r';
        line_ = end + 1;
        if (line_ < size_ && p_[line_] == other) ++line_;
    }
    return true;
}

bool CBlock::BlockTo(TPtr<CAtom> source) {
    TL_ASSERT(source);
    if (!source->Isa(iBlock)) return false;
    TPtr<CBlock> block = tlCast<CBlock>(source);
    if (block.Ptr() == this) return !Empty();
    // An empty source leaves this block's bytes in place, where NewBlock(other) would have freed
    // them.
    if (block->Empty()) return false;
    return NewBlock(block->memory_.get(), block->size_);
}

bool CBlock::ToBlock(TPtr<CAtom> target) {
    TL_ASSERT(target);
    if (!target->Isa(iBlock)) return false;
    TPtr<CBlock> block = tlCast<CBlock>(target);
    if (block.Ptr() == this) return !Empty();
    if (Empty()) return false;
    if (block->NewBlock(memory_.get(), size_)) return true;
    // The failure arose in the target, so its error code is brought over to this block.
    SetError(block->Error());
    return false;
}

std::string CBlock::ToString() {
    if (Empty()) return std::string();
    return std::string(memory_.get(), textLength());
}

bool CBlock::ReadFile(TPtr<CAtom> source, bool) {
    TL_ASSERT_AS(source, "File");
    TPtr<CFile> file = tlCast<CFile>(source);
    Free();
    SetError(0);
    uint32_t size = 0;
    if (!file->ReadUInt32(size)) return Fail(file->Error());
    if (size == 0) return true;
    // The size comes from the file: a damaged one must not make a huge allocation.
    if (!file->Holds(size)) return Fail(errFileShortRead);
    if (!allocate(size)) return false;
    if (file->ReadBlock(memory_.get(), size, nullptr)) return true;
    Free();
    return Fail(file->Error());
}

bool CBlock::WriteFile(TPtr<CAtom> target, bool) {
    TL_ASSERT_AS(target, "File");
    TPtr<CFile> file = tlCast<CFile>(target);
    SetError(0);
    // A block without memory (as read from a stored size of 0) is stored as size 0.
    const uint32_t size = memory_ ? size_ : 0;
    // The bytes are written only once the size is; for size 0 the 4 size bytes are the whole form.
    if (file->WriteUInt32(size) && (size == 0 || file->WriteBlock(memory_.get(), size)))
        return true;
    return Fail(file->Error());
}

bool CBlock::Load(const char* name) {
    TL_ASSERT(name);
    SetError(0);
    Free();
    TPtr<CFile> file = new CFile(name);
    if (!file->OpenInput()) return Fail(file->Error());
    const uint32_t size = file->Size();
    uint32_t error = file->Error();
    if (error == 0 && size == 0) error = errEndOfFile;
    // Adding 1 for the NUL would wrap this size to 0.
    if (error == 0 && size == UINT32_MAX) error = errFileTooLarge;
    // The extra byte stays zero from allocate and ends the text, so a 5-byte file gives a block of
    // size 6. From here on errors are collected rather than returned, so that Close runs on each
    // path.
    if (error == 0 && !allocate(size + 1)) error = Error();
    if (error == 0 && !file->ReadBlock(memory_.get(), size, nullptr)) error = file->Error();
    file->Close();
    if (error == 0) return true;
    Free();
    return Fail(error);
}

bool CBlock::Save(const char* name) {
    TL_ASSERT(name);
    if (Empty()) return false;
    SetError(0);
    TPtr<CFile> file = new CFile(name);
    if (!file->OpenOutput()) return Fail(file->Error());
    const bool written =
        textMode_ ? file->WriteString(ToString().c_str()) : file->WriteBlock(memory_.get(), size_);
    uint32_t error = written ? 0 : file->Error();
    // A failed Close fails the save too, but an earlier write error is the one reported.
    if (!file->Close() && error == 0) error = file->Error();
    if (error == 0) return true;
    return Fail(error);
}

// Frees first, so a failure leaves the block empty, and callers must already have copied any data
// that lies in it. The size is checked before memory is requested.
bool CBlock::allocate(uint64_t n) {
    Free();
    if (n > kLargestSize) return Fail(errNoMemory);
    memory_.reset(new (std::nothrow) char[n]());
    if (!memory_) return Fail(errNoMemory);
    size_ = uint32_t(n);
    return true;
}

// Needs existing memory. The new memory is obtained before the old is let go, so a failure keeps
// block and bytes intact.
bool CBlock::resize(uint64_t n) {
    if (n == size_) return true;
    if (n > kLargestSize) return Fail(errNoMemory);
    std::unique_ptr<char[]> bigger(new (std::nothrow) char[n]());
    if (!bigger) return Fail(errNoMemory);
    std::memcpy(bigger.get(), memory_.get(), std::min<uint64_t>(n, size_));
    memory_ = std::move(bigger);
    size_ = uint32_t(n);
    // A locked block stays locked at its new address; addresses taken earlier are dead.
    if (p_) p_ = memory_.get();
    return true;
}

// Turns a byte offset into an address after checking the lock and that all width bytes lie inside
// the block. The width also selects the assertion text.
char* CBlock::at(uint64_t offset, uint64_t width) {
    TL_ASSERT_AS(p_, "p");
    if (offset + width > size_) {
        switch (width) {
            case 1: tlAssert("_index < sz", __FILE_NAME__, __LINE__);
            case 2: tlAssert("_index*2+1 < sz", __FILE_NAME__, __LINE__);
            case 4: tlAssert("_index*4+3 < sz", __FILE_NAME__, __LINE__);
            default: tlAssert("_index*8+7 < sz", __FILE_NAME__, __LINE__);
        }
    }
    return p_ + offset;
}

bool CBlock::owns(const char* data) const {
    // The library comparison orders pointers into unrelated memory too, which the plain operators
    // do not promise. The address just past the last byte does not count as owned.
    const std::less_equal<const char*> before;
    return memory_ && before(memory_.get(), data) && !before(memory_.get() + size_, data);
}

size_t CBlock::textLength() const { return memory_ ? strnlen(memory_.get(), size_) : 0; }

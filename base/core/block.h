// CBlock: the growable byte buffer. One use is a raw array with typed access (bytes, 16- and
// 32-bit values, points), another a text buffer that grows as text is appended and reads back
// line by line, a third the image of a file.
//
// The bytes are heap memory owned by the block. Their address is handed out only while the
// block is locked; the block counts nested locks itself, and growth may move the bytes, so an
// address is taken again from Lock() or Pointer() after any change of size.
#pragma once
#include <memory>

#include "base/core/list.h"

class CPoint;

class CBlock : public CItem {
    TL_TYPE(Block, CItem)
public:
    CBlock();
    // A copy of all allocated bytes of the other block (nothing when it is empty).
    explicit CBlock(TPtr<CBlock> other);
    // n bytes of the data; n = 0 takes the text with its NUL. No data gives an empty block.
    CBlock(const char* data, uint32_t n);
    // Adopts memory that Lose() handed out, with its size.
    CBlock(std::unique_ptr<char[]> memory, uint32_t size);
    ~CBlock() override;

    // Whole-block copies; false (block left empty) when there is nothing to copy.
    bool NewBlock(TPtr<CBlock> other);
    bool NewBlock(const char* data, uint32_t n);
    bool Copy(const char* data, uint32_t n);
    // A text buffer holding the text; its content size is the text's length.
    void Copy(const char* text);
    bool Copy(TPtr<CBlock> other);
    // A copy of the bytes from the first to the last index inclusive; a negative index counts
    // from the end, 0 for the last index means the last byte, and (0, 0) copies everything.
    TPtr<CBlock> SubBlock(int32_t from, int32_t to);
    TPtr<CBlock> operator()(int32_t from, int32_t to) { return SubBlock(from, to); }
    // Both have memory of the same size holding the same bytes.
    bool Equals(TPtr<CBlock> other);
    // Exactly n bytes (n > 0) copied from the data, or zeros without data.
    void PutBlock(const void* data, uint32_t n);

    // n bytes (n > 0) rounded up to a multiple of the granule (0: no rounding), zeroed.
    // False with errNoMemory when the memory cannot be had, or the size is beyond the largest
    // block (2^31 - 5 bytes, which keeps the size and the file form's length positive 32-bit
    // numbers).
    bool Alloc(uint32_t n, uint32_t granule = 0);
    // Resizes, keeping the bytes and zero-filling growth; the lock depth is unchanged.
    bool ReAlloc(uint32_t n, uint32_t granule = 0);
    char* Lock();
    void Unlock();
    bool Locked() const { return p_ != nullptr; }
    char* Pointer() const { return p_; }
    // Identifies the memory whether locked or not; null when empty.
    const void* Handle() const { return memory_.get(); }
    bool Empty() const { return !memory_; }
    uint32_t GetSize() const { return size_; }
    virtual uint32_t GetContentSize() { return content_; }
    // The content length in chars, 16-bit or 32-bit units; 0 while the block is unlocked.
    int32_t NrChars() const { return p_ ? int32_t(content_) : 0; }
    int32_t NrShorts() const { return NrChars() / 2; }
    int32_t NrLongs() const { return NrChars() / 4; }
    void Free();
    // Hands the memory to a new owner and forgets it; size gets its size.
    std::unique_ptr<char[]> Lose(uint32_t& size);
    // Fills every allocated byte; the block must be locked.
    void Clear(char c);

    // Text building. Create starts an empty text buffer of at least 10 bytes.
    void Create(uint32_t n);
    void Grow(uint32_t n);
    // Drops trailing zero bytes (keeping at least one byte).
    void Trim();
    void AddByte(uint8_t b);
    void AddBuffer(const char* data, uint32_t n);
    void AddBuffer(TPtr<CBlock> other, uint32_t n);
    void AddChar(char c);
    void AddString(const char* text);
    void AddString(TPtr<CBlock> other);

    // Access by position; the block must be locked and the index inside it. Values are stored
    // little-endian; a point is x then y, each 32-bit.
    void Reset(uint32_t at) { read_ = at; }
    uint32_t BackUp(uint32_t n);
    char GetChar();
    char GetChar(uint32_t i);
    void PutChar(uint32_t i, char c);
    int16_t GetShort(uint32_t i);
    void PutShort(uint32_t i, int16_t value);
    int32_t GetLong(uint32_t i);
    void PutLong(uint32_t i, int32_t value);
    int32_t GetX(uint32_t i);
    int32_t GetY(uint32_t i);
    void PutX(uint32_t i, int32_t x);
    void PutY(uint32_t i, int32_t y);
    TPtr<CPoint> GetPoint(uint32_t i);
    void PutPoint(uint32_t i, TPtr<CPoint> point);
    void PutPoint(uint32_t i, int32_t x, int32_t y);

    // Lines of the text ended by CR, LF, CR LF or LF CR; the block must be locked. A line longer
    // than the buffer is cut to fit and sets errLineCut. False after the last line.
    bool GetFirstLine(char* buffer, uint16_t size);
    bool GetNextLine(char* buffer, uint16_t size);

    // Block form: all allocated bytes.
    bool BlockTo(TPtr<CAtom> source) override;
    bool ToBlock(TPtr<CAtom> target) override;
    // The text up to the first NUL.
    std::string ToString() override;
    // Length of the file form: a 4-byte size, then the bytes.
    int32_t BookSize() override { return int32_t(size_ + 4); }

    // File form, on an open CFile: the size as 4 bytes little-endian, then all allocated
    // bytes. A stored size beyond what the file still holds is refused (errFileShortRead)
    // before anything is allocated. A failed read leaves the block empty; file failures leave
    // the file's error code here.
    bool ReadFile(TPtr<CAtom> source, bool) override;
    bool WriteFile(TPtr<CAtom> target, bool) override;
    // The whole file, followed by a NUL; an empty file fails with errEndOfFile.
    bool Load(const char* name) override;
    // A new file: in text mode the text up to the first NUL and the file's end-of-line text,
    // else all allocated bytes. False for an empty block.
    bool Save(const char* name) override;
    // Blocks start in text mode.
    void SetTextMode(bool text) { textMode_ = text; }
    bool TextMode() const { return textMode_; }

private:
    // Sizes above the largest a block holds (about 2 GiB) are refused with errNoMemory.
    bool allocate(uint64_t n);
    bool resize(uint64_t n);
    char* at(uint64_t offset, uint64_t width);
    bool owns(const char* data) const;
    size_t textLength() const;

    std::unique_ptr<char[]> memory_;
    char* p_ = nullptr;
    uint32_t line_ = 0;
    bool lineValid_ = false;
    int16_t lockDepth_ = 0;
    uint32_t size_ = 0;
    uint32_t content_ = 0;
    int32_t read_ = 0;
    bool textMode_ = true;
};

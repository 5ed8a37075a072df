// CChunk and CRifList: a RIFF-style chunk file. The file is the text "RIFF", a 32-bit size S,
// a form identifier, the chunks one after another (each a 4-byte id, a 4-byte length and the
// data bytes, with no padding after an odd length, a length of 0 allowed) and one byte 0 that
// S does not count. S is 4 plus, per chunk, 8 plus its length. All numbers are little-endian.
// An identifier holds four characters, the first in the lowest byte.
#pragma once
#include <cstdint>

#include "base/core/block.h"
#include "base/core/list.h"

class CFile;

// The identifier of four characters, the first in the lowest byte.
constexpr uint32_t RiffID(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
           uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

constexpr uint32_t kRiffID = RiffID("RIFF");

class CChunk : public CItem {
    TL_TYPE(Chunk, CItem)
public:
    // Id 0 and an empty data block.
    CChunk();
    // An empty data block; the data comes later with SetData.
    CChunk(uint32_t id, uint32_t size);
    // The id "RIFF" makes a header chunk without a data block. Any other id gets a block of
    // size bytes copied from the data, or zeros when the data is null; size 0 gives an empty
    // chunk.
    CChunk(uint32_t id, const void* data, uint32_t size);
    ~CChunk() override;

    // The data block's lock; null for an empty chunk or a header chunk.
    char* Lock();
    void Unlock();
    uint32_t GetID() const { return id_; }
    uint32_t GetSize() const { return size_; }
    // The size field alone (the writers set it on the header chunk).
    void SetSize(uint32_t size) { size_ = size; }
    // Locks the data one level deeper and hands out its address.
    char* GetData() { return Lock(); }
    // n zero bytes, or a copy of n bytes; false, with the data freed and size 0, for n = 0.
    bool SetData(uint32_t size);
    bool SetData(const void* data, uint32_t size);
    // The bytes the data block holds, which SetSize leaves alone; 0 without data.
    uint32_t HeldSize() const { return data_ ? data_->GetSize() : 0; }
    // The data block's line reader; the chunk must be locked. A header chunk has no lines.
    bool GetFirstLine(char* buffer, int16_t size);
    bool GetNextLine(char* buffer, int16_t size);

    // The length of the chunk in the file: 8 + its size.
    int32_t BookSize() override { return int32_t(8 + size_); }
    // The key is the id itself carried in the pointer value, as CRifList::FindChunk passes it.
    bool match(void* key) override;

    // On an open CFile: the id and size alone, or the id then the data's file form (the
    // length and the bytes). A failed read or write leaves the file's or the block's error here;
    // WriteThis refuses a chunk whose size differs from its data (errChunkData).
    bool ReadHead(TPtr<CAtom> source);
    bool WriteHead(TPtr<CAtom> target);
    virtual bool ReadThis(TPtr<CAtom> source, bool counted);
    virtual bool WriteThis(TPtr<CAtom> target, bool counted);

private:
    // A copy of the data, or zeros without data.
    bool fill(const void* data, uint32_t size);

    uint32_t id_ = 0;
    uint32_t size_ = 0;
    TPtr<CBlock> data_;
};

class CRifList : public CAtom {
    TL_TYPE(RifList, CAtom)
public:
    CRifList();
    explicit CRifList(uint32_t formId);
    ~CRifList() override;

    // Both the expected form and the one written.
    void SetID(uint32_t formId);
    uint32_t FormID() const { return formId_; }
    // The form found by the last read.
    uint32_t FileFormID() const { return fileFormId_; }
    // The header chunk: its size is the S of the last write or read.
    TPtr<CChunk> Head() const { return head_; }
    void Flush();
    int32_t Number() const { return chunks_->Number(); }
    // Chunk n, 1-based, negative counting from the end.
    bool GotoChunk(int32_t n);
    // The chunk at the cursor; empty when there is none (an empty container).
    TPtr<CChunk> GetChunk();
    // The first chunk of the id, with the cursor on it; empty when there is none.
    TPtr<CChunk> FindChunk(uint32_t id);
    // The cursor chunk's fields; without a chunk at the cursor, 0 and null, and SetChunkData
    // changes nothing and answers false with errNoChunk.
    uint32_t GetChunkID();
    uint32_t GetChunkSize();
    char* GetChunkData();
    bool SetChunkData(uint32_t size, const char* data);
    // A new chunk of a copy of the data, inserted at the place; the cursor moves to it.
    void InsertChunk(uint32_t id, uint32_t size, const char* data, AtWhere where);
    void InsertChunk(TPtr<CChunk> chunk, AtWhere where);

    // Whole files; an empty name fails with errNoFileName.
    bool Save(const char* name) override;
    bool Load(const char* name) override;
    bool WriteRemote(TPtr<CAtom> target) override;
    bool ReadRemote(TPtr<CAtom> source) override;
    // On a file the caller opened. Reading appends to the chunks already held. A chunk whose
    // length runs past S or past the end of the file fails with errFileShortRead before
    // anything is allocated for it; the chunks read until then stay.
    bool WriteFile(TPtr<CAtom> target, bool counted) override;
    bool ReadFile(TPtr<CAtom> source, bool counted) override;
    // The number of bytes WriteFile writes: 13 + per chunk 8 + its length.
    int32_t BookSize() override;

private:
    uint64_t contentSize() const;
    bool readChunks(const TPtr<CFile>& file, uint32_t remaining, bool counted);

    uint32_t formId_ = 0;
    TPtr<CChunk> head_;
    uint32_t fileFormId_ = 0;
    TPtr<CList> chunks_;
};

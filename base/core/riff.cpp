/*
 * Keeps a RIFF-style container in memory and moves it to and from a file. The list's cursor picks
 * the chunk that the field methods act on, while a separate header chunk without data carries the
 * total size. Writing adds up that total first, because it goes out ahead of the chunks; reading
 * takes it from the header and counts it down chunk by chunk. Error codes climb from the file or
 * block to the chunk and from there to the list.
 */
#include "base/core/riff.h"

#include <limits>

#include "base/core/file.h"

// ---- CChunk ----

CChunk::CChunk() : data_(new CBlock) { SetTypeCode(kType); }

// The size is only noted here and the block stays empty, so for a size other than 0 WriteThis
// refuses the chunk until SetData has filled it.
CChunk::CChunk(uint32_t id, uint32_t size) : id_(id), size_(size), data_(new CBlock) {
    SetTypeCode(kType);
}

CChunk::CChunk(uint32_t id, const void* data, uint32_t size) : id_(id), size_(size) {
    SetTypeCode(kType);
    // data_ stays null here, so size_ describes no held bytes: in the list's header chunk it is
    // the size of the whole container.
    if (id == kRiffID) return;
    data_ = new CBlock;
    fill(data, size);
}

CChunk::~CChunk() = default;

char* CChunk::Lock() { return data_ ? data_->Lock() : nullptr; }

void CChunk::Unlock() {
    if (data_) data_->Unlock();
}

bool CChunk::SetData(uint32_t size) { return fill(nullptr, size); }

bool CChunk::SetData(const void* data, uint32_t size) {
    TL_ASSERT_AS(data || size == 0, "_ckData");
    return fill(data, size);
}

// The old bytes are freed before the copy, so data must not point into this chunk's own block.
bool CChunk::fill(const void* data, uint32_t size) {
    if (!data_) data_ = new CBlock;
    data_->Free();
    size_ = 0;
    if (size == 0) return false;
    data_->PutBlock(data, size);
    // Taken from the block, not from the argument, so that size_ matches the held bytes even when
    // the block got fewer than asked.
    size_ = data_->GetSize();
    return size_ == size || Fail(data_->Error());
}

bool CChunk::GetFirstLine(char* buffer, int16_t size) {
    if (!data_) return false;
    return data_->GetFirstLine(buffer, uint16_t(size));
}

bool CChunk::GetNextLine(char* buffer, int16_t size) {
    if (!data_) return false;
    return data_->GetNextLine(buffer, uint16_t(size));
}

bool CChunk::match(void* key) { return uint32_t(reinterpret_cast<uintptr_t>(key)) == id_; }

bool CChunk::ReadHead(TPtr<CAtom> source) {
    TPtr<CFile> file = tlCast<CFile>(source);
    TL_ASSERT_AS(file, "File");
    SetError(0);
    if (file->ReadUInt32(id_) && file->ReadUInt32(size_)) return true;
    return Fail(file->Error());
}

bool CChunk::WriteHead(TPtr<CAtom> target) {
    TPtr<CFile> file = tlCast<CFile>(target);
    TL_ASSERT_AS(file, "File");
    SetError(0);
    if (file->WriteUInt32(id_) && file->WriteUInt32(size_)) return true;
    return Fail(file->Error());
}

bool CChunk::ReadThis(TPtr<CAtom> source, bool counted) {
    TPtr<CFile> file = tlCast<CFile>(source);
    TL_ASSERT_AS(file, "File");
    SetError(0);
    if (!file->ReadUInt32(id_)) return Fail(file->Error());
    if (!data_) data_ = new CBlock;
    // The block checks its stored length against what the file still holds before it
    // allocates, and a length of 0 reads back as an empty block.
    const bool read = data_->ReadFile(file, counted);
    // Set before the result is looked at: size_ agrees with the block after a failed read too.
    size_ = data_->GetSize();
    return read || Fail(data_->Error());
}

bool CChunk::WriteThis(TPtr<CAtom> target, bool counted) {
    TPtr<CFile> file = tlCast<CFile>(target);
    TL_ASSERT_AS(file, "File");
    SetError(0);
    const uint32_t held = data_ ? data_->GetSize() : 0;
    // contentSize adds up size_, but the block writes what it holds: 4 held bytes with the size
    // set to 10 would make S too large by 6. The test comes before the id, so a refused chunk
    // writes nothing of itself.
    if (held != size_) return Fail(errChunkData);
    if (!file->WriteUInt32(id_)) return Fail(file->Error());
    // An empty chunk is its length 0 alone.
    if (held == 0) return file->WriteUInt32(0) || Fail(file->Error());
    return data_->WriteFile(file, counted) || Fail(data_->Error());
}

// ---- CRifList ----

CRifList::CRifList() : CRifList(0) {}

// WriteFile puts out fileFormId_, while ReadFile compares against formId_. Both start equal, and
// SetID sets them together.
CRifList::CRifList(uint32_t formId)
    : formId_(formId),
      head_(new CChunk(kRiffID, nullptr, 0)),
      fileFormId_(formId),
      chunks_(new CList) {
    SetTypeCode(kType);
}

CRifList::~CRifList() = default;

void CRifList::SetID(uint32_t formId) {
    formId_ = formId;
    fileFormId_ = formId;
}

void CRifList::Flush() { chunks_->Flush(); }

// Positions count from 1, or from -1 backwards, so 0 names no chunk.
bool CRifList::GotoChunk(int32_t n) { return n != 0 && chunks_->GotoItem(n); }

TPtr<CChunk> CRifList::GetChunk() {
    return chunks_->IsEmpty() ? TPtr<CChunk>() : tlCast<CChunk>(chunks_->Item());
}

TPtr<CChunk> CRifList::FindChunk(uint32_t id) {
    if (!chunks_->FindFirst(reinterpret_cast<void*>(uintptr_t(id)))) return TPtr<CChunk>();
    return GetChunk();
}

uint32_t CRifList::GetChunkID() {
    TPtr<CChunk> chunk = GetChunk();
    return chunk ? chunk->GetID() : 0;
}

uint32_t CRifList::GetChunkSize() {
    TPtr<CChunk> chunk = GetChunk();
    return chunk ? chunk->GetSize() : 0;
}

// Each call that returns an address adds a lock, which the caller gives back with Unlock on the
// chunk.
char* CRifList::GetChunkData() {
    TPtr<CChunk> chunk = GetChunk();
    return chunk ? chunk->GetData() : nullptr;
}

bool CRifList::SetChunkData(uint32_t size, const char* data) {
    SetError(0);
    TPtr<CChunk> chunk = GetChunk();
    if (!chunk) return Fail(errNoChunk);
    // A size of 0 empties the chunk and still answers true here, although SetData itself answers
    // false for it.
    chunk->SetData(data, size);
    return true;
}

void CRifList::InsertChunk(uint32_t id, uint32_t size, const char* data, AtWhere where) {
    InsertChunk(new CChunk(id, data, size), where);
}

void CRifList::InsertChunk(TPtr<CChunk> chunk, AtWhere where) {
    TL_ASSERT_AS(chunk, "chunk");
    chunks_->Insert(chunk, where);
}

bool CRifList::Save(const char* name) {
    if (!name || !*name) return Fail(errNoFileName);
    return WriteRemote(new CFile(name));
}

bool CRifList::Load(const char* name) {
    if (!name || !*name) return Fail(errNoFileName);
    return ReadRemote(new CFile(name));
}

bool CRifList::WriteRemote(TPtr<CAtom> target) {
    TPtr<CFile> file = tlCast<CFile>(target);
    TL_ASSERT_AS(file, "File");
    SetError(0);
    if (!file->OpenOutput()) return Fail(file->Error());
    const bool written = WriteFile(file, false);
    // Bytes still buffered go out at the close: a failure there loses them too.
    if (!file->Close() && written) return Fail(file->Error());
    // After a failed WriteFile the error set there stands, whatever the close answered.
    return written;
}

bool CRifList::ReadRemote(TPtr<CAtom> source) {
    TPtr<CFile> file = tlCast<CFile>(source);
    TL_ASSERT_AS(file, "File");
    SetError(0);
    if (!file->OpenInput()) return Fail(file->Error());
    const bool read = ReadFile(file, false);
    // Closed after a failed read as well; the caller gets ReadFile's answer and error.
    file->Close();
    return read;
}

// Chunks of 5 and 0 bytes give 4 + 13 + 8 = 25. The sum is kept in 64 bits so that WriteFile can
// still see a total past the 32-bit field.
uint64_t CRifList::contentSize() const {
    uint64_t size = 4;
    for (CItem* p = chunks_->HeadRaw(); p; p = p->NextRaw()) {
        size += 8 + static_cast<CChunk*>(p)->GetSize();
    }
    return size;
}

// The 9 bytes outside S are the id "RIFF", S itself and the closing 0, so a content of 25 makes a
// file of 34.
int32_t CRifList::BookSize() { return int32_t(contentSize() + 9); }

bool CRifList::WriteFile(TPtr<CAtom> target, bool counted) {
    TPtr<CFile> file = tlCast<CFile>(target);
    TL_ASSERT_AS(file, "File");
    SetError(0);
    const uint64_t total = contentSize();
    // S is a 32-bit field; a larger container cannot be described.
    if (total > std::numeric_limits<uint32_t>::max()) return Fail(errFileTooLarge);
    head_->SetSize(uint32_t(total));
    if (!head_->WriteHead(file)) return Fail(head_->Error());
    if (!file->WriteUInt32(fileFormId_)) return Fail(file->Error());
    for (CItem* p = chunks_->HeadRaw(); p; p = p->NextRaw()) {
        CChunk* chunk = static_cast<CChunk*>(p);
        if (!chunk->WriteThis(file, counted)) return Fail(chunk->Error());
    }
    // S leaves this byte out, so ReadFile stops before it.
    if (!file->WriteChar(0)) return Fail(file->Error());
    return true;
}

bool CRifList::ReadFile(TPtr<CAtom> source, bool counted) {
    TPtr<CFile> file = tlCast<CFile>(source);
    TL_ASSERT_AS(file, "File");
    SetError(0);
    if (!head_->ReadHead(file)) return Fail(head_->Error());
    if (head_->GetID() != kRiffID) return Fail(errRiffForm);
    if (!file->ReadUInt32(fileFormId_)) return Fail(file->Error());
    // The form found is stored before the test, so after a mismatch FileFormID still tells what
    // the file held.
    if (fileFormId_ != formId_) return Fail(errRiffForm);
    // S counts the form identifier; anything less is a damaged header.
    if (head_->GetSize() < 4) return Fail(errFileShortRead);
    // With S = 25, 21 bytes of chunks remain; the test above keeps this subtraction from wrapping.
    return readChunks(file, head_->GetSize() - 4, counted);
}

bool CRifList::readChunks(const TPtr<CFile>& file, uint32_t remaining, bool counted) {
    while (remaining > 0) {
        TPtr<CChunk> chunk = new CChunk;
        if (!chunk->ReadThis(file, counted)) return Fail(chunk->Error());
        // A chunk running past S means the stored sizes do not add up.
        const uint64_t length = 8 + uint64_t(chunk->GetSize());
        // Compared in 64 bits, as 8 plus a length near the 32-bit limit would wrap to a small
        // number. From 21, a 5-byte chunk leaves 8 and an empty one then leaves 0, which ends the
        // loop.
        if (length > remaining) return Fail(errFileShortRead);
        chunks_->Insert(chunk, atTail);
        remaining -= uint32_t(length);
    }
    return true;
}

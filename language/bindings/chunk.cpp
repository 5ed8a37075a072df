// Module "CCHUNK": a RIFF chunk, an id and a block of data. Addresses of the data cross as
// tokens (tokens.h).
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/core/riff.h"
#include "language/bindings/chunk.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/tokens.h"

using namespace binding;

uint8_t* binding::ChunkBytes(CAtom* owner, uint32_t& size) {
    auto* chunk = static_cast<CChunk*>(owner);
    size = chunk->HeldSize();
    if (!size) return nullptr;
    // Locked for the moment the address is read: the lock depth stays as the script left it.
    char* bytes = chunk->Lock();
    chunk->Unlock();
    return reinterpret_cast<uint8_t*>(bytes);
}

namespace {

using ChunkBind = Bind<CChunk>;

// A copy of at most size bytes of what a token stands for: the owner may be the chunk that
// the bytes go to, which frees its old data first. False for a number that is no token.
bool tokenBytes(uint32_t token, uint32_t size, std::vector<char>& copy) {
    aBytes bytes;
    if (!RedeemToken(token, bytes)) return false;
    const uint32_t n = std::min(size, bytes.size);
    copy.assign(bytes.address, bytes.address + n);
    return true;
}

// Data from a token, or zeros without one (0); an invented number makes no chunk.
CChunk* newChunkOf(uint32_t id, uint32_t token, uint32_t size) {
    if (token == 0) return new (std::nothrow) CChunk(id, nullptr, size);
    std::vector<char> copy;
    if (!tokenBytes(token, size, copy)) return nullptr;
    return new (std::nothrow) CChunk(id, copy.data(), uint32_t(copy.size()));
}

// The key of a match is the script's number, compared with the id.
bool matchChunk(CChunk& chunk, uint32_t id) {
    return chunk.match(reinterpret_cast<void*>(uintptr_t(id)));
}

// The data's address stays here: the script gets a token for the chunk's bytes, which the
// member has locked.
uint32_t chunkData(CChunk& chunk) {
    return chunk.GetData() ? IssueToken(&chunk, ChunkBytes, 0, chunk.HeldSize()) : 0;
}

bool setChunkBytes(CChunk& chunk, uint32_t token, uint32_t size) {
    std::vector<char> copy;
    if (!tokenBytes(token, size, copy)) return false;
    return chunk.SetData(copy.data(), uint32_t(copy.size()));
}

// The line readers write up to size bytes into the script's text, which may be shorter: they
// get a buffer that holds both, freed after the call as the text is.
template <bool (CChunk::*Read)(char*, int16_t)>
bool readChunkLine(CChunk& chunk, const char* text, int16_t size) {
    if (size == 0) return false;
    const size_t length = std::strlen(text);
    std::vector<char> buffer(std::max<size_t>(uint16_t(size), length + 1));
    std::memcpy(buffer.data(), text, length);
    return (chunk.*Read)(buffer.data(), size);
}

// The file members work on a file object only.
template <bool (CChunk::*Head)(TPtr<CAtom>)>
bool chunkHead(CChunk& chunk, TPtr<CAtom> file) {
    return IsOpenFile(file) && (chunk.*Head)(file);
}

template <bool (CChunk::*Body)(TPtr<CAtom>, bool)>
bool chunkBody(CChunk& chunk, TPtr<CAtom> file, bool counted) {
    return IsOpenFile(file) && (chunk.*Body)(file, counted);
}

const aSlot kChunkSlots[] = {
    ChunkBind::New<>(),
    ChunkBind::New<uint32_t, uint32_t>(),
    ChunkBind::Make<&newChunkOf>(),
    ChunkBind::Ima(),
    ChunkBind::IAm(),
    ChunkBind::Isa(),
    ChunkBind::Via<&matchChunk>("match"),
    ChunkBind::Proc<&CChunk::Lock>("Lock"),
    ChunkBind::Fn<&CChunk::Unlock>("Unlock"),
    ChunkBind::Fn<&CChunk::GetID>("GetID"),
    ChunkBind::Fn<&CChunk::GetSize>("GetSize"),
    ChunkBind::Fn<&CChunk::SetSize>("SetSize"),
    ChunkBind::Via<&chunkData>("GetData"),
    ChunkBind::Fn<Pick<bool(uint32_t)>(&CChunk::SetData)>("SetData"),
    ChunkBind::Via<&setChunkBytes>("SetData"),
    ChunkBind::Via<&readChunkLine<&CChunk::GetFirstLine>>("GetFirstLine"),
    ChunkBind::Via<&readChunkLine<&CChunk::GetNextLine>>("GetNextLine"),
    ChunkBind::Fn<&CChunk::BookSize>("BookSize"),
    ChunkBind::Via<&chunkHead<&CChunk::ReadHead>>("ReadHead"),
    ChunkBind::Via<&chunkBody<&CChunk::ReadThis>>("ReadThis"),
    ChunkBind::Via<&chunkHead<&CChunk::WriteHead>>("WriteHead"),
    ChunkBind::Via<&chunkBody<&CChunk::WriteThis>>("WriteThis"),
};

}  // namespace

const aTable kChunkTable = ChunkBind::Table(kChunkSlots);

// Module "CRIFLIST": a RIFF container, a list of chunks under a form id. The cursor chunk's data
// crosses as a token (tokens.h).
#include <algorithm>
#include <cstring>

#include "base/core/riff.h"
#include "language/bindings/chunk.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/tokens.h"

using namespace binding;

namespace {

using RifListBind = Bind<CRifList>;

// A token for the cursor chunk's bytes, which the member has locked.
uint32_t cursorChunkData(CRifList& list) {
    TPtr<CChunk> chunk = list.GetChunk();
    if (!list.GetChunkData()) return 0;
    return IssueToken(chunk.Ptr(), ChunkBytes, 0, chunk->HeldSize());
}

// The data is the script's text: no more is copied than the text holds, its zero included.
uint32_t textHeld(const char* text, uint32_t size) {
    return std::min<uint32_t>(size, uint32_t(std::strlen(text)) + 1);
}

void setCursorChunkData(CRifList& list, uint32_t size, const char* text) {
    list.SetChunkData(textHeld(text, size), text);
}

void insertChunkOf(CRifList& list, uint32_t id, uint32_t size, const char* text, AtWhere where) {
    list.InsertChunk(id, textHeld(text, size), text, where);
}

// The container keeps the script's chunk: one that some list holds already (even as its only
// item) stays there.
void insertScriptChunk(CRifList& list, TPtr<CChunk> chunk, AtWhere where) {
    if (MayJoin(chunk.Ptr())) list.InsertChunk(chunk, where);
}

const aSlot kRifListSlots[] = {
    RifListBind::New<>(),
    RifListBind::New<uint32_t>(),
    RifListBind::Ima(),
    RifListBind::IAm(),
    RifListBind::Isa(),
    RifListBind::Fn<&CRifList::SetID>("SetID"),
    RifListBind::Fn<&CRifList::Flush>("Flush"),
    RifListBind::Fn<&CRifList::Number>("Number"),
    RifListBind::Proc<&CRifList::GotoChunk>("GotoChunk"),
    RifListBind::Fn<&CRifList::FindChunk>("FindChunk"),
    RifListBind::Fn<&CRifList::GetChunk>("GetChunk"),
    RifListBind::Fn<&CRifList::GetChunkID>("GetChunkID"),
    RifListBind::Fn<&CRifList::GetChunkSize>("GetChunkSize"),
    RifListBind::Via<&cursorChunkData>("GetChunkData"),
    RifListBind::Via<&setCursorChunkData>("SetChunkData"),
    RifListBind::Via<&insertChunkOf>("InsertChunk"),
    RifListBind::Via<&insertScriptChunk>("InsertChunk"),
    RifListBind::Fn<&CRifList::BookSize>("BookSize"),
    RifListBind::Via<&ReadFileOf<CRifList>>("ReadFile"),
    RifListBind::Via<&WriteFileOf<CRifList>>("WriteFile"),
    RifListBind::Via<&ReadRemoteOf<CRifList>>("ReadRemote"),
    RifListBind::Via<&WriteRemoteOf<CRifList>>("WriteRemote"),
    RifListBind::Fn<&CRifList::Load>("Load"),
    RifListBind::Fn<&CRifList::Save>("Save"),
};

}  // namespace

const aTable kRifListTable = RifListBind::Table(kRifListSlots);

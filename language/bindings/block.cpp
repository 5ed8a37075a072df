// Module "CBLOCK": the growable byte buffer.
#include <algorithm>
#include <cstring>
#include <memory>

#include "base/core/block.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/tokens.h"

using namespace binding;

namespace {

using BlockBind = Bind<CBlock>;

// A byte count taken from a script's text holds at most the text and its NUL.
uint32_t blockTextCount(const char* text, uint32_t n) {
    return uint32_t(std::min<size_t>(n, std::strlen(text) + 1));
}

CBlock* blockOf(const char* data, uint32_t n) { return new CBlock(data, blockTextCount(data, n)); }

bool blockNewBlock(CBlock& block, const char* data, uint32_t n) {
    return block.NewBlock(data, blockTextCount(data, n));
}

bool blockCopy(CBlock& block, const char* data, uint32_t n) {
    return block.Copy(data, blockTextCount(data, n));
}

void blockAddBuffer(CBlock& block, const char* data, uint32_t n) {
    block.AddBuffer(data, blockTextCount(data, n));
}

// The members that read another block take it with memory.
void blockAddBlock(CBlock& block, TPtr<CBlock> other, uint32_t n) {
    if (other && !other->Empty()) block.AddBuffer(other, n);
}

void blockAddString(CBlock& block, TPtr<CBlock> other) {
    if (other && !other->Empty()) block.AddString(other);
}

// The byte is the first character of a text.
void blockAddByte(CBlock& block, const char* text) { block.AddByte(uint8_t(text[0])); }

bool blockAlloc(CBlock& block, uint32_t n, uint32_t granule) {
    return n > 0 && block.Alloc(n, granule);
}

bool blockReAlloc(CBlock& block, uint32_t n, uint32_t granule) {
    return n > 0 && !block.Empty() && block.ReAlloc(n, granule);
}

void blockCreate(CBlock& block, uint32_t n) {
    if (block.Empty()) block.Create(n);
}

// Only 1 is text mode; other words save all bytes.
void blockSetTextMode(CBlock& block, int32_t mode) { block.SetTextMode(mode == 1); }

// Single values exist only in a locked block and inside it.
bool blockHolds(const CBlock& block, uint64_t index, uint64_t width) {
    return block.Locked() && (index + 1) * width <= block.GetSize();
}

void blockClear(CBlock& block, char c) {
    if (block.Locked()) block.Clear(c);
}

// BackUp(0) reads the read cursor without moving it.
char blockGetNext(CBlock& block) {
    return blockHolds(block, block.BackUp(0), 1) ? block.GetChar() : 0;
}

char blockGetChar(CBlock& block, uint32_t i) {
    return blockHolds(block, i, 1) ? block.GetChar(i) : 0;
}

void blockPutChar(CBlock& block, uint32_t i, char c) {
    if (blockHolds(block, i, 1)) block.PutChar(i, c);
}

int16_t blockGetShort(CBlock& block, uint32_t i) {
    return blockHolds(block, i, 2) ? block.GetShort(i) : 0;
}

void blockPutShort(CBlock& block, uint32_t i, int16_t value) {
    if (blockHolds(block, i, 2)) block.PutShort(i, value);
}

int32_t blockGetLong(CBlock& block, uint32_t i) {
    return blockHolds(block, i, 4) ? block.GetLong(i) : 0;
}

void blockPutLong(CBlock& block, uint32_t i, int32_t value) {
    if (blockHolds(block, i, 4)) block.PutLong(i, value);
}

// The script's text is no buffer: the line goes to one of the size the member may fill, and
// only the answer reaches the script.
bool blockGetFirstLine(CBlock& block, const char*, uint16_t size) {
    if (size == 0) return false;
    const std::unique_ptr<char[]> line(new char[size]);
    return block.GetFirstLine(line.get(), size);
}

bool blockGetNextLine(CBlock& block, const char*, uint16_t size) {
    if (size == 0) return false;
    const std::unique_ptr<char[]> line(new char[size]);
    return block.GetNextLine(line.get(), size);
}

// The data is a token for bytes another object holds, or 0 for zeros; the count is held to
// the bytes the token stands for, and a number that is no token gives nothing.
void blockPutBlock(CBlock& block, uint32_t data, uint32_t n) {
    if (n == 0) return;
    if (data == 0) return block.PutBlock(nullptr, n);
    aBytes bytes;
    if (!RedeemToken(data, bytes)) return;
    const uint32_t count = std::min(n, bytes.size);
    if (bytes.address && count) block.PutBlock(bytes.address, count);
}

const aSlot kBlockSlots[] = {
    BlockBind::New<>(),
    BlockBind::New<TPtr<CBlock>>(),
    BlockBind::Make<&blockOf>(),
    BlockBind::Ima(),
    BlockBind::IAm(),
    BlockBind::Isa(),
    BlockBind::Fn<&CBlock::SubBlock>("SubBlock"),
    BlockBind::Fn<&CBlock::Equals>("Equals"),
    BlockBind::Via<&blockAlloc>("Alloc"),
    BlockBind::Via<&blockReAlloc>("ReAlloc"),
    BlockBind::Fn<&CBlock::Locked>("Locked"),
    BlockBind::Fn<&CBlock::Unlock>("Unlock"),
    BlockBind::Fn<&CBlock::Free>("Free"),
    BlockBind::Fn<&CBlock::Empty>("Empty"),
    BlockBind::Fn<&CBlock::GetSize>("GetSize"),
    BlockBind::Fn<&CBlock::GetContentSize>("GetContentSize"),
    BlockBind::Via<&blockClear>("Clear"),
    BlockBind::Via<&blockCopy, Dropped>("Copy"),
    BlockBind::Fn<Pick<void(const char*)>(&CBlock::Copy)>("Copy"),
    BlockBind::Proc<Pick<bool(TPtr<CBlock>)>(&CBlock::Copy)>("Copy"),
    BlockBind::Fn<&CBlock::Reset>("Reset"),
    BlockBind::Via<&blockGetNext>("GetChar"),
    BlockBind::Proc<&CBlock::BackUp>("BackUp"),
    BlockBind::Fn<Pick<bool(TPtr<CBlock>)>(&CBlock::NewBlock)>("NewBlock"),
    BlockBind::Via<&blockNewBlock>("NewBlock"),
    BlockBind::Via<&blockCreate>("Create"),
    BlockBind::Fn<&CBlock::Grow>("Grow"),
    BlockBind::Fn<&CBlock::Trim>("Trim"),
    BlockBind::Via<&blockAddByte>("AddByte"),
    BlockBind::Via<&blockAddBuffer>("AddBuffer"),
    BlockBind::Via<&blockAddBlock>("AddBuffer"),
    BlockBind::Fn<&CBlock::AddChar>("AddChar"),
    BlockBind::Fn<Pick<void(const char*)>(&CBlock::AddString)>("AddString"),
    BlockBind::Via<&blockAddString>("AddString"),
    BlockBind::Fn<&CBlock::NrChars>("NrChars"),
    BlockBind::Via<&blockGetChar>("GetChar"),
    BlockBind::Via<&blockPutChar>("PutChar"),
    BlockBind::Via<&blockGetFirstLine>("GetFirstLine"),
    BlockBind::Via<&blockGetNextLine>("GetNextLine"),
    BlockBind::Fn<&CBlock::NrShorts>("NrShorts"),
    BlockBind::Via<&blockGetShort>("GetShort"),
    BlockBind::Via<&blockPutShort>("PutShort"),
    BlockBind::Fn<&CBlock::NrLongs>("NrLongs"),
    BlockBind::Via<&blockGetLong>("GetLong"),
    BlockBind::Via<&blockPutLong>("PutLong"),
    BlockBind::Via<&blockPutBlock>("PutBlock"),
    BlockBind::Via<&blockSetTextMode>("SetTextMode"),
    BlockBind::Via<&BlockToOf<CBlock>>("BlockTo"),
    BlockBind::Via<&ToBlockOf<CBlock>>("ToBlock"),
    BlockBind::Fn<&CBlock::ToString>("ToString"),
    BlockBind::Fn<&CBlock::BookSize>("BookSize"),
    BlockBind::Via<&ReadFileOf<CBlock>>("ReadFile"),
    BlockBind::Via<&WriteFileOf<CBlock>>("WriteFile"),
    BlockBind::Fn<&CBlock::Load>("Load"),
    BlockBind::Fn<&CBlock::Save>("Save"),
};

}  // namespace

const aTable kBlockTable = BlockBind::Table(kBlockSlots);

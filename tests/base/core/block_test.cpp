/*
 * Checks CBlock, a growable block of memory, through its growth, locking, typed access, line
 * reading and copying. Two sizes matter throughout: GetSize is the memory held, GetContentSize the
 * part that appending and Copy have filled, and the two move separately. Reading goes through
 * Lock, which gives a pointer and counts its depth, and Unlock, which gives it up; typed access,
 * the unit counts and the line calls need that lock. Broken preconditions end in an assertion,
 * checked by death tests, while absurd sizes and failed copies come back as results.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/core/block.h"
#include "base/core/errors.h"
#include "base/core/point.h"

namespace {

// Returns the whole memory held, slack included, and not just the content. An empty block locks to
// null and gives an empty string. The lock is paired here, so a caller's own lock keeps its depth.
std::string blockBytes(CBlock& block) {
    const char* p = block.Lock();
    std::string out = p ? std::string(p, block.GetSize()) : std::string();
    block.Unlock();
    return out;
}

TEST(Block, GrowthSizes) {
    CBlock byte;
    byte.AddByte('x');
    EXPECT_EQ(byte.GetSize(), 10u);
    EXPECT_EQ(byte.GetContentSize(), 1u);

    CBlock one;
    one.PutBlock(nullptr, 1);
    // The sizes fit half as much again of the old size plus the request, with a floor of 10: 1
    // becomes 10, 10 becomes 15, and (15 + 5) * 1.5 gives 30.
    one.Grow(0);
    EXPECT_EQ(one.GetSize(), 10u);
    one.Grow(0);
    EXPECT_EQ(one.GetSize(), 15u);
    one.Grow(5);
    EXPECT_EQ(one.GetSize(), 30u);

    CBlock text;
    text.AddString("abc");
    EXPECT_EQ(text.GetSize(), 10u);
    EXPECT_EQ(text.GetContentSize(), 3u);
    EXPECT_EQ(blockBytes(text), std::string("abc\0\0\0\0\0\0\0", 10));

    CBlock created;
    created.Create(4);
    EXPECT_EQ(created.GetSize(), 10u);
    EXPECT_DEATH(created.Create(4), "!sz");
}

TEST(Block, AppendingKeepsEverything) {
    CBlock text;
    std::string expect;
    for (int i = 0; i < 2000; ++i) {
        const char c = char('a' + i % 26);
        if (i % 3 == 0) {
            text.AddChar(c);
            expect += c;
        } else {
            const std::string piece(size_t(i % 7 + 1), c);
            text.AddString(piece.c_str());
            expect += piece;
        }
    }
    EXPECT_EQ(text.ToString(), expect);
    EXPECT_EQ(text.GetContentSize(), expect.size());
    EXPECT_GT(text.GetSize(), expect.size());

    CBlock binary;
    std::string raw;
    for (int i = 0; i < 1000; ++i) {
        const char piece[3] = {char(i), '\0', char(i >> 8)};
        binary.AddBuffer(piece, 3);
        binary.AddByte(uint8_t(0xFF));
        raw.append(piece, 3).push_back('\xFF');
    }
    EXPECT_EQ(blockBytes(binary).substr(0, raw.size()), raw);
    EXPECT_EQ(binary.GetContentSize(), raw.size());

    // Bytes taken from the block itself stay valid while the block grows under them.
    CBlock self;
    self.Copy("abcdefgh");
    const char* p = self.Lock();
    self.AddString(p);
    self.Unlock();
    EXPECT_EQ(self.ToString(), "abcdefghabcdefgh");
    CBlock shift("0123456789", 0);
    ASSERT_TRUE(shift.NewBlock(shift.Lock() + 4, 0));
    EXPECT_EQ(shift.ToString(), "456789");
    shift.Lock();
    // Five bytes from offset 2 of "456789" are 6789 and the NUL. Pointer is null without a lock,
    // hence the Lock before it.
    shift.PutBlock(shift.Pointer() + 2, 5);
    EXPECT_EQ(blockBytes(shift), std::string("6789\0", 5));
    shift.Copy(shift.Lock());
    EXPECT_EQ(shift.ToString(), "6789");
    EXPECT_EQ(shift.GetContentSize(), 4u);
    TPtr<CBlock> shared = new CBlock;
    shared->Copy("xyz");
    shared->AddBuffer(shared, 3);
    EXPECT_EQ(shared->GetContentSize(), 6u);
    EXPECT_EQ(shared->ToString(), "xyzxyz");
}

TEST(Block, TextBlockContentSize) {
    // Built from a text with n = 0 the content size is 0: AddBuffer writes over the text's
    // start while AddString appends after it.
    CBlock over("hello", 0);
    EXPECT_EQ(over.GetSize(), 6u);
    EXPECT_EQ(over.GetContentSize(), 0u);
    over.AddBuffer("J", 1);
    EXPECT_EQ(over.ToString(), "Jello");
    CBlock after("hello", 0);
    after.AddString("!");
    EXPECT_EQ(after.ToString(), "hello!");

    CBlock copy;
    copy.Copy("text");
    EXPECT_EQ(copy.GetContentSize(), 4u);
    // The added block was built with n = 0 and has content size 0, so AddString must go by its
    // text to find the five characters.
    copy.AddString(TPtr<CBlock>(new CBlock("+more", 0)));
    EXPECT_EQ(copy.ToString(), "text+more");
}

TEST(Block, UnitCountsNeedTheLock) {
    // Units are counted whole and from the content, not from the 10 bytes held: 7 bytes make 3
    // shorts and 1 long.
    const struct {
        uint32_t bytes;
        int32_t chars, shorts, longs;
    } cases[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {7, 7, 3, 1}, {8, 8, 4, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        CBlock block;
        block.Create(10);
        block.AddBuffer("abcdefgh", c.bytes);
        EXPECT_EQ(block.NrChars(), 0);
        EXPECT_EQ(block.NrShorts(), 0);
        EXPECT_EQ(block.NrLongs(), 0);
        block.Lock();
        EXPECT_EQ(block.NrChars(), c.chars);
        EXPECT_EQ(block.NrShorts(), c.shorts);
        EXPECT_EQ(block.NrLongs(), c.longs);
        block.Unlock();
    }
}

TEST(Block, LockDepth) {
    CBlock empty;
    EXPECT_EQ(empty.Lock(), nullptr);
    EXPECT_FALSE(empty.Locked());
    empty.Unlock();

    CBlock block;
    ASSERT_TRUE(block.Alloc(16));
    EXPECT_EQ(block.Pointer(), nullptr);
    char* first = block.Lock();
    EXPECT_EQ(block.Lock(), first);
    block.Unlock();
    EXPECT_TRUE(block.Locked());
    EXPECT_EQ(block.Pointer(), first);

    block.Lock();
    std::memcpy(block.Pointer(), "keep", 4);
    // The depth is 2 here and survives the move, as the two Unlock calls below show. The address
    // may change, so the pointer is fetched again and first must no longer be used.
    ASSERT_TRUE(block.ReAlloc(4000));
    EXPECT_EQ(block.GetSize(), 4000u);
    char* moved = block.Pointer();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(std::string(moved, 4), "keep");
    EXPECT_EQ(moved[3999], '\0');
    block.Unlock();
    EXPECT_TRUE(block.Locked());
    block.Unlock();
    EXPECT_FALSE(block.Locked());
    EXPECT_EQ(block.Pointer(), nullptr);
    block.Unlock();
    EXPECT_FALSE(block.Locked());
    EXPECT_DEATH(block.Clear('x'), "p");
    EXPECT_DEATH(block.GetChar(0), "p");

    block.Lock();
    // Free ends the lock along with the memory, so no Unlock follows.
    block.Free();
    EXPECT_TRUE(block.Empty());
    EXPECT_FALSE(block.Locked());
    EXPECT_EQ(block.GetSize(), 0u);
}

TEST(Block, AllocRoundsAndZeroes) {
    // A granule of 0 means no rounding. Otherwise the size goes up to the next multiple, so 10 by
    // 8 gives 16, and 16 by 8 stays 16.
    const struct {
        uint32_t n;
        uint32_t granule;
        uint32_t size;
    } cases[] = {{10, 0, 10}, {10, 8, 16}, {16, 8, 16}, {1, 4096, 4096}};
    for (const auto& c : cases) {
        CBlock block;
        ASSERT_TRUE(block.Alloc(c.n, c.granule));
        EXPECT_EQ(block.GetSize(), c.size);
        EXPECT_EQ(blockBytes(block), std::string(c.size, '\0'));
    }
    CBlock block;
    EXPECT_DEATH(block.Alloc(0), "_sz");
    EXPECT_DEATH(block.ReAlloc(4), "h");
}

// Sizes a script's negative number gives (-8 is 4 GiB less 8), or that a growth would take
// past 2 GiB, are refused before any memory is touched; the block keeps what it had.
TEST(Block, AbsurdSizesAreRefused) {
    const uint32_t minus8 = uint32_t(-8);
    // 2147483643 is below INT32_MAX, but rounded up to a multiple of 4096 it becomes 2147483648,
    // one more than INT32_MAX.
    const uint32_t largest = uint32_t(INT32_MAX) - 4;
    const struct {
        const char* name;
        // Returns true if the request went through, so a refusal is false. Create asserts that the
        // block is empty, so its case frees the memory first.
        std::function<bool(CBlock&)> ask;
    } cases[] = {
        {"Alloc of -8", [=](CBlock& b) { return b.Alloc(minus8); }},
        {"Alloc rounded past the largest", [=](CBlock& b) { return b.Alloc(largest, 4096); }},
        {"ReAlloc of -8", [=](CBlock& b) { return b.ReAlloc(minus8); }},
        {"Create of -8", [=](CBlock& b) { return b.Free(), b.Create(minus8), !b.Empty(); }},
        {"PutBlock of -8", [=](CBlock& b) { return b.PutBlock(nullptr, minus8), !b.Empty(); }},
        {"Grow by -8", [=](CBlock& b) { return b.Grow(minus8), b.GetSize() != 16; }},
        {"AddBuffer of -8",
         [=](CBlock& b) { return b.AddBuffer("x", minus8), b.GetContentSize() != 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBlock block;
        ASSERT_TRUE(block.Alloc(16));
        block.SetError(0);
        EXPECT_FALSE(c.ask(block));
        EXPECT_EQ(block.Error(), errNoMemory);
    }
}

TEST(Block, TypedAccessIsLittleEndian) {
    CBlock block;
    block.Alloc(24);
    block.Lock();
    // Indexes count units of the accessor's own type, not bytes: PutShort(2) fills bytes 4 and 5,
    // PutPoint(2) bytes 16 to 23.
    block.PutLong(0, 0x01020304);
    block.PutShort(2, int16_t(-2));
    block.PutPoint(2, 5, -6);
    block.PutChar(6, 'z');
    EXPECT_EQ(block.GetLong(0), 0x01020304);
    EXPECT_EQ(block.GetShort(2), -2);
    EXPECT_EQ(block.GetChar(6), 'z');
    EXPECT_EQ(block.GetX(2), 5);
    EXPECT_EQ(block.GetY(2), -6);
    TPtr<CPoint> point = block.GetPoint(2);
    EXPECT_EQ(point->X(), 5);
    EXPECT_EQ(point->Y(), -6);
    block.PutPoint(1, TPtr<CPoint>(new CPoint(7, 8)));
    block.PutX(0, -1);
    block.Unlock();
    EXPECT_EQ(blockBytes(block), std::string("\xFF\xFF\xFF\xFF\xFE\xFFz\0"
                                             "\x07\0\0\0\x08\0\0\0"
                                             "\x05\0\0\0\xFA\xFF\xFF\xFF",
                                             24));

    block.Lock();
    block.Reset(6);
    EXPECT_EQ(block.GetChar(), 'z');
    // Reading z moved the cursor from 6 to 7, and two back is 5, the high byte of the short -2.
    EXPECT_EQ(block.BackUp(2), 5u);
    EXPECT_EQ(block.GetChar(), '\xFF');
    // The last byte touched is what must fit: GetLong(6) would reach 6*4+3 = 27 in a block of 24.
    EXPECT_DEATH(block.GetLong(6), "_index\\*4\\+3 < sz");
    EXPECT_DEATH(block.GetShort(12), "_index\\*2\\+1 < sz");
    EXPECT_DEATH(block.GetX(3), "_index\\*8\\+7 < sz");
    EXPECT_DEATH(block.PutChar(24, 'x'), "_index < sz");
    EXPECT_DEATH(block.GetChar(0xFFFFFFFFu), "_index < sz");
    block.Reset(24);
    EXPECT_DEATH(block.GetChar(), "iBuff < sz");
    block.Unlock();

    // The cursor is a number scripts set and move anywhere: moving it wraps, as a 32-bit word.
    block.Reset(0);
    EXPECT_EQ(block.BackUp(0x80000000u), 0x80000000u);
    EXPECT_EQ(block.BackUp(1), 0x7FFFFFFFu);
    EXPECT_EQ(block.BackUp(0xFFFFFFFFu), 0x80000000u);
}

// Collects the lines as the calls give them, holding the lock for the whole walk because the line
// cursor does not outlive it. A line longer than size - 1 characters would come back cut.
std::vector<std::string> blockLines(CBlock& block, uint16_t size = 64) {
    std::vector<std::string> out;
    std::vector<char> buffer(size);
    block.Lock();
    for (bool more = block.GetFirstLine(buffer.data(), size); more;
         more = block.GetNextLine(buffer.data(), size)) {
        out.emplace_back(buffer.data());
    }
    block.Unlock();
    return out;
}

TEST(Block, LinesFromMixedLineEnds) {
    // A CR and LF side by side, in either order, make one line end, while two CRs make two, which
    // gives the empty line between c and d. A final line end starts no further line.
    const struct {
        std::string text;
        std::vector<std::string> expect;
    } cases[] = {
        {"a\r\nb\n\rc\r\rd", {"a", "b", "c", "", "d"}},
        {"a\n", {"a"}},
        {"a\n\nb\r\n\r\n", {"a", "", "b", ""}},
        {"\n", {""}},
        {"", {}},
        {"one line", {"one line"}},
    };
    for (const auto& c : cases) {
        CBlock block(c.text.c_str(), 0);
        EXPECT_EQ(blockLines(block), c.expect) << c.text;
        EXPECT_EQ(blockBytes(block), c.text + '\0');  // the line ends are left in place
    }
    // Memory without a NUL ends the last line at its end.
    CBlock raw("ab\ncd", 5);
    EXPECT_EQ(blockLines(raw), (std::vector<std::string>{"ab", "cd"}));
}

TEST(Block, LinesNeedTheLockAndTheBuffer) {
    CBlock block("first\nsecond line\nthird", 0);
    char buffer[8];
    EXPECT_FALSE(block.GetFirstLine(buffer, sizeof buffer));
    block.Lock();
    EXPECT_TRUE(block.GetFirstLine(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "first");
    EXPECT_EQ(block.Error(), 0u);
    EXPECT_TRUE(block.GetNextLine(buffer, sizeof buffer));
    // Eight bytes hold seven characters and the NUL. The rest of the cut line is skipped, so the
    // next call gives third.
    EXPECT_STREQ(buffer, "second ");
    EXPECT_EQ(block.Error(), errLineCut);
    EXPECT_TRUE(block.GetNextLine(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "third");
    EXPECT_FALSE(block.GetNextLine(buffer, sizeof buffer));
    block.Unlock();
    // The cursor is gone once the block is unlocked.
    block.Lock();
    EXPECT_FALSE(block.GetNextLine(buffer, sizeof buffer));
    EXPECT_TRUE(block.GetFirstLine(buffer, sizeof buffer));
    block.Unlock();
}

TEST(Block, SubBlocks) {
    CBlock block("0123456789", 10);
    // Both ends are inclusive. A negative position counts back from the size of 10, so -3 is 7 and
    // to = -8 is 2, giving 012; to = 0 means up to the end. An end past the block is clipped,
    // while a start outside it gives an empty block.
    const struct {
        int32_t from;
        int32_t to;
        std::string expect;
    } cases[] = {
        {0, 0, "0123456789"}, {2, 4, "234"}, {20, 30, ""},   {-3, 0, "789"}, {-1, 0, "9"},
        {5, 50, "56789"},     {-20, 3, ""},  {0, -8, "012"}, {6, 2, ""},
    };
    for (const auto& c : cases) {
        TPtr<CBlock> sub = block(c.from, c.to);
        EXPECT_EQ(sub->Empty() ? std::string() : blockBytes(*sub), c.expect)
            << c.from << "," << c.to;
    }
    CBlock one("x", 1);
    EXPECT_EQ(blockBytes(*one.SubBlock(0, 0)), "x");
    EXPECT_TRUE(CBlock().SubBlock(0, 0)->Empty());
}

TEST(Block, TrimDropsTrailingZeros) {
    CBlock ab("ab\0\0", 4);
    ab.Trim();
    EXPECT_EQ(ab.GetSize(), 2u);
    CBlock zeros("\0\0\0\0", 4);
    zeros.Trim();
    // One byte is kept, so trimming does not turn a block of zeros into an empty one.
    EXPECT_EQ(zeros.GetSize(), 1u);
    // Appending after a trim still lands inside the memory.
    CBlock text;
    text.AddString("abcdefghijklmnopqrstuvwxyz");
    // The memory shrinks to 1 byte but the content size stays 26, so AddByte must grow the block
    // before it writes at offset 26.
    text.PutBlock("q", 1);
    text.AddByte('r');
    EXPECT_EQ(text.GetContentSize(), 27u);
    EXPECT_GT(text.GetSize(), 27u);
}

TEST(Block, CopiesAndComparison) {
    TPtr<CBlock> source = new CBlock;
    source->AddString("same");
    CBlock exact("same", 5);
    EXPECT_FALSE(exact.Equals(source));  // same text, different slack
    TPtr<CBlock> copy = new CBlock(source);
    EXPECT_TRUE(copy->Equals(source));
    EXPECT_EQ(copy->GetContentSize(), 0u);

    TPtr<CBlock> target = new CBlock("old", 0);
    // ToBlock copies from this block into the argument and BlockTo the other way; both refuse an
    // atom that is not a block.
    EXPECT_TRUE(source->ToBlock(TPtr<CAtom>(target)));
    EXPECT_TRUE(target->Equals(source));
    EXPECT_EQ(source->BookSize(), int32_t(source->GetSize() + 4));

    TPtr<CBlock> mirror = new CBlock;
    EXPECT_TRUE(mirror->BlockTo(TPtr<CAtom>(source)));
    EXPECT_TRUE(mirror->Equals(source));
    EXPECT_FALSE(mirror->BlockTo(TPtr<CAtom>(new CItem)));
    EXPECT_FALSE(mirror->ToBlock(TPtr<CAtom>(new CItem)));
    EXPECT_FALSE(mirror->BlockTo(TPtr<CAtom>(new CBlock)));
    EXPECT_TRUE(mirror->Equals(source));

    CBlock none;
    EXPECT_FALSE(none.NewBlock(nullptr, 4));
    EXPECT_FALSE(none.NewBlock(TPtr<CBlock>(new CBlock)));
    EXPECT_TRUE(none.Empty());
    EXPECT_FALSE(none.Equals(TPtr<CBlock>(new CBlock)));
    EXPECT_EQ(none.ToString(), "");
}

TEST(Block, LoseHandsTheMemoryOver) {
    CBlock block("payload", 0);
    block.Lock();
    const void* handle = block.Handle();
    uint32_t size = 0;
    std::unique_ptr<char[]> memory = block.Lose(size);
    EXPECT_TRUE(block.Empty());
    EXPECT_FALSE(block.Locked());
    EXPECT_EQ(size, 8u);
    CBlock adopted(std::move(memory), size);
    // The same address shows that the memory changed owner without being copied.
    EXPECT_EQ(adopted.Handle(), handle);
    EXPECT_EQ(adopted.ToString(), "payload");
}

}  // namespace

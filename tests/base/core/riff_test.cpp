/*
 * Checks how CRifList writes, reads and walks a RIFF container, and how a single CChunk handles
 * its size, data and text lines. The file tests build chunks in memory or raw bytes by hand, pass
 * them through Save or Load in a scratch directory, and compare sizes, bytes and error codes. The
 * byte builders at the top spell out the layout on their own, so expected files do not come from
 * the class under test. The remaining tests need no file and exercise the cursor of an empty list
 * and the chunk's own methods.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/file.h"
#include "base/core/riff.h"
#include "tests/support/riffreader.h"
#include "tests/support/scratch.h"

namespace {

using tltest::ReadText;
using tltest::ScratchDir;
using tltest::WriteText;

constexpr uint32_t kMod = RiffID("MOD ");

// Emits the lowest byte first by shifting 8 bits more each round, whatever the byte order of the
// host: 55 becomes 37 00 00 00 in hex.
std::string littleEndian32(uint32_t v) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char(v >> (8 * i));
    return bytes;
}

// The length field is taken from the data, so it is always truthful here; a chunk with a false
// length has to be put together by hand from littleEndian32.
std::string chunkBytes(const char* id, const std::string& data) {
    return std::string(id, 4) + littleEndian32(uint32_t(data.size())) + data;
}

// The size is passed in rather than computed, which lets a test state a wrong one. The closing
// zero byte is not counted in it: an empty container has size 4 for the form alone but takes 4 + 4
// + 4 + 1 = 13 bytes.
std::string riffBytes(uint32_t size, const char* form, const std::string& chunks) {
    return "RIFF" + littleEndian32(size) + std::string(form, 4) + chunks + std::string(1, '\0');
}

// The explicit length keeps zero bytes inside the data. The cursor must be on a chunk that has
// data, since an empty list answers a null pointer.
std::string chunkText(CRifList& list) {
    return std::string(list.GetChunkData(), list.GetChunkSize());
}

class RiffFile : public ::testing::Test {
protected:
    std::string path(const char* name) const { return dir_ / name; }

    ScratchDir dir_;
};

// Chunks of odd length, of length 0 and a zero-filled one, laid out with no padding.
TEST_F(RiffFile, ChunksOfEveryLengthAreLaidOutAsWrittenAndReadBack) {
    CRifList out(kMod);
    out.InsertChunk(RiffID("CODE"), 3, "abc", atTail);
    out.InsertChunk(RiffID("NONE"), 0, nullptr, atTail);
    out.InsertChunk(RiffID("ODD5"), 5, "\x01\x02\x03\x04\xff", atTail);
    // A null pointer with a nonzero size asks for zero-filled data, so this chunk is written as
    // two zero bytes.
    out.InsertChunk(RiffID("ZERO"), 2, nullptr, atTail);
    out.InsertChunk(RiffID("LAST"), 1, "z", atTail);
    const std::string file = path("mod.bin");
    ASSERT_TRUE(out.Save(file.c_str())) << out.Error();

    // Four bytes of form, then an 8-byte header plus data for each chunk: 4 + 11 + 8 + 13 + 10 + 9
    // = 55. The file adds the 8 bytes before the form and the closing zero, 64 in all.
    const uint32_t s = 4 + (8 + 3) + 8 + (8 + 5) + (8 + 2) + (8 + 1);
    EXPECT_EQ(out.Head()->GetSize(), s);
    EXPECT_EQ(out.BookSize(), int32_t(8 + s + 1));
    EXPECT_EQ(ReadText(file).size(), size_t(8 + s + 1));
    const std::vector<std::string> expected = {
        "HEAD|RIFF|" + std::to_string(s) + "|MOD ",
        "CHUNK|CODE|3|616263",
        "CHUNK|NONE|0|",
        "CHUNK|ODD5|5|01020304ff",
        "CHUNK|ZERO|2|0000",
        "CHUNK|LAST|1|7a",
        "TAIL|00",
    };
    EXPECT_EQ(tltest::RiffDescribe(file), expected);

    CRifList in(kMod);
    ASSERT_TRUE(in.Load(file.c_str())) << in.Error();
    ASSERT_EQ(in.Number(), 5);
    EXPECT_EQ(in.Head()->GetSize(), s);
    EXPECT_EQ(in.FileFormID(), kMod);
    const struct {
        uint32_t id;
        std::string data;
    } chunks[] = {{RiffID("CODE"), "abc"},
                  {RiffID("NONE"), ""},
                  {RiffID("ODD5"), "\x01\x02\x03\x04\xff"},
                  {RiffID("ZERO"), std::string(2, '\0')},
                  {RiffID("LAST"), "z"}};
    // GotoChunk counts from 1, the array from 0.
    for (int32_t n = 1; n <= 5; ++n) {
        const auto& want = chunks[n - 1];
        SCOPED_TRACE(n);
        ASSERT_TRUE(in.GotoChunk(n));
        EXPECT_EQ(in.GetChunkID(), want.id);
        ASSERT_EQ(in.GetChunkSize(), want.data.size());
        // For the empty chunk the size check says everything, and no string is built from its data
        // pointer.
        if (!want.data.empty()) {
            EXPECT_EQ(chunkText(in), want.data);
        }
    }
    // Written again, the read container gives the same bytes.
    const std::string again = path("again.bin");
    ASSERT_TRUE(in.Save(again.c_str()));
    EXPECT_EQ(ReadText(again), ReadText(file));
}

TEST_F(RiffFile, EmptyAndSmallContainersHaveTheirExactBytes) {
    const std::string empty = path("empty.bin");
    CRifList none(kMod);
    ASSERT_TRUE(none.Save(empty.c_str()));
    EXPECT_EQ(ReadText(empty), riffBytes(4, "MOD ", ""));
    EXPECT_EQ(none.BookSize(), 13);

    const std::string one = path("one.bin");
    CRifList code(kMod);
    code.InsertChunk(RiffID("CODE"), 3, "xyz", atTail);
    // 8 + 15 + 1, where 15 is the form (4), the chunk header (8) and three data bytes.
    EXPECT_EQ(code.BookSize(), 24);
    ASSERT_TRUE(code.Save(one.c_str()));
    EXPECT_EQ(ReadText(one), riffBytes(15, "MOD ", chunkBytes("CODE", "xyz")));

    // New data for the cursor chunk changes the length that is written.
    ASSERT_TRUE(code.FindChunk(RiffID("CODE")));
    code.SetChunkData(5, "12345");
    EXPECT_EQ(code.GetChunkSize(), 5u);
    ASSERT_TRUE(code.Save(one.c_str()));
    EXPECT_EQ(ReadText(one), riffBytes(17, "MOD ", chunkBytes("CODE", "12345")));
}

TEST_F(RiffFile, DamagedSizesFailCleanly) {
    const std::string good = chunkBytes("GOOD", "ok!");
    const struct {
        const char* what;
        std::string bytes;
        uint32_t error;
        // Chunks read before the failure stay in the list, so a load that returns false can still
        // leave the GOOD chunk behind.
        int32_t chunksKept;
    } cases[] = {
        // A length far beyond the file must not be allocated.
        {"huge length", riffBytes(4 + 11 + 8, "MOD ", good + "HUGE" + littleEndian32(0xFFFFFFF0u)),
         errFileShortRead, 1},
        {"length past the end",
         riffBytes(4 + 11 + 18, "MOD ", good + "CUT!" + littleEndian32(10) + "abcd"),
         errFileShortRead, 1},
        {"S shorter than the chunks", riffBytes(4 + 5, "MOD ", good), errFileShortRead, 0},
        {"S below the form", riffBytes(2, "MOD ", ""), errFileShortRead, 0},
        {"S beyond the file", "RIFF" + littleEndian32(4 + 11 + 11) + "MOD " + good, errEndOfFile,
         1},
        {"truncated header", std::string("RIFF\x10\x00", 6), errFileShortRead, 0},
        {"not RIFF", "RIFX" + littleEndian32(4) + "MOD " + std::string(1, '\0'), errRiffForm, 0},
        {"other form", riffBytes(4, "EXE ", ""), errRiffForm, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("bad.bin");
        WriteText(file, c.bytes);
        // A new list for each case, because Load appends to what is already there and would spoil
        // the count.
        CRifList in(kMod);
        EXPECT_FALSE(in.Load(file.c_str()));
        EXPECT_EQ(in.Error(), c.error);
        EXPECT_EQ(in.Number(), c.chunksKept);
    }
}

TEST_F(RiffFile, LoadAndSaveRefuseWhatTheyCannotDo) {
    CRifList list(kMod);
    EXPECT_FALSE(list.Load(""));
    EXPECT_EQ(list.Error(), errNoFileName);
    EXPECT_FALSE(list.Save(nullptr));
    EXPECT_EQ(list.Error(), errNoFileName);
    EXPECT_FALSE(list.Load(path("missing.bin").c_str()));
    EXPECT_NE(list.Error(), 0u);

    // A chunk given a size but never its data would write a file that does not read back.
    const std::string file = path("nodata.bin");
    // Unlike InsertChunk with a null pointer, this constructor only records a size, and Save
    // rejects the chunk.
    list.InsertChunk(new CChunk(RiffID("HOLE"), 4), atTail);
    EXPECT_FALSE(list.Save(file.c_str()));
    EXPECT_EQ(list.Error(), errChunkData);
}

TEST_F(RiffFile, ChunksAreFoundByIdAndReadsAppend) {
    CRifList out(kMod);
    out.InsertChunk(RiffID("AAAA"), 1, "1", atTail);
    out.InsertChunk(RiffID("BBBB"), 1, "2", atTail);
    out.InsertChunk(RiffID("AAAA"), 1, "3", atTail);
    // Inserted in front, so the order is HEAD, AAAA, BBBB, AAAA.
    out.InsertChunk(RiffID("HEAD"), 1, "0", atHead);
    EXPECT_FALSE(out.FindChunk(RiffID("NONE")));
    TPtr<CChunk> first = out.FindChunk(RiffID("AAAA"));
    ASSERT_TRUE(first);
    EXPECT_EQ(std::string(first->GetData(), 1), "1");
    first->Unlock();
    // A successful FindChunk also moves the cursor to the chunk it returns, here the first of the
    // two AAAA.
    EXPECT_EQ(out.GetChunk(), first);
    // Negative positions count from the end, so -1 is the last chunk.
    EXPECT_TRUE(out.GotoChunk(-1));
    EXPECT_EQ(chunkText(out), "3");
    EXPECT_FALSE(out.GotoChunk(5));

    const std::string file = path("find.bin");
    ASSERT_TRUE(out.Save(file.c_str()));
    CRifList in(kMod);
    ASSERT_TRUE(in.Load(file.c_str()));
    // The second Load adds its four chunks to the four already held, which gives 8.
    ASSERT_TRUE(in.Load(file.c_str()));
    EXPECT_EQ(in.Number(), 8);
    in.Flush();
    EXPECT_EQ(in.Number(), 0);
}

// A script can ask an empty container for its chunk: the answer is no chunk.
TEST(RiffCursor, AnEmptyContainerAnswersNoChunk) {
    CRifList list(kMod);
    // The second round meets a list that was filled and flushed, which must answer just like a new
    // one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(list.GetChunk());
        EXPECT_EQ(list.GetChunkID(), 0u);
        EXPECT_EQ(list.GetChunkSize(), 0u);
        EXPECT_EQ(list.GetChunkData(), nullptr);
        EXPECT_FALSE(list.SetChunkData(3, "abc"));
        EXPECT_EQ(list.Error(), errNoChunk);
        EXPECT_EQ(list.Number(), 0);
        // Emptied again after holding a chunk.
        list.InsertChunk(RiffID("CODE"), 1, "x", atTail);
        EXPECT_EQ(list.GetChunkID(), RiffID("CODE"));
        list.Flush();
    }
}

// The line reader of a chunk holding text, as the language library reads its listings.
TEST(Chunk, ReadsItsDataLineByLine) {
    const char text[] = "first\r\nsecond\nthird";
    CChunk chunk(RiffID("TEXT"), text, uint32_t(std::strlen(text)));
    ASSERT_TRUE(chunk.Lock());
    char line[16];
    std::vector<std::string> lines;
    // The last line has no line break and is still delivered; the carriage return before a newline
    // is dropped.
    for (bool more = chunk.GetFirstLine(line, sizeof line); more;
         more = chunk.GetNextLine(line, sizeof line)) {
        lines.push_back(line);
    }
    chunk.Unlock();
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(chunk.BookSize(), int32_t(8 + std::strlen(text)));
    // False here does not mean nothing changed: the size does become 0.
    EXPECT_FALSE(chunk.SetData(0u));
    EXPECT_EQ(chunk.GetSize(), 0u);
    EXPECT_TRUE(chunk.SetData(3u));
    EXPECT_EQ(chunk.GetSize(), 3u);
}

// A header chunk holds no data block: it has no lines, and its size field is no count of bytes.
TEST(Chunk, AHeaderChunkHasNoLinesAndHoldsNoBytes) {
    CChunk head(kRiffID, nullptr, 12);
    char line[8] = "x";
    EXPECT_FALSE(head.GetFirstLine(line, sizeof line));
    EXPECT_FALSE(head.GetNextLine(line, sizeof line));
    EXPECT_EQ(head.GetSize(), 12u);
    EXPECT_EQ(head.HeldSize(), 0u);

    CChunk chunk(RiffID("DATA"), "abcd", 4);
    // SetSize changes only the recorded size, while HeldSize keeps reporting the four bytes really
    // present.
    chunk.SetSize(100);
    EXPECT_EQ(chunk.HeldSize(), 4u);
}

}  // namespace

// Chunks, RIFF containers, hash tables and maps through scripts.
#include <gtest/gtest.h>

#include <string>

#include "base/core/hshlist.h"
#include "base/core/riff.h"
#include "base/core/strlist.h"
#include "tests/language/scripttest.h"

namespace {

using zintratest::ScriptTest;

// Each test runs small scripts through the runtime and compares the one text they gather in out,
// so a single string checks a whole chain of calls. Two tests walk a table of scripts, one with
// ordinary use and one with bad arguments, putting the chunk id declarations before each body and
// the scratch folder in place of "@". The last test goes the other way: it builds a hash table in
// C++, hands it to the runtime as a global and lets a script search it. That global must be
// released before its module is unloaded.
class ChunkMapBindings : public ScriptTest {
protected:
    // The scratch folder stands in for "@" in a script and in what it writes.
    std::string inDir(std::string text) const {
        // After a replacement the search resumes at the start of the inserted path, not behind it,
        // so this relies on a scratch path that holds no "@" itself. With the folder /tmp/t,
        // '@/a.riff' becomes '/tmp/t/a.riff'.
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
            text.replace(at, 1, dir.Path());
        // The parameter is a copy, so the literals in the script tables keep their "@" and each
        // run fills in its own folder.
        return text;
    }
};

struct aChunkMapScript {
    // Shown by SCOPED_TRACE when a check fails; it is the only thing that tells which script of
    // the table was running.
    const char* name;
    const char* body;
    // The exact text expected in out. Answers are often joined without a separator, so
    // "3TrueFalseFalse" is a count followed by three truth values; a change to one expression in
    // the body shifts everything after it.
    const char* out;
};

// "RIFF", "TEXT" and "DATA", the first character in the lowest byte.
constexpr const char* kChunkIds =
    "var riff# := 1179011410\n"
    "var text# := 1415071060\n"
    "var data# := 1096040772\n";

// The scripts fix results a caller depends on. A chunk counts 8 bytes of header, so 16 bytes of
// data give a BookSize of 24. A length beyond the data is cut: 100 asked from a 12-byte chunk
// gives 12. Lines can be read only after Lock; the same two calls answer False before it and True
// after it.
TEST_F(ChunkMapBindings, ScriptsUseChunksContainersTablesAndMaps) {
    // In the 32-bucket table, keys 5, 37 and 69 share bucket 5, since 37 - 32 = 5 and 69 - 64 = 5.
    // Finding 37 therefore has to compare keys and not just buckets, and 69 is not found although
    // its bucket is filled. In the map, 'one' and 'two' live under the same key in the order of
    // insertion; MapUpdate replaces 'two', which is why 'one' is still first and is alone once
    // 'uno' is removed. StrList(4) gives a separate list whose Flush leaves the map whole, while
    // StrList('a') is the map's own bucket and its Flush removes the key.
    const aChunkMapScript scripts[] = {
        {"a chunk's id, size and data",
         "var c : CChunk := CChunk(riff, 0)\n"
         "out := '' + c.GetID + ' ' + c.match(riff) + c.match(7) + ' ' + c.BookSize\n"
         "out := out + ' ' + c.SetData(0) + c.SetData(16) + ' ' + c.GetSize + ' ' + c.BookSize",
         "1179011410 TrueFalse 8 FalseTrue 16 24"},
        {"RIFF chunks saved, loaded and found",
         "var r : CRifList := CRifList(data)\n"
         "r.InsertChunk(text, 5, 'hello', 3)\n"
         "r.InsertChunk(data, 2, 'abc', 3)\n"
         "r.InsertChunk(CChunk(riff + 1, 0, 3), 0)\n"
         "out := '' + r.Number + ' ' + r.BookSize + ' ' + r.Save('@/a.riff')\n"
         "var s : CRifList := CRifList(data)\n"
         "out := out + ' ' + s.Load('@/a.riff') + ' ' + s.Number\n"
         "var c : CChunk := s.FindChunk(text)\n"
         "out := out + ' ' + c.GetSize + ' ' + s.GetChunkID + ' ' + valid(s.FindChunk(77))\n"
         "out := out + ' ' + (s.GetChunk = c)\n"
         "s.GotoChunk(1)\n"
         "out := out + ' ' + s.GetChunkID + ' ' + s.GetChunkSize + ' ' + (s.GetChunk = c)",
         "3 47 True True 3 5 1415071060 False True 1179011411 3 False"},
        {"a chunk's data given on by token and read by lines",
         "var r : CRifList := CRifList(data)\n"
         "r.InsertChunk(text, 12, 'one\\ntwo\\nxyz', 3)\n"
         "var c : CChunk := CChunk(data, r.GetChunkData, 100)\n"
         "out := '' + c.GetSize + ' ' + c.GetFirstLine('', 4) + c.GetNextLine('', 4)\n"
         "c.Lock\n"
         "out := out + ' ' + c.GetFirstLine('', 4) + c.GetNextLine('', 4) + c.GetNextLine('', 4)\n"
         "out := out + c.GetNextLine('', 4) + ' ' + c.SetData(r.GetChunkData, 3) + c.GetSize",
         "12 FalseFalse TrueTrueTrueFalse True3"},
        {"a hash table keyed by numbers",
         "var h : CHshList := CHshList(0)\n"
         "h.Insert(5, CChunk(5, 0), 3)\n"
         "h.Insert(37, CChunk(37, 0), 3)\n"
         "h.Insert(-5, CChunk(-5, 0), 3)\n"
         "var c : CChunk := h.GetFirstItem(37) : CChunk\n"
         "out := '' + h.TableSize + ' ' + c.GetID + ' ' + valid(h.GetNextItem)\n"
         "c := h.GetFirstItem(-5) : CChunk\n"
         "out := out + ' ' + c.GetID + ' ' + valid(h.GetFirstItem(69))\n"
         "out := out + valid(h.GetList(5)) + valid(h.GetList(6)) + valid(h.GetList(32))\n"
         "out := out + valid(h.GetList(-1)) + valid(h.List(6))\n"
         "h.GetFirstItem(5)\n"
         "c := h.Remove(2, false) : CChunk\n"
         "out := out + ' ' + c.GetID + ' ' + valid(h.GetFirstItem(5))",
         "32 37 False -5 FalseTrueFalseFalseFalseTrue 5 False"},
        {"a map with duplicate keys",
         "var m : CMap := CMap(0)\n"
         "m.MapInsert('k', 'one', 3)\n"
         "m.MapInsert('k', 'two', 3)\n"
         "m.MapInsert('other', 'x', 3)\n"
         "out := m.GetFirstMap('k', true) + ',' + m.GetNextMap + ',' + m.GetNextMap + ','\n"
         "out := out + m.GetFirstMap('none', true) + '|' + m.Exists('K', '', true)\n"
         "out := out + m.Exists('k', 'TWO', true) + m.Exists('k', 'three', true)\n"
         "out := out + '|' + m.MapUpdate('none', 'v', true) + m.Exists('none', '', true)\n"
         "out := out + '|' + m.MapUpdate('k', 'uno', true) + m.GetFirstMap('k', true)\n"
         "out := out + '|' + m.MapRemove('k', 'uno', true, 2) + m.GetFirstMap('k', true)\n"
         "out := out + m.GetNextMap + '|'\n"
         "var h : CHshList := m\n"
         "out := out + '|' + m.Save('@/m.map') + h.TableSize\n"
         "var n : CMap := CMap(4)\n"
         "out := out + n.Load('@/m.map') + n.GetFirstMap('other', false)",
         "one,two,,|TrueTrueFalse|FalseFalse|Trueone|Trueone||True32Truex"},
        {"a map's lists, its own buckets and a copy",
         "var m : CMap := CMap(0)\n"
         "m.MapInsert('b', '2', 3)\n"
         "m.MapInsert('a', '1', 3)\n"
         "m.MapInsert('a', '3', 3)\n"
         "var all : CStrList := m.StrList(4)\n"
         "out := '' + all.Number + valid(m.FindList('a', '3', true))\n"
         "out := out + valid(m.FindList('a', '4', true)) + valid(m.StrList('none'))\n"
         "all.Flush\n"
         "out := out + ' ' + m.GetFirstMap('a', true) + m.GetNextMap + m.GetFirstMap('b', true)\n"
         "m.StrList('a').Flush\n"
         "out := out + ' ' + m.Exists('a', '', true) + m.Exists('b', '', true)\n"
         "m.Flush\n"
         "out := out + m.Exists('b', '', true)",
         "3TrueFalseFalse 132 FalseTrueFalse"},
    };
    // The entries share one fixture and run in order, so files and runtime state left by one
    // script are there for the next.
    for (const aChunkMapScript& s : scripts) {
        SCOPED_TRACE(s.name);
        // The id declarations go in front of every body, even those that name none of them. A
        // script that does not compile or run ends the test here, because Out would then have no
        // meaningful text to compare.
        ASSERT_TRUE(Run(kChunkIds + inDir(s.body))) << code << " " << errorText;
        // A mismatch is only recorded, so the remaining scripts still run and one pass shows every
        // wrong answer.
        EXPECT_EQ(Out(), inDir(s.out));
    }
}

// Script values that would stop the process or reach outside an object answer the member's
// failure value, and the objects stay as they were.
TEST_F(ChunkMapBindings, FaultScriptsLeaveTheProcessRunning) {
    // Each script tries the bad call and then reads the object again. Lengths are cut to the bytes
    // there are: the long text has 300 * 10 digits, a newline, 'next' and a closing zero byte, so
    // 3006 is stored although 5000 was asked. A chunk already in a list, or a tree node with a
    // parent, is refused by a second container, so List(1) counts 0; the free tree and item are
    // accepted and make it 2, yet a find by the number 1 returns neither.
    const aChunkMapScript scripts[] = {
        {"hash-table procedures on a map",
         "var m : CMap := CMap(0)\n"
         "m.MapInsert('a', 'b', 3)\n"
         "var h : CHshList := m\n"
         "h.Insert(5, CChunk(5, 0), 3)\n"
         "out := '' + valid(h.List(5)) + valid(h.GetFirstItem(5)) + valid(h.GetNextItem)\n"
         "out := out + ' ' + m.GetFirstMap('a', true) + m.GetNextMap",
         "FalseFalseFalse b"},
        {"a map entry removed to no place",
         "var m : CMap := CMap(0)\n"
         "m.MapInsert('a', '1', 3)\n"
         "m.MapInsert('a', '2', 3)\n"
         "out := '' + m.MapRemove('a', '1', true, 9) + m.MapRemove('a', '', true, -1)\n"
         "out := out + m.GetFirstMap('a', true) + m.GetNextMap",
         "FalseFalse12"},
        {"invented tokens",
         "var c : CChunk := CChunk(1, 0, 4)\n"
         "out := '' + valid(CChunk(1, 99999, 4)) + c.SetData(99999, 4) + c.SetData(0, 4)\n"
         "out := out + c.GetSize + ' ' + valid(CChunk(1, 0, 0))",
         "FalseFalseFalse4 True"},
        {"data set from the chunk's own bytes",
         "var r : CRifList := CRifList(0)\n"
         "r.InsertChunk(7, 4, 'abcd', 3)\n"
         "var c : CChunk := r.GetChunk\n"
         "out := '' + c.SetData(c.GetData, 2) + c.GetSize + c.SetData(r.GetChunkData, 9)\n"
         "out := out + c.GetSize",
         "True2True2"},
        {"lines longer than the text given",
         "var s$ := ''\n"
         "var i# := 0\n"
         "while i < 300 do\n"
         "  s := s + '0123456789'\n"
         "  i := i + 1\n"
         "endwhile\n"
         "var r : CRifList := CRifList(0)\n"
         "r.InsertChunk(7, 5000, s + '\\nnext', 3)\n"
         "var c : CChunk := r.GetChunk\n"
         "c.Lock\n"
         "out := '' + c.GetSize + ' ' + c.GetFirstLine('', 4000) + c.GetNextLine('x', -1)\n"
         "out := out + c.GetNextLine('', 4000) + c.GetFirstLine('', 0)",
         "3006 TrueTrueFalseFalse"},
        {"a header chunk's lines",
         "var c : CChunk := CChunk(riff, 0, 4)\n"
         "c.Lock\n"
         "out := '' + c.GetFirstLine('', 10) + c.GetNextLine('', 10) + c.GetSize + c.GetData",
         "FalseFalse40"},
        {"file forms given no file",
         "var c : CChunk := CChunk()\n"
         "var r : CRifList := CRifList()\n"
         "out := '' + c.ReadHead(c) + c.WriteHead(nil) + c.ReadThis(r, true) + c.WriteThis(nil, "
         "false)\n"
         "out := out + r.ReadFile(c, false) + r.WriteFile(nil, false) + r.ReadRemote(c)\n"
         "out := out + r.WriteRemote(nil)",
         "FalseFalseFalseFalseFalseFalseFalseFalse"},
        {"removals to no place",
         "var h : CHshList := CHshList(0)\n"
         "h.Insert(1, CChunk(1, 0), 3)\n"
         "h.GetFirstItem(1)\n"
         "out := '' + valid(h.Remove(7, false)) + valid(h.Remove(-1, true))\n"
         "out := out + valid(h.GetFirstItem(1)) + valid(h.Remove(0, false))",
         "FalseFalseTrueTrue"},
        {"chunks that a list holds already",
         "var r : CRifList := CRifList(0)\n"
         "var a : CChunk := CChunk(1, 0, 1)\n"
         "r.InsertChunk(a, 3)\n"
         "r.InsertChunk(CChunk(2, 0, 1), 3)\n"
         "r.InsertChunk(a, 3)\n"
         "r.InsertChunk(nil, 3)\n"
         "var h : CHshList := CHshList(0)\n"
         "h.Insert(1, a, 3)\n"
         "h.Insert(1, nil, 3)\n"
         "h.Insert(1, h.List(1), 3)\n"
         "var t : CTree := CTree('r', 0)\n"
         "var n : CTree := CTree('n', 0)\n"
         "t.AddChild(n, 3)\n"
         "h.Insert(1, n, 3)\n"
         "out := '' + r.Number + valid(h.GetFirstItem(1)) + h.List(1).Number\n"
         "h.Insert(1, t, 3)\n"
         "h.Insert(1, CItem(), 3)\n"
         "out := out + h.List(1).Number + valid(h.GetFirstItem(1))",
         "2False02False"},
    };
    for (const aChunkMapScript& s : scripts) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(Run(kChunkIds + inDir(s.body))) << code << " " << errorText;
        // Finishing without a crash is not enough. The text also shows that refused calls changed
        // nothing, such as both map entries still answering '1' and '2' after removals to places 9
        // and -1.
        EXPECT_EQ(Out(), inDir(s.out));
    }
}

// Items that read a key as a text are not asked about a script's number: a find in their
// bucket answers nil, and one among chunks only is made.
TEST_F(ChunkMapBindings, FindsAskOnlyItemsThatTakeNumbers) {
    // Held here for the whole test, because the global below is set from the bare pointer.
    TPtr<CHshList> table = new CHshList(0);
    // The table takes its key as a pointer, so a number is passed by casting it. The text item
    // goes into bucket 5, away from the chunk in bucket 7, so that each find meets one kind of
    // item only.
    table->Insert(reinterpret_cast<void*>(5), new CStrItem("text"), atTail);
    table->Insert(reinterpret_cast<void*>(7), new CChunk(7, 0u), atTail);
    // Registered in capitals, yet the script declares and uses it in lower case: names are matched
    // without regard to case.
    ASSERT_TRUE(runtime->SetGlobal("TABLE", "CHSHLIST", reinterpret_cast<uintptr_t>(table.Ptr())));
    ASSERT_TRUE(
        Run("out := '' + valid(table.GetFirstItem(5)) + valid(table.GetNextItem)\n"
            "out := out + valid(table.GetFirstItem(7)) + valid(table.GetNextItem)",
            "glb table : CHshList\n"))
        << errorText;
    // The first pair is the find among text items, which yields nothing to continue from. The
    // second finds the chunk with 7, and then GetNextItem has no further match.
    EXPECT_EQ(Out(), "FalseFalseTrueFalse");
    // The release comes before the unload, while table still holds the object.
    runtime->ReleaseGlb("TABLE");
    // The load that gave the global its class.
    EXPECT_TRUE(runtime->Unload("CHSHLIST"));
}

}  // namespace

// Damaged compiled modules: each is refused with its error, and a loop of mutated and cut
// files finds no way to make the reader or the dumper crash.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "language/compiler/dezintra.h"
#include "language/compiler/modfile.h"
#include "language/runtime/frame.h"
#include "language/runtime/moddesc.h"
#include "tests/language/moduletest.h"
#include "tests/support/lcg.h"
#include "tests/support/scratch.h"

namespace {

using tltest::lcg;
using tltest::ReadText;
using tltest::ScratchDir;
using tltest::WriteText;
using zintratest::BuildShapes;
using zintratest::testCompiler;

// Shapes, then the chunk list with one change.
TPtr<CRifList> shapes() {
    // Built anew on each call, because the damage helpers below write into the list they are
    // given; a shared list would carry one case's damage into the next.
    testCompiler c;
    TPtr<CRifList> rif = new CRifList(kFormModule);
    BuildShapes(c, *rif);
    return rif;
}

// Replaces a chunk, or adds it at the tail when the list has none with that id. SetChunkData takes
// no id and works on the chunk the list stands on, so it must directly follow the successful
// FindChunk.
void setChunk(CRifList& rif, uint32_t id, const std::string& bytes) {
    if (rif.FindChunk(id)) {
        rif.SetChunkData(uint32_t(bytes.size()), bytes.data());
    } else {
        rif.InsertChunk(id, uint32_t(bytes.size()), bytes.data(), atTail);
    }
}

// Leaves one chunk out by copying the others, in their order, into a new list. Chunks count from
// 1. GotoChunk moves the cursor of the list passed in, but its chunks stay. An id that is not
// there gives a plain copy.
TPtr<CRifList> without(CRifList& rif, uint32_t id) {
    TPtr<CRifList> copy = new CRifList(kFormModule);
    for (int n = 1; n <= rif.Number(); ++n) {
        rif.GotoChunk(n);
        TPtr<CChunk> chunk = rif.GetChunk();
        if (chunk->GetID() == id) continue;
        copy->InsertChunk(chunk->GetID(), chunk->GetSize(), chunk->Lock(), atTail);
        chunk->Unlock();
    }
    return copy;
}

// Word pos of procedure n's code.
void setWord(CRifList& rif, int n, int pos, uint32_t word) {
    // ASSERT_TRUE leaves this function alone, not the calling test, so a missing chunk is reported
    // and the case goes on with unchanged code. Nothing compares pos with the chunk's size: the
    // caller must name a word that exists.
    TPtr<CChunk> chunk = rif.FindChunk(CodeChunkID(n));
    ASSERT_TRUE(chunk);
    char* data = chunk->Lock();
    // Words lie in the chunk low byte first, whatever the host's order: 0x01020304 is written as
    // 04 03 02 01. For pos 14 these are bytes 56 to 59.
    for (int i = 0; i < 4; ++i) data[4 * pos + i] = char(word >> (8 * i));
    chunk->Unlock();
}

uint32_t codeWord(uint8_t op, uint8_t lvl, int16_t a) { return anIR{op, lvl, a}.Encode(); }

// One entry of the procedure table; entries joined with + make a longer table. Encode writes
// through a bare pointer, so the string needs its full size beforehand.
std::string procEntry(int16_t prcSz, int16_t dtaSz) {
    modProc entry;
    entry.prcSz = prcSz;
    entry.dtaSz = dtaSz;
    std::string bytes(kProcEntrySize, '\0');
    entry.Encode(reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
}

// Procedure 3 (3 cells) holds "lod 0 2" at word 14; the body has 4 cells, the most of any.
constexpr int kProc = 3;
// Cases that test a single operand change this word. lod brings no inline data, so another
// instruction without any can take its place and the instructions after it still start where they
// did.
constexpr int kLodAt = 14;
// Procedure 3's last word, and its instruction words at which inline data follow.
constexpr int kLastWord = 37;
constexpr int kLstrAt = 8;

// change hands back a list instead of just editing the one it gets, since without() has to build a
// new one while chunk() and code() return the list they were given.
struct damageCase {
    const char* name;
    std::function<TPtr<CRifList>(TPtr<CRifList>)> change;
    uint32_t error;  // 0: the file is sound
};

TPtr<CRifList> chunk(TPtr<CRifList> rif, uint32_t id, const std::string& bytes) {
    setChunk(*rif, id, bytes);
    return rif;
}

TPtr<CRifList> code(TPtr<CRifList> rif, int pos, uint32_t w) {
    setWord(*rif, kProc, pos, w);
    return rif;
}

TEST(DamagedModule, RefusedWithItsError) {
    const std::string name129(129, 'n');
    // The first line is the count and M0 to M31 follow, so count and lines agree and the number of
    // imports is what is left to refuse.
    std::string imports32 = "32";
    for (int i = 0; i < 32; ++i) imports32 += "\nM" + std::to_string(i);
    // Texts that hold a zero are built with an explicit length: from a plain pointer std::string
    // would stop at the zero, and "|Shapes|x|" would fail for its missing end, not for its size
    // field. Sound neighbours mark the limits. Procedure 3 has 38 words, so a jump to 38, just
    // behind the last, is accepted while 39 and -1 are refused. The two opCobj cases differ in the
    // top five bits of the operand, where 1 passes and 31 does not.
    const damageCase cases[] = {
        {"sound", [](auto r) { return r; }, 0},
        {"no NAME", [](auto r) { return without(*r, kChunkName); }, errModName},
        {"NAME without its zero", [](auto r) { return chunk(r, kChunkName, "|Shapes|4|"); },
         errModName},
        {"NAME size not a number",
         [](auto r) { return chunk(r, kChunkName, std::string("|Shapes|x|\0", 11)); }, errModName},
        {"NAME of two fields",
         [](auto r) { return chunk(r, kChunkName, std::string("|Shapes|4\0", 10)); }, errModName},
        {"NAME empty", [](auto r) { return chunk(r, kChunkName, std::string("||4|\0", 5)); },
         errModName},
        {"NAME too long",
         [&](auto r) { return chunk(r, kChunkName, "|" + name129 + "|4|" + '\0'); }, errModName},
        {"NAME size beyond the body's cells",
         [](auto r) { return chunk(r, kChunkName, std::string("|Shapes|5|\0", 11)); }, errModTable},
        {"32 imports", [&](auto r) { return chunk(r, kChunkImports, imports32); }, errModTable},
        {"import count beyond its lines",
         [](auto r) { return chunk(r, kChunkImports, "3\nGeometry\nText"); }, errModTable},
        {"import count not a number",
         [](auto r) { return chunk(r, kChunkImports, "two\nGeometry\nText"); }, errModTable},
        {"import name empty", [](auto r) { return chunk(r, kChunkImports, "2\n\nText"); },
         errModTable},
        {"export of a procedure not in the table",
         [](auto r) { return chunk(r, kChunkExports, "1\n|area,#,#|#|4"); }, errModTable},
        {"export number negative",
         [](auto r) { return chunk(r, kChunkExports, "1\n|area,#,#|#|-1"); }, errModTable},
        {"export of two fields", [](auto r) { return chunk(r, kChunkExports, "1\n|area|#"); },
         errModTable},
        {"export count short", [](auto r) { return chunk(r, kChunkExports, "1"); }, errModTable},
        {"exported variable beyond the cells",
         [](auto r) { return chunk(r, kChunkExportVars, "1\n|count|#|4"); }, errModTable},
        {"procedure table of 79 bytes",
         [](auto r) { return chunk(r, kChunkProcs, std::string(79, '\0')); }, errModTable},
        {"no procedure table", [](auto r) { return without(*r, kChunkProcs); }, errModTable},
        {"built-in module, bound to natives: no procedures",
         [](auto r) {
             // Size -1 goes with a module that has neither procedure table nor code; the case
             // above, which loses the table but keeps size 4, is refused. Each pass drops one
             // chunk from the copy made by the pass before.
             for (uint32_t id :
                  {kChunkProcs, CodeChunkID(0), CodeChunkID(1), CodeChunkID(2), CodeChunkID(3)}) {
                 r = without(*r, id);
             }
             return chunk(r, kChunkName, std::string("|Shapes|-1|\0", 12));
         },
         0},
        {"code longer than its entry",
         [](auto r) {
             // The last entry promises 37 words while the code of procedure 3 has 38, numbered 0
             // to 37.
             return chunk(r, kChunkProcs,
                          procEntry(22, 4) + procEntry(6, 0) + procEntry(12, 0) + procEntry(37, 3));
         },
         errModCode},
        {"procedure of 4097 words",
         [](auto r) { return chunk(r, kChunkProcs, procEntry(4097, 4)); }, errModTable},
        {"code without an entry",
         [](auto r) { return chunk(r, CodeChunkID(4), std::string(4, '\0')); }, errModCode},
        {"instruction 34", [](auto r) { return code(r, kLodAt, codeWord(34, 0, 0)); }, errModCode},
        {"text past the end", [](auto r) { return code(r, kLastWord, codeWord(opLstr, 0, 1)); },
         errModCode},
        {"text of 128 bytes", [](auto r) { return code(r, kLstrAt, codeWord(opLstr, 0, 128)); },
         errModCode},
        {"text length negative", [](auto r) { return code(r, kLstrAt, codeWord(opLstr, 0, -4)); },
         errModCode},
        {"long literal past the end",
         [](auto r) { return code(r, kLastWord, codeWord(opLit, 5, 0)); }, errModCode},
        {"skip past the end", [](auto r) { return code(r, kLastWord, codeWord(opNix, 0, 1)); },
         errModCode},
        {"skip negative", [](auto r) { return code(r, kLodAt, codeWord(opNix, 0, -1)); },
         errModCode},
        {"jump into a text",
         [](auto r) { return code(r, kLodAt, codeWord(opJmp, 0, kLstrAt + 1)); }, errModCode},
        {"jump past the end", [](auto r) { return code(r, kLodAt, codeWord(opJpz, 0, 39)); },
         errModCode},
        {"jump to the end", [](auto r) { return code(r, kLodAt, codeWord(opJpn, 0, 38)); }, 0},
        {"jump negative", [](auto r) { return code(r, kLodAt, codeWord(opJmp, 0, -1)); },
         errModCode},
        {"call of procedure 4", [](auto r) { return code(r, kLodAt, codeWord(opCal, 1, 4)); },
         errModCode},
        {"module call of import 2", [](auto r) { return code(r, kLodAt, codeWord(opCmod, 2, 0)); },
         errModCode},
        {"nil of import 2", [](auto r) { return code(r, kLodAt, codeWord(opLbj, 2, 0)); },
         errModCode},
        {"check of import 5", [](auto r) { return code(r, kLodAt, codeWord(opChk, 5, 0)); },
         errModCode},
        {"type code 9", [](auto r) { return code(r, kLodAt, codeWord(opNtr, 9, 0)); }, errModCode},
        {"type code 8", [](auto r) { return code(r, kLodAt, codeWord(opTyp, 8, 0)); }, 0},
        {"typ operand 2", [](auto r) { return code(r, kLodAt, codeWord(opTyp, 1, 2)); },
         errModCode},
        {"conversion to 5", [](auto r) { return code(r, kLodAt, codeWord(opFnl, 5, 0)); },
         errModCode},
        {"literal of type real", [](auto r) { return code(r, kLodAt, codeWord(opLit, 6, 1)); },
         errModCode},
        {"literal of type unset", [](auto r) { return code(r, kLodAt, codeWord(opLit, 0, 1)); },
         errModCode},
        {"literal of type boolean", [](auto r) { return code(r, kLodAt, codeWord(opLit, 2, 1)); },
         0},
        {"method of own class 5",
         [](auto r) { return code(r, kLodAt, codeWord(opCobj, 5, int16_t(31 << 11))); },
         errModCode},
        {"method of a receiver",
         [](auto r) { return code(r, kLodAt, codeWord(opCobj, 5, int16_t(1 << 11))); }, 0},
        {"pop negative", [](auto r) { return code(r, kLodAt, codeWord(opPop, 0, -1)); },
         errModCode},
        {"debug names cut",
         [](auto r) { return chunk(r, kChunkDebug, std::string(kDebugRecordSize * 2 - 1, 'x')); },
         errModTable},
        {"debug name without its zero",
         [](auto r) { return chunk(r, kChunkDebug, std::string(kDebugRecordSize, 'x')); },
         errModTable},
        {"debug kind 9",
         [](auto r) {
             // Two whole records, so the chunk's length is in order and the refusal comes from the
             // kind. The 9 goes into the second record, one record size in.
             dbIdent d;
             d.kind = 9;
             std::string bytes(2 * kDebugRecordSize, '\0');
             d.Encode(reinterpret_cast<uint8_t*>(bytes.data()) + kDebugRecordSize);
             return chunk(r, kChunkDebug, bytes);
         },
         errModTable},
    };
    for (const damageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CRifList> rif = c.change(shapes());
        aModImage image;
        EXPECT_EQ(image.Read(*rif), c.error == 0) << image.Message();
        EXPECT_EQ(image.Error(), c.error);
        if (c.error) {
            // A refusal has to come with a message and leave no procedures or code in the image,
            // so that a caller cannot go on with half a module.
            EXPECT_FALSE(image.Message().empty());
            EXPECT_TRUE(image.procs.empty() && image.code.empty());
        }
    }
}

// The operands of the cell instructions against procedure 3's 3 cells and the body's 4.
TEST(DamagedModule, CellAddressing) {
    struct cellCase {
        const char* name;
        uint8_t op;
        uint8_t lvl;
        int16_t a;
        bool sound;
    };
    // Level 0 is held to procedure 3's own frame, so cells 0 to 2 pass and 3 does not. For an
    // outer level the bound is the widest frame of the module, the body's 4 cells: 3 passes, 4
    // does not. Parameters count downwards from 0, so 0, -1 and -3 pass and 1 is refused. opVar
    // with 2 in lvl still gets procedure 3's limit, so that field is no level there.
    const cellCase cases[] = {
        {"own cell 0", opLod, 0, 0, true},
        {"own last cell", opSto, 0, 2, true},
        {"own cell past the frame", opLod, 0, 3, false},
        {"own cell negative", opSto, 0, -1, false},
        {"outer cell within the widest frame", opLod, 1, 3, true},
        {"outer cell past every frame", opLod, 1, 4, false},
        {"outermost level", opSto, 127, 0, true},
        {"last parameter", opLod, kLevelParam, 0, true},
        {"earlier parameter", opLod, kLevelParam, -3, true},
        {"parameter above the arguments", opLod, kLevelParam, 1, false},
        {"outer parameter", opSto, kLevelOuterParam, -1, true},
        {"outer parameter above the arguments", opLod, 0xFE, 2, false},
        {"variable", opVar, 2, 2, true},
        {"variable past the frame", opVar, 2, 3, false},
        {"object of import 1", opObj, 1, 0, true},
        {"object of import 2", opObj, 2, 0, false},
        {"object past the frame", opObj, 0, 3, false},
    };
    for (const cellCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CRifList> rif = code(shapes(), kLodAt, codeWord(c.op, c.lvl, c.a));
        aModImage image;
        EXPECT_EQ(image.Read(*rif), c.sound) << image.Message();
        EXPECT_EQ(image.Error(), c.sound ? 0 : errModCode);
    }
}

// What a loader and the dumper would do with a file that reads: nothing may crash.
void useModule(aModImage&& image) {
    TPtr<CModDesc> desc = new CModDesc("FUZZ");
    desc->Adopt(std::move(image));
    for (size_t n = 0; n < desc->procs.size(); ++n) {
        if (!desc->procs[n].code) continue;
        aFrame frame(desc, nullptr, 1, int16_t(n));
        // The step depends on the instruction: one word plus its inline data, so a text with two
        // words of data moves pc by 3. Stepping by 1 would decode data as instructions and could
        // trip the opcode check. The step does not look at frame.end, so the walk relies on the
        // reader having refused inline data that run past it.
        for (const uint32_t* pc = frame.bod; pc < frame.end;) {
            const anIR ir = anIR::Decode(*pc);
            EXPECT_LT(ir.op, opCount);
            pc += 1 + InlineCount(ir);
        }
    }
}

TEST(DamagedModule, MutatedAndCutFilesNeverCrash) {
    ScratchDir scratch;
    const std::string sound = scratch / "SHAPES.kob";
    // The list goes through a file because Load and DeZintraer both take paths, and because damage
    // to the raw bytes can then also hit what lies around the chunks' data.
    ASSERT_TRUE(shapes()->Save(sound.c_str()));
    const std::string bytes = ReadText(sound);
    const std::string path = scratch / "FUZZ.kob";
    const std::string list = scratch / "fuzz.lst";
    // The fixed seed repeats the same sequence of changes on the next run, so a failure can be
    // reproduced.
    lcg random(24);
    int loaded = 0;
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::string mutated = bytes;
        const uint32_t flips = 1 + random.below(4);
        for (uint32_t i = 0; i < flips; ++i) {
            const size_t at = random.below(uint32_t(mutated.size()));
            // Half the changes are small numbers, which damage counts and lengths best.
            mutated[at] = char(random.below(2) ? random.below(256) : random.below(8));
        }
        // About one round in four is also cut, after the changes, to a length from 0 to one below
        // the full size.
        if (random.below(4) == 0) mutated.resize(random.below(uint32_t(mutated.size())));
        WriteText(path, mutated);
        TPtr<CRifList> rif = new CRifList(kFormModule);
        if (!rif->Load(path.c_str())) continue;
        ++loaded;
        aModImage image;
        if (image.Read(*rif)) {
            useModule(std::move(image));
        } else {
            ++refused;
            EXPECT_NE(image.Error(), 0u);
        }
        // The dumper gets the refused files too. It opens the path by itself, and its result is
        // not checked, since the loop asks no more than that it returns.
        CDeZintra dumper;
        dumper.DeZintraer(path.c_str(), list.c_str(), "");
    }
    // The loop reaches the module reader often, and finds damage there.
    EXPECT_GT(loaded, 100);
    EXPECT_GT(refused, 50);
}

}  // namespace

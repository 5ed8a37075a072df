/*
 * Pins the opcode table, the layout of an instruction word, and the words and stack depth that
 * result when a compiler emits code. Each Emit test makes a testCompiler, calls beginCode first
 * and then feeds it through emit, text or line. The results are read straight from its fields:
 * procBlk and codeCount for the words, depth and maxDepth for the stack. Refusals come as
 * anExcept, which errorOf turns into text so that a test can go on and check the state left
 * behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "language/compiler/compiler.h"
#include "language/compiler/opcodes.h"
#include "tests/language/moduletest.h"

namespace {

using zintratest::testCompiler;

TEST(Opcodes, MnemonicsInCodeOrder) {
    // Mnemonics are padded to five characters with a leading blank, so " lnil" has no blank at its
    // end while " nix " has one.
    const char* expected[] = {" nix ", " lin ", " var ", " glb ", " obj ", " gob ", " ntr ",
                              " typ ", " fnl ", " lnil", " lit ", " lrel", " lstr", " lbj ",
                              " lod ", " ldg ", " sto ", " stg ", " drop", " opi ", " opr ",
                              " ops ", " vld ", " chk ", " csys", " cal ", " cmod", " cobj",
                              " ldf ", " stf ", " pop ", " jmp ", " jpz ", " jpn "};
    // This must stop the test on a mismatch, because the loop indexes expected up to opCount and a
    // 35th opcode would read past the array.
    ASSERT_EQ(int(opCount), 34);
    for (int op = 0; op < opCount; ++op) {
        EXPECT_STREQ(kOpInfo[op].mnemonic, expected[op]) << op;
        // The name is the mnemonic without its leading blank. A trailing blank stays, so opNix is
        // named "nix ".
        EXPECT_STREQ(kOpInfo[op].name, expected[op] + 1) << op;
    }
}

TEST(Opcodes, WordLayoutAndTexts) {
    // op in byte 0, lvl in byte 1, a in bytes 2-3, sign-extended on decoding.
    const anIR ir{opLod, 0xFF, -1};
    // opLod is the 15th mnemonic, code 14 or 0x0E, in the lowest byte. Level 0xFF and the two
    // bytes of -1 fill the other three with ones.
    EXPECT_EQ(ir.Encode(), 0xFFFFFF0Eu);
    const anIR back = anIR::Decode(0x8001FF0Eu);
    EXPECT_EQ(back.op, opLod);
    EXPECT_EQ(back.lvl, 0xFF);
    // The upper half is 0x8001, or 32769 unsigned. Read as a signed 16-bit number it is 32769 -
    // 65536 = -32767.
    EXPECT_EQ(back.a, -32767);
    // The words start as all ones, so a byte that PackText failed to clear after the "o" would
    // show up in the second word.
    uint32_t words[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    PackText("hello", 5, words);
    EXPECT_EQ(words[0], 0x6C6C6568u);  // "hell", first byte lowest
    EXPECT_EQ(words[1], 0x0000006Fu);  // "o" and zero bytes
    // Five characters and a zero. The cleared array supplies the terminator whether or not
    // UnpackText writes one.
    char text[6] = {};
    UnpackText(words, 5, text);
    EXPECT_STREQ(text, "hello");
}

// One instruction appended to an empty procedure and the words it became.
struct encodingCase {
    const char* name;
    uint8_t op;
    // Signed, so that a row can pass -1, which is expected in the word's level byte as 0xFF.
    int16_t lvl;
    // For opCobj this is the argument count, which is packed above the text length: 2 arguments
    // and "Go" give 2 << 11 | 2. With 31 arguments the sum is 63489, more than int16_t holds,
    // hence the cast in that row.
    int16_t a;
    // Used by the opLit rows. If the value fits 16 bits, it goes into a and the level is twice the
    // given lvl: lvl 2 with 32767 gives level 4 in one word. Otherwise the level is one higher, a
    // is 0 and the value fills a second word, as 32768 does with level 5.
    int32_t value;
    // Text opcodes put the length in a and the bytes in the following words, without a terminator:
    // "abcd" takes one extra word, "abcde" two, and an empty text none.
    const char* text;
    std::vector<uint32_t> words;
};

// Expected words are built with Encode itself, so the bit positions rest on WordLayoutAndTexts,
// which checks them against plain numbers.
uint32_t word(uint8_t op, uint8_t lvl, int16_t a) { return anIR{op, lvl, a}.Encode(); }

TEST(Emit, EveryInstructionsEncoding) {
    // The loop walks these rows and not opCount, so a new opcode is tested here only once it has a
    // row.
    const encodingCase cases[] = {
        {"nix", opNix, 0, 0, 0, "", {word(opNix, 0, 0)}},
        {"lin", opLin, 0, 42, 0, "", {word(opLin, 0, 42)}},
        {"var", opVar, 4, 7, 0, "", {word(opVar, 4, 7)}},
        {"glb 4 chars", opGlb, 2, 0, 0, "abcd", {word(opGlb, 2, 4), 0x64636261}},
        {"obj", opObj, 3, 1, 0, "", {word(opObj, 3, 1)}},
        {"gob 5 chars", opGob, 1, 0, 0, "abcde", {word(opGob, 1, 5), 0x64636261, 0x65}},
        {"ntr", opNtr, 2, 0, 0, "", {word(opNtr, 2, 0)}},
        {"typ", opTyp, 1, 1, 0, "", {word(opTyp, 1, 1)}},
        {"fnl", opFnl, 4, 0, 0, "", {word(opFnl, 4, 0)}},
        {"lnil", opLnil, 0, 0, 0, "", {word(opLnil, 0, 0)}},
        {"lit 32767", opLit, 2, 0, 32767, "", {word(opLit, 4, 32767)}},
        {"lit -32768", opLit, 2, 0, -32768, "", {word(opLit, 4, -32768)}},
        {"lit 32768", opLit, 2, 0, 32768, "", {word(opLit, 5, 0), 32768}},
        {"lit -32769", opLit, 2, 0, -32769, "", {word(opLit, 5, 0), uint32_t(-32769)}},
        {"lit boolean", opLit, 1, 0, 1, "", {word(opLit, 2, 1)}},
        {"lrel", opLrel, 0, 0, 0, "2.5", {word(opLrel, 0, 3), 0x00352E32}},
        {"lstr empty", opLstr, 0, 0, 0, "", {word(opLstr, 0, 0)}},
        {"lbj", opLbj, 2, 0, 0, "", {word(opLbj, 2, 0)}},
        {"lod parameter", opLod, -1, -2, 0, "", {word(opLod, 0xFF, -2)}},
        {"ldg", opLdg, 0, 0, 0, "x", {word(opLdg, 0, 1), 0x78}},
        {"sto outer", opSto, 1, 3, 0, "", {word(opSto, 1, 3)}},
        {"stg", opStg, 0, 0, 0, "xy", {word(opStg, 0, 2), 0x7978}},
        {"drop", opDrop, 0, 0, 0, "", {word(opDrop, 0, 0)}},
        {"opi", opOpi, 0, 2, 0, "", {word(opOpi, 0, 2)}},
        {"opr", opOpr, 0, 3, 0, "", {word(opOpr, 0, 3)}},
        {"ops", opOps, 0, 4, 0, "", {word(opOps, 0, 4)}},
        {"vld", opVld, 0, 0, 0, "", {word(opVld, 0, 0)}},
        {"chk", opChk, 1, 0, 0, "", {word(opChk, 1, 0)}},
        {"csys", opCsys, 0, 0x45, 0, "", {word(opCsys, 0, 0x45)}},
        {"cal", opCal, 1, 5, 0, "", {word(opCal, 1, 5)}},
        {"cmod", opCmod, 2, 6, 0, "", {word(opCmod, 2, 6)}},
        {"cobj 2 arguments", opCobj, 1, 2, 0, "Go", {word(opCobj, 1, 2 << 11 | 2), 0x6F47}},
        {"cobj own class", opCobj, 1, 31, 0, "M", {word(opCobj, 1, int16_t(31 << 11 | 1)), 0x4D}},
        {"ldf", opLdf, 0, 0, 0, "", {word(opLdf, 0, 0)}},
        {"stf", opStf, 0, 0, 0, "", {word(opStf, 0, 0)}},
        {"pop", opPop, 0, 0, 0, "", {word(opPop, 0, 0)}},
        {"jmp", opJmp, 0, 9, 0, "", {word(opJmp, 0, 9)}},
        {"jpz", opJpz, 0, 10, 0, "", {word(opJpz, 0, 10)}},
        {"jpn", opJpn, 0, 11, 0, "", {word(opJpn, 0, 11)}},
    };
    for (const encodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        testCompiler compiler;
        compiler.beginCode();
        compiler.depth = 1;  // room for the instructions that pop
        // emit has no text parameter; the text opcodes take theirs from strWk, which must
        // therefore be filled before the call.
        std::strcpy(compiler.strWk, c.text);
        compiler.emit(c.op, c.lvl, c.a, c.value);
        ASSERT_EQ(compiler.codeCount, int16_t(c.words.size()));
        for (size_t w = 0; w < c.words.size(); ++w) {
            EXPECT_EQ(compiler.procBlk[w], c.words[w]) << "word " << w;
        }
        // Decoding finds the same words owned by the instruction.
        EXPECT_EQ(1 + InlineCount(anIR::Decode(compiler.procBlk[0])), int(c.words.size()));
    }
}

// Returns the first line of the error's message, or an empty string if nothing was thrown, so a
// missing error fails the caller's comparison.
std::string errorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const anExcept& failure) {
        EXPECT_EQ(failure.code, 1);
        return failure.message.substr(0, failure.message.find('\n'));
    }
    return "";
}

TEST(Emit, TextLimits) {
    testCompiler c;
    c.beginCode();
    const std::string longest(127, 'x');
    c.text(opLstr, 0, longest.c_str());
    // One head word, and 127 bytes rounded up to 32 words of four.
    EXPECT_EQ(c.codeCount, 1 + 32);
    const std::string tooLong(128, 'x');
    EXPECT_EQ(errorOf([&] { c.text(opLstr, 0, tooLong.c_str()); }),
              "String constant too long(" + tooLong + ")");
    // The count has the five bits above bit 11 of a 16-bit field, so 31 is the largest that fits.
    EXPECT_EQ(errorOf([&] { c.text(opCobj, 0, "m", 32); }),
              "Too many parameters (32) in a C++ method");
}

TEST(Emit, ProcedureLengthLimit) {
    testCompiler c;
    c.beginCode();
    for (int i = 0; i < kMaxCodeWords - 2; ++i) c.emit(opNix, 0, 0);
    // A long literal needs two words: it fits exactly.
    c.emit(opLit, 2, 0, 1 << 20);
    EXPECT_EQ(c.codeCount, kMaxCodeWords);
    EXPECT_EQ(errorOf([&] { c.emit(opNix, 0, 0); }), "Procedure is too long");
    // The refused instruction must not have moved the count.
    EXPECT_EQ(c.codeCount, kMaxCodeWords);

    testCompiler d;
    d.beginCode();
    // One word stays free, while "abc" needs two: the head and its text.
    for (int i = 0; i < kMaxCodeWords - 1; ++i) d.emit(opNix, 0, 0);
    // A text instruction that would run past the block stores nothing.
    EXPECT_EQ(errorOf([&] { d.text(opLstr, 0, "abc"); }), "Procedure is too long");
    EXPECT_EQ(d.codeCount, kMaxCodeWords - 1);
}

TEST(Emit, StackDepth) {
    testCompiler c;
    c.beginCode();
    c.emit(opLit, 2, 0, 1);
    c.emit(opLit, 2, 0, 2);
    c.emit(opLit, 2, 0, 3);
    c.emit(opOpi, 0, 2);  // two operands: one result
    EXPECT_EQ(c.depth, 2);
    c.emit(opOpi, 0, 1);  // one operand
    EXPECT_EQ(c.depth, 2);
    // At level 2 the call takes both remaining values off the stack.
    c.emit(opCsys, 2, 0x21);
    EXPECT_EQ(c.depth, 0);
    c.emit(opCal, 1, 1);
    c.emit(opPop, 0, 0);
    EXPECT_EQ(c.depth, 0);
    c.emit(opStf, 0, 0);  // -1 is accepted
    EXPECT_EQ(c.depth, -1);
    // The peak was reached after the three literals, and later pops do not lower it.
    EXPECT_EQ(c.maxDepth, 3);
    // The depth is already -1, the lowest accepted, so one more pop is refused.
    EXPECT_EQ(errorOf([&] { c.emit(opDrop, 0, 0); }), "Stack went negative");
}

TEST(Emit, LineInstructionsOnlyWithDebug) {
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug);
        testCompiler c;
        c.debug = debug;
        c.beginCode();
        c.line(12);
        c.emit(opLit, 2, 0, 1);
        c.emit(opDrop, 0, 0);
        c.line(13);
        c.emit(opOpi, 0, 0);
        std::vector<uint32_t> expected = {word(opLit, 4, 1), word(opDrop, 0, 0), word(opOpi, 0, 0)};
        if (debug) {
            // The later line goes in first, while index 2 still counts from the list without line
            // instructions. The result is lin 12, lit, drop, lin 13, opi.
            expected.insert(expected.begin() + 2, word(opLin, 0, 13));
            expected.insert(expected.begin(), word(opLin, 0, 12));
        }
        ASSERT_EQ(c.codeCount, int16_t(expected.size()));
        for (size_t w = 0; w < expected.size(); ++w) EXPECT_EQ(c.procBlk[w], expected[w]) << w;
    }
}

}  // namespace

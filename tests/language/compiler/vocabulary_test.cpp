/*
 * Checks the built-in names that a fresh CZintrel brings: the codes of reserved words and single
 * characters, the symbol table with its constants first and its procedures after them, and the
 * methods of the scalar classes, which share codes with the procedures. Exact table positions are
 * pinned, and the last test adds library symbols behind the built-in ones until the table is full.
 * Each test makes its own CZintrel, so these additions stay out of the others.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/core/strings.h"
#include "language/runtime/zintrel.h"

namespace {

// The index of the symbol of that name, 0 when there is none.
int16_t symbolIndex(const CZintrel& runtime, const char* name) {
    // Searches from the last symbol down to 1, so of two symbols with one name the later is found;
    // 0 is free to mean none because symbols are numbered from 1. The match is exact, parameter
    // list included.
    for (int16_t i = runtime.symbolCount; i > 0; --i) {
        if (std::strcmp(runtime.table[i].name, name) == 0) return i;
    }
    return 0;
}

TEST(Vocabulary, ReservedWordsAndCharacters) {
    CZintrel runtime;
    for (int i = 1; i < kReservedWords; ++i) {
        EXPECT_LT(CompareNoCase(runtime.reservedWords[i - 1], runtime.reservedWords[i]), 0) << i;
    }
    // symIdent is the answer for text that is no reserved word. The entries "whilex" and "a" guard
    // against a match on a mere beginning, of the text or of the word.
    const struct {
        const char* text;
        symbol code;
    } words[] = {
        {"while", symWhile},  {"While", symWhile}, {"WHILE", symWhile},
        {"whilex", symIdent}, {"and", symAnd},     {"or", symOr},
        {"is", symIs},        {"nil", symNil},     {"ENDMODULE", symEndModule},
        {"elif", symElif},    {"else", symElse},   {"a", symIdent},
        {"zzz", symIdent},    {"_", symIdent},
    };
    for (const auto& w : words) EXPECT_EQ(runtime.ReservedWord(w.text), w.code) << w.text;
    // Every word is found, in any case.
    for (const char* word : runtime.reservedWords) {
        std::string upper = word;
        CapStr(upper.data());
        EXPECT_NE(runtime.ReservedWord(upper.c_str()), symIdent) << word;
    }
    EXPECT_EQ(runtime.CharCode('&'), symAnd);
    EXPECT_EQ(runtime.CharCode('|'), symOr);
    EXPECT_EQ(runtime.CharCode(':'), symIs);
    EXPECT_EQ(runtime.CharCode('{'), symLbrace);
    EXPECT_EQ(runtime.CharCode('?'), symNul);  // the lexer gives type characters their codes
    EXPECT_EQ(runtime.CharCode('\\'), symNul);
    // This byte is negative where char is signed, so the lookup must not take it for an index as
    // it stands.
    EXPECT_EQ(runtime.CharCode(char(0xC3)), symNul);
    EXPECT_STREQ(CZintrel::Mnemonic(8), " fnl ");
}

TEST(Vocabulary, ConstantsAndProcedures) {
    CZintrel runtime;
    // 5 constants and 85 procedures.
    EXPECT_EQ(runtime.symbolCount, 90);
    const anIdent& maxNr = runtime.table[5];
    EXPECT_STREQ(maxNr.name, "maxNr");
    EXPECT_EQ(maxNr.val, 2147483647);
    EXPECT_EQ(maxNr.typ, typInt);
    EXPECT_EQ(maxNr.lvl, -1);
    EXPECT_STREQ(runtime.table[6].name, "string,?");

    struct aCase {
        const char* name;
        int code;
        int16_t result;
        std::vector<int16_t> parameters;
    };
    // The name spells the parameter types after its commas: copy,$,#,# has to give High() 3 and
    // the row typStr, typInt, typInt. Result 0 marks a procedure without a value, such as alert,
    // and then knd must be objPrc.
    const aCase cases[] = {
        {"max,#,#", 0x4005, typInt, {typInt, typInt}},
        {"string,#,#", 0x4009, typStr, {typInt, typInt}},
        {"atan2,%,%", 0x4024, typReal, {typReal, typReal}},
        {"floor,%", 0x4031, typInt, {typReal}},
        {"copy,$,#,#", 0x4043, typStr, {typStr, typInt, typInt}},
        {"isalpha,$,#", 0x4053, typBool, {typStr, typInt}},
        {"pad,$,#", 0x404B, typStr, {typStr, typInt}},  // pad takes the text and a width
        {"sleep,#", 0x4098, typInt, {typInt}},
        {"alert,$", 0x4080, 0, {typStr}},
        {"format,$,#", 0x408C, typStr, {typStr, typInt}},
        {"currentDirectory", 0x4085, typStr, {}},
        {"date", 0x4088, typStr, {}},
        {"GMT", 0x408E, typStr, {}},
        {"mouseX", 0x4092, typInt, {}},
        {"mouseY", 0x4093, typInt, {}},
        {"time", 0x4099, typStr, {}},
        {"ticks", 0x409A, typInt, {}},
        {"uniqueID", 0x409B, typStr, {}},
    };
    for (const aCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t at = symbolIndex(runtime, c.name);
        // Positions 1 to 5 are the constants, so this catches a name not found, which gives 0, as
        // well as a constant, before the table is read at that index.
        ASSERT_GT(at, 5);
        const anIdent& proc = runtime.table[at];
        EXPECT_EQ(proc.sid, c.code);
        EXPECT_EQ(proc.typ, c.result);
        EXPECT_EQ(proc.knd, c.result ? objFnc : objPrc);
        EXPECT_EQ(proc.Low(), at);  // the parameter-type row
        ASSERT_EQ(proc.High(), int16_t(c.parameters.size()));
        for (size_t i = 0; i < c.parameters.size(); ++i) {
            EXPECT_EQ(runtime.paramTypes[at][i], c.parameters[i]) << i;
        }
    }
    // A procedure's symbol carries its parameter list: "max" alone is none.
    EXPECT_EQ(symbolIndex(runtime, "max"), 0);
    // Entered group by group, in the order of their codes but for the string group's own.
    EXPECT_EQ(symbolIndex(runtime, "decodeXML,$"), symbolIndex(runtime, "copy,$,#,#") + 1);
    EXPECT_EQ(symbolIndex(runtime, "uniqueID"), 90);
}

TEST(Vocabulary, MethodsOfTheScalarClasses) {
    CZintrel runtime;
    ASSERT_TRUE(runtime.classes->FindClass("$"));
    // The receiver stands for the procedure's first parameter, which therefore drops out of the
    // method's name: max,#,# becomes max,# of class #, with the same code 0x4005.
    const struct {
        const char* cls;
        const char* method;
        uint32_t code;
        const char* result;
    } methods[] = {
        {"?", "string", 0x4000, "$"},    {"#", "max,#", 0x4005, "#"},
        {"#", "string,#", 0x4009, "$"},  {"#", "odd", 0x4007, "?"},
        {"%", "sqrt", 0x402D, "%"},      {"%", "power,%", 0x4029, "%"},
        {"%", "ceiling", 0x4030, "#"},   {"$", "copy,#,#", 0x4043, "$"},
        {"$", "isalpha,#", 0x4053, "#"},  // the method's result differs from the procedure's
        {"$", "pos,$,#", 0x404C, "#"},   {"$", "changeDirectory", 0x4083, "?"},
        {"$", "path", 0x4094, "$"},
    };
    for (const auto& m : methods) {
        SCOPED_TRACE(std::string(m.cls) + "." + m.method);
        ASSERT_TRUE(runtime.classes->FindClass(m.cls));
        // FindMethod is given no class and looks in the one FindClass made current; the calls
        // below then describe the method it found. The order of these lines matters.
        ASSERT_TRUE(runtime.classes->FindMethod(m.method, runtime.types));
        EXPECT_EQ(runtime.classes->GetMethodNr(), m.code);
        EXPECT_EQ(runtime.classes->GetReturnType(), m.result);
        EXPECT_TRUE(runtime.classes->IsFunction());
        EXPECT_FALSE(runtime.classes->IsStatic());
    }
    // Procedures that take no value first, or take one only as a plain argument, are no
    // methods; nor is a method without a procedure of its name and types.
    const struct {
        const char* cls;
        const char* method;
    } absent[] = {{"$", "alert"},  {"$", "catFileName,$,$"}, {"$", "format,$"},
                  {"#", "string"}, {"#", "real,#"},          {"#", "sleep"}};
    for (const auto& m : absent) {
        ASSERT_TRUE(runtime.classes->FindClass(m.cls));
        EXPECT_FALSE(runtime.classes->FindMethod(m.method, runtime.types)) << m.method;
    }
}

TEST(Vocabulary, LibraryConstantsJoinTheTable) {
    CZintrel runtime;
    EXPECT_EQ(runtime.stdCnst("answer", 42, typInt, 0), 91);
    // A typStr value given as a bare number is one character's code: 65 is kept in val with size
    // 1. Quoted text and reals go into stringConstants instead, and val holds the item's number
    // negated: hello is item 1, so val is -1, and 3.14159 gets -2. The size for hello is 6, one
    // more than its letters.
    EXPECT_EQ(runtime.stdStr("letterA", "65", typStr, 0), 92);
    EXPECT_EQ(runtime.table[92].val, 65);
    EXPECT_EQ(runtime.table[92].size, 1);
    EXPECT_EQ(runtime.stdStr("greeting", "\"hello\"", typStr, 0), 93);
    EXPECT_EQ(runtime.table[93].val, -1);
    EXPECT_EQ(runtime.table[93].size, 6);
    EXPECT_EQ(runtime.stdStr("pi", "3.14159", typReal, 0), 94);
    EXPECT_EQ(runtime.table[94].val, -2);
    EXPECT_EQ(runtime.stringConstants->StrItem(1), "hello");
    EXPECT_EQ(runtime.stringConstants->StrItem(2), "3.14159");
    // Refused with a message, and not entered.
    EXPECT_EQ(runtime.stdStr("big", "256", typStr, 0), 0);
    EXPECT_EQ(runtime.stdCnst(std::string(129, 'n').c_str(), 1, typInt, 0), 0);
    EXPECT_EQ(runtime.symbolCount, 94);
    // The table holds kMaxSymbols - 1 symbols.
    while (runtime.symbolCount < kMaxSymbols - 1) {
        // A refused symbol would leave symbolCount as it is and the loop without an end, so the
        // assertion leaves the test. Entering the name filler again and again is allowed.
        ASSERT_NE(runtime.stdCnst("filler", 0, typInt, 0), 0);
    }
    EXPECT_EQ(runtime.stdCnst("oneTooMany", 0, typInt, 0), 0);
    EXPECT_EQ(runtime.stdProc("proc", 0x4000, 0), 0);
    runtime.stdParm(typInt);  // no procedure to take it
    EXPECT_EQ(runtime.symbolCount, kMaxSymbols - 1);
}

}  // namespace

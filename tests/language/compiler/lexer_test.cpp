/*
 * Runs the lexer of a CZintrel's compiler over small sources and compares the symbols, messages
 * and line numbers it yields. beginSource already reads the first symbol, so the loops look at the
 * lexer's fields before they call getSym. Those loops have no exit of their own: they run until
 * the lexer throws anExcept, at the end of the source as well as on an error. Sources come from
 * Lines in memory or, where includes need real paths, from files written to a scratch folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "language/runtime/zintrel.h"
#include "tests/language/vocabtest.h"
#include "tests/support/scratch.h"

namespace {

using tltest::ReadText;
using tltest::ScratchDir;
using zintratest::Lines;

const std::string kLexerData = std::string(TL_TEST_DATA) + "/language/lexer/";

// A literal's text with every byte outside printable ASCII written as \xNN.
std::string visible(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        // Without the cast a byte above 0x7F could be a negative char, and %02X would print it
        // with eight digits instead of two.
        const auto byte = static_cast<unsigned char>(*p);
        // The backslash is escaped too, as \x5C, so a \x in the dump always stands for an escaped
        // byte and never for characters of the source.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += *p;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}

// One line per symbol: the line number, the code, the text it was read from, and what the lexer
// left for it; the end of the source ends the dump with the lexer's message.
std::string dump(CZintrel& runtime, TPtr<CStrList> source) {
    aCompiler& lexer = *runtime.compiler;
    std::ostringstream out;
    try {
        // The first symbol is already there after beginSource, so the body prints before getSym
        // moves on. Only the exception caught below ends the loop.
        for (lexer.beginSource(source);; lexer.getSym()) {
            // The last character of ls is left out of the dump. If ls is empty, size() - 1 wraps
            // to the largest value and substr still gives an empty text.
            std::string text = visible(lexer.ls.substr(0, lexer.ls.size() - 1).c_str());
            // For a text of blanks alone the search gives npos, and erase then clears all of it.
            text.erase(0, text.find_first_not_of(' '));
            out << lexer.lineNo << ": " << int(lexer.sym) << " " << text;
            switch (lexer.sym) {
                case symIdent:
                    out << " = " << lexer.id;
                    if (lexer.typeChar) out << " suffix " << char(lexer.typeChar);
                    break;
                case symInteger: out << " = " << lexer.intValue; break;
                // A real is dumped as the text in strWk, the same buffer that holds a string's
                // text, so it must be read before the next symbol.
                case symReal: out << " = " << lexer.strWk; break;
                case symString: out << " = [" << visible(lexer.strWk) << "]"; break;
                default: break;
            }
            out << "\n";
        }
    } catch (const anExcept& failure) {
        out << "end: " << failure.message.substr(0, failure.message.find('\n')) << "\n";
    }
    return out.str();
}

// The samples are copied into a folder of their own, where includes name each other by the folder's
// path (written "@DIR@" in the samples).
TPtr<CStrList> sample(const ScratchDir& dir, const std::string& name) {
    // All samples are copied, not just the named one, since they can include each other.
    for (const auto& entry : std::filesystem::directory_iterator(kLexerData)) {
        if (entry.path().extension() != ".kiv") continue;
        std::string text = ReadText(entry.path());
        // The search starts from the front after each replacement and ends when no mark is left,
        // so the folder's path must not contain the mark itself.
        for (size_t at = text.find("@DIR@"); at != std::string::npos; at = text.find("@DIR@")) {
            text.replace(at, 5, dir.Path());
        }
        // Binary mode keeps the samples' line ends as they are. The temporary stream closes at the
        // end of the statement, so the file is complete before Load reads it.
        std::ofstream(dir / entry.path().filename().string(), std::ios::binary) << text;
    }
    TPtr<CStrList> source = new CStrList;
    // An ASSERT cannot be used in a function that returns a value, so a failed load is reported
    // here and the source is returned all the same.
    EXPECT_TRUE(source->Load((dir / name).c_str())) << name;
    return source;
}

TEST(Lexer, TokenDumpsEqualTheirGoldenFiles) {
    for (const char* name : {"lines", "literals", "words", "include"}) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        CZintrel runtime;
        // Each name gets its own folder and runtime, so no state passes from one dump to the next.
        const std::string tokens = dump(runtime, sample(dir, std::string(name) + ".kiv"));
        EXPECT_EQ(tokens, ReadText(kLexerData + name + ".tokens")) << tokens;
    }
}

struct anErrorCase {
    const char* name;
    std::vector<std::string> lines;
    const char* message;
    int16_t lineNo;
};

TEST(Lexer, ErrorsNameTheirLine) {
    // One character over the limit. The row for 127 drops a character and puts a malformed number
    // after the name: getting the number's error proves that the name was accepted.
    const std::string longName(128, 'n');
    // The number rows sit just past 32 bits: nine hex digits are 36 bits, and 4294967296 is 2 to
    // the power 32, one more than the largest value that fits.
    const anErrorCase cases[] = {
        {"empty source", {}, "Unexpected end of program", 1},
        {"source ends", {"x := 1"}, "Unexpected end of program", 1},
        {"comment not closed", {"x { never", "closed"}, "Unexpected end of program", 2},
        {"identifier of 128", {"x := " + longName}, "Identifier too long", 1},
        {"identifier of 127", {longName.substr(1) + " 1.2.3"}, "Incorrect real number format", 1},
        {"nine hex digits", {"x := !123456789"}, "Number too large", 1},
        {"eleven digits", {"x := 12345678901"}, "Number too large", 1},
        {"beyond 32 bits", {"x := 4294967296"}, "Number too large", 1},
        {"two points", {"", "x := 1.2.3"}, "Incorrect real number format", 2},
        {"exponent without digits", {"x := 1e+"}, "Incorrect real number format", 1},
        {"point exponent without digits", {"x := .5E"}, "Incorrect real number format", 1},
        {"escape not hex", {"s := 'a\\xG1'"}, "Hexadecimal digit expected", 1},
        {"escape cut short", {"s := 'a\\x4'"}, "Hexadecimal digit expected", 1},
        {"string not closed", {"s := 'abc"}, "String must be closed on line", 1},
        {"comment mark in a string", {"s := 'a--b'"}, "String must be closed on line", 1},
        {"escaped quote ends the text", {"s := 'a\\''"}, "String must be closed on line", 1},
        {"close mark alone", {"x := 1 }"}, "Close comment mark but no open comment mark", 1},
        {"include not found", {"a", "--#I no/such/file.kiv"}, "Could not find no/such/file.kiv", 2},
    };
    for (const anErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        CZintrel runtime;
        aCompiler& lexer = *runtime.compiler;
        try {
            // The body is empty because only the throw matters. A mistake that the lexer let pass
            // would end in "Unexpected end of program", so the message comparison still catches
            // it.
            for (lexer.beginSource(Lines(c.lines));; lexer.getSym()) {}
        } catch (const anExcept& failure) {
            EXPECT_EQ(failure.code, 1);
            EXPECT_EQ(failure.message.substr(0, failure.message.find('\n')), c.message);
            EXPECT_EQ(lexer.lineNo, c.lineNo);
        }
    }
}

// Nesting is bounded: a file that includes itself, and a chain deeper than the include stack, end
// with a message instead of looping or overflowing.
TEST(Lexer, IncludeNestingIsBounded) {
    ScratchDir dir;
    std::ofstream(dir / "self.kiv") << "--#I " << (dir / "self.kiv") << "\n";
    // Files 0 to 31 each include the next one, and file 32 ends the chain. Starting at chain1
    // opens 32 includes, which is allowed; starting at chain0 opens 33, which is one too many.
    for (int n = 0; n < 32; ++n) {
        std::ofstream(dir / ("chain" + std::to_string(n) + ".kiv"))
            << "x" << n << "\n--#I " << (dir / ("chain" + std::to_string(n + 1) + ".kiv")) << "\n";
    }
    std::ofstream(dir / "chain32.kiv") << "last\n";
    struct aCase {
        const char* name;
        std::string first;
        const char* message;
    } cases[] = {
        {"itself", dir / "self.kiv", "Include nesting too deep"},
        {"32 deep", dir / "chain1.kiv", "Unexpected end of program"},
        {"33 deep", dir / "chain0.kiv", "Include nesting too deep"},
    };
    for (const aCase& c : cases) {
        SCOPED_TRACE(c.name);
        CZintrel runtime;
        aCompiler& lexer = *runtime.compiler;
        std::string message;
        try {
            for (lexer.beginSource(Lines({"--#I " + c.first}));; lexer.getSym()) {}
        } catch (const anExcept& failure) {
            message = failure.message.substr(0, failure.message.find('\n'));
        }
        // "Unexpected end of program" is the good outcome here: the whole chain was read and the
        // source simply ended.
        EXPECT_EQ(message, c.message);
    }
}

// After pushBack the next getSym gives the current symbol once more, and the one after that goes
// on in the source. The sequence here is alpha, :=, := again, beta, beta again, and then the end
// of the line.
TEST(Lexer, PushBackReadsTheSymbolAgain) {
    CZintrel runtime;
    aCompiler& lexer = *runtime.compiler;
    lexer.beginSource(Lines({"alpha := beta"}));
    EXPECT_EQ(lexer.sym, symIdent);
    lexer.getSym();
    EXPECT_EQ(lexer.sym, symBecomes);
    lexer.pushBack();
    lexer.getSym();
    EXPECT_EQ(lexer.sym, symBecomes);
    lexer.getSym();
    EXPECT_STREQ(lexer.id, "beta");
    lexer.pushBack();
    lexer.getSym();
    EXPECT_STREQ(lexer.id, "beta");
    lexer.getSym();
    // The source has no semicolon; the lexer gives one for the end of the line.
    EXPECT_EQ(lexer.sym, symSemicolon);
}

// Editors put a byte order mark in front of a UTF-8 file's first line; it is no symbol.
TEST(Lexer, ByteOrderMarkIsSkipped) {
    CZintrel runtime;
    aCompiler& lexer = *runtime.compiler;
    // The three bytes are the UTF-8 form of the mark. The last escape ends at the "m" because that
    // is no hex digit; a letter from a to f there would be taken into it.
    lexer.beginSource(Lines({"\xEF\xBB\xBFmodule M"}));
    EXPECT_EQ(lexer.sym, symModule);
    // The mark is gone from the stored line too, not just passed over while reading symbols.
    EXPECT_EQ(lexer.theLine, "module M");
}

}  // namespace

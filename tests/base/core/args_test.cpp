/*
 * Tests CArgs, which splits a command line into switches, one number, positional arguments and
 * name=value parameters, and keeps them in static, process-wide state. A test parses a line
 * through CreateInstance, either as one text or as an argument vector, and then queries the static
 * getters; the two forms differ in how they treat quotes and names. Because the state is shared,
 * the fixture resets it around every test. The last test lets several threads read and change it
 * at once.
 */
#include "base/core/args.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/core/syslog.h"
#include "tests/support/scratch.h"

namespace {

// The command line is process-wide: every test starts and ends with a clean one.
class Args : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // Both calls are needed. DeleteInstance frees the texts but leaves the count and the switches,
    // which parsing an empty vector then resets. Without an instance left over, the next
    // CreateInstance can succeed.
    static void clear() {
        CArgs::DeleteInstance();
        CArgs::NewArgs(0, nullptr);
    }
};

TEST_F(Args, SwitchesPositionalAndNamedArguments) {
    // Covers both switch marks. In "-42" the dash is such a mark and not a sign, so the number is
    // 42. Number() counts positional arguments after the program name, here just notes.txt, as
    // Run=main goes to the named ones.
    const char* line = "C:\\prog\\tolvane.exe -x /Y -42 notes.txt Run=main";
    ASSERT_TRUE(CArgs::CreateInstance(line));
    ASSERT_NE(CArgs::GetInstance(), nullptr);
    EXPECT_EQ(CArgs::GetInstance()->Ima(), iArgs);
    EXPECT_TRUE(CArgs::FArg('x'));
    EXPECT_TRUE(CArgs::FArg('X'));
    EXPECT_TRUE(CArgs::FArg('y'));
    EXPECT_FALSE(CArgs::FArg('Z'));
    EXPECT_EQ(CArgs::IArg(), 42);
    EXPECT_EQ(CArgs::Number(), 1);
    EXPECT_EQ(CArgs::Arg(0), "C:\\prog\\tolvane.exe");
    EXPECT_EQ(CArgs::Arg(1), "notes.txt");
    EXPECT_EQ(CArgs::VArg("Run", "other"), "main");
    EXPECT_EQ(CArgs::VArg("RUN", "other"), "main");  // names ignore case
    // Index -1 stands for the whole line as given; other negative indexes are out of range.
    EXPECT_EQ(CArgs::Arg(-1), line);

    // Out of range: an empty text.
    EXPECT_EQ(CArgs::Arg(2), "");
    EXPECT_EQ(CArgs::Arg(-2), "");

    // The command line is parsed once.
    EXPECT_FALSE(CArgs::CreateInstance("prog other.txt"));
    EXPECT_EQ(CArgs::Arg(1), "notes.txt");
}

TEST_F(Args, SwitchLettersAndNumbers) {
    // One element can set several switches: -dx sets D and X. In /q7 the letter comes first, so
    // the 7 does not replace the 5 read before it.
    CArgs::CreateInstance("prog -dx -5 /q7");
    EXPECT_TRUE(CArgs::FArg('d'));
    EXPECT_TRUE(CArgs::FArg('x'));
    EXPECT_TRUE(CArgs::FArg('q'));  // digits among letters are ignored
    EXPECT_EQ(CArgs::IArg(), 5);
    // Compares the whole mask, so a stray bit set by a digit would show.
    EXPECT_EQ(CArgs::Flags(),
              CArgs::SwitchBit('D') | CArgs::SwitchBit('X') | CArgs::SwitchBit('Q'));

    EXPECT_FALSE(CArgs::FArg('5'));
    // A digit has no switch bit, so setting it changes nothing and the mask below stays the same.
    CArgs::SetFArg('5');
    EXPECT_EQ(CArgs::Flags(),
              CArgs::SwitchBit('D') | CArgs::SwitchBit('X') | CArgs::SwitchBit('Q'));
    CArgs::SetFArg('z');
    EXPECT_TRUE(CArgs::FArg('Z'));
    CArgs::ClrFArg('D');
    EXPECT_FALSE(CArgs::FArg('d'));
    CArgs::SetIArg(-7);
    EXPECT_EQ(CArgs::IArg(), -7);
    // A byte outside ASCII may be negative as a char; it has to give no bit at all rather than a
    // shift by a wrong amount.
    EXPECT_EQ(CArgs::SwitchBit('\xC3'), 0u);
}

TEST_F(Args, NamedParameters) {
    // A=3 replaces a=1, since names ignore case. In e==f the value is what stands between the two
    // signs, so it is empty and the f is dropped. The blank name in " =skipped" gives neither a
    // parameter nor a position, and after "g= " the h stands alone, so it is the only positional
    // argument.
    CArgs::CreateInstance("prog a=1 b=2 A=3 c=x=y d=\"two words\" e==f \" =skipped\" g= h");
    EXPECT_EQ(CArgs::VArg("a", ""), "3");  // the same name keeps its last value
    EXPECT_EQ(CArgs::VArg("b", ""), "2");
    EXPECT_EQ(CArgs::VArg("c", ""), "x");  // text after a second "=" goes
    EXPECT_EQ(CArgs::VArg("d", ""), "two words");
    EXPECT_EQ(CArgs::VArg("e", ""), "");
    // The default is not used here: g was given a value, even though that value is empty.
    EXPECT_EQ(CArgs::VArg("g", "dflt"), "");
    EXPECT_EQ(CArgs::Number(), 1);
    EXPECT_EQ(CArgs::Arg(1), "h");

    // A name not given: an empty text, not the default; nothing is added.
    EXPECT_EQ(CArgs::VArg("missing", "dflt"), "");
    EXPECT_EQ(CArgs::getVVal("missing"), std::nullopt);

    // A name without a value takes the default once asked.
    EXPECT_TRUE(CArgs::addVName("flag"));
    EXPECT_FALSE(CArgs::addVName("FLAG"));
    EXPECT_EQ(CArgs::getVVal("flag"), std::nullopt);
    // This read also writes: the default becomes the stored value, as the next line shows. A later
    // call with another default would therefore get "dflt".
    EXPECT_EQ(CArgs::VArg("flag", "dflt"), "dflt");
    EXPECT_EQ(CArgs::getVVal("Flag"), "dflt");
    EXPECT_TRUE(CArgs::setVVal("flag", "set"));
    // Setting works for known names only and does not add one.
    EXPECT_FALSE(CArgs::setVVal("other", "set"));

    // The old text shows that a missing name empties the buffer. Four bytes then hold "two" and
    // its terminator, and the cut still counts as success.
    char buffer[4] = "old";
    EXPECT_FALSE(CArgs::VArg("missing", buffer, sizeof buffer, "dflt"));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(CArgs::VArg("d", buffer, sizeof buffer, "dflt"));
    EXPECT_STREQ(buffer, "two");  // cut to the buffer
}

TEST_F(Args, QuotedArgumentsAndPaths) {
    // Quotes hold blanks together and are removed, and an empty pair still takes a position, here
    // 3. A lone apostrophe or a backslash is an ordinary character.
    CArgs::CreateInstance(
        "\"/opt/my apps/tolvane\" \"/home/u/My Books/intro.tov\" \"-x\" \"\" ~/notes}.txt "
        "/home/u/book.tov it's a\\b");
    EXPECT_EQ(CArgs::Arg(0), "/opt/my apps/tolvane");
    EXPECT_EQ(CArgs::Arg(1), "/home/u/My Books/intro.tov");
    EXPECT_EQ(CArgs::Arg(2), "-x");  // quoted: never a switch
    EXPECT_EQ(CArgs::Arg(3), "");
    EXPECT_EQ(CArgs::Arg(4), "~/notes}.txt");
    EXPECT_EQ(CArgs::Arg(5), "/home/u/book.tov");  // an absolute path is no switch
    EXPECT_EQ(CArgs::Arg(6), "it's");
    EXPECT_EQ(CArgs::Arg(7), "a\\b");
    EXPECT_EQ(CArgs::Number(), 7);
    EXPECT_EQ(CArgs::Flags(), 0u);
}

TEST_F(Args, SeventeenPositionalArgumentsKeepSixteen) {
    std::string line = "prog";
    // The program name takes the first of the sixteen places, so a1 to a15 fill the rest and a16
    // is the seventeenth. Parsing stops there, which is why the -q behind it has no effect.
    for (int i = 1; i <= 16; ++i) line += " a" + std::to_string(i);
    line += " -q";
    CArgs::CreateInstance(line.c_str());
    EXPECT_EQ(CArgs::Number(), 15);
    EXPECT_EQ(CArgs::Arg(15), "a15");
    EXPECT_EQ(CArgs::Arg(16), "");
    EXPECT_FALSE(CArgs::FArg('q'));  // after the seventeenth: ignored
}

TEST_F(Args, SetArgChangesOnlyExistingArguments) {
    CArgs::CreateInstance("prog a b");
    // The line has arguments 0 to 2, so index 3 is one past the end: the call is ignored and does
    // not extend the list.
    CArgs::SetArg(3, "three");
    EXPECT_EQ(CArgs::Arg(3), "");
    // A null text empties the argument but keeps its place, so Number() is still 2 at the end.
    CArgs::SetArg(2, nullptr);
    EXPECT_EQ(CArgs::Arg(2), "");
    CArgs::SetArg(1, "one");
    EXPECT_EQ(CArgs::Arg(1), "one");
    CArgs::SetArg(16, "ignored");
    // Index -1 can be read as the whole line but not set through here.
    CArgs::SetArg(-1, "ignored");
    EXPECT_EQ(CArgs::Number(), 2);
    EXPECT_EQ(CArgs::Arg(-1), "prog a b");
}

TEST_F(Args, OverLongElementsAreCut) {
    // The texts are longer than sizeString, so they are cut to sizeString - 1 characters, leaving
    // room for a terminator.
    const std::string longArg(3000, 'a');
    const std::string longSwitch = "-" + std::string(1500, 'k');
    const std::string line = "prog " + longArg + " " + longSwitch + " n=" + std::string(2000, 'v');
    CArgs::CreateInstance(line.c_str());
    EXPECT_EQ(CArgs::Arg(1), std::string(sizeString - 1, 'a'));
    EXPECT_TRUE(CArgs::FArg('k'));
    // The limit is on the whole element, name included: of sizeString - 1 characters "n=" takes
    // two, which leaves sizeString - 3 for the value.
    EXPECT_EQ(CArgs::VArg("n", "").size(), size_t(sizeString - 3));
    // The full line is kept uncut.
    EXPECT_EQ(CArgs::Arg(-1), line);
}

TEST_F(Args, ArgumentVector) {
    // Mixes elements that the text form would treat differently: blanks around a word, a
    // name=value pair, an empty element, and quotes that are part of the element itself.
    const char* argv[] = {"/usr/bin/tolvane", "-x", "/Y",          " padded ",
                          "Run=main",         "",   "\"-quoted\"", "/home/u/book.tov"};
    ASSERT_TRUE(CArgs::CreateInstance(int32_t(std::size(argv)), argv));
    EXPECT_TRUE(CArgs::FArg('x'));
    EXPECT_TRUE(CArgs::FArg('y'));
    EXPECT_TRUE(CArgs::FArg('Q'));  // the vector form drops the quotes before the test
    // The empty element takes no position in this form, so only padded, Run=main and the path are
    // counted.
    EXPECT_EQ(CArgs::Number(), 3);
    EXPECT_EQ(CArgs::Arg(1), "padded");
    EXPECT_EQ(CArgs::Arg(2), "Run=main");  // no named parameters in this form
    EXPECT_EQ(CArgs::Arg(3), "/home/u/book.tov");
    EXPECT_EQ(CArgs::getVVal("Run"), std::nullopt);
    // The line is rebuilt with a blank after every element, hence the one at the end. The empty
    // element leaves two blanks in a row, and "padded" appears already trimmed.
    EXPECT_EQ(CArgs::Arg(-1),
              "/usr/bin/tolvane -x /Y padded Run=main  \"-quoted\" /home/u/book.tov ");
}

TEST_F(Args, ParsingAgainStartsClean) {
    CArgs::CreateInstance("\"/opt/my apps/prog\" -x a.txt k=v -9");
    // The new text holds arguments without a program name: the earlier name is kept as argument 0
    // and put in front of the line again, in quotes because of its blank. Switches, number and
    // named values of the first parse are gone.
    EXPECT_TRUE(CArgs::NewArgs("-y b.txt"));
    EXPECT_EQ(CArgs::Arg(0), "/opt/my apps/prog");
    EXPECT_EQ(CArgs::Arg(1), "b.txt");
    EXPECT_EQ(CArgs::Number(), 1);
    EXPECT_FALSE(CArgs::FArg('x'));
    EXPECT_TRUE(CArgs::FArg('y'));
    EXPECT_EQ(CArgs::IArg(), 0);
    EXPECT_EQ(CArgs::getVVal("k"), std::nullopt);
    EXPECT_EQ(CArgs::Arg(-1), "\"/opt/my apps/prog\" -y b.txt");

    // The vector form brings its own program name, so prog2 replaces the old one.
    const char* argv[] = {"prog2", "-z"};
    EXPECT_TRUE(CArgs::NewArgs(2, argv));
    EXPECT_EQ(CArgs::Arg(0), "prog2");
    EXPECT_EQ(CArgs::Number(), 0);
    EXPECT_EQ(CArgs::Flags(), CArgs::SwitchBit('Z'));
}

TEST_F(Args, DeletingTheInstanceFreesTheTextsOnly) {
    CArgs::CreateInstance("prog -x a.txt");
    CArgs::DeleteInstance();
    EXPECT_EQ(CArgs::GetInstance(), nullptr);
    // The count and the switches survive the deletion while the texts do not, so a Number() of 1
    // does not mean that argument 1 still has a text.
    EXPECT_EQ(CArgs::Number(), 1);
    EXPECT_TRUE(CArgs::FArg('x'));
    EXPECT_EQ(CArgs::Arg(0), "");
    EXPECT_EQ(CArgs::Arg(-1), "");
    EXPECT_EQ(CArgs::Arg(1), "");
    EXPECT_TRUE(CArgs::CreateInstance("prog b.txt"));
    EXPECT_EQ(CArgs::Arg(1), "b.txt");
}

TEST_F(Args, WithoutATextTheProcessCommandLineIsParsed) {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    // The file separates arguments with NUL bytes, so it is read into a string by length, and the
    // program name is cut at the first NUL. The extra parentheses keep this from being parsed as a
    // function declaration.
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(CArgs::CreateInstance(static_cast<const char*>(nullptr)));
    EXPECT_EQ(CArgs::Arg(0), raw.substr(0, raw.find('\0')));
    EXPECT_EQ(CArgs::ParentSignature(), 0);
    EXPECT_EQ(CArgs::GetParentSignature(), 0);
}

TEST_F(Args, TheSeventeenthNameIsLoggedAndIgnored) {
    const tltest::ScratchDir scratch;
    const std::string& dir = scratch.Path();
    ASSERT_FALSE(dir.empty());
    {
        // The log writes through to its file: the switches are given ahead of the names.
        SysLog log((dir + "/args.log").c_str(), "");
        std::string line = "prog -yz";
        // Builds n1=1 to n17=17, one name more than the table takes.
        for (int i = 1; i <= 17; ++i) line += " n" + std::to_string(i) + "=" + std::to_string(i);
        // Unlike too many positional arguments, a full name table does not stop the parsing: the
        // file name, the new value for the known n1 and the switch after it still count.
        line += " after.txt n1=again -q";
        CArgs::CreateInstance(line.c_str());
        EXPECT_EQ(CArgs::VArg("n16", ""), "16");
        EXPECT_EQ(CArgs::getVVal("n17"), std::nullopt);
        EXPECT_EQ(CArgs::VArg("n1", ""), "again");
        EXPECT_EQ(CArgs::Arg(1), "after.txt");
        EXPECT_TRUE(CArgs::FArg('q'));
        // Adding a name by hand meets the same full table; it is refused and logged as well.
        EXPECT_FALSE(CArgs::addVName("more"));
    }
    const std::string text = tltest::ReadText(dir + "/args.log");
    EXPECT_NE(text.find(" named parameter table filled: n17\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" named parameter table filled: more\n"), std::string::npos) << text;
}

// Scripts and sessions read and change the command line from their own threads: each read
// gives one whole value that a thread wrote (ThreadSanitizer sees no race, AddressSanitizer no
// text freed under a reader).
TEST_F(Args, ThreadsReadAndChangeTheArgumentsAtOnce) {
    ASSERT_TRUE(CArgs::CreateInstance("prog first k=v"));
    // Texts longer than a string keeps in place, so that a change frees what a reader copies.
    const std::string texts[] = {std::string(100, 'a'), std::string(200, 'b')};
    const auto known = [&](const std::string& text) {
        return text == texts[0] || text == texts[1];
    };
    constexpr int32_t kRounds = 3000;
    // Counts the rounds in which a reader saw a value that no thread had stored.
    std::atomic<int32_t> strange{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int32_t i = 0; i < kRounds; ++i) {
            CArgs::SetArg(1, texts[i % 2].c_str());
            CArgs::setVVal("k", texts[i % 2].c_str());
            CArgs::SetIArg(i % 2 ? -1 : 1);
            (i % 2 ? CArgs::SetFArg : CArgs::ClrFArg)('q');
        }
    });
    threads.emplace_back([&] {
        for (int32_t i = 0; i < kRounds; ++i) {
            // Writes the same argument as the first thread, with the two texts in the opposite
            // order, so that writers also meet each other.
            CArgs::SetArg(1, texts[(i + 1) % 2].c_str());
            // At most eight names are added here, n0 to n7; with k that makes nine, so the table
            // of sixteen never fills.
            CArgs::addVName(("n" + std::to_string(i % 8)).c_str());
            CArgs::VArg(("n" + std::to_string(i % 8)).c_str(), texts[i % 2].c_str());
        }
    });
    threads.emplace_back([&] {
        char buffer[sizeString];
        for (int32_t i = 0; i < kRounds; ++i) {
            const std::string arg = CArgs::Arg(1);
            const std::string named = CArgs::VArg("k", "");
            const std::optional<std::string> value = CArgs::getVVal("k");
            const bool copied = CArgs::VArg("k", buffer, sizeof buffer, "");
            const int32_t number = CArgs::IArg();
            // Each value is judged alone, since the others may change between two reads. It may be
            // the one from the start (first, v or 0) or one that a writer stores, but no mixture
            // of the two texts.
            const bool ok = (arg == "first" || known(arg)) && (named == "v" || known(named)) &&
                            value && (*value == "v" || known(*value)) && copied &&
                            (buffer == std::string("v") || known(buffer)) &&
                            (number == 0 || number == 1 || number == -1) && CArgs::Number() == 1;
            if (!ok) strange.fetch_add(1);
        }
    });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(strange.load(), 0);
    // Both writers have finished, so "first" must have been replaced; which of the two texts
    // remains depends on the order in which they ran.
    EXPECT_TRUE(known(CArgs::Arg(1)));
    // n0 was added without a value, so it took the default passed to VArg, which is one of the two
    // texts.
    EXPECT_TRUE(known(CArgs::VArg("n0", "")));
}

}  // namespace

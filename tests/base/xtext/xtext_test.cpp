/*
 * Exercises the template processor from whole templates, compared with stored output files, down
 * to single helpers for arguments, names, truth values, tabs and translation. The fixture gives
 * each test a scratch folder as the current one and a set of variables, and load builds a
 * processor over a template from the data folder. Many tests first evaluate a template and then
 * call resolveArg, resolveString or RunLines on that same processor, so these work with the state
 * the run left behind. A rule that returns throughout is that a variable's value is data and runs
 * as template text just when reprocessing is asked for.
 */
#include "base/xtext/xtext.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/strlist.h"
#include "base/core/var.h"
#include "base/dom/document.h"
#include "base/dom/nodelist.h"
#include "base/dom/xpath.h"
#include "base/xtext/ppvar.h"
#include "tests/base/xtext/commandtest.h"

namespace {

// Used after the fixture has changed the current folder, so a relative path here would be looked
// up in the scratch folder.
const std::string kDataDir = TL_TEST_DATA "/xtext/";

// Binary mode keeps line ends as they are. A file that cannot be opened reads as an empty text,
// not as an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Items count from 1. Each line gets a line end, so no lines give "" while one empty line gives
// "\n".
std::string joined(TPtr<CStrList> list) {
    std::string text;
    for (int32_t i = 1; i <= list->Number(); ++i) text += list->StrItem(i) + "\n";
    return text;
}

// Runs in a folder of its own, so that files the processor writes land there.
class XTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::current_path();
        // The process id keeps test programs that run at the same time out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() / ("xtext_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        setenv("XTEXT_TEST_ENV", "from the environment", 1);
        vars = new CVars;
        // The first character of a list is its separator: this one has the items a, b and c,
        // picked as {1} to {3}.
        vars->Variable("list", ",a,b,c");
        vars->Variable("which", "list");
        vars->Variable("multi", "one\ntwo\nthree");
        vars->Variable("empty", "");
        // Text that would be a command and two expressions if a value were ever read as template
        // text.
        vars->Variable("evil", "$#EXEC rm -rf x\n$?password$$ $!/*$$");
        vars->Variable("password", "hunter2");
        vars->Variable("tagsPath", kDataDir.c_str());
    }
    void TearDown() override {
        // The switches belong to the process, not to the fixture, so one left on would change the
        // tests that follow.
        CArgs::ClrFArg('Y');
        CArgs::ClrFArg('Z');
        // Go back first, or the process would be left standing in a folder that is about to be
        // removed.
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(dir_);
    }
    TPtr<CXText> load(const std::string& name) {
        // A run sets "tagsPath" from the environment; includes look along this one.
        vars->Variable("tagsPath", kDataDir.c_str());
        return TPtr<CXText>(new CXText((kDataDir + name).c_str(), vars));
    }

    TPtr<CVars> vars;
    std::filesystem::path home_;
    std::filesystem::path dir_;
};

// Push keeps the current value and Value then writes over it, so the pops bring back "second" and
// then "first".
TEST(PPVar, PushesAndPopsNewestFirst) {
    TPtr<CPPVar> var(new CPPVar("v", "first"));
    EXPECT_TRUE(var->Isa(iPPVar));
    EXPECT_TRUE(var->Isa(iVar));
    EXPECT_FALSE(TPtr<CVar>(new CVar("plain"))->Isa(iPPVar));
    try {
        var->Pop();
        ADD_FAILURE() << "a pop on a fresh variable throws";
    } catch (const char* message) {
        EXPECT_STREQ(message, "Popping without a previous Push");
    }
    var->Push();
    var->Value("second");
    var->Push();
    var->Value("third");
    EXPECT_TRUE(var->Pop());
    EXPECT_EQ(var->ToString(), "second");
    EXPECT_TRUE(var->Pop());
    EXPECT_EQ(var->ToString(), "first");
    // Once a push has been made, popping an emptied stack returns false and keeps the value,
    // whereas a fresh variable throws.
    EXPECT_FALSE(var->Pop());
    EXPECT_EQ(var->ToString(), "first");
}

struct TemplateCase {
    // Base name of both files: the template ".xml" and its expected output ".out".
    const char* name;
    const char* tabs;  // the variable "tabs", or none
};

TEST_F(XTextTest, TemplatesGiveTheExpectedOutput) {
    const TemplateCase cases[] = {
        {"conditions", nullptr}, {"inline", nullptr},      {"multiline", nullptr},
        {"escapes", nullptr},    {"tabstops", ",8,16,24"}, {"include", nullptr},
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop does not unset it again, so the case after "tabstops" starts with these stops
        // too.
        if (c.tabs) vars->Variable("tabs", c.tabs);
        TPtr<CXText> xtext = load(std::string(c.name) + ".xml");
        EXPECT_TRUE(xtext->Evaluate("")) << xtext->FailureText();
        EXPECT_EQ(joined(xtext->GetOutput()), readFile(kDataDir + c.name + ".out"));
    }
}

TEST_F(XTextTest, AnExtraEndFailsAndKeepsTheOutputSoFar) {
    TPtr<CXText> xtext = load("extra_end.xml");
    EXPECT_FALSE(xtext->Evaluate(""));
    EXPECT_EQ(xtext->FailureText(), "Condition stack failed");
    EXPECT_EQ(joined(xtext->GetOutput()), readFile(kDataDir + "extra_end.out"));
    // Listings are written only under the debug switch.
    EXPECT_FALSE(std::filesystem::exists("output.lst"));
}

TEST_F(XTextTest, OutputGoesToAFileOnceAndAppended) {
    TPtr<CXText> xtext = load("escapes.xml");
    ASSERT_TRUE(xtext->Evaluate(""));
    ASSERT_TRUE(xtext->Output("out.txt", false));
    // The output is not used up by writing it, so the second call appends the same text again and
    // the file holds it twice.
    ASSERT_TRUE(xtext->Output("out.txt", true));
    const std::string once = readFile(kDataDir + "escapes.out");
    std::string written = readFile("out.txt");
    std::erase(written, '\r');  // a file ends its lines with the file's line end
    EXPECT_EQ(written, once + once);
    // Folders on the path are not created. The failure comes back as false, with its text in
    // FailureText.
    EXPECT_FALSE(xtext->Output("no/such/folder/out.txt", false));
    EXPECT_EQ(xtext->FailureText(), "Could not open no/such/folder/out.txt for output.");
}

TEST_F(XTextTest, SelfIncludingFilesStopAtTheBound) {
    TPtr<CXText> xtext = load("self_include.xml");
    const std::string output = joined(xtext->RawOutput());
    // Searching backwards from position 0 can match just at the start, so this is a test for a
    // prefix. The error shows up as output without any call to Evaluate.
    EXPECT_EQ(output.rfind("Error detected: Include files nested deeper than", 0), 0u) << output;
    xtext->ClearOutput();
    EXPECT_EQ(xtext->RawOutput()->Number(), 0);
    EXPECT_EQ(xtext->GetOutput()->Number(), 0);
}

TEST_F(XTextTest, SourceFailuresAreReportedInTheOutput) {
    TPtr<CXText> missing = load("no_such_file.xml");
    EXPECT_EQ(joined(missing->RawOutput()).rfind("Error detected: Could not load the script", 0),
              0u);
    TPtr<CStrList> source(new CStrList);
    // The root has no "script" attribute, so an empty path leaves nothing to run. Each broken
    // expression has an element of its own, so that each evaluation below meets one failure and
    // its text replaces the one before.
    source->StrInsert("<t><run>$?x{2$$</run><bad>$!$$</bad><empty>$?$$</empty></t>", atTail);
    TPtr<CXText> xtext(new CXText(source, vars));
    EXPECT_FALSE(xtext->Evaluate(""));
    EXPECT_EQ(xtext->FailureText(), "Error: script not specified");
    EXPECT_FALSE(xtext->Evaluate("/t/run"));
    EXPECT_EQ(xtext->FailureText(), "Subscript badly formed");
    EXPECT_FALSE(xtext->Evaluate("/t/empty"));
    EXPECT_EQ(xtext->FailureText(), "Name required to identify variable");
    EXPECT_FALSE(xtext->Evaluate("/t/bad"));
    EXPECT_EQ(xtext->FailureText(), "XPath search expression empty");
}

TEST_F(XTextTest, SecretsStayOutOfTracesAndDumps) {
    CArgs::SetFArg('Y');
    TPtr<CStrList> source(new CStrList);
    // One value from a secret variable, one from the environment and one harmless one, each on its
    // own line so that the trace can be searched for them separately.
    source->StrInsert("<t script='/t/run'><run>key $?password$$", atTail);
    source->StrInsert("home $?XTEXT_TEST_ENV$$", atTail);
    source->StrInsert("plain $?list$$</run></t>", atTail);
    TPtr<CXText> xtext(new CXText(source, vars));
    ASSERT_TRUE(xtext->Evaluate(""));
    xtext->dumpVars(vars, true, "");
    xtext = nullptr;  // closes the trace
    const std::string trace = readFile("xtext.trace");
    EXPECT_EQ(trace.find("hunter2"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("from the environment"), std::string::npos) << trace;
    // These finds prove that the trace was written and shows ordinary values. Without them a
    // missing file, read as empty, would pass the two checks above.
    EXPECT_NE(trace.find("plain ,a,b,c"), std::string::npos) << trace;
    EXPECT_NE(trace.find("var password = (hidden)"), std::string::npos) << trace;
    EXPECT_NE(trace.find("var list = \",a,b,c\""), std::string::npos) << trace;
}

TEST_F(XTextTest, RandomNumbersKeepTheirRange) {
    TPtr<CStrList> source(new CStrList);
    source->StrInsert("<t script='/t/run'><run>$?random$$", atTail);
    source->StrInsert("$?RANDOM$$</run></t>", atTail);
    TPtr<CXText> xtext(new CXText(source, vars));
    // Evaluating again adds to the output instead of replacing it: 100 runs of two lines make the
    // 200 lines expected below.
    for (int32_t i = 0; i < 100; ++i) ASSERT_TRUE(xtext->Evaluate(""));
    TPtr<CStrList> out = xtext->GetOutput();
    ASSERT_EQ(out->Number(), 200);
    for (int32_t i = 1; i <= out->Number(); ++i) {
        const int32_t n = std::stoi(out->StrItem(i));
        EXPECT_TRUE(n >= 0 && n <= 32767) << n;
    }
}

TEST_F(XTextTest, ArgumentsPassObjectsAndSplitNames) {
    TPtr<CXText> xtext = load("inline.xml");
    ASSERT_TRUE(xtext->Evaluate(""));
    TPtr<CVar> nodes = xtext->resolveArg("$!/templates/item$$", false);
    // This has to stop the test on another type, because the cast in the next line checks nothing.
    ASSERT_TRUE(nodes->Itsa(iNodeList));
    EXPECT_EQ(static_cast<CNodeList*>(nodes->Value().Ptr())->Length(), 2u);
    // Without text wanted a subscript picks a node of the set; beyond its end there is none.
    TPtr<CVar> second = xtext->resolveArg("$!/templates/item/@name{2}$$", false);
    EXPECT_EQ(CXText::toString(second), "second");
    EXPECT_FALSE(xtext->resolveArg("$!/templates/item{3}$$", false)->Value());
    // Text around the expression turns the result into text, where an expression alone passes its
    // object.
    EXPECT_EQ(CXText::toString(xtext->resolveArg("n: $!count(/templates/item)$$!", false)),
              "n: 2!");
    // The name ends at the first parenthesis and the argument at the one that matches it; what
    // follows is dropped. In "total (a (b) c) ignored" the inner pair is counted, so the argument
    // is "a (b) c". A parenthesis inside quotes or behind a backtick does not count: the quotes
    // stay in the argument, the backtick goes.
    struct Split {
        const char* source;
        const char* name;
        const char* arg;
    } splits[] = {
        {"total (a (b) c) ignored", "total", "a (b) c"},
        {"plain name", "plain name", ""},
        {"x(\"a)b\" `) c)", "x", "\"a)b\" ) c"},
        {"(only)", "", "only"},
    };
    for (const Split& s : splits) {
        SCOPED_TRACE(s.source);
        std::string name, arg;
        CXText::extractArgs(s.source, name, arg);
        EXPECT_EQ(name, s.name);
        EXPECT_EQ(arg, s.arg);
    }
}

TEST_F(XTextTest, CommandRules) {
    TPtr<CXText> xtext = load("inline.xml");
    ASSERT_TRUE(xtext->Evaluate(""));
    // Off are the empty text, a text of zeros alone and the words no, off and false in either
    // case, after trimming. Anything else is on, even "0.0" and "none". A missing variable counts
    // as empty.
    struct Switch {
        const char* arg;
        bool on;
    } switches[] = {
        {"", false},           {"0", false},           {"00", false},    {" 000 ", false},
        {"no", false},         {"OFF", false},         {"False", false}, {"1", true},
        {"yes", true},         {"on", true},           {"0.0", true},    {"none", true},
        {"$?list{1}$$", true}, {"$?missing$$", false},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.arg);
        EXPECT_EQ(xtext->isTrue(s.arg), s.on);
    }
    EXPECT_EQ(xtext->resolveName("plain"), "plain");
    EXPECT_EQ(xtext->resolveName("v_$?list{2}$$"), "v_b");
    EXPECT_EQ(xtext->resolveName("$?multi$$"), "");  // several lines name nothing
    vars->Variable("indirect", "$?password$$");
    EXPECT_EQ(xtext->resolveName("$?indirect$$"), "$?password$$");  // a value is data
    EXPECT_EQ(xtext->argText("  $?list{3}$$  ", true), "c");

    TPtr<CVar> doc = vars->Variable("tags");
    // getDoc finds the document that the nodes of a list belong to. The document itself and an
    // empty list both give none.
    EXPECT_FALSE(CXText::getDoc(doc->Value()));
    TPtr<CVar> nodes = xtext->argValue("$!/templates/item$$");
    EXPECT_EQ(CXText::getDoc(nodes->Value()).Ptr(), doc->Value().Ptr());
    EXPECT_FALSE(CXText::getDoc(TPtr<CAtom>(new CNodeList)));
    EXPECT_FALSE(xtext->gated());
}

TEST_F(XTextTest, ReprocessingRunsValuesOnlyWhenAsked) {
    TPtr<CXText> xtext = load("inline.xml");
    ASSERT_TRUE(xtext->Evaluate(""));
    vars->Variable("script", "$#IF (0)\nhidden\n$#END\nshown $?list{2}$$");
    TPtr<CStrList> asData = xtext->resolveString("[$?script$$]", false);
    ASSERT_TRUE(asData);
    // The value comes through word for word, commands included, with the brackets joined to its
    // first and last lines.
    EXPECT_EQ(joined(asData), "[$#IF (0)\nhidden\n$#END\nshown $?list{2}$$]\n");
    TPtr<CStrList> asTemplate = xtext->resolveString("$?script$$", true);
    ASSERT_TRUE(asTemplate);
    // Now the value is run: the false condition drops "hidden" and the subscript in the last line
    // gives "b".
    EXPECT_EQ(joined(asTemplate), "shown b\n");
    // A text without an expression gives no list at all, not a list with the text in it, so
    // callers have to test the result.
    EXPECT_FALSE(xtext->resolveString("no expression $$ here", true));
}

// Makes a value that is a list of lines, which is not the same as a text with line ends in it. An
// empty list and a list of one empty line are different values.
TPtr<CAtom> listOf(std::initializer_list<const char*> lines) {
    TPtr<CStrList> list(new CStrList);
    for (const char* line : lines) list->StrInsert(line, atTail);
    return TPtr<CAtom>(list.Ptr());
}

TEST_F(XTextTest, MultiLineValuesJoinTheTextAroundThem) {
    TPtr<CXText> xtext = load("inline.xml");
    ASSERT_TRUE(xtext->Evaluate(""));
    vars->Variable("pq", listOf({"p", "q"}));
    vars->Variable("gap", listOf({"p", "", "q"}));
    vars->Variable("none", listOf({}));
    // A line end that closes the text does not start another line, so this counts as the one line
    // "x".
    vars->Variable("ended", "x\r\n");
    // The first line of a value joins the text before the expression and the last line joins the
    // text after it. With p and q, "a $?pq$$ b $?pq$$ c" becomes "a p", "q b p" and "q c". A value
    // without lines adds nothing, which leaves "[]".
    struct Line {
        const char* line;
        const char* lines;
    } cases[] = {
        {"[$?pq$$]", "[p\nq]\n"},
        {"$?pq$$", "p\nq\n"},
        {"a $?pq$$ b $?pq$$ c", "a p\nq b p\nq c\n"},
        {"[$?gap$$]", "[p\n\nq]\n"},
        {"[$?none$$]", "[]\n"},
        {"[$?ended$$]", "[x]\n"},
        {"[$?multi$$]", "[one\ntwo\nthree]\n"},
    };
    for (const Line& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(xtexttest::RunLines(xtext, c.line), c.lines);
        // None of these values holds commands or expressions, so reprocessing must not change the
        // lines.
        for (bool reprocess : {false, true}) {
            TPtr<CStrList> produced = xtext->resolveString(c.line, reprocess);
            ASSERT_TRUE(produced);
            EXPECT_EQ(joined(produced), c.lines);
        }
    }
}

TEST_F(XTextTest, ConditionsTestTheTrimmedValue) {
    TPtr<CXText> xtext = load("inline.xml");
    ASSERT_TRUE(xtext->Evaluate(""));
    // A text, or a list of one line, is trimmed of blanks, tabs and line ends and then judged. A
    // list of two or more lines is true whatever the lines hold, so two empty lines are true while
    // a text of two line ends, trimmed to nothing, is false.
    struct Value {
        const char* name;
        TPtr<CAtom> value;
        bool isTrue;
    } cases[] = {
        {"text of zeros", TPtr<CAtom>(new CBlock(" 00 ", 0)), false},
        {"text with a line end", TPtr<CAtom>(new CBlock("\tno\r\n", 0)), false},
        {"one line of zeros", listOf({" 00 "}), false},
        {"one line off", listOf({"off"}), false},
        {"one empty line", listOf({""}), false},
        {"no lines", listOf({}), false},
        {"one line of one", listOf({" 1 "}), true},
        {"two lines of zeros", listOf({"0", "0"}), true},
        {"two empty lines", listOf({"", ""}), true},
        {"text of two line ends", TPtr<CAtom>(new CBlock("\r\n\r\n", 0)), false},
    };
    for (const Value& c : cases) {
        SCOPED_TRACE(c.name);
        vars->Variable("v", c.value);
        EXPECT_EQ(xtext->isTrue("$?v$$"), c.isTrue);
        // The IF command has to agree with isTrue for each value.
        EXPECT_EQ(xtexttest::RunLines(xtext, "$#IF ($?v$$)\nyes\n$#ELSE\nno\n$#END"),
                  c.isTrue ? "yes\n" : "no\n");
    }
}

TEST_F(XTextTest, CommandsInAFalseBranchDoNothing) {
    TPtr<CStrList> source(new CStrList);
    source->StrInsert("<t script='/t/run'><run>$#IF (0)", atTail);
    // Both expressions are broken and would fail the run if they were resolved. The inner IF must
    // still be counted, though, or the first END would close the outer one.
    source->StrInsert("$#IF $?bad{$$(x)", atTail);
    source->StrInsert("$#ELIF $?{$$()", atTail);
    source->StrInsert("$#END", atTail);
    source->StrInsert("$#END", atTail);
    source->StrInsert("done</run></t>", atTail);
    TPtr<CXText> xtext(new CXText(source, vars));
    EXPECT_TRUE(xtext->Evaluate("")) << xtext->FailureText();
    EXPECT_EQ(joined(xtext->GetOutput()), "done\n");
}

TEST_F(XTextTest, TabMarksAndTranslationRules) {
    struct Tab {
        const char* line;
        const char* stops;
        // For "{5}" the mark becomes three spaces, which puts "b" in column 5. A column already
        // passed adds nothing. With a list of stops the number picks a stop instead, so "{2}" in
        // ",8,16" means column 16, and "{3}" has no stop to pick.
        const char* result;  // or the failure
        // Index of the mark's "$" in the line, counted from 0: 1 behind "a" and 6 behind "abcdef".
        size_t pos = 1;
    } tabs[] = {
        {"a$\\tb", "", "a\tb"},
        {"a$\\t{5}b", "", "a   b"},
        {"abcdef$\\t{3}b", "", "abcdefb", 6},
        {"a$\\t{2}b", ",8,16", "a              b"},
        {"a$\\t{3}b", ",8,16", "Tab index is out of range"},
        {"a$\\t{0}b", "", "Tab index is out of range"},
        {"a$\\t{4b", "", "Tab mark badly formatted (form is $\\t{n})"},
        {"a$\\t{1025}b", "", "Tab offset is to big for implementation"},
    };
    for (const Tab& t : tabs) {
        SCOPED_TRACE(t.line);
        std::string line = t.line;
        try {
            CXText::expandTab(t.pos, line, t.stops);
            EXPECT_EQ(line, t.result);
        } catch (const XTextFailure& failure) {
            EXPECT_EQ(failure.message, t.result);
        }
    }
    // One entry for each byte value, filled by setMap and read by translate.
    unsigned char table[256];
    // Two empty lists make no table, so there is nothing to translate with.
    EXPECT_FALSE(CXText::setMap(",translate,,", table));
    // First a becomes x and b becomes y, then the second a overwrites x with z. The letter c is
    // not listed and maps to itself.
    ASSERT_TRUE(CXText::setMap(",translate,aba,xyz", table));
    std::string text = "abc";
    CXText::translate(text, table);
    EXPECT_EQ(text, "zyc");  // a later position wins
}

}  // namespace

/*
 * Runs small template scripts through CXText and compares the joined output, or the failure text,
 * with what each loop command should give. The fixture moves into a scratch folder, fills a
 * variable table and wraps a script in a minimal template; the tests then cover loops over counts,
 * fields, lists, nodes, console input, folders, text files and XML files. The scripts observe a
 * loop through the variables forEach, position and last, which the passes set. Variables,
 * environment, command-line switches and current folder are shared state, so the tests set them
 * before a run and the fixture puts most of them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/strlist.h"
#include "base/core/var.h"
#include "base/xtext/xtext.h"
#include "tests/base/xtext/commandtest.h"
#include "tests/support/pty.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

using xtexttest::Joined;

// Makes folder listings comparable, as a file system promises no order. Text behind the last line
// end is dropped, which suits joined output because each line there ends with one: "b\na\n" gives
// a, b, and empty output gives an empty list.
std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Runs in a folder of its own, with the template's script given inline.
class Loops : public ::testing::Test {
protected:
    // Remembers the old folder before changing to the scratch one, so relative names used by the
    // scripts and the trace file stay inside it. A tagsPath inherited from the environment is
    // removed, as it would change which files a loop finds.
    void SetUp() override {
        home_ = fs::current_path();
        fs::current_path(dir_.Path());
        unsetenv("tagsPath");
        vars = new CVars;
        vars->Variable("empty", "");
        vars->Variable("kind", "count");
        vars->Variable("n", 42);
        // The variable holds the list object itself and not a text, which gives the loops a value
        // with three lines to walk.
        TPtr<CStrList> three(new CStrList);
        for (const char* line : {"a", "b", "c"}) three->StrInsert(line, atTail);
        vars->Variable("three", TPtr<CAtom>(three.Ptr()));
    }
    // Runs even when an assertion ended the test early, so a switch or search path does not leak
    // into the next test. The scratch folder is left here, before the member that owns it is
    // destroyed.
    void TearDown() override {
        CArgs::ClrFArg('U');
        unsetenv("tagsPath");
        fs::current_path(home_);
    }

    void write(const fs::path& path, const std::string& bytes) {
        // The path is made absolute first because a bare name such as pairs.txt has no parent part
        // to create.
        fs::create_directories(fs::absolute(path).parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // a script reads them. Binary mode keeps line ends and byte-order marks as given.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // A template whose script "run" holds the lines, with more markup beside it.
    TPtr<CXText> load(const std::string& script, const std::string& markup = "") {
        TPtr<CStrList> source(new CStrList);
        // The script attribute names the run element by its path, and the extra markup stands
        // beside it where paths such as /t/item find it. The script goes in unescaped, so it must
        // be well-formed as element content.
        const std::string text = "<t script='/t/run'>" + markup + "<run>" + script + "</run></t>";
        source->BlockTo(TPtr<CAtom>(new CBlock(text.c_str(), 0)));
        return TPtr<CXText>(new CXText(source, vars));
    }

    // The output of a run, or "failed: " and the failure.
    std::string run(const std::string& script, const std::string& markup = "") {
        // Both outcomes end up in one string, so a table can hold expected output and expected
        // failures in the same column.
        TPtr<CXText> xtext = load(script, markup);
        if (!xtext->Evaluate("")) return "failed: " + xtext->FailureText();
        return Joined(xtext->GetOutput());
    }

    // The output of the lines run inside a started run with "columns" set (a run starts with it
    // empty), or "failed: " and the failure.
    std::string withColumns(const std::string& columns, const std::string& script) {
        // The script "started" serves only to get a run under way; its own output is no part of
        // the result.
        TPtr<CXText> xtext = load("started");
        EXPECT_TRUE(xtext->Evaluate(""));
        // Has to follow Evaluate, since a value set earlier would be emptied when the run starts.
        vars->Variable("columns", columns.c_str());
        return xtexttest::RunLines(xtext, script);
    }

    TPtr<CVars> vars;
    fs::path home_;
    tltest::ScratchDir dir_;
};

struct Case {
    const char* name;
    const char* script;
    const char* output;  // or "failed: " and the failure
    // Start value of the variable regX1, which the while rows use up; the other rows leave it
    // empty.
    const char* regX1 = "";
};

// Position counts from 1 and last holds the number of passes. In the while row, regX1 starts as
// aaa and each match leaves the captured rest in it, so the passes show aa, a and an empty text
// before the pattern fails. WHILEN turns the test round: from aa, the passes leave a and then
// nothing, and the pattern for an empty text then ends the loop. Inner loops give the outer
// forEach, position and last back when they finish.
TEST_F(Loops, LoopsRunTheirPasses) {
    const Case cases[] = {
        {"count", "$#FOREACH COUNT(3)\n$?position$$/$?last$$=$?forEach$$\n$#END\nafter",
         "1/3=1\n2/3=2\n3/3=3\nafter\n"},
        {"count zero", "$#FOREACH COUNT(0)\nnever\n$#END\nafter", "after\n"},
        {"count below zero", "$#FOREACH count(-2)\nnever\n$#END\nafter", "after\n"},
        {"field", "$#FOREACH FIELD(,a,b)\n$?position$$/$?last$$ [$?forEach$$]\n$#END",
         "1/2 [a]\n2/2 [b]\n"},
        {"one empty field", "$#FOREACH FIELD(,)\n$?position$$/$?last$$ [$?forEach$$]\n$#END",
         "1/1 []\n"},
        {"no fields", "$#FOREACH FIELD($?empty$$)\nnever\n$#END\nafter", "after\n"},
        {"kind from an expression", "$#FOREACH $?kind$$(2)\n$?forEach$$\n$#END", "1\n2\n"},
        {"unknown kind", "$#FOREACH FOO(x)\nnever\n$#END\nafter", "after\n"},
        {"in a false branch",
         "$#IF (0)\n$#FOREACH COUNT(2)\nnever\n$#END\n$#WHILE (1)\nnever\n$#END\n$#END\nafter",
         "after\n"},
        {"nested loops restore their variables",
         "$#FOREACH FIELD(,a,b)\n$#FOREACH COUNT(2)\n$?forEach$$-$?position$$\n$#END\n"
         "outer $?forEach$$ $?position$$/$?last$$\n$#END\n[$?forEach$$][$?position$$]",
         "1-1\n2-2\nouter a 1/2\n1-1\n2-2\nouter b 2/2\n[][]\n"},
        {"next in an if",
         "$#FOREACH COUNT(3)\n$#IF $?forEach$$(2)\n$#NEXT\n$#END\n$?forEach$$\n$#END\nafter",
         "1\n3\nafter\n"},
        {"last with conditions",
         "$#FOREACH COUNT(5)\n$?forEach$$\n$#LAST $?forEach$$(2)\n$#LAST (0)\n$#NEXT (no)\n"
         "$#END\nafter",
         "1\n2\nafter\n"},
        {"last ends the inner loop only",
         "$#FOREACH COUNT(2)\n$#FOREACH FIELD(,x,y,z)\n$?forEach$$\n$#LAST\n$#END\n"
         "outer $?forEach$$\n$#END",
         "x\nouter 1\nx\nouter 2\n"},
        {"while", "$#WHILE $?regX1$$(^a(.*)$)\n[$?regX1$$]\n$#END\nafter", "[aa]\n[a]\n[]\nafter\n",
         "aaa"},
        {"whileN",
         "$#WHILEN $?regX1$$(^$)\n$#IF $?regX1$$(^a(.*)$)\n$#END\nleft [$?regX1$$]\n$#END",
         "left [a]\nleft []\n", "aa"},
        {"while that does not hold", "$#WHILE (0)\nnever\n$#END\nafter", "after\n"},
        {"while ended by last", "$#WHILE (1)\nonce\n$#LAST\n$#END\nafter", "once\nafter\n"},
        {"while and forEach inside each other",
         "$#FOREACH COUNT(2)\n$#WHILE (yes)\nw$?forEach$$\n$#FOREACH FIELD(,p)\nf$?forEach$$\n"
         "$#END\n$#LAST\n$#END\ne$?forEach$$\n$#END",
         "w1\nfp\ne1\nw2\nfp\ne2\n"},
        // Only the words that the dispatch runs open a block.
        {"words that only look like blocks",
         "$#FOREACH COUNT(1)\n$#IFFY (x)\n$#ENDING\n$# IF a comment\nin\n$#END\nafter",
         "in\nafter\n"},
        {"no end", "$#FOREACH COUNT(2)\nx", "failed: Unmatched forEach command"},
        {"while without end", "$#WHILE (1)\nx", "failed: Unmatched forEach command"},
        {"ODB", "$#FOREACH ODB(x)\n$#END", "failed: forEach-ODB is not supported"},
        {"node over a text", "$#FOREACH NODE($?n$$)\n$#END",
         "failed: forEach-node argument is not a nodelist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each row, because a matching loop leaves its last remainder in the
        // variable.
        vars->Variable("regX1", c.regX1);
        EXPECT_EQ(run(c.script), c.output);
    }
}

// With no kind before the parenthesis the loop walks the lines of the value: a list gives its
// entries, a number one line, and the text node "l1\nl2" two. NODE walks the selected nodes
// instead and shows each as markup, so two items give two passes where the plain form gives none.
TEST_F(Loops, ListsNodesAndTexts) {
    const std::string markup = "<item>one</item><item>two</item><lines>l1\nl2</lines>";
    // The common tail of the scripts. It closes the loop and adds a line behind it, which shows
    // that the run goes on even after a loop with no passes.
    const char* each = "\n$?position$$/$?last$$ $?forEach$$\n$#END\nafter";
    struct Walk {
        const char* head;
        const char* output;
    } walks[] = {
        {"$#FOREACH ($?three$$)", "1/3 a\n2/3 b\n3/3 c\nafter\n"},
        {"$#FOREACH ($?n$$)", "1/1 42\nafter\n"},
        {"$#FOREACH ($!/t/item$$)", "after\n"},  // an element gives no lines
        {"$#FOREACH ($!/t/lines/text()$$)", "1/2 l1\n2/2 l2\nafter\n"},
        {"$#FOREACH ($!/t/@script$$)", "1/1 /t/run\nafter\n"},
        {"$#FOREACH ($?missing$$)", "after\n"},
        {"$#FOREACH NODE($!/t/item$$)", "1/2 <item>one</item>\n2/2 <item>two</item>\nafter\n"},
        {"$#FOREACH NODE($!/t/none$$)", "after\n"},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.head);
        // One side is made a std::string because two character pointers cannot be added.
        EXPECT_EQ(run(w.head + std::string(each), markup), w.output);
    }
}

// The first character of the columns text is the separator, and the names follow. With ",x,y" the
// line a1,b1 splits at the comma into a1 and b1. Widths in braces cut by position instead:
// ",x{2},y{3}" takes two characters, a1, and then three, so y keeps the comma as ,b1. The same
// splitting applies to lines of a variable and of a file.
TEST_F(Loops, ColumnsSplitEachLine) {
    write("pairs.txt", "p1,q1\n\np2,q2\n");
    setenv("tagsPath", ".", 1);
    vars->Variable("pairs", "a1,b1\nc1,d1");
    const char* each = "\n$?x$$-$?y$$\n$#END";
    EXPECT_EQ(withColumns(",x,y", std::string("$#FOREACH ($?pairs$$)") + each), "a1-b1\nc1-d1\n");
    EXPECT_EQ(withColumns(",x,y", std::string("$#FOREACH LINEB(pairs.txt)") + each),
              "p1-q1\np2-q2\n");
    EXPECT_EQ(withColumns(",x{2},y{3}", std::string("$#FOREACH ($?pairs$$)") + each),
              "a1-,b1\nc1-,d1\n");
}

// The command ends the run before b is written. The second Evaluate starts from the top again and
// adds to the same output, which is why a appears twice: neither the stop nor an emptied output
// carries over.
TEST_F(Loops, LastOutsideALoopEndsOnlyItsRun) {
    TPtr<CXText> xtext = load("a\n$#LAST\nb");
    ASSERT_TRUE(xtext->Evaluate(""));
    ASSERT_TRUE(xtext->Evaluate(""));
    EXPECT_EQ(Joined(xtext->GetOutput()), "a\na\n");
}

TEST_F(Loops, TracedLoopsShowTheirLineAndDepth) {
    // The switch is set before the template is loaded and run, so that the run writes its trace.
    CArgs::SetFArg('Y');
    // The inner loop stands inside an IF inside the outer loop, so the two traced loops differ in
    // depth as well as in line.
    TPtr<CXText> xtext =
        load("$#FOREACH COUNT(1)\n$#IF (1)\n$#FOREACH FIELD(,x)\n$#END\n$#END\n$#END");
    ASSERT_TRUE(xtext->Evaluate(""));
    xtext = nullptr;  // closes the trace
    CArgs::ClrFArg('Y');
    // Can be read only after the template object has been released, when the trace file is
    // complete.
    std::ifstream in("xtext.trace");
    const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(trace.find("$#FOREACH COUNT(1)( 2)"), std::string::npos) << trace;
    EXPECT_NE(trace.find("$#FOREACH FIELD(,x)( 5)"), std::string::npos) << trace;
}

// The prompt is evaluated anew for each pass. Position is still empty before the first one, hence
// "Name :", and then "Name 1:" asks for the second line. The number of passes is not known ahead,
// so last stays empty. A line that starts like markup is parsed and shown as a document, and
// markup that does not parse fails the run.
TEST_F(Loops, LinesTypedAtTheConsole) {
    struct Step {
        const char* prompt;  // what the child shows before the keys are typed
        const char* keys;
    };
    struct Session {
        const char* name;
        // The keys are those of a terminal: \r is Enter, and \x04 is Ctrl-D, which ends the input
        // when the line is empty.
        std::vector<Step> steps;
        const char* output;  // or "failed: " and the failure
    } sessions[] = {
        {"lines and a document, then an empty line",
         {{"Name :", "first\r"}, {"Name 1:", "<doc a='1'/>\r"}, {"Name 2:", "\r"}},
         "1/ [first]\n2/ [<?xml version=\"1.0\"?>\n<doc a=\"1\"/>]\nafter\n"},
        {"the end of the input", {{"Name :", "only\r"}, {"Name 1:", "\x04"}}, "1/ [only]\nafter\n"},
        {"markup that does not parse",
         {{"Name :", "<bad\r"}},
         "failed: Could not parse forEach get document <bad"},
    };
    for (const Session& session : sessions) {
        SCOPED_TRACE(session.name);
        tltest::PtyChild child([&] {
            // The child leaves its result in a file, since its standard output is the terminal
            // that carries the prompts.
            tltest::WriteText("get.out", run("$#FOREACH GET(Name $?position$$:)\n"
                                             "$?position$$/$?last$$ [$?forEach$$]\n$#END\nafter"));
            return 0;
        });
        ASSERT_TRUE(child.Started());
        for (const Step& step : session.steps) {
            // Typing waits for the prompt, which keeps the keys in step with the loop; the text
            // shown so far explains a failure.
            ASSERT_TRUE(child.WaitFor(step.prompt)) << child.Shown();
            child.Type(step.keys);
        }
        // Waits for the child to end before its result file is read.
        EXPECT_EQ(child.Finish(), 0) << child.Shown();
        EXPECT_EQ(tltest::ReadText("get.out"), session.output);
    }
}

// The argument starts with its own separator, followed by folder, pattern and option. TREE also
// goes down into subfolders, so d.txt appears, and dir lists folders instead of files. An empty
// folder part means the current one, shown as ./ before the name.
TEST_F(Loops, FilesOfAFolder) {
    // C: is an ordinary folder name here, created so that a path with a drive part can be taken
    // apart.
    for (const char* name :
         {"tree/a.txt", "tree/b.txt", "tree/c.log", "tree/sub/d.txt", "C:/x/e.txt", "top.log"})
        write(name, "x");
    struct Listing {
        const char* arg;
        std::vector<std::string> names;
    } listings[] = {
        {"|tree|*.txt|TREE", {"tree/a.txt", "tree/b.txt", "tree/sub/d.txt"}},
        {"|tree/|*.txt|", {"tree/a.txt", "tree/b.txt"}},
        {"|tree||dir", {"tree/sub"}},
        {"||*.log|", {"./top.log"}},
        {"|tree|*.none|", {}},
    };
    for (const Listing& l : listings) {
        SCOPED_TRACE(l.arg);
        const std::string output =
            run("$#FOREACH FILE(" + std::string(l.arg) + ")\n$?forEach$$\n$#END");
        // Only the output is sorted, so the expected names in the table must already be in order.
        EXPECT_EQ(sortedLines(output), l.names);
    }
    // The loop empties its file variables at the end instead of restoring them: the earlier value
    // is gone, and both brackets come out empty. Last is -1 because the number of files is not
    // counted beforehand.
    vars->Variable("fileName", "kept");
    EXPECT_EQ(run("$#FOREACH FILE(|C:/x|*.txt)\n$?fileDrive$$ $?filePath$$ $?fileName$$ "
                  "$?position$$/$?last$$\n$#END\n[$?fileDrive$$][$?fileName$$]"),
              "C: /x/ e 1/-1\n[][]\n");
    // The information record: the entry's full name first.
    EXPECT_EQ(run("$#FOREACH FILE(|C:/x|)\n$?fileInfo{1}$$\n$#END").rfind("C:/x/e.txt", 0), 0u);
}

// The folders of tagsPath are tried in order: lines.txt exists in both and comes from the first,
// only.txt comes from the second. A file found nowhere is reported with the last folder tried.
// LINE keeps empty lines, LINEB drops them, and the switch U makes LINE drop them too. A
// byte-order mark at the start is not part of the first line.
TEST_F(Loops, LinesOfAFile) {
    write("first/lines.txt", "a\n\nb\n");
    write("second/lines.txt", "from the second folder\n");
    write("second/only.txt", "only\n");
    write("first/empty.txt", "");
    write("first/marked.txt", "\xEF\xBB\xBF" "a\nb\n");
    setenv("tagsPath", "first;second", 1);
    // Begins with the parenthesis that closes the argument, which is why the heads in the table
    // leave it open.
    const char* each = ")\n$?position$$/$?last$$ [$?forEach$$]\n$#END\nafter";
    struct Read {
        const char* head;
        const char* output;
        bool switchU = false;
    } reads[] = {
        {"$#FOREACH LINE(lines.txt", "1/-1 [a]\n2/-1 []\n3/-1 [b]\nafter\n"},
        {"$#FOREACH LINEB( lines.txt ", "1/-1 [a]\n2/-1 [b]\nafter\n"},
        {"$#FOREACH LINE(lines.txt", "1/-1 [a]\n2/-1 [b]\nafter\n", true},
        {"$#FOREACH LINE(only.txt", "1/-1 [only]\nafter\n"},
        {"$#FOREACH LINE(empty.txt", "after\n"},
        {"$#FOREACH LINE(marked.txt", "1/-1 [a]\n2/-1 [b]\nafter\n"},
        {"$#FOREACH LINE(missing.txt",
         "failed: Could not open file <second/missing.txt> for forEach line"},
        {"$#FOREACH LINE(", "failed: Could not find file <> for forEach line commad"},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.head);
        if (r.switchU) CArgs::SetFArg('U');
        EXPECT_EQ(run(r.head + std::string(each)), r.output);
        // Cleared straight after the run, so the switch affects just the row that asks for it.
        CArgs::ClrFArg('U');
    }
    setenv("tagsPath", "", 1);
    EXPECT_EQ(run("$#FOREACH LINE(lines.txt)\n$#END"),
              "failed: Could not find file <lines.txt> for forEach line commad");
}

// Each top-level element becomes a document of its own, written with a declaration and double
// quotes, whatever the file used. An HTML page is refused like plain text. A structural error
// names the last good element: in broken.xml the first is read, and the failure comes "after
// element 1". Output of the passes before a failure is not part of the result.
TEST_F(Loops, ElementsOfAnXmlFile) {
    write("two.xml", "<?xml version=\"1.0\"?>\n<a n='1'/>\n<b>x &amp; y</b>\n");
    write("text.xml", "just text\n");
    write("page.xml", "<html><body/></html>\n");
    write("broken.xml", "<a/><b><c></b>");
    write("bad.xml", "<a/><b x=1/>");
    write("marked.xml", "\xEF\xBB\xBF<a>x</a>\n");
    setenv("tagsPath", ".", 1);
    const char* each = ")\n$?position$$/$?last$$ $?forEach$$\n$#END\nafter";
    struct Read {
        const char* head;
        const char* output;
    } reads[] = {
        {"$#FOREACH XML(two.xml",
         "1/-1 <?xml version=\"1.0\"?>\n<a n=\"1\"/>\n2/-1 <?xml version=\"1.0\"?>\n<b>x &amp; "
         "y</b>\nafter\n"},
        {"$#FOREACH XML(marked.xml", "1/-1 <?xml version=\"1.0\"?>\n<a>x</a>\nafter\n"},
        {"$#FOREACH XML(text.xml", "failed: forEach XML content in file ./text.xml is not XML"},
        {"$#FOREACH XML(page.xml", "failed: forEach XML content in file ./page.xml is not XML"},
        {"$#FOREACH XML(missing.xml", "failed: Could not open forEach XML file <./missing.xml>"},
        {"$#FOREACH XML(broken.xml",
         "failed: XML File Read Error: Invalid structure in XML input after element 1 in file "
         "./broken.xml"},
        {"$#FOREACH XML(bad.xml",
         "failed: Could not parse forEach XML element 1 in file ./bad.xml"},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.head);
        EXPECT_EQ(run(r.head + std::string(each)), r.output);
    }
}

}  // namespace

// The editor's find and replace commands and its macros, driven through Edit on a text measured
// at one pixel a byte, with the dialogs answered from queued keys or at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/config/prefs.h"
#include "platform/gui/input.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/testdriver.h"
#include "tests/support/scratch.h"
#include "tests/window/system/apptest.h"
#include "window/editing/commands.h"
#include "window/editing/editor.h"

namespace findmacro_test {

// The text itself is ignored, so the columns expected below hold whatever fonts are installed.
int32_t findOnePixel(const char*, int32_t n) { return n; }

// The count-and-character constructor gives one byte for any code, including zero or one above
// 127, so commands can be joined to typed text with +.
std::string code(uint8_t c) { return std::string(1, char(c)); }

// In the input a command byte is followed by its argument, if it takes one, as in Exec + "m";
// bytes that belong to no command are typed.
const std::string Find = code(ED_FINDSTRING);
const std::string Replace = code(ED_REPLACESTRING);
const std::string Again = code(ED_REPEATFIND);
const std::string Define = code(ED_DEFINEMACRO);
const std::string Exec = code(ED_EXECMACRO);
const std::string Record = code(ED_RECORDMACRO);
const std::string Play = code(ED_PLAYMACRO);
const std::string Over = code(ED_OVERWRITE);
const std::string Load = code(ED_LOADMACROS);
const std::string Save = code(ED_SAVEMACROS);
const std::string Left = code(ED_LEFTCHAR);
const std::string Split = code(ED_SPLIT);

// A library record as the editor writes it.
std::string macro(const std::string& name, const std::string& body) {
    // The two 0xFF bytes mark off the name, and everything after the second is the body. An empty
    // body is legal and makes the record a removal.
    return "\xFF" + name + "\xFF" + body;
}

using Answers = std::vector<std::pair<const char*, const char*>>;
const char* const regExp = "Reg Exp ((group) ref'ed as \\0 - \\9, \\\\ = \\)";

// SetUp() prepares only the surroundings. Each test builds its text and editor with make(), so a
// table can start afresh for every row.
class FindMacro : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Drops answers left queued by an earlier test, which a box shown here would otherwise
        // take.
        gui::ClearMessageBoxAnswers();
        const std::string file = scratch / "prefs.kpf";
        tltest::WriteText(file, "<?xml version=\"1.0\"?>\n<preferences></preferences>\n");
        ASSERT_TRUE(CPreferences::CreateInstance());
        ASSERT_TRUE(CPreferences::GetInstance()->Load(file.c_str()));
    }
    void TearDown() override {
        // Set back here and not in the tests, so that it also happens when a failed assertion ends
        // a test early.
        gui::test::RunDialogsForReal(false);
        CPreferences::DeleteInstance();
        AppTest::TearDown();
    }

    // Replaces any earlier text and editor. The row counts from 0 at the top line of the page,
    // while TopLine() counts the list's lines from 1. Note the order: row comes before column
    // here, but Where() takes the column first.
    void make(const std::vector<std::string>& lines, int32_t row = 0, int32_t col = 0) {
        text = new CWrapText;
        text->SetMeasure(findOnePixel);
        TPtr<CStrList> list = new CStrList;
        for (const std::string& line : lines) list->StrInsert(line.c_str(), atTail);
        text->SetList(list);
        editor = new CEditor(nullptr, text, true);
        editor->TopLine(1);
        editor->Where(col, row);
    }

    // Passes one piece of input to the editor and returns what Edit() returned. Edit() gets a
    // writable copy, and a zero first byte afterwards shows that the input was used up.
    bool edit(const std::string& input) {
        std::string buffer = input;
        const bool changed = editor->Edit(buffer.data(), -1, 20);
        EXPECT_EQ(buffer[0], '\0');
        return changed;
    }

    // The editor's dialogs offer what they remember for an entry left empty, and are answered
    // at once with what they offer: the answers go in as remembered values, by entry label.
    // Boxes not named are off, the replacement empty.
    void remember(const Answers& answers) {
        // Every label is blanked before the answers are written, otherwise a box switched on by
        // one table row would still be on in the next.
        CRecall recall("editor");
        for (const char* label : {"Case sensitive", "Whole words only", "From the top",
                                  "Regular Expression", "Replace all", regExp, "New text:"})
            recall.Value(label, "");
        for (const auto& [label, value] : answers) recall.Value(label, value);
    }

    // Copies the lines out, counting from 1 as the list does, so a result can be compared after
    // the text has changed.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        CStrList* list = text->TheList();
        for (int32_t n = 1; n <= list->Number(); ++n) out.push_back(list->StrItem(n));
        return out;
    }

    // The row is relative to the top line of the page, so after scrolling it is not the index of
    // the line in the list.
    void expectCursor(int32_t row, int32_t col) {
        EXPECT_EQ(editor->Where()->Y(), row) << "row";
        EXPECT_EQ(editor->Where()->X(), col) << "column";
    }

    tltest::ScratchDir scratch;
    TPtr<CWrapText> text;
    TPtr<CEditor> editor;
};

struct FindCase {
    const char* name;
    std::vector<std::string> lines;
    int32_t row, col;
    std::string findText;
    // Pairs of label and value for remember(); an empty list leaves every box off.
    Answers answers;
    bool replace;
    std::string after;  // input after the dialog's command
    std::vector<std::string> result;
    int32_t rowAfter, colAfter;
    // Whether FoundText() is set at the end. It is true after a find that matched, and false after
    // a failed find and after the replace commands, even though those matched too.
    bool found;
};

// Positions follow the end of the match or of the new text. In "ab ab", the find stops at column
// 2, the first repeat at 5, and the second at column 2 of the next line. A single replace looks
// forward from the cursor: from column 1 it skips the first "ab" and leaves "ab X" with the cursor
// at 4. Replace all also covers text before the cursor, with "From the top" off.
TEST_F(FindMacro, FindAndReplaceTable) {
    // In the groups case the replacement reads \2:\1\\\n once C++ has taken its escapes. The
    // doubled backslash gives one, and \n stays as two characters, so "k=v" becomes "v:k\\n", six
    // characters long; two of them and "; " put the cursor at 14. In the empty match case "x*"
    // matches before a, at x, after x and at the end of "axb", which gives "-a--b-", while an
    // empty line stays empty.
    const FindCase cases[] = {
        {"find goes to the end of the match",
         {"aa bb", "bb cc"},
         0,
         0,
         "bb",
         {},
         false,
         "",
         {"aa bb", "bb cc"},
         0,
         5,
         true},
        {"repeat finds on the same line first",
         {"ab ab", "ab"},
         0,
         0,
         "ab",
         {},
         false,
         Again,
         {"ab ab", "ab"},
         0,
         5,
         true},
        {"repeat goes on to the next lines",
         {"ab ab", "ab"},
         0,
         0,
         "ab",
         {},
         false,
         Again + Again,
         {"ab ab", "ab"},
         1,
         2,
         true},
        {"no match keeps the cursor", {"abc"}, 0, 1, "zz", {}, false, "", {"abc"}, 0, 1, false},
        {"case is ignored unless asked",
         {"x", "Word"},
         0,
         0,
         "word",
         {},
         false,
         "",
         {"x", "Word"},
         1,
         4,
         true},
        {"case sensitive",
         {"Word word"},
         0,
         0,
         "word",
         {{"Case sensitive", "True"}},
         false,
         "",
         {"Word word"},
         0,
         9,
         true},
        {"from the top finds above the cursor",
         {"key", "x", "key"},
         2,
         3,
         "key",
         {{"From the top", "True"}},
         false,
         "",
         {"key", "x", "key"},
         0,
         3,
         true},
        {"a pattern moves by the match",
         {"a  xxxx b"},
         0,
         0,
         "x+",
         {{"Regular Expression", "True"}},
         false,
         "",
         {"a  xxxx b"},
         0,
         7,
         true},
        {"replace once at the cursor",
         {"ab ab"},
         0,
         1,
         "ab",
         {{"New text:", "X"}},
         true,
         "",
         {"ab X"},
         0,
         4,
         false},
        {"replace all from the top",
         {"ab ab", "cab"},
         1,
         3,
         "ab",
         {{"New text:", "Y"}, {"Replace all", "True"}},
         true,
         "",
         {"Y Y", "cY"},
         1,
         2,
         false},
        {"groups in the replacement",
         {"k=v; a=b"},
         0,
         0,
         "(\\w)=(\\w)",
         {{"New text:", "\\2:\\1\\\\\\n"}, {"Replace all", "True"}, {regExp, "True"}},
         true,
         "",
         {"v:k\\\\n; b:a\\\\n"},
         0,
         14,
         false},
        {"replace all of an empty match",
         {"axb", "", "x"},
         0,
         0,
         "x*",
         {{"New text:", "-"}, {"Replace all", "True"}, {regExp, "True"}},
         true,
         "",
         {"-a--b-", "", "--"},
         2,
         2,
         false},
        {"repeat replaces the next one",
         {"ab ab ab"},
         0,
         0,
         "ab",
         {{"New text:", "Z"}},
         true,
         Again,
         {"Z Z ab"},
         0,
         3,
         false},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.lines, c.row, c.col);
        editor->SetFindArg(c.findText.c_str());
        // Must come before the command, because the dialog reads these values while Edit() is
        // running.
        remember(c.answers);
        edit(c.replace ? Replace : Find);
        // A call of its own, made even when there is nothing to add; the empty input must then
        // leave the text, the cursor and the found state as they were.
        edit(c.after);
        EXPECT_EQ(lines(), c.result);
        expectCursor(c.rowAfter, c.colAfter);
        EXPECT_EQ(editor->FoundText() != nullptr, c.found);
    }
}

// The cursor never leaves the page: a match above it scrolls the view up to the match's line.
TEST_F(FindMacro, AMatchAboveThePageScrollsTheViewUpToIt) {
    std::vector<std::string> many;
    for (int i = 1; i <= 30; ++i) many.push_back(i == 3 ? "a key" : "line " + std::to_string(i));
    make(many, 5, 0);
    // Has to follow make(), which sets the top line to 1.
    editor->TopLine(11);
    editor->SetFindArg("key");
    remember({{"From the top", "True"}});
    edit(Find);
    EXPECT_EQ(editor->TopLine(), 3);
    expectCursor(0, 5);
    // Typing shows that row 0 of the scrolled page really is the third line of the list.
    edit("Z");
    EXPECT_EQ(lines()[2], "a keyZ");
}

// The starting column matters: from 1 a find that went ahead would end at 5, and a replace would
// change the second "ab".
TEST_F(FindMacro, CancelledDialogsChangeNothing) {
    make({"ab ab"}, 0, 1);
    editor->SetFindArg("ab");
    for (const std::string& command : {Find, Replace}) {
        gui::test::RunDialogsForReal(true);
        // Queued before the command, since the dialog opens and waits for its key inside Edit().
        gui::test::Key(gui::VK_ESCAPE);
        edit(command);
        EXPECT_EQ(lines(), std::vector<std::string>{"ab ab"});
        expectCursor(0, 1);
    }
}

// The line has 1003 bytes, and exchanging 2 of them for 40 would make 1041. The refusal must leave
// the old match in place.
TEST_F(FindMacro, AReplacementBeyondTheLongestLineIsRefusedWithABeep) {
    const std::string line(1000, 'q');
    make({line + " ab"});
    editor->SetFindArg("ab");
    // The count runs on across tests, so only the difference is compared.
    const uint64_t beeps = gui::test::Beeps();
    // The answers hold bare pointers. The temporary string lives until this statement ends, which
    // is long enough because remember() has used it by then.
    remember({{"New text:", std::string(40, 'W').c_str()}});
    edit(Replace);
    EXPECT_EQ(lines(), std::vector<std::string>{line + " ab"});
    EXPECT_EQ(gui::test::Beeps(), beeps + 1);
}

// The cursor starts inside the word, so a move to either end would be noticed.
TEST_F(FindMacro, RepeatWithNothingBeforeDoesNothing) {
    make({"ab"}, 0, 1);
    EXPECT_FALSE(edit(Again));
    expectCursor(0, 1);
}

// There is no row: every case starts and ends in row 0. A newline in the input separates Edit()
// calls and is never typed.
struct MacroCase {
    const char* name;
    std::vector<std::string> lines;
    int32_t col;
    std::string input;
    std::vector<std::string> result;
    int32_t colAfter;
};

// Names are matched by prefix: the shortest match wins, and among equal lengths the newest. With
// "ab" and "abc" defined, "a" runs "ab"; once "ab" is removed, asking for "ab" reaches "abc" and
// types 2. Played keys go in front of the input still waiting, so in the first case the second
// "abc" comes before "d".
TEST_F(FindMacro, MacroTable) {
    const MacroCase cases[] = {
        {"recorded keys play before the rest of the input",
         {""},
         0,
         Record + "abc" + Record + Play + "d",
         {"abcabcd"},
         7},
        {"play stops a recording", {""}, 0, Record + "xy" + Play, {"xyxy"}, 4},
        {"a macro's argument is not typed", {""}, 0, Define + macro("m", "hello"), {""}, 0},
        {"a defined macro runs",
         {""},
         0,
         Define + macro("m", "hello") + "\n" + Exec + "m",
         {"hello"},
         5},
        {"a prefix of names of one length runs the one added last",
         {""},
         0,
         Define + macro("abc", "2") + "\n" + Define + macro("abd", "3") + "\n" + Exec + "a",
         {"3"},
         1},
        {"a prefix runs the shortest name it begins",
         {""},
         0,
         Define + macro("ab", "1") + "\n" + Define + macro("abc", "2") + "\n" + Exec + "a",
         {"1"},
         1},
        {"an empty body removes the macro",
         {""},
         0,
         Define + macro("ab", "1") + "\n" + Define + macro("abc", "2") + "\n" + Define +
             macro("ab", "") + "\n" + Exec + "ab",
         {"2"},
         1},
        {"a doubled dollar stays",
         {""},
         0,
         Define + macro("d", "a$$b") + "\n" + Exec + "d",
         {"a$$b"},
         4},
        {"an unknown name runs nothing",
         {"q"},
         0,
         Define + macro("m", "x") + "\n" + Exec + "z",
         {"q"},
         0},
    };
    for (const MacroCase& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.lines, 0, c.col);
        // Each line of the input is one Edit call: a macro command takes the rest of its input.
        size_t from = 0;
        // The comparison includes the size, so an empty input still makes one call. For "ab\ncd"
        // the calls get 0 to 2 and 3 to 5, and then from is 6 and the loop ends.
        while (from <= c.input.size()) {
            // Without a further newline find() returns npos, which the minimum turns into the end
            // of the input.
            const size_t end = std::min(c.input.find('\n', from), c.input.size());
            edit(c.input.substr(from, end - from));
            from = end + 1;
        }
        EXPECT_EQ(lines(), c.result);
        expectCursor(0, c.colAfter);
    }
}

// The macro's keys are inserted although overwriting is on: "abcd" becomes "xyabcd". The Z typed
// afterwards replaces the a, which gives "xyZbcd" and shows that the mode came back.
TEST_F(FindMacro, OverwriteModeReturnsAfterAMacro) {
    make({"abcd"});
    edit(Over);
    edit(Define + macro("m", "xy"));
    edit(Exec + "m");
    edit("Z");
    EXPECT_EQ(lines(), std::vector<std::string>{"xyZbcd"});
    EXPECT_TRUE(editor->Overwrite());
}

// A macro that runs itself stops at the bound of the pending input; the line stops at the
// longest line with a beep.
TEST_F(FindMacro, AMacroThatRunsItselfEnds) {
    make({""});
    // Each run types one a and then asks for the same macro again, so nothing in the body ends the
    // chain.
    edit(Define + macro("loop", "a" + Exec + "loop"));
    edit(Exec + "loop");
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0], std::string(size_t(CEditor::kLongestLine), 'a'));
    // An empty call does nothing more, so no part of the loop is still pending.
    EXPECT_FALSE(edit(""));
}

TEST_F(FindMacro, PromptFieldsAreAskedFor) {
    make({""});
    // The name between single dollars is a field. It occurs twice, but one Q and one Return are
    // queued, so a single answer fills both places.
    edit(Define + macro("p", "a$x$b$x$c"));
    gui::test::RunDialogsForReal(true);
    gui::test::Type("Q");
    gui::test::Key(gui::VK_RETURN);
    edit(Exec + "p");
    EXPECT_EQ(lines(), std::vector<std::string>{"aQbQc"});
}

TEST_F(FindMacro, NoMacrosToExecuteIsShown) {
    make({"q"});
    // Cancel is chosen because it differs from the default: had no box been shown, the box below
    // would take it and return IDCANCEL.
    gui::QueueMessageBoxAnswer(gui::IDCANCEL);
    edit(Exec + "m");
    // The box took the queued answer: the next one has its default.
    EXPECT_EQ(gui::MessageBox(0, "next", "next", gui::MB_OKCANCEL), gui::IDOK);
    EXPECT_EQ(lines(), std::vector<std::string>{"q"});
}

TEST_F(FindMacro, LibraryFiles) {
    tltest::ScratchDir dir;
    // The working directory belongs to the whole process, so it is kept here and put back at the
    // end. The bare names "lib" and "macrolist.txt" are resolved in it.
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    {
        std::FILE* out = std::fopen("lib.mac", "w");
        // One record uses semicolons around its name, the other 0xFF bytes. The hex escapes end
        // where they should only because l and t are not hex digits; a name beginning with a to f
        // would need a split literal.
        std::fputs(";semi;one\n\xFFlonger\xFFtwo\n", out);
        std::fclose(out);
    }
    make({""});
    // The name has no extension, yet "lib.mac" is read.
    edit(Load + "lib");
    EXPECT_FALSE(std::filesystem::exists("macrolist.txt")) << "written only when debugging";
    edit(Exec + "semi");
    edit(Exec + "longer");
    EXPECT_EQ(lines(), std::vector<std::string>{"onetwo"});

    // Saving adds the extension too, as the load of "saved.mac" below shows; that load also
    // accepts a name that already has it.
    edit(Save + (dir / "saved"));
    // Starts from an empty text, so the "one" expected below cannot be left from the first run.
    make({""});
    edit(Load + (dir / "saved.mac"));
    edit(Exec + "semi");
    EXPECT_EQ(lines(), std::vector<std::string>{"one"});
    std::filesystem::current_path(cwd);
}

}  // namespace findmacro_test

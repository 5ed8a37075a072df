// The editing engine driven through Edit, on a text measured at one pixel a byte: typing,
// moves, line and block editing, characters beyond ASCII, the line limit, block files with
// queued answers, and printing.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "base/config/prefs.h"
#include "platform/gui/commdlg.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/print.h"
#include "platform/gui/testdriver.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"
#include "tests/window/system/apptest.h"
#include "window/editing/caret.h"
#include "window/editing/commands.h"
#include "window/editing/editor.h"
#include "window/system/events/system.h"

namespace editor_test {

// Width equals the number of bytes, so wrap widths in the tables can be counted off the strings. A
// two-byte character is two wide.
int32_t onePixel(const char*, int32_t n) { return n; }

// A command is one byte in the same input string as the typed text, so a whole session of keys is
// written by adding strings together.
std::string k(uint8_t code) { return std::string(1, char(code)); }

const std::string Left = k(ED_LEFTCHAR);
const std::string Right = k(ED_RIGHTCHAR);
const std::string Up = k(ED_UPLINE);
const std::string Down = k(ED_DOWNLINE);
const std::string Split = k(ED_SPLIT);
const std::string Over = k(ED_OVERWRITE);
const std::string Begin = k(ED_MARKBLOCKBEGIN);
const std::string End = k(ED_MARKBLOCKEND);
const std::string E = "\xC3\xA9";          // é in UTF-8
// The leading 0xD8 announces a character's bytes. Without it they would be read as commands: 0xC3,
// the first byte of é, is also one of the codes in the command table's no-op list.
const std::string TypeE = "\xD8\xC3\xA9";  // é as the host hands it over

// Lines count from 1 and columns, in bytes, from 0; the end column is exclusive. A line of 0 means
// that this edge is not set, so a default Block stands for no block at all.
struct Block {
    int32_t begLine = 0, begCol = 0, endLine = 0, endCol = 0;
    bool operator==(const Block&) const = default;
};

// Lets a failed comparison print the two blocks as positions.
std::ostream& operator<<(std::ostream& out, const Block& b) {
    return out << "(" << b.begLine << "," << b.begCol << ")-(" << b.endLine << "," << b.endCol
               << ")";
}

// Each test builds a text with make(), sends keys and commands through edit(), and then compares
// the lines, the cursor and the block. Tests that need dialogs queue their answers before the
// edit() that opens them.
class Engine : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // An answer left in the queue by an earlier test would be taken by the first box of this
        // one.
        gui::ClearMessageBoxAnswers();
    }

    // A text of the lines with the cursor at the display row and column of the first page.
    void make(const std::vector<std::string>& lines, int32_t row = 0, int32_t col = 0,
              bool wrap = false, int32_t wide = 0) {
        text = new CWrapText;
        // The measure and the width are set before the list is handed over, so that they are in
        // place when its lines are divided into display lines.
        text->SetMeasure(onePixel);
        text->SetWide(wide);
        TPtr<CStrList> list = new CStrList;
        for (const std::string& line : lines) list->StrInsert(line.c_str(), atTail);
        list->SetWrap(wrap);
        text->SetList(list);
        editor = new CEditor(nullptr, text, true);
        editor->TopLine(1);
        // Where() takes the column first, while make() and the tables give the row first.
        editor->Where(col, row);
    }

    bool edit(const std::string& input, int32_t page = 20) {
        // Edit works on the buffer in place and leaves a terminator at its start, so it gets a
        // copy and the caller's string stays usable.
        std::string buffer = input;
        const bool changed = editor->Edit(buffer.data(), -1, page);
        EXPECT_EQ(buffer[0], '\0') << "the input is consumed";
        return changed;
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        CStrList* list = text->TheList();
        for (int32_t n = 1; n <= list->Number(); ++n) out.push_back(list->StrItem(n));
        return out;
    }

    Block block() const {
        Block b;
        // GetBlock fills 16-bit columns, which cannot bind to the 32-bit members of Block, so they
        // pass through locals. With no block set, the result compares equal to a default Block.
        int16_t begCol = 0;
        int16_t endCol = 0;
        editor->GetBlock(b.begLine, begCol, b.endLine, endCol);
        b.begCol = begCol;
        b.endCol = endCol;
        return b;
    }

    // The row is a display row counted from 0 at the top of the page, not a line number of the
    // text.
    void expectCursor(int32_t row, int32_t col) {
        EXPECT_EQ(editor->Where()->Y(), row) << "row";
        EXPECT_EQ(editor->Where()->X(), col) << "column";
    }

    TPtr<CWrapText> text;
    TPtr<CEditor> editor;
};

// The starting place, the input and the expected result of one session. Rows that name no block
// expect none to be set afterwards.
struct EngineCase {
    const char* name;
    std::vector<std::string> lines;
    int32_t row, col;
    std::string input;
    std::vector<std::string> after;
    int32_t rowAfter, colAfter;
    Block block = {};
    int32_t wide = 0;  // word wrap at this width when not 0
};

// Every case gets a new text and editor, so overwrite mode, tab mode, marks and a recorded macro
// never carry over. The clipboard does, so a case that pastes copies first.
TEST_F(Engine, CommandTable) {
    const std::string Join = k(ED_JOINLINES);
    const std::string Copy = k(ED_COPYBLOCK);
    const std::string Paste = k(ED_PASTEBLOCK);
    const std::string Delete = k(ED_DELETEBLOCK);
    // A plain backspace stops at column 0; joining with the line before has a code of its own.
    // Over a character beyond ASCII it takes all of the bytes: in "aéb" from column 3 it goes to
    // column 1.
    const std::string Bs = k(ED_BACKSPACE);
    // Sent first, this switches from smart to fixed tabs. A split then no longer copies the
    // indentation: "  abcdef" cut at 5 gives "def" at column 0 where the smart mode gives "  def".
    const std::string Tab = k(ED_TABALIGN);
    const std::string LeftTab = k(ED_LEFTTAB);
    // These codes have to be swallowed without typing anything, moving the cursor or setting a
    // mark.
    std::string noOps;
    for (int c : {0x80, 0x88, 0x8A, 0x8D, 0xB8, 0xBC, 0xC1, 0xC3, 0xC4, 0xCE, 0xD1}) {
        noOps += k(uint8_t(c));
    }
    // clang-format off
    const EngineCase cases[] = {
        {"typing inserts", {"abc"}, 0, 1, "XY", {"aXYbc"}, 0, 3},
        {"typing past the end pads", {"ab"}, 0, 5, "x", {"ab   x"}, 0, 6},
        {"typing drops trailing blanks", {"ab   "}, 0, 2, "x", {"abx"}, 0, 3},
        {"overwrite replaces", {"abc"}, 0, 1, Over + "XY", {"aXY"}, 0, 3},
        {"overwrite at the end extends", {"ab"}, 0, 2, Over + "c", {"abc"}, 0, 3},
        {"split keeps the indentation", {"  abcdef"}, 0, 5, Split, {"  abc", "  def"}, 1, 2},
        {"split at column 0 of an indented line", {"  abc"}, 0, 0, Split, {"", "  abc"}, 1, 0},
        {"split in overwrite on the last line", {"abc"}, 0, 1, Over + Split, {"abc", ""}, 1, 0},
        {"split in overwrite moves down", {"abc", "  de"}, 0, 1, Over + Split, {"abc", "  de"},
         1, 2},
        {"split with fixed tabs", {"  abcdef"}, 0, 5, Tab + Split, {"  abc", "def"}, 1, 0},
        {"join", {"ab  ", "  cd  "}, 0, 0, Join, {"ab cd"}, 0, 0},
        {"join on the last line", {"ab"}, 0, 0, Join, {"ab"}, 0, 0},
        {"delete a character", {"abc"}, 0, 1, k(ED_DELETECHAR), {"ac"}, 0, 1},
        {"backspace", {"abc"}, 0, 2, Bs, {"ac"}, 0, 1},
        {"backspace at column 0", {"ab", "cd"}, 1, 0, Bs, {"ab", "cd"}, 1, 0},
        {"backspace joins at column 0", {"ab", "cd"}, 1, 0, k(ED_BACKSPACEJOIN), {"ab cd"}, 0,
         3},
        {"delete a word", {"abc  def"}, 0, 0, k(ED_DELETEWORD), {"def"}, 0, 0},
        {"delete the word before", {"abc def"}, 0, 7, k(ED_DELETELEFTWORD), {"abc "}, 0, 4},
        {"delete the rest of the line", {"abcdef"}, 0, 2, k(ED_DELETERESTOFLINE), {"ab"}, 0, 2},
        {"delete a line", {"a", "b", "c"}, 1, 1, k(ED_DELETELINE), {"a", "c"}, 1, 0},
        {"delete the last line", {"a", "b"}, 1, 0, k(ED_DELETELINE), {"a"}, 0, 0},
        {"insert a line", {"a", "b"}, 1, 1, k(ED_INSERTLINE), {"a", "", "b"}, 1, 1},
        {"right pads the line", {"ab"}, 0, 2, Right, {"ab "}, 0, 3},
        {"up on the first row", {"a", "b"}, 0, 0, Up, {"a", "b"}, 0, 0},
        {"down on the last line", {"a", "b"}, 1, 0, Down, {"a", "b"}, 1, 0},
        {"top and bottom of the text", {"a", "b", "c"}, 1, 1, k(ED_BOTTOMOFBUFFER), {"a", "b", "c"},
         2, 0},
        {"top of the text", {"a", "b", "c"}, 2, 1, k(ED_TOPOFBUFFER), {"a", "b", "c"}, 0, 0},
        {"right word", {"abc def"}, 0, 0, k(ED_RIGHTWORD), {"abc def"}, 0, 4},
        {"right word at the end of the last line", {"ab"}, 0, 2, k(ED_RIGHTWORD), {"ab"}, 0, 0},
        {"left word", {"ab  cd"}, 0, 5, k(ED_LEFTWORD), {"ab  cd"}, 0, 4},
        {"fixed left tab from 7", {"abcdefghijkl"}, 0, 7, Tab + LeftTab, {"abcdefghijkl"}, 0, 5},
        {"fixed left tab from 12", {"abcdefghijkl"}, 0, 12, Tab + LeftTab, {"abcdefghijkl"}, 0,
         10},
        {"fixed left tab from 3", {"abcdefghijkl"}, 0, 3, Tab + LeftTab, {"abcdefghijkl"}, 0, 1},
        {"smart right tab", {"abc   def", "x"}, 1, 1, k(ED_RIGHTTAB), {"abc   def", "x"}, 1, 6},
        {"end of the line's text", {"ab  "}, 0, 0, k(ED_LASTINLINE), {"ab  "}, 0, 2},
        {"mark and delete a block on one line", {"abcdef"}, 0, 1,
         Begin + Right + Right + End + Delete, {"adef"}, 0, 1},
        {"delete a block over lines", {"abc", "def", "ghi"}, 0, 1,
         Begin + Down + Right + End + Delete, {"af", "ghi"}, 0, 1},
        {"copy and paste", {"abc", "def"}, 0, 0, Begin + Right + Right + End + Copy + Down + Paste,
         {"abc", "deabf"}, 1, 2, {2, 2, 2, 4}},
        {"paste three lines into a line", {"ab", "cd", "ef", "XY"}, 0, 1,
         Begin + Down + Down + End + Copy + Down + Paste,
         {"ab", "cd", "ef", "Xb", "cd", "eY"}, 3, 1, {4, 1, 6, 1}},
        {"typing moves the block", {"abcd"}, 0, 1, Begin + Right + Right + End + Left + Left + "x",
         {"axbcd"}, 0, 2, {1, 2, 1, 4}},
        {"slide right", {"a", "b"}, 0, 0, Begin + Down + Right + End + k(ED_SLIDEBLOCKRIGHT),
         {" a", " b"}, 1, 1, {1, 1, 2, 2}},
        {"slide left", {" a", " b"}, 0, 0,
         Begin + Down + Right + Right + End + k(ED_SLIDEBLOCKLEFT), {"a", "b"}, 1, 2,
         {1, 0, 2, 1}},
        {"the no-op codes", {"ab"}, 0, 1, noOps, {"ab"}, 0, 1},
        {"ignored bytes", {"ab"}, 0, 1, "\x01\x1F\x7F\xD9\xFF", {"ab"}, 0, 1},
        {"a lone character marker", {"ab"}, 0, 0, "\xD8x", {"xab"}, 0, 1},
        {"a marker before half a character", {"ab"}, 0, 0, "\xD8\xC3z", {"zab"}, 0, 1},
        {"typing beyond ASCII", {"ab"}, 0, 1, TypeE, {"a" + E + "b"}, 0, 3},
        {"left over a character", {"a" + E + "b"}, 0, 3, Left, {"a" + E + "b"}, 0, 1},
        {"right over a character", {"a" + E + "b"}, 0, 1, Right, {"a" + E + "b"}, 0, 3},
        {"backspace takes the character", {"a" + E + "b"}, 0, 3, Bs, {"ab"}, 0, 1},
        {"delete takes the character", {"a" + E + "b"}, 0, 1, k(ED_DELETECHAR), {"ab"}, 0, 1},
        {"a column inside a character", {"a" + E + "b"}, 0, 2, "x", {"ax" + E + "b"}, 0, 2},
        {"a character at the end survives typing", {E}, 0, 2, "x", {E + "x"}, 0, 3},
        {"a character at the end survives a split", {"a" + E + "b"}, 0, 3, Split, {"a" + E, "b"},
         1, 0},
        {"a character at the end survives a join", {"a" + E, "b"}, 0, 0, Join, {"a" + E + " b"},
         0, 0},
        {"a recorded character beyond ASCII plays back whole", {""}, 0, 0,
         k(ED_RECORDMACRO) + TypeE + "x" + k(ED_RECORDMACRO) + k(ED_PLAYMACRO),
         {E + "x" + E + "x"}, 0, 6},
        {"a character that does not fit the record is left out whole", {""}, 0, 0,
         k(ED_RECORDMACRO) + std::string(509, 'a') + TypeE + "b" + k(ED_RECORDMACRO) +
             k(ED_PLAYMACRO),
         {std::string(509, 'a') + E + "b" + std::string(509, 'a') + "b"}, 0, 1022},
        {"typing in wrapped text", {"aa bb cc"}, 1, 0, "X", {"aa Xbb cc"}, 1, 1, {}, 6},
        {"split in wrapped text does not indent", {"  aa bb"}, 0, 5, Split, {"  aa", "bb"}, 1, 0,
         {}, 20},
        {"no slide in wrapped text", {" a", " b"}, 0, 0,
         Begin + Down + Right + End + k(ED_SLIDEBLOCKLEFT), {" a", " b"}, 1, 1, {1, 0, 2, 1},
         20},
        {"top of page on a short text", {"a", "b"}, 0, 0, k(ED_TOPOFPAGE), {"a", "b"}, 1, 0},
        {"left at column 0", {"ab"}, 0, 0, Left, {"ab"}, 0, 0},
        {"deleting the block's only line", {"abc", "def"}, 0, 1,
         Begin + Right + End + k(ED_DELETELINE), {"def"}, 0, 0, {1, 0, 1, 0}},
        {"a block above the cursor deleted", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         2, 0, Begin + Down + Down + End + Down + Down + Down + Down + Delete,
         {"1", "2", "5", "6", "7", "8", "9", "10"}, 6, 0},
        {"center with margin 1", {"  ab  "}, 0, 0, k(ED_CENTERJUST), {"ab"}, 0, 0},
        {"right-justify with margin 1", {"  ab  "}, 0, 0, k(ED_RIGHTJUST), {"  ab"}, 0, 0},
        {"insert a line above the block", {"a", "b"}, 1, 0, Begin + Right + End + Up +
         k(ED_INSERTLINE), {"", "a", "b"}, 0, 1, {3, 0, 3, 1}},
        {"join moves the block up", {"ab", "  cd"}, 1, 2, Begin + Right + End + Up +
         k(ED_JOINLINES), {"ab cd"}, 0, 3, {1, 3, 1, 4}},
        {"column 0, then the first word", {"  ab cd"}, 0, 5, k(ED_FIRSTWORD) + k(ED_FIRSTWORD),
         {"  ab cd"}, 0, 2},
    };
    // clang-format on
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A width of 0 also turns wrapping off, so only the rows that give a width run with
        // wrapped text.
        make(c.lines, c.row, c.col, c.wide != 0, c.wide);
        // With the default page of 20 rows every text in the table fits, so the rows compared
        // below are not shifted by scrolling.
        edit(c.input);
        EXPECT_EQ(lines(), c.after);
        expectCursor(c.rowAfter, c.colAfter);
        EXPECT_EQ(block(), c.block);
    }
}

// Keyboard marking: the block runs from its anchor to the cursor. The anchor is the block's
// other end when the cursor stands on one of its ends, else where the cursor stood.
TEST_F(Engine, KeyboardMarkingFollowsTheCursorFromItsAnchor) {
    // The anchor outlives a block that shrinks to nothing. From column 3, one left marks 2 to 3,
    // one right returns to the anchor and leaves no block, and another right marks 3 to 4.
    const std::string MarkLeft = k(ED_MARKLEFTCHAR);
    // Standing on an edge extends the block that is there: with 4 to 5 marked and the cursor at 4,
    // a mark to the left keeps 5 as the anchor and gives 3 to 5. With the cursor away from both
    // edges a new block starts where it stands.
    const std::string MarkRight = k(ED_MARKRIGHTCHAR);
    // This code is a prefix that makes the move after it a marking one. Before typing or deleting
    // it has no effect, and a move that pads the line counts as a change of the text, so it marks
    // nothing either.
    const std::string Along = k(ED_MARKALONG);
    // clang-format off
    const EngineCase cases[] = {
        {"three to the right", {"abcdef"}, 0, 1, MarkRight + MarkRight + MarkRight, {"abcdef"},
         0, 4, {1, 1, 1, 4}},
        {"back towards the anchor", {"abcdef"}, 0, 1, MarkRight + MarkRight + MarkLeft,
         {"abcdef"}, 0, 2, {1, 1, 1, 2}},
        {"back onto the anchor leaves no block", {"abcdef"}, 0, 1, MarkRight + MarkLeft,
         {"abcdef"}, 0, 1},
        {"across the anchor", {"abcdef"}, 0, 3, MarkLeft + MarkRight + MarkRight, {"abcdef"},
         0, 4, {1, 3, 1, 4}},
        {"right across a line's end", {"ab", "cd"}, 0, 1, MarkRight + MarkRight, {"ab", "cd"},
         1, 0, {1, 1, 2, 0}},
        {"left across a line's start", {"ab", "cd"}, 1, 1, MarkLeft + MarkLeft, {"ab", "cd"}, 0,
         2, {1, 2, 2, 1}},
        {"words", {"ab cd ef"}, 0, 0, k(ED_MARKRIGHTWORD) + k(ED_MARKRIGHTWORD), {"ab cd ef"},
         0, 6, {1, 0, 1, 6}},
        {"a word back", {"ab cd ef"}, 0, 8, k(ED_MARKLEFTWORD), {"ab cd ef"}, 0, 6,
         {1, 6, 1, 8}},
        {"along a line down", {"abc", "def"}, 0, 1, Along + Down, {"abc", "def"}, 1, 1,
         {1, 1, 2, 1}},
        {"along to the line's end, then back up", {"abc", "def", "ghi"}, 1, 1,
         Along + k(ED_LASTINLINE) + Along + Up, {"abc", "def", "ghi"}, 0, 3, {1, 3, 2, 1}},
        {"from a block's beginning backwards", {"abcdef"}, 0, 4,
         Begin + Right + End + Left + MarkLeft, {"abcdef"}, 0, 3, {1, 3, 1, 5}},
        {"away from a block starts another", {"abcdef"}, 0, 0,
         Begin + Right + End + Right + Right + MarkRight, {"abcdef"}, 0, 4, {1, 3, 1, 4}},
        {"along before what is no move only types", {"ab"}, 0, 1, Along + "x", {"axb"}, 0, 2},
        {"along before a change of the text changes it unmarked", {"ab"}, 0, 1,
         Along + k(ED_DELETECHAR), {"a"}, 0, 1},
        {"along before a padding move leaves no block", {"ab"}, 0, 2, Along + Right, {"ab "}, 0,
         3},
    };
    // clang-format on
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.lines, c.row, c.col, c.wide != 0, c.wide);
        edit(c.input);
        EXPECT_EQ(lines(), c.after);
        expectCursor(c.rowAfter, c.colAfter);
        EXPECT_EQ(block(), c.block);
    }
    // Keys come one at a time: marking goes on from one Edit call to the next.
    make({"abcdef"}, 0, 0);
    edit(MarkRight + MarkRight);
    edit(MarkRight);
    EXPECT_EQ(block(), (Block{1, 0, 1, 3}));
}

TEST_F(Engine, EmptyInputDoesNothing) {
    make({"ab"}, 0, 1);
    EXPECT_FALSE(edit(""));
    // The result tells whether the text changed, not whether the cursor moved. The move did
    // happen: the next "x" goes in at column 0.
    EXPECT_FALSE(edit(k(ED_LEFTCHAR)));
    EXPECT_TRUE(edit("x"));
    EXPECT_EQ(lines(), std::vector<std::string>{"xab"});
}

TEST_F(Engine, TypingIntoAnEmptyTextMakesALine) {
    // The list has no line at all here, so the first typed character has to create the one it goes
    // into.
    make({});
    EXPECT_TRUE(edit("hi"));
    EXPECT_EQ(lines(), std::vector<std::string>{"hi"});
    expectCursor(0, 2);
}

// A line never grows past the longest line: the edit is refused and nothing changes.
TEST_F(Engine, LongLinesAreRefused) {
    // Exactly as long as a line may be, so one more byte is too many. Two halves of 600 each fit
    // alone but not joined.
    const std::string full(CEditor::kLongestLine, 'a');
    const std::string half(600, 'b');
    struct LimitCase {
        const char* name;
        std::vector<std::string> lines;
        int32_t row, col;
        std::string input;
    };
    // Each input holds exactly one edit that would pass the limit. Typing é after 1022 bytes needs
    // two and would make 1024. The block deletion would bring the two halves together on one line,
    // and the split would put ten blanks before a full line.
    const LimitCase cases[] = {
        {"typing", {full}, 0, CEditor::kLongestLine, "x"},
        {"typing beyond ASCII", {full.substr(1)}, 0, CEditor::kLongestLine - 1, TypeE},
        {"a join", {half, half}, 0, 0, k(ED_JOINLINES)},
        {"a block deletion",
         {half, "x", half},
         0,
         600,
         Begin + Down + Down + k(ED_FIRSTINLINE) + End + k(ED_DELETEBLOCK)},
        {"a slide", {full}, 0, 0, Begin + k(ED_LASTINLINE) + End + k(ED_SLIDEBLOCKRIGHT)},
        {"a split's indentation", {"          x", full}, 1, 0, Split},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.lines, c.row, c.col);
        // The counter runs on through the whole process, so the one beep of a refusal is checked
        // as a difference.
        const uint64_t beeps = gui::test::Beeps();
        edit(c.input);
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(gui::test::Beeps(), beeps + 1);
    }
}

TEST_F(Engine, RightCharStopsAtTheLongestLine) {
    // The cursor stands at the limit, beyond the end of an empty line. Moving right pads the line
    // up to the cursor and no further, and the cursor stays.
    make({""}, 0, CEditor::kLongestLine);
    edit(Right);
    EXPECT_EQ(lines()[0].size(), size_t(CEditor::kLongestLine));
    expectCursor(0, CEditor::kLongestLine);
}

// Moves by display line keep the cursor inside the border while lines remain beyond it.
TEST_F(Engine, MovesScrollByTheBorder) {
    std::vector<std::string> many;
    for (int i = 1; i <= 40; ++i) many.push_back("line " + std::to_string(i));
    make(many);
    for (int i = 0; i < 10; ++i) edit(Down, 10);
    EXPECT_EQ(editor->TopLine(), 5);
    expectCursor(6, 0);
    edit(k(ED_BOTTOMOFBUFFER), 10);
    EXPECT_EQ(editor->TopLine(), 31);
    expectCursor(9, 0);
    edit(k(ED_TOPOFBUFFER), 10);
    EXPECT_EQ(editor->TopLine(), 1);
    expectCursor(0, 0);
    edit(k(ED_DOWNPAGE), 10);
    EXPECT_EQ(editor->TopLine(), 11);
    edit(Up, 10);
    EXPECT_EQ(editor->TopLine(), 7);
    expectCursor(4, 0);
}

// Moves by page and buffer, and edits that rewrap the top row, leave the cursor on the page;
// the first row is a whole display line, so the conversions to raw and back give one place.
TEST_F(Engine, TheCursorStaysOnThePage) {
    const std::string Bottom = k(ED_BOTTOMOFBUFFER);
    const std::string PageDown = k(ED_DOWNPAGE);
    const std::string wrapped = "aa bb cc dd ee ff gg hh ii jj kk ll";
    std::vector<std::string> eleven, fifteen, forty;
    for (int i = 1; i <= 40; ++i) {
        const std::string line = "line " + std::to_string(i);
        // Eleven lines are one more than the page of 10 used with them. Fifteen end in the middle
        // of the second page, where a page down has to stop on the last line: top 11, row 4.
        if (i <= 11) eleven.push_back(line);
        if (i <= 15) fifteen.push_back(line);
        forty.push_back(line);
    }
    struct PageCase {
        const char* name;
        std::vector<std::string> lines;
        int32_t wide;  // word wrap at this width when not 0
        int32_t page, top, row, col;
        std::string input;
        int32_t topAfter, rowAfter, colAfter;
        std::vector<std::string> after = {};  // empty: the lines as they were
    };
    // clang-format off
    const PageCase cases[] = {
        {"bottom of a text one line longer than the page", eleven, 0, 10, 1, 0, 0, Bottom,
         2, 9, 0},
        {"bottom of a text as long as the page", {eleven.begin(), eleven.end() - 1}, 0, 10, 1, 0,
         0, Bottom, 1, 9, 0},
        {"bottom of a long text", forty, 0, 10, 1, 0, 0, Bottom, 31, 9, 0},
        {"bottom of a short text", {"a", "b", "c"}, 0, 10, 1, 1, 1, Bottom, 1, 2, 0},
        {"page down onto a line one below the page", eleven, 0, 10, 1, 3, 0, PageDown, 2, 9, 0},
        {"page down keeps the row and column", forty, 0, 10, 1, 3, 2, PageDown, 11, 3, 2},
        {"page down past the end of the text", fifteen, 0, 10, 1, 7, 2, PageDown, 11, 4, 0},
        {"bottom of wrapped text", {wrapped}, 3, 10, 1, 0, 0, Bottom, 3, 9, 0},
        {"page down in wrapped text", {wrapped}, 3, 10, 1, 0, 0, PageDown, 11, 0, 0},
        {"page down onto the last page of wrapped text", {wrapped}, 3, 10, 2, 0, 0, PageDown, 3, 9,
         0},
        {"bottom of wrapped text, then typing", {wrapped}, 3, 10, 1, 0, 0, Bottom + "XY", 4, 9, 0,
         {"aa bb cc dd ee ff gg hh ii jj kk XYll"}},
        {"page down keeps the display row in wrapped text",
         {"aa bb cc dd ee ff", "gg hh ii jj kk ll", "mm nn oo pp qq rr"}, 3, 5, 1, 2, 1, PageDown,
         6, 2, 1},
        {"the top row's line rewraps", {"a bb cc"}, 4, 10, 2, 0, 0, k(ED_BACKSPACE) + "X", 1, 0, 2,
         {"aXbb cc"}},
        {"a row below the page", forty, 0, 10, 1, 14, 1, Right, 6, 9, 2},
        {"a row above the page", forty, 0, 10, 20, -3, 1, Right, 17, 0, 2},
    };
    // clang-format on
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.lines, c.row, c.col, c.wide != 0, c.wide);
        editor->TopLine(c.top);
        edit(c.input, c.page);
        EXPECT_EQ(lines(), c.after.empty() ? c.lines : c.after);
        EXPECT_EQ(editor->TopLine(), c.topAfter) << "top line";
        expectCursor(c.rowAfter, c.colAfter);
    }
}

// A host may place the cursor left of the text or off the page: commands then act at the
// nearest place in the text instead of failing.
TEST_F(Engine, APlaceOffTheTextIsTakenAsTheNearestPlace) {
    // Rows and columns may be negative or beyond the text. Row 7 of a two-line text counts as row
    // 1, so "x" typed at column 1 gives "dxef" and leaves the cursor at column 2.
    struct PlaceCase {
        const char* name;
        int32_t row, col;
        std::string input;
        std::vector<std::string> after;
        int32_t rowAfter, colAfter;
    };
    // clang-format off
    const PlaceCase cases[] = {
        {"typing left of the text", 0, -1, "x", {"xabc", "def"}, 0, 1},
        {"deleting the rest of the line left of the text", 1, -4, k(ED_DELETERESTOFLINE),
         {"abc", ""}, 1, 0},
        {"typing above the text", -3, 1, "x", {"xabc", "def"}, 0, 1},
        {"typing below the text", 7, 1, "x", {"abc", "dxef"}, 1, 2},
    };
    // clang-format on
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        make({"abc", "def"}, c.row, c.col);
        edit(c.input);
        EXPECT_EQ(lines(), c.after);
        expectCursor(c.rowAfter, c.colAfter);
    }
}

// Typing over text leaves the block where it was, inside the new character: its edges go to
// character starts before a block command cuts or copies, so no character is cut in two.
TEST_F(Engine, BlockEdgesStandOnCharacterStarts) {
    // Goes back one character, types é over it and returns to its start. A mark at column 1 of
    // "ab" then lies in the middle of the two bytes of é, since only columns 0 and 2 start a
    // character.
    const std::string TypeOverE = Left + Over + TypeE + Left;
    const std::string Copy = k(ED_COPYBLOCK);
    const std::string Delete = k(ED_DELETEBLOCK);
    struct SnapCase {
        const char* name;
        std::string input;
        std::vector<std::string> after;
        Block block;
        // The first row ends with both edges at column 0, so nothing is deleted and the clipboard
        // keeps its "-". The copy of such an empty block does reach the clipboard, and empties it.
        std::string copied;  // the clipboard's first line after the input
    };
    // clang-format off
    const SnapCase cases[] = {
        {"a deletion", End + TypeOverE + Begin + Delete, {E + "b"}, {}, "-"},
        {"a copy", End + TypeOverE + Begin + Copy, {E + "b"}, {1, 0, 1, 0}, ""},
        {"the end mark alone", End + TypeOverE, {E + "b"}, {0, 0, 1, 0}, "-"},
        {"an edge on a character start stays", Right + End + Left + TypeOverE + Begin + Copy,
         {E + "b"}, {1, 0, 1, 2}, E},
        {"typing over ASCII leaves the block", End + Left + Over + "x" + Left + Begin + Copy,
         {"xb"}, {1, 0, 1, 1}, "x"},
    };
    // clang-format on
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        CClipboard* clip = CSystem::GetInstance()->Clipboard();
        // A mark of the test's own, which shows afterwards whether the command wrote to the
        // clipboard at all.
        clip->PutClipboard("-");
        make({"ab"}, 0, 1);
        edit(c.input);
        EXPECT_EQ(lines(), c.after);
        EXPECT_EQ(block(), c.block);
        TPtr<CStrList> copied = clip->GetClipboard();
        EXPECT_EQ(copied->IsEmpty() ? std::string() : copied->StrItem(1), c.copied);
    }
}

// A paste that would make a line too long cuts it instead, as the clipboard cuts its own lines:
// from 512 bytes on at a blank, which goes, else after 1023; nothing is refused and every
// pasted byte is kept.
TEST_F(Engine, APasteThatWouldMakeALongLineCutsIt) {
    const std::string half(600, 'b');
    make({half, "c"}, 0, 0);
    const uint64_t beeps = gui::test::Beeps();
    // The block is copied and pasted at its own end, column 600, which would make one line of 1200
    // bytes. Without a blank to cut at, 1023 stay and 177 go to a new line, where the block ends.
    edit(Begin + k(ED_LASTINLINE) + End + k(ED_COPYBLOCK) + k(ED_PASTEBLOCK));
    EXPECT_EQ(gui::test::Beeps(), beeps);
    EXPECT_EQ(lines(), (std::vector<std::string>{std::string(1023, 'b'), std::string(177, 'b'),
                                                 "c"}));
    EXPECT_EQ(block(), (Block{1, 600, 2, 177}));
    expectCursor(0, 600);
    EXPECT_FALSE(editor->LineFull());

    // A head past 512 bytes ends at its blank; the cursor goes with the pasted text's start.
    CSystem::GetInstance()->Clipboard()->PutClipboard(std::string(500, 'y').c_str());
    // The cursor is at the end of 605 bytes and 500 more come. The cut falls on the blank at 600,
    // which is dropped, so "tail" starts the next line and the pasted text begins there at column
    // 4.
    make({std::string(600, 'h') + " tail"}, 0, 605);
    edit(k(ED_PASTEBLOCK));
    EXPECT_EQ(lines(), (std::vector<std::string>{std::string(600, 'h'),
                                                 "tail" + std::string(500, 'y')}));
    EXPECT_EQ(block(), (Block{2, 4, 2, 504}));
    expectCursor(1, 4);
}

// An edit refused for a line's length says so until the next Edit call.
TEST_F(Engine, ARefusedLongLineIsNoted) {
    make({std::string(CEditor::kLongestLine, 'a')}, 0, CEditor::kLongestLine);
    edit("x");
    EXPECT_TRUE(editor->LineFull());
    EXPECT_EQ(CEditor::LineFullNote(), "a line holds at most 1023 characters");
    // The move has nothing to do with the refused edit; it only shows that a later call clears the
    // note.
    edit(Left);
    EXPECT_FALSE(editor->LineFull());
}

// A clipboard line longer than a line of the text is read in parts that end between
// characters, so a paste keeps every character whole.
TEST_F(Engine, APasteOfALongClipboardLineKeepsItsCharacters) {
    // One byte short of the limit, so the two bytes of é would lie across it. The first part
    // therefore ends before é, which opens the second line, and the block ends there at column 3:
    // two bytes for é and one for "b".
    const std::string head(CEditor::kLongestLine - 1, 'x');
    CSystem::GetInstance()->Clipboard()->PutClipboard((head + E + "b").c_str());
    make({""});
    edit(k(ED_PASTEBLOCK));
    EXPECT_EQ(lines(), (std::vector<std::string>{head, E + "b"}));
    EXPECT_EQ(block(), (Block{1, 0, 2, 3}));
}

// Nothing reads the position records that moves leave: the list keeps only the newest.
TEST_F(Engine, TheUndoListIsCapped) {
    make({"a", "b"});
    // Each call makes two moves, so the loop leaves far more records than the list may hold.
    for (int i = 0; i < 3 * CEditor::kUndoDepth; ++i) edit(Down + Up);
    EXPECT_EQ(editor->UndoDepth(), CEditor::kUndoDepth);
    editor->Reset();
    EXPECT_EQ(editor->UndoDepth(), 0);
}

TEST_F(Engine, ResetKeepsTheTopLineAndClearsTheBlock) {
    std::vector<std::string> many(30, "x");
    make(many);
    // Twelve lines down do not fit a page of 10, so the top has to move, and the mark gives Reset
    // something to clear.
    edit(std::string(12, char(ED_DOWNLINE)) + Begin, 10);
    const int32_t top = editor->TopLine();
    EXPECT_GT(top, 1);
    editor->Reset();
    EXPECT_EQ(editor->TopLine(), top);
    EXPECT_EQ(block(), Block{});
    editor->SetBlock(0, 0, 0, 0);
    int32_t begLine = 0;
    int32_t endLine = 0;
    int16_t begCol = 0;
    int16_t endCol = 0;
    EXPECT_FALSE(editor->GetBlock(begLine, begCol, endLine, endCol));
    editor->SetBlock(0, 0, 2, 1);
    EXPECT_TRUE(editor->GetBlock(begLine, begCol, endLine, endCol));
}

// Random input with word wrap on. After every Edit call the engine's rules hold: no line
// longer than the limit, whole UTF-8 characters (the input only types whole ones), segments
// that tile every line on character starts, display lines numbered in order, the cursor on
// the page and the block's edges on character starts. Fixed seeds: every run is the same.
class RandomInput : public Engine {
protected:
    // A whole UTF-8 character at text[at], as the editor reads one; its length, 0 if none.
    static size_t wholeAt(const std::string& text, size_t at) {
        // Reads relative to the character's start. The caller passes a position inside the text,
        // so the lead byte exists.
        const auto byte = [&](size_t i) { return uint8_t(text[at + i]); };
        const uint8_t lead = byte(0);
        if (lead < 0x80) return 1;
        size_t length = 0;
        // The range allowed for the second byte. It is narrowed below for the leads whose full
        // range would include overlong forms, surrogates or values above U+10FFFF.
        uint8_t low = 0x80, high = 0xBF;
        // 0xC0 and 0xC1 are left out, because they could only begin an overlong form of an ASCII
        // character. Together with the other bytes outside the ranges they end in the 0 below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return 0;
        }
        // The length is checked first, so the second byte is looked at only when the whole
        // character lies within the text.
        if (at + length > text.size() || byte(1) < low || byte(1) > high) return 0;
        for (size_t i = 2; i < length; ++i) {
            if ((byte(i) & 0xC0) != 0x80) return 0;
        }
        return length;
    }
    static bool inside(const std::string& text, int32_t col) {
        // True when the column points at a continuation byte. Column 0 and the end of the text are
        // proper places for a cursor or an edge and never count as inside.
        return col > 0 && col < int32_t(text.size()) && (uint8_t(text[size_t(col)]) & 0xC0) == 0x80;
    }

    ::testing::AssertionResult lineHolds(const CWrapItem& item, int32_t number) {
        const std::string line = item.GetStringPtr();
        if (line.size() > size_t(CEditor::kLongestLine))
            return ::testing::AssertionFailure() << "line " << number << " is too long";
        // Steps from one whole character to the next. A byte that starts none stops the walk at
        // once, so n is never 0 when it is added.
        for (size_t at = 0; at < line.size();) {
            const size_t n = wholeAt(line, at);
            if (n == 0) return ::testing::AssertionFailure() << "line " << number << " byte " << at;
            at += n;
        }
        // The start of the segment being looked at, as the sum of the lengths before it. It must
        // fall on a character start, and after the last segment the sum must equal the line's
        // length, so no byte is left out or counted twice.
        int32_t covered = 0;
        for (int32_t k = 0; k <= item.LastSeg(); ++k) {
            if (inside(line, covered))
                return ::testing::AssertionFailure() << "segment " << k << " of line " << number;
            covered += item.SegLen(k);
        }
        if (covered != int32_t(line.size()))
            return ::testing::AssertionFailure() << "segments of line " << number << " cover "
                                                 << covered << " of " << line.size();
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult rulesHold(int32_t page) {
        CStrList* list = text->TheList();
        // The number the next line should carry. A line is numbered by its first display line: if
        // the first one wraps into three segments, the second has to carry 4.
        int32_t display = 1;
        int32_t number = 1;
        for (CItem* p = list->HeadRaw(); p; p = p->NextRaw(), ++number) {
            const auto& item = *static_cast<CWrapItem*>(p);
            if (::testing::AssertionResult held = lineHolds(item, number); !held) return held;
            if (item.LineNr() != display)
                return ::testing::AssertionFailure()
                       << "line " << number << " numbered " << item.LineNr() << ", not " << display;
            display += item.LastSeg() + 1;
        }
        // After the loop the counter is one past the last display line. An empty list is left out,
        // as it has no numbered line to compare with.
        if (!list->IsEmpty() && text->GetLineNr() != display - 1)
            return ::testing::AssertionFailure() << "display line count " << text->GetLineNr();
        const int32_t row = editor->Where()->Y();
        if (row < 0 || row >= page || editor->Where()->X() < 0)
            return ::testing::AssertionFailure()
                   << "cursor at row " << row << ", column " << editor->Where()->X();
        const Block b = block();
        for (const auto& [line, col] : {std::pair{b.begLine, b.begCol}, {b.endLine, b.endCol}}) {
            if (line >= 1 && line <= list->Number() && inside(list->StrItem(line), col))
                return ::testing::AssertionFailure() << "block edge inside a character";
        }
        return ::testing::AssertionSuccess();
    }
};

// The expected text is not known here, only the rules that must hold after each call. The codes
// for going to a line, for reading and writing block files and for printing are not in the list,
// because they open dialogs.
TEST_F(RandomInput, WithWordWrapTheEngineKeepsItsRules) {
    // clang-format off
    const uint8_t commands[] = {
        ED_TABALIGN,        ED_OVERWRITE,        ED_TOPOFBUFFER,      ED_BOTTOMOFBUFFER,
        ED_UPPAGE,          ED_DOWNPAGE,         ED_TOPOFPAGE,        ED_BOTTOMOFPAGE,
        ED_UPLINE,          ED_DOWNLINE,         ED_SCROLLUP,         ED_SCROLLDOWN,
        ED_FIRSTINLINE,     ED_LASTINLINE,       ED_LEFTTAB,          ED_RIGHTTAB,
        ED_LEFTWORD,        ED_RIGHTWORD,        ED_LEFTCHAR,         ED_RIGHTCHAR,
        ED_MARKBLOCKBEGIN,  ED_MARKBLOCKEND,     ED_JUMPBLOCKBEGIN,   ED_JUMPBLOCKEND,
        ED_COPYBLOCK,       ED_PASTEBLOCK,       ED_DELETEBLOCK,      ED_REPEATFIND,
        ED_JOINLINES,       ED_DELETELINE,       ED_DELETERESTOFLINE, ED_DELETEWORD,
        ED_BACKSPACE,       ED_DELETECHAR,       ED_INSERTLINE,       ED_SPLIT,
        ED_LEFTJUST,        ED_CENTERJUST,       ED_RIGHTJUST,        ED_SAVELIST,
        ED_FIRSTWORD,       ED_BACKSPACEJOIN,    ED_DELETEANDJOIN,    ED_DELETELEFTWORD,
        ED_LEFTCHARWRAP,    ED_RIGHTCHARWRAP,    ED_RECORDMACRO,      ED_PLAYMACRO,
        ED_SLIDEBLOCKLEFT,  ED_SLIDEBLOCKRIGHT,  0x01,                0xFF,
    };
    // clang-format on
    const std::string characters[] = {E, "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};  // é € and a face
    // Blanks are more than half of the letters, so words stay short and the wrapping changes
    // often.
    const std::string letters = "abcd     ";
    // A line a few bytes short of the limit, so that edits meet it.
    std::string nearlyFull;
    while (nearlyFull.size() < size_t(CEditor::kLongestLine) - 12) nearlyFull += "word " + E + " ";
    for (const int32_t wide : {3, 7, 12, 40}) {
        for (const uint32_t seed : {1u, 2u}) {
            SCOPED_TRACE("width " + std::to_string(wide) + ", seed " + std::to_string(seed));
            // Each width and seed has a generator of its own, so one combination can be repeated
            // alone with the same input.
            std::mt19937 random(seed * 100 + uint32_t(wide));
            const auto below = [&](size_t n) { return size_t(random() % n); };
            const int32_t page = int32_t(1 + below(12));
            // The clipboard outlives the editor. Without this a paste would depend on what the
            // combination before had copied.
            CSystem::GetInstance()->Clipboard()->ClearClipboard();
            make({"aa bb cc dd ee ff gg hh ii jj kk ll", nearlyFull, E + E + " " + E + "x", ""}, 0,
                 0, true, wide);
            // Gives the repeated find something to look for; the first line of the text holds
            // "bb".
            editor->SetFindArg("b");
            for (int32_t sent = 0; sent < 3000;) {
                std::string input;
                for (size_t units = 1 + below(12); units > 0; --units) {
                    // Out of 100 units about 50 are letters or blanks, 12 are characters beyond
                    // ASCII and 38 are commands.
                    const size_t kind = below(100);
                    if (kind < 50) {
                        input += letters[below(letters.size())];
                    } else if (kind < 62) {
                        // The marker is put before the character, so its bytes are typed as one
                        // and not taken for commands.
                        input += char(ED_UTF8) + characters[below(3)];
                    } else {
                        input += char(commands[below(sizeof commands)]);
                    }
                }
                // Now and then the host places the cursor, as a click does.
                if (below(20) == 0) {
                    // Columns run from -2 to 27 and rows from -2 to one past the first row below
                    // the page, so some places lie off the text on each side.
                    editor->Where(int32_t(below(30)) - 2, int32_t(below(size_t(page) + 4)) - 2);
                }
                sent += int32_t(input.size());
                edit(input, page);
                // Stops at the first broken rule, since the calls after it would work on a text
                // that is already wrong. The byte count tells how far the input had come.
                ASSERT_TRUE(rulesHold(page)) << "after " << sent << " bytes";
            }
        }
    }
}

// The dialog is answered where nobody can answer it: Ok, with the value the entry remembers.
class GoToLine : public Engine {
protected:
    void SetUp() override {
        Engine::SetUp();
        const std::string file = dir / "prefs.kpf";
        // The remembered values live in the preferences, so they must be loaded before answer()
        // stores one. An empty document in a scratch folder keeps them apart from the user's.
        tltest::WriteText(file, "<?xml version=\"1.0\"?>\n<preferences></preferences>\n");
        ASSERT_TRUE(CPreferences::CreateInstance());
        ASSERT_TRUE(CPreferences::GetInstance()->Load(file.c_str()));
    }
    void TearDown() override {
        CPreferences::DeleteInstance();
        Engine::TearDown();
    }
    void answer(const char* line) {
        // The value is stored under the key that the editor's dialog reads, and so becomes what
        // its entry holds when it is answered with Ok.
        TPtr<CRecall> recall = new CRecall(CEditor::kRecallKey);
        recall->Value("Line number", line);
    }
    tltest::ScratchDir dir;
};

TEST_F(GoToLine, MovesOnlyToALineOfTheText) {
    std::vector<std::string> many;
    for (int i = 1; i <= 30; ++i) many.push_back("line " + std::to_string(i));
    const struct {
        const char* typed;
        bool cancel;
        int32_t top, row;
    } cases[] = {
        {"3", false, 1, 2},  {"25", false, 21, 4}, {"30", false, 26, 4}, {"0", false, 1, 1},
        {"-4", false, 1, 1}, {"abc", false, 1, 1}, {"31", false, 1, 1},  {"3", true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        make(many, 1, 2);
        answer(c.typed);
        // Only Cancel has to be queued; an unanswered dialog takes Ok.
        if (c.cancel) gui::QueueMessageBoxAnswer(gui::IDCANCEL);
        edit(k(ED_GOTOLINE), 10);
        EXPECT_EQ(editor->TopLine(), c.top);
        // A jump goes to column 0, while a refused one keeps column 2. Top 1 with row 1 is the
        // starting place, and no accepted number in the table leads there.
        expectCursor(c.row, c.top == 1 && c.row == 1 ? 2 : 0);
    }
}

TEST_F(Engine, GoToLineWithWrapOnOnlyTells) {
    make({"a", "b", "c"}, 0, 0, true, 10);
    text->Wrap(true);
    // Answers the box that the command shows in place of the entry dialog while the text is
    // wrapped.
    gui::QueueMessageBoxAnswer(gui::IDOK);
    edit(k(ED_GOTOLINE));
    expectCursor(0, 0);
}

// Block files: the name comes from the file dialog, an existing file asks what to do.
class BlockFiles : public Engine {
protected:
    void SetUp() override {
        Engine::SetUp();
        make({"one", "two", "three"});
        edit(Begin + Down + Right + Right + Right + End);
    }
    std::string file(const std::string& name) { return dir / name; }
    tltest::ScratchDir dir;
};

TEST_F(BlockFiles, WriteAnswersCancelReplaceAppend) {
    const std::string path = file("block.txt");
    struct WriteCase {
        const char* name;
        int32_t answer;
        std::string expected;
    };
    // Ok stands for replacing and Yes for appending. Written lines end in CR LF, while the bytes
    // already in the file stay as they are, so the appended file has both kinds of line end.
    const WriteCase cases[] = {
        {"Cancel leaves the file", gui::IDCANCEL, "old\n"},
        {"Replace writes the block", gui::IDOK, "one\r\ntwo\r\n"},
        {"Append adds the block", gui::IDYES, "old\none\r\ntwo\r\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is made anew for each case, because the one before may have replaced or
        // extended it.
        tltest::WriteText(path, "old\n");
        gui::QueueFileAnswer(path);
        gui::QueueMessageBoxAnswer(c.answer);
        edit(k(ED_WRITEBLOCK));
        EXPECT_EQ(tltest::ReadText(path), c.expected);
    }
}

TEST_F(BlockFiles, WriteMakesANewFile) {
    const std::string path = file("new.txt");
    // No answer is queued for a box, since the question of what to do comes only for a file that
    // exists.
    gui::QueueFileAnswer(path);
    edit(k(ED_WRITEBLOCK));
    EXPECT_EQ(tltest::ReadText(path), "one\r\ntwo\r\n");
}

// A full disk is reported in a box; the text stays as it was.
TEST_F(BlockFiles, AWriteFailureIsReported) {
    const std::string path = file("full.txt");
    gui::QueueFileAnswer(path);
    gui::QueueMessageBoxAnswer(gui::IDCANCEL);
    {
        // The fault lasts only for this scope, so that the checks after it run with writes working
        // again.
        tltest::SyscallFault<&os::Syscalls::write> disk;
        disk.FailFrom(1, ENOSPC);
        edit(k(ED_WRITEBLOCK));
    }
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two", "three"}));
    // The report took the queued answer: the next box has its default.
    EXPECT_EQ(gui::MessageBox(0, "next", "next", gui::MB_OKCANCEL), gui::IDOK);
}

TEST_F(BlockFiles, ReadInsertsAtTheCursorAndMarksTheBlock) {
    const std::string path = file("in.txt");
    tltest::WriteText(path, "X\nYY\n");
    // The cursor stands two columns beyond the end of "def", so the line is padded with two blanks
    // before "X" goes in at column 5. The block covers just what was read, up to column 2 of the
    // new line "YY".
    make({"abc", "def"}, 1, 5);
    gui::QueueFileAnswer(path);
    EXPECT_TRUE(edit(k(ED_READBLOCK)));
    EXPECT_EQ(lines(), (std::vector<std::string>{"abc", "def  X", "YY"}));
    EXPECT_EQ(block(), (Block{2, 5, 3, 2}));
    EXPECT_TRUE(editor->BlockCopied());
}

TEST_F(BlockFiles, ReadSplitsLongFileLines) {
    const std::string path = file("long.txt");
    // The line has no blank to break at, so it is cut at the limit: 1023 bytes on the first line
    // and the other 477 on the second.
    tltest::WriteText(path, std::string(1500, 'q') + "\n");
    make({""});
    gui::QueueFileAnswer(path);
    edit(k(ED_READBLOCK));
    // Has to hold before the lines are indexed below.
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(lines()[0].size(), size_t(CEditor::kLongestLine));
    EXPECT_EQ(lines()[1].size(), 1500u - CEditor::kLongestLine);
}

TEST_F(BlockFiles, ReadOfAMissingFileTells) {
    gui::QueueFileAnswer(file("missing.txt"));
    gui::QueueMessageBoxAnswer(gui::IDOK);
    // Nothing was read, so the call reports no change; the queued Ok closes the box that tells of
    // it.
    EXPECT_FALSE(edit(k(ED_READBLOCK)));
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(Engine, PrintListWritesEveryDisplayLine) {
    tltest::ScratchDir dir;
    // Sends the printed document to a folder that goes away with the test. The variable belongs to
    // the whole process, so it is removed again right after printing, before a check can fail.
    setenv("TOLVANE_PRINT_FOLDER", dir.Path().c_str(), 1);
    gui::ClearPrintAnswers();
    // An answer with its default values accepts the print dialog as it stands.
    gui::QueuePrintAnswer(gui::PrintAnswer{});
    make({"first line", "second line", "third"});
    edit(k(ED_PRINTLIST));
    unsetenv("TOLVANE_PRINT_FOLDER");
    // The page is turned back into text, so the check covers what was really printed: all three
    // lines, in order and with nothing between them.
    const std::string out =
        tltest::CommandOutput("pdftotext '" + (dir / "Printing the list.pdf") + "' -");
    EXPECT_NE(out.find("first line\nsecond line\nthird"), std::string::npos) << out;
}

}  // namespace editor_test

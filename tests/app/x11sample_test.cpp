// A user works in the sample book: adds a topic through its popup and dialog, stores a name
// through the sample's form, edits a topic's text with the keys of the sample's key table,
// saves it through the text window's menu and reopens it, opens a second book through the tree
// window's menu, double-clicks every row of the start topic while another window is active,
// and closes the windows; the program ends with status 0, and the book holds what was done.
// The ways out keep a changed text: a quit while its closing question is up, Cancel on the
// program's end however it was asked for, and a second book's tree closed over a changed text.
// A window closed while its question or a dialog over it is up leaves the answer to decide,
// and a tree closed meanwhile waits for it. The keys go where the last click went; after the
// wheel the caret blinks on its own line.
#include <gtest/gtest.h>

#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/book/findlist.h"
#include "base/book/localbook.h"
#include "base/book/manifest.h"
#include "base/core/factory.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"

// Xlib's macros come last.
#include "tests/app/x11app.h"

namespace {

using namespace x11app;

// Where a menu bar's first title's text begins, in a window's picture, and the widest gap
// between the letters of a title.
constexpr int kMenuBarLeft = 4;
constexpr int kWordGap = 6;
// The text of a window with a vertical scroll bar ends left of it.
constexpr int kScrollBarWide = 20;
// A tree's labels, right of its expand boxes and lines and left of its scroll bar.
constexpr int kTreeLeft = 24;
constexpr int kTreeRight = 40;
// A popup's frame.
constexpr int kFrame = 3;
// A message box's text begins right of its icon.
constexpr int kQuestionText = 60;
// A text window's line.
constexpr int kLineHigh = 16;

// Runs of dark columns in the rows of a band: the words of a menu bar.
std::vector<std::pair<int, int>> wordsInBand(const gui::test::Pixels& pixels, int top, int bottom) {
    std::vector<std::pair<int, int>> words;
    // Light columns since the last dark one: more than a letter's gap begins a word.
    int gap = kWordGap + 1;
    for (int x = kMenuBarLeft; x < pixels.width; ++x) {
        bool any = false;
        for (int y = top; y < bottom && y < pixels.height; ++y) any = any || dark(pixels.At(x, y));
        if (!any) {
            ++gap;
            continue;
        }
        if (gap > kWordGap) words.emplace_back(x, x);
        words.back().second = x;
        gap = 0;
    }
    return words;
}

std::vector<std::string> bodyOf(TPtr<CBook> book, TPtr<CRef> ref);

// The user's session: the program on the sample, a second book beside it, and what the user
// sees.
class Working : public X11Environment {
protected:
    void SetUp() override {
        X11Environment::SetUp();
        if (IsSkipped()) return;
        d = display.get();
        for (const char* extension : {".tov", ".ndx"}) {
            std::filesystem::copy_file(tree.work + "/sample" + extension,
                                       tree.work + "/second" + extension);
        }
    }

    // The window of the title, once it shows the wanted number of lines of text below its menu
    // bar; its picture and lines stay in shown and lines.
    bool painted(const std::string& title, size_t wanted, int leftMargin = 0,
                 int rightMargin = kScrollBarWide) {
        return WaitFor([&] {
            if (!findShown(d, title, window)) return false;
            shown = grab(d, window.id, window.width, window.height);
            lines = textLines(shown, leftMargin, window.width - rightMargin, kMenuBarHigh);
            return paintedText(lines, wanted);
        });
    }
    // A window that shows no title, other than those before, with the lines of a popup or a
    // pulldown's items; not a row's tip, one line high.
    bool popupShown(const std::vector<aShown>& before, size_t items) {
        return WaitFor([&] {
            for (const aShown& other : shownWindows(d)) {
                if (!other.name.empty() || knows(before, other.id) || tip(other)) continue;
                window = other;
                shown = grab(d, other.id, other.width, other.height);
                lines = insideFrame(shown);
                if (framed(shown) && paintedText(lines, items) && lines.size() == items)
                    return true;
            }
            return false;
        });
    }
    // The lines of a framed window's picture, inside the frame: its dark edges run along
    // every row and every column.
    static std::vector<aTextLine> insideFrame(const gui::test::Pixels& pixels) {
        std::vector<aTextLine> inside;
        for (const aTextLine& line : textLines(pixels, kFrame, pixels.width - kFrame)) {
            if (line.top >= kFrame && line.bottom < pixels.height - kFrame) inside.push_back(line);
        }
        return inside;
    }
    // Painted by the program: a popup's right and bottom edges are black. A window mapped but
    // not painted yet shows what lies under it, which may hold as many lines.
    static bool framed(const gui::test::Pixels& pixels) {
        if (pixels.width < 1 || pixels.height < 1) return false;
        for (int32_t y = 0; y < pixels.height; ++y) {
            if ((pixels.At(pixels.width - 1, y) & 0xFFFFFF) != 0) return false;
        }
        for (int32_t x = 0; x < pixels.width; ++x) {
            if ((pixels.At(x, pixels.height - 1) & 0xFFFFFF) != 0) return false;
        }
        return true;
    }
    static bool tip(const aShown& window) { return window.name.empty() && window.height < 40; }
    static bool knows(const std::vector<aShown>& windows, ::Window id) {
        for (const aShown& one : windows) {
            if (one.id == id) return true;
        }
        return false;
    }
    bool gone(::Window id) {
        return WaitFor([&] { return !knows(shownWindows(d), id); });
    }
    bool titled(const std::string& title) {
        return WaitFor([&] { return findShown(d, title, window); });
    }
    // The pointer over the window, off the tree's rows: their tips go, and keys come to the
    // window (without a window manager the keys go where the pointer is).
    bool pointInto(const aShown& into) {
        XTestFakeMotionEvent(d, -1, into.x + into.width / 2, into.y + into.height / 2, CurrentTime);
        XFlush(d);
        return WaitFor([&] {
            for (const aShown& other : shownWindows(d)) {
                if (tip(other)) return false;
            }
            return true;
        });
    }

    // Clicks the line of the window's picture.
    void clickLine(const aShown& on, const aTextLine& line, int times, unsigned button = 1) {
        click(d, on.x + line.CenterX(), on.y + line.CenterY(), times, button);
    }
    // The item of a menu bar's pulldown of so many items: the title's place found in the bar,
    // the item by its line in the pulldown.
    void chooseFromBar(const std::string& title, size_t menu, size_t item, size_t items) {
        ASSERT_TRUE(painted(title, 0)) << names(d);
        const aShown bar = window;
        const auto words = wordsInBand(shown, 0, kMenuBarHigh);
        ASSERT_GT(words.size(), menu);
        ASSERT_TRUE(pointInto(bar)) << names(d);
        const std::vector<aShown> before = shownWindows(d);
        click(d, bar.x + (words[menu].first + words[menu].second) / 2, bar.y + kMenuBarHigh / 2, 1);
        ASSERT_TRUE(popupShown(before, items)) << names(d);
        clickLine(window, lines[item], 1);
        ASSERT_TRUE(gone(window.id));
    }
    // Types into the window of the title once it shows the wanted lines of text.
    void typeInto(const std::string& title, size_t wanted, const std::string& text) {
        ASSERT_TRUE(WaitFor([&] {
            if (!findShown(d, title, window)) return false;
            shown = grab(d, window.id, window.width, window.height);
            return paintedText(insideFrame(shown), wanted);
        })) << names(d);
        ASSERT_TRUE(pointInto(window)) << names(d);
        typeText(d, text);
    }
    void keepScreen(const char* name) { keep(grabScreen(d), name); }

    // ---- one window per topic, their places, Alt+U, Save copy as, Find and Search ----
    // Steps over the start topic's rows of the tree (the notes topic's body still empty); they
    // leave the notes topic's body "keptmore" in the book and its title "notes two"
    // (checkOneWindowPerTopic).
    void workOneWindowPerTopic(const aShown& tree, const aTextLine& startRow,
                               const aTextLine& notesRow);
    static void checkOneWindowPerTopic(TPtr<CBook> book);
    // Alt held around the key, as a user presses an accelerator.
    void pressAlt(KeySym key) {
        const KeyCode alt = XKeysymToKeycode(d, XK_Alt_L);
        const KeyCode code = XKeysymToKeycode(d, key);
        XTestFakeKeyEvent(d, alt, True, CurrentTime);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XTestFakeKeyEvent(d, alt, False, CurrentTime);
        XFlush(d);
    }
    // A key pressed with Shift held, and Ctrl too when asked.
    void pressShifted(KeySym key, bool ctrl = false) {
        const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
        XTestFakeKeyEvent(d, shift, True, CurrentTime);
        XFlush(d);
        pressKey(d, key, ctrl);
        XTestFakeKeyEvent(d, shift, False, CurrentTime);
        XFlush(d);
    }
    // Another program (xclip) holds the text on the clipboard.
    void clipboardHolds(const std::string& text) {
        const std::string file = tree.work + "/clipped.txt";
        tltest::WriteText(file, text);
        const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
        const ::Window previous = XGetSelectionOwner(d, clipboard);
        ASSERT_EQ(std::system(("DISPLAY=" + server.Display() + " xclip -i -selection clipboard '" +
                               file + "' > /dev/null 2>&1")
                                  .c_str()),
                  0);
        ASSERT_TRUE(WaitFor([&] {
            const ::Window owner = XGetSelectionOwner(d, clipboard);
            return owner != None && owner != previous;
        }));
    }
    // What another program (xclip) reads from the clipboard.
    std::string clipboardText() {
        std::string out;
        if (FILE* pipe = popen(("DISPLAY=" + server.Display() +
                                " timeout 20 xclip -o -selection clipboard 2>/dev/null")
                                   .c_str(),
                               "r")) {
            char buffer[4096];
            size_t n = 0;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }
    // Whether the window of the title is shown above every other window of the program.
    bool onTop(const std::string& title) {
        return WaitFor([&] {
            const std::vector<aShown> all = shownWindows(d);
            for (auto it = all.rbegin(); it != all.rend(); ++it) {
                if (!tip(*it)) return it->name == title;
            }
            return false;
        });
    }
    // A dialog of the title, painted: its lists and groups are framed, taller than a line of
    // text, so only a count of lines tells it from a window still black.
    bool dialogPainted(const std::string& title) {
        return WaitFor([&] {
            if (!findShown(d, title, window)) return false;
            shown = grab(d, window.id, window.width, window.height);
            return textLines(shown, kFrame, window.width - kFrame).size() >= 3;
        });
    }
    int shownNamed(const std::string& title) {
        int count = 0;
        for (const aShown& other : shownWindows(d)) count += other.name == title;
        return count;
    }

    // ---- the text and tree windows' menus, commands and keys (a block of its own) ----

    // A window of the title that was not shown before, once it is painted (a window not painted
    // yet is black) with its text: a line of it besides its buttons'.
    bool newlyShown(const std::string& title) {
        return WaitFor([&] {
            for (const aShown& other : shownWindows(d)) {
                if (other.name != title || knows(before, other.id)) continue;
                window = other;
                shown = grab(d, other.id, other.width, other.height);
                size_t black = 0;
                for (const uint32_t pixel : shown.argb) black += (pixel & 0xFFFFFF) == 0;
                size_t texts = 0;
                for (const aTextLine& line : insideFrame(shown))
                    texts += line.bottom - line.top < 30;
                return black * 2 < shown.argb.size() && texts >= 2;
            }
            return false;
        });
    }
    // A box of the title that was not shown before, painted: not black, with text on it.
    bool boxShown(const std::string& title) {
        return WaitFor([&] {
            for (const aShown& other : shownWindows(d)) {
                if (other.name != title || knows(before, other.id)) continue;
                window = other;
                shown = grab(d, other.id, other.width, other.height);
                size_t black = 0;
                for (const uint32_t pixel : shown.argb) black += (pixel & 0xFFFFFF) == 0;
                return black * 2 < shown.argb.size() && !insideFrame(shown).empty();
            }
            return false;
        });
    }
    // The window just found shown (in `window`) is kept as a picture and answered with the key,
    // the pointer over it; `before` then holds the windows shown as the key was pressed, so that
    // a window the answer brings up (of the same title too) is new.
    void answerShown(KeySym key, const char* picture) {
        const aShown asked = window;
        keepScreen(picture);
        ASSERT_TRUE(pointInto(asked)) << names(d);
        before = shownWindows(d);
        pressKey(d, key);
        ASSERT_TRUE(gone(asked.id)) << names(d);
    }
    // The box of the title that came up since `before`, answered so.
    void answerBox(const std::string& title, KeySym key, const char* picture) {
        ASSERT_TRUE(boxShown(title)) << names(d);
        answerShown(key, picture);
    }
    // The dialog or box of the title that came up since `before`, answered so.
    void answerWindow(const std::string& title, KeySym key, const char* picture) {
        ASSERT_TRUE(newlyShown(title)) << names(d);
        answerShown(key, picture);
    }
    // Opens the pulldown of the bar's menu, which shows so many items enabled (dark); the
    // pulldown stays open, its lines in lines.
    void openPulldown(const std::string& title, size_t menu, size_t enabled) {
        ASSERT_TRUE(painted(title, 0)) << names(d);
        bar = window;
        const auto words = wordsInBand(shown, 0, kMenuBarHigh);
        ASSERT_GT(words.size(), menu);
        barTitleX = bar.x + (words[menu].first + words[menu].second) / 2;
        ASSERT_TRUE(pointInto(bar)) << names(d);
        const std::vector<aShown> before = shownWindows(d);
        click(d, barTitleX, bar.y + kMenuBarHigh / 2, 1);
        ASSERT_TRUE(popupShown(before, enabled)) << names(d);
    }
    // A second press on its title closes the open pulldown.
    void closePulldown() {
        const aShown pulldown = window;
        click(d, barTitleX, bar.y + kMenuBarHigh / 2, 1);
        ASSERT_TRUE(gone(pulldown.id)) << names(d);
    }
    // Chooses the item of the open pulldown; the windows shown before it are kept in before.
    void chooseItem(size_t item) {
        before = shownWindows(d);
        const aShown pulldown = window;
        clickLine(pulldown, lines[item], 1);
        ASSERT_TRUE(gone(pulldown.id)) << names(d);
    }

    // In the start topic's text: Ctrl+End goes to the last line; with a word
    // marked the Link menu's items are enabled, and the Edit menu's Paste once another program
    // holds text on the clipboard; Paste marks the text changed at once; Ctrl+Z answers as
    // Undo does; Font shows the font dialog, Print prints into a file named after the topic and
    // says where; a wrapped text has no horizontal bar. In the tree window Font shows the font
    // dialog, Compile compiles the sample's module by its name and Run says it is done.
    void usesTheMenusCommandsAndKeys(const aShown& text) {
        ASSERT_TRUE(painted("W Start here", 3)) << names(d);
        // The bottom left corner is the text's background, not a horizontal bar's arrow.
        EXPECT_EQ(shown.At(1, window.height - 2), shown.At(1, kMenuBarHigh + 2));
        const std::vector<aTextLine> textLines = lines;
        // A click makes the window the one the keys go to.
        clickLine(text, textLines[1], 1);
        pressKey(d, XK_End, true);
        typeText(d, "endx ");
        ASSERT_TRUE(titled("W* Start here")) << names(d);
        clickLine(text,
                  {textLines[0].top, textLines[0].bottom, textLines[0].left, textLines[0].left + 6},
                  2);

        ASSERT_NO_FATAL_FAILURE(openPulldown("W* Start here", 3, 2));
        keepScreen("sample-09-link-menu");
        ASSERT_NO_FATAL_FAILURE(closePulldown());
        ASSERT_NO_FATAL_FAILURE(openPulldown("W* Start here", 1, 4));
        ASSERT_NO_FATAL_FAILURE(closePulldown());
        const std::string clipped = tree.work + "/clipped.txt";
        tltest::WriteText(clipped, "pasted ");
        ASSERT_EQ(std::system(("DISPLAY=" + server.Display() + " xclip -i -selection clipboard '" +
                               clipped + "' > /dev/null 2>&1")
                                  .c_str()),
                  0);
        const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
        ASSERT_TRUE(WaitFor([&] { return XGetSelectionOwner(d, clipboard) != None; }));
        ASSERT_NO_FATAL_FAILURE(openPulldown("W* Start here", 1, 5));
        keepScreen("sample-10-edit-menu");
        ASSERT_NO_FATAL_FAILURE(chooseItem(3));

        ASSERT_TRUE(pointInto(text)) << names(d);
        before = shownWindows(d);
        pressKey(d, XK_z, true);
        ASSERT_NO_FATAL_FAILURE(answerWindow("Text Edit", XK_Return, "sample-11-undo"));

        ASSERT_NO_FATAL_FAILURE(openPulldown("W* Start here", 0, 5));
        ASSERT_NO_FATAL_FAILURE(chooseItem(2));
        ASSERT_NO_FATAL_FAILURE(answerWindow("Font", XK_Escape, "sample-12-font"));
        ASSERT_NO_FATAL_FAILURE(openPulldown("W* Start here", 0, 5));
        ASSERT_NO_FATAL_FAILURE(chooseItem(3));
        ASSERT_NO_FATAL_FAILURE(answerWindow("Print", XK_Return, "sample-13-print-dialog"));
        ASSERT_NO_FATAL_FAILURE(answerWindow("Print", XK_Return, "sample-14-printed"));
        EXPECT_TRUE(std::filesystem::exists(tree.work + "/Start here.pdf"));
        ASSERT_NO_FATAL_FAILURE(openPulldown("W* Start here", 0, 5));
        ASSERT_NO_FATAL_FAILURE(chooseItem(0));
        ASSERT_TRUE(titled("W Start here")) << names(d);

        ASSERT_NO_FATAL_FAILURE(openPulldown("sample", 0, 6));
        ASSERT_NO_FATAL_FAILURE(chooseItem(2));
        ASSERT_NO_FATAL_FAILURE(answerWindow("Font", XK_Escape, "sample-15-tree-font"));
        ASSERT_NO_FATAL_FAILURE(
            moduleCommand(0, "Compile Module", 2, "page", "sample-16-compiled"));
        EXPECT_TRUE(std::filesystem::exists(tree.work + "/kivs/page.kob"));
        ASSERT_NO_FATAL_FAILURE(moduleCommand(2, "Run Module", 4, "start", "sample-17-run"));
    }
    // The tree window's Zintra item asks for a module's name in its dialog, which shows so many
    // lines; the box that answers is kept as a picture and closed.
    void moduleCommand(size_t item, const std::string& dialog, size_t wanted,
                       const std::string& module, const char* picture) {
        ASSERT_NO_FATAL_FAILURE(openPulldown("sample", 1, 5));
        ASSERT_NO_FATAL_FAILURE(chooseItem(item));
        ASSERT_NO_FATAL_FAILURE(typeInto(dialog, wanted, module));
        before = shownWindows(d);
        pressKey(d, XK_Return);
        ASSERT_NO_FATAL_FAILURE(answerWindow(dialog, XK_Return, picture));
    }
    // The start topic's text keeps what was pasted and what was typed on its last line.
    void holdsWhatWasPastedAndTyped() {
        CFactory::CreateInstance();
        TPtr<CBook> book = new CLocalBook((tree.work + "/sample.tov").c_str());
        ASSERT_TRUE(book->Open()) << book->Error();
        TPtr<CFindList> named = new CFindList;
        ASSERT_TRUE(book->FindBookKey('N', "Start", TPtr<CList>(named), false));
        std::vector<std::string> start = bodyOf(book, named->FindItem(1)->GetRef());
        ASSERT_FALSE(start.empty());
        // A wrapped last line is entered at the start of its last part.
        EXPECT_NE(start.back().find("endx "), std::string::npos) << start.back();
        EXPECT_NE(start.front().find("pasted "), std::string::npos) << start.front();
        EXPECT_TRUE(book->Close());
        CFactory::DeleteInstance();
    }

    // ---- the ways out of the program ----

    // The start topic's text, opened from the tree while the tree shows the start topic alone,
    // with the text typed at its start: "W* Start here". The tree is mainTree, the text
    // startText.
    void openTypedStart(const std::string& typed) {
        ASSERT_TRUE(painted("sample", 1, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
        mainTree = window;
        clickLine(mainTree, lines[0], 2);
        ASSERT_TRUE(painted("W Start here", 3)) << program->Errors() << names(d);
        startText = window;
        clickLine(startText, lines[0], 1);
        pressKey(d, XK_Home, true);
        ASSERT_NO_FATAL_FAILURE(typeSeen(startText, typed));
        ASSERT_TRUE(titled("W* Start here")) << names(d);
    }
    // The row's tip, the topic's note, one line high over the row, once it shows.
    bool rowTipShown(const aShown& tree, const aTextLine& row) {
        const int rowY = tree.y + row.CenterY();
        return WaitFor([&] {
            for (const aShown& other : shownWindows(d)) {
                if (other.height < 40 && std::abs(other.y + other.height / 2 - rowY) < 8)
                    return true;
            }
            return false;
        });
    }
    // The right half of a text's first line, where typing at its start shows and no caret
    // blinks.
    std::vector<uint32_t> firstLineTail(const aShown& text) {
        const gui::test::Pixels pixels = grab(d, text.id, text.width, text.height);
        std::vector<uint32_t> tail;
        for (int y = kMenuBarHigh; y < kMenuBarHigh + kLineHigh && y < pixels.height; ++y) {
            for (int x = text.width / 2; x < text.width - kScrollBarWide; ++x)
                tail.push_back(pixels.At(x, y));
        }
        return tail;
    }
    // Types into the text window, each key once the text's first line shows the one before:
    // the window system takes typed keys after a window manager's close that follows them.
    void typeSeen(const aShown& text, const std::string& typed) {
        ASSERT_TRUE(pointInto(text)) << names(d);
        for (const char c : typed) {
            const std::vector<uint32_t> was = firstLineTail(text);
            typeText(d, std::string(1, c));
            ASSERT_TRUE(WaitFor([&] { return firstLineTail(text) != was; })) << names(d);
        }
    }
    // The text's closing question that came up since `before`, once its text and buttons are
    // painted, right of its icon.
    bool questionShown() {
        return WaitFor([&] {
            for (const aShown& other : shownWindows(d)) {
                if (other.name != "Closing Text Window" || knows(before, other.id)) continue;
                window = other;
                shown = grab(d, other.id, other.width, other.height);
                return paintedText(textLines(shown, kQuestionText, other.width), 2);
            }
            return false;
        });
    }
    // That question, kept as a picture and answered with the key, the pointer over it.
    void answerQuestion(KeySym key, const char* picture) {
        ASSERT_TRUE(questionShown()) << program->Errors() << names(d);
        answerShown(key, picture);
    }
    // Asks for the program's end the way given: the text's closing question shows, kept as a
    // picture, and is answered with the key.
    void endAnswered(const std::function<void()>& end, KeySym key, const char* picture) {
        before = shownWindows(d);
        end();
        ASSERT_NO_FATAL_FAILURE(answerQuestion(key, picture));
    }
    // Both windows stay, the text still changed: the title keeps its "*", and what is typed
    // at its start after a click into it goes into it.
    void windowsStayed(const std::string& typed) {
        ASSERT_TRUE(painted("sample", 1, kTreeLeft, kTreeRight)) << names(d);
        EXPECT_EQ(window.id, mainTree.id);
        ASSERT_TRUE(painted("W* Start here", 3)) << names(d);
        EXPECT_EQ(window.id, startText.id);
        clickLine(startText, lines[0], 1);
        pressKey(d, XK_Home, true);
        ASSERT_NO_FATAL_FAILURE(typeSeen(startText, typed));
    }
    // The closing question that a quit ended came back with the program's end, over the text
    // that stayed; Yes saves the text and ends the program.
    void quitWhileAsked(const std::function<void()>& quit, const char* picture);
    // The body of the topic of the name in the book file, once the program has ended.
    std::vector<std::string> storedBody(const char* file, const char* name) {
        CFactory::CreateInstance();
        std::vector<std::string> body;
        TPtr<CBook> book = new CLocalBook((tree.work + "/" + file).c_str());
        if (book->Open()) {
            TPtr<CFindList> named = new CFindList;
            if (book->FindBookKey('N', name, TPtr<CList>(named), false))
                body = bodyOf(book, named->FindItem(1)->GetRef());
            book->Close();
        }
        book = nullptr;
        CFactory::DeleteInstance();
        return body;
    }

    // Whether the text window shows its vertical bar: the column in the bar's middle, below
    // the menu bar, is mostly the bar's grey, where a text of a few lines has its background.
    bool showsVerticalBar(const aShown& text) {
        const gui::test::Pixels pixels = grab(d, text.id, text.width, text.height);
        int grey = 0;
        for (int y = kMenuBarHigh + 2; y < text.height - 2; ++y) {
            const uint32_t pixel = pixels.At(text.width - kScrollBarWide / 2, y);
            const uint32_t red = (pixel >> 16) & 0xFF;
            grey += red == ((pixel >> 8) & 0xFF) && red == (pixel & 0xFF) && red < 0xF0;
        }
        return grey > (text.height - kMenuBarHigh) / 2;
    }
    // The wheel turned a step towards the user, the pointer over the window.
    void wheelDown(const aShown& over) {
        XTestFakeMotionEvent(d, -1, over.x + over.width / 2, over.y + over.height / 2,
                             CurrentTime);
        XTestFakeButtonEvent(d, 5, True, CurrentTime);
        XTestFakeButtonEvent(d, 5, False, CurrentTime);
        XFlush(d);
    }
    // Whether the sanitizer or the program reported anything on its standard error.
    static bool sanitizerReported(const std::string& errors) {
        return errors.find("Sanitizer") != std::string::npos ||
               errors.find("runtime error") != std::string::npos;
    }

    // Another copy of the sample opened through the first tree's File menu by the name typed
    // (the dialog offers the name given last time), its tree titled so; Return on its root
    // opens the root's text, "W Home", for editing. The tree in second, the text in home.
    void openSecondBook(const char* typed, const char* title, aShown& second, aShown& home) {
        const std::vector<aShown> trees = shownWindows(d);
        chooseFromBar("sample", 0, 1, 6);
        typeInto("Open Tamsel", 2, typed);
        pressKey(d, XK_Return);
        ASSERT_TRUE(WaitFor([&] {
            for (const aShown& other : shownWindows(d)) {
                if (other.name != title || knows(trees, other.id)) continue;
                second = other;
                shown = grab(d, other.id, other.width, other.height);
                lines = textLines(shown, kTreeLeft, other.width - kTreeRight, kMenuBarHigh);
                return paintedText(lines, 1);
            }
            return false;
        })) << program->Errors()
            << names(d);
        clickLine(second, lines[0], 1);
        pressKey(d, XK_Return);
        // A topic someone holds warns before its text opens.
        ASSERT_TRUE(WaitFor([&] {
            return findShown(d, "W Home", home) || findShown(d, "Editing Topic Body", window);
        })) << program->Errors()
            << names(d);
        ASSERT_EQ(shownNamed("Editing Topic Body"), 0) << names(d);
        ASSERT_TRUE(painted("W Home", 1)) << names(d);
        home = window;
    }
    // Types at the end of the first line of the root's text, which then is "W* Home". (The
    // line ends about the middle of the window: what is typed at its start does not always
    // reach the half that typeSeen watches.)
    void typeIntoHome(const aShown& home, const std::string& typed) {
        ASSERT_TRUE(painted("W Home", 1)) << names(d);
        clickLine(home, lines[0], 1);
        pressKey(d, XK_End);
        ASSERT_NO_FATAL_FAILURE(typeSeen(home, typed));
        ASSERT_TRUE(titled("W* Home")) << names(d);
    }
    // Clicks the middle one of the three buttons of the box just found (Yes, No and Cancel:
    // No): the captions are the runs of dark columns wider than a button's edge in the rows of
    // their text, at the box's foot.
    void clickNo() {
        const aShown box = window;
        shown = grab(d, box.id, box.width, box.height);
        std::vector<std::pair<int, int>> captions;
        const int foot = box.height - kFrame - 8;
        for (const auto& run : wordsInBand(shown, foot - 16, foot - 5)) {
            if (run.second - run.first >= 6) captions.push_back(run);
        }
        ASSERT_EQ(captions.size(), 3u) << "the buttons' captions";
        keepScreen("sample-80-no-button");
        ASSERT_TRUE(pointInto(box)) << names(d);
        before = shownWindows(d);
        click(d, box.x + (captions[1].first + captions[1].second) / 2, box.y + foot - 10, 1);
        ASSERT_TRUE(gone(box.id)) << names(d);
    }
    // Waits until the windows are gone, and then sees that no question is up: one that came
    // over another would still be there.
    void goneWithoutAnotherQuestion(const std::vector<::Window>& windows, const char* question) {
        for (const ::Window id : windows) ASSERT_TRUE(gone(id)) << names(d);
        EXPECT_EQ(shownNamed(question), 0) << names(d);
    }

    aShown mainTree;
    aShown startText;
    aShown bar;
    int barTitleX = 0;
    std::vector<aShown> before;

    ::Display* d = nullptr;
    aShown window;
    gui::test::Pixels shown;
    std::vector<aTextLine> lines;
};

// The topic of the title among the children of the named topic, in the book file.
TPtr<CRef> childTitled(TPtr<CBook> book, const char* parent, const char* title) {
    char key[256];
    MakeKey(key, "", "C", parent, sizeof key);
    TPtr<CFindList> children = new CFindList;
    if (!book->FindBookKey('A', key, TPtr<CList>(children), false)) return TPtr<CRef>();
    for (int32_t i = 1; i <= children->Number(); ++i) {
        TPtr<CRef> ref = children->FindItem(i)->GetRef();
        TPtr<CAtom> manifest = book->GetManifest(ref);
        if (manifest && tlCast<CManifest>(manifest)->Title() == title) return ref;
    }
    return TPtr<CRef>();
}

std::vector<std::string> bodyOf(TPtr<CBook> book, TPtr<CRef> ref) {
    std::vector<std::string> body;
    TPtr<CAtom> content = book->GetContent(ref);
    if (!content || !content->Isa(iStrList)) return body;
    TPtr<CStrList> lines = tlCast<CStrList>(content);
    for (int32_t i = 1; i <= lines->Number(); ++i) body.push_back(lines->StrItem(i));
    return body;
}

TEST_F(Working, AUserWorksInTheSampleBookAndClosesIt) {
    const XErrorsNoted errors;

    // The tree shows the start topic; a click on its image shows its child.
    ASSERT_TRUE(painted("sample", 1, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
    keepScreen("sample-01-tree");
    const aShown treeWindow = window;
    click(d, treeWindow.x + lines[0].left - 12, treeWindow.y + lines[0].CenterY(), 1);
    ASSERT_TRUE(painted("sample", 2, kTreeLeft, kTreeRight)) << program->Errors();
    const int formLabelWide = lines[1].right - lines[1].left;

    // A right click on the start topic shows its popup, whose "Add topic" asks for the new
    // topic's title.
    std::vector<aShown> before = shownWindows(d);
    clickLine(treeWindow, lines[0], 1, 3);
    // The start topic is the tree's root and shows its children already: of the popup's eight
    // items, Open Tamsel, Add topic, Edit content and Properties are enabled (dark).
    ASSERT_TRUE(popupShown(before, 4)) << names(d);
    keepScreen("sample-02-popup");
    clickLine(window, lines[1], 1);
    typeInto("Add Child to Start here", 3, "notes");
    keepScreen("sample-03-add-child");
    pressKey(d, XK_Return);
    ASSERT_TRUE(painted("sample", 3, kTreeLeft, kTreeRight)) << names(d);
    // The rows below the start topic, told apart by the width of their labels.
    const std::vector<aTextLine> rows = lines;
    const bool formFirst = rows[1].right - rows[1].left == formLabelWide;
    const aTextLine startRow = rows[0];
    const aTextLine formRow = rows[formFirst ? 1 : 2];
    const aTextLine notesRow = rows[formFirst ? 2 : 1];

    // The form stores the name typed in the book, and says so.
    clickLine(treeWindow, formRow, 2);
    ASSERT_TRUE(painted("Sample form", 3, 0, 0)) << program->Errors() << names(d);
    const aShown form = window;
    const std::vector<aTextLine> formLines = lines;
    clickLine(form, formLines[1], 1);
    typeInto("Sample form", 3, "ann");
    clickLine(form, formLines[2], 1);
    ASSERT_TRUE(WaitFor([&] {
        shown = grab(d, form.id, form.width, form.height);
        lines = textLines(shown, 0, form.width);
        return lines.size() >= 3 && lines[2].right > formLines[2].right + 40;
    })) << "the form says it stored the name";
    keepScreen("sample-04-form-stored");

    // Every row of the start topic is double-clicked while another window is active: the start
    // topic's text opens. Down, Return and Delete (and Up, Left and letters) change it, and the
    // menu's Save writes it.
    const auto doubleClickRow = [&](const aTextLine& row) {
        clickLine(form, formLines[0], 1);
        clickLine(treeWindow, row, 2);
    };
    doubleClickRow(startRow);
    ASSERT_TRUE(painted("W Start here", 5)) << program->Errors() << names(d);
    aShown text = window;
    const size_t firstLines = lines.size();
    clickLine(text, lines[0], 1);
    pressKey(d, XK_Home, true);
    for (const KeySym key : {XK_Down, XK_Return, XK_Up}) pressKey(d, key);
    typeText(d, "typed in a testx");
    pressKey(d, XK_Left);
    pressKey(d, XK_Delete);
    ASSERT_TRUE(titled("W* Start here")) << names(d);
    keepScreen("sample-05-text-typed");
    chooseFromBar("W* Start here", 0, 0, 5);
    ASSERT_TRUE(titled("W Start here")) << names(d);
    chooseFromBar("W Start here", 0, 4, 5);
    ASSERT_TRUE(gone(text.id)) << names(d);

    // Opened again, the text has its new line.
    doubleClickRow(startRow);
    ASSERT_TRUE(painted("W Start here", firstLines + 1)) << names(d);
    text = window;
    EXPECT_EQ(lines.size(), firstLines + 1);
    keepScreen("sample-06-text-again");
    usesTheMenusCommandsAndKeys(text);
    if (HasFatalFailure()) return;
    chooseFromBar("W Start here", 0, 4, 5);
    ASSERT_TRUE(gone(text.id)) << names(d);

    // The form opens again on the name it stored, and the new topic on its empty text.
    doubleClickRow(formRow);
    ASSERT_TRUE(WaitFor([&] {
        int forms = 0;
        for (const aShown& other : shownWindows(d)) forms += other.name == "Sample form";
        return forms == 2;
    })) << names(d);
    doubleClickRow(notesRow);
    ASSERT_TRUE(titled("W notes")) << names(d);
    text = window;
    keepScreen("sample-07-all-rows");
    chooseFromBar("W notes", 0, 4, 5);
    ASSERT_TRUE(gone(text.id)) << names(d);

    workOneWindowPerTopic(treeWindow, startRow, notesRow);

    // The tree's menu opens a second book, in a window of its own beside the first.
    chooseFromBar("sample", 0, 1, 6);
    typeInto("Open Tamsel", 2, "second.tov");
    pressKey(d, XK_Return);
    ASSERT_TRUE(painted("second", 1, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
    const aShown second = window;
    EXPECT_TRUE(second.x != treeWindow.x || second.y != treeWindow.y) << "over the first";
    keepScreen("sample-08-second-book");

    // Closing every window, the book's first tree last, ends the program.
    for (const aShown& other : shownWindows(d)) {
        if (other.id != treeWindow.id) closeWindow(d, other.id);
    }
    ASSERT_TRUE(WaitFor([&] { return shownWindows(d).size() == 1; })) << names(d);
    closeWindow(d, treeWindow.id);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();

    // The book holds the new topic, open to the sample's editors only, the edited text and the
    // stored name.
    CFactory::CreateInstance();
    TPtr<CBook> book = new CLocalBook((tree.work + "/sample.tov").c_str());
    ASSERT_TRUE(book->Open()) << book->Error();
    const TPtr<CRef> notes = childTitled(book, "Start", "notes two");
    ASSERT_TRUE(notes);
    EXPECT_EQ(tlCast<CManifest>(book->GetManifest(notes))->GetManifestField("EditKeys"), "|editor");
    TPtr<CFindList> named = new CFindList;
    ASSERT_TRUE(book->FindBookKey('N', "Start", TPtr<CList>(named), false));
    const std::vector<std::string> start = bodyOf(book, named->FindItem(1)->GetRef());
    ASSERT_GE(start.size(), 3u);
    EXPECT_EQ(start[1], "typed in a test");
    named = new CFindList;
    ASSERT_TRUE(book->FindBookKey('N', "Form", TPtr<CList>(named), false));
    std::string data;
    for (const std::string& line : bodyOf(book, named->FindItem(1)->GetRef())) data += line;
    EXPECT_NE(data.find("<name>ann</name>"), std::string::npos) << data;
    checkOneWindowPerTopic(book);
    EXPECT_TRUE(book->Close());
    CFactory::DeleteInstance();
    holdsWhatWasPastedAndTyped();
}

// A topic opens in one window, topics' windows open apart, Alt+U saves and leaves the keys to
// the text, a copy written elsewhere leaves the text to be saved, a search without a hit says
// so, a full-text search shows its results with no error box before them, and a renamed
// topic's open text window takes the new title.
void Working::workOneWindowPerTopic(const aShown& tree, const aTextLine& startRow,
                                    const aTextLine& notesRow) {
    clickLine(tree, notesRow, 2);
    ASSERT_TRUE(painted("W notes", 0)) << program->Errors() << names(d);
    const aShown notes = window;
    clickLine(tree, startRow, 2);
    ASSERT_TRUE(painted("W Start here", 5)) << program->Errors() << names(d);
    const aShown start = window;
    EXPECT_TRUE(notes.x != start.x || notes.y != start.y) << "one text window over the other";
    keepScreen("sample-18-two-topics");

    // Opened again, the notes topic's window comes forward; there is no second one.
    clickLine(tree, notesRow, 2);
    EXPECT_TRUE(onTop("W notes")) << names(d);
    EXPECT_EQ(shownNamed("W notes"), 1) << names(d);
    keepScreen("sample-19-opened-again");

    // Alt+U saves; what is typed next goes into the text, not to the menu bar.
    ASSERT_TRUE(pointInto(notes)) << names(d);
    click(d, notes.x + notes.width / 2, notes.y + notes.height / 2, 1);
    typeText(d, "kept");
    ASSERT_TRUE(titled("W* notes")) << names(d);
    pressAlt(XK_u);
    ASSERT_TRUE(titled("W notes")) << names(d);
    typeText(d, "more");
    ASSERT_TRUE(titled("W* notes")) << names(d);
    keepScreen("sample-20-typed-after-alt-u");

    // A copy written elsewhere takes the "*" off, and closing still asks; Yes saves the text.
    chooseFromBar("W* notes", 0, 1, 5);
    ASSERT_TRUE(dialogPainted("Write to file")) << names(d);
    ASSERT_TRUE(pointInto(window)) << names(d);
    typeText(d, "copy.txt");
    keepScreen("sample-21-save-copy-as");
    pressKey(d, XK_Return);
    ASSERT_TRUE(titled("W notes")) << names(d);
    chooseFromBar("W notes", 0, 4, 5);
    ASSERT_TRUE(painted("Closing Text Window", 2, 0, 0)) << names(d);
    keepScreen("sample-22-copy-still-asks");
    pressKey(d, XK_Return);
    ASSERT_TRUE(gone(notes.id)) << names(d);

    // A find without a hit says so after the title.
    ASSERT_TRUE(pointInto(start)) << names(d);
    click(d, start.x + start.width / 2, start.y + start.height / 2, 1);
    pressKey(d, XK_f, true);
    typeInto("Find Text", 1, "zzzz");
    const aShown find = window;
    pressKey(d, XK_Return);
    ASSERT_TRUE(gone(find.id)) << names(d);
    ASSERT_TRUE(painted("W Start here - \"zzzz\" not found", 5)) << names(d);
    ASSERT_TRUE(painted("sample", 3, kTreeLeft, kTreeRight)) << names(d);
    keepScreen("sample-23-not-found");
    chooseFromBar("W Start here - \"zzzz\" not found", 0, 4, 5);
    ASSERT_TRUE(gone(start.id)) << names(d);

    // A full-text search shows its results, and no error box before them.
    chooseFromBar("sample", 0, 4, 6);
    ASSERT_TRUE(dialogPainted("Search")) << names(d);
    ASSERT_TRUE(pointInto(window)) << names(d);
    typeText(d, "topic");
    pressKey(d, XK_Return);
    ASSERT_TRUE(painted("Search Results", 2, kTreeLeft, kTreeRight))
        << program->Errors() << names(d);
    EXPECT_EQ(shownNamed("Reading manifest"), 0) << names(d);
    keepScreen("sample-24-search-results");
    const aShown results = window;
    closeWindow(d, results.id);
    ASSERT_TRUE(gone(results.id)) << names(d);

    // Renamed in its properties, the notes topic's open text window takes the new title.
    clickLine(tree, notesRow, 2);
    ASSERT_TRUE(painted("W notes", 1)) << names(d);
    const aShown renamed = window;
    before = shownWindows(d);
    clickLine(tree, notesRow, 1, 3);
    // A leaf: every item but Expand topic is enabled.
    ASSERT_TRUE(popupShown(before, 7)) << names(d);
    keepScreen("sample-25a-leaf-popup");
    clickLine(window, lines[6], 1);
    ASSERT_TRUE(dialogPainted("notes Properties")) << names(d);
    ASSERT_TRUE(pointInto(window)) << names(d);
    keepScreen("sample-25-properties");
    // The title, the first field that may be changed, has the keys.
    pressKey(d, XK_End);
    typeText(d, " two");
    pressKey(d, XK_Return);
    ASSERT_TRUE(painted("W notes two", 1)) << names(d);
    EXPECT_EQ(window.id, renamed.id);
    keepScreen("sample-26-renamed");
    chooseFromBar("W notes two", 0, 4, 5);
    ASSERT_TRUE(gone(renamed.id)) << names(d);
}

void Working::checkOneWindowPerTopic(TPtr<CBook> book) {
    const TPtr<CRef> notes = childTitled(book, "Start", "notes two");
    ASSERT_TRUE(notes);
    EXPECT_EQ(bodyOf(book, notes), std::vector<std::string>{"keptmore"});
}

// The sample's keys as every editor's user expects them: Shift with a move marks, Ctrl+C copies
// for another program, Ctrl+V pastes another program's text after the caret, Ctrl+S saves. A
// pasted word longer than a line is cut so that the text saves whole; typing into a full line
// says why after the title; a save that fails says so once, over its window; and the form asks
// before what was typed into it goes.
TEST_F(Working, TheSamplesKeysALongPasteAndTheFormsQuestion) {
    const XErrorsNoted errors;
    ASSERT_TRUE(painted("sample", 1, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
    const aShown treeWindow = window;
    click(d, treeWindow.x + lines[0].left - 12, treeWindow.y + lines[0].CenterY(), 1);
    ASSERT_TRUE(painted("sample", 2, kTreeLeft, kTreeRight)) << program->Errors();
    const aTextLine startRow = lines[0];
    const aTextLine formRow = lines[1];

    clickLine(treeWindow, startRow, 2);
    ASSERT_TRUE(painted("W Start here", 5)) << program->Errors() << names(d);
    const aShown text = window;
    clickLine(text, lines[0], 1);

    // Shift+Right marks the text's first five letters; Ctrl+C gives them to another program.
    pressKey(d, XK_Home, true);
    for (int i = 0; i < 5; ++i) pressShifted(XK_Right);
    pressKey(d, XK_c, true);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    ASSERT_TRUE(WaitFor([&] { return XGetSelectionOwner(d, clipboard) != None; }));
    EXPECT_EQ(clipboardText(), "Thing");
    keepScreen("sample-50-marked-by-shift");

    // A word of 1100 letters pasted after "abc" on a new last line; Ctrl+S saves the text whole.
    const std::string word(1100, 'x');
    pressKey(d, XK_End, true);
    pressKey(d, XK_End);
    pressKey(d, XK_Return);
    typeText(d, "abc");
    ASSERT_NO_FATAL_FAILURE(clipboardHolds(word));
    ASSERT_TRUE(pointInto(text)) << names(d);
    pressKey(d, XK_v, true);
    ASSERT_TRUE(titled("W* Start here")) << names(d);
    pressKey(d, XK_s, true);
    ASSERT_TRUE(titled("W Start here")) << names(d);
    EXPECT_EQ(shownNamed("Writing content"), 0) << names(d);

    // The last line filled up to its 1023 letters: a letter more is refused, and the title
    // says why until the next key.
    ASSERT_NO_FATAL_FAILURE(clipboardHolds(std::string(1023 - 77, 'x')));
    ASSERT_TRUE(pointInto(text)) << names(d);
    pressKey(d, XK_v, true);
    typeText(d, "y");
    ASSERT_TRUE(titled("W* Start here - a line holds at most 1023 characters")) << names(d);
    ASSERT_TRUE(painted("W* Start here - a line holds at most 1023 characters", 3));
    keepScreen("sample-51-line-full");

    // A save the book refuses (its journal cannot be made) says so once, over the window.
    const std::string journal = tree.work + "/sample.tov-journal";
    std::filesystem::remove(journal);
    std::filesystem::create_directory(journal);
    before = shownWindows(d);
    pressKey(d, XK_s, true);
    ASSERT_TRUE(boxShown("Writing content")) << names(d);
    const aShown box = window;
    EXPECT_GE(box.x + box.width / 2, text.x);
    EXPECT_LE(box.x + box.width / 2, text.x + text.width);
    EXPECT_GE(box.y + box.height / 2, text.y);
    EXPECT_LE(box.y + box.height / 2, text.y + text.height);
    keepScreen("sample-52-save-error");
    ASSERT_TRUE(pointInto(box)) << names(d);
    pressKey(d, XK_Return);
    ASSERT_TRUE(gone(box.id)) << names(d);
    // No second box follows: the window takes the keys again, and the next save goes through.
    EXPECT_EQ(shownNamed("Writing content"), 0) << names(d);
    EXPECT_EQ(shownNamed("Tolvane"), 0) << names(d);
    ASSERT_TRUE(titled("W* Start here")) << names(d);
    std::filesystem::remove(journal);
    ASSERT_TRUE(pointInto(text)) << names(d);
    pressKey(d, XK_s, true);
    ASSERT_TRUE(titled("W Start here")) << names(d);

    // Ctrl+Y deletes nothing: it says that undoing is not offered.
    before = shownWindows(d);
    pressKey(d, XK_y, true);
    ASSERT_NO_FATAL_FAILURE(answerBox("Text Edit", XK_Return, "sample-53-ctrl-y"));
    ASSERT_TRUE(titled("W Start here")) << names(d);
    chooseFromBar("W Start here", 0, 4, 5);
    ASSERT_TRUE(gone(text.id)) << names(d);

    // The form asks before a name typed and not stored goes: Escape on the question keeps the
    // form, Escape in the form asks again, and Return closes it.
    clickLine(treeWindow, formRow, 2);
    ASSERT_TRUE(painted("Sample form", 3, 0, 0)) << program->Errors() << names(d);
    const aShown form = window;
    const aTextLine field = lines[1];
    // The dark pixels of the field's rows: its edge, then the name typed into it.
    const auto inField = [&] {
        const gui::test::Pixels now = grab(d, form.id, form.width, form.height);
        int count = 0;
        for (int y = field.top; y <= field.bottom; ++y) {
            for (int x = 0; x < now.width; ++x) count += dark(now.At(x, y));
        }
        return count;
    };
    clickLine(form, field, 1);
    const int empty = inField();
    typeInto("Sample form", 3, "ann");
    // The name shows in the field before the window manager's close comes.
    ASSERT_TRUE(WaitFor([&] { return inField() > empty + 40; }));
    before = shownWindows(d);
    closeWindow(d, form.id);
    ASSERT_NO_FATAL_FAILURE(answerBox("Closing Form Window", XK_Escape, "sample-54-form-question"));
    EXPECT_TRUE(titled("Sample form")) << names(d);
    ASSERT_TRUE(pointInto(form)) << names(d);
    before = shownWindows(d);
    pressKey(d, XK_Escape);
    ASSERT_NO_FATAL_FAILURE(
        answerBox("Closing Form Window", XK_Return, "sample-55-form-asks-again"));
    ASSERT_TRUE(gone(form.id)) << names(d);

    closeWindow(d, treeWindow.id);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();

    // The book holds the pasted letters whole, in lines it can store.
    const std::vector<std::string> start = storedBody("sample.tov", "Start");
    ASSERT_GE(start.size(), 3u);
    std::string pasted;
    for (size_t n = start.size() - 3; n < start.size(); ++n) {
        EXPECT_LE(start[n].size(), 1023u);
        pasted += start[n];
    }
    EXPECT_EQ(pasted, "abc" + word + std::string(1023 - 77, 'x'));
    EXPECT_EQ(start[start.size() - 3], "abc" + std::string(1020, 'x'));
}

// ---- the ways out of the program ----

void Working::quitWhileAsked(const std::function<void()>& quit, const char* picture) {
    ASSERT_NO_FATAL_FAILURE(openTypedStart("kept "));
    before = shownWindows(d);
    closeWindow(d, startText.id);
    ASSERT_TRUE(questionShown()) << program->Errors() << names(d);
    const aShown asked = window;
    before = shownWindows(d);
    quit();
    ASSERT_TRUE(gone(asked.id)) << program->Errors() << names(d);
    ASSERT_TRUE(questionShown()) << program->Errors() << names(d);
    const aShown again = window;
    EXPECT_TRUE(findShown(d, "W* Start here", window)) << names(d);
    window = again;
    keepScreen(picture);
    ASSERT_TRUE(pointInto(again)) << names(d);
    pressKey(d, XK_Return);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
    const std::vector<std::string> start = storedBody("sample.tov", "Start");
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start.front().rfind("kept ", 0), 0u) << start.front();
}

// Closing the tree while the text's closing question is up, or Ctrl+C in the terminal, ends
// the question as Cancel would and asks again as the program ends, over the text that stayed.
TEST_F(Working, ClosingTheTreeWhileTheQuestionIsUpAsksAgainAndKeepsTheText) {
    const XErrorsNoted errors;
    quitWhileAsked([&] { closeWindow(d, mainTree.id); }, "sample-30-asked-again-tree-closed");
}

TEST_F(Working, CtrlCWhileTheQuestionIsUpAsksAgainAndKeepsTheText) {
    const XErrorsNoted errors;
    quitWhileAsked([&] { program->Signal(SIGINT); }, "sample-31-asked-again-ctrl-c");
}

// Cancel stops the program's end, however it was asked for: every window stays with its text,
// and the next way out asks again. Yes at the last saves the text and ends the program.
TEST_F(Working, CancelOnTheProgramsEndKeepsEveryWindowAndTheText) {
    const XErrorsNoted errors;
    ASSERT_NO_FATAL_FAILURE(openTypedStart("one "));
    const struct {
        const char* name;
        std::function<void()> end;
        const char* picture;
        const char* typed;
    } ways[] = {
        {"the tree closed", [&] { closeWindow(d, mainTree.id); }, "sample-32-end-tree-closed",
         "two "},
        {"Alt+Q",
         [&] {
             ASSERT_TRUE(pointInto(mainTree)) << names(d);
             pressAlt(XK_q);
         },
         "sample-33-end-alt-q", "three "},
        {"File, Exit", [&] { chooseFromBar("sample", 0, 5, 6); }, "sample-34-end-file-exit",
         "four "},
        {"Ctrl+C", [&] { program->Signal(SIGINT); }, "sample-35-end-ctrl-c", "five "},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_NO_FATAL_FAILURE(endAnswered(way.end, XK_Escape, way.picture));
        ASSERT_NO_FATAL_FAILURE(windowsStayed(way.typed));
    }
    EXPECT_EQ(program->Errors().find("Fatal"), std::string::npos) << program->Errors();
    // Ctrl+C again: the end asks once more, and Yes saves what was typed all along.
    ASSERT_NO_FATAL_FAILURE(endAnswered([&] { program->Signal(SIGINT); }, XK_Return,
                                        "sample-36-end-saved"));
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
    const std::vector<std::string> start = storedBody("sample.tov", "Start");
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start.front().rfind("five four three two one ", 0), 0u) << start.front();
}

// A second book's tree that closes asks for its changed text first, naming the book, and stays
// when the answer is Cancel; Yes saves the text, and the tree and its text go, leaving the
// topic free: opened again, it opens for editing without a warning.
TEST_F(Working, ASecondBooksTreeAsksForItsChangedTextAndCancelKeepsIt) {
    const XErrorsNoted errors;
    ASSERT_TRUE(painted("sample", 1, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
    mainTree = window;
    // The second book opens on its root topic, "Home", whose text Return opens.
    aShown second;
    aShown home;
    const auto openSecond = [&](const char* typed) {
        openSecondBook(typed, "second", second, home);
    };
    ASSERT_NO_FATAL_FAILURE(openSecond("second.tov"));
    clickLine(home, lines[0], 1);
    pressKey(d, XK_Home, true);
    ASSERT_NO_FATAL_FAILURE(typeSeen(home, "second "));
    ASSERT_TRUE(titled("W* Home")) << names(d);

    ASSERT_NO_FATAL_FAILURE(endAnswered([&] { closeWindow(d, second.id); }, XK_Escape,
                                        "sample-37-second-tree-asks"));
    ASSERT_TRUE(painted("second", 1, kTreeLeft, kTreeRight)) << names(d);
    EXPECT_EQ(window.id, second.id);
    ASSERT_TRUE(titled("W* Home")) << names(d);
    EXPECT_EQ(window.id, home.id);

    ASSERT_NO_FATAL_FAILURE(endAnswered([&] { closeWindow(d, second.id); }, XK_Return,
                                        "sample-38-second-tree-saves"));
    ASSERT_TRUE(gone(second.id)) << names(d);
    ASSERT_TRUE(gone(home.id)) << names(d);
    ASSERT_TRUE(findShown(d, "sample", window)) << names(d);

    ASSERT_NO_FATAL_FAILURE(openSecond(""));
    keepScreen("sample-39-second-opened-again");
    closeWindow(d, mainTree.id);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
    const std::vector<std::string> stored = storedBody("second.tov", "Root");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.front().rfind("second ", 0), 0u) << stored.front();
}

// The keys go where the user's last click went. A double click on a row opens the topic's text,
// which takes what is typed next, without a click into it. After the text had the keys, a
// click on a row of the tree gives them to the tree, also while the row's tip shows under the
// resting pointer: the first key pressed acts there (Insert asks for a new child of the row's
// topic).
TEST_F(Working, TheKeysGoWhereTheLastClickWent) {
    const XErrorsNoted errors;
    ASSERT_TRUE(painted("sample", 1, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
    mainTree = window;
    const aTextLine row = lines[0];
    clickLine(mainTree, row, 2);
    ASSERT_TRUE(painted("W Start here", 3)) << program->Errors() << names(d);
    startText = window;
    ASSERT_NO_FATAL_FAILURE(typeSeen(startText, "x"));
    ASSERT_TRUE(titled("W* Start here")) << names(d);
    keepScreen("sample-40-typed-after-double-click");

    clickLine(mainTree, row, 1);
    ASSERT_TRUE(rowTipShown(mainTree, row)) << names(d);
    keepScreen("sample-41-row-tip");
    before = shownWindows(d);
    pressKey(d, XK_Insert);
    ASSERT_NO_FATAL_FAILURE(answerWindow("Add Child to Start here", XK_Escape,
                                         "sample-42-first-key-after-click"));
    ASSERT_NO_FATAL_FAILURE(
        endAnswered([&] { closeWindow(d, mainTree.id); }, XK_Return, "sample-43-end-asks"));
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
}

// ---- what a new user met: the end after a closed text, the wheel, the form, a new book ----

// The tree's press took the keys from the text, which then closed (with Ctrl+Y's box still up)
// and went: the tree that closes later hands the keys to nobody, and the program ends without
// a report of the sanitizer. The steps of the report: type in the start topic's text, Ctrl+Y,
// close the text under its box and answer Yes, Ok the box, open the text again and type, close
// the tree and Cancel, close it again and answer Yes.
TEST_F(Working, TheTreeThatTookTheKeysFromAClosedTextEndsTheProgramCleanly) {
    const XErrorsNoted errors;
    ASSERT_NO_FATAL_FAILURE(openTypedStart("a"));
    before = shownWindows(d);
    pressKey(d, XK_y, true);
    ASSERT_TRUE(boxShown("Text Edit")) << names(d);
    const aShown undoBox = window;
    before = shownWindows(d);
    closeWindow(d, startText.id);
    ASSERT_NO_FATAL_FAILURE(answerQuestion(XK_Return, "sample-60-closed-under-its-box"));
    ASSERT_TRUE(gone(startText.id)) << program->Errors() << names(d);
    window = undoBox;
    ASSERT_NO_FATAL_FAILURE(answerShown(XK_Return, "sample-61-box-after-its-text"));

    ASSERT_TRUE(painted("sample", 1, kTreeLeft, kTreeRight)) << names(d);
    clickLine(mainTree, lines[0], 2);
    ASSERT_TRUE(painted("W Start here", 3)) << program->Errors() << names(d);
    startText = window;
    clickLine(startText, lines[0], 1);
    pressKey(d, XK_Home, true);
    ASSERT_NO_FATAL_FAILURE(typeSeen(startText, "b"));
    ASSERT_NO_FATAL_FAILURE(endAnswered([&] { closeWindow(d, mainTree.id); }, XK_Escape,
                                        "sample-62-tree-closed-cancel"));
    ASSERT_NO_FATAL_FAILURE(endAnswered([&] { closeWindow(d, mainTree.id); }, XK_Return,
                                        "sample-63-tree-closed-yes"));
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
    EXPECT_FALSE(sanitizerReported(program->Errors())) << program->Errors();
    const std::vector<std::string> start = storedBody("sample.tov", "Start");
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start.front().rfind("ba", 0), 0u) << start.front();
}

// A paste of 3,000 lines at the end of a short text shows the vertical bar at once, before any
// other key; the wheel scrolls the text by the lines the sample's preferences name.
TEST_F(Working, ALongPasteShowsTheBarAndTheWheelScrollsTheText) {
    const XErrorsNoted errors;
    ASSERT_NO_FATAL_FAILURE(openTypedStart("w"));
    EXPECT_FALSE(showsVerticalBar(startText));
    std::string pasted;
    for (int n = 1; n <= 3000; ++n) pasted += (n > 1 ? "\n" : "") + ("pasted line " + std::to_string(n));
    ASSERT_NO_FATAL_FAILURE(clipboardHolds(pasted));
    ASSERT_TRUE(pointInto(startText)) << names(d);
    pressKey(d, XK_End, true);
    pressKey(d, XK_End);
    pressKey(d, XK_Return);
    const std::vector<uint32_t> beforePaste = firstLineTail(startText);
    pressKey(d, XK_v, true);
    ASSERT_TRUE(WaitFor([&] { return firstLineTail(startText) != beforePaste; })) << names(d);
    EXPECT_TRUE(WaitFor([&] { return showsVerticalBar(startText); }));
    keepScreen("sample-64-long-paste-bar");

    // Back at the top, one turn of the wheel moves the first line away.
    pressKey(d, XK_Home, true);
    ASSERT_TRUE(WaitFor([&] { return firstLineTail(startText) == beforePaste; })) << names(d);
    const std::vector<uint32_t> top = firstLineTail(startText);
    wheelDown(startText);
    EXPECT_TRUE(WaitFor([&] { return firstLineTail(startText) != top; }));
    keepScreen("sample-65-wheel-scrolled");

    ASSERT_NO_FATAL_FAILURE(endAnswered([&] { closeWindow(d, mainTree.id); }, XK_Return,
                                        "sample-66-long-text-saved"));
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
    const std::vector<std::string> start = storedBody("sample.tov", "Start");
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start.back(), "pasted line 3000");
}

// A name of 1,500 letters cannot be stored (a line holds at most 1023): the book's box says why,
// the form's line gives the write's own error, and the name stays typed, so that closing the
// form asks before it goes.
TEST_F(Working, ANameTheFormCouldNotStoreAsksBeforeItGoes) {
    const XErrorsNoted errors;
    ASSERT_TRUE(painted("sample", 1, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
    mainTree = window;
    click(d, mainTree.x + lines[0].left - 12, mainTree.y + lines[0].CenterY(), 1);
    ASSERT_TRUE(painted("sample", 2, kTreeLeft, kTreeRight)) << program->Errors();
    clickLine(mainTree, lines[1], 2);
    ASSERT_TRUE(painted("Sample form", 3, 0, 0)) << program->Errors() << names(d);
    const aShown form = window;
    const std::vector<aTextLine> formLines = lines;
    ASSERT_NO_FATAL_FAILURE(clipboardHolds(std::string(1500, 'n')));
    clickLine(form, formLines[1], 1);
    ASSERT_TRUE(pointInto(form)) << names(d);
    pressKey(d, XK_v, true);
    before = shownWindows(d);
    clickLine(form, formLines[2], 1);
    ASSERT_NO_FATAL_FAILURE(answerBox("Writing content", XK_Return, "sample-67-name-too-long"));
    ASSERT_TRUE(WaitFor([&] {
        shown = grab(d, form.id, form.width, form.height);
        lines = textLines(shown, 0, form.width);
        return lines.size() >= 3 && lines[2].right > formLines[2].right + 40;
    })) << "the form says why";
    keepScreen("sample-68-form-says-why");
    // "The name could not be stored (error 2046)." beside the OK button is wider than 0.91 of
    // the form's first label; with the code Unlock leaves, "(error 0).", it is 0.88 of it.
    EXPECT_GT(double(lines[2].right - lines[2].left) / (lines[0].right - lines[0].left), 0.91)
        << "the line gives the write's own error";
    before = shownWindows(d);
    closeWindow(d, form.id);
    ASSERT_NO_FATAL_FAILURE(
        answerBox("Closing Form Window", XK_Return, "sample-69-form-asks-for-the-name"));
    ASSERT_TRUE(gone(form.id)) << names(d);
    closeWindow(d, mainTree.id);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
    std::string data;
    for (const std::string& line : storedBody("sample.tov", "Form")) data += line;
    EXPECT_EQ(data.find("nnnn"), std::string::npos) << data;
}

// A new book's root, saved from its text, has a font, word wrap and a place in its manifest; the
// book opened again makes its new topics from that manifest cleared. Such a topic opens as any
// other: beside the windows open, not at the screen's corner, and wrapped ("W").
TEST_F(Working, ANewTopicOfAReopenedNewBookOpensBesideTheOthersAndWrapped) {
    const XErrorsNoted errors;
    ASSERT_TRUE(painted("sample", 1, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
    mainTree = window;
    chooseFromBar("sample", 0, 0, 6);
    ASSERT_NO_FATAL_FAILURE(typeInto("New Tamsel", 2, "nb"));
    pressKey(d, XK_Return);
    ASSERT_TRUE(painted("nb", 1, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
    aShown made = window;
    // Return opens the selected root's text, as in the second book's tree.
    clickLine(made, lines[0], 1);
    pressKey(d, XK_Return);
    // Its text is empty: a click into its first line gives it the keys.
    ASSERT_TRUE(titled("W Home")) << program->Errors() << names(d);
    const aShown home = window;
    click(d, home.x + home.width / 2, home.y + kMenuBarHigh + kLineHigh / 2, 1);
    ASSERT_TRUE(pointInto(home)) << names(d);
    typeText(d, "h");
    ASSERT_TRUE(titled("W* Home")) << names(d);
    pressKey(d, XK_s, true);
    ASSERT_TRUE(titled("W Home")) << names(d);
    closeWindow(d, made.id);
    ASSERT_TRUE(gone(made.id)) << names(d);
    ASSERT_TRUE(gone(home.id)) << names(d);

    chooseFromBar("sample", 0, 1, 6);
    ASSERT_NO_FATAL_FAILURE(typeInto("Open Tamsel", 2, "nb.tov"));
    pressKey(d, XK_Return);
    ASSERT_TRUE(painted("nb", 1, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
    made = window;
    // Insert on the root adds a child, as Add topic does; Return opens the child's text. Keys
    // rather than a popup and a double click: a row's tip may come up under the resting pointer
    // and take a press.
    clickLine(made, lines[0], 1);
    pressKey(d, XK_Insert);
    ASSERT_NO_FATAL_FAILURE(typeInto("Add Child to Home", 3, "kid2"));
    pressKey(d, XK_Return);
    ASSERT_TRUE(painted("nb", 2, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
    clickLine(made, lines[1], 1);
    pressKey(d, XK_Return);
    ASSERT_TRUE(painted("W kid2", 0)) << program->Errors() << names(d);
    const aShown kid = window;
    keepScreen("sample-70-new-topic-of-reopened-book");
    EXPECT_TRUE(kid.x > 0 || kid.y > 0) << "at the screen's corner";
    for (const aShown& other : shownWindows(d)) {
        if (other.id == kid.id) continue;
        EXPECT_FALSE(other.x == kid.x && other.y == kid.y) << other.name;
    }
    closeWindow(d, made.id);
    ASSERT_TRUE(gone(kid.id)) << names(d);
    closeWindow(d, mainTree.id);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
}

// At the program's end the question about a changed text that another window covers comes up
// over that text, which comes up first: the user sees what it names. The second book's text,
// changed, lies under the start topic's, clicked last; the end closes the second book first.
TEST_F(Working, TheEndsQuestionStandsOverTheTextItNames) {
    const XErrorsNoted errors;
    ASSERT_TRUE(painted("sample", 1, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
    mainTree = window;
    clickLine(mainTree, lines[0], 2);
    ASSERT_TRUE(painted("W Start here", 3)) << program->Errors() << names(d);
    startText = window;
    chooseFromBar("sample", 0, 1, 6);
    ASSERT_NO_FATAL_FAILURE(typeInto("Open Tamsel", 2, "second.tov"));
    pressKey(d, XK_Return);
    ASSERT_TRUE(painted("second", 1, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
    const aShown second = window;
    clickLine(second, lines[0], 1);
    pressKey(d, XK_Return);
    ASSERT_TRUE(painted("W Home", 1)) << program->Errors() << names(d);
    const aShown home = window;
    clickLine(home, lines[0], 1);
    pressKey(d, XK_Home, true);
    ASSERT_NO_FATAL_FAILURE(typeSeen(home, "q"));
    ASSERT_TRUE(titled("W* Home")) << names(d);
    // A click into the first tree, where the second does not cover it and no row is, gives it
    // the keys; Return opens its selected topic again: the start topic's text comes forward.
    ASSERT_LT(mainTree.x + 8, second.x);
    click(d, mainTree.x + 8, mainTree.y + mainTree.height / 2, 1);
    pressKey(d, XK_Return);
    ASSERT_TRUE(onTop("W Start here")) << names(d);

    before = shownWindows(d);
    closeWindow(d, mainTree.id);
    ASSERT_TRUE(questionShown()) << program->Errors() << names(d);
    const aShown question = window;
    EXPECT_GE(question.x + question.width / 2, home.x);
    EXPECT_LE(question.x + question.width / 2, home.x + home.width);
    EXPECT_GE(question.y + question.height / 2, home.y);
    EXPECT_LE(question.y + question.height / 2, home.y + home.height);
    // Under the question, above every other window: the text it names.
    std::vector<std::string> order;
    for (const aShown& other : shownWindows(d)) {
        if (!tip(other)) order.push_back(other.name);
    }
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[order.size() - 2], "W* Home") << names(d);
    ASSERT_NO_FATAL_FAILURE(answerShown(XK_Return, "sample-71-end-question-over-its-text"));
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
    const std::vector<std::string> stored = storedBody("second.tov", "Root");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.front().rfind("q", 0), 0u) << stored.front();
}

// ---- windows closed while a question, a dialog or the wheel is still at work ----

// The second book's tree closed while its text asks whether to save it waits for that answer,
// and asks nothing more: Cancel keeps the tree and the text as typed, No closes both without
// saving, Yes saves and closes both. The start topic's text, typed and not saved, stays with
// the program, whose end asks for it.
TEST_F(Working, TheSecondBooksTreeClosedWhileItsTextAsksWaitsForTheAnswer) {
    const XErrorsNoted errors;
    ASSERT_NO_FATAL_FAILURE(openTypedStart("first "));
    aShown second;
    aShown home;
    ASSERT_NO_FATAL_FAILURE(openSecondBook("second.tov", "second", second, home));
    ASSERT_NO_FATAL_FAILURE(typeIntoHome(home, " cancelled"));
    const auto closeAsked = [&](const char* picture) {
        before = shownWindows(d);
        closeWindow(d, home.id);
        ASSERT_TRUE(questionShown()) << program->Errors() << names(d);
        const aShown asked = window;
        closeWindow(d, second.id);
        // The tree's close is taken before the pointer's move that follows it.
        ASSERT_TRUE(pointInto(asked)) << names(d);
        window = asked;
        keepScreen(picture);
    };

    ASSERT_NO_FATAL_FAILURE(closeAsked("sample-81-tree-waits-cancel"));
    ASSERT_NO_FATAL_FAILURE(answerShown(XK_Escape, "sample-81-tree-waits-cancelled"));
    ASSERT_NO_FATAL_FAILURE(typeSeen(home, "x"));
    EXPECT_EQ(shownNamed("Closing Text Window"), 0) << names(d);
    EXPECT_TRUE(findShown(d, "second", window)) << names(d);
    ASSERT_TRUE(titled("W* Home")) << names(d);

    ASSERT_NO_FATAL_FAILURE(closeAsked("sample-82-tree-waits-no"));
    ASSERT_NO_FATAL_FAILURE(clickNo());
    ASSERT_NO_FATAL_FAILURE(
        goneWithoutAnotherQuestion({home.id, second.id}, "Closing Text Window"));

    ASSERT_NO_FATAL_FAILURE(openSecondBook("", "second", second, home));
    ASSERT_NO_FATAL_FAILURE(typeIntoHome(home, " saved"));
    ASSERT_NO_FATAL_FAILURE(closeAsked("sample-83-tree-waits-yes"));
    before = shownWindows(d);
    pressKey(d, XK_Return);
    ASSERT_NO_FATAL_FAILURE(
        goneWithoutAnotherQuestion({home.id, second.id}, "Closing Text Window"));
    keepScreen("sample-84-second-book-closed");

    ASSERT_NO_FATAL_FAILURE(
        endAnswered([&] { closeWindow(d, mainTree.id); }, XK_Return, "sample-85-first-kept"));
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
    EXPECT_FALSE(sanitizerReported(program->Errors())) << program->Errors();
    const std::vector<std::string> stored = storedBody("second.tov", "Root");
    ASSERT_FALSE(stored.empty());
    EXPECT_NE(stored.front().find(" saved"), std::string::npos) << stored.front();
    EXPECT_EQ(stored.front().find("cancelled"), std::string::npos) << stored.front();
    const std::vector<std::string> start = storedBody("sample.tov", "Start");
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start.front().rfind("first ", 0), 0u) << start.front();
}

// The second book's tree closed while its text's Find dialog is up closes the text, asking
// first (Yes saves it), and the dialog over the text goes with the text.
TEST_F(Working, TheSecondBooksTreeClosedUnderTheFindDialogTakesTheDialogAlong) {
    const XErrorsNoted errors;
    ASSERT_TRUE(painted("sample", 1, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
    mainTree = window;
    aShown second;
    aShown home;
    ASSERT_NO_FATAL_FAILURE(openSecondBook("second.tov", "second", second, home));
    ASSERT_NO_FATAL_FAILURE(typeIntoHome(home, " found"));
    before = shownWindows(d);
    pressKey(d, XK_f, true);
    ASSERT_TRUE(newlyShown("Find Text")) << names(d);
    const aShown find = window;
    keepScreen("sample-86-find-up");
    before = shownWindows(d);
    closeWindow(d, second.id);
    ASSERT_NO_FATAL_FAILURE(answerQuestion(XK_Return, "sample-87-find-up-asked"));
    ASSERT_NO_FATAL_FAILURE(
        goneWithoutAnotherQuestion({home.id, second.id, find.id}, "Closing Text Window"));
    keepScreen("sample-88-find-gone-with-its-text");
    closeWindow(d, mainTree.id);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
    EXPECT_FALSE(sanitizerReported(program->Errors())) << program->Errors();
    const std::vector<std::string> stored = storedBody("second.tov", "Root");
    ASSERT_FALSE(stored.empty());
    EXPECT_NE(stored.front().find(" found"), std::string::npos) << stored.front();
}

// A text closed again while its question is up asks nothing more: No, the one answer, closes
// it without saving, and the program ends without a question.
TEST_F(Working, TheSameTextClosedTwiceAsksOnce) {
    const XErrorsNoted errors;
    ASSERT_NO_FATAL_FAILURE(openTypedStart("declined "));
    before = shownWindows(d);
    closeWindow(d, startText.id);
    ASSERT_TRUE(questionShown()) << program->Errors() << names(d);
    const aShown asked = window;
    closeWindow(d, startText.id);
    ASSERT_TRUE(pointInto(asked)) << names(d);
    window = asked;
    keepScreen("sample-89-closed-twice");
    ASSERT_NO_FATAL_FAILURE(clickNo());
    ASSERT_NO_FATAL_FAILURE(goneWithoutAnotherQuestion({startText.id}, "Closing Text Window"));
    closeWindow(d, mainTree.id);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
    const std::vector<std::string> start = storedBody("sample.tov", "Start");
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start.front().find("declined"), std::string::npos) << start.front();
}

// The sample opened a second time: its tree closed while its form asks whether to drop the
// name typed waits for that answer. Escape keeps the form, the name and the tree; Yes closes
// the form and then the tree; the first tree stays and ends the program.
TEST_F(Working, TheSecondCopysTreeClosedWhileItsFormAsksWaitsForTheAnswer) {
    const XErrorsNoted errors;
    ASSERT_TRUE(painted("sample", 1, kTreeLeft, kTreeRight)) << program->Errors() << names(d);
    mainTree = window;
    const std::vector<aShown> trees = shownWindows(d);
    chooseFromBar("sample", 0, 1, 6);
    typeInto("Open Tamsel", 2, "sample.tov");
    pressKey(d, XK_Return);
    aShown copy;
    ASSERT_TRUE(WaitFor([&] {
        for (const aShown& other : shownWindows(d)) {
            if (other.name != "sample" || knows(trees, other.id)) continue;
            copy = other;
            shown = grab(d, other.id, other.width, other.height);
            lines = textLines(shown, kTreeLeft, other.width - kTreeRight, kMenuBarHigh);
            return paintedText(lines, 1);
        }
        return false;
    })) << program->Errors()
        << names(d);
    // The copy opens on the book's root: the form is the child of the start topic, whose row
    // is the one whose double click opens "W Start here" (closed again at once, unchanged).
    const auto rowsShown = [&](size_t count) {
        return WaitFor([&] {
            shown = grab(d, copy.id, copy.width, copy.height);
            lines = textLines(shown, kTreeLeft, copy.width - kTreeRight, kMenuBarHigh);
            return paintedText(lines, count);
        });
    };
    // Right opens the row chosen.
    clickLine(copy, lines[0], 1);
    ASSERT_TRUE(pointInto(copy)) << names(d);
    pressKey(d, XK_Right);
    ASSERT_TRUE(rowsShown(2)) << names(d);
    const std::vector<aTextLine> rows = lines;
    size_t start = 0;
    for (size_t row = rows.size() - 1; row > 0 && start == 0; --row) {
        before = shownWindows(d);
        clickLine(copy, rows[row], 2);
        aShown opened;
        ASSERT_TRUE(WaitFor([&] {
            for (const aShown& other : shownWindows(d)) {
                if (knows(before, other.id) || other.name.rfind("W ", 0) != 0) continue;
                opened = other;
                return true;
            }
            return false;
        })) << names(d);
        if (opened.name == "W Start here") start = row;
        closeWindow(d, opened.id);
        ASSERT_TRUE(gone(opened.id)) << names(d);
    }
    ASSERT_GT(start, 0u) << names(d);
    clickLine(copy, rows[start], 1);
    ASSERT_TRUE(pointInto(copy)) << names(d);
    pressKey(d, XK_Right);
    ASSERT_TRUE(rowsShown(rows.size() + 1)) << names(d);
    clickLine(copy, lines[start + 1], 2);
    ASSERT_TRUE(painted("Sample form", 3, 0, 0)) << program->Errors() << names(d);
    const aShown form = window;
    const gui::test::Pixels untyped = shown;
    clickLine(form, lines[1], 1);
    ASSERT_TRUE(pointInto(form)) << names(d);
    typeText(d, "ann");
    ASSERT_TRUE(WaitFor([&] {
        shown = grab(d, form.id, form.width, form.height);
        return shown.argb != untyped.argb;
    })) << "the name typed";
    keepScreen("sample-90-copy-form-typed");
    const auto closeAsked = [&](const char* picture) {
        before = shownWindows(d);
        closeWindow(d, form.id);
        ASSERT_TRUE(boxShown("Closing Form Window")) << program->Errors() << names(d);
        const aShown asked = window;
        closeWindow(d, copy.id);
        ASSERT_TRUE(pointInto(asked)) << names(d);
        window = asked;
        keepScreen(picture);
    };
    ASSERT_NO_FATAL_FAILURE(closeAsked("sample-90-copy-waits-escape"));
    ASSERT_NO_FATAL_FAILURE(answerShown(XK_Escape, "sample-90-copy-waits-escaped"));
    EXPECT_TRUE(knows(shownWindows(d), copy.id)) << names(d);
    EXPECT_TRUE(knows(shownWindows(d), form.id)) << names(d);
    EXPECT_EQ(shownNamed("Closing Form Window"), 0) << names(d);

    ASSERT_NO_FATAL_FAILURE(closeAsked("sample-91-copy-waits-yes"));
    before = shownWindows(d);
    pressKey(d, XK_Return);
    ASSERT_NO_FATAL_FAILURE(goneWithoutAnotherQuestion({form.id, copy.id}, "Closing Form Window"));
    EXPECT_TRUE(knows(shownWindows(d), mainTree.id)) << names(d);
    keepScreen("sample-92-copy-closed");
    closeWindow(d, mainTree.id);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
    EXPECT_FALSE(sanitizerReported(program->Errors())) << program->Errors();
}

// A turn of the wheel scrolls the text under the caret, which stays on its line and is drawn
// where that line now shows: after a click into the tenth row and a notch down (6 lines), the
// caret blinks on the fourth row, never on the tenth, and what is typed shows there.
TEST_F(Working, AfterTheWheelTheCaretBlinksOnItsLine) {
    const XErrorsNoted errors;
    ASSERT_NO_FATAL_FAILURE(openTypedStart("w"));
    std::string pasted;
    for (int n = 1; n <= 40; ++n) pasted += "    row " + std::to_string(n) + "\n";
    ASSERT_NO_FATAL_FAILURE(clipboardHolds(pasted));
    ASSERT_TRUE(pointInto(startText)) << names(d);
    pressKey(d, XK_Home, true);
    const std::vector<uint32_t> beforePaste = firstLineTail(startText);
    pressKey(d, XK_v, true);
    ASSERT_TRUE(WaitFor([&] { return firstLineTail(startText) != beforePaste; })) << names(d);
    pressKey(d, XK_Home, true);
    // A click takes the mark off what was pasted.
    click(d, startText.x + 5, startText.y + kMenuBarHigh + 4, 1);
    ASSERT_TRUE(WaitFor([&] {
        shown = grab(d, startText.id, startText.width, startText.height);
        // Right of the caret, which may stand in the first row.
        lines = textLines(shown, 12, startText.width - kScrollBarWide, kMenuBarHigh);
        return lines.size() >= 10 && paintedText(lines, 10);
    })) << names(d);
    // The caret's bar inverts the blanks that begin each row: its pixels there, by row, the
    // rows as far apart as the lines of text.
    const int caretX = 5;
    const int pitch = lines[1].top - lines[0].top;
    const auto rowY = [&](int row) { return kMenuBarHigh + row * pitch + pitch / 2; };
    const auto caretOn = [&](int row) {
        return dark(grab(d, startText.id, startText.width, startText.height).At(caretX, rowY(row)));
    };
    click(d, startText.x + caretX - 1, startText.y + rowY(9), 1);
    ASSERT_TRUE(WaitFor([&] { return caretOn(9); })) << "the caret on the tenth row";
    wheelDown(startText);
    // The caret comes to the fourth row; then, for a blink, the tenth shows none.
    ASSERT_TRUE(WaitFor([&] { return caretOn(3); })) << "the caret on the fourth row";
    bool onTenth = false;
    const auto seenOn = [&](int row, bool shown) {
        return WaitFor([&] {
            onTenth = onTenth || caretOn(9);
            return caretOn(row) == shown;
        });
    };
    keepScreen("sample-93-caret-after-the-wheel");
    EXPECT_TRUE(seenOn(3, false));
    EXPECT_TRUE(seenOn(3, true));
    EXPECT_FALSE(onTenth);
    // The caret's row, right of where the caret blinks: the key shows there before the close
    // that follows it, which the window system may take before the key.
    const auto caretRow = [&] {
        const gui::test::Pixels pixels = grab(d, startText.id, startText.width, startText.height);
        std::vector<uint32_t> row;
        for (int x = 4 * caretX; x < startText.width / 2; ++x) row.push_back(pixels.At(x, rowY(3)));
        return row;
    };
    const std::vector<uint32_t> untyped = caretRow();
    typeText(d, "q");
    ASSERT_TRUE(WaitFor([&] { return caretRow() != untyped; })) << "the key typed";
    ASSERT_NO_FATAL_FAILURE(
        endAnswered([&] { closeWindow(d, mainTree.id); }, XK_Return, "sample-94-wheel-typed"));
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
    const std::vector<std::string> start = storedBody("sample.tov", "Start");
    ASSERT_GT(start.size(), 10u);
    EXPECT_EQ(start[9], "q    row 10");
}

}  // namespace

// The rows of the clipboard, key, channel, rectangle, menu, graphics and window modules on a stack
// of cells made by hand, one slot of each kind: what each pops, pushes and leaves; and the rows
// whose members the scripts' values once drove past what they may do, as one table of scripts
// that the process survives.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "base/core/record.h"
#include "platform/gui/print.h"
#include "tests/language/bindings/rowtest.h"
#include "tests/language/windowtest.h"
#include "tests/support/scratch.h"
#include "tests/support/setenv.h"
#include "window/system/graphics/intercom.h"
#include "window/system/graphics/keys.h"
#include "window/system/graphics/rect.h"
#include "window/system/graphics/region.h"
#include "window/system/menus/menus.h"

namespace {

using zintratest::aCellStack;
using zintratest::aRowCase;
using zintratest::aWindowScript;
using zintratest::RunRows;

// Builds the receivers once, describes each call as a row and lets RunRows make the calls. A row
// gives a label, the module, the slot's name with its parameters, the receiver (null when the slot
// constructs one), a function that pushes the arguments, the expected result as text and an
// optional check afterwards. The static rows end with a 1 for the one cell that lies under their
// arguments.
TEST(DisplayRows, OneSlotOfEachKind) {
    // Left, top, width and height, not two corners: the row that makes a rectangle of 5, 6, 7, 8
    // expects its bottom at 6 + 8 = 14.
    TPtr<CRect> rect = new CRect(1, 2, 30, 40);
    TPtr<CTranslate> keys = new CTranslate;
    // The inner call runs first and its result names the entry that gets the output. The keys rows
    // rest on this one pair: GetTranslate finds 'AB' from "xyz", and Search finds the entry from
    // "AB" and overwrites the -3 in its cell with 0.
    keys->SetTranslateOutput("xyz", keys->SetTranslateInput("AB", ntPlain));
    // Stays unconnected, so that Receive has to answer false and leave errNoReply as the channel's
    // result.
    TPtr<CInterCom> channel = new CInterCom;
    TPtr<CRegion> region = new CRegion(0, 0, 10, 10, CRegion::kRectangle);
    // Serves as the cell beneath the arguments of the static rows. A static slot has no receiver,
    // so popping one cell too many would take this object, which the rows detect by comparing the
    // cell afterwards.
    TPtr<CAtom> under = new CAtom;
    TPtr<CMenu> popup = new CMenu("Pop", WDM_POPUP, 0);
    // Entries whose arguments hold a stored value's address, an address as low as a script's
    // number, and a number.
    TPtr<CMenu> stored = new CMenu("Stored", WDM_POPUP, 0);
    TPtr<CMenuItem> valued = new CMenuItem(101, "Valued", 0, efEnabled, cfUnchecked);
    valued->SetArgAddress(CMenus::StoreValue("a value"));
    TPtr<CMenuItem> low = new CMenuItem(102, "Low", 0, efEnabled, cfUnchecked);
    // The same value as the plain number in entry 103, so the size of the value cannot tell the
    // two apart: set as an address it must read as 0, set as a number it must read as 4660. The
    // pointer is made up and points at nothing, so no code under this test may read through it.
    low->SetArgAddress(reinterpret_cast<const void*>(uintptr_t(0x1234)));
    // The local handles stay usable after the appends; low is also the receiver of the CCOMMAND
    // row, which reads the same entry without going through the menu.
    stored->Append(valued);
    stored->Append(low);
    stored->Append(new CMenuItem(103, "Number", 0x1234, efEnabled, cfUnchecked));
    // For slots without parameters, where the receiver is the only cell pushed.
    const auto none = [](aCellStack&) {};

    // The rows share their receivers, so their order matters. Wide must be read as 30 before Union
    // changes the rectangle: it spans 1 to 31, the union with 0 to 5 spans 0 to 31, which is 31
    // wide, and Inset by 1 on both sides leaves the 29 its row expects. A new row that changes
    // rect, keys or popup has to be fitted into this sequence.
    const aRowCase rows[] = {
        {"new: a rectangle of four values", "CRECT", "CRect,#,#,#,#", nullptr,
         [](aCellStack& s) { s.Int(5).Int(6).Int(7).Int(8); }, "object",
         [](aCellStack& s) { EXPECT_EQ(s.Take<CRect>()->Bottom(), 14); }},
        {"virtual: the identity", "CRECT", "Ima", rect.Ptr(), none, "int 157", nullptr},
        {"inline: a field", "CRECT", "Wide", rect.Ptr(), none, "int 30", nullptr},
        {"call: an object argument", "CRECT", "Union,CRect", rect.Ptr(),
         [](aCellStack& s) { s.Object(new CRect(0, 0, 5, 5)); }, "bool 1",
         [&](aCellStack&) { EXPECT_EQ(rect->Left(), 0); }},
        {"call without a result", "CRECT", "Inset,#,#", rect.Ptr(),
         [](aCellStack& s) { s.Int(1).Int(1); }, "none",
         [&](aCellStack&) { EXPECT_EQ(rect->Wide(), 29); }},
        {"a result the row drops", "CRECT", "Difference,CRect", rect.Ptr(),
         [](aCellStack& s) { s.Object(new CRect); }, "none", nullptr},
        {"a new object as the result", "CREGION", "BoundingBox", region.Ptr(), none, "object",
         [](aCellStack& s) { EXPECT_EQ(s.Take<CRect>()->Wide(), 10); }},
        {"a reference parameter written back into its cell", "CTRANSLATE", "Search,$,#", keys.Ptr(),
         [](aCellStack& s) { s.Text("AB").Int(-3); }, "int 2",
         [](aCellStack& s) { EXPECT_EQ(int32_t(s.cells[3].val), 0); }},
        {"a kept text that may be absent: a null text", "CTRANSLATE", "GetTranslate,$", keys.Ptr(),
         [](aCellStack& s) { s.Text("none"); }, "text null", nullptr},
        {"a kept text pushed as a copy", "CTRANSLATE", "GetTranslate,$", keys.Ptr(),
         [](aCellStack& s) { s.Text("xyz"); }, "text 'AB'", nullptr},
        {"own: a text written in place stays with the row", "CTRANSLATE", "TranslateString,$,#",
         keys.Ptr(), [](aCellStack& s) { s.Text("AB").Int(64); }, "int 2",
         [](aCellStack& s) { EXPECT_EQ(s.cells[2].typ, uintptr_t(tUnknown)); }},
        {"own: a reply without a connection", "CINTERCOM", "Receive,$,$,$,#", channel.Ptr(),
         [](aCellStack& s) { s.Text("a").Text("b").Text("").Int(16); }, "bool 0",
         [&](aCellStack&) { EXPECT_EQ(channel->Result(), errNoReply); }},
        {"static: what lies under the arguments stays", "CMENUS", "TextMenuItems,CMenu,$",
         under.Ptr(), [&](aCellStack& s) { s.Object(popup.Ptr()).Text("One(CO=Copy)"); }, "bool 1",
         [&](aCellStack& s) {
             EXPECT_EQ(s.cells[1].typ, uintptr_t(tCom));
             // The kind alone would not show that another object had taken the cell's place, so
             // the address is compared too.
             EXPECT_EQ(s.cells[1].val, reinterpret_cast<uintptr_t>(under.Ptr()));
             // The menu was made without entries and no other row adds to it, so the one entry
             // comes from the text given here.
             EXPECT_EQ(popup->Number(), 1);
         },
         1},
        {"static: a new object above what lies under", "CMENU", "SubMenu,$,#,#", under.Ptr(),
         [](aCellStack& s) { s.Text("File").Int(2).Int(9); }, "object",
         [](aCellStack& s) {
             // The 9 is the last argument pushed and differs from the 2 before it, so arguments
             // taken in the wrong order would show.
             EXPECT_EQ(s.Take<CMenu>()->GetArg(), 9u);
             EXPECT_EQ(s.cells[1].typ, uintptr_t(tCom));
         },
         1},
        {"static without a result: the cell under its arguments stays", "CFONT",
         "GetFontInfoFromPref,$,CRecord", under.Ptr(),
         [](aCellStack& s) { s.Text("/preferences/none").Object(new CRecord); }, "none",
         [&](aCellStack& s) {
             EXPECT_EQ(s.cells[1].val, reinterpret_cast<uintptr_t>(under.Ptr()));
         },
         1},
        {"static: a window without the application is nil", "CWINDOW",
         "NewWindow,CReceiver,#,CRect,#,$", under.Ptr(),
         [](aCellStack& s) { s.Object(nullptr).Int(32).Object(nullptr).Int(0).Text("x"); }, "nil",
         nullptr, 1},
        {"new through a shim: a kind of none is nil", "CMENU", "CMenu,$,#,#", nullptr,
         [](aCellStack& s) { s.Text("x").Int(WDM_SUBMENU).Int(0); }, "nil", nullptr},
        {"an entry's argument that holds an address reads as 0", "CMENU", "GetArg,#", stored.Ptr(),
         [](aCellStack& s) { s.Int(101); }, "int 0", nullptr},
        {"so does one that holds an address below 4 GiB", "CMENU", "GetArg,#", stored.Ptr(),
         [](aCellStack& s) { s.Int(102); }, "int 0", nullptr},
        {"an entry's number reads as itself", "CMENU", "GetArg,#", stored.Ptr(),
         [](aCellStack& s) { s.Int(103); }, "int 4660", nullptr},
        {"an entry read as a command hides its address too", "CCOMMAND", "GetArg", low.Ptr(), none,
         "int 0", nullptr},
    };
    RunRows(rows);
    // Each object is back to the reference its local handle holds. A receiver's cell adds one for
    // the call and the slot has to drop it, so a count above 1 means a leaked reference and a
    // lower one means a reference dropped twice.
    EXPECT_EQ(rect->RefCount(), 1u);
    EXPECT_EQ(keys->RefCount(), 1u);
    EXPECT_EQ(under->RefCount(), 1u);
}

// A receiver that is no object, or one of another class, reaches no member.
TEST(DisplayRows, ReceiversOfAnotherKind) {
    const aSlot* wide = aCellStack::Exported("CRECT", "Wide");
    // Both calls below dereference the slot, so a missing export has to end the test here.
    ASSERT_NE(wide, nullptr);
    aCellStack numbers;
    numbers.Int(7);
    EXPECT_EQ(numbers.Call(*wide), kNoReceiver);
    // A region is an object but no rectangle, so this call gets past the test for an object and
    // must be refused for its class.
    TPtr<CRegion> region = new CRegion;
    aCellStack other;
    other.Object(region.Ptr());
    EXPECT_EQ(other.Call(*wide), kWrongClass);
    // The handle and the cell made two references. The stack is still in scope here, so it is the
    // refused call itself that dropped the cell's.
    EXPECT_EQ(region->RefCount(), 1u);
}

// A channel server that takes one request and answers it with a reply longer than any text
// the script gives for it.
class aTalkativeServer {
public:
    // Binds and listens before the thread starts, so a client may connect as soon as the
    // constructor returns: the system queues the connection until serve accepts it. If a step
    // fails, no thread is started and Bound reports false.
    explicit aTalkativeServer(const std::string& path) {
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and the copy stops one byte short, so the path stays
        // terminated even when it has to be cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound_ = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(listener_, 1) == 0;
        if (bound_) thread_ = std::thread([this] { serve(); });
    }
    // Waits for serve to end before closing the listener it accepts on. Once bound, the server
    // needs one client to connect before it is destroyed, since serve waits in accept until then.
    ~aTalkativeServer() {
        if (thread_.joinable()) thread_.join();
        close(listener_);
    }
    // A copy would close the same listener a second time, and the thread works on the object that
    // started it.
    aTalkativeServer(const aTalkativeServer&) = delete;
    aTalkativeServer& operator=(const aTalkativeServer&) = delete;
    bool Bound() const { return bound_; }

private:
    // Handles one connection and returns. A request is a four-byte length followed by that many
    // bytes; the answer is a head of two 32-bit words, the second being the reply's length, and
    // then the reply.
    void serve() {
        const int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        uint32_t length = 0;
        char request[256];
        // The length comes from the other side, so it is checked before it sizes the second read:
        // 255 is the largest accepted. A longer request or a short read gets no reply, only the
        // closed connection.
        if (read(fd, &length, 4) == 4 && length < sizeof request &&
            read(fd, request, length) == ssize_t(length)) {
            // More than the 150 the script passes to Receive, and far more than the two characters
            // of its text.
            const std::string reply(200, 'r');
            const uint32_t head[] = {1, uint32_t(reply.size())};
            (void)!write(fd, head, sizeof head);
            (void)!write(fd, reply.data(), reply.size());
        }
        close(fd);
    }

    int listener_ = -1;
    bool bound_ = false;
    // Stays empty when binding fails, which is why the destructor asks joinable first.
    std::thread thread_;
};

class DisplayFaults : public zintratest::AppScriptTest {};

// Each row once stopped the process, or let a member write or read where it may not; each now
// runs to its end with the answer shown.
TEST_F(DisplayFaults, TheProcessSurvivesEveryRow) {
    // Locals are destroyed in reverse order, so the server is joined and closed before the
    // environment setting and the folder declared ahead of it go.
    tltest::ScratchDir runtimeDir;
    tltest::Setenv xdg("XDG_RUNTIME_DIR", runtimeDir.Path().c_str());
    aTalkativeServer server(ChannelPath(app->GetAppName(), "Talkative"));
    ASSERT_TRUE(server.Bound());
    // The last script passes this to Connect together with 'Talkative'; both must match what
    // ChannelPath was given above, or the script looks for another channel.
    const std::string windowClass = app->GetAppName();
    tltest::ScratchDir printed;
    tltest::Setenv printFolder("TOLVANE_PRINT_FOLDER", printed.Path().c_str());
    // Cleared first so that no answer queued earlier is used in place of this one, which serves
    // the single row that opens a printer.
    gui::ClearPrintAnswers();
    gui::QueuePrintAnswer(gui::PrintAnswer{});
    // Each row is a label, a script and the text that its variable out must hold at the end. Most
    // rows join several answers: in the row of empty handles, False, then 153 twice for the two
    // palettes, 0 for the image's width, False for the window, and 1234 for a rectangle that three
    // calls with an empty one left at 1, 2, 3, 4.
    const aWindowScript scripts[] = {
        {"a command longer than the size the script names for it",
         "var t : CTranslate := CTranslate()\n"
         "t.SetTranslateOutput('abcdefg', t.SetTranslateInput('AB', 0))\n"
         "out := '' + t.TranslateCommand('AB', 1) + t.TranslateCommand('AB', 0)",
         "22"},
        {"a translation longer than the script's text",
         "var t : CTranslate := CTranslate()\n"
         "t.SetTranslateOutput('abcdefg', t.SetTranslateInput('AB', 0))\n"
         "var s$ := 'AB'\nout := '' + t.TranslateString(s, 100) + ' ' + s",
         "2 AB"},
        {"receivers a menu and its entry name, gone before them",
         "var m : CMenu := CMenu(CReceiver(nil, true), 'File', 1, 0)\n"
         "m.MenuInsert(CMenuItem(CReceiver(nil, true), 5, 'x', 0, 1, 2), 3)\n"
         "out := string(valid(m.GetReceiver)) + string(valid(m.GetReceiver(5)))",
         "FalseFalse"},
        {"submenu entries with no submenu and with a pulldown, opened and searched",
         "var m : CMenu := CMenu('Pop', 3, 0)\n"
         "m.MenuInsert(CMenuItem(33029, 'pull', CMenu('P', 1, 0), 1, 2), 3)\n"
         "m.MenuInsert(CMenuItem(33029, 'none', 0, 1, 2), 3)\nvar n# := 1\n"
         "out := string(m.Open(true, n)) + string(valid(m.FindByCommand(7)))",
         "TrueFalse"},
        {"a menu made as a submenu, or shown where it cannot be",
         "var p : CMenu := CMenu('Pop', 3, 0)\np.MenuInsert(CMenuItem(5, 'x', 0, 1, 2), 3)\n"
         "var n# := 1\nout := string(valid(CMenu('x', 2, 0))) + string(p.Open(0, n)) + "
         "string(p.Open(CReceiver(nil, true), 1, 1, n)) + string(CMenus().Open(nil, nil, 1, 1))",
         "FalseFalseFalseFalse"},
        {"a request before any connection",
         "var c : CInterCom := CInterCom()\n"
         "out := string(c.Send('a', 'b')) + string(c.Receive('a', '', '', 8)) + c.Result",
         "FalseFalse4011"},
        {"a printed text holding directives is printed as it stands",
         "var p : CPrinter := CPrinter(0, 'Faults')\n"
         "out := string(p.Open(CStrList(), CStrList(), CFont())) + string(p.Printf('%s%n%s %d')) + "
         "string(p.Close)",
         "TrueTrueTrue"},
        {"empty handles where members read through them",
         "var noPair : CColorPair\nvar noRect : CRect\nvar r : CRect := CRect(1, 2, 3, 4)\n"
         "r.SetRect(noRect)\nr.SetPlace(noRect)\nr.SetSize(noRect)\n"
         "out := string(valid(CColorPair(noPair).GetForeground)) + CPalette(nil).Ima + "
         "CPalette(CAtom()).Ima + ' ' + CImage(100, 100, false).Wide + ' ' + "
         "string(valid(CWindow:NewWindow(System.App, 77, nil, 0, 'none'))) + ' ' + r.Left + r.Top "
         "+ r.Wide + r.High",
         "False153153 0 False 1234"},
        {"what a window names, gone before it",
         "var w : CWindow := CWindow(System.App, CRect(10, 10, 60, 60), 132, 'links')\n"
         "w.SetOwner(CReceiver(nil, true))\nw.SetToolWindow(CWindow(nil, CRect(0, 0, 5, 5), 128, "
         "'tool'))\nw.SetStatusWindow(CWindow(nil, CRect(0, 0, 5, 5), 128, 'status'))\n"
         "w.SetRelative(CWindow(nil, CRect(0, 0, 5, 5), 128, 'reference'))\n"
         "w.SetOldMouseFocus(CReceiver(nil, true))\n"
         "out := string(valid(w.GetToolWindow)) + string(valid(w.GetStatusWindow)) + "
         "string(valid(w.GetOldMouseFocus)) + string(w.Open) + string(CEvent:Send(w, nil, 33284, "
         "nil, 0))\nw.Close",
         "FalseFalseFalseTrueTrue"},
        {"a window canvas whose window went",
         "var w : CWindow := CWindow(nil, CRect(10, 10, 60, 60), 128, 'painted')\n"
         "var shown? := w.Open\nvar c : CWindowCanvas := CWindowCanvas(w, nil)\nw.Close\n"
         "w := CWindow(nil, CRect(0, 0, 5, 5), 128, 'other')\n"
         "out := '' + c.Wide + string(c.BeginDraw(nil)) + string(c.EndDraw)",
         "0FalseFalse"},
        {"kept texts, pushed as copies",
         "var f : CFont := CFont()\nf.Open(nil, 'DejaVu Sans', 0, 0, 12, false)\n"
         "var i : CMenuItem := CMenuItem(1, 'kept', 0, 1, 2)\n"
         "out := f.GetFace + ' ' + f.GetFontInfo + ' ' + i.GetName(false) + i.GetName(true)",
         "DejaVu Sans DejaVu Sans,0,0,12 keptkept"},
        {"a window placed by itself, a child without its parent, a deck or stack of others",
         "var noRect : CRect\nvar w : CWindow := CWindow(System.App, CRect(10, 10, 60, 60), 128, "
         "'self')\nw.SetRelative(w)\nvar d : CDeck := CDeck(w, CRect(0, 0, 10, 10), 0)\n"
         "var r : CReceiver := CReceiver(d, true)\n"
         "out := '' + w.GetAttributes + string(valid(CWindow(nil, noRect, 64, 'orphan'))) + "
         "string(valid(CDeck(nil, noRect, 0))) + string(valid(CWindow:NewWindow(nil, 32, noRect, "
         "0, 'static'))) + string(w.Open) + string(d.IsOpen)\nw.Close",
         "128FalseFalseFalseTrueTrue"},
    };
    // None of these scripts connects to the server, so its single accept is still free for the
    // script below.
    RunAll(scripts, std::size(scripts));
    // Last, as the server answers once.
    ASSERT_TRUE(
        RunWith("var c : CInterCom := CInterCom()\nvar r$ := 'xy'\n"
                "out := string(c.Connect('Talkative', '" +
                windowClass + "')) + string(c.Receive('ask', '', r, 150)) + ' ' + r"))
        << errorText;
    // Connect and Receive both answer true, yet r is still 'xy': the 200 characters of the reply
    // were not written over the script's shorter text.
    EXPECT_EQ(Out(), "TrueTrue xy");
}

}  // namespace

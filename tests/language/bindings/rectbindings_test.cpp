// The rectangle, region, clipboard, key-translation and channel modules through scripts, run as
// a mode runs them: rectangle and region arithmetic at their edges, lines through the clipboard,
// key bindings translated in place, and a request from a script in another process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/core/block.h"
#include "tests/language/apploop.h"
#include "tests/support/peerprocess.h"
#include "tests/support/scratch.h"
#include "tests/support/setenv.h"
#include "window/system/graphics/intercom.h"

namespace {

using zintratest::aWindowScript;

// Each test here runs small scripts and compares the text they leave in out with the expected
// text. Table tests hand rows of name, script and expected text to RunAll. A test that first needs
// a global or a changed environment calls RunWith and then reads Out. The scripts start their sums
// with '' or string(...), so numbers are appended as digits instead of added, and 5678 in an
// expected text is four values of one digit. The channel exchange at the end needs an application
// loop and a second process, so it has a fixture of its own.
class RectBindings : public zintratest::WindowScriptTest {};

// The edges the rectangle's rows name: empty handles, touching rectangles, width 0.
TEST_F(RectBindings, RectanglesAtTheirEdges) {
    // Right and Bottom are Left + Wide and Top + High, so 1,2,30,40 answers 31,42, and a point on
    // either edge is outside. Intersecting 0,0,10,10 with 10,0,10,10 keeps the common edge as
    // 10,0,0,10, while rectangles that lie apart give 0,0,0,0. The union of 0,0,10,10 and
    // 20,5,5,20 reaches to 25 both ways. An empty partner adds nothing to a union: 3,4,0,5 joined
    // with another empty one keeps its place but loses its size (3400), and joined with 1,2,3,4
    // becomes exactly that. Inset(2, 3) moves both sides in, so 30 wide becomes 26 and 40 high
    // becomes 34.
    const aWindowScript scripts[] = {
        {"made from values, points, text, a record and another",
         "var none : CRect\n"
         "var a : CRect := CRect(1, 2, 30, 40)\nvar b : CRect := CRect(CPoint(5, 6), CPoint(7, "
         "8))\n"
         "var c : CRect := CRect('9,10,11,12')\nvar d : CRect := CRect(CRecord('1,2,3,4', ','))\n"
         "var e : CRect := CRect(none)\nvar f : CRect := CRect(a)\n"
         "out := '' + a.Left + ',' + a.Top + ',' + a.Wide + ',' + a.High + ' ' + b.Left + b.Top + "
         "b.Wide "
         "+ b.High + ' ' + c.Left + c.Top + c.Wide + c.High + ' ' + d.Left + d.Top + d.Wide + "
         "d.High "
         "+ ' ' + e.Left + e.Top + e.Wide + e.High + string(e.IsEmpty) + ' ' + f.Right + ',' + "
         "f.Bottom + ' ' + CRect().Wide + ' ' + a.Ima + string(a.Isa(157))",
         "1,2,30,40 5678 9101112 1234 0000True 31,42 0 157True"},
        {"setters given an empty handle leave the rectangle",
         "var none : CRect\nvar p : CPoint\nvar a : CRect := CRect(1, 2, 3, 4)\n"
         "a.SetRect(none)\na.SetPlace(none)\na.SetSize(none)\na.SetPlace(p)\na.SetSize(p)\n"
         "a.GetPlace(p)\na.GetSize(p)\n"
         "out := '' + a.Left + a.Top + a.Wide + a.High + string(a.InBounds(p)) + "
         "string(a.Overlaps(none))\na.Intersect(none)\na.Difference(CRect(1, 2, 1, 1))\n"
         "out := out + ' ' + a.Left + a.Top + a.Wide + a.High",
         "1234FalseFalse 1234"},
        {"width 0 and a negative height are empty",
         "out := string(CRect(0, 0, 0, 10).IsEmpty) + string(CRect(0, 0, 10, -1).IsEmpty) + "
         "string(CRect(0, 0, 1, 1).IsEmpty)",
         "TrueTrueFalse"},
        {"touching rectangles do not overlap; their intersection is the common edge",
         "var a : CRect := CRect(0, 0, 10, 10)\nvar b : CRect := CRect(10, 0, 10, 10)\n"
         "out := string(a.Overlaps(b)) + string(b.Overlaps(a)) + "
         "string(a.Overlaps(CRect(9, 9, 10, 10)))\na.Intersect(b)\n"
         "out := out + ' ' + a.Left + ',' + a.Top + ',' + a.Wide + ',' + a.High\n"
         "var c : CRect := CRect(0, 0, 10, 10)\nc.Intersect(CRect(30, 30, 5, 5))\n"
         "out := out + ' ' + c.Left + c.Top + c.Wide + c.High",
         "FalseFalseTrue 10,0,0,10 0000"},
        {"union: the bounding box, and two empty ones give an empty one",
         "var a : CRect := CRect(0, 0, 10, 10)\n"
         "out := string(a.Union(CRect(20, 5, 5, 20)))\n"
         "out := out + ' ' + a.Left + ',' + a.Top + ',' + a.Wide + ',' + a.High\n"
         "var e : CRect := CRect(3, 4, 0, 5)\n"
         "out := out + ' ' + string(e.Union(CRect(1, 1, 0, 0))) + ' ' + e.Left + e.Top + e.Wide + "
         "e.High + ' ' + string(e.Union(CRect(1, 2, 3, 4))) + e.Left + e.Top + e.Wide + e.High",
         "True 0,0,25,25 False 3400 True1234"},
        {"places, sizes, insets and hit tests",
         "var a : CRect := CRect(10, 20, 30, 40)\nvar p : CPoint := a.GetPlace\n"
         "var s : CPoint := a.GetSize\na.Inset(2, 3)\n"
         "out := '' + p.GetX + ',' + p.GetY + ' ' + s.GetX + ',' + s.GetY + ' ' + a.Left + ',' + "
         "a.Top + ',' + a.Wide + ',' + a.High\na.Outset(2, 3)\na.SetLeft(-5)\na.SetHigh(7)\n"
         "out := out + ' ' + a.Left + ',' + a.Top + ',' + a.Wide + ',' + a.High + ' ' + "
         "string(a.InBounds(CPoint(-5, 20))) + string(a.InBounds(CPoint(25, 20))) + "
         "string(a.InBounds(CPoint(0, 27)))\n"
         "a.SetRect(CPoint(1, 1), CPoint(2, 2))\na.SetPlace(CRect(8, 9, 0, 0))\n"
         "a.SetSize(CPoint(3, 4))\nout := out + ' ' + a.Left + a.Top + a.Wide + a.High\n"
         "a.SetRect('5,6,7,8')\na.SetRect(CRecord('1,1,1,1', ','))\na.SetSize(CRect(0, 0, 6, 6))\n"
         "a.SetPlace(2, 2)\nout := out + ' ' + a.Left + a.Top + a.Wide + a.High\n"
         "a.Clear\nout := out + ' ' + a.Left + a.Top + a.Wide + a.High",
         "10,20 30,40 12,23,26,34 -5,20,30,7 TrueFalseFalse 8934 2266 0000"},
    };
    RunAll(scripts, std::size(scripts));
}

// A region's box reports the full width, but the shape ends one pixel sooner. The region
// 10,20,30,40 contains 38,58 and no longer 39,20. So 0,0,10,10 covers columns 0 to 8 and its
// neighbour at 9 covers 9 to 17. Their union is one piece of 18 columns with a box 19 wide, and
// their intersection is empty. The same rule explains the empty rectangle: it covers a single
// pixel and its box is 2 wide.
TEST_F(RectBindings, RegionsCombineMoveAndHitTest) {
    // Combine's second argument picks the operation: 1 intersects, 2 unites, 3 is the exclusive
    // or, 4 the difference. The calls answer with the kind of shape left: 0 for an error, 1 for an
    // empty region, 2 for one rectangle, 3 for anything more complex, such as an ellipse or two
    // separate parts. Taking columns 10 to 18 out of 0 to 28 leaves two parts, hence 3, and 15,5
    // is no longer inside. In the last row the exclusive or of a region with itself empties it, so
    // the call after it also answers 1.
    const aWindowScript scripts[] = {
        {"a rectangle region's box is its rectangle",
         "var r : CRegion := CRegion(CRect(10, 20, 30, 40), 0)\nvar b : CRect := r.BoundingBox\n"
         "out := '' + r.Result + ' ' + b.Left + ',' + b.Top + ',' + b.Wide + ',' + b.High + ' ' + "
         "string(r.InBounds(10, 20)) + string(r.InBounds(38, 58)) + string(r.InBounds(39, 20)) + "
         "string(r.InBounds(CPoint(25, 30))) + ' ' + r.Ima",
         "2 10,20,30,40 TrueTrueFalseTrue 158"},
        {"shapes that touch join into one and meet in nothing: each ends one short of its far "
         "edges",
         "var a : CRegion := CRegion(0, 0, 10, 10, 0)\nvar b : CRegion := CRegion(9, 0, 10, 10, "
         "0)\n"
         "out := '' + a.Combine(b, 2) + ' ' + a.BoundingBox.Wide\n"
         "var c : CRegion := CRegion(0, 0, 10, 10, 0)\nout := out + ' ' + c.Combine(b, 1)",
         "2 19 1"},
        {"differences and exclusive ors that leave two parts, equality, and a move",
         "var a : CRegion := CRegion(0, 0, 30, 10, 0)\n"
         "out := '' + a.Combine(CRegion(10, 0, 10, 10, 0), 4) + string(a.InBounds(15, 5))\n"
         "var x : CRegion := CRegion(0, 0, 10, 10, 0)\n"
         "out := out + ' ' + x.Combine(CRegion(5, 5, 10, 10, 0), 3) + string(x.InBounds(7, 7))\n"
         "var m : CRegion := CRegion(0, 0, 10, 10, 0)\nout := out + ' ' + m.Offset(5, 5) + "
         "m.Offset(CPoint(-5, 0)) + string(m.Equal(CRegion(CRect(0, 5, 10, 10), 0))) + "
         "string(m.Equal(CRegion(1, 5, 10, 10, 0)))",
         "3False 3False 22TrueFalse"},
        {"ellipses and rounded rectangles leave their corners out",
         "var e : CRegion := CRegion(0, 0, 20, 20, 1)\n"
         "var r : CRegion := CRegion(CRect(0, 0, 20, 20), 8, 8)\n"
         "var s : CRegion := CRegion(0, 0, 20, 20, 8, 8)\n"
         "out := string(e.InBounds(10, 10)) + string(e.InBounds(0, 0)) + string(r.InBounds(0, 0)) "
         "+ "
         "string(r.InBounds(10, 0)) + string(s.Equal(r)) + ' ' + e.Result",
         "TrueFalseFalseTrueTrue 3"},
        {"no region, a style of none and empty handles answer errors; an empty rectangle is the "
         "pixel "
         "before 0,0",
         "var none : CRegion\nvar nr : CRect\nvar np : CPoint\nvar nb : CBlock\n"
         "var r : CRegion := CRegion()\nvar k : CRegion := CRegion(0, 0, 5, 5, 7)\n"
         "var q : CRegion := CRegion(nr, 0)\n"
         "out := '' + r.Result + r.Offset(1, 1) + r.Combine(none, 2) + string(r.InBounds(0, 0)) + "
         "string(r.Equal(none)) + r.BoundingBox.Wide + ' ' + k.Result + ' ' + q.Result + "
         "q.BoundingBox.Wide + ' ' + string(r.CreateRegion(nb, 1)) + "
         "string(r.CreateRegion(CBlock(), 1)) + ' '\nvar c : CRegion := CRegion(0, 0, 5, 5, 0)\n"
         "out := out + c.Combine(none, 2) + c.Combine(none, 5) + c.Offset(np) + "
         "string(c.InBounds(np))",
         "000FalseFalse0 0 22 FalseFalse 000False"},
        {"a region combined with itself",
         "var a : CRegion := CRegion(0, 0, 10, 10, 0)\n"
         "out := '' + a.Combine(a, 2) + a.Combine(a, 3) + a.Combine(a, 5)",
         "211"},
    };
    RunAll(scripts, std::size(scripts));
}

// A polygon of points in a block: pairs of 32-bit x and y.
TEST_F(RectBindings, APolygonRegionFromTheBlocksPoints) {
    // The test keeps its own pointer to the block, because the global below is handed over as a
    // bare address.
    TPtr<CBlock> points = new CBlock;
    // Three points, 0,0 then 20,0 then 0,20, make a right triangle whose long side runs where x +
    // y is 20.
    for (const int32_t v : {0, 0, 20, 0, 0, 20}) {
        // Each value goes in lowest byte first, so 20 becomes the bytes 20, 0, 0, 0 and the whole
        // block is 24 bytes long. The cast to unsigned keeps the shift well defined should a
        // negative coordinate be added.
        for (int shift = 0; shift < 32; shift += 8) points->AddByte(uint8_t(uint32_t(v) >> shift));
    }
    ASSERT_TRUE(runtime->SetGlobal("B", "CBlock", reinterpret_cast<uintptr_t>(points.Ptr())));
    // The global has to be set before this run, as the script builds its region from B at once.
    // The point 2,2 lies inside the triangle; 18,18 lies inside the bounding box but beyond the
    // long side, which shows that the shape is tested and not its box. Creating the region with 1
    // or with 2 as second argument gives equal regions for this triangle.
    ASSERT_TRUE(
        RunWith("var r : CRegion := CRegion(B, 1)\nvar s : CRegion := CRegion()\n"
                "out := string(r.InBounds(2, 2)) + string(r.InBounds(18, 18)) + ' ' + "
                "string(s.CreateRegion(B, 2)) + string(s.Equal(r)) + ' ' + r.BoundingBox.Wide",
                "glb B : CBlock\n"))
        << errorText;
    EXPECT_EQ(Out(), "TrueFalse TrueTrue 20");
    runtime->ReleaseGlb("B");
}

TEST_F(RectBindings, LinesGoThroughTheClipboard) {
    // The empty third line must survive the round trip: four lines go in, four come back, and
    // joining them gives an empty line between two and four with no line end after the last. Each
    // put replaces what was there, so 'a b' afterwards counts as a single line. Putting an empty
    // text or an empty list succeeds, yet the clipboard still reports itself empty.
    const aWindowScript scripts[] = {
        {"a round trip of lines, of a text and of a block",
         "var c : CClipboard := System.Clipboard\nvar l : CStrList := CStrList()\n"
         "l.StrInsert('one', 3)\nl.StrInsert('two', 3)\nl.StrInsert('', 3)\nl.StrInsert('four', "
         "3)\n"
         "out := string(c.PutClipboard(l)) + string(c.ClipboardEmpty) + ' ' + "
         "c.GetClipboard.Number "
         "+ ' ' + c.GetClipboard.ToString + ' ' + string(c.PutClipboard('a b')) + "
         "c.GetClipboard.Number + ' ' + string(c.PutClipboard(CBlock('x y', 0))) + "
         "c.GetClipboard.ToString + ' ' + c.Ima",
         "TrueFalse 4 one\ntwo\n\nfour True1 Truex y 116"},
        {"emptied, it gives an empty list",
         "var c : CClipboard := System.Clipboard\nc.PutClipboard('kept')\nc.ClearClipboard\n"
         "out := string(c.ClipboardEmpty) + ' ' + c.GetClipboard.Number + ' ' + "
         "string(c.PutClipboard('')) + string(c.PutClipboard(CStrList())) + "
         "string(c.ClipboardEmpty)",
         "True 0 TrueTrueTrue"},
    };
    RunAll(scripts, std::size(scripts));
}

// What a translation writes stays with the binding: the script sees the result code, and its
// own text as it was, whatever size it names.
TEST_F(RectBindings, KeyBindingsTranslateInPlace) {
    // GetTranslate looks a binding up by its output, so 'xyz' finds 'AB'. An empty input gets
    // index -1, and an output of eight characters is refused. TranslateString needs room for the
    // whole result: 'AB' becomes three characters, so size 2 answers 1 where size 16 answers 2,
    // and 'ABAB' makes six, which with a closing zero come to exactly 7. Search answers 0 for the
    // start of a binding, 2 for a complete one and 1 for no match. The binding is set again
    // between ResetTranslate and ClearTranslate so that each has something to remove.
    const aWindowScript scripts[] = {
        {"bindings made from bytes and from names",
         "var t : CTranslate := CTranslate()\n"
         "var i# := t.SetTranslateInput('AB', 0)\n"
         "out := '' + i + string(t.SetTranslateOutput('xyz', i)) + t.SetTranslateInput('', 0) + "
         "string(t.SetTranslateOutput('12345678', i)) + ' ' + t.GetTranslate('xyz') + ' ' + "
         "string(t.AssignKeys('^,K,B', 'markBlockBegin')) + string(t.AssignKeys('^,K', 'nothing')) "
         "+ ' ' + t.SetTranslateInput(67, 1) + t.SetTranslateInput(68, 69, 0) + "
         "string(t.SetTranslateOutput(97, 0)) + string(t.SetTranslateOutput(97, 98, 0)) + "
         "string(t.SetTranslateOutput(97, 98, 99, 0)) + string(t.SetTranslateOutput(97, 98, 99, "
         "100, 0)) + ' ' + t.Ima",
         "0True-1False AB TrueFalse 02TrueTrueTrueTrue 179"},
        {"a binding that is not there is no text",
         "var t : CTranslate := CTranslate()\nout := '[' + t.GetTranslate('none') + ']'", "[]"},
        {"translations answer their codes at any size",
         "var t : CTranslate := CTranslate()\nt.SetTranslateOutput('xyz', "
         "t.SetTranslateInput('AB', "
         "0))\nvar s$ := 'AB'\n"
         "out := '' + t.TranslateCommand(s, 8) + t.TranslateCommand(s, 1) + "
         "t.TranslateCommand(s, -5) + t.TranslateCommand('A', 8) + t.TranslateCommand('Q', 8) + "
         "t.TranslateCommand('', 8) + ' ' + s + ' ' + t.TranslateString(s, 16) + "
         "t.TranslateString(s, 2) + t.TranslateString(s, -1) + t.TranslateString('A', 16) + "
         "t.TranslateString('', 16) + t.TranslateString('ABAB', 7) + ' ' + s",
         "222221 AB 211202 AB"},
        {"keys encoded, searched and cleared",
         "var t : CTranslate := CTranslate()\nt.SetTranslateInput('AB', 0)\nvar n# := 0\n"
         "out := string(t.EncodeKeys('~F5~')) + string(t.EncodeKeys('~F99~')) + ' ' + "
         "t.Search('A', n) + t.Search('AB', n) + t.Search('Q', n)\nt.ResetTranslate\n"
         "out := out + ' ' + t.Search('AB', n)\nt.SetTranslateInput('AB', 0)\nt.ClearTranslate\n"
         "out := out + t.Search('AB', n)",
         "TrueFalse 021 11"},
    };
    RunAll(scripts, std::size(scripts));
}

// The channel's client in a script: without a connection nothing is sent, and no server
// answers a name nobody serves.
TEST_F(RectBindings, AChannelWithoutAServer) {
    // The reply wait is static and so shared by all tests in this process. It is shortened here,
    // and the last line of the test sets it to 5000 for those that follow.
    CInterCom::SetReplyWait(300);
    tltest::ScratchDir runtimeDir;
    // The client then looks in a fresh, empty folder, so a server running in the user's session
    // cannot answer.
    tltest::Setenv xdg("XDG_RUNTIME_DIR", runtimeDir.Path().c_str());
    ASSERT_TRUE(
        RunWith("var c : CInterCom := CInterCom()\n"
                "out := string(c.Send('a', 'b')) + c.Result + ' ' + string(c.Receive('a', 'b', "
                "'', 16)) + c.Result + ' ' + string(c.Connect) + string(c.Connect('nobody', "
                "'TLWindow')) + string(c.Send('a', '')) + c.Result + ' ' + c.Ima"))
        << errorText;
    // A failed Connect leaves the channel as it was: the Send after both attempts gives the same
    // 4011 as the Send and Receive made before them.
    EXPECT_EQ(Out(), "False4011 False4011 FalseFalseFalse4011 142");
    CInterCom::SetReplyWait(5000);
}

// Answers a request beginning "|ask" with a reply text, and any other without.
class ChannelServerOfTest : public CReceiver {
public:
    bool OnEvent(CEvent* event) override {
        const std::string request = reinterpret_cast<const char*>(event->GetArg());
        // Requests are logged before the reply is chosen, so those that get no reply show up too.
        // The semicolon marks where each one ends.
        requests += request + ";";
        if (request.rfind("|ask", 0) == 0) {
            // The event is given only a pointer to the text, so the string is a member: a local
            // one would be gone once OnEvent returns. The next ask overwrites it.
            reply = "reply to " + request;
            event->SetReply(reply.c_str());
        }
        return true;
    }
    std::string requests;
    std::string reply;
};

// The two tests on this fixture belong together: the first starts this same program again with a
// filter naming the second. Renaming the fixture or TheOtherProcess means changing that filter as
// well.
class ChannelBindings : public zintratest::AppLoopTest {};

// The script of the other process, given the server window's class: what it leaves in OUT goes
// to the file the test names.
std::string clientScript(const std::string& windowClass) {
    // The class name is pasted between single quotes, so it must not contain one. The calls go
    // from a request with a reply, through one whose size of 3 is shorter than the reply, to a
    // Send that wants none and a Receive that waits for a reply the server never gives.
    return "var c : CInterCom := CInterCom()\n"
           "out := string(c.Connect('Served', '" +
           windowClass +
           "')) + ' ' + string(c.Receive('ask', 'it', 'room', "
           "64)) + string(c.Result <> 0) + ' ' + string(c.Receive('ask', '', '', 3)) + ' ' + "
           "string(c.Send('tell', "
           "'')) + c.Result + ' ' + string(c.Receive('tell', '', '', 64)) + c.Result";
}

TEST_F(ChannelBindings, TwoProcessesExchangeAMessage) {
    tltest::ScratchDir runtimeDir;
    // The peer inherits this variable, so both processes use the same folder for the channel and
    // neither meets the channels of the real session.
    tltest::Setenv xdg("XDG_RUNTIME_DIR", runtimeDir.Path().c_str());
    // The title is the name the client connects to; the class, its second argument, travels
    // through the environment below.
    TPtr<CWindow> window = new CWindow(app, new CRect(10, 10, 100, 100), WDW_POPUP, "Served");
    ASSERT_TRUE(window->Open());
    // The channel and its receiver must be in place before the peer starts, because the client's
    // script connects straight away and does not try again.
    ASSERT_TRUE(app->OpenChannel(window));
    TPtr<ChannelServerOfTest> server = new ChannelServerOfTest;
    ASSERT_TRUE(CEvent::InitServer(server.Ptr(), 0, 0));

    const std::string out = runtimeDir.Path() + "/client.out";
    // This variable does two jobs: it names the file for the peer's result, and its presence tells
    // TheOtherProcess to run instead of skipping. It has to be set before the peer is started in
    // order to be inherited.
    tltest::Setenv client("TOLVANE_SCRIPT_CHANNEL", out.c_str());
    tltest::Setenv klass("TOLVANE_SCRIPT_CHANNEL_CLASS", window->GetClassName().c_str());
    // The other process runs its one test whole, whatever shard this run is.
    tltest::Setenv shards("GTEST_TOTAL_SHARDS", "1");
    // With a single shard, index 0 is the only valid one and holds every test. If the peer
    // inherited the shard settings of a split run, the filtered test could fall to another shard
    // and not run at all.
    tltest::Setenv shard("GTEST_SHARD_INDEX", "0");
    // The link /proc/self/exe leads to the running test program itself. The callback pumps this
    // process's loop while the peer runs; the server lives in this process, so without pumping the
    // client's requests would wait unanswered.
    tltest::PeerProcess peer("/proc/self/exe",
                             {"--gtest_filter=ChannelBindings.TheOtherProcess", "--gtest_brief=1"},
                             [this] { Pump(); });
    // Exit code 0 alone proves little, since a skipped test or a filter that matches nothing also
    // ends with 0. The file compared next shows that the script really ran.
    EXPECT_EQ(peer.Exit(), 0);
    // In order: connected; a reply with a nonzero result; the reply with size 3, which still
    // counts as success; the Send with result 0; and the Receive without a reply. That last one
    // gives 4011 although the channel is connected, so the code does not stand for a missing
    // connection alone.
    EXPECT_EQ(tltest::ReadText(out), "True TrueTrue True True0 False4011");
    // A request reaches the server as its first two arguments, each after a bar; 'room' is not
    // part of it. An empty second argument leaves a closing bar, as in |ask|. Send and Receive
    // look the same from here, hence two equal |tell| entries.
    EXPECT_EQ(server->requests, "|ask|it;|ask|;|tell|;|tell|;");
    window->Close();
}

// The other process of the test above: runs its script when that test starts it.
TEST_F(ChannelBindings, TheOtherProcess) {
    const char* out = std::getenv("TOLVANE_SCRIPT_CHANNEL");
    // In an ordinary run of all the tests the variable is not set and the test skips. The skip
    // returns from the test, so the class variable below, which is read without a check, is needed
    // only when the other test has set both.
    if (!out || !*out) GTEST_SKIP() << "started by the channel test";
    ASSERT_TRUE(RunWith(clientScript(std::getenv("TOLVANE_SCRIPT_CHANNEL_CLASS")))) << errorText;
    // Written only after the script has run to its end, because a failed assertion above leaves
    // the test first. The other test then finds no matching text.
    tltest::WriteText(out, Out());
}

}  // namespace

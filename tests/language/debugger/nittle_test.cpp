// The debugger's window: a module's source opened (a new one's skeleton written where the
// compiler looks first), compiled with debug names into a tree of the module's names, its
// right-button menu, and what it tells in message boxes, headless with the boxes' answers; and
// what it shows, kept as pictures when TOLVANE_TEST_SHOTS names a folder.
#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "language/debugger/nittle.h"
#include "language/runtime/interpreter.h"
#include "language/runtime/zintrel.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/testdriver.h"
#include "tests/language/apploop.h"
#include "tests/support/scratch.h"
#include "window/editing/textwin.h"
#include "window/editing/treewind.h"
#include "window/session/sessioncodes.h"
#include "window/system/events/codes.h"
#include "window/system/events/notify.h"
#include "window/system/graphics/font.h"
#include "window/system/menus/menus.h"

namespace {

using Texts = std::vector<std::string>;

// The protected steps, open to the tests.
class aNittleProbe : public CNittle {
public:
    using CNittle::buildModTree;
    using CNittle::CNittle;
    using CNittle::sourceMenu;
};

// "caption: text" of each message box a call shows.
Texts nittleBoxes(const std::function<void()>& call) {
    gui::EchoMessageBoxes(true);
    ::testing::internal::CaptureStderr();
    call();
    const std::string output = ::testing::internal::GetCapturedStderr();
    gui::EchoMessageBoxes(false);
    Texts boxes;
    for (size_t at = 0; at < output.size();) {
        const size_t end = output.find('\n', at);
        boxes.push_back(output.substr(at, end - at));
        at = end == std::string::npos ? output.size() : end + 1;
    }
    return boxes;
}

Texts nittleLines(TPtr<CStrList> list) {
    Texts lines;
    for (int32_t i = 1; list && i <= list->Number(); ++i) lines.push_back(list->StrItem(i));
    return lines;
}

// The node's label, then its children's in tree order, each subtree in brackets.
std::string treeShape(CTree* node) {
    std::string text = node->GetText();
    if (node->IsEmpty()) return text;
    text += " [";
    for (CItem* item = node->HeadRaw(); item; item = item->NextRaw()) {
        if (item != node->HeadRaw()) text += ", ";
        text += treeShape(static_cast<CTree*>(item));
    }
    return text + "]";
}

// "Text=command" per item, "(off)" when disabled; "-" for a separator.
std::string menuItems(CMenu& menu) {
    std::string text;
    for (CItem* raw = menu.HeadRaw(); raw; raw = raw->NextRaw()) {
        auto* item = static_cast<CMenuItem*>(raw);
        if (!text.empty()) text += ' ';
        if (item->IsSeparator()) {
            text += '-';
            continue;
        }
        text += item->GetName() + "=" + std::to_string(item->GetCommand());
        if (item->GetEnable() != efEnabled) text += "(off)";
    }
    return text;
}

// A module with a name of its own body, and one procedure holding a variable and a parameter.
const Texts kNittleModule = {"module m",   "var top#",   "proc p#(a#)", "  var v#", "  v := a",
                       "  return v", "endproc p",  "endmodule m"};

class NittleTest : public zintratest::AppLoopTest {
protected:
    void SetUp() override {
        AppLoopTest::SetUp();
        font = new CFont;
        ASSERT_TRUE(font->Open(nullptr, "DejaVu Sans", 0, 0, 13, false));
        // New modules go to the first folder; the library symbols are found in the second.
        std::filesystem::create_directory(src());
        system->KivsPath((src() + ";" + dir.Path()).c_str());
    }
    void TearDown() override {
        nittle = nullptr;
        zintrel = nullptr;
        AppLoopTest::TearDown();
    }

    std::string src() const { return dir.Path() + "/src"; }

    // The debugger on the module, its source written first when lines are given.
    void open(const char* module, const Texts& lines = {}) {
        if (!lines.empty()) {
            std::string text;
            for (const std::string& line : lines) text += line + "\n";
            tltest::WriteText(src() + "/" + module + ".kiv", text);
        }
        nittle = new aNittleProbe(app, zintrel, font, module);
        ASSERT_EQ(nittle->Debug(), 0);
        ASSERT_TRUE(nittle->TextWindow());
    }
    bool send(uint32_t code, CAtom* item = nullptr) {
        TPtr<CEvent> event = new CEvent(nittle, nullptr, code, item, uintptr_t(item));
        return nittle->unEvent(event);
    }
    // The right button released over the window, as it tells its owner.
    void rightButton(CWindow* window) {
        CNotify notice(window, new CPoint(20, 20), nullptr, nullptr, 0);
        EXPECT_TRUE(send(WDE_NRMBUP, &notice));
    }

    // The debuggers among the application's children.
    int32_t debuggers() const {
        int32_t n = 0;
        for (CItem* child = app->HeadRaw(); child; child = child->NextRaw()) {
            if (static_cast<CAtom*>(child)->Isa(iNittle)) ++n;
        }
        return n;
    }

    TPtr<CZintrel> zintrel = new CZintrel;
    TPtr<CFont> font;
    TPtr<aNittleProbe> nittle;
};

TEST_F(NittleTest, ANewModuleGetsItsSkeletonInTheFirstSourceFolder) {
    const std::string before = std::filesystem::current_path();
    TPtr<CNittle> opened;
    EXPECT_EQ(nittleBoxes([&] { opened = BeginDebug(app, zintrel, font, "fresh"); }), Texts{});
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Parent(), app.Ptr());
    EXPECT_EQ(tltest::ReadText(src() + "/fresh.kiv"), "module fresh\r\n   endModule fresh\r\n");
    EXPECT_FALSE(std::filesystem::exists(before + "/fresh.kiv"));
    TPtr<CTextWindow> text = opened->TextWindow();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->IsOpen());
    EXPECT_EQ(text->GetText(), "Debugging fresh");
    EXPECT_EQ(nittleLines(text->GetList()), (Texts{"module fresh", "   endModule fresh"}));
    EXPECT_FALSE(opened->TreeWindow());

    // A module along the path is opened where it is, as it is.
    tltest::WriteText(dir.Path() + "/old.kiv", "module old\nendmodule old\n");
    opened = BeginDebug(app, zintrel, font, "old");
    ASSERT_TRUE(opened);
    EXPECT_EQ(nittleLines(opened->TextWindow()->GetList()), (Texts{"module old", "endmodule old"}));
    EXPECT_FALSE(std::filesystem::exists(src() + "/old.kiv"));
}

// Names hang under the procedure whose number they carry; the module body's under the root.
TEST_F(NittleTest, CompilingShowsTheModulesNamesAsATree) {
    open("m", kNittleModule);
    EXPECT_EQ(nittleBoxes([&] { EXPECT_TRUE(send(WDE_COMPILE)); }), Texts{});
    TPtr<CModTree> root = nittle->ModuleTree();
    ASSERT_TRUE(root);
    EXPECT_EQ(treeShape(root), "module m [var top, proc p [prm a, var v]]");
    EXPECT_TRUE(root->IsVisible());
    EXPECT_FALSE(root->IsOpen());
    TPtr<CTreeWindow> tree = nittle->TreeWindow();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->IsOpen());
    EXPECT_EQ(tree->GetText(), "Nittle");
    EXPECT_EQ(tree->GetRoot().Ptr(), root.Ptr());
    EXPECT_EQ(tree->Parent(), nittle.Ptr());

    // Edits are what is compiled: the new tree replaces the old one and its window.
    Texts edited = kNittleModule;
    edited.insert(edited.begin() + 1, "con limit# = 3");
    nittle->TextWindow()->SetList(zintratest::Lines(edited));
    EXPECT_TRUE(send(WDE_COMPILE));
    EXPECT_EQ(treeShape(nittle->ModuleTree()), "module m [con limit, var top, proc p [prm a, var v]]");
    EXPECT_NE(nittle->TreeWindow().Ptr(), tree.Ptr());
    EXPECT_FALSE(tree->IsOpen());
    EXPECT_TRUE(nittle->TreeWindow()->IsOpen());
}

TEST_F(NittleTest, ACompileErrorKeepsTheTree) {
    open("m", kNittleModule);
    ASSERT_TRUE(send(WDE_COMPILE));
    TPtr<CModTree> root = nittle->ModuleTree();
    TPtr<CTreeWindow> tree = nittle->TreeWindow();
    ASSERT_TRUE(root && tree);
    nittle->TextWindow()->SetList(zintratest::Lines({"module m", "proc", "endmodule m"}));
    // The compiler tells the error; the debugger that there were errors.
    const Texts boxes = nittleBoxes([&] { EXPECT_TRUE(send(WDE_COMPILE)); });
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front().rfind("Compiling m: ", 0), 0u) << boxes.front();
    EXPECT_EQ(boxes.back(), "Compile Module: Errors detected");
    EXPECT_EQ(nittle->ModuleTree().Ptr(), root.Ptr());
    EXPECT_EQ(nittle->TreeWindow().Ptr(), tree.Ptr());
    EXPECT_TRUE(tree->IsOpen());
}

// What would have stopped the process is told, and nothing opens.
TEST_F(NittleTest, RefusedModuleNamesAreTold) {
    const std::string tooLong(sizeString - 4, 'x');
    const struct {
        const char* name;
        std::string module;
        const char* kivsPath;  // null: the fixture's
        const char* told;
    } cases[] = {
        {"an empty name", "", nullptr, "Nittle: No module name"},
        {"a name as long as a path", tooLong, nullptr, "Nittle: The module name is too long"},
        {"a new module without a source folder", "m", "",
         "Nittle: No language source folder for the module m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kivsPath) system->KivsPath(c.kivsPath);
        TPtr<CNittle> opened;
        EXPECT_EQ(nittleBoxes([&] { opened = BeginDebug(app, zintrel, font, c.module.c_str()); }),
                  Texts{c.told});
        EXPECT_FALSE(opened);
        EXPECT_EQ(debuggers(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists("m.kiv"));
}

// A debug chunk the tree cannot be built from is told, and the tree before it stays.
TEST_F(NittleTest, AModuleTreeThatCannotBeBuiltLeavesTheOneBefore) {
    open("m", kNittleModule);
    ASSERT_TRUE(send(WDE_COMPILE));
    TPtr<CModTree> root = nittle->ModuleTree();
    ASSERT_TRUE(root);
    // Record 1 is a variable of procedure 5, which no record brought.
    std::vector<char> lost(2 * kDebugRecordSize);
    dbIdent stray;
    std::strcpy(stray.name, "stray");
    stray.prc = 5;
    stray.kind = objVar;
    stray.Encode(reinterpret_cast<uint8_t*>(lost.data()) + kDebugRecordSize);
    const struct {
        const char* name;
        std::vector<char> chunk;  // empty: none
        bool present;
        const char* told;
    } cases[] = {
        {"no debug chunk", {}, false, "Nittle: The compiled module m holds no debug names"},
        {"a chunk shorter than a record", std::vector<char>(kDebugRecordSize - 1), true,
         "Nittle: The compiled module m holds no debug names"},
        {"a name before its procedure", lost, true,
         "Nittle: The name stray belongs to no procedure of the module tree"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CRifList> compiled = new CRifList;
        if (c.present) {
            compiled->InsertChunk(kChunkDebug, uint32_t(c.chunk.size()), c.chunk.data(), atTail);
        }
        int32_t count = -1;
        EXPECT_EQ(nittleBoxes([&] { count = nittle->buildModTree(*compiled); }), Texts{c.told});
        EXPECT_EQ(count, 0);
        EXPECT_EQ(nittle->ModuleTree().Ptr(), root.Ptr());
    }
}

// The source window's menu: the editing items follow the mark and the clipboard and go to the
// window; the others come to the debugger. The module tree has no menu.
TEST_F(NittleTest, TheRightButtonMenuOfTheSourceWindow) {
    open("m", kNittleModule);
    TPtr<CTextWindow> text = nittle->TextWindow();
    system->Clipboard()->ClearClipboard();
    rightButton(text);
    TPtr<CMenus> menus = text->GetMenus();
    ASSERT_TRUE(menus && menus->GetPopup());
    TPtr<CMenu> popup = menus->GetPopup();
    EXPECT_EQ(popup->GetName(), "RMBMenu");
    EXPECT_EQ(popup->GetType(), WDM_POPUP);
    EXPECT_EQ(menuItems(*popup),
              "Cut=33347(off) Copy=33348(off) Paste=33349(off) - Compile=65546 "
              "Breakpoint=65638 Valuepoint=65639 - Execute=65640 Step over=65641 "
              "Step into=65642 Execute Out=65643");
    EXPECT_EQ(popup->GetReceiver(WDE_EDITCUT), text.Ptr());
    EXPECT_EQ(popup->GetReceiver(WDE_EDITPASTE), text.Ptr());
    EXPECT_EQ(popup->GetReceiver(WDE_COMPILE), nullptr);
    EXPECT_EQ(popup->GetReceiver(), nittle.Ptr());

    text->Editor()->SetBlock(1, 0, 1, 3);
    system->Clipboard()->PutClipboard("clipped");
    popup = nittle->sourceMenu(*text);
    EXPECT_EQ(menuItems(*popup).substr(0, 32), "Cut=33347 Copy=33348 Paste=33349");
    system->Clipboard()->ClearClipboard();

    ASSERT_TRUE(send(WDE_COMPILE));
    TPtr<CTreeWindow> tree = nittle->TreeWindow();
    rightButton(tree);
    EXPECT_FALSE(tree->GetMenus());
    EXPECT_EQ(text->GetMenus().Ptr(), menus.Ptr());
}

TEST_F(NittleTest, EachStepCommandSaysItsName) {
    open("m", kNittleModule);
    const struct {
        uint32_t command;
        const char* told;
    } cases[] = {
        {WDE_BREAKPOINT, "Nittle: onBreakPoint"}, {WDE_VALUEPOINT, "Nittle: onValuePoint"},
        {WDE_EXECUTE, "Nittle: onExecute"},       {WDE_STEPOVER, "Nittle: onStepOver"},
        {WDE_STEPIN, "Nittle: onStepIn"},         {WDE_EXECOUT, "Nittle: onExecOut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        bool handled = false;
        EXPECT_EQ(nittleBoxes([&] { handled = send(c.command); }), Texts{c.told});
        EXPECT_TRUE(handled);
    }
    // Other codes go on to the parent, which leaves them.
    EXPECT_EQ(nittleBoxes([&] { EXPECT_FALSE(send(WDE_EDITCUT)); }), Texts{});
}

TEST_F(NittleTest, TheBreakHookLetsExecutionGoOnAndTheClassesKnowThemselves) {
    TPtr<CNittle> debugger = new CNittle(nullptr, zintrel, font, nullptr);
    EXPECT_TRUE(debugger->OnBreak(aCodeState()));
    EXPECT_EQ(debugger->ModuleName(), "");
    EXPECT_EQ(debugger->Ima(), 1002);
    EXPECT_TRUE(debugger->Isa(1002));
    EXPECT_TRUE(debugger->Isa(iReceiver));
    EXPECT_EQ(debugger->IAm(), "#type");
    TPtr<CModTree> node = new CModTree("x", dbIdent());
    EXPECT_EQ(node->Ima(), 1003);
    EXPECT_TRUE(node->Isa(iTree));
    EXPECT_EQ(node->GetState(), 0u);

    const struct {
        int32_t kind;
        const char* label;
    } labels[] = {{objCon, "con n"}, {objVar, "var n"},  {objGlb, "glb n"}, {objPrm, "prm n"},
                  {objPrc, "procn"}, {objFnc, "proc n"}, {objModule, "??? n"}};
    for (const auto& l : labels) {
        dbIdent record;
        std::strcpy(record.name, "n");
        record.kind = l.kind;
        EXPECT_EQ(CNittle::getName(record), l.label);
    }
}

// Both windows paint: the source's lines and the tree's root are ink on the window colour.
TEST_F(NittleTest, BothWindowsShowWhatTheyHold) {
    open("m", kNittleModule);
    ASSERT_TRUE(send(WDE_COMPILE));
    Pump();
    for (CWindow* window : {static_cast<CWindow*>(nittle->TextWindow().Ptr()),
                            static_cast<CWindow*>(nittle->TreeWindow().Ptr())}) {
        const gui::test::Pixels pixels = gui::test::ReadWindow(window->GetWindowPtr());
        ASSERT_GT(pixels.width, 0);
        size_t dark = 0;
        for (uint32_t argb : pixels.argb) {
            if ((argb & 0xFF) + ((argb >> 8) & 0xFF) + ((argb >> 16) & 0xFF) < 200) ++dark;
        }
        EXPECT_GT(dark, 20u) << window->GetText();
        if (const char* folder = std::getenv("TOLVANE_TEST_SHOTS")) {
            const std::string name = window == nittle->TextWindow().Ptr() ? "source" : "tree";
            gui::test::SavePng(pixels, (std::string(folder) + "/nittle-" + name + ".png").c_str());
        }
    }
}

}  // namespace

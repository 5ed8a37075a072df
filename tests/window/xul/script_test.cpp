// The form's script element: one module per form, generated from the inline scripts or named by
// "src", run by the real runtime, and gone with its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "language/runtime/moddesc.h"
#include "language/runtime/zintrel.h"
#include "platform/gui/testdriver.h"
#include "tests/window/xul/xultest.h"

namespace script_test {

using xultest::Form;
using Strings = std::vector<std::string>;

// The files of the folder whose names begin with the prefix.
Strings filesOf(const std::string& folder, const std::string& prefix) {
    Strings names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start, so this tests how the
        // name begins. An empty prefix would take every name in the folder.
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    // A directory iterator gives its entries in no fixed order, and the tests compare the result
    // with whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// The tests of this class read the lists that the fixture's zintra keeps: loads, unloads and
// codes. RealScripts below puts a CZintrel in its place.
class ScriptElements : public xultest::FormTest {};

// Two inline scripts, one of them nested in a box, and one element with "src" stand in the same
// form. The inline text wins: the single load is the generated module, and "named" is not asked
// for.
TEST_F(ScriptElements, TheInlineScriptsOfAFormMakeOneModule) {
    Write(forms, "two.xul",
          Form("<xul:script>\nproc one?\nreturn true\nendproc\n</xul:script>"
               "<xul:box><xul:script language=\"Zintra\">\nproc two?\nreturn true\nendproc\n"
               "</xul:script></xul:box>"
               "<xul:script src=\"named\"/>"));
    TPtr<CFormWindow> window = Window("two");
    ASSERT_TRUE(window->Open());
    const Strings made = filesOf(cache.Path(), "TL_XUL_");
    ASSERT_EQ(made.size(), 1u);
    // Four characters go from the end, the dot and a three-letter extension. What stays is the
    // module's name: the 7 characters of "TL_XUL_" and 32 more.
    const std::string name = made[0].substr(0, made[0].size() - 4);
    EXPECT_EQ(name.size(), 7u + 32u);
    EXPECT_EQ(zintra->loads, Strings{cache / made[0]});
    EXPECT_STREQ(window->GetModName(), (cache / made[0]).c_str());
    // The scripts follow each other in document order with a blank line between them, inside a
    // module header and "endModule". The markup's bare line feeds have become CR LF pairs in the
    // file.
    EXPECT_EQ(tltest::ReadText(cache / made[0]),
              "module " + name +
                  "\r\n\r\nproc one?\r\nreturn true\r\nendproc\r\n\r\nproc two?\r\nreturn "
                  "true\r\nendproc\r\nendModule\r\n");
    // Closing removes the generated file and unloads it once. The path is still known from the
    // list taken while the form was open.
    window->Close();
    EXPECT_EQ(filesOf(cache.Path(), "TL_XUL_"), Strings{});
    EXPECT_EQ(zintra->unloads, Strings{cache / made[0]});
}

TEST_F(ScriptElements, OnlyTheSystemsLanguageCounts) {
    Write(forms, "other.xul",
          Form("<xul:script language=\"JavaScript\">alert(1)</xul:script>"
               "<xul:box id=\"a\" width=\"10\" height=\"10\" onclick=\"clicked()\"/>"));
    TPtr<CFormWindow> window = Window("other");
    ASSERT_TRUE(window->Open());
    EXPECT_FALSE(window->Script());
    EXPECT_TRUE(zintra->loads.empty());
    // A form without a module runs no event attributes.
    TPtr<CMouseEvent> click = new CMouseEvent;
    // The click is dispatched straight at the box, so neither window placement nor hit testing can
    // be the reason that no code runs.
    click->InitMouseEvent("click", true, true, 1, 0, 0, 0, 0, false, false, false, false, 0,
                          TPtr<CNode>());
    ById(window->Document(), "a")->DispatchEvent(click.Ptr());
    EXPECT_TRUE(zintra->codes.empty());
    // A named module is loaded as written; one of blanks only is still a module.
    Write(forms, "named.xul", Form("<xul:script src=\"lib/util.kiv\"/>"));
    ASSERT_TRUE(Window("named")->Open());
    // The name reaches the language unchanged, without a folder or an extension added.
    EXPECT_EQ(zintra->loads, Strings{"lib/util.kiv"});
    Write(forms, "blank.xul", Form("<xul:script>   </xul:script>"));
    ASSERT_TRUE(Window("blank")->Open());
    // The list still holds "lib/util.kiv" from the form before, so the blank script's module is
    // the second entry. The count is asserted first because the next check indexes it.
    ASSERT_EQ(zintra->loads.size(), 2u);
    EXPECT_EQ(tltest::ReadText(zintra->loads[1]).substr(0, 14), "module TL_XUL_");
}

// The same with the language runtime over the build's language folder.
class RealScripts : public xultest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        for (const auto& entry : std::filesystem::directory_iterator(TL_KIVS)) {
            // The runtime is pointed at copies in a scratch folder, not at the build's own
            // language folder.
            std::filesystem::copy_file(entry.path(), kivs / entry.path().filename().string());
        }
        system->KivsPath(kivs.Path().c_str());
        system->BookPath(kivs.Path().c_str());
        runtime = std::make_unique<CZintrel>();
        // The system gets a bare pointer while the fixture keeps the ownership, so TearDown has to
        // take it back before the runtime is destroyed.
        system->Zintra(runtime.get());
    }
    void TearDown() override {
        // The windows let their modules go while the runtime is there.
        for (TPtr<CFormWindow>& window : windows) window->Close();
        // Between closing the windows and destroying the runtime the fixture's own zintra goes
        // back in, so the system does not point at a deleted object during the base class's
        // TearDown.
        system->Zintra(zintra);
        runtime.reset();
        FormTest::TearDown();
    }
    bool loaded(const std::string& path) {
        // Modules are filed under a key made from the path, so the path has to go through
        // ModuleKey before the lookup.
        return bool(runtime->modules->Find(CZintrel::ModuleKey(path.c_str()).c_str()));
    }

    tltest::ScratchDir kivs;
    std::unique_ptr<CZintrel> runtime;
};

TEST_F(RealScripts, AClickRunsItsProcedureAndTheModuleGoesWithTheWindow) {
    Write(forms, "clicks.xul",
          Form("<xul:script>\nglb clicked$\nglb loaded$\n"
               "proc click?\nclicked := 'yes'\nreturn true\nendproc\n</xul:script>"
               "<xul:script>\nproc load?\nloaded := 'yes'\nreturn true\nendproc\n</xul:script>"
               "<xul:box id=\"a\" width=\"40\" height=\"30\" onclick=\"click()\"/>",
               "onload=\"load()\""));
    TPtr<CFormWindow> window = Window("clicks");
    ASSERT_TRUE(window->Open());
    pump();
    // The script writes "loaded" in small letters, and the runtime's table is asked for it in
    // capitals.
    EXPECT_STREQ(runtime->Global("LOADED")->Str(), "yes");
    // The name is copied into a string because it is needed again after the window has closed.
    const std::string module = window->GetModName();
    EXPECT_TRUE(loaded(module));
    // The point is in screen coordinates and has to fall inside the box of 40 by 30 pixels.
    gui::test::Click(60, 60);
    pump();
    EXPECT_STREQ(runtime->Global("CLICKED")->Str(), "yes");
    window->Close();
    EXPECT_FALSE(loaded(module));
    EXPECT_EQ(filesOf(cache.Path(), "TL_XUL_"), Strings{});
}

TEST_F(RealScripts, DebuggingKeepsAListingOfTheModule) {
    system->Debug(true);
    Write(forms, "listed.xul", Form("<xul:script>\nproc p?\nreturn true\nendproc\n</xul:script>"));
    TPtr<CFormWindow> window = Window("listed");
    ASSERT_TRUE(window->Open());
    // Debugging is on only while the form opens, which is when the listing is made. The window
    // closes with it off, and the listing still stays.
    system->Debug(false);
    const std::string base = std::filesystem::path(window->GetModName()).stem().string();
    EXPECT_TRUE(std::filesystem::exists(cache / (base + ".lst")));
    window->Close();
    EXPECT_EQ(filesOf(cache.Path(), "TL_XUL_"), Strings{base + ".lst"});
}

TEST_F(RealScripts, AScriptThatDoesNotCompileStopsTheForm) {
    const std::string path = Write(forms, "wrong.xul", Form("<xul:script>proc (</xul:script>"));
    TPtr<CFormWindow> window = Window("wrong");
    // Other messages may come before it, so only the last one is compared, the one that names the
    // form's file. The failed opening leaves no generated file behind either.
    const std::vector<std::string> shown = Messages([&] { EXPECT_FALSE(window->Open()); });
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Opening Form Window: Could not open the form document (" + path + ")");
    EXPECT_EQ(filesOf(cache.Path(), "TL_XUL_"), Strings{});
}

}  // namespace script_test

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/config/prefs.h"
#include "language/compiler/conditional.h"
#include "language/runtime/zintrel.h"
#include "tests/language/builtins.h"
#include "tests/language/vocabtest.h"
#include "tests/support/scratch.h"

namespace {

using tltest::ScratchDir;
using tltest::WriteText;

TEST(Zintrel, ModuleAndProcedureExpressions) {
    const struct {
        const char* expression;
        const char* module;  // given apart
        const char* result;  // null: refused
    } cases[] = {
        {"Util.Start(1, 'a,b')", "", "|Util|Start|1,a,b"},
        {"  Util.Start( 1 , \"x\" );  ", nullptr, "|Util|Start|1,x"},
        {"Start()", "C:\\dir\\util.kiv", "|util|Start|"},
        {"Start", "/books/kivs/Util.kob", "|Util|Start|"},
        {"Util.Start", nullptr, "|Util|Start|"},
        {"Util.(x)", nullptr, "|Util|(x)|x"},
        {"Util.Run(a,,b,)", nullptr, "|Util|Run|a,,b,"},
        {"|UTIL|Start|x", nullptr, "|UTIL|Start|x"},
        {" #A#B#c ", nullptr, "#A#B#c"},
        {"*Util.Start", nullptr, "|Util|Start|"},
        {".Start", nullptr, nullptr},
        {"Util.", nullptr, nullptr},
        {"Start(1)", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"   ", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        char buffer[1024];
        std::strcpy(buffer, c.expression);
        EXPECT_EQ(CZintrel::ParseModProcExp(buffer, sizeof buffer, c.module), c.result != nullptr);
        if (c.result) {
            EXPECT_STREQ(buffer, c.result);
        }
    }
    // Parts of 512 characters or more, and results that do not fit, are refused.
    const std::string longName(512, 'm');
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, "%s.Start", longName.c_str());
    EXPECT_FALSE(CZintrel::ParseModProcExp(buffer, sizeof buffer, nullptr));
    std::strcpy(buffer, "Util.Start(1)");
    EXPECT_FALSE(CZintrel::ParseModProcExp(buffer, 13, nullptr));  // "|Util|Start|1"
    EXPECT_STREQ(buffer, "Util.Start(1)");
    EXPECT_TRUE(CZintrel::ParseModProcExp(buffer, 14, nullptr));
}

// A built-in module in the process-wide list, in place of any an earlier test put there, and
// an object of its class.
class HostGlobals : public ::testing::Test {
protected:
    static TPtr<CModDesc> builtIn(const char* key) {
        zintratest::forgetBuiltIn(key);
        TPtr<CModDesc> desc = new CModDesc(key);
        desc->name.name = key;
        desc->size = -1;
        CModDict modules(32);
        EXPECT_TRUE(modules.Insert(key, new CModItem(key, desc), atTail));
        return desc;
    }

    CZintrel runtime;
};

TEST_F(HostGlobals, HostObjectsBecomeGlobals) {
    TPtr<CModDesc> desc = builtIn("GLOBALSHOST");
    TPtr<CStrList> host = new CStrList;
    const uint32_t before = host->RefCount();
    ASSERT_TRUE(runtime.SetGlobal("System", "c:\\any\\GlobalsHost.kob",
                                  reinterpret_cast<uintptr_t>(host.Ptr())));
    EXPECT_EQ(runtime.GetGlobal("system"), reinterpret_cast<uintptr_t>(host.Ptr()));
    EXPECT_EQ(runtime.Global("SYSTEM")->Desc(), desc.Ptr());
    EXPECT_EQ(host->RefCount(), before + 1);  // the global holds the object
    EXPECT_EQ(desc->refs, 1);                 // the module stays loaded
    runtime.ReleaseGlb("System");
    EXPECT_EQ(host->RefCount(), before);
    EXPECT_EQ(runtime.Global("system")->typ, tUnknown);
    // A module that is not to be had: false, and the global is left alone.
    EXPECT_FALSE(runtime.SetGlobal("Other", "NoSuchModule", 0));
    EXPECT_EQ(runtime.Global("Other")->typ, tUnknown);
}

// A global typed by a built-in module holds one reference on the module's descriptor while it
// holds its value, however often a host sets it, and gives it back when it lets the value go
// (each setting used to take one more for good: the count of a module set per request wraps).
TEST_F(HostGlobals, AGlobalHoldsOneReferenceOnItsModuleWhileItHoldsItsValue) {
    TPtr<CModDesc> desc = builtIn("GLOBALSHOST");
    TPtr<CStrList> host = new CStrList;
    const auto typ = reinterpret_cast<uintptr_t>(desc.Ptr());
    const auto object = reinterpret_cast<uintptr_t>(host.Ptr());
    const struct {
        const char* name;
        void (*letGo)(CZintrel&);
    } cases[] = {
        {"set to a number", [](CZintrel& r) { r.SetGlb("Host", tInt, 1); }},
        {"given a text", [](CZintrel& r) { r.SetStrGlb("host", "text"); }},
        {"released", [](CZintrel& r) { r.ReleaseGlb("HOST"); }},
        {"reset", [](CZintrel& r) { r.Reset(); }},
    };
    const uint32_t references = desc->RefCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t i = 0; i < 1000; ++i) runtime.SetGlb("Host", typ, object);
        EXPECT_EQ(desc->RefCount(), references + 1);
        c.letGo(runtime);
        EXPECT_EQ(desc->RefCount(), references);
        EXPECT_EQ(host->RefCount(), 1u);
    }
    // A runtime that goes lets its globals go.
    auto other = std::make_unique<CZintrel>();
    other->SetGlb("Host", typ, object);
    other.reset();
    EXPECT_EQ(desc->RefCount(), references);
    EXPECT_EQ(host->RefCount(), 1u);
}

TEST_F(HostGlobals, TextsAndValues) {
    runtime.SetStrGlb("Greeting", "hello");
    runtime.SetStrGlb("greeting", "again");  // the first text is freed
    EXPECT_STREQ(runtime.Global("GREETING")->Str(), "again");
    runtime.SetGlb("Count", tInt, 7);
    EXPECT_EQ(runtime.GetGlobal("count"), 7u);
    char text[] = "given";
    runtime.SetGlb("Given", tStr, reinterpret_cast<uintptr_t>(text));  // copied: text stays ours
    text[0] = 'G';
    EXPECT_STREQ(runtime.Global("GIVEN")->Str(), "given");
    EXPECT_EQ(runtime.GetGlobal("Unknown"), 0u);  // made by its first lookup
    aVar result;
    result.SetBool(true);
    runtime.setReturn(&result);
    EXPECT_EQ(runtime.returnValue.typ, tBool);
    EXPECT_EQ(runtime.returnValue.val, 1u);
}

// A global may hold an object of a script module, whose descriptor the runtime's own
// dictionary owns: the runtime lets its globals go first.
TEST(Zintrel, GlobalsGoBeforeTheModulesTheyName) {
    auto runtime = std::make_unique<CZintrel>();
    TPtr<CModDesc> script = new CModDesc("SCRIPTED");
    script->name.name = "SCRIPTED";
    script->size = 2;
    ASSERT_TRUE(runtime->modules->Insert("SCRIPTED", new CModItem("SCRIPTED", script), atTail));
    runtime->SetGlb("Instance", reinterpret_cast<uintptr_t>(script.Ptr()), 0x1000);
    script = nullptr;
    runtime.reset();
}

// A runtime a host keeps for its next request: reset, it holds no global of the last; one that
// compiled or keeps a script module is not for reuse.
TEST(Zintrel, AResetRuntimeIsAsNewAndOnlyAnUntouchedOneIsReused) {
    CZintrel runtime;
    EXPECT_TRUE(runtime.Reusable());
    runtime.SetStrGlb("Left", "by the last request");
    runtime.SetGlb("Count", tInt, 7);
    aVar result;
    result.SetBool(true);
    runtime.setReturn(&result);
    runtime.Reset();
    EXPECT_EQ(runtime.Global("Left")->typ, tUnknown);
    EXPECT_EQ(runtime.GetGlobal("Count"), 0u);
    EXPECT_EQ(runtime.returnValue.typ, tUnknown);
    EXPECT_TRUE(runtime.Reusable());

    TPtr<CModDesc> script = new CModDesc("KEPT");
    script->name.name = "KEPT";
    script->size = 1;
    ASSERT_TRUE(runtime.modules->Insert("KEPT", new CModItem("KEPT", script), atTail));
    EXPECT_FALSE(runtime.Reusable());
    ASSERT_TRUE(runtime.modules->Find("KEPT"));
    runtime.modules->Remove(atAfter);
    EXPECT_TRUE(runtime.Reusable());

    runtime.libSymbols();
    EXPECT_FALSE(runtime.Reusable());
}

class SearchPath : public zintratest::SystemTest {};

TEST_F(SearchPath, PartsInOrder) {
    system->BookPath("/books/notes");
    system->KivsPath("/opt/kivs");
    CZintrel runtime;
    EXPECT_EQ(runtime.searchPath("/work/"), "/work/;/books/notes/kivs;/books/notes;;/opt/kivs");
    // Without a book folder, no "/kivs" at the root.
    system->BookPath("");
    EXPECT_EQ(runtime.searchPath(""), ";;;;/opt/kivs");
    system->KivsPath(std::string(1100, 'k').c_str());
    EXPECT_EQ(runtime.searchPath(""), "");
}

TEST(Zintrel, FilesFoundWhateverTheirCase) {
    ScratchDir first;
    ScratchDir second;
    WriteText(first / "util.kiv", "first");
    WriteText(second / "UTIL.KIV", "exact");
    WriteText(second / "Other.Kob", "other");
    const std::string path = ";" + first.Path() + ";\"" + second.Path() + "\"";
    const struct {
        const char* name;
        std::string found;
    } cases[] = {
        {"UTIL.KIV", first / "util.kiv"},  // the first folder that holds it in any case
        {"util.kiv", first / "util.kiv"},
        {"OTHER.KOB", second / "Other.Kob"},
        {"MISSING.KIV", ""},
        {"sub/util.kiv", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CZintrel::FindInPath(c.name, path.c_str()), c.found) << c.name;
    }
}

TEST(Conditional, RegionStates) {
    aConditional conditional;
    EXPECT_STREQ(conditional.cTOS(), "OK");
    conditional.cDefine("A");
    conditional.cIfdef("a");  // names ignore case
    EXPECT_STREQ(conditional.cTOS(), "OK");
    conditional.cElse();
    EXPECT_STREQ(conditional.cTOS(), "NOMORE");
    EXPECT_FALSE(conditional.cCanParse());
    EXPECT_TRUE(conditional.cEndif());
    EXPECT_STREQ(conditional.cTOS(), "OK");

    conditional.cIfdef("B");
    EXPECT_STREQ(conditional.cTOS(), "NO");
    conditional.cElifDefined("A");
    EXPECT_STREQ(conditional.cTOS(), "OK");
    conditional.cElse();
    EXPECT_STREQ(conditional.cTOS(), "NOMORE");
    conditional.cElifDefined("A");
    EXPECT_STREQ(conditional.cTOS(), "NOMORE");

    // Inside a skipped region nothing is compiled and nothing is defined.
    conditional.cIfdef("A");
    EXPECT_STREQ(conditional.cTOS(), "NOREALLY");
    conditional.cElse();
    EXPECT_STREQ(conditional.cTOS(), "NOREALLY");
    conditional.cDefine("B");
    conditional.cUndef("A");
    EXPECT_TRUE(conditional.cEndif());
    EXPECT_TRUE(conditional.cEndif());

    conditional.cIfndef("B");
    EXPECT_STREQ(conditional.cTOS(), "OK");
    conditional.cEndif();
    conditional.cUndef("A");
    conditional.cIfDefined("A");
    EXPECT_STREQ(conditional.cTOS(), "NO");
    conditional.cEndif();
    // An endif without its conditional keeps the unit's state.
    EXPECT_FALSE(conditional.cEndif());
    EXPECT_TRUE(conditional.cCanParse());
}

}  // namespace

// The modules of preferences, the runtime interface, variables, expressions, stemming, search
// and the volume map through scripts: what they write, and scripts that would have ended the
// process or reached the wrong memory.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "base/book/search.h"
#include "base/config/prefs.h"
#include "base/core/volmap.h"
#include "tests/base/book/bookfiles.h"
#include "tests/language/scripttest.h"
#include "tests/support/scratch.h"

namespace {

using tltest::ReadText;
using tltest::WriteText;
using zintratest::ScriptTest;

// A runtime interface that records what reaches it: the context pointers, the debug-names flag
// of the compiles, and at each message the caption and the parameter of the run at that moment.
class CProbeZintra : public CZintra {
public:
    bool LoadEx(const char*, bool, bool, void* context) override {
        contexts.push_back(context);
        return true;
    }
    bool Run(const char*, const char*, const char*, bool, bool, void* context) override {
        contexts.push_back(context);
        return true;
    }
    bool Run(const char*, const char*, bool, bool, void* context) override {
        contexts.push_back(context);
        return true;
    }
    bool CompileZintra(const char*, bool, bool debug) override {
        compiles.push_back(debug);
        return true;
    }
    void ShowMessage(const char* caption, const char*) override {
        seen.push_back(std::string(caption) + "=" + CSystem::GetInstance()->Parameter());
    }

    std::vector<void*> contexts;
    std::vector<bool> compiles;
    std::vector<std::string> seen;
};

// A script, with DIR/ naming the scratch folder, and what it leaves in out.
struct aRuntimeCase {
    const char* name;
    const char* body;
    const char* out;
};

// The preferences of a file in the scratch folder, the runtime itself and a probe as globals.
class RuntimeBindings : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        WriteText(dir / "prefs.xml",
                  "<preferences><comm><pause>yes</pause><wait>Off</wait><count>12</count>"
                  "<name>kiv</name></comm></preferences>");
        ASSERT_TRUE(CPreferences::CreateInstance());
        prefs = CPreferences::GetInstance();
        ASSERT_TRUE(prefs->Load((dir / "prefs.xml").c_str()));
        ASSERT_TRUE(Global("PREFS", "CPREFERENCES", prefs));
        // The global's reference is never the runtime's last: the test owns the runtime.
        runtime->RegRef();
        ASSERT_TRUE(Global("ZIN", "CZINTRA", runtime.get()));
        ASSERT_TRUE(Global("PROBE", "CZINTRA", probe.Ptr()));
    }
    void TearDown() override {
        ScriptTest::TearDown();
        CPreferences::DeleteInstance();
        TheVolMap() = nullptr;
    }
    bool Global(const char* name, const char* module, CAtom* object) {
        return runtime->SetGlobal(name, module, reinterpret_cast<uintptr_t>(object));
    }
    static constexpr const char* kGlobals =
        "glb prefs : CPreferences\nglb zin : CZintra\nglb probe : CZintra\nglb map : CVolMap\n";
    void RunCases(const aRuntimeCase* cases, size_t n);

    CPreferences* prefs = nullptr;
    TPtr<CProbeZintra> probe = new CProbeZintra;
};

void RuntimeBindings::RunCases(const aRuntimeCase* cases, size_t n) {
    const std::string folder = dir.Path() + "/";
    for (size_t k = 0; k < n; ++k) {
        SCOPED_TRACE(cases[k].name);
        std::string body = cases[k].body;
        for (size_t at = body.find("DIR/"); at != std::string::npos;
             at = body.find("DIR/", at + folder.size())) {
            body.replace(at, 4, folder);
        }
        ASSERT_TRUE(Run(body, kGlobals)) << code << " " << errorText;
        EXPECT_EQ(Out(), cases[k].out);
    }
}

TEST_F(RuntimeBindings, ScriptsWriteThroughTheModules) {
    const aRuntimeCase cases[] = {
        {"preferences read",
         "out := string(prefs.GetBoolPref('comm', 'pause')) + prefs.GetIntPref('comm', 'pause')\n"
         "out := out + prefs.GetIntPref('comm', 'wait') + prefs.GetIntPref('comm', 'count')\n"
         "out := out + prefs.GetIntPref('comm', 'none') + '[' + prefs.GetStringPref('comm', "
         "'none') + ']'\n"
         "var n# := 5\n"
         "out := out + string(prefs.GetPreference('comm', 'count', n))\n"
         "out := out + string(prefs.GetPreference('comm', 'none', n))\n"
         "out := out + ' ' + prefs.Isa(36)",
         "True10120[]TrueFalse True"},
        {"preferences written",
         "out := string(prefs.SetPreference('comm', 'name', 'other'))\n"
         "out := out + string(prefs.SetPreference('comm', 'count', 40))\n"
         "out := out + prefs.GetStringPref('comm', 'name') + prefs.GetIntPref('comm', 'count')",
         "TrueTrueother40"},
        {"recall",
         "var r : CRecall := CRecall('find')\n"
         "r.Value('Last Name', 'a<b & c')\n"
         "out := r.Value('last name') + '|' + r.Value('none') + '|' + r.Ima",
         "a<b & c||101"},
        {"variables pushed and popped",
         "var v : CVar := CVar('a', 'one')\n"
         "v.Push\n"
         "v.Value(7)\n"
         "out := v.ToString + ' ' + string(v.Pop) + ' ' + v.ToString + ' ' + string(v.Pop)\n"
         "var w : CVar := CVar()\n"
         "out := out + ' ' + string(w.IsEmpty) + string(valid(w.Value))\n"
         "w.Value(v.Value)\n"
         "out := out + string(w.IsEmpty) + w.ToString\n"
         "w.Clear\n"
         "out := out + string(w.IsEmpty) + ' ' + CVar(v).ToString",
         "7 True one False TrueFalseFalseoneTrue one"},
        {"variable tables",
         "var t : CVars := CVars()\n"
         "out := string(valid(t.Variable('a'))) + t.Variable('a', 7).ToString\n"
         "t.Variable(CVar('b', 'bee'))\n"
         "out := out + t.Variable('b').ToString + CVars(t).Variable('a').ToString",
         "False7bee7"},
        {"expressions",
         "var t : CVars := CVars()\n"
         "t.Variable('a', 7)\n"
         "var e : CEval := CEval(t)\n"
         "out := e.Resolve('[$a^]') + ' ' + e.Evaluate('?1 + 2 * 3', 0) + ' ' + "
         "e.Evaluate('as is', 0)\n"
         "out := out + ' ' + e.Parse('1 + 2') + ' ' + string(e.GetValue('x', 'buffer', 6))",
         "[7] 7 as is 1 2 + True"},
        {"tokens",
         "var e : CEval := CEval()\n"
         "e.OpenTokenizer('a + (b * 2)')\n"
         "var n# := 0\n"
         "while not e.EndOfText do\n"
         "  e.GetToken\n"
         "  n := n + 1\n"
         "endwhile\n"
         "out := '' + n + ' ' + e.Error",
         "7 0"},
        {"a word stemmed",
         "var s : CStem := CStem()\n"
         "var w$ := '  Connecting '\n"
         "out := s.Stem(w) + '|' + w + '|' + s.Stem('ponies')",
         "connect|  Connecting |poni"},
        {"a file stemmed", "out := string(CStem().Stem('DIR/words.txt', '', 0))", "True"},
        {"search words",
         "var w : CSearchItem := CSearchItem('word')\n"
         "out := '' + w.Ima + string(w.Isa(1000))",
         "1000True"},
        {"the volume map, made once",
         "var m : CVolMap := CVolMap()\n"
         "out := string(valid(m)) + string(valid(CVolMap())) + m.Vol2Drive('nolabel:/x') + ' ' + "
         "m.Ima",
         "TrueFalsenolabel:/x 102"},
        {"a bare runtime interface",
         "var z : CZintra := CZintra()\n"
         "out := string(z.LoadEx('x', false, false, 0)) + string(z.Run('a', 'b', 'c', false, "
         "false, 0))\n"
         "out := out + z.GetGlobal('g') + string(z.SetGlobal('g', 'CATOM', 0)) + "
         "string(z.CompileZintra('x', false))",
         "FalseFalse0TrueFalse"},
        {"globals set and read",
         "zin.SetGlb('g1', 2, -5)\n"
         "zin.SetGlb('g2', 1, 7)\n"
         "out := '' + zin.GetGlobal('g1') + ' ' + zin.GetGlobal('g2') + ' ' + "
         "zin.GetGlobal('new')\n"
         "zin.ReleaseGlb('g1')\n"
         "out := out + ' ' + zin.GetGlobal('g1') + ' ' + string(zin.SetGlobal('g3', 'CTIME', 0))",
         "-5 1 0 0 True"},
    };
    WriteText(dir / "words.txt", "Connecting\nponies\n");
    RunCases(cases, std::size(cases));
    EXPECT_EQ(ReadText(dir / "words.stemmed"), "connect\r\nponi\r\n");
    EXPECT_EQ(prefs->GetStringPref("recall/find", "@lastname"), "a&lt;b &amp; c");
    EXPECT_EQ(runtime->Global("G3")->Desc()->name.name, "CTIME");
}

// The code of a host's search over a local book, as its last query left it and as a script
// sets it. (Its hits are a find list, whose module scripts cannot load yet.)
TEST_F(RuntimeBindings, SearchesReportTheirQueryErrors) {
    TPtr<CLocalBook> book = booktest::MakeBook(dir / "book.tov");
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(book));
    ASSERT_FALSE(search->Search("topics", "cats &", false));
    const uint32_t parseError = search->Error();
    ASSERT_NE(parseError, 0u);
    ASSERT_TRUE(Global("SEARCH", "CSEARCH", search.Ptr()));
    ASSERT_TRUE(
        Run("out := '' + search.Error\nsearch.QueryError(7)\n"
            "out := out + ' ' + search.Error + ' ' + search.Ima",
            "glb search : CSearch\n"))
        << errorText;
    EXPECT_EQ(Out(), std::to_string(parseError) + " 7 84");
}

// The pointer a script gives LoadEx and Run is a number: the runtime gets none.
TEST_F(RuntimeBindings, ContextPointersFromScriptsAreNull) {
    ASSERT_TRUE(
        Run("out := string(probe.LoadEx('m', true, false, 1234))\n"
            "out := out + string(probe.Run('m', 'p', 'x', true, false, 1234))\n"
            "out := out + string(probe.Run('m.p()', '', true, false, 1234))",
            kGlobals))
        << errorText;
    EXPECT_EQ(Out(), "TrueTrueTrue");
    EXPECT_EQ(probe->contexts, std::vector<void*>(3, nullptr));
}

// The compile procedures reach the runtime's compiles, which take a debug-names flag too.
TEST_F(RuntimeBindings, CompileProceduresCompile) {
    WriteText(dir / "CMOD.kiv", "module CMOD\nproc p?\nreturn true\nendproc\nendmodule\n");
    ASSERT_TRUE(Run("out := string(zin.CompileZintra('" + (dir / "CMOD") +
                        "', false)) + string(probe.CompileZintra('x', true))",
                    kGlobals))
        << errorText;
    EXPECT_EQ(Out(), "TrueTrue");
    EXPECT_TRUE(std::filesystem::exists(dir / "CMOD.kob"));
    EXPECT_EQ(probe->compiles, std::vector<bool>{false});
}

// A run a script starts inside its own gets its parameter; the caller has its own back after.
TEST_F(RuntimeBindings, ANestedRunLeavesTheCallersParameter) {
    WriteText(dir / "A.kiv",
              "module A\nglb out$\nglb zin : CZintra\nglb probe : CZintra\nproc start?\n"
              "probe.ShowMessage('A', '')\n"
              "var ok? := zin.Run('B', 'go', 'inB', false, false, 0)\n"
              "probe.ShowMessage('A', '')\n"
              "out := out + 'A' + string(ok)\nreturn true\nendproc\nendmodule\n");
    WriteText(dir / "B.kiv",
              "module B\nglb out$\nglb probe : CZintra\nproc go?\n"
              "probe.ShowMessage('B', '')\nout := out + 'inB '\nreturn true\nendproc\nendmodule\n");
    runtime->SetStrGlb("OUT", "");
    EXPECT_TRUE(runtime->Run("A", "start", "paramA", false, false, nullptr));
    EXPECT_EQ(Out(), "inB ATrue");
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"A=paramA", "B=inB", "A=paramA"}));
    EXPECT_EQ(system->Parameter(), "");
}

// A procedure that runs itself through the runtime stops at the runtime's bound on nested runs,
// each of which holds an interpreter loop on the thread's stack, and every run answers false.
TEST_F(RuntimeBindings, RunsNestOnlySoDeep) {
    WriteText(dir / "R.kiv",
              "module R\nglb out$\nglb zin : CZintra\nproc go?\nout := out + 'r'\n"
              "return zin.Run('R', 'go', '', false, false, 0)\nendproc\nendmodule\n");
    runtime->SetStrGlb("OUT", "");
    EXPECT_FALSE(runtime->Run("R", "go", "", false, false, nullptr));
    EXPECT_EQ(Out(), std::string(CZintrel::kMaxNestedRuns, 'r'));
}

// Scripts that reached an assertion, an address or an exception out of a binding: each gives
// the member's failure value and the script goes on.
TEST_F(RuntimeBindings, FaultsAnswerFailureValues) {
    TPtr<CVolMap> first = new CVolMap(std::vector<os::Volume>{{"DATA", "/mnt/data"}});
    ASSERT_TRUE(Global("MAP", "CVOLMAP", first.Ptr()));
    const aRuntimeCase cases[] = {
        {"a type word that is no scalar",
         "zin.SetGlb('g', 2, 5)\nzin.SetGlb('g', 9999, 1234)\nzin.SetGlb('g', 4, 1234)\n"
         "zin.SetGlb('h', 0, 1234)\n"
         "out := '' + zin.GetGlobal('g') + ' ' + zin.GetGlobal('h')",
         "5 0"},
        {"a text global", "zin.SetStrGlb('t', 'text')\nout := '' + zin.GetGlobal('t')", "0"},
        {"an object global", "out := '' + zin.GetGlobal('zin') + zin.GetGlobal('prefs')", "00"},
        {"an object given as a number",
         "out := string(zin.SetGlobal('g', 'CTIME', 1234)) + string(zin.SetGlobal('g', '', 0))",
         "FalseFalse"},
        {"a listing of no module",
         "out := string(zin.Decompile('', '', '')) + string(zin.Decompile('DIR/none.kob', '', ''))",
         "FalseFalse"},
        {"pop without push", "var v : CVar := CVar('a', 'one')\nout := string(v.Pop) + v.ToString",
         "Falseone"},
        {"a second volume map",
         "out := string(valid(CVolMap())) + map.Vol2Drive('DATA:/x') + ' ' + "
         "map.Drive2Vol('/mnt/data/y')",
         "False/mnt/data/x DATA:/y"},
        {"preferences addressed by nothing",
         "var n# := 0\n"
         "out := string(prefs.GetBoolPref('', '')) + prefs.GetIntPref('', '') + "
         "prefs.GetStringPref('', '')\n"
         "out := out + string(prefs.GetPreference('', '', n)) + string(prefs.SetPreference('', "
         "'', 1))\n"
         "out := out + string(prefs.SetPreference('', '', 'x')) + string(prefs.Load(''))",
         "False0FalseFalseFalseFalse"},
        {"objects that need a name or an owner",
         "var noVar : CVar\n"
         "out := string(valid(CRecall(''))) + string(valid(CSearchItem('')))\n"
         "out := out + string(valid(CSearch(nil))) + string(valid(CVar(noVar)))\n"
         "out := out + string(valid(CVars().Variable(noVar))) + string(CStem().Stem(nil, 0))",
         "FalseFalseFalseFalseFalseFalse"},
    };
    RunCases(cases, std::size(cases));
    EXPECT_EQ(TheVolMap().Ptr(), first.Ptr());
}

// A load from a script holds the preferences' own lock, which session threads take around
// their reads: another thread cannot take it while the call runs.
class CLockProbePreferences : public CPreferences {
public:
    bool Load(const char*) override {
        other = std::async(std::launch::async, [this] {
            Enter();
            Leave();
        });
        heldDuringCall =
            other.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
        return true;
    }
    std::future<void> other;
    bool heldDuringCall = false;
};

TEST_F(RuntimeBindings, PreferenceCallsHoldThePreferencesLock) {
    TPtr<CLockProbePreferences> probePrefs = new CLockProbePreferences;
    ASSERT_TRUE(Global("PROBED", "CPREFERENCES", probePrefs.Ptr()));
    ASSERT_TRUE(Run("out := string(probed.Load('x'))", "glb probed : CPreferences\n")) << errorText;
    probePrefs->other.wait();
    EXPECT_EQ(Out(), "True");
    EXPECT_TRUE(probePrefs->heldDuringCall);
}

}  // namespace

// The built-in modules through scripts: the generated interface modules bind, and scripts
// call the bound classes.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <latch>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "language/runtime/interpreter.h"
#include "language/runtime/registry.h"
#include "tests/language/assembler.h"
#include "tests/language/builtins.h"
#include "tests/language/scripttest.h"
#include "tests/support/scratch.h"

namespace {

using zintratest::forgetBuiltIn;
using zintratest::ScriptTest;
using zintratest::sharedCount;

// The nearest ancestor of a table's class that a table binds, as its interface module names
// its base: capitals, empty for the root.
std::string boundBaseModule(const aTable& table) {
    for (const char* const* name = table.ancestors; *name; ++name) {
        for (const aBuiltIn& row : BuiltInModules()) {
            if (std::string(row.table->className) == *name) return row.name;
        }
    }
    return "";
}

// Every built-in module has its table; every generated interface module declares its table's
// procedures in slot order, names its base and binds.
TEST(GeneratedModules, DeclareTheirTablesSlotForSlot) {
    ASSERT_EQ(BuiltInModules().size(), 218u);
    for (const aBuiltIn& row : BuiltInModules()) {
        ASSERT_NE(row.table, nullptr) << row.name;
    }
    for (const aBuiltIn& row : BuiltInModules()) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.table->count, row.count);
        EXPECT_EQ(FindBuiltIn(row.name), &row);
        TPtr<CRifList> rif = new CRifList(kFormModule);
        ASSERT_TRUE(rif->Load((std::string(TL_KIVS) + "/" + row.name + ".kob").c_str()));
        aModImage image;
        ASSERT_TRUE(image.Read(*rif)) << image.Message();
        EXPECT_TRUE(image.IsBuiltIn());
        EXPECT_EQ(image.name.name, row.name);
        ASSERT_EQ(image.exports.size(), size_t(row.count));
        for (int16_t k = 0; k < row.count; ++k) {
            EXPECT_EQ(image.exports[size_t(k)].name, row.table->slots[k].Export());
            EXPECT_EQ(image.exports[size_t(k)].type, row.table->slots[k].result);
        }
        EXPECT_EQ(image.name.base, boundBaseModule(*row.table));
        EXPECT_TRUE(anInterpreter::kivAPIMatch(row.name, image.exports));
    }
}

class Bindings : public ScriptTest {};

struct aScript {
    const char* name;
    const char* body;
    const char* out;
};

// What scripts write through the root, time, date, point and URL classes.
TEST_F(Bindings, ScriptsWriteThroughTheValueClasses) {
    const aScript scripts[] = {
        {"root object",
         "var a : CAtom := CAtom()\n"
         "a.SetError(7)\n"
         "out := CAtom:GetTypeName(2) + ' ' + a.Error + ' ' + a.Error + ' ' + a.IAm",
         "CAtom 7 7 Atom"},
        {"time",
         "var t : CTime := CTime(30, 15, 10)\n"
         "out := t.AsString + ' ' + t.Hours + ' ' + t.Minutes + ' ' + t.Seconds",
         "10:15:30 10 615 36930"},
        {"times compared",
         "var a : CTime := CTime(0, 0, 1)\n"
         "var b : CTime := CTime(0, 0, 2)\n"
         "out := '' + a.Less(b) + b.Greater(a) + a.Equals(b) + ' ' + b.Diff(a) + ' ' + b.Inc(nil)",
         "TrueTrueFalse 3600 3600"},
        {"leap day moved on",
         "var d : CDate := CDate(29, 2, 2024)\n"
         "out := '' + d.IsLeap + ' ' + d.DayOfYear + ' ' + d.Inc(1)\n"
         "out := out + ' ' + d.DayOfMonth + '/' + d.Month + '/' + d.Year + ' ' + d.MonthName",
         "True 60 739312 1/3/2024 March"},
        {"dates subtracted",
         "var a : CDate := CDate(1, 1, 2024)\n"
         "var b : CDate := CDate(1, 3, 2024)\n"
         "out := '' + b.Minus(a) + ' ' + a.Minus(b) + ' ' + a.Less(b) + a.Equals(a) + b.Greater(b)",
         "60 -60 TrueTrueFalse"},
        {"point distance",
         "var p : CPoint := CPoint(3, 4)\n"
         "out := '' + p.Distance(CPoint(0, 0)) + ' ' + p.SetX(7) + ' ' + p.X + ' ' + "
         "p.Distance(nil)",
         "5 3 7 0"},
        {"one call meeting objects of several classes",
         "var a : CAtom := CAtom()\n"
         "var i# := 0\n"
         "while i < 4 do\n"
         "  out := out + a.IAm + a.Ima + ','\n"
         "  if odd(i) then a := CAtom() else a := CTime(1, 0, 0) endif\n"
         "  i := i + 1\n"
         "endwhile",
         "Atom2,#type91,Atom2,#type91,"},
        {"URL parts",
         "var u : CUrl := CUrl('http://host:81/a/b.html#top')\n"
         "out := u.Host + '|' + u.Port + '|' + u.Path + '|' + u.Fragment + '|' + u.Protocol\n"
         "out := out + '|' + u.Resolve('c.html').Url",
         "host|81|a/b.html|top|4|http://host:81/a/c.html"},
    };
    for (const aScript& s : scripts) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(Run(s.body)) << errorText;
        EXPECT_EQ(Out(), s.out);
    }
}

// One script that imports every built-in module: a module may import at most 31, so the
// script's main module calls parts of up to 30 modules each, every part casting to each of its
// classes. Each part compiles, loads every module it names with its table's bindings, and runs.
TEST_F(Bindings, AScriptImportingEveryBuiltInModuleCompilesAndRuns) {
    const std::span<const aBuiltIn> modules = BuiltInModules();
    constexpr size_t kPerPart = 30;
    std::string calls;
    std::set<std::string> imported;
    for (size_t first = 0, part = 0; first < modules.size(); first += kPerPart, ++part) {
        const std::string name = "Every" + std::to_string(part);
        std::string casts;
        for (size_t k = first; k < std::min(first + kPerPart, modules.size()); ++k) {
            casts +=
                "  t := t + string(valid(a is " + std::string(modules[k].table->className) + "))\n";
        }
        tltest::WriteText(dir / (name + ".kiv"), "module " + name +
                                                     "\nproc casts$\n"
                                                     "  var a : CAtom\n  var t$ := ''\n" +
                                                     casts + "  return t\nendproc\nendmodule\n");
        // A caller is compiled against its callee's exports: each part first.
        TPtr<CModDesc> pm = runtime->loadMod(name.c_str(), false, false, nullptr);
        ASSERT_TRUE(pm) << name << ": " << runtime->compiler->errorText;
        for (const modImport& i : pm->imports) {
            SCOPED_TRACE(i.name);
            ASSERT_TRUE(i.modDesc);
            std::string module = i.name;
            for (char& c : module) c = char(std::toupper(static_cast<unsigned char>(c)));
            const aBuiltIn* row = FindBuiltIn(module.c_str());
            ASSERT_TRUE(row);
            EXPECT_LT(i.modDesc->size, 0);
            EXPECT_TRUE(i.modDesc->typeCheck);
            ASSERT_EQ(i.modDesc->exports.size(), size_t(row->count));
            for (int16_t k = 0; k < row->count; ++k) {
                EXPECT_EQ(i.modDesc->exports[size_t(k)].native, row->table->slots[k].native) << k;
            }
            imported.insert(row->name);
        }
        calls += (calls.empty() ? "out := " : " + ") + name + ".casts()";
    }
    for (const aBuiltIn& row : modules) {
        EXPECT_TRUE(imported.count(row.name)) << row.name;
    }
    ASSERT_TRUE(Run(calls)) << errorText;
    std::string none;
    for (size_t k = 0; k < modules.size(); ++k) none += "False";
    EXPECT_EQ(Out(), none);
}

// A book's folders come first on the search path: a module file there under a built-in
// module's name with other procedures is refused, and the language folder's own binds.
TEST_F(Bindings, AFakeModuleInABookFolderIsRefused) {
    tltest::ScratchDir book;
    {
        const aTable& atom = *FindBuiltIn("CATOM")->table;
        zintratest::aModule fake("CATOM", -1);
        for (int16_t k = 0; k < atom.count; ++k) {
            const aSlot& slot = atom.slots[k];
            // Id would take a text, and the binding pop what is not there.
            fake.Export(k == 16 ? "Id,$" : slot.Export().c_str(), 0, slot.result);
        }
        ASSERT_TRUE(fake.Save(book.Path()));
    }
    system->BookPath(book.Path().c_str());
    forgetBuiltIn("CATOM");
    TPtr<CModDesc> pm = runtime->loadMod("CATOM", false, false, nullptr);
    ASSERT_TRUE(pm);
    EXPECT_EQ(pm->exports[16].name, "Id");
    EXPECT_TRUE(pm->exports[16].native);
    runtime->releaseModB("CATOM");

    // Without the real one the module is not loaded at all.
    forgetBuiltIn("CATOM");
    system->KivsPath(book.Path().c_str());
    EXPECT_FALSE(runtime->loadMod("CATOM", false, false, nullptr));
    EXPECT_EQ(sharedCount("CATOM"), 0);
    system->KivsPath(dir.Path().c_str());
}

// Per-request runtimes on several threads load a built-in module once between them.
TEST_F(Bindings, RuntimesOnThreadsShareOneLoadOfABuiltInModule) {
    forgetBuiltIn("CPOINT");
    constexpr int kThreads = 3;
    std::atomic<int> failed = 0;
    std::latch ready(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&failed, &ready] {
            CZintrel own;
            ready.arrive_and_wait();
            for (int i = 0; i < 200; ++i) {
                if (!own.loadMod("CPOINT", false, false, nullptr)) ++failed;
                own.releaseModB("CPOINT");
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(sharedCount("CPOINT"), 1);
}

// A static method called through an instance takes no receiver: the receiver is computed and
// dropped, so that a loop of such calls keeps its stack, and a function's result is the operand
// it would be through its class.
TEST_F(Bindings, StaticMethodsCalledThroughAnInstanceDropTheReceiver) {
    ASSERT_TRUE(
        Run("var t : CTime := CTime(1, 0, 0)\nvar a : CAtom := CAtom()\nvar i# := 0\n"
            "while i < 1000 do\n"
            "  t.TimeBase(0)\n"
            "  out := a.GetTypeName(2) + '/' + CAtom:GetTypeName(2) + '/' +\n"
            "    CAtom().GetTypeName(2)\n"
            "  i := i + 1\n"
            "endwhile"))
        << errorText;
    const std::string name = CAtom::GetTypeName(2);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(Out(), name + "/" + name + "/" + name);
}

// A nil receiver and a failed cast end the script with a runtime error, not the process.
TEST_F(Bindings, NilReceiversAndFailedCastsAreRuntimeErrors) {
    const struct {
        const char* body;
        int32_t code;
    } cases[] = {
        {"var p : CPoint\nout := '' + p.X", zeNilObject},
        {"var p : CPoint\np.SetPoint(1, 2)", zeNilObject},
        {"var p : CPoint := CPoint(1, 2)\nvar none : CPoint\nvar i# := 0\n"
         "while i < 2 do\n  out := out + p.X\n  p := none\n  i := i + 1\nendwhile",
         zeNilObject},
        {"var p : CPoint := CPoint(1, 2)\nvar none : CPoint\nvar i# := 0\n"
         "while i < 2 do\n  p.SetPoint(i, i)\n  p := none\n  i := i + 1\nendwhile",
         zeNilObject},
        {"var a : CAtom := CAtom()\nvar t : CTime := a : CTime", zeNotOfClass},
        {"var a : CAtom := CDate()\nvar t : CTime := a : CTime", zeNotOfClass},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_FALSE(Run(c.body));
        EXPECT_EQ(code, c.code) << errorText;
    }
    EXPECT_TRUE(
        Run("var a : CAtom := CTime(1, 0, 0)\nvar t : CTime := a : CTime\nout := t.AsString"))
        << errorText;
}

}  // namespace

// The built-in modules through scripts: the generated interface modules bind, and scripts
// call the bound classes.
#include <gtest/gtest.h>

#include "language/runtime/interpreter.h"
#include "tests/language/scripttest.h"

namespace {

using zintratest::ScriptTest;

class Bindings : public ScriptTest {};

// One case of the table: body runs as a script, and out is the whole text that its variable out
// must hold afterwards. The name only labels a failure.
struct aScript {
    const char* name;
    const char* body;
    const char* out;
};

// What scripts write through the root, time, date, point and URL classes.
TEST_F(Bindings, ScriptsWriteThroughTheValueClasses) {
    // Some results by number: CTime takes seconds, minutes, hours, so CTime(30, 15, 10) counts 10
    // * 60 + 15 = 615 minutes and 615 * 60 + 30 = 36930 seconds. 29 February is day 31 + 29 = 60.
    // SetX(7) answers the former 3, and the X after it reads 7, so the order of the calls in that
    // line matters. Resolve puts c.html in the place of b.html and drops the fragment.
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
        {"URL parts",
         "var u : CUrl := CUrl('http://host:81/a/b.html#top')\n"
         "out := u.Host + '|' + u.Port + '|' + u.Path + '|' + u.Fragment + '|' + u.Protocol\n"
         "out := out + '|' + u.Resolve('c.html').Url",
         "host|81|a/b.html|top|4|http://host:81/a/c.html"},
    };
    for (const aScript& s : scripts) {
        SCOPED_TRACE(s.name);
        // A script that fails ends the test here, and the ones after it do not run.
        ASSERT_TRUE(Run(s.body)) << errorText;
        EXPECT_EQ(Out(), s.out);
    }
}

// A nil receiver and a failed cast end the script with a runtime error, not the process.
TEST_F(Bindings, NilReceiversAndFailedCastsAreRuntimeErrors) {
    // The variable's declared class does not decide a cast, the object in it does: a CAtom and a
    // CDate are both refused as CTime.
    const struct {
        const char* body;
        int32_t code;
    } cases[] = {
        {"var p : CPoint\nout := '' + p.X", zeNilObject},
        {"var p : CPoint\np.SetPoint(1, 2)", zeNilObject},
        {"var a : CAtom := CAtom()\nvar t : CTime := a : CTime", zeNotOfClass},
        {"var a : CAtom := CDate()\nvar t : CTime := a : CTime", zeNotOfClass},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_FALSE(Run(c.body));
        EXPECT_EQ(code, c.code) << errorText;
    }
    // The same cast passes when the CAtom variable holds a CTime, so the refusals above come from
    // the objects.
    EXPECT_TRUE(
        Run("var a : CAtom := CTime(1, 0, 0)\nvar t : CTime := a : CTime\nout := t.AsString"))
        << errorText;
}

}  // namespace

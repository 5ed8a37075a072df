// Script values that once reached an assertion of the base library, or arithmetic without a
// defined result: each call now answers its failure value, a result or a run-time error, and
// the process goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "language/runtime/interpreter.h"
#include "tests/language/scripttest.h"

namespace {

// Feeds scripts to the fixture's runtime in two ways: whole module files, copied one by one from
// the test data and loaded, and short bodies handed to Run. A body leaves what its calls answered
// in out as one joined text, and a run that stops leaves its number in code and its message in
// errorText. Since all of it happens inside the test process, a call that ended the process would
// take the remaining cases with it.
class ScriptRefusals : public zintratest::ScriptTest {};

// Module bodies that ended the process as they loaded.
TEST_F(ScriptRefusals, ModulesThatEndedTheProcessLoad) {
    // The modules take turns under the one name Procs in the scratch folder, so each pass has to
    // replace the source, drop what stands beside it and unload at the end.
    for (const std::string file :
         {"makekey-long-text", "rect-outset-min", "list-replace-nodemap"}) {
        SCOPED_TRACE(file);
        // From the second pass on Procs.kiv is already there, and copy_file without this option
        // reports an existing target as an error.
        std::filesystem::copy_file(TL_TEST_DATA "/language/refusals/" + file + ".kiv",
                                   dir / "Procs.kiv",
                                   std::filesystem::copy_options::overwrite_existing);
        // A Procs.kob from an earlier pass would belong to another module of the same name.
        // Removing a file that is absent is no error.
        std::filesystem::remove(dir / "Procs.kob");
        // An expectation rather than an assertion, so a module that fails to load does not keep
        // the later ones from being tried.
        EXPECT_TRUE(runtime->LoadEx("Procs", false, false, nullptr));
        EXPECT_TRUE(runtime->Unload("Procs"));
    }
}

struct aRefusal {
    const char* name;
    const char* body;
    // Compared only when code is 0; the row that expects zeMakeKeySize leaves it empty.
    const char* out;
    int32_t code;
};

TEST_F(ScriptRefusals, CallsAnswerFailureValuesResultsOrRunTimeErrors) {
    // Some expected numbers can be worked out. Doubling one '<' until 16384 gives 16384
    // characters, each escaped to the four of &lt;, so 65536. Doubling 'k' while shorter than 1022
    // stops at 1024. Inset by 1073741824 on an empty rectangle takes twice that from the width,
    // exactly -2147483648, while a left of 2147483647 with a width of 10 keeps its right edge at
    // 2147483647 instead of wrapping.
    const aRefusal cases[] = {
        {"a named node map, a list that answers as no item",
         "var l : CList := CList()\nvar m : CNamedNodeMap := CNamedNodeMap()\n"
         "var h : CHshList := CHshList(8)\nvar p : CPort := CPort(4)\nl.Insert(CItem(), 3)\n"
         "out := '' + l.Replace(m) + l.Insert(m, 2) + ' ' + l.Number\n"
         "h.Insert(1, m, 3)\np.Post(m)\nout := out + ' ' + h.List(1).Number + p.Count",
         "FalseFalse 1 00", 0},
        {"an item alone in another list, which has no neighbours to tell it",
         "var l : CList := CList()\nvar i : CItem := CItem()\nl.Insert(i, 3)\n"
         "var h : CHshList := CHshList(8)\nh.Insert(1, i, 3)\n"
         "var c : CChunk := CChunk()\nvar m : CList := CList()\nm.Insert(c, 3)\n"
         "var r : CRifList := CRifList()\nr.InsertChunk(c, 3)\n"
         "var f : CFindItem := CFindItem(nil, CRef(), 'n', 0)\nvar n : CList := CList()\n"
         "n.Insert(f, 3)\nvar s : CFindList := CFindList()\n"
         "var t : CTimer := CTimer(nil, 1, 100, 0)\nvar o : CList := CList()\no.Insert(t, 3)\n"
         "var ts : CTimers := CTimers()\n"
         "out := '' + h.List(1).Number + r.Number + s.FindInsert(f) + valid(ts.InsertTimer(t)) + "
         "' ' + l.Number + m.Number + n.Number + o.Number",
         "00FalseFalse 1111", 0},
        {"a variable another table holds, and one this table holds",
         "var a : CVars := CVars()\nvar b : CVars := CVars()\nvar v : CVar := a.Variable('x', 1)\n"
         "out := '' + valid(b.Variable(v)) + valid(a.Variable(v)) + ' ' + valid(b.Variable('x')) "
         "+ valid(a.Variable('x'))",
         "FalseTrue FalseTrue", 0},
        {"a session another dictionary holds",
         "var s : CSession := CSession(nil, nil, 'u', '', 's1', '127.0.0.1', 1, 0, 4)\n"
         "var d : CSessionDict := CSessionDict(8)\nvar e : CSessionDict := CSessionDict(8)\n"
         "d.InsertSession('s1', s)\ne.InsertSession('other', s)\n"
         "out := '' + valid(d.GetFirstSession('s1')) + valid(e.GetFirstSession('other'))",
         "TrueFalse", 0},
        {"a key packed from a padded text", "out := makeKey('', '', pad('k', 1022))", ":.K", 0},
        {"a key longer than a book keeps",
         "var k$ := 'k'\nwhile length(k) < 1022 do k := k + k endwhile\n"
         "out := makeKey('', '', k)",
         "", zeMakeKeySize},
        {"a key as before", "out := makeKey('book', 'node', 'a b')", "BOOK:NODE.AB", 0},
        {"escapes of bytes beyond ASCII and of controls",
         "out := encodeXML('\xC3\xA9' + char(1)) + ' ' + decodeXML('&#0xc3;&#0xa9;&lt;')",
         "&#0xc3;&#0xa9;&#0x01; \xC3\xA9<", 0},
        {"escapes of a long text",
         "var t$ := '<'\nwhile length(t) < 16384 do t := t + t endwhile\n"
         "var e$ := encodeXML(t)\n"
         "out := '' + length(e) + copy(e, 1, 8) + ' ' + (decodeXML(e) = t)",
         "65536&lt;&lt; True", 0},
        {"blocks asked for a negative size",
         "var b : CBlock := CBlock()\nb.Create(-8)\n"
         "out := '' + b.Alloc(-8, 0) + b.Empty + ' ' + b.Error\nb.Alloc(4, 0)\n"
         "out := out + ' ' + b.ReAlloc(-8, 0) + b.GetSize + ' ' + b.Error\nb.Grow(-8)\n"
         "out := out + ' ' + b.GetSize",
         "FalseTrue 2045 False4 2045 4", 0},
        {"rectangles moved by the extreme numbers",
         "var r : CRect := CRect()\nr.Outset((-2147483647 - 1), 0)\n"
         "out := '' + r.Left + ' ' + r.Wide\nr.SetRect(0, 0, 0, 0)\nr.Inset(1073741824, 0)\n"
         "out := out + ' ' + r.Left + ' ' + r.Wide\nr.SetRect(2147483647, 0, 10, 10)\n"
         "out := out + ' ' + r.Right",
         "2147483647 -2147483648 1073741824 -2147483648 2147483647", 0},
        {"a region from points the block's memory no longer holds",
         "var b : CBlock := CBlock()\nb.Create(64)\nb.AddString('0123456789012345678901234')\n"
         "b.NewBlock('x', 1)\nvar g : CRegion := CRegion(b, 1)\nout := '' + g.Result",
         "0", 0},
    };
    for (const aRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison works both ways: a row that expects an error also fails when its script
        // runs through.
        EXPECT_EQ(Run(c.body), c.code == 0) << errorText;
        EXPECT_EQ(code, c.code) << errorText;
        // A script stopped by an error may not have reached its assignment to out.
        if (c.code == 0) {
            EXPECT_EQ(Out(), c.out);
        }
    }
}

}  // namespace

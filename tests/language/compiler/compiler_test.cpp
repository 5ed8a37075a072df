// The compiler from source to compiled module: golden listings of small modules, the messages of
// bad sources, the mended faults, and the compile and decompile drivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "language/compiler/dezintra.h"
#include "language/runtime/zintrel.h"
#include "tests/language/vocabtest.h"
#include "tests/support/scratch.h"

namespace {

using tltest::ReadText;
using tltest::ScratchDir;
using tltest::WriteText;
using zintratest::Lines;

std::vector<std::string> fileLines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = ReadText(path);
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        begin = end + 1;
    }
    return lines;
}

std::string dataPath(const std::string& name) {
    return std::string(TL_TEST_DATA) + "/language/compiler/" + name;
}

// A runtime whose language source folder is a scratch folder holding the library symbol file.
class Compiler : public zintratest::SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        WriteText(dir_ / "zintra.sym", ReadText(TL_ZINTRA_SYM));
        system->KivsPath(dir_.Path().c_str());
        runtime_ = std::make_unique<CZintrel>();
    }
    void TearDown() override {
        runtime_.reset();
        SystemTest::TearDown();
    }

    bool compile(const std::vector<std::string>& lines, bool debug = false) {
        rif_ = new CRifList;
        return runtime_->Compile(Lines(lines), rif_, debug);
    }
    // The message of the last error without its line suffix, and the line number it names.
    std::string message() const {
        const std::string& text = runtime_->compiler->errorText;
        return text.substr(0, text.find("\nin line "));
    }
    int errorLine() const {
        const std::string& text = runtime_->compiler->errorText;
        const size_t at = text.find("\nin line ");
        return at == std::string::npos ? -1 : std::stoi(text.substr(at + 9));
    }
    // Copies a test module into the scratch folder and compiles it there with debug names.
    bool compileModule(const std::string& name) {
        WriteText(dir_ / (name + ".kiv"), ReadText(dataPath(name + ".kiv")));
        return runtime_->CompileZintra((dir_ / name).c_str(), false, true);
    }
    void expectGolden(const std::string& name) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(compileModule(name)) << runtime_->compiler->errorText;
        const std::vector<std::string> got = fileLines(dir_ / (name + ".lst"));
        const std::vector<std::string> expected = fileLines(dataPath(name + ".lst"));
        ASSERT_FALSE(expected.empty());
        for (size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
            EXPECT_EQ(i < got.size() ? got[i] : "<none>",
                      i < expected.size() ? expected[i] : "<none>")
                << "line " << i + 1;
        }
    }
    aModImage image(const std::string& name) {
        TPtr<CRifList> rif = new CRifList(kFormModule);
        aModImage read;
        EXPECT_TRUE(rif->Load((dir_ / (name + ".kob")).c_str()));
        EXPECT_TRUE(read.Read(*rif)) << read.Message();
        return read;
    }

    // The instructions of procedure n of the last compile, one text each: "name lvl a" and, for
    // the text instructions, the text.
    std::vector<std::string> code(int n) {
        std::vector<std::string> listed;
        if (!rif_->FindChunk(CodeChunkID(n))) return listed;
        std::vector<uint32_t> words(rif_->GetChunkSize() / 4);
        std::memcpy(words.data(), rif_->GetChunkData(), words.size() * 4);
        rif_->GetChunk()->Unlock();
        for (size_t at = 0; at < words.size();) {
            const anIR ir = anIR::Decode(words[at]);
            std::string name = kOpInfo[ir.op].name;
            name.erase(name.find_last_not_of(' ') + 1);
            std::string line = name + " " + std::to_string(ir.lvl) + " " + std::to_string(ir.a);
            const anInline kind = kOpInfo[ir.op].inlined;
            if (kind == inText || kind == inMethod) {
                const int length = kind == inText ? ir.a : ir.a & kMethodLengthMask;
                std::string text(size_t(length), '\0');
                UnpackText(&words[at + 1], length, text.data());
                line += " " + text;
            }
            listed.push_back(line);
            at += 1 + size_t(InlineCount(ir));
        }
        return listed;
    }

    ScratchDir dir_;
    std::unique_ptr<CZintrel> runtime_;
    TPtr<CRifList> rif_;
};

TEST_F(Compiler, ModulesCompileToTheirGoldenListings) {
    for (const char* name :
         {"Loops", "Recursion", "Strings", "Nested", "Reals", "Overloads", "Globals"}) {
        expectGolden(name);
    }
}

// The module file is the contract with stored modules: each module compiles to the very bytes
// of its stored compiled form.
TEST_F(Compiler, ModulesCompileToTheirStoredBytes) {
    for (const char* name :
         {"Loops", "Recursion", "Strings", "Nested", "Reals", "Overloads", "Globals"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(compileModule(name)) << runtime_->compiler->errorText;
        const std::string got = ReadText(dir_ / (std::string(name) + ".kob"));
        const std::string expected = ReadText(dataPath(std::string(name) + ".kob"));
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(got == expected) << "the compiled module differs from the stored one";
    }
}

// Each module calls the other: Pong is compiled against a first Ping that only declares ping,
// then the whole Ping against Pong. A call names the callee's export number.
TEST_F(Compiler, TwoModulesCallEachOther) {
    ASSERT_TRUE(compile({"module Ping", "proc ping#(n#)", "return n", "endproc", "endmodule"}));
    expectGolden("Pong");
    expectGolden("Ping");
    const aModImage pong = image("Pong");
    ASSERT_EQ(pong.exports.size(), 2u);
    EXPECT_EQ(pong.exports[0].name, "pong,#");
    EXPECT_EQ(pong.exports[1].name, "reset");
    ASSERT_EQ(pong.exportVars.size(), 1u);  // the private variable is not exported
    EXPECT_EQ(pong.exportVars[0].name, "shared");
    CClasses& classes = *runtime_->classes;
    ASSERT_TRUE(classes.FindClass("Pong"));
    EXPECT_EQ(classes.GetClassLang(), 'K');
    ASSERT_TRUE(classes.FindMethod("reset", runtime_->types));
    EXPECT_EQ(classes.GetMethodNr(), 2u);
    EXPECT_FALSE(classes.IsFunction());
    EXPECT_FALSE(classes.FindMethod("hidden", runtime_->types));
}

struct aBadSource {
    const char* name;
    std::vector<std::string> lines;
    std::string message;
    int line;
};

TEST_F(Compiler, BadSourcesGiveTheirMessageAndLine) {
    const aBadSource cases[] = {
        {"not a unit", {"var x#"}, "MODULE or PROC expected", 1},
        {"twice at one level",
         {"module M", "var x#", "var x#", "endmodule"},
         "Symbol <x> is already defined",
         3},
        {"unknown name", {"module M", "y := 1", "endmodule"}, "Unrecognized identifier <y>", 2},
        {"two statements on a line",
         {"module M", "var x#, y#", "x := 1 y := 2", "endmodule"},
         "Semicolon expected",
         3},
        {"empty loop", {"module M", "loop", "endloop", "endmodule"}, "EXITIF or EXIT expected", 3},
        {"loop without exit",
         {"module M", "var x#", "loop", "x := 1", "endloop", "endmodule"},
         "EXITIF or EXIT expected",
         5},
        {"exit outside a loop", {"module M", "exit", "endmodule"}, "No loop to exit", 2},
        {"continue outside a loop",
         {"module M", "continue", "endmodule"},
         "No loop to continue",
         2},
        {"value from a module",
         {"module M", "return 5", "endmodule"},
         "Cannot RETURN a value from a module",
         2},
        {"value from a procedure",
         {"module M", "proc p", "return 5", "endproc", "endmodule"},
         "Proc cannot return a value",
         3},
        {"integer compared with text",
         {"module M", "var b? := 1 = 'a'", "endmodule"},
         "Incompatible expression types",
         2},
        {"chained relation",
         {"module M", "var b? := 1 < 2 < 3", "endmodule"},
         "Factor cannot be followed by this symbol",
         2},
        {"number plus text",
         {"module M", "var s$ := 5 + 'a'", "endmodule"},
         "Incompatible simple expression types",
         2},
        {"integer plus real",
         {"module M", "var r% := 1 + 2.5", "endmodule"},
         "Incompatible simple expression types",
         2},
        {"negated text",
         {"module M", "var s$ := 'a'", "s := -s", "endmodule"},
         "Integer or real expected",
         3},
        {"divided texts", {"module M", "var s$ := 'a' / 'b'", "endmodule"}, "Integer expected", 2},
        {"type set twice",
         {"module M", "var x# : CObject", "endmodule"},
         "Type of symbol already set: 'is' not allowed",
         2},
        {"untyped variable",
         {"module M", "var x", "endmodule"},
         "Type expected for <x> (getAttr 3)",
         2},
        {"text constant as number",
         {"module M", "con s$ = 'a'", "con z# = s", "endmodule"},
         "Constant type doesn't match symbol type",
         3},
        {"end name in other case",
         {"module M", "proc foo", "endproc Foo", "endmodule"},
         "endProc name doesn't match the proc name",
         3},
        {"if without then", {"module M", "if true", "endif", "endmodule"}, "THEN expected", 2},
        {"if without endif",
         {"module M", "var x#", "if true then", "x := 1", "endmodule"},
         "ELIF, ELSE or ENDIF expected",
         5},
        {"while without do", {"module M", "while true", "endwhile", "endmodule"}, "DO expected", 2},
        {"boolean expected",
         {"module M", "while 1 do", "endwhile", "endmodule"},
         "Boolean expression expected",
         2},
        {"text assigned to integer",
         {"module M", "var n#", "n := 'a'", "endmodule"},
         "Incompatible expression type",
         3},
        {"variable of a then part",
         {"module M", "if true then", "var x# := 1", "endif", "x := 2", "endmodule"},
         "Unrecognized identifier <x>",
         5},
        {"procedure as a value",
         {"module M", "proc p", "endproc", "var x# := p", "endmodule"},
         "Proc not expected",
         4},
        {"nine parameters",
         {"module M", "proc p(a#, b#, c#, d#, e#, f#, g#, h#, i#)", "endproc", "endmodule"},
         "Procedure <p> has more than 8 parameters",
         2},
        {"closing word out of place", {"module M", "var x#", "endproc"}, "Unexpected symbol", 3},
        {"end of source", {"module M", "var x#"}, "Unexpected end of program", 2},
        {"empty source", {}, "Unexpected end of program", 1},
        {"class name alone",
         {"module M", "CSystem", "endmodule"},
         "Type <CSystem> does not have specified constructor",
         2},
        {"nested too deep",
         {"module M", "var x# := " + std::string(300, '(') + "1" + std::string(300, ')'),
          "endmodule"},
         "Program nested too deep",
         2},
    };
    // Blocks nest as deep as expressions: 300 if statements are refused.
    aBadSource deepIfs{"blocks nested too deep", {"module M"}, "Program nested too deep", 0};
    for (int i = 0; i < 300; ++i) deepIfs.lines.push_back("if true then");
    deepIfs.line = 1 + kMaxNesting;
    for (const aBadSource& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(compile(c.lines));
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(errorLine(), c.line);
    }
    EXPECT_FALSE(compile(deepIfs.lines));
    EXPECT_EQ(message(), deepIfs.message);
    EXPECT_EQ(errorLine(), deepIfs.line);
}

TEST_F(Compiler, AnErrorNamesTheModuleAndShowsItsLine) {
    EXPECT_FALSE(compile({"module Shop", "var total# := 0", "  total := 'x' + total  "}));
    EXPECT_EQ(runtime_->compiler->errorCaption, "Compiling Shop");
    EXPECT_EQ(runtime_->compiler->errorText,
              "Incompatible expression type\nin line 3: <total := 'x' + total>");
    // The loader's name comes first.
    runtime_->compiling = "SHOP";
    EXPECT_FALSE(compile({"module Shop", "exit", "endmodule"}));
    EXPECT_EQ(runtime_->compiler->errorCaption, "Compiling SHOP");
    // Nothing of a failed unit is left to be written: the next compile starts clean.
    runtime_->compiling.clear();
    EXPECT_TRUE(compile({"module Shop", "var total# := 0", "endmodule"}));
    EXPECT_TRUE(runtime_->compiler->errorText.empty());
}

TEST_F(Compiler, LimitsOfBlocksProceduresAndSymbols) {
    // Seven loops nest; the eighth is refused.
    std::vector<std::string> loops = {"module M"};
    for (int i = 0; i < 7; ++i) loops.push_back("loop exit");
    for (int i = 0; i < 7; ++i) loops.push_back("endloop");
    loops.push_back("endmodule");
    EXPECT_TRUE(compile(loops)) << runtime_->compiler->errorText;
    loops.insert(loops.begin() + 1, "loop exit");
    loops.insert(loops.end() - 1, "endloop");
    EXPECT_FALSE(compile(loops));
    EXPECT_EQ(message(), "Loop nest too deep");

    // 31 exits of one loop; the 32nd is refused.
    std::vector<std::string> exits = {"module M", "loop"};
    for (int i = 0; i < 31; ++i) exits.push_back("exitif true");
    exits.insert(exits.end(), {"endloop", "endmodule"});
    EXPECT_TRUE(compile(exits)) << runtime_->compiler->errorText;
    exits.insert(exits.begin() + 2, "exit");
    EXPECT_FALSE(compile(exits));
    EXPECT_EQ(message(), "Too many exitIfs and exits");

    // Procedures 1 to 255; the 256th is refused.
    std::vector<std::string> procs = {"module M"};
    for (int i = 1; i <= 255; ++i) {
        procs.insert(procs.end(), {"proc ~p" + std::to_string(i), "endproc"});
    }
    procs.push_back("endmodule");
    EXPECT_TRUE(compile(procs)) << runtime_->compiler->errorText;
    procs.insert(procs.end() - 1, {"proc last", "endproc"});
    EXPECT_FALSE(compile(procs));
    EXPECT_EQ(message(), "Too many procedures");

    // 31 levels of procedures; the 32nd is refused.
    std::vector<std::string> nest = {"module M"};
    for (int i = 1; i <= 31; ++i) nest.push_back("proc p" + std::to_string(i));
    for (int i = 1; i <= 31; ++i) nest.push_back("endproc");
    nest.push_back("endmodule");
    EXPECT_TRUE(compile(nest)) << runtime_->compiler->errorText;
    nest.insert(nest.begin() + 1, "proc p0");
    nest.insert(nest.end() - 1, "endproc");
    EXPECT_FALSE(compile(nest));
    EXPECT_EQ(message(), "Procedure nest too deep");

    // The symbol table ends at entry 4095.
    std::vector<std::string> symbols = {"module M"};
    const int room = kMaxSymbols - 1 - runtime_->symbolCount;
    for (int i = 0; i < room; ++i) symbols.push_back("con c" + std::to_string(i) + "# = 1");
    symbols.push_back("endmodule");
    EXPECT_TRUE(compile(symbols)) << runtime_->compiler->errorText;
    symbols.insert(symbols.end() - 1, "con last# = 1");
    EXPECT_FALSE(compile(symbols));
    EXPECT_EQ(message(), "Program has too many symbols");
}

// The chunk writers' errors end the compile like any other: 32 imports are one too many.
TEST_F(Compiler, AWriterErrorIsACompileError) {
    std::vector<std::string> lines = {"module Many"};
    for (int i = 0; i < 32; ++i) {
        const std::string name = "Lib" + std::to_string(i);
        ASSERT_TRUE(runtime_->classes->AddModule(name.c_str(), 'K'));
        ASSERT_TRUE(runtime_->classes->AddMethod("go", "", 1u, false));
        lines.push_back(name + ".go");
    }
    lines.push_back("endmodule");
    EXPECT_FALSE(compile(lines));
    EXPECT_EQ(message(), "Too many imported modules");
    lines.erase(lines.begin() + 1);
    EXPECT_TRUE(compile(lines)) << runtime_->compiler->errorText;
}

// A unit of many procedures with parameters leaves the standard procedures' parameter rows as
// they were, and ships its own parameter types.
TEST_F(Compiler, ProcedureParametersStayApartFromTheStandardOnes) {
    std::vector<int16_t> before[kParamRows];
    for (int row = 0; row < kParamRows; ++row) {
        before[row].assign(runtime_->paramTypes[row], runtime_->paramTypes[row] + kParamColumns);
    }
    std::vector<std::string> lines = {"module Many"};
    for (int i = 1; i <= 40; ++i) {
        lines.insert(lines.end(), {"proc p" + std::to_string(i) + "(a$, b%, c?)", "endproc"});
    }
    lines.push_back("endmodule");
    WriteText(dir_ / "Many.kiv", "");
    ASSERT_TRUE(compile(lines)) << runtime_->compiler->errorText;
    ASSERT_TRUE(rif_->Save((dir_ / "Many.kob").c_str()));
    for (int row = 0; row < kParamRows; ++row) {
        EXPECT_EQ(std::vector<int16_t>(runtime_->paramTypes[row],
                                       runtime_->paramTypes[row] + kParamColumns),
                  before[row])
            << row;
    }
    const aModImage many = image("Many");
    ASSERT_EQ(many.exports.size(), 40u);
    EXPECT_EQ(many.exports[39].name, "p40,$,%,?");
    EXPECT_EQ(many.exports[39].procNr, 40);
}

// The method form of a standard procedure counts its operands as the direct call does.
TEST_F(Compiler, MethodsOfScalarsCountTheirOperands) {
    ASSERT_TRUE(
        compile({"module M", "var s$ := 'abc'", "var r% := 2.0",
                 "var n# := s.length + s.pos('b', 1)", "r := r.sqrt + sqrt(r)", "endmodule"}))
        << runtime_->compiler->errorText;
    ASSERT_TRUE(rif_->Save((dir_ / "M.kob").c_str()));
    const aModImage m = image("M");
    ASSERT_EQ(m.procs.size(), 1u);
    EXPECT_EQ(m.procs[0].stkSz, 4);  // the length, then s, "b" and 1 for pos
}

// Objects of a native class, the automation class and typecasts, by the instructions they give.
TEST_F(Compiler, ObjectsMethodsAndConstructors) {
    runtime_->types->TypInsert(new CRecord("|TYP|CWindow|||"));
    CClasses& classes = *runtime_->classes;
    ASSERT_TRUE(classes.AddClass("CWindow", "", 'C'));
    ASSERT_TRUE(classes.AddMethod("CWindow,#", "CWindow", false));
    ASSERT_TRUE(classes.AddMethod("show", "", false));
    ASSERT_TRUE(classes.AddMethod("width", "#", false));
    ASSERT_TRUE(classes.AddMethod("create,$", "CWindow", true));
    ASSERT_TRUE(compile({"module M", "var w : CWindow := CWindow(3)", "var n# := w.width", "w.show",
                         "var ok? := valid(w)", "var o : CObject", "var d# := o.Count(1, nil)#",
                         "var v : CWindow := o : CWindow", "w := CWindow:create('a')",
                         "CWindow:create('b')", "endmodule"}))
        << runtime_->compiler->errorText;
    const std::vector<std::string> expected = {
        "lin 0 1",
        // var w : CWindow := CWindow(3): CWindow is import 0, the constructor typed by it.
        "obj 0 2", "lit 4 3", "cobj 0 " + std::to_string(int16_t(31 << 11 | 9)) + " CWindow,#",
        "typ 0 1", "sto 0 2",
        // A native function names its class by the import; its result gets its type.
        "lod 0 2", "cobj 0 " + std::to_string(int16_t(31 << 11 | 5)) + " width", "typ 2 0",
        "var 2 3", "sto 0 3",
        // A native procedure has its receiver below its arguments.
        "lod 0 2", "cobj 0 4 show", "lod 0 2", "vld 0 0", "var 1 4", "sto 0 4", "obj 1 5",
        // The automation class takes any method: its result is typed at run time.
        "lod 0 5", "lit 4 1", "lnil 0 0", "cobj 1 " + std::to_string(2 << 11 | 9) + " Count,#,@",
        "typ 1 1", "fnl 2 0", "var 2 6", "sto 0 6", "obj 0 7", "lod 0 5", "typ 0 1", "chk 0 0",
        "sto 0 7", "lstr 0 1 a", "cobj 0 " + std::to_string(int16_t(31 << 11 | 8)) + " create,$",
        "typ 0 1", "sto 0 2",
        // A static function as a statement: its result is dropped.
        "lstr 0 1 b", "cobj 0 " + std::to_string(int16_t(31 << 11 | 8)) + " create,$", "typ 0 1",
        "drop 0 0", "opi 0 0"};
    EXPECT_EQ(code(0), expected);
    const aModImage m = [&] {
        EXPECT_TRUE(rif_->Save((dir_ / "M.kob").c_str()));
        return image("M");
    }();
    ASSERT_EQ(m.imports.size(), 2u);
    EXPECT_EQ(m.imports[0].name, "CWindow");
    EXPECT_EQ(m.imports[1].name, "CObject");

    EXPECT_FALSE(compile({"module M", "var w : CWindow := CWindow('x')", "endmodule"}));
    EXPECT_EQ(message(), "Type <CWindow> does not have specified constructor");
    EXPECT_FALSE(compile({"module M", "var w : CWindow := CWindow(1)", "w.hide", "endmodule"}));
    EXPECT_EQ(message(), "Unrecognized identifier <hide>");
    EXPECT_FALSE(compile({"module M", "var w : CWindow := CWindow:show", "endmodule"}));
    EXPECT_EQ(message(), "<show> must be static");
    EXPECT_FALSE(compile({"module M", "var o : CObject", "var n := o.Count", "endmodule"}));
    EXPECT_EQ(message(), "Object return type must be specified");
}

// A module with a base is a class of its own; other units call its methods by name.
TEST_F(Compiler, AModuleWithABaseIsAScriptClass) {
    runtime_->types->TypInsert(new CRecord("|TYP|Figure|||"));
    ASSERT_TRUE(runtime_->classes->AddClass("Figure", "", 'C'));
    ASSERT_TRUE(compile({"module Shape is Figure", "proc area#(scale#)", "return 2 * scale",
                         "endproc", "endmodule"}))
        << runtime_->compiler->errorText;
    ASSERT_TRUE(rif_->FindChunk(kChunkName));
    EXPECT_STREQ(rif_->GetChunkData(), "|Shape|2|Figure");
    rif_->GetChunk()->Unlock();
    CClasses& classes = *runtime_->classes;
    ASSERT_TRUE(classes.FindClass("Shape"));
    EXPECT_FALSE(classes.IsModule());
    EXPECT_EQ(classes.GetBaseName(), "Figure");
    EXPECT_EQ(classes.GetClassLang(), 'K');
    const int32_t shape = runtime_->types->getTypeIndex("Shape", hdName);
    ASSERT_GT(shape, 0);
    std::string base;
    EXPECT_EQ(runtime_->types->getTypeName(shape, base, hdBase),
              runtime_->types->getTypeIndex("Figure", hdName));

    ASSERT_TRUE(compile({"module User", "var s : Shape", "var a# := s.area(3)", "endmodule"}))
        << runtime_->compiler->errorText;
    const std::vector<std::string> expected = {"lin 0 1",
                                               "obj 0 2",
                                               "lod 0 2",
                                               "lit 4 3",
                                               "cobj 0 " + std::to_string(1 << 11 | 6) + " area,#",
                                               "pop 0 2",
                                               "ldf 0 0",
                                               "var 2 3",
                                               "sto 0 3",
                                               "opi 0 0"};
    EXPECT_EQ(code(0), expected);
    // A script class is its base's kind: a Shape passes where a Figure is wanted.
    EXPECT_TRUE(compile({"module User", "var s : Shape", "var f : Figure := s", "endmodule"}))
        << runtime_->compiler->errorText;
    EXPECT_FALSE(compile({"module User", "var f : Figure", "var s : Shape := f", "endmodule"}));
    EXPECT_EQ(message(), "Incompatible expression type");
}

// Constants take no code: their values are where they are named.
TEST_F(Compiler, ConstantsAndEmptyBlocks) {
    ASSERT_TRUE(compile({"module M", "con k# = -5, m# = k, big# = 100000", "con r% = -0.25",
                         "con t$ = 'abc', u$ = t", "var n# := k + m + big", "var x := r",
                         "var s := u", "if n > 0 then endif", "endmodule"}))
        << runtime_->compiler->errorText;
    const std::vector<std::string> expected = {
        "lin 0 1", "lit 4 -5",      "lit 4 -5", "opi 0 2",  "lit 5 0",      "opi 0 2", "var 2 2",
        "sto 0 2", "lrel 0 4 -.25", "var 3 3",  "sto 0 3",  "lstr 0 3 abc", "var 4 4", "sto 0 4",
        "lod 0 2", "lit 4 0",       "opi 0 14", "jpz 0 21", "opi 0 0"};
    EXPECT_EQ(code(0), expected);
}

// An include directive finds its file in the language source folder whatever its case.
TEST_F(Compiler, IncludesFindTheirFileInAnyCase) {
    WriteText(dir_ / "Part.kiv", "var x# := 1\n");
    ASSERT_TRUE(compile({"module M", "--#I PART.KIV", "x := x + 1", "endmodule"}))
        << runtime_->compiler->errorText;
    EXPECT_FALSE(compile({"module M", "--#I Whole.kiv", "endmodule"}));
    EXPECT_EQ(message(), "Could not find Whole.kiv");
}

TEST_F(Compiler, AProcedureUnit) {
    ASSERT_TRUE(compile({"proc Hello$(who$)", "  return 'Hello ' + who", "endproc Hello"}, true))
        << runtime_->compiler->errorText;
    EXPECT_EQ(rif_->FormID(), kFormProc);
    // The unit's parameters are its own: the last one is 0 counted from the caller's top.
    const std::vector<std::string> hello = {"lin 0 1",   "lin 0 2", "lstr 0 6 Hello ",
                                            "lod 255 0", "ops 0 2", "stf 0 0",
                                            "opi 0 0",   "lin 0 3", "opi 0 0"};
    EXPECT_EQ(code(0), hello);
    ASSERT_TRUE(rif_->FindChunk(kChunkName));
    EXPECT_STREQ(rif_->GetChunkData(), "|Hello|0|");
    rif_->GetChunk()->Unlock();
    EXPECT_TRUE(rif_->FindChunk(CodeChunkID(0)));
    // A procedure's code chunk is "PC" and its number's low byte in two lower-case hex digits.
    for (int n = 0; n < 512; ++n) {
        char id[5];
        std::snprintf(id, sizeof id, "PC%02x", unsigned(n) & 0xFF);
        ASSERT_EQ(CodeChunkID(n), RiffID({id[0], id[1], id[2], id[3], '\0'})) << n;
    }
    // An empty unit writes nothing.
    ASSERT_TRUE(compile({"proc Nothing endproc"}));
    EXPECT_FALSE(rif_->FindChunk(kChunkName));
    EXPECT_FALSE(rif_->FindChunk(kChunkProcs));
}

// The listing written beside the module is the one Decompile gives for its compiled file.
TEST_F(Compiler, CompileThenDecompileRoundTrips) {
    ASSERT_TRUE(compileModule("Nested")) << runtime_->compiler->errorText;
    const std::string again = dir_ / "again.lst";
    ASSERT_TRUE(runtime_->Decompile((dir_ / "Nested.kob").c_str(), again.c_str(),
                                    (dir_ / "Nested.kiv").c_str()));
    EXPECT_EQ(ReadText(again), ReadText(dir_ / "Nested.lst"));
    const aModImage nested = image("Nested");
    EXPECT_EQ(nested.name.name, "Nested");
    EXPECT_EQ(nested.name.size, 3);
    ASSERT_EQ(nested.procs.size(), 4u);
    EXPECT_TRUE(nested.hasDebug);
    EXPECT_FALSE(runtime_->Decompile((dir_ / "none.kob").c_str(), again.c_str(), ""));
}

TEST_F(Compiler, DriversFindTheirSources) {
    // A name without a folder is looked for in the language source folder.
    WriteText(dir_ / "util.kiv", "module Util\nvar x# := 1\nendmodule\n");
    EXPECT_TRUE(runtime_->CompileModule("util.kiv", false, false));
    EXPECT_FALSE(ReadText(dir_ / "util.kob").empty());
    EXPECT_FALSE(ReadText(dir_ / "util.lst").empty());
    EXPECT_FALSE(runtime_->CompileZintra("missing", false, false));
    EXPECT_EQ(message(), "Unexpected end of program");
    EXPECT_FALSE(runtime_->CompileZintra("missing", true, false));
    EXPECT_FALSE(runtime_->CompileZintra("", false, false));

    const std::string forms = dir_ / "forms";
    ASSERT_TRUE(std::filesystem::create_directory(forms));
    system->XULPath(forms.c_str());
    struct aForm {
        const char* name;
        std::string script;
        bool compiles;
    };
    const aForm cases[] = {
        {"inline", "<script>\nvar n# := 1\nn := n + 1\n</script>", true},
        {"cdata", "<script language='Zintra'><![CDATA[var s$ := 'a' + 'b']]></script>", true},
        {"bad script", "<script>\nvar n# := 'a'\n</script>", false},
        {"other language", "<script language='javascript'>var n = 1;</script>", false},
        {"no script", "<box/>", false},
        {"source file", "<script src='util'/>", true},
    };
    for (const aForm& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(forms + "/Form.XUL", "<window>" + c.script + "</window>");
        EXPECT_EQ(runtime_->CompileModule((forms + "/Form.XUL").c_str(), false, false), c.compiles);
    }
    // An inline script is compiled only to check it: nothing is written.
    EXPECT_TRUE(ReadText(forms + "/Form.kob").empty());
    WriteText(forms + "/broken.xul", "<window><script>");
    EXPECT_FALSE(runtime_->CompileXUL("broken.xul", false, false));
}

// A listing shows every constant on its lines, escaped as a literal writes it, and a source line
// too long for a listing's line is cut; a compiled module or listing that cannot be written
// fails the compile.
TEST_F(Compiler, AListingHoldsAnyConstantAndAFailedWriteFailsTheCompile) {
    const std::string comment(1000, 'a');
    WriteText(dir_ / "text.kiv",
              "module Text\nvar s$ := 'one\\ntwo\\r\\tthree\\\\\\x01end'\nvar n#\nn := 1 -- " +
                  comment + "\nendmodule\n");
    // With debug names, which put each source line beside its code.
    ASSERT_TRUE(runtime_->CompileZintra((dir_ / "text").c_str(), false, true))
        << runtime_->compiler->errorText;
    const std::vector<std::string> listing = fileLines(dir_ / "text.lst");
    const auto holding = [&](const std::string& text) {
        return std::count_if(listing.begin(), listing.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    // The constant's line and its source line beside the code show it alike.
    EXPECT_EQ(holding("'one\\ntwo\\r\\tthree\\\\\\x01end'"), 2);
    EXPECT_EQ(holding("-- " + comment.substr(0, 900)), 1);
    for (const std::string& line : listing) {
        EXPECT_LT(line.size(), size_t(sizeString)) << line.substr(0, 40);
        if (line.size() > 1000) {
            EXPECT_EQ(line.substr(line.size() - 3), "...");
        }
    }

    const struct {
        const char* name;
        const char* blocked;  // a folder where the file would go
    } cases[] = {{"the compiled module", "text.kob"}, {"the listing", "text.lst"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_ / "text.kob");
        std::filesystem::remove_all(dir_ / "text.lst");
        ASSERT_TRUE(std::filesystem::create_directory(dir_ / c.blocked));
        EXPECT_FALSE(runtime_->CompileZintra((dir_ / "text").c_str(), false, false));
        EXPECT_EQ(runtime_->compiler->errorText, "Could not write " + (dir_ / c.blocked));
        EXPECT_EQ(runtime_->compiler->errorCaption, "Compile Zintra Module");
    }
}

// A module is named ignoring case, and so are its files: each is found in any case, written
// over the one found, and a new one takes the name of the file it is made from.
TEST_F(Compiler, AModulesFilesAreFoundAndWrittenInAnyCase) {
    const auto files = [&](std::initializer_list<const char*> names) {
        std::vector<std::filesystem::path> gone;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
            if (entry.path().filename() != "zintra.sym") gone.push_back(entry.path());
        }
        for (const auto& path : gone) std::filesystem::remove_all(path);
        for (const char* name : names) WriteText(dir_ / name, "x");
    };
    const struct {
        const char* name;
        std::initializer_list<const char*> present;
        const char* found;    // ModuleFile's, "" for none
        const char* written;  // ModuleFileToWrite's
    } cases[] = {
        {"none", {}, "", "nltest.kob"},
        {"the loader's capitals", {"NLTEST.kob"}, "NLTEST.kob", "NLTEST.kob"},
        {"the author's case", {"nltest.kob"}, "nltest.kob", "nltest.kob"},
        {"of two, the first in byte order", {"nltest.kob", "NLTest.kob"}, "NLTest.kob",
         "NLTest.kob"},
        {"another extension is another file", {"NLTEST.kiv"}, "", "nltest.kob"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files(c.present);
        const std::string found = CZintrel::ModuleFile(dir_.Path(), "nltest", "kob");
        EXPECT_EQ(found, *c.found ? dir_ / c.found : "");
        EXPECT_EQ(CZintrel::ModuleFileToWrite(dir_.Path(), "nltest", "kob"), dir_ / c.written);
    }
    const auto exists = [&](const char* name) { return std::filesystem::exists(dir_ / name); };
    const char* const source = "module NLTest\nvar n# := 1\nendmodule\n";

    // The loader compiles a source beside it under its name, and decompiling that name finds it.
    files({});
    WriteText(dir_ / "nltest.kiv", source);
    ASSERT_TRUE(runtime_->LoadEx("nltest", false, false, nullptr));
    runtime_->Unload("nltest");
    EXPECT_TRUE(exists("nltest.kob"));
    EXPECT_FALSE(exists("NLTEST.kob"));
    // A compiled module of another case is compiled over, and found by Decompile.
    std::filesystem::rename(dir_ / "nltest.kob", dir_ / "NLTEST.kob");
    ASSERT_TRUE(runtime_->CompileZintra((dir_ / "nltest").c_str(), false, false))
        << runtime_->compiler->errorText;
    EXPECT_FALSE(exists("nltest.kob"));
    EXPECT_TRUE(exists("NLTEST.lst"));
    const std::string listing = ReadText(dir_ / "NLTEST.lst");
    std::filesystem::remove(dir_ / "NLTEST.lst");
    ASSERT_TRUE(runtime_->Decompile((dir_ / "nltest.kob").c_str(), (dir_ / "again.lst").c_str(),
                                    (dir_ / "nltest.kiv").c_str()));
    EXPECT_EQ(ReadText(dir_ / "again.lst"), listing);
}

}  // namespace

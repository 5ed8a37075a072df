// The interpreter, the loader and Run on modules assembled by hand.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/core/args.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "language/runtime/comobject.h"
#include "language/runtime/registry.h"
#include "language/runtime/zintrel.h"
#include "tests/language/assembler.h"
#include "tests/language/builtins.h"
#include "tests/language/vocabtest.h"
#include "tests/support/lcg.h"
#include "tests/support/scratch.h"

namespace {

using tltest::lcg;
using zintratest::aModule;

class Interpreter : public zintratest::SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        system->BookPath(dir.Path().c_str());
        runtime = std::make_unique<CZintrel>();
    }
    void TearDown() override {
        runtime.reset();
        if (log_) {
            log_.reset();
            CArgs::NewArgs(0, nullptr);
        }
        SystemTest::TearDown();
    }

    // From here on, the error lines, and the loader's with withLoader, go straight to a file.
    // (Switch S also dumps the stack at every call.)
    void captureLog(bool withLoader = false) {
        log_ = std::make_unique<SysLog>((dir / "system.log").c_str(), "");
        ASSERT_TRUE(log_->Create());
        for (char letter : {'D', 'Y', 'Z'}) CArgs::SetFArg(letter);
        if (withLoader) CArgs::SetFArg('S');
    }
    std::string logged() const { return tltest::ReadText(dir / "system.log"); }
    size_t logSize() const { return size_t(std::filesystem::file_size(dir / "system.log")); }
    // Whether an error line was logged after the first bytes of the log.
    bool errorSince(size_t offset) const {
        std::ifstream lines(dir / "system.log", std::ios::binary);
        lines.seekg(std::streamoff(offset));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("D ", 0) == 0) return true;
        }
        return false;
    }
    // Whether the log holds the line of that level whose text is exactly the text.
    bool loggedLine(char level, const std::string& text) const {
        std::istringstream lines(logged());
        // A line: the level letter, a blank, the 29-character time, a blank, the text.
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > 32 && line[0] == level && line.substr(32) == text) return true;
        }
        return false;
    }

    // A module whose procedure 1, exported as Start, is built by body with cells variables;
    // it returns what it leaves in its result (true when body ends without a result).
    void startModule(const char* name, const std::function<void(aModule&)>& body,
                     int16_t cells = 0) {
        aModule m(name);
        m.Export("Start", 1, "?");
        m.Begin(1);
        body(m);
        m.Finish(1, cells);
        m.Begin(0);
        m.Op(opOpi, 0, 0);
        m.Finish(0);
        ASSERT_TRUE(m.Save(dir.Path()));
    }

    // Runs procedure proc of the module and answers the runtime error it raised (-1: none).
    int32_t runError(const char* module, int16_t proc, std::string* message = nullptr) {
        TPtr<CModDesc> pm = runtime->loadMod(module, false, false, nullptr);
        EXPECT_TRUE(pm);
        if (!pm) return -2;
        aFrame frame(pm, pm->frame.get(), 1, proc);
        int32_t code = -1;
        try {
            runtime->interpreter->Interpret(&frame, CBitset(0), false, false, nullptr);
        } catch (const anExcept& failure) {
            code = failure.code;
            if (message) *message = failure.message;
        }
        runtime->releaseModB(module);
        return code;
    }

    int32_t intGlobal(const char* name) { return runtime->Global(name)->Int(); }
    std::string strGlobal(const char* name) { return runtime->Global(name)->Str(); }

    tltest::ScratchDir dir;
    std::unique_ptr<CZintrel> runtime;
    std::unique_ptr<SysLog> log_;
};

void returnTrue(aModule& m) {
    m.Op(opLit, tBool, 1);
    m.Op(opStf);
    m.Op(opOpi, 0, 0);
}

TEST_F(Interpreter, LoopsAndBranches) {
    // i := 0; s := 0; while i < 100: i := i + 1; s := s + i; if odd(s) then Odd := Odd + 1
    startModule(
        "Loop",
        [](aModule& m) {
            m.Op(opVar, tInt, 0);
            m.Op(opVar, tInt, 1);
            m.Text(opGlb, tInt, "Odd");
            const int16_t top = m.Here();
            m.Op(opLod, 0, 0);
            m.Op(opLit, tInt, 100);
            m.Op(opOpi, 0, 12);
            const int16_t exit = m.Here();
            m.Op(opJpz, 0, 0);
            m.Op(opLod, 0, 0);
            m.Op(opLit, tInt, 1);
            m.Op(opOpi, 0, 2);
            m.Op(opSto, 0, 0);
            m.Op(opLod, 0, 1);
            m.Op(opLod, 0, 0);
            m.Op(opOpi, 0, 2);
            m.Op(opSto, 0, 1);
            m.Op(opLod, 0, 1);
            m.Op(opCsys, 1, 0x07);  // odd
            m.Op(opJpz, 0, top);
            m.Text(opLdg, 0, "Odd");
            m.Op(opLit, tInt, 1);
            m.Op(opOpi, 0, 2);
            m.Text(opStg, 0, "Odd");
            m.Op(opJmp, 0, top);
            m.Patch(exit, m.Here());
            m.Op(opLod, 0, 1);
            m.Text(opStg, 0, "Total");
            returnTrue(m);
        },
        2);
    EXPECT_TRUE(runtime->Run("Loop", "Start", "", false, false, nullptr));
    EXPECT_EQ(intGlobal("Total"), 5050);
    EXPECT_EQ(intGlobal("Odd"), 50);
    // Loaded for the run and released after it.
    EXPECT_FALSE(runtime->findMod("Loop"));
    EXPECT_TRUE(runtime->Run("Loop.Start()", nullptr, false, false, nullptr));
    EXPECT_EQ(intGlobal("Odd"), 100);
    EXPECT_FALSE(runtime->Run("Loop", "Missing", "", false, false, nullptr));
    EXPECT_FALSE(runtime->Run("Nowhere", "Start", "", false, false, nullptr));
}

// fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2), procedure 2; deep(n) calls itself n times more,
// procedure 3; Start computes fib(15), Deep(k) runs deep(k) for k in Depth.
void recursive(aModule& m) {
    m.Export("Start", 1, "?");
    m.Export("Deep", 4, "?");
    m.Begin(1);
    m.Op(opLit, tInt, 15);
    m.Op(opCal, 1, 2);
    m.Op(opPop, 0, 1);
    m.Op(opLdf);
    m.Text(opStg, 0, "Fib");
    returnTrue(m);
    m.Finish(1);
    m.Begin(2);
    m.Op(opLod, kLevelParam, 0);
    m.Op(opLit, tInt, 2);
    m.Op(opOpi, 0, 12);
    const int16_t rec = m.Here();
    m.Op(opJpz, 0, 0);
    m.Op(opLod, kLevelParam, 0);
    m.Op(opStf);
    m.Op(opOpi, 0, 0);
    m.Patch(rec, m.Here());
    for (int k = 1; k <= 2; ++k) {
        m.Op(opLod, kLevelParam, 0);
        m.Op(opLit, tInt, k);
        m.Op(opOpi, 0, 3);
        m.Op(opCal, 1, 2);
        m.Op(opPop, 0, 1);
        m.Op(opLdf);
    }
    m.Op(opOpi, 0, 2);
    m.Op(opStf);
    m.Op(opOpi, 0, 0);
    m.Finish(2);
    m.Begin(3);
    m.Line(7);
    m.Op(opLod, kLevelParam, 0);
    m.Op(opLit, tInt, 0);
    m.Op(opOpi, 0, 14);
    const int16_t done = m.Here();
    m.Op(opJpz, 0, 0);
    m.Op(opLod, kLevelParam, 0);
    m.Op(opLit, tInt, 1);
    m.Op(opOpi, 0, 3);
    m.Op(opCal, 1, 3);
    m.Op(opPop, 0, 1);
    m.Patch(done, m.Here());
    m.Op(opOpi, 0, 0);
    m.Finish(3);
    m.Begin(4);
    m.Text(opLdg, 0, "Depth");
    m.Op(opCal, 1, 3);
    m.Op(opPop, 0, 1);
    returnTrue(m);
    m.Finish(4);
    m.Begin(0);
    m.Op(opOpi, 0, 0);
    m.Finish(0);
}

// Line markers that follow a step of several instructions, or that a jump lands on, still give
// the line: an error in a loop's body, and one after the loop, report their own lines.
TEST_F(Interpreter, ErrorsInAndAfterLoopsReportTheirLines) {
    aModule m("Lines");
    for (int16_t nr = 1; nr <= 2; ++nr) {
        // i := 0; while i < 3: i := i + 1; [6 / (i - 2)]; then 1 / (i - 3)
        m.Begin(nr);
        m.Line(10);
        m.Op(opVar, tInt, 0);
        const int16_t top = m.Here();
        m.Line(11);
        m.Op(opLod, 0, 0);
        m.Op(opLit, tInt, 3);
        m.Op(opOpi, 0, 12);
        const int16_t exit = m.Here();
        m.Op(opJpz, 0, 0);
        m.Line(12);
        m.Op(opLod, 0, 0);
        m.Op(opLit, tInt, 1);
        m.Op(opOpi, 0, 2);
        m.Op(opSto, 0, 0);
        if (nr == 1) {
            m.Line(13);
            m.Op(opLit, tInt, 6);
            m.Op(opLod, 0, 0);
            m.Op(opLit, tInt, 2);
            m.Op(opOpi, 0, 3);
            m.Op(opOpi, 0, 5);
            m.Op(opDrop);
        }
        m.Line(14);
        m.Op(opJmp, 0, top);
        m.Patch(exit, m.Here());
        m.Line(15);
        m.Op(opLit, tInt, 1);
        m.Op(opLod, 0, 0);
        m.Op(opLit, tInt, 3);
        m.Op(opOpi, 0, 3);
        m.Op(opOpi, 0, 5);
        m.Op(opDrop);
        m.Op(opOpi, 0, 0);
        m.Finish(nr, 1);
    }
    m.Begin(0);
    m.Op(opOpi, 0, 0);
    m.Finish(0);
    ASSERT_TRUE(m.Save(dir.Path()));
    for (const auto& [nr, line] : {std::pair{1, 13}, std::pair{2, 15}}) {
        SCOPED_TRACE(nr);
        EXPECT_EQ(runError("Lines", int16_t(nr)), zeDivide);
        EXPECT_EQ(runtime->interpreter->line, line);
    }
}

// What a step cannot run as one (an operand of another type, a parameter the call did not pass,
// a variable that holds a payload, a result that is no boolean, code after a call that is no
// pop) runs one instruction at a time: with the same results, and the same errors and lines.
TEST_F(Interpreter, StepsLeaveWhatTheyCannotRunToTheGeneralPath) {
    aModule m("Fall");
    // Cell 0 a text, cell 1 the integer 41.
    const auto cells = [&m]() {
        m.Op(opVar, tStr, 0);
        m.Text(opLstr, 0, "abc");
        m.Op(opSto, 0, 0);
        m.Op(opLit, tInt, 41);
        m.Op(opSto, 0, 1);
    };
    // The cell + 1: one step where the cell holds an integer.
    const auto plusOne = [&m](uint8_t level, int16_t cell) {
        m.Op(opLod, level, cell);
        m.Op(opLit, tInt, 1);
        m.Op(opOpi, 0, 2);
    };
    m.Begin(1);  // cell 0 := cell 1 + 1, over the text
    cells();
    m.Line(21);
    plusOne(0, 1);
    m.Op(opSto, 0, 0);
    m.Op(opLod, 0, 0);
    m.Text(opStg, 0, "Stored");
    m.Op(opOpi, 0, 0);
    m.Finish(1, 2);
    m.Begin(2);  // the text + 1
    cells();
    m.Line(22);
    plusOne(0, 0);
    m.Op(opDrop);
    m.Op(opOpi, 0, 0);
    m.Finish(2, 2);
    m.Begin(3);  // calls 4 with one argument
    m.Op(opLit, tInt, 7);
    m.Op(opCal, 1, 4);
    m.Op(opPop, 0, 1);
    m.Op(opOpi, 0, 0);
    m.Finish(3);
    m.Begin(4);  // reads a second parameter
    m.Line(24);
    plusOne(kLevelParam, -1);
    m.Op(opDrop);
    m.Op(opOpi, 0, 0);
    m.Finish(4);
    m.Begin(5);  // 41 and 3, an integer, tested by jpz
    cells();
    m.Line(25);
    m.Op(opLod, 0, 1);
    m.Op(opLit, tInt, 3);
    m.Op(opOpi, 0, 17);
    m.Op(opJpz, 0, 0);
    m.Op(opOpi, 0, 0);
    m.Finish(5, 2);
    m.Begin(6);  // code between the return and the pop
    m.Op(opCal, 1, 7);
    m.Op(opLit, tInt, 5);
    m.Text(opStg, 0, "After");
    m.Op(opPop, 0, 0);
    m.Op(opOpi, 0, 0);
    m.Finish(6);
    m.Begin(7);
    m.Op(opLit, tInt, 1);
    m.Op(opDrop);
    m.Op(opOpi, 0, 0);
    m.Finish(7);
    m.Begin(0);
    m.Op(opOpi, 0, 0);
    m.Finish(0);
    ASSERT_TRUE(m.Save(dir.Path()));

    const struct {
        int16_t proc;
        int32_t code;
        int32_t line;
    } cases[] = {
        {1, -1, 21}, {2, zeOperandType, 22}, {3, zeCellBounds, 24}, {5, zeJpzType, 25}, {6, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proc);
        EXPECT_EQ(runError("Fall", c.proc), c.code);
        EXPECT_EQ(runtime->interpreter->line, c.line);
    }
    EXPECT_EQ(intGlobal("Stored"), 42);
    EXPECT_EQ(intGlobal("After"), 5);
}

// A missing text (what after gives for an empty operand) stored in a variable of the procedure
// (2), of the module, of an enclosing procedure (3), in a global and in a parameter (3), then
// loaded and compared with the empty text: L<n> := the load = ''.
void missingTexts(aModule& m) {
    const auto missing = [&m]() {
        m.Text(opLstr, 0, "");
        m.Text(opLstr, 0, "x");
        m.Op(opCsys, 2, 0x40);
        ++m.c.depth;  // the result, which the emitter does not count
    };
    int n = 0;
    const auto isEmpty = [&m, &n](uint8_t op, uint8_t level, int16_t cell) {
        if (op == opLdg) {
            m.Text(opLdg, 0, "G");
        } else {
            m.Op(op, level, cell);
        }
        m.Text(opLstr, 0, "");
        m.Op(opOps, 0, 10);
        m.Text(opStg, 0, ("L" + std::to_string(n++)).c_str());
    };
    m.Begin(2);
    missing();
    m.Op(opSto, 0, 0);
    missing();
    m.Op(opSto, 1, 0);
    missing();
    m.Text(opStg, 0, "G");
    isEmpty(opLod, 0, 0);
    isEmpty(opLod, 1, 0);
    isEmpty(opLdg, 0, 0);
    missing();
    m.Op(opCal, 2, 3);
    m.Op(opPop, 0, 1);
    m.Op(opOpi, 0, 0);
    m.Finish(2, 1);
    m.Begin(3);
    isEmpty(opLod, kLevelParam, 0);
    isEmpty(opLod, 1, 0);
    m.Op(opOpi, 0, 0);
    m.Finish(3);
}

// Every integer operator gives in a step what it gives one instruction at a time (switch S, which
// dumps the frames, takes every instruction through the general path), at the edges of the
// 32-bit range too; so does every load of a missing text, which gives the empty text.
TEST_F(Interpreter, OperatorsAndLoadsGiveTheSameInStepsAndOneByOne) {
    const int16_t kOperators[] = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18};
    aModule m("Ops", 1);
    missingTexts(m);
    m.Begin(1);  // R<k> := A <k> B for every operator
    m.Text(opLdg, 0, "A");
    m.Op(opSto, 0, 0);
    m.Text(opLdg, 0, "B");
    m.Op(opSto, 0, 1);
    for (int16_t k : kOperators) {
        m.Op(opLod, 0, 0);
        m.Op(opLod, 0, 1);
        m.Op(opOpi, 0, k);
        m.Text(opStg, 0, ("R" + std::to_string(k)).c_str());
    }
    m.Op(opOpi, 0, 0);
    m.Finish(1, 2);
    m.Begin(0);
    m.Op(opOpi, 0, 0);
    m.Finish(0, 1);
    ASSERT_TRUE(m.Save(dir.Path()));

    const int32_t kValues[] = {INT32_MIN, -7, -1, 1, 3, INT32_MAX};
    const auto results = [&](bool oneByOne) {
        if (oneByOne) CArgs::SetFArg('S');
        std::vector<int32_t> found;
        for (int32_t a : kValues) {
            for (int32_t b : kValues) {
                runtime->Global("A")->SetInt(a);
                runtime->Global("B")->SetInt(b);
                EXPECT_EQ(runError("Ops", 1), -1);
                for (int16_t k : kOperators)
                    found.push_back(intGlobal(("R" + std::to_string(k)).c_str()));
            }
        }
        EXPECT_EQ(runError("Ops", 2), -1);
        for (int n = 0; n < 5; ++n) {
            const aVar* loaded = runtime->Global(("L" + std::to_string(n)).c_str());
            EXPECT_EQ(loaded->typ, tBool) << n;
            found.push_back(loaded->Int());
        }
        CArgs::ClrFArg('S');
        return found;
    };
    const std::vector<int32_t> steps = results(false);
    EXPECT_EQ(steps, results(true));
    // INT32_MIN / -1 and INT32_MIN mod -1.
    const size_t minByMinusOne = 2 * std::size(kOperators);
    EXPECT_EQ(steps[minByMinusOne + 3], INT32_MIN);
    EXPECT_EQ(steps[minByMinusOne + 4], 0);
    EXPECT_EQ(std::vector<int32_t>(steps.end() - 5, steps.end()), std::vector<int32_t>(5, 1));
}

TEST_F(Interpreter, RecursionStopsAtTheCallLimit) {
    aModule m("Rec");
    recursive(m);
    ASSERT_TRUE(m.Save(dir.Path()));
    EXPECT_TRUE(runtime->Run("Rec", "Start", "", false, false, nullptr));
    EXPECT_EQ(intGlobal("Fib"), 610);
    // Deep(k) makes k + 1 calls inside the run of procedure 4: k = 127 makes the 128th and last.
    runtime->Global("Depth")->SetInt(127);
    EXPECT_TRUE(runtime->Run("Rec", "Deep", "", false, false, nullptr));
    runtime->Global("Depth")->SetInt(128);
    std::string message;
    EXPECT_EQ(runError("Rec", 4, &message), zeCalDepth);
    EXPECT_EQ(message, "Calls nested too deep (128)");
    EXPECT_EQ(runtime->interpreter->line, 7);
    // The runtime stays usable after the error, and nothing of the failed run is left.
    EXPECT_TRUE(runtime->Run("Rec", "Start", "", false, false, nullptr));
}

TEST_F(Interpreter, NestedProceduresReachOuterCellsAndParameters) {
    // proc 1 Start: x := 5; outer(7); proc 2 outer(p) at level 1: y := 10; inner; proc 3 inner
    // at level 2: Sum := x(module) + y + p.
    aModule m("Nest", 1);
    m.Export("Start", 1, "?");
    m.Begin(1);
    m.Op(opLit, tInt, 5);
    m.Op(opSto, 1, 0);
    m.Op(opLit, tInt, 7);
    m.Op(opCal, 1, 2);
    m.Op(opPop, 0, 1);
    returnTrue(m);
    m.Finish(1);
    m.Begin(2);
    m.Op(opLit, tInt, 10);
    m.Op(opSto, 0, 0);
    m.Op(opCal, 2, 3);
    m.Op(opPop, 0, 0);
    m.Op(opOpi, 0, 0);
    m.Finish(2, 1);
    m.Begin(3);
    m.Op(opLod, 2, 0);  // the module's cell 0
    m.Op(opLod, 1, 0);  // outer's y
    m.Op(opOpi, 0, 2);
    m.Op(opLod, 0xFE, 0);  // outer's parameter p
    m.Op(opOpi, 0, 2);
    m.Text(opStg, 0, "Sum");
    m.Op(opOpi, 0, 0);
    m.Finish(3);
    m.Begin(0);
    m.Op(opVar, tInt, 0);
    m.Op(opOpi, 0, 0);
    m.Finish(0, 1);
    ASSERT_TRUE(m.Save(dir.Path()));
    EXPECT_TRUE(runtime->Run("Nest", "Start", "", false, false, nullptr));
    EXPECT_EQ(intGlobal("Sum"), 22);
}

TEST_F(Interpreter, RealsStringsAndGlobals) {
    runtime->SetStrGlb("Name", "world");
    startModule(
        "Mix",
        [](aModule& m) {
            m.Text(opLrel, 0, "1.5");
            m.Text(opLrel, 0, "2.25");
            m.Op(opOpr, 0, 4);
            m.Op(opFnl, tStr);
            m.Text(opStg, 0, "Product");
            m.Text(opLrel, 0, "-1.5");
            m.Op(opOpr, 0, 20);
            m.Text(opStg, 0, "Floor");
            m.Text(opLstr, 0, "hello ");
            m.Text(opLdg, 0, "Name");
            m.Op(opOps, 0, 2);
            m.Op(opSto, 0, 0);
            m.Op(opLod, 0, 0);  // two loads give two independent copies
            m.Op(opLod, 0, 0);
            m.Text(opLstr, 0, "o");
            m.Op(opOps, 0, 3);
            m.Text(opStg, 0, "Cut");
            m.Text(opStg, 0, "Greeting");
            m.Text(opLstr, 0, "abc");
            m.Text(opLstr, 0, "abd");
            m.Op(opOps, 0, 12);
            m.Text(opStg, 0, "Less");
            returnTrue(m);
        },
        1);
    EXPECT_TRUE(runtime->Run("Mix", "Start", "", false, false, nullptr));
    EXPECT_EQ(strGlobal("Product"), "3.375");
    EXPECT_EQ(intGlobal("Floor"), -2);
    EXPECT_EQ(strGlobal("Greeting"), "hello world");
    EXPECT_EQ(strGlobal("Cut"), "hell world");
    EXPECT_EQ(runtime->Global("Less")->typ, tBool);
    EXPECT_EQ(intGlobal("Less"), 1);
}

// One standard procedure or operator per case: its operands are pushed, the result stored in R.
struct aValue {
    uintptr_t typ;
    int32_t number;
    const char* text;
};
aValue I(int32_t n) { return {tInt, n, nullptr}; }
aValue S(const char* t) { return {tStr, 0, t}; }
aValue R(const char* t) { return {tReal, 0, t}; }
aValue B(bool b) { return {tBool, b, nullptr}; }

TEST_F(Interpreter, StandardProceduresAndOperators) {
    const struct {
        const char* name;
        uint8_t op;
        int16_t code;
        std::vector<aValue> operands;
        aValue result;
    } cases[] = {
        {"-7 / 2", opOpi, 5, {I(-7), I(2)}, I(-3)},
        {"-7 mod 2", opOpi, 6, {I(-7), I(2)}, I(-1)},
        {"min int / -1 wraps", opOpi, 5, {I(INT32_MIN), I(-1)}, I(INT32_MIN)},
        {"0.5 to boolean", opOpr, 19, {R("0.5")}, B(true)},
        {"OK to boolean", opOps, 19, {S("OK")}, B(true)},
        {"yes to boolean", opOps, 19, {S("yes")}, B(false)},
        {"abcabc - b", opOps, 3, {S("abcabc"), S("b")}, S("acabc")},
        {"integer to string", opOpi, 22, {I(-42)}, S("-42")},
        {"boolean to string", opOpi, 21, {B(true)}, S("True")},
        {"abs", opCsys, 0x01, {I(-5)}, I(5)},
        {"char 321", opCsys, 0x02, {I(321)}, S("A")},
        {"max", opCsys, 0x05, {I(-1), I(5)}, I(5)},
        {"min", opCsys, 0x06, {I(-1), I(5)}, I(-1)},
        {"odd", opCsys, 0x07, {I(3)}, B(true)},
        {"random empty range", opCsys, 0x08, {I(7), I(7)}, I(7)},
        {"random reversed range", opCsys, 0x08, {I(9), I(3)}, I(9)},
        {"string width 5", opCsys, 0x09, {I(42), I(5)}, S("   42")},
        {"sqr", opCsys, 0x2C, {R("1.5")}, R("2.25")},
        {"floor", opCsys, 0x31, {R("-1.5")}, I(-2)},
        {"real string", opCsys, 0x32, {R("0.25")}, S("0.25")},
        {"after", opCsys, 0x40, {S("key=value"), S("=")}, S("value")},
        {"before", opCsys, 0x41, {S("key=value"), S("=")}, S("key")},
        {"boolean On", opCsys, 0x42, {S("On")}, B(true)},
        {"copy 2 3", opCsys, 0x43, {S("hello"), I(2), I(3)}, S("ell")},
        {"copy -2 2", opCsys, 0x43, {S("hello"), I(-2), I(2)}, S("lo")},
        {"copy 0 3", opCsys, 0x43, {S("hello"), I(0), I(3)}, S("")},
        {"delete 2 3", opCsys, 0x44, {S("hello"), I(2), I(3)}, S("ho")},
        {"delete past the end", opCsys, 0x44, {S("hello"), I(4), I(3)}, S("hello")},
        {"insert at 1", opCsys, 0x45, {S("hello"), S("XY"), I(1)}, S("XYhello")},
        {"insert at 99", opCsys, 0x45, {S("hello"), S("XY"), I(99)}, S("helloXY")},
        {"integer", opCsys, 0x46, {S("123")}, I(123)},
        {"length", opCsys, 0x47, {S("hello")}, I(5)},
        {"locase", opCsys, 0x48, {S("HeLLo")}, S("hello")},
        {"ord at 1", opCsys, 0x49, {S("A"), I(1)}, I(65)},
        {"ord past the end", opCsys, 0x49, {S("AB"), I(9)}, I(65)},
        {"pack", opCsys, 0x4A, {S(" a \t b ")}, S(" a b ")},
        {"pad", opCsys, 0x4B, {S("ab"), I(4)}, S("ab  ")},
        {"pos from 4", opCsys, 0x4C, {S("abcabc"), S("c"), I(4)}, I(2)},
        {"pos missing", opCsys, 0x4C, {S("abc"), S("x"), I(1)}, I(-1)},
        {"trim both", opCsys, 0x4E, {S("  x  "), I(1)}, S("x")},
        {"upcase", opCsys, 0x4F, {S("abc")}, S("ABC")},
        {"encodeXML", opCsys, 0x51, {S("a<b")}, S("a&lt;b")},
        {"decodeXML", opCsys, 0x50, {S("a&amp;b")}, S("a&b")},
        {"isdigit", opCsys, 0x55, {S("a1"), I(2)}, B(true)},
        {"isupper past the end", opCsys, 0x5A, {S("A"), I(5)}, B(false)},
        {"isempty", opCsys, 0x5B, {S("")}, B(true)},
        {"changeDisk without a drive", opCsys, 0x84, {S("x")}, B(true)},
        {"changeDisk", opCsys, 0x84, {S("C:\\")}, B(true)},
        {"cutExtension", opCsys, 0x86, {S("dir/file.txt")}, S("dir/file")},
        {"extension", opCsys, 0x89, {S("file.txt")}, S("txt")},
        {"format text", opCsys, 0x8B, {S("[%-5s]"), S("ab")}, S("[ab   ]")},
        {"format number", opCsys, 0x8C, {S("%05d%%"), I(42)}, S("00042%")},
        {"format %n refused", opCsys, 0x8C, {S("%n%d"), I(1)}, S("%n%d")},
        {"format two conversions", opCsys, 0x8B, {S("%s%s"), S("x")}, S("%s%s")},
        {"format wrong kind", opCsys, 0x8C, {S("%s"), I(1)}, S("%s")},
        {"format wide", opCsys, 0x8C, {S("%99999d"), I(1)}, S("%99999d")},
        {"unset variable", opCsys, 0x8D, {S("TOLVANE_SURELY_UNSET")}, S("")},
        {"log", opCsys, 0x8F, {S("100% done")}, B(true)},
    };
    aModule m("Std");
    int16_t nr = 0;
    for (const auto& c : cases) {
        ++nr;
        m.Export(("C" + std::to_string(nr)).c_str(), nr, "?");
        m.Begin(nr);
        for (const aValue& v : c.operands) {
            if (v.typ == tStr) m.Text(opLstr, 0, v.text);
            if (v.typ == tReal) m.Text(opLrel, 0, v.text);
            if (v.typ == tInt || v.typ == tBool) m.Op(opLit, int16_t(v.typ), v.number);
        }
        m.Op(c.op, c.op == opCsys ? int16_t(c.operands.size()) : 0, c.code);
        m.Text(opStg, 0, "R");
        returnTrue(m);
        m.Finish(nr);
    }
    m.Begin(0);
    m.Op(opOpi, 0, 0);
    m.Finish(0);
    ASSERT_TRUE(m.Save(dir.Path()));
    ASSERT_TRUE(runtime->LoadEx("Std", false, false, nullptr));
    nr = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++nr;
        runtime->ReleaseGlb("R");
        ASSERT_TRUE(
            runtime->Run("Std", ("C" + std::to_string(nr)).c_str(), "", false, false, nullptr));
        const aVar* r = runtime->Global("R");
        EXPECT_EQ(r->typ, c.result.typ);
        if (c.result.typ == tStr) {
            EXPECT_STREQ(r->Str(), c.result.text);
        } else if (c.result.typ == tReal) {
            EXPECT_DOUBLE_EQ(r->Real(), std::stod(c.result.text));
        } else {
            EXPECT_EQ(r->Int(), c.result.number);
        }
    }
}

TEST_F(Interpreter, RuntimeErrorsCarryCodesAndLines) {
    const struct {
        const char* name;
        std::function<void(aModule&)> body;
        int32_t code;
        const char* message;
    } cases[] = {
        {"divide",
         [](aModule& m) {
             m.Op(opLit, tInt, 7);
             m.Op(opLit, tInt, 0);
             m.Op(opOpi, 0, 5);
         },
         zeDivide, "Attempt to divide by zero"},
        {"modulo",
         [](aModule& m) {
             m.Op(opLit, tInt, 7);
             m.Op(opLit, tInt, 0);
             m.Op(opOpi, 0, 6);
         },
         zeModulo, "Attempt to modulate by zero"},
        {"real divide",
         [](aModule& m) {
             m.Text(opLrel, 0, "7.0");
             m.Text(opLrel, 0, "0.0");
             m.Op(opOpr, 0, 5);
         },
         zeRealDivide, "Attempted division by zero"},
        {"jpz on an integer",
         [](aModule& m) {
             m.Op(opLit, tInt, 1);
             m.Op(opJpz, 0, 0);
         },
         zeJpzType, "Type of test variable should be boolean"},
        {"jpn on an integer",
         [](aModule& m) {
             m.Op(opLit, tInt, 1);
             m.Op(opJpn, 0, 0);
         },
         zeJpnType, "Type of test variable should be boolean"},
        {"return with a value left",
         [](aModule& m) {
             m.Op(opLit, tInt, 1);
             m.Op(opOpi, 0, 0);
         },
         zeStackNotEmpty, "Stack should be empty"},
        {"unknown operator",
         [](aModule& m) {
             m.Op(opLit, tInt, 1);
             m.Op(opOpi, 0, 30);
         },
         zeIntOp, "Operate instruction not recognized"},
        {"unknown group", [](aModule& m) { m.Op(opCsys, 0, 0x60); }, zeSysGroup,
         "System call subfunction code not recognized"},
        {"unknown string procedure", [](aModule& m) { m.Op(opCsys, 0, 0x5C); }, zeStrProc,
         "String system function 28 not recognized"},
        {"insert too long",
         [](aModule& m) {
             m.Text(opLstr, 0, std::string(100, 'x').c_str());
             m.Op(opSto, 0, 0);
             for (int i = 0; i < 10; ++i) {  // 1100 characters
                 m.Op(opLod, 0, 0);
                 m.Op(opLod, 0, 0);
                 m.Op(opOps, 0, 2);
                 m.Op(opSto, 0, 0);
                 m.Op(opLod, 0, 0);
                 m.Text(opLstr, 0, std::string(10, 'y').c_str());
                 m.Op(opOps, 0, 2);
                 m.Op(opSto, 0, 0);
             }
             m.Op(opLod, 0, 0);
             m.Text(opLstr, 0, "z");
             m.Op(opLit, tInt, 1);
             m.Op(opCsys, 3, 0x45);
         },
         zeInsertSize, "insert: resulting string size exceeds maximum string length (1024)"},
        {"integer operator on a string",
         [](aModule& m) {
             m.Text(opLstr, 0, "a");
             m.Op(opLit, tInt, 1);
             m.Op(opOpi, 0, 2);
         },
         zeOperandType, "Operand of the wrong type for opi"},
        {"stack overflow",
         [](aModule& m) {
             for (int i = 0; i < 3; ++i) m.Op(opLit, tInt, i);
         },
         zeStackBounds, "Evaluation stack overflow"},
        {"pop of an empty stack", [](aModule& m) { m.Op(opDrop); }, zeStackBounds,
         "Evaluation stack underflow"},
        {"call of a missing export", [](aModule& m) { m.Op(opCmod, 0, 0); }, zeNoProc,
         "Call to nonexistent proc"},
        {"parameter that was not passed", [](aModule& m) { m.Op(opLod, kLevelParam, -3); },
         zeCellBounds, "Variable cell -3 out of range"},
    };
    aModule lib("Lib");
    lib.Begin(0);
    lib.Op(opOpi, 0, 0);
    lib.Finish(0);
    ASSERT_TRUE(lib.Save(dir.Path()));
    aModule m("Bad");
    m.Import("Lib");
    int16_t nr = 0;
    for (const auto& c : cases) {
        ++nr;
        m.Begin(nr);
        m.Line(int16_t(100 + nr));
        c.body(m);
        m.Op(opOpi, 0, 0);
        m.Finish(nr, 1);
    }
    m.Stack(12, 2);  // the overflow case pushes three onto a stack of two
    m.Begin(0);
    m.Op(opOpi, 0, 0);
    m.Finish(0);
    ASSERT_TRUE(m.Save(dir.Path()));
    nr = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++nr;
        std::string message;
        EXPECT_EQ(runError("Bad", nr, &message), c.code);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(runtime->interpreter->line, 100 + nr);
    }
    // An error in a run through Run makes it false; the runtime goes on.
    EXPECT_FALSE(runtime->findMod("Bad"));
}

TEST_F(Interpreter, SwitchVRefusesLoadsOfUnsetVariables) {
    aModule m("Unset", 1);
    m.Begin(1);
    m.Line(12);
    m.Op(opLod, 1, 0);  // declared, never set
    m.Op(opDrop);
    m.Text(opLdg, 0, "Nothing");  // only logged
    m.Op(opDrop);
    m.Op(opOpi, 0, 0);
    m.Finish(1);
    m.Begin(0);
    m.Op(opOpi, 0, 0);
    m.Finish(0, 1);
    ASSERT_TRUE(m.Save(dir.Path()));
    EXPECT_EQ(runError("Unset", 1), -1);
    CArgs::SetFArg('V');
    std::string message;
    EXPECT_EQ(runError("Unset", 1, &message), zeInvalidLoad);
    CArgs::ClrFArg('V');
    EXPECT_EQ(message, "Variable loaded at line 12 is invalid");
}

// A imports B: B's body runs first; A calls B's export Twice through cmod.
TEST_F(Interpreter, ModulesWithImportsCountTheirLoads) {
    aModule b("B", 1);
    b.Export("Twice", 1, "#", {"#"});
    b.Begin(1);
    b.Op(opLod, kLevelParam, 0);
    b.Op(opLod, 1, 0);  // B's own variable, set by its body
    b.Op(opOpi, 0, 4);
    b.Op(opStf);
    b.Op(opOpi, 0, 0);
    b.Finish(1);
    b.Begin(0);
    b.Op(opLit, tInt, 2);
    b.Op(opSto, 0, 0);
    b.Text(opLdg, 0, "Order");
    b.Text(opLstr, 0, "B");
    b.Op(opOps, 0, 2);
    b.Text(opStg, 0, "Order");
    b.Op(opOpi, 0, 0);
    b.Finish(0, 1);
    ASSERT_TRUE(b.Save(dir.Path()));
    aModule a("A");
    a.Import("B");
    a.Export("Start", 1, "?");
    a.Begin(1);
    a.Op(opLit, tInt, 21);
    a.Op(opCmod, 0, 0);
    a.Op(opPop, 0, 1);
    a.Op(opLdf);
    a.Text(opStg, 0, "Result");
    returnTrue(a);
    a.Finish(1);
    a.Begin(0);
    a.Text(opLdg, 0, "Order");
    a.Text(opLstr, 0, "A");
    a.Op(opOps, 0, 2);
    a.Text(opStg, 0, "Order");
    a.Op(opOpi, 0, 0);
    a.Finish(0);
    ASSERT_TRUE(a.Save(dir.Path()));
    runtime->SetStrGlb("Order", "");

    ASSERT_TRUE(runtime->LoadEx("A", false, false, nullptr));
    EXPECT_EQ(strGlobal("Order"), "BA");
    TPtr<CModDesc> pa = runtime->findMod("A");
    TPtr<CModDesc> pb = runtime->findMod("B");
    ASSERT_TRUE(pa && pb);
    EXPECT_EQ(pa->refs, 1);
    EXPECT_EQ(pb->refs, 1);
    ASSERT_TRUE(runtime->LoadEx("a", false, false, nullptr));
    EXPECT_EQ(pa->refs, 2);
    EXPECT_EQ(pb->refs, 2);
    EXPECT_EQ(strGlobal("Order"), "BA");  // bodies run once
    EXPECT_TRUE(runtime->Run("A", "Start", "", false, false, nullptr));
    EXPECT_EQ(intGlobal("Result"), 42);
    EXPECT_EQ(pa->refs, 2);  // a loaded module is not released by Run
    EXPECT_TRUE(runtime->Unload("A"));
    EXPECT_EQ(pa->refs, 1);
    EXPECT_EQ(pb->refs, 1);
    runtime->SetGlb("Typed", reinterpret_cast<uintptr_t>(pb.Ptr()), 0);
    EXPECT_TRUE(runtime->Unload("A"));
    EXPECT_EQ(runtime->Global("Typed")->typ, uintptr_t(tUnknown));  // not left on a freed type
    EXPECT_FALSE(runtime->findMod("A"));
    EXPECT_FALSE(runtime->findMod("B"));
    EXPECT_FALSE(runtime->Unload("A"));
}

TEST_F(Interpreter, LoaderRefusesCyclesMissingCodeAndWrongNames) {
    for (const auto& [name, import] : {std::pair{"C", "D"}, std::pair{"D", "C"}}) {
        aModule m(name);
        m.Import(import);
        m.Begin(0);
        m.Op(opOpi, 0, 0);
        m.Finish(0);
        ASSERT_TRUE(m.Save(dir.Path()));
    }
    EXPECT_FALSE(runtime->LoadEx("C", false, false, nullptr));
    EXPECT_FALSE(runtime->findMod("C"));
    EXPECT_FALSE(runtime->findMod("D"));

    aModule gap("Gap");
    gap.Begin(0);
    gap.Op(opOpi, 0, 0);
    gap.Finish(0);
    gap.c.lastProc = 1;  // procedure 1 has an entry and no code
    ASSERT_TRUE(gap.Save(dir.Path()));
    EXPECT_FALSE(runtime->LoadEx("Gap", false, false, nullptr));
    EXPECT_FALSE(runtime->findMod("Gap"));

    aModule other("Other");
    other.Begin(0);
    other.Op(opOpi, 0, 0);
    other.Finish(0);
    ASSERT_TRUE(other.Save(dir.Path()));
    ASSERT_EQ(std::rename((dir / "OTHER.kob").c_str(), (dir / "UTIL.kob").c_str()), 0);
    EXPECT_FALSE(runtime->LoadEx("Util", false, false, nullptr));
    EXPECT_FALSE(runtime->LoadEx("", false, false, nullptr));
}

TEST_F(Interpreter, ModuleWithoutItsNameIsRefusedInTheLoadersWords) {
    aModule m("Nameless");
    m.Begin(0);
    m.Op(opOpi, 0, 0);
    m.Finish(0);
    ASSERT_TRUE(m.Save(dir.Path()));
    const std::string file = dir / "NAMELESS.kob";
    TPtr<CRifList> rif = new CRifList(kFormModule);
    ASSERT_TRUE(rif->Load(file.c_str()));
    TPtr<CRifList> nameless = new CRifList(kFormModule);
    for (int n = 1; n <= rif->Number(); ++n) {
        rif->GotoChunk(n);
        TPtr<CChunk> chunk = rif->GetChunk();
        if (chunk->GetID() == kChunkName) continue;
        nameless->InsertChunk(chunk->GetID(), chunk->GetSize(), chunk->Lock(), atTail);
        chunk->Unlock();
    }
    ASSERT_LT(nameless->Number(), rif->Number());
    ASSERT_TRUE(nameless->Save(file.c_str()));
    captureLog(true);
    EXPECT_FALSE(runtime->LoadEx("Nameless", false, false, nullptr));
    EXPECT_TRUE(loggedLine('S', "LoadMod: Module NAME part missing")) << logged();
    EXPECT_TRUE(loggedLine('D', "Module NAME part missing")) << logged();
    EXPECT_FALSE(runtime->findMod("Nameless"));
}

TEST_F(Interpreter, ModuleWhoseBodyFailsStillLoads) {
    aModule m("Shaky");
    m.Export("Start", 1, "?");
    m.Begin(1);
    returnTrue(m);
    m.Finish(1);
    m.Begin(0);
    m.Op(opLit, tInt, 1);
    m.Op(opLit, tInt, 0);
    m.Op(opOpi, 0, 5);
    m.Op(opOpi, 0, 0);
    m.Finish(0);
    ASSERT_TRUE(m.Save(dir.Path()));
    ASSERT_TRUE(runtime->LoadEx("Shaky", false, false, nullptr));
    EXPECT_TRUE(runtime->Run("Shaky", "Start", "", false, false, nullptr));
    // Parameters reach the script through the system object and are gone after the run.
    EXPECT_EQ(system->Parameter(), "");
}

// The procedures of module CATOM, in the order of their native bindings.
std::span<const aSlot> atomProcs() {
    const aTable* atom = FindBuiltIn("CATOM")->table;
    return {atom->slots, size_t(atom->count)};
}

// Module CATOM, built in: its 24 procedures get the native bindings.
void builtInAtom(const std::string& folder) {
    aModule m("CATOM", -1);
    for (const aSlot& slot : atomProcs()) m.Export(slot.Export().c_str(), 0, slot.result);
    ASSERT_TRUE(m.Save(folder));
}

// A binding takes the arguments its procedure's name lists and pushes the result its type
// names: a file of the module that declares a procedure otherwise is not bound, or a call
// could make the binding pop what is not there.
TEST(BuiltInModules, BoundOnlyToTheExportsOfTheirBindings) {
    const std::span<const aSlot> procs = atomProcs();
    ASSERT_EQ(procs.size(), 24u);
    struct aCase {
        int slot;
        const char* name;  // null: the binding's own
        const char* type;
    };
    const aCase cases[] = {{-1, nullptr, nullptr},
                           {11, "SetDirty", nullptr},
                           {6, "SetError,$", nullptr},
                           {7, nullptr, "$"},
                           {22, nullptr, "CAtom"}};
    for (const aCase& c : cases) {
        SCOPED_TRACE(c.slot);
        TPtr<CModDesc> atom = new CModDesc("CATOM");
        atom->size = -1;
        for (int k = 0; k < 24; ++k) {
            modExport e{procs[size_t(k)].Export(), procs[size_t(k)].result, 0};
            if (k == c.slot && c.name) e.name = c.name;
            if (k == c.slot && c.type) e.type = c.type;
            atom->exports.push_back(e);
        }
        EXPECT_EQ(anInterpreter::kivAPIInit(atom), c.slot < 0);
        EXPECT_EQ(atom->exports[3].native != nullptr, c.slot < 0);
    }
}

// Code that sets error 7 on global Obj (a CATOM), reads it back into Code, checks Obj's class
// and makes a new CATOM into Made.
void useAtom(aModule& m) {
    m.Text(opLdg, 0, "Obj");
    m.Op(opLit, tInt, 7);
    m.Text(opCobj, 0, "SetError,#", 1);
    m.Text(opLdg, 0, "Obj");
    m.Text(opCobj, 0, "Error", kMethodOwnClass);
    m.Op(opTyp, tInt, 0);
    m.Text(opStg, 0, "Code");
    m.Text(opLdg, 0, "Obj");
    m.Op(opTyp, 0, 1);
    m.Op(opChk, 0, 0);
    m.Op(opDrop);
    m.Text(opCobj, 0, "CAtom", kMethodOwnClass);
    m.Op(opTyp, 0, 1);
    m.Text(opStg, 0, "Made");
}

// The test loads CATOM from its own file, whatever earlier tests of the process loaded, and
// counts only its own loads of it.
TEST_F(Interpreter, NativeMethodsAndObjectReferences) {
    zintratest::forgetBuiltIn("CATOM");
    builtInAtom(dir.Path());
    // The test module imports CATOM.
    {
        aModule m("Use");
        m.Import("CATOM");
        m.Export("Start", 1, "?");
        m.Export("Missing", 2, "?");
        m.Begin(1);
        m.Text(opLdg, 0, "Obj");
        m.Op(opDrop);
        useAtom(m);
        returnTrue(m);
        m.Finish(1);
        m.Begin(2);
        m.Text(opLdg, 0, "Obj");
        m.Text(opCobj, 0, "Nothing", 0);
        m.Op(opOpi, 0, 0);
        m.Finish(2);
        m.Begin(0);
        m.Op(opOpi, 0, 0);
        m.Finish(0);
        ASSERT_TRUE(m.Save(dir.Path()));
    }
    TPtr<CAtom> atom = new CAtom;
    ASSERT_TRUE(runtime->SetGlobal("Obj", "CATOM", reinterpret_cast<uintptr_t>(atom.Ptr())));
    EXPECT_EQ(atom->RefCount(), 2u);
    EXPECT_TRUE(runtime->Run("Use", "Start", "", false, false, nullptr));
    EXPECT_EQ(atom->Error(), 7u);
    EXPECT_EQ(intGlobal("Code"), 7);
    EXPECT_EQ(atom->RefCount(), 2u);
    aVar* made = runtime->Global("Made");
    ASSERT_TRUE(made->IsObject());
    EXPECT_EQ(made->NrRefs(), 1u);
    std::string message;
    EXPECT_EQ(runError("Use", 2, &message), zeNoMethod);
    EXPECT_EQ(message, "Couldn't find method Nothing for specified type");
    EXPECT_EQ(atom->RefCount(), 2u);
    runtime->ReleaseGlb("Obj");
    EXPECT_EQ(atom->RefCount(), 1u);
    // The global's load keeps the module; released to 0 it stays and is found again.
    TPtr<CModDesc> pm = runtime->findMod("CATOM");
    ASSERT_TRUE(pm);
    EXPECT_EQ(pm->refs, 1);
    EXPECT_TRUE(runtime->Unload("CATOM"));
    EXPECT_EQ(pm->refs, 0);
    EXPECT_TRUE(runtime->Unload("CATOM"));
    EXPECT_EQ(pm->refs, 0);
    EXPECT_EQ(runtime->findMod("CATOM").Ptr(), pm.Ptr());
}

// A load that fails on an import gives back the loads of the imports before it, however often
// it is tried: a script module among them leaves again, a built-in one keeps its count (each try
// used to keep them, so that a request running a broken module counted up a load every time).
TEST_F(Interpreter, ALoadThatFailsOnAnImportGivesBackTheImportsBefore) {
    aModule b("B");
    b.Begin(0);
    b.Op(opOpi, 0, 0);
    b.Finish(0);
    ASSERT_TRUE(b.Save(dir.Path()));
    zintratest::forgetBuiltIn("CATOM");
    builtInAtom(dir.Path());
    ASSERT_TRUE(runtime->LoadEx("CATOM", false, false, nullptr));
    TPtr<CModDesc> builtIn = runtime->findMod("CATOM");
    ASSERT_TRUE(builtIn);
    const int32_t builtInLoads = builtIn->refs;
    aModule broken("Broken");
    broken.Import("B");
    broken.Import("CATOM");
    broken.Import("Missing");
    broken.Begin(0);
    broken.Op(opOpi, 0, 0);
    broken.Finish(0);
    ASSERT_TRUE(broken.Save(dir.Path()));
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_FALSE(runtime->LoadEx("Broken", false, false, nullptr));
        EXPECT_FALSE(runtime->Run("Broken", "Start", "", false, false, nullptr));
    }
    EXPECT_FALSE(runtime->findMod("Broken"));
    EXPECT_FALSE(runtime->findMod("B"));
    EXPECT_EQ(builtIn->refs, builtInLoads);

    // A loaded module whose import cannot be loaded again keeps its count, and so do the
    // imports loaded again before it.
    aModule held("Held");
    held.Import("B");
    held.Import("Gone");
    held.Begin(0);
    held.Op(opOpi, 0, 0);
    held.Finish(0);
    ASSERT_TRUE(held.Save(dir.Path()));
    aModule gone("Gone");
    gone.Begin(0);
    gone.Op(opOpi, 0, 0);
    gone.Finish(0);
    ASSERT_TRUE(gone.Save(dir.Path()));
    ASSERT_TRUE(runtime->LoadEx("Held", false, false, nullptr));
    TPtr<CModDesc> pm = runtime->findMod("Held");
    TPtr<CModDesc> pb = runtime->findMod("B");
    ASSERT_TRUE(pm && pb);
    EXPECT_TRUE(runtime->Unload("Gone"));
    ASSERT_FALSE(runtime->findMod("Gone"));
    std::filesystem::remove(dir / "GONE.kob");
    for (int32_t i = 0; i < 10; ++i) EXPECT_FALSE(runtime->LoadEx("Held", false, false, nullptr));
    EXPECT_EQ(pm->refs, 1);
    EXPECT_EQ(pb->refs, 1);
    EXPECT_TRUE(runtime->Unload("CATOM"));
}

// A script class: its module, with the base given (imported, so that it is loaded first; none
// for ""), exports the methods given, each returning its number.
void scriptClass(const std::string& folder, const char* name, const char* base,
                 const std::vector<std::pair<const char*, int32_t>>& methods) {
    aModule m(name, 0, base);
    if (*base) m.Import(base);
    int16_t nr = 0;
    for (const auto& [method, value] : methods) {
        m.Export(method, ++nr, "#");
        m.Begin(nr);
        m.Op(opLit, tInt, value);
        m.Op(opStf);
        m.Op(opOpi, 0, 0);
        m.Finish(nr);
    }
    m.Begin(0);
    m.Op(opOpi, 0, 0);
    m.Finish(0);
    ASSERT_TRUE(m.Save(folder));
}

// Procedure nr: the method call text on its parameter, and the method's result as its own.
void methodOf(aModule& m, int16_t nr, const char* method) {
    m.Begin(nr);
    m.Op(opLod, kLevelParam, 0);
    m.Text(opCobj, 0, method, 0);
    m.Op(opPop, 0, 1);
    m.Op(opLdf);
    m.Op(opStf);
    m.Op(opOpi, 0, 0);
    m.Finish(nr);
    m.Stack(nr, 4);
}

// Base (Name 1, Kind 3), Derived from it (its own Name, 2) and Other (only Size); and Calls,
// which imports the three and calls Name (procedure 1) and Kind (2) on the object it is given,
// each from one instruction whatever the object's class.
void classesAndCalls(const std::string& folder) {
    scriptClass(folder, "Base", "", {{"Name", 1}, {"Kind", 3}});
    scriptClass(folder, "Derived", "Base", {{"Name", 2}});
    scriptClass(folder, "Other", "", {{"Size", 5}});
}

// Which import (Base 0, Derived 1, Other 2) is handed to which procedure of Calls (1 Name, 2
// Kind).
struct aMethodCall {
    int16_t import;
    int16_t proc;
};

// Procedure nr of Calls: each call's result added to ten times the sum so far, into Out.
void callsInTurn(aModule& m, int16_t nr, const std::vector<aMethodCall>& calls) {
    m.Begin(nr);
    m.Op(opLit, tInt, 0);
    for (const aMethodCall& call : calls) {
        m.Op(opLit, tInt, 10);
        m.Op(opOpi, 0, 4);
        m.Op(opLbj, call.import, 0);
        m.Op(opCal, 1, call.proc);
        m.Op(opPop, 0, 1);
        m.Op(opLdf);
        m.Op(opOpi, 0, 2);
    }
    m.Text(opStg, 0, "Out");
    returnTrue(m);
    m.Finish(nr);
    m.Stack(nr, 6);
}

constexpr int16_t kBase = 0, kDerived = 1, kOther = 2, kName = 1, kKind = 2;

// The call sites of script classes remember the method they found for the class they met last:
// every call gives what the look-up by name gives, the first (which looks up) and the next
// (which the site serves) alike, whichever classes follow each other at a site; in steps and
// one instruction at a time (switch S) alike.
const struct aSiteCase {
    const char* name;
    std::vector<aMethodCall> calls;
    int32_t out;   // what the calls add up to
    int32_t code;  // the runtime error; -1 none
} kSiteCases[] = {
    {"one class", {{kBase, kName}, {kBase, kName}}, 11, -1},
    {"a derived class's override", {{kDerived, kName}, {kDerived, kName}}, 22, -1},
    {"a base's method through a derived object",
     {{kDerived, kKind}, {kDerived, kKind}, {kBase, kKind}},
     333,
     -1},
    {"classes in turn at one site",
     {{kBase, kName}, {kDerived, kName}, {kBase, kName}, {kDerived, kName}},
     1212,
     -1},
    {"a class without the method after one with it", {{kBase, kName}, {kOther, kName}}, 0,
     zeNoMethod},
    {"a class without the method first", {{kOther, kName}}, 0, zeNoMethod},
    {"a class with the method after one without it", {{kDerived, kName}}, 2, -1},
};

void callsModule(const std::string& folder) {
    aModule m("Calls");
    for (const char* name : {"Base", "Derived", "Other"}) m.Import(name);
    m.Export("NameOf", kName, "#", {"Base"});
    m.Export("KindOf", kKind, "#", {"Base"});
    methodOf(m, kName, "Name");
    methodOf(m, kKind, "Kind");
    int16_t nr = kKind;
    for (const aSiteCase& c : kSiteCases) callsInTurn(m, ++nr, c.calls);
    m.Begin(0);
    m.Op(opOpi, 0, 0);
    m.Finish(0);
    ASSERT_TRUE(m.Save(folder));
}

TEST_F(Interpreter, ScriptMethodCallSitesGiveWhatTheLookUpGives) {
    classesAndCalls(dir.Path());
    callsModule(dir.Path());
    // Loaded throughout, so that its sites keep what they found from case to case.
    ASSERT_TRUE(runtime->LoadEx("Calls", false, false, nullptr));
    for (const bool oneByOne : {false, true}) {
        if (oneByOne) CArgs::SetFArg('S');
        for (int round = 0; round < 2; ++round) {
            int16_t nr = kKind;
            for (const aSiteCase& c : kSiteCases) {
                SCOPED_TRACE(std::string(c.name) + (round ? ", served by the site" : ", looked up") +
                             (oneByOne ? ", one by one" : ", in steps"));
                runtime->SetGlb("Out", tInt, 0);
                std::string message;
                ASSERT_EQ(runError("Calls", ++nr, &message), c.code);
                if (c.code < 0) {
                    EXPECT_EQ(intGlobal("Out"), c.out);
                } else {
                    EXPECT_EQ(message, "Couldn't find method Name for specified type");
                }
            }
        }
        CArgs::ClrFArg('S');
    }
}

// A site of a module that stays loaded meets objects of a class whose module is released and
// loaded again with another method: the site never takes the new descriptor for the one it
// saw, even at the same address.
TEST_F(Interpreter, ScriptMethodCallSitesFollowReloadedClasses) {
    scriptClass(dir.Path(), "Base", "", {{"Name", 1}});
    {
        aModule relay("Relay");
        relay.Export("NameOf", 1, "#", {"Base"});
        methodOf(relay, 1, "Name");
        relay.Begin(0);
        relay.Op(opOpi, 0, 0);
        relay.Finish(0);
        ASSERT_TRUE(relay.Save(dir.Path()));
    }
    {
        aModule use("Use");
        use.Import("Derived");
        use.Import("Relay");
        use.Export("Start", 1, "?");
        use.Begin(1);
        use.Op(opLbj, 0, 0);
        use.Op(opCmod, 1, 0);
        use.Op(opPop, 0, 1);
        use.Op(opLdf);
        use.Text(opStg, 0, "Out");
        returnTrue(use);
        use.Finish(1);
        use.Begin(0);
        use.Op(opOpi, 0, 0);
        use.Finish(0);
        ASSERT_TRUE(use.Save(dir.Path()));
    }
    ASSERT_TRUE(runtime->LoadEx("Relay", false, false, nullptr));
    for (int32_t name = 2; name <= 4; ++name) {
        SCOPED_TRACE(name);
        scriptClass(dir.Path(), "Derived", "Base", {{"Name", name}});
        EXPECT_TRUE(runtime->Run("Use", "Start", "", false, false, nullptr));
        EXPECT_EQ(intGlobal("Out"), name);
        EXPECT_FALSE(runtime->findMod("Derived"));  // released with Use
    }
}

// Each runtime's modules are its own, and so are their sites: runtimes on several threads call
// through the same module file's sites at once, each with its own classes in turn.
TEST_F(Interpreter, ScriptMethodCallSitesOfRuntimesOnThreads) {
    classesAndCalls(dir.Path());
    callsModule(dir.Path());
    // Two cases that end without an error each, in turn: one thread's the first two
    // (one class, then the classes in turn), the other's an override and a base's method.
    const auto calls = [](std::array<size_t, 2> cases, int32_t* wrong) {
        CZintrel own;
        TPtr<CModDesc> pm = own.loadMod("Calls", false, false, nullptr);
        if (!pm) {
            *wrong = -1;
            return;
        }
        for (int turn = 0; turn < 200; ++turn) {
            const size_t c = cases[size_t(turn % 2)];
            own.SetGlb("Out", tInt, 0);
            aFrame frame(pm, pm->frame.get(), 1, int16_t(kKind + 1 + c));
            own.interpreter->Interpret(&frame, CBitset(0), false, false, nullptr);
            if (own.Global("Out")->Int() != kSiteCases[c].out) ++*wrong;
        }
        own.releaseModB("Calls");
    };
    int32_t wrong[2] = {};
    std::thread one(calls, std::array<size_t, 2>{0, 3}, &wrong[0]);
    std::thread two(calls, std::array<size_t, 2>{1, 2}, &wrong[1]);
    one.join();
    two.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
}

// Modules that give a number the type of a built-in class, by the routes a file can take: each
// is refused with a load or run-time error, and the number is never used as an object.
TEST_F(Interpreter, ForgedModulesAreRefused) {
    builtInAtom(dir.Path());
    captureLog();
    for (const std::string name : {"Forge", "Forge2", "Forge3"}) {
        SCOPED_TRACE(name);
        std::filesystem::copy_file(TL_TEST_DATA "/language/" + name + ".kob",
                                   dir / (name + ".kob"));
        const size_t before = logSize();
        if (runtime->LoadEx(name.c_str(), false, false, nullptr)) {
            EXPECT_FALSE(runtime->Run(name.c_str(), "Main", "", false, false, nullptr));
            EXPECT_TRUE(runtime->Unload(name.c_str()));
        }
        EXPECT_TRUE(errorSince(before)) << logged().substr(before);
        EXPECT_FALSE(runtime->findMod(name.c_str()));
    }
}

// A return ends its callee's frame at once, and the caller's pop drops the arguments: the code
// that runs between the two is the caller's, in the caller's frame, so that no position in one
// procedure's code meets another's tables. Module bodies that call again there (a procedure,
// and a native method) end in a run-time error as they load, in steps and one instruction at a
// time (switch V).
TEST_F(Interpreter, CodeBetweenAReturnAndItsPopRunsInTheCallersFrame) {
    builtInAtom(dir.Path());
    captureLog();
    for (const bool oneByOne : {false, true}) {
        if (oneByOne) CArgs::SetFArg('V');
        for (const auto& [name, error] :
             {std::pair<std::string, const char*>{"Window", "Call stack underflow"},
              {"Window3", "Evaluation stack overflow"}}) {
            SCOPED_TRACE(name + (oneByOne ? " one by one" : " in steps"));
            std::filesystem::copy_file(TL_TEST_DATA "/language/" + name + ".kob",
                                       dir / (name + ".kob"),
                                       std::filesystem::copy_options::overwrite_existing);
            const size_t before = logSize();
            // The body fails; the module still loads.
            EXPECT_TRUE(runtime->LoadEx(name.c_str(), false, false, nullptr));
            EXPECT_TRUE(loggedLine('D', error)) << logged().substr(before);
            EXPECT_TRUE(runtime->Unload(name.c_str()));
        }
        CArgs::ClrFArg('V');
    }
    aModule m("Between");
    m.Begin(1);  // two calls, then two pops: one call awaits its pop
    m.Op(opCal, 1, 2);
    m.Op(opCal, 1, 2);
    m.Op(opPop, 0, 0);
    m.Op(opPop, 0, 0);
    returnTrue(m);
    m.Finish(1);
    m.Begin(2);
    m.Op(opOpi, 0, 0);
    m.Finish(2);
    m.Begin(3);  // the same after a recursive call, whose code is the caller's too
    m.Text(opLdg, 0, "Depth");
    m.Op(opLit, tInt, 1);
    m.Op(opOpi, 0, 2);
    m.Op(opSto, 0, 0);
    m.Op(opLod, 0, 0);
    m.Text(opStg, 0, "Depth");
    m.Op(opLod, 0, 0);
    m.Op(opLit, tInt, 2);
    m.Op(opOpi, 0, 12);
    const int16_t skip = m.Here();
    m.Op(opJpz, 0, 0);
    m.Op(opCal, 1, 3);
    m.Op(opCal, 1, 2);
    m.Op(opPop, 0, 0);
    m.Op(opPop, 0, 0);
    m.Patch(skip, m.Here());
    returnTrue(m);
    m.Finish(3, 1);
    m.Begin(4);  // returns before its pop
    m.Op(opCal, 1, 2);
    m.Op(opOpi, 0, 0);
    m.Finish(4);
    m.Begin(5);  // calls 6, which pops before it returns
    m.Op(opCal, 1, 6);
    m.Op(opPop, 0, 0);
    m.Op(opOpi, 0, 0);
    m.Finish(5);
    m.Begin(6);
    m.Op(opPop, 0, 0);
    m.Op(opCal, 1, 2);
    m.Op(opPop, 0, 0);
    m.Op(opOpi, 0, 0);
    m.Finish(6);
    m.Begin(7);  // reads its own cell between a return and the pop
    m.Op(opLit, tInt, 3);
    m.Op(opSto, 0, 0);
    m.Op(opCal, 1, 2);
    m.Op(opLod, 0, 0);
    m.Text(opStg, 0, "Seen");
    m.Op(opPop, 0, 0);
    returnTrue(m);
    m.Finish(7, 1);
    m.Begin(0);
    m.Op(opOpi, 0, 0);
    m.Finish(0);
    ASSERT_TRUE(m.Save(dir.Path()));
    for (const bool oneByOne : {false, true}) {
        SCOPED_TRACE(oneByOne);
        if (oneByOne) CArgs::SetFArg('V');
        const struct {
            int16_t proc;
            int32_t code;
        } cases[] = {
            {1, zeUnderflow}, {3, zeUnderflow}, {4, -1}, {5, zeUnderflow}, {7, -1},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.proc);
            runtime->Global("Depth")->SetInt(0);
            EXPECT_EQ(runError("Between", c.proc), c.code);
        }
        EXPECT_EQ(intGlobal("Seen"), 3);
        runtime->ReleaseGlb("Seen");
        CArgs::ClrFArg('V');
    }
}

// What typ may make of a cell: a scalar stays what it is, a number never becomes an object, and
// what a native call gives is typed as it is. A native takes a number for no text and no object.
TEST_F(Interpreter, NoNumberIsEverTakenForAnObject) {
    builtInAtom(dir.Path());
    constexpr int32_t kAddress = 0x41414140;
    const struct {
        const char* name;
        std::function<void(aModule&)> body;
        int32_t code;          // the run-time error, -1 none
        uintptr_t resultType;  // the type of the global R after a run without error
    } cases[] = {
        {"a native's number cast to an object",
         [](aModule& m) {
             m.Text(opLdg, 0, "Obj");
             m.Op(opLit, tInt, kAddress);
             m.Text(opCobj, 0, "SetError,#", 1);
             m.Text(opLdg, 0, "Obj");
             m.Text(opCobj, 0, "Error", kMethodOwnClass);
             m.Op(opTyp, 0, 1);
             m.Text(opCobj, 0, "Ima", 0);
         },
         zeNoMethod, tUnknown},
        {"a number made an untyped object",
         [](aModule& m) {
             m.Op(opLit, tInt, kAddress);
             m.Op(opTyp, tCom, 0);
             m.Op(opTyp, 0, 1);
             m.Op(opDrop);
         },
         zeOperandType, tUnknown},
        {"a number made unset, then an object",
         [](aModule& m) {
             m.Op(opLit, tInt, kAddress);
             m.Op(opNtr, tUnknown, 0);
             m.Op(opTyp, 0, 1);
             m.Op(opVld);
             m.Text(opStg, 0, "R");
         },
         -1, tBool},
        {"a native's object typed as its class",
         [](aModule& m) {
             m.Text(opCobj, 0, "CAtom", kMethodOwnClass);
             m.Op(opTyp, 0, 1);
             m.Op(opChk, 0, 0);
             m.Text(opStg, 0, "R");
         },
         -1, 0},
        {"a number as a native's receiver",
         [](aModule& m) {
             m.Op(opLit, tInt, kAddress);
             m.Text(opCobj, 0, "Ima", kMethodOwnClass);
         },
         zeNilObject, tUnknown},
        {"nil as a native's receiver",
         [](aModule& m) {
             m.Op(opLbj, 0, 0);
             m.Text(opCobj, 0, "Ima", kMethodOwnClass);
         },
         zeNilObject, tUnknown},
        {"a native without its arguments",
         [](aModule& m) { m.Text(opCobj, 0, "SetDirty,?,#", kMethodOwnClass); }, zeStackBounds,
         tUnknown},
        {"a number as a native's text",
         [](aModule& m) {
             m.Text(opLdg, 0, "Obj");
             m.Op(opLit, tInt, kAddress);
             m.Text(opCobj, 0, "Load,$", 1);
             m.Text(opStg, 0, "R");
         },
         -1, tBool},
        {"a number as a native's object",
         [](aModule& m) {
             m.Text(opLdg, 0, "Obj");
             m.Op(opLit, tInt, kAddress);
             m.Text(opCobj, 0, "CAtom,CAtom", kMethodOwnClass);
             m.Op(opTyp, 0, 1);
             m.Text(opStg, 0, "R");
             m.Op(opDrop);
         },
         -1, 0},
        {"a native's text typed as a string",
         [](aModule& m) {
             m.Text(opLdg, 0, "Obj");
             m.Text(opCobj, 0, "IAm", kMethodOwnClass);
             m.Op(opTyp, tStr, 0);
             m.Text(opStg, 0, "R");
         },
         -1, tStr},
    };
    TPtr<CAtom> atom = new CAtom;
    ASSERT_TRUE(runtime->SetGlobal("Obj", "CATOM", reinterpret_cast<uintptr_t>(atom.Ptr())));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Cast" + std::to_string(++n);
        aModule m(name.c_str());
        m.Import("CATOM");
        m.Begin(1);
        c.body(m);
        returnTrue(m);
        m.Finish(1);
        m.Stack(1, 4);
        m.Begin(0);
        m.Op(opOpi, 0, 0);
        m.Finish(0);
        ASSERT_TRUE(m.Save(dir.Path()));
        runtime->ReleaseGlb("R");
        EXPECT_EQ(runError(name.c_str(), 1), c.code);
        if (c.code >= 0) continue;
        const aVar* r = runtime->Global("R");
        if (c.resultType) {
            EXPECT_EQ(r->typ, c.resultType);
        } else {
            EXPECT_TRUE(r->IsObject());
            EXPECT_EQ(r->NrRefs(), 1u);
        }
        if (r->typ == tBool) {
            EXPECT_EQ(r->Int(), 0);  // nil
        }
    }
    runtime->ReleaseGlb("R");
    runtime->ReleaseGlb("Obj");
    EXPECT_EQ(atom->RefCount(), 1u);
}

// Sound modules for the loader fuzz: natives, objects and their types (FuzzUse); calls with
// arguments, strings, reals and standard procedures (FuzzStd). Neither loops.
void fuzzSeeds(const std::string& folder) {
    aModule use("FuzzUse");
    use.Import("CATOM");
    use.Export("Main", 1, "?");
    use.Begin(1);
    useAtom(use);
    use.Text(opLdg, 0, "Obj");
    use.Text(opCobj, 0, "IAm", kMethodOwnClass);
    use.Op(opTyp, tStr, 0);
    use.Text(opStg, 0, "Name");
    returnTrue(use);
    use.Finish(1);
    use.Stack(1, 4);
    use.Begin(0);
    use.Op(opOpi, 0, 0);
    use.Finish(0);
    ASSERT_TRUE(use.Save(folder));

    aModule std("FuzzStd", 1);
    std.Export("Main", 1, "?");
    std.Begin(2);  // area(w#, h#)#
    std.Op(opLod, kLevelParam, -1);
    std.Op(opLod, kLevelParam, 0);
    std.Op(opOpi, 0, 4);
    std.Op(opStf);
    std.Op(opOpi, 0, 0);
    std.Finish(2);
    std.Begin(1);
    std.Op(opLit, tInt, 6);
    std.Op(opLit, tInt, 7);
    std.Op(opCal, 1, 2);
    std.Op(opPop, 0, 2);
    std.Op(opLdf);
    std.Op(opSto, 1, 0);
    std.Text(opLstr, 0, "abcabc");
    std.Text(opLstr, 0, "a");
    std.Op(opLit, tInt, 2);
    std.Op(opCsys, 3, 0x4C);
    std.Text(opStg, 0, "Pos");
    std.Text(opLrel, 0, "2.5");
    std.Text(opLrel, 0, "1.25");
    std.Op(opOpr, 0, 2);
    std.Op(opFnl, tStr, 0);
    std.Text(opStg, 0, "Sum");
    std.Op(opLod, 1, 0);
    std.Op(opVld);
    const int16_t skip = std.c.codeCount;
    std.Op(opJpz, 0, 0);
    std.Text(opLstr, 0, "valid");
    std.Text(opStg, 0, "Text");
    std.Patch(skip, std.c.codeCount);
    returnTrue(std);
    std.Finish(1);
    std.Begin(0);
    std.Op(opVar, tInt, 0);
    std.Op(opOpi, 0, 0);
    std.Finish(0, 1);
    ASSERT_TRUE(std.Save(folder));
}

// Whether running the module must end: no jump goes back, a procedure calls only procedures of
// higher numbers, and no system procedure (files, directories, the environment, sleep) runs.
bool endsAndStaysInside(const aModImage& image) {
    for (size_t n = 0; n < image.code.size(); ++n) {
        const std::vector<uint32_t>& words = image.code[n];
        for (size_t pos = 0; pos < words.size();
             pos += 1 + size_t(InlineCount(anIR::Decode(words[pos])))) {
            const anIR ir = anIR::Decode(words[pos]);
            const bool jump = ir.op == opJmp || ir.op == opJpz || ir.op == opJpn;
            if (jump && ir.a <= int32_t(pos)) return false;
            if (ir.op == opCal && ir.a <= int32_t(n)) return false;
            if (ir.op == opCsys && ((ir.a >> 5) & 7) == 4) return false;
        }
    }
    return true;
}

// Where the code chunks ("PC", two hexadecimal digits, the size) of a module file keep their
// instruction words: offset and length.
std::vector<std::pair<size_t, size_t>> codeBytes(const std::string& file) {
    std::vector<std::pair<size_t, size_t>> ranges;
    for (size_t at = file.find("PC"); at != std::string::npos && at + 8 <= file.size();
         at = file.find("PC", at + 1)) {
        if (!std::isxdigit(static_cast<unsigned char>(file[at + 2])) ||
            !std::isxdigit(static_cast<unsigned char>(file[at + 3]))) {
            continue;
        }
        size_t size = 0;
        for (size_t i = 0; i < 4; ++i)
            size |= size_t(static_cast<uint8_t>(file[at + 4 + i])) << (8 * i);
        if (size > 0 && at + 8 + size <= file.size()) ranges.emplace_back(at + 8, size);
    }
    return ranges;
}

// Mutated and cut module files, sound and forged, go through the loader and, when they load,
// every exported procedure runs: nothing crashes, and the loader reports each file it refuses.
// A file whose run might not end is not loaded, as the interpreter has no step limit.
TEST_F(Interpreter, MutatedModulesLoadAndRunWithoutCrashing) {
    builtInAtom(dir.Path());
    fuzzSeeds(dir.Path());
    std::vector<std::pair<std::string, std::string>> seeds;  // module name and file bytes
    for (const std::string name : {"Forge", "Forge2", "Forge3", "Window", "Window3"}) {
        seeds.emplace_back(name, tltest::ReadText(TL_TEST_DATA "/language/" + name + ".kob"));
    }
    for (const std::string name : {"FuzzUse", "FuzzStd"}) {
        std::string key = name;
        CapStr(key.data());
        seeds.emplace_back(name, tltest::ReadText(dir / (key + ".kob")));
    }
    captureLog();
    TPtr<CAtom> atom = new CAtom;
    lcg random(37);
    int loaded = 0;
    int refused = 0;
    int passedOver = 0;
    for (int round = 0; round < 500; ++round) {
        const auto& [name, bytes] = seeds[random.below(uint32_t(seeds.size()))];
        const auto code = codeBytes(bytes);
        std::string mutated = bytes;
        const uint32_t flips = 1 + random.below(3);
        for (uint32_t i = 0; i < flips; ++i) {
            // Half the changes go into the code: a change elsewhere mostly makes a file that
            // the reader refuses, whose code never runs.
            size_t at = random.below(uint32_t(mutated.size()));
            if (!code.empty() && random.below(2)) {
                const auto& [from, length] = code[random.below(uint32_t(code.size()))];
                at = from + random.below(uint32_t(length));
            }
            mutated[at] = char(random.below(2) ? random.below(256) : random.below(8));
        }
        if (random.below(8) == 0) mutated.resize(random.below(uint32_t(mutated.size())));
        std::string key = name;
        CapStr(key.data());
        const std::string path = dir / (key + ".kob");
        tltest::WriteText(path, mutated);
        TPtr<CRifList> rif = new CRifList(kFormModule);
        const bool chunks = rif->Load(path.c_str());
        aModImage image;
        if (chunks && image.Read(*rif) && (image.IsBuiltIn() || !endsAndStaysInside(image))) {
            ++passedOver;
            continue;
        }
        ASSERT_TRUE(runtime->SetGlobal("Obj", "CATOM", reinterpret_cast<uintptr_t>(atom.Ptr())));
        const size_t before = logSize();
        if (!runtime->LoadEx(name.c_str(), false, false, nullptr)) {
            ++refused;
            // A file that is no chunk file at all is passed over without a word.
            EXPECT_TRUE(!chunks || errorSince(before)) << "round " << round;
            continue;
        }
        ++loaded;
        for (const modExport& e : image.exports) {
            runtime->Run(name.c_str(), e.name.c_str(), "", false, false, nullptr);
        }
        EXPECT_TRUE(runtime->Unload(name.c_str()));
        EXPECT_FALSE(runtime->findMod(name.c_str())) << "round " << round;
    }
    // Both ways are taken often; few files are passed over.
    EXPECT_GT(loaded, 50);
    EXPECT_GT(refused, 150);
    EXPECT_LT(passedOver, 50);
}

// An automation library that knows one object with the method Add(a, b) and the property
// Name, and records what it was given.
class aFakeDispatch : public aDispatch {
public:
    uintptr_t CreateComInterface() override { return 1; }
    uintptr_t CreateComInterfaceDisp(uintptr_t dispatch) override { return dispatch; }
    bool CreateObject(uintptr_t, const char* name) override { return std::string(name) == "Calc"; }
    void DisposeComInterface(uintptr_t) override { ++disposed; }
    bool IsProperty(uintptr_t, const char* member) override {
        return member == std::string("Name");
    }
    int32_t InitProperty(uintptr_t, const char*) override { return 2; }
    int32_t InitMethod(uintptr_t, const char* member) override {
        return member == std::string("Add") ? 1 : 0;
    }
    int32_t GetParamCount(uintptr_t, int32_t id) override { return id == 1 ? 2 : 0; }
    bool SetDefaultParameter(uintptr_t, int32_t, int32_t) override { return allowDefault; }
    bool SetBoolParameter(uintptr_t, int32_t, int32_t, bool) override { return false; }
    bool SetLongParameter(uintptr_t, int32_t, int32_t n, int32_t value) override {
        args[n] = value;
        return true;
    }
    bool SetDblParameter(uintptr_t, int32_t, int32_t, double) override { return false; }
    bool SetStrParameter(uintptr_t, int32_t, int32_t, const char*) override { return false; }
    bool Call(uintptr_t, int32_t) override {
        if (onCall) std::exchange(onCall, nullptr)();
        return true;
    }
    bool GetReturnValue(uintptr_t, int32_t id, aResult& result) override {
        if (id == 2) {
            result.type = 4;
            result.value = reinterpret_cast<uintptr_t>(std::strcpy(new char[5], "calc"));
        } else {
            result.type = 2;
            result.value = uint32_t(args[1] + args[2]);
        }
        return true;
    }
    int32_t args[3] = {0, 0, 0};
    bool allowDefault = true;
    int disposed = 0;
    std::function<void()> onCall;
};

TEST_F(Interpreter, ComObjectsWithoutAutomationFail) {
    CObject nameless("");
    EXPECT_EQ(nameless.Error(), errComNoName);
    CObject platform("Calc");
    EXPECT_EQ(platform.Error(), errComInterface);
    EXPECT_FALSE(platform.HasInterface());
}

TEST_F(Interpreter, ComCallsMarshalTheirArguments) {
    aFakeDispatch fake;
    aDispatch* previous = CObject::SetDispatch(&fake);
    {
        aModule com("CObject", -1);
        ASSERT_TRUE(com.Save(dir.Path()));
        aModule m("Auto");
        m.Import("CObject");
        m.Export("Start", 1, "?");
        m.Export("Short", 2, "?");
        m.Export("Inner", 3, "?");
        m.Begin(1);
        m.Text(opLdg, 0, "Calc");
        m.Op(opLit, tInt, 40);
        m.Op(opLit, tInt, 2);
        m.Text(opCobj, 0, "Add,#,#", 2);
        m.Op(opTyp, 0, 1);
        m.Text(opStg, 0, "Sum");
        m.Text(opLdg, 0, "Calc");
        m.Text(opCobj, 0, "Name", 0);
        m.Op(opTyp, 0, 1);
        m.Text(opStg, 0, "Name");
        returnTrue(m);
        m.Finish(1);
        m.Begin(2);
        m.Text(opLdg, 0, "Calc");
        m.Op(opLit, tInt, 5);
        m.Text(opCobj, 0, "Add,#", 1);
        m.Op(opDrop);
        m.Op(opOpi, 0, 0);
        m.Finish(2);
        m.Begin(3);
        m.Line(99);
        m.Op(opLit, tInt, 1);
        m.Text(opStg, 0, "Inner");
        returnTrue(m);
        m.Finish(3);
        m.Begin(0);
        m.Op(opOpi, 0, 0);
        m.Finish(0);
        ASSERT_TRUE(m.Save(dir.Path()));

        TPtr<CObject> calc = new CObject("Calc");
        ASSERT_EQ(calc->Error(), 0u);
        ASSERT_TRUE(runtime->SetGlobal("Calc", "CObject", reinterpret_cast<uintptr_t>(calc.Ptr())));
        EXPECT_TRUE(runtime->Run("Auto", "Start", "", false, false, nullptr));
        EXPECT_EQ(intGlobal("Sum"), 42);
        EXPECT_EQ(strGlobal("Name"), "calc");
        EXPECT_EQ(calc->RefCount(), 2u);
        // A call that runs a script on the same interpreter: the outer run goes on as it was.
        runtime->ReleaseGlb("Sum");
        fake.onCall = [this] {
            EXPECT_TRUE(runtime->Run("Auto", "Inner", "", false, false, nullptr));
        };
        EXPECT_TRUE(runtime->Run("Auto", "Start", "", false, false, nullptr));
        EXPECT_EQ(intGlobal("Inner"), 1);
        EXPECT_EQ(intGlobal("Sum"), 42);
        EXPECT_EQ(strGlobal("Name"), "calc");
        // One argument for two parameters: the second takes its default, unless refused.
        EXPECT_EQ(runError("Auto", 2), -1);
        EXPECT_EQ(fake.args[1], 5);
        fake.allowDefault = false;
        std::string message;
        EXPECT_EQ(runError("Auto", 2, &message), int32_t(errComCall));
        EXPECT_EQ(message, "Could not execute Calc.Add,#");
        EXPECT_EQ(calc->Error(), errComCall);
        EXPECT_FALSE(calc->HasInterface());
        EXPECT_EQ(runError("Auto", 2, &message), int32_t(errComCall));
        EXPECT_EQ(message, "Could not initialize Calc");
        EXPECT_EQ(calc->RefCount(), 2u);
        runtime->ReleaseGlb("Calc");
    }
    CObject::SetDispatch(previous);
}

}  // namespace

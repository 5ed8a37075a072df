// The mode the command line selects: the first of the named values Run, Compile and
// Decompile whose value is not empty, in that order whatever their order on the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/apptest.h"

namespace {

using apptest::Program;
using apptest::ProgramTree;
using apptest::RunProgram;

// Each mode, started where it cannot get far, leaves its own trace: Run mode creates its
// log "kivrun.log" first and then finds no preferences; Compile mode finds no preferences
// without creating a log; Decompile mode finds no compiled module; the integrated environment
// creates its log "tolvane.log" and finds no preferences (which it only logs).
struct aModeCase {
    const char* name;
    std::vector<std::string> arguments;
    bool runLog;
    const char* message;
    bool environmentLog = false;
};

const char* const kNoPreferences = "Opening Preferences: Couldn't find the preferences file";
const char* const kNoModule = "Decompile Module: Cannot find";

TEST(Modes, TheFirstNonEmptyNamedValueInTheOrderRunCompileDecompileSelects) {
    const aModeCase cases[] = {
        {"Run before Compile", {"Run=x", "Compile=x"}, true, kNoPreferences},
        {"Run before Decompile, given later", {"Decompile=index", "Run=x"}, true, kNoPreferences},
        {"names ignore case", {"RUN=x", "decompile=index"}, true, kNoPreferences},
        {"Compile before Decompile", {"Decompile=index", "Compile=x"}, false, kNoPreferences},
        {"an empty Run leaves Decompile", {"Run=", "Decompile=index"}, false, kNoModule},
        {"an empty Compile leaves Decompile", {"Compile=", "Decompile=index"}, false, kNoModule},
        {"an empty Run alone", {"Run="}, false, "", true},
        {"nothing named", {"demo"}, false, "", true},
    };
    for (const aModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramTree tree;
        EXPECT_EQ(RunProgram(tree, c.arguments), 1);
        EXPECT_EQ(tree.Exists(tree.work + "/kivrun.log"), c.runLog);
        EXPECT_EQ(tree.Exists(tree.work + "/tolvane.log"), c.environmentLog);
        const std::string errors = tltest::ReadText(tree.errors);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_FALSE(tree.Exists(tree.kivs + "/index.kob"));
        EXPECT_FALSE(tree.Exists(tree.kivs + "/index.lst"));
    }
}

// The modes that run without a user never reach for a display, even where one is named, so
// that no message box of theirs waits for an answer; the integrated environment does (the
// display named here cannot be had, and the program says so).
TEST(Modes, OnlyTheIntegratedEnvironmentReachesForTheDisplay) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool display;
    } cases[] = {
        {"Run", {"Run=x"}, false},
        {"Compile", {"Compile=x"}, false},
        {"Decompile", {"Decompile=index"}, false},
        {"the integrated environment", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramTree tree;
        Program program(tree, c.arguments, {"TOLVANE_HEADLESS", "DISPLAY=:65000"});
        EXPECT_EQ(program.Wait(), 1);
        const std::string errors = program.Errors();
        EXPECT_EQ(errors.find("running without a display") != std::string::npos, c.display)
            << errors;
    }
}

}  // namespace

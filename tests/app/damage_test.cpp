// Damaged inputs end the program with a message on standard error and status 1, never with a
// crash: preferences that cannot be loaded (and are then left as they were), compiled modules
// that are cut short or are no such thing, book names beyond their limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/apptest.h"

namespace {

using apptest::ProgramTree;
using apptest::RunProgram;
using tltest::ReadText;
using tltest::WriteText;

const char* const kGoodPreferences = "<preferences/>\n";
const char* const kIndexModule =
    "module index\nglb n#\nproc set?\n  n := 1\n  return true\nendproc\nendmodule\n";

// The tree's compiled module index, as Compile mode writes it.
std::string compiledIndex(const ProgramTree& tree) {
    WriteText(tree.work + "/tolvane.kpf", kGoodPreferences);
    WriteText(tree.kivs + "/index.kiv", kIndexModule);
    EXPECT_EQ(RunProgram(tree, {"Compile=1"}), 0) << ReadText(tree.errors);
    std::filesystem::remove(tree.kivs + "/index.lst");
    return ReadText(tree.kivs + "/index.kob");
}

struct aDamageCase {
    const char* name;
    std::function<void(const ProgramTree&)> damage;
    std::vector<std::string> arguments;
    const char* message;
};

TEST(DamagedInputs, EndWithAMessageAndStatusOneAndLeaveTheirFilesAlone) {
    const std::string longName(600, 'b');
    const auto preferences = [](const char* text) {
        return [text](const ProgramTree& tree) { WriteText(tree.work + "/demo.kpf", text); };
    };
    const auto compiled = [](size_t keep) {
        return [keep](const ProgramTree& tree) {
            const std::string code = compiledIndex(tree);
            ASSERT_GT(code.size(), keep);
            WriteText(tree.kivs + "/index.kob", code.substr(0, keep));
        };
    };
    const char* const kCannotLoad = "Opening Preferences: Failed to load the preferences file";
    const char* const kNotAModule = "index.kob cannot be read as a compiled module";
    const char* const kTooLong = "Tolvane: The book name is longer than 511 characters";
    const aDamageCase cases[] = {
        {"preferences that are not XML, Run",
         preferences("<preferences><comm>"),
         {"demo", "Run=boot"},
         kCannotLoad},
        {"preferences that are not XML, Compile",
         preferences("no markup at all"),
         {"demo", "Compile=1"},
         kCannotLoad},
        {"empty preferences", preferences(""), {"demo", "Run=boot"}, kCannotLoad},
        {"a compiled module cut after its header", compiled(12), {"Decompile=index"}, kNotAModule},
        {"a compiled module cut short of its end", compiled(100), {"Decompile=index"}, kNotAModule},
        {"a compiled module of no bytes", compiled(0), {"Decompile=index"}, kNotAModule},
        {"a text for a compiled module",
         [](const ProgramTree& tree) { WriteText(tree.kivs + "/index.kob", kIndexModule); },
         {"Decompile=index"},
         kNotAModule},
        {"a long book name, Run", preferences(kGoodPreferences), {longName, "Run=boot"}, kTooLong},
        {"a long book name, Compile",
         preferences(kGoodPreferences),
         {longName, "Compile=1"},
         kTooLong},
        {"a long module name to decompile",
         nullptr,
         {"Decompile=" + std::string(2000, 'm')},
         "Decompile Module: Cannot find "},
    };
    for (const aDamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramTree tree;
        if (c.damage) c.damage(tree);
        const std::string before = ReadText(tree.work + "/demo.kpf");
        EXPECT_EQ(RunProgram(tree, c.arguments), 1);
        const std::string errors = ReadText(tree.errors);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_EQ(ReadText(tree.work + "/demo.kpf"), before);
        EXPECT_FALSE(tree.Exists(tree.work + "/demo.kpf.bak"));
        EXPECT_FALSE(tree.Exists(tree.kivs + "/index.lst"));
    }
}

// A book name at its limit is taken: it names no preferences file the system could hold, so
// the mode goes on with "tolvane.kpf".
TEST(DamagedInputs, ABookNameAtItsLimitIsTaken) {
    ProgramTree tree;
    WriteText(tree.work + "/tolvane.kpf", kGoodPreferences);
    WriteText(tree.kivs + "/index.kiv", kIndexModule);
    EXPECT_EQ(RunProgram(tree, {std::string(507, 'b'), "Compile=1"}), 0) << ReadText(tree.errors);
    EXPECT_TRUE(tree.Exists(tree.kivs + "/index.kob"));
}

}  // namespace

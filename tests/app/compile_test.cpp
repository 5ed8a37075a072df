// Compile mode compiles the program's fixed module "index" into its compiled module and
// listing; Decompile mode writes the listing of a compiled module again. What stops either is
// said on standard error, with status 1 and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/apptest.h"

namespace {

using apptest::ProgramTree;
using apptest::RunProgram;
using tltest::ReadText;
using tltest::WriteText;

const char* const kPreferences =
    "<preferences><interface><mousewheel>3</mousewheel>"
    "</interface></preferences>\n";
const char* const kIndex =
    "module index\n"
    "glb total#\n"
    "proc twice#(n#)\n"
    "  return 2 * n\n"
    "endproc\n"
    "total := twice(21)\n"
    "endmodule\n";

class Compiling : public ::testing::Test {
protected:
    void SetUp() override {
        WriteText(tree.work + "/tolvane.kpf", kPreferences);
        WriteText(tree.kivs + "/index.kiv", kIndex);
    }
    std::string Errors() const { return ReadText(tree.errors); }
    bool Says(const std::string& text) const { return Errors().find(text) != std::string::npos; }

    ProgramTree tree;
    const std::string code = tree.kivs + "/index.kob";
    const std::string listing = tree.kivs + "/index.lst";
};

TEST_F(Compiling, CompileWritesModuleAndListingThatDecompileWritesAgainByteForByte) {
    ASSERT_EQ(RunProgram(tree, {"Compile=whatever"}), 0) << Errors();
    EXPECT_EQ(Errors(), "");
    ASSERT_TRUE(tree.Exists(code));
    const std::string written = ReadText(listing);
    EXPECT_NE(written.find("twice"), std::string::npos);

    // A bare name is the module of the program's language folder.
    std::filesystem::remove(listing);
    ASSERT_EQ(RunProgram(tree, {"Decompile=index"}), 0) << Errors();
    EXPECT_EQ(ReadText(listing), written);

    // A file with its folder: the listing goes beside it, whatever the extension given.
    const std::string other = tree.work + "/other";
    std::filesystem::create_directory(other);
    std::filesystem::copy_file(code, other + "/index.kob");
    std::filesystem::copy_file(tree.kivs + "/index.kiv", other + "/index.kiv");
    ASSERT_EQ(RunProgram(tree, {"Decompile=" + other + "/index.kob"}), 0) << Errors();
    EXPECT_EQ(ReadText(other + "/index.lst"), written);
    std::filesystem::remove(other + "/index.lst");
    ASSERT_EQ(RunProgram(tree, {"Decompile=other/index.xyz"}), 0) << Errors();
    EXPECT_EQ(ReadText(other + "/index.lst"), written);
}

// A module's files are found in any case: a compiled module in capitals is what Decompile of
// the module's name lists, beside it under its own name.
TEST_F(Compiling, DecompileFindsTheCompiledModuleInAnyCase) {
    ASSERT_EQ(RunProgram(tree, {"Compile=1"}), 0) << Errors();
    const std::string written = ReadText(listing);
    std::filesystem::remove(listing);
    std::filesystem::rename(code, tree.kivs + "/INDEX.kob");
    ASSERT_EQ(RunProgram(tree, {"Decompile=index"}), 0) << Errors();
    EXPECT_EQ(ReadText(tree.kivs + "/INDEX.lst"), written);
    EXPECT_FALSE(tree.Exists(listing));
}

// A constant with a line end is listed like any other; a listing that cannot be written fails
// the compile, with the reason.
TEST_F(Compiling, CompileWritesTheListingOfAnyConstantOrFails) {
    WriteText(tree.kivs + "/index.kiv",
              "module index\nglb text$\ntext := 'a\\nb'\nendmodule\n");
    ASSERT_EQ(RunProgram(tree, {"Compile=1"}), 0) << Errors();
    EXPECT_NE(ReadText(listing).find("'a\\nb'"), std::string::npos) << ReadText(listing);

    std::filesystem::remove(listing);
    std::filesystem::create_directory(listing);
    EXPECT_EQ(RunProgram(tree, {"Compile=1"}), 1);
    EXPECT_TRUE(Says("Compile Zintra Module: Could not write ")) << Errors();
    EXPECT_TRUE(Says("/index.lst")) << Errors();
}

// The preferences are those of the book: its bare name with ".kpf", then "tolvane.kpf", each
// looked for in the book's folder and then the program's. Every file but the one to be found
// is no XML: the mode compiles only with that one. Compiling changes no setting, and so writes
// no preferences back.
TEST_F(Compiling, CompileTakesThePreferencesOfTheBooksFolderBeforeTheProgramsFolder) {
    const struct {
        const char* name;
        std::vector<std::string> files;
        const char* chosen;
    } cases[] = {
        {"the book's name in the book's folder",
         {"work/books/demo.kpf", "exe/demo.kpf", "work/books/tolvane.kpf", "exe/tolvane.kpf"},
         "work/books/demo.kpf"},
        {"the book's name in the program's folder",
         {"exe/demo.kpf", "work/books/tolvane.kpf", "exe/tolvane.kpf"},
         "exe/demo.kpf"},
        {"tolvane.kpf in the book's folder",
         {"work/books/tolvane.kpf", "exe/tolvane.kpf", "work/demo.kpf"},
         "work/books/tolvane.kpf"},
        {"tolvane.kpf in the program's folder", {"exe/tolvane.kpf"}, "exe/tolvane.kpf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramTree each;
        std::filesystem::create_directories(each.work + "/books");
        for (const std::string& file : c.files) {
            WriteText(each.dir / file, file == c.chosen ? kPreferences : "no XML");
        }
        WriteText(each.kivs + "/index.kiv", kIndex);
        EXPECT_EQ(RunProgram(each, {"books/demo", "Compile=1"}), 0) << ReadText(each.errors);
        EXPECT_TRUE(each.Exists(each.kivs + "/index.kob"));
        for (const std::string& file : c.files) {
            EXPECT_FALSE(each.Exists(each.dir / (file + ".bak"))) << file;
            EXPECT_EQ(ReadText(each.dir / file), file == c.chosen ? kPreferences : "no XML");
        }
    }
}

TEST_F(Compiling, WhatStopsAModeIsSaidAndNothingIsWritten) {
    const struct {
        const char* name;
        const char* source;  // index.kiv; none when null
        bool preferences;
        const char* value;
        std::vector<const char*> messages;
    } cases[] = {
        {"a source with an error",
         "module index\nproc p?\n  return nothing here\nendproc\nendmodule\n",
         true,
         "Compile=1",
         {"Compiling index: ", "Compile Module: Errors detected"}},
        {"no source", nullptr, true, "Compile=1", {"Compile Module: Cannot open "}},
        {"no preferences",
         kIndex,
         false,
         "Compile=1",
         {"Opening Preferences: Couldn't find the preferences file"}},
        {"no compiled module", kIndex, true, "Decompile=index", {"Decompile Module: Cannot find "}},
        {"no compiled module of that name in a folder",
         kIndex,
         true,
         "Decompile=/nowhere/index.kob",
         {"Decompile Module: Cannot find /nowhere/index.kob"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramTree each;
        if (c.preferences) WriteText(each.work + "/tolvane.kpf", kPreferences);
        if (c.source) WriteText(each.kivs + "/index.kiv", c.source);
        EXPECT_EQ(RunProgram(each, {c.value}), 1);
        const std::string errors = ReadText(each.errors);
        for (const char* message : c.messages) {
            EXPECT_NE(errors.find(message), std::string::npos) << errors;
        }
        EXPECT_FALSE(each.Exists(each.kivs + "/index.kob"));
        EXPECT_FALSE(each.Exists(each.kivs + "/index.lst"));
    }
}

}  // namespace

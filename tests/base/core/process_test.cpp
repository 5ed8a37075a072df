/*
 * Runs CProcess and CVolMap against the real system: command lines are split, children started and
 * awaited, programs looked up by file type, and volume labels turned into paths and back. Scripts
 * in scratch directories leave files behind, from which the tests read what a child was really
 * given. Environment variables and the current directory belong to the whole test process, so a
 * test that changes them puts them back. The volume map is reached through the global TheVolMap,
 * which the fixture clears after each of its tests.
 */
#include "base/core/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/core/volmap.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"

namespace {

namespace fs = std::filesystem;
using tltest::ReadText;
using tltest::WriteText;

TEST(CommandLine, SplitsLikeTheOriginalPlatform) {
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    };
    // A backslash counts as special only before a double quote: \" gives a plain quote, and the
    // doubled backslash ahead of a closing quote gives one backslash. Two quotes inside a quoted
    // part give one. A pair of quotes alone is one empty argument, while an empty line has none.
    const Case cases[] = {
        {"notepad x.txt", {"notepad", "x.txt"}},
        {"  a   b  ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\" \"b", {"a b"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"\"it's \"\"x\"\"\"", {"it's \"x\""}},
        {"C:\\dir\\file \"C:\\a b\\\\\"", {"C:\\dir\\file", "C:\\a b\\"}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CProcess::SplitCommandLine(c.line), c.arguments);
    }
}

TEST(Process, ArgumentsWithBlanksAndQuotesAndTheExitCode) {
    tltest::ScratchDir dir;
    const std::string script = dir / "my script.sh";
    // The script puts each argument in brackets on a line of its own, so a wrongly split or joined
    // argument shows up in the file.
    WriteText(script,
              "out=$1; shift\n"
              "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out\"\n"
              "exit 7\n");
    const std::string out = dir / "out put";
    TPtr<CProcess> process = new CProcess;
    // Single quotes mean nothing to the splitter, so they reach the child as ordinary characters.
    // The dollar sign and the star arrive unexpanded for the same reason that no shell is between.
    const std::string parameters =
        "\"" + script + "\" \"" + out + "\" \"a b\" it's \"say \\\"hi\\\"\" ';' '$HOME' *";
    ASSERT_TRUE(process->Run("sh", parameters.c_str(), true)) << process->Error();
    EXPECT_FALSE(process->Waiting());
    EXPECT_EQ(process->ExitCode(), 7);
    EXPECT_EQ(ReadText(out), "[a b]\n[it's]\n[say \"hi\"]\n[';']\n['$HOME']\n[*]\n");
    // No shell reads the line: its operators are plain arguments.
    ASSERT_TRUE(process->Run(nullptr, "sh -c \"exit $0\" 259", true));
    // The word after the command string becomes $0, so the shell exits with 259. An exit status
    // carries only eight bits, which leaves 3.
    EXPECT_EQ(process->ExitCode(), 259 % 256);
}

TEST(Process, DoneWaitsForTheChild) {
    TPtr<CProcess> process = new CProcess;
    ASSERT_TRUE(process->Run("sleep", "0.3", false));
    // These two checks count on the child still sleeping when they run. With false as the last
    // argument, Run comes back without waiting.
    EXPECT_TRUE(process->Waiting());
    EXPECT_FALSE(process->Done());
    while (!process->Done()) {}
    EXPECT_FALSE(process->Waiting());
    EXPECT_EQ(process->ExitCode(), 0);
    EXPECT_FALSE(process->Run("no-such-program-tolvane", "x", true));
    EXPECT_EQ(process->Error(), uint32_t(ENOENT));
    // Nothing to start, and nothing to wait for.
    EXPECT_FALSE(process->Run("", nullptr, true));
    EXPECT_EQ(process->Error(), uint32_t(EINVAL));
    EXPECT_TRUE(process->Done());
    {
        // The simulated spawn failure is confined to this block, since the runs below need real
        // children.
        tltest::SyscallFault<&os::Syscalls::posix_spawnp> spawn;
        spawn.Fail(1, EAGAIN, EAGAIN);
        EXPECT_FALSE(process->Run("true", nullptr, false));
        EXPECT_EQ(process->Error(), uint32_t(EAGAIN));
        EXPECT_FALSE(process->Waiting());
    }
    // A child still running when the next starts, or when the object goes, is reaped behind
    // it.
    TPtr<CProcess> left = new CProcess;
    ASSERT_TRUE(left->Run("sleep", "0.2", false));
    ASSERT_TRUE(left->Run("sh", "-c \"exit 3\"", true));
    // The exit code belongs to the newer child, not to the sleeper it replaced.
    EXPECT_EQ(left->ExitCode(), 3);
    ASSERT_TRUE(left->Run("true", nullptr, false));
}

// Changes one environment variable for the time of a test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        // Remembering whether the variable existed tells one set to an empty text from one not set
        // at all; the destructor must unset the latter. The old value is copied because setenv may
        // invalidate the pointer from getenv.
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// A child starts in the directory given, and this process stays where it was; a directory that
// cannot be entered starts nothing.
TEST(Process, ChildrenStartInTheWorkingDirectoryGiven) {
    tltest::ScratchDir dir;
    const std::string inside = dir / "work place";
    fs::create_directory(inside);
    const fs::path here = fs::current_path();
    TPtr<CProcess> process = new CProcess;
    ASSERT_TRUE(process->Run({"sh", "-c", "pwd > where"}, true, inside)) << process->Error();
    // The redirection is relative, so the file lands in the directory given. canonical resolves
    // links on the way to the scratch directory, which the shell may print resolved.
    EXPECT_EQ(ReadText(inside + "/where"), fs::canonical(inside).string() + "\n");
    EXPECT_EQ(fs::current_path(), here);
    EXPECT_FALSE(process->Run({"sh", "-c", "pwd > where"}, true, dir / "missing"));
    EXPECT_EQ(process->Error(), uint32_t(ENOENT));
    EXPECT_FALSE(fs::exists(dir / "where"));
}

TEST(Process, DocumentsOpenWithTheirNameAsOneArgument) {
    tltest::ScratchDir dir;
    const std::string out = dir / "opened";
    // The result appears whole, by a rename, so that the test can wait for it.
    WriteText(dir / "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + out +
                                    ".part\"\nmv \"" + out + ".part\" \"" + out + "\"\n");
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    // The scratch directory goes first in PATH, so that the script above is found before an
    // installed xdg-open.
    ScopedEnv path("PATH", dir.Path() + ":" + std::getenv("PATH"));
    const std::string document = "a b'c\";rm -rf x.txt";
    TPtr<CProcess> process = new CProcess;
    EXPECT_TRUE(process->Run(document.c_str()));
    // The deadline keeps the test from waiting forever when the script is not started.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(ReadText(out), "1|" + document);
}

TEST(Process, FindsTheDesktopsProgramWithoutProbeFiles) {
    tltest::ScratchDir dir;
    fs::create_directories(dir / "data/mime");
    fs::create_directories(dir / "data/applications");
    fs::create_directories(dir / "config");
    // The lookup goes in three steps: this file ties *.tlv to a type, the list below ties the type
    // to desktop entries, and the Exec line of the entry names the program. Neither wrong.desktop
    // nor missing.desktop exists, so the answer has to come from tlv.desktop.
    WriteText(dir / "data/mime/globs2", "# comment\n50:text/x-tolvane:*.tlv\n");
    WriteText(dir / "config/mimeapps.list",
              "[Added Associations]\ntext/x-tolvane=wrong.desktop;\n"
              "[Default Applications]\ntext/x-tolvane=missing.desktop;tlv.desktop;\n");
    WriteText(dir / "data/applications/tlv.desktop", "[Desktop Entry]\nExec=sh %f\n");
    ScopedEnv data("XDG_DATA_HOME", dir / "data");
    // The search lists point to a directory that does not exist, which keeps the machine's own
    // associations out of the result.
    ScopedEnv dataDirs("XDG_DATA_DIRS", dir / "none");
    ScopedEnv config("XDG_CONFIG_HOME", dir / "config");
    ScopedEnv configDirs("XDG_CONFIG_DIRS", dir / "none");
    const fs::path here = fs::current_path();
    // Probe files written to the current directory would land in the scratch directory, where the
    // checks for "$.TLV" and "$.tlv" look.
    fs::current_path(dir.Path());
    TPtr<CProcess> process = new CProcess;
    const std::string program = process->FindExecutableA("C:\\docs\\a.TLV");
    EXPECT_EQ(fs::path(program).filename(), "sh");
    EXPECT_TRUE(fs::exists(program));
    EXPECT_EQ(process->FindExecutableA("/docs/a.unknownext"), "");
    EXPECT_EQ(process->FindExecutableA("/docs/noextension"), "");
    EXPECT_FALSE(fs::exists(dir / "$.TLV"));
    EXPECT_FALSE(fs::exists(dir / "$.tlv"));
    fs::current_path(here);
}

class VolMap : public ::testing::Test {
protected:
    void TearDown() override { TheVolMap() = nullptr; }
};

TEST_F(VolMap, LabelsAndMountPoints) {
    // The pointer is dropped here because the constructor registers the new map in TheVolMap.
    // SYSTEM appears twice on purpose: the first entry answers for the label, while both mount
    // points lead back to it.
    new CVolMap({{"SYSTEM", "/mnt/sys"}, {"DATA", "/"}, {"SYSTEM", "/mnt/other"}, {"", "/x"}});
    CVolMap* map = TheVolMap().Ptr();
    ASSERT_NE(map, nullptr);
    struct Case {
        const char* path;
        const char* drive;  // null: refused, the path unchanged
    };
    for (const Case& c :
         {Case{"SYSTEM:\\x\\y", "/mnt/sys\\x\\y"}, Case{"system:/x", "/mnt/sys/x"},
          Case{"DATA:/etc", "/etc"}, Case{"C:\\x", nullptr}, Case{"\\x\\y", nullptr},
          Case{"UNKNOWN:/x", nullptr}, Case{"", nullptr}}) {
        SCOPED_TRACE(c.path);
        // This form of Vol2Drive rewrites the buffer in place, so each case works on a copy.
        char buffer[sizeLine];
        std::strcpy(buffer, c.path);
        EXPECT_EQ(map->Vol2Drive(buffer, sizeLine), c.drive != nullptr);
        EXPECT_STREQ(buffer, c.drive ? c.drive : c.path);
        EXPECT_EQ(map->Vol2Drive(c.path), c.drive ? c.drive : c.path);
    }
    // "/mnt/sys" takes nine bytes with its end mark and the buffer has eight.
    char small[8] = "SYSTEM:";
    EXPECT_FALSE(map->Vol2Drive(small, sizeof small));
    EXPECT_EQ(map->Drive2Vol("/mnt/sys/a/b"), "SYSTEM:/a/b");
    EXPECT_EQ(map->Drive2Vol("/mnt/sys"), "SYSTEM:/");
    EXPECT_EQ(map->Drive2Vol("/mnt/other/b"), "SYSTEM:/b");
    // A mount point matches only up to a whole path component. "/mnt/sysx" is therefore not under
    // "/mnt/sys" and falls to DATA, mounted at the root.
    EXPECT_EQ(map->Drive2Vol("/mnt/sysx/c"), "DATA:/mnt/sysx/c");
    EXPECT_EQ(map->Drive2Vol("relative"), "");
    EXPECT_EQ(map->Drive2Vol(""), "");
}

TEST_F(VolMap, BuiltFromTheMountedLabels) {
    new CVolMap;
    CVolMap* map = TheVolMap().Ptr();
    ASSERT_NE(map, nullptr);
    char path[sizeLine] = "NO-SUCH-LABEL-TOLVANE:/x";
    EXPECT_FALSE(map->Vol2Drive(path, sizeLine));
    EXPECT_STREQ(path, "NO-SUCH-LABEL-TOLVANE:/x");
    for (const os::Volume& volume : os::MountedVolumes()) {
        SCOPED_TRACE(volume.label);
        const std::string first = map->Vol2Drive((volume.label + ":/").c_str());
        // Only the existence of the path is checked, because two volumes may carry the same label
        // and the translation then need not give this one's mount point.
        EXPECT_TRUE(fs::exists(first));
    }
}

}  // namespace

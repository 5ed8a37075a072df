/*
 * Tests the process-wide log by writing lines through the static SysLog::Log and reading back two
 * outputs: the captured standard error and the log file. The fixture supplies a fresh directory
 * and cleared switches; a test builds the log, sets switches through CArgs, logs, and compares
 * what arrived. With switch Y lines go to the file in batches, and with Y and Z each line is
 * written at once. Destroying the log writes out what is still buffered, so several tests reset
 * log_ before they read the file. A line in the file ends in \n\r\n, the sequence the tests count.
 */
#include "base/core/syslog.h"
#include "tests/support/scratch.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/core/args.h"

namespace {

namespace fs = std::filesystem;

// The debugger output goes to standard error only when asked for before its first use.
const bool kLogDebugOutputOn = setenv("TOLVANE_DEBUG_OUTPUT", "1", 1) == 0;

// An empty format, kept out of the compiler's sight of the format checks.
const std::string kEmptyMessageText;
// Points into the string above, which is constructed first because both are defined in this order
// in one file.
const char* const kEmptyMessage = kEmptyMessageText.c_str();

const char* const kTime =
    "[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} GMT";

using tltest::CountOf;
using tltest::ReadText;

// The log and the switches are process-wide: each test starts without a log and without
// switches, in a fresh directory of its own. The debugger output is held back: a test reads
// what reached it since it last asked with output().
class Log : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kLogDebugOutputOn);
        ::testing::internal::CaptureStderr();
        CArgs::NewArgs(0, nullptr);
        dir_ = scratch_.Path();
        ASSERT_FALSE(dir_.empty());
        file_ = dir_ + "/system.log";
    }
    // The log goes while the capture is still on, so that whatever its end prints is swallowed.
    // The capture must then be closed, because gtest allows one capturer at a time and the next
    // SetUp opens another.
    void TearDown() override {
        log_.reset();
        CArgs::NewArgs(0, nullptr);
        ::testing::internal::GetCapturedStderr();
    }

    // Closes the capture to get its text and opens a new one at once. A call whose result is
    // dropped therefore discards what was printed so far.
    static std::string output() {
        std::string text = ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
        return text;
    }

    // A death test reads the standard error itself.
    template <class Body>
    static void deathTests(Body body) {
        ::testing::internal::GetCapturedStderr();
        // The fast style forks without running the program again, so the child inherits the open
        // log, its buffer and the fixture's state.
        GTEST_FLAG_SET(death_test_style, "fast");
        body();
        ::testing::internal::CaptureStderr();
    }

    void open() {
        log_ = std::make_unique<SysLog>(file_.c_str(), "");
        ASSERT_TRUE(log_->Create());
    }

    tltest::ScratchDir scratch_;
    std::string dir_;
    std::string file_;
    std::unique_ptr<SysLog> log_;
};

// Level X passes without a switch, while other levels need the switch of their letter, matched
// without regard to case, or switch X, which lets any level through. The expression must match the
// whole captured text, so a filtered line that slipped out would fail it.
TEST_F(Log, LineFormatAndLevelFilter) {
    open();
    output();
    SysLog::Log('X', "always %d", 1);
    SysLog::Log('D', "filtered");
    CArgs::SetFArg('D');
    SysLog::Log('d', "lower %s", "case");
    SysLog::Log('#', "filtered too");
    CArgs::ClrFArg('D');
    CArgs::SetFArg('X');
    SysLog::Log('#', "any level");
    SysLog::Log('Q', kEmptyMessage);
    const std::string out = output();
    const std::string t = kTime;
    EXPECT_TRUE(
        std::regex_match(out, std::regex("X " + t + " always 1\n" + "d " + t + " lower case\n" +
                                         "# " + t + " any level\n" + "Q " + t + " \n")))
        << out;
    EXPECT_EQ(ReadText(file_), "");  // switch Y is clear
}

TEST_F(Log, NothingWithoutALog) {
    EXPECT_EQ(SysLog::Logger(), nullptr);
    EXPECT_FALSE(SysLog::Enter());
    output();
    SysLog::Log('X', "nowhere");
    EXPECT_EQ(output(), "");
}

TEST_F(Log, LongTextsAreCut) {
    open();
    CArgs::SetFArg('Y');
    CArgs::SetFArg('Z');
    const std::string longText(3000, 'w');
    SysLog::Log('X', "%s", longText.c_str());
    const std::string text = ReadText(file_);
    // The prefix takes 32 characters: the level and a space (2), the time (29) and a space (1).
    // The message is cut to sizeString - 1, and the uncut line end adds 3.
    EXPECT_EQ(text.size(), 32u + sizeString - 1 + 3);
    EXPECT_EQ(text.substr(text.size() - 4), "w\n\r\n");
}

TEST_F(Log, BatchesOfFourHundredLines) {
    open();
    CArgs::SetFArg('Y');
    for (int i = 1; i < 400; ++i) SysLog::Log('X', "line %d", i);
    // If this took a place in the batch it would be the 400th line, and the file would no longer
    // be empty at the next check.
    SysLog::Log('X', kEmptyMessage);  // never reaches the file
    EXPECT_EQ(ReadText(file_), "");
    SysLog::Log('X', "line %d", 400);
    std::string text = ReadText(file_);
    EXPECT_EQ(CountOf(text, "\n\r\n"), 400u);
    EXPECT_TRUE(std::regex_match(text.substr(0, text.find('\r') + 2),
                                 std::regex(std::string("X ") + kTime + " line 1\n\r\n")));
    EXPECT_NE(text.find(" line 400\n\r\n"), std::string::npos);

    // What is left in the buffer goes out when the log goes.
    SysLog::Log('X', "line %d", 401);
    EXPECT_EQ(ReadText(file_), text);
    log_.reset();
    text = ReadText(file_);
    EXPECT_EQ(CountOf(text, "\n\r\n"), 401u);
    EXPECT_EQ(text.substr(text.size() - 12), " line 401\n\r\n");
}

TEST_F(Log, WriteThroughLineByLine) {
    open();
    CArgs::SetFArg('Y');
    SysLog::Log('X', "buffered");
    CArgs::SetFArg('Z');
    SysLog::Log('X', "through 1");
    EXPECT_NE(ReadText(file_).find(" through 1\n\r\n"), std::string::npos);
    SysLog::Log('X', "through 2");
    // Setting Z does not flush the buffer: "buffered" is still waiting, so the file holds the two
    // lines written through.
    EXPECT_EQ(CountOf(ReadText(file_), "\n\r\n"), 2u);
    CArgs::ClrFArg('Y');
    SysLog::Log('X', "nowhere");

    // The line buffered before switch Z comes after the lines written through.
    log_.reset();
    const std::string text = ReadText(file_);
    EXPECT_LT(text.find("through 2"), text.find("buffered"));
    EXPECT_EQ(text.find("nowhere"), std::string::npos);
}

TEST_F(Log, AFileThatCannotBeOpenedIsDroppedOnce) {
    const std::string bad = dir_ + "/missing/system.log";
    log_ = std::make_unique<SysLog>(bad.c_str(), "");
    EXPECT_FALSE(log_->Create());
    EXPECT_EQ(log_->Error(), errFileCreate);
    CArgs::SetFArg('Y');
    CArgs::SetFArg('Z');
    output();
    SysLog::Log('X', "first");
    SysLog::Log('X', "second");
    CArgs::ClrFArg('Z');
    // 450 lines are more than one batch of 400, so both a full batch and the remainder at the
    // log's end fall due, and still the message may not be repeated.
    for (int i = 0; i < 450; ++i) SysLog::Log('X', "buffered %d", i);
    log_.reset();
    const std::string out = output();
    EXPECT_EQ(CountOf(out, "cannot be opened"), 1u) << out;
    EXPECT_NE(out.find(" second\n"), std::string::npos);  // the debugger still sees the lines
    EXPECT_NE(out.find(" buffered 449\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(bad));
}

TEST_F(Log, FileOperations) {
    log_ = std::make_unique<SysLog>(file_.c_str(), "");
    EXPECT_EQ(log_->Error(), errNotOpen);
    EXPECT_FALSE(log_->write("x", 1));
    EXPECT_EQ(log_->Error(), errFileNotForOutput);
    ASSERT_TRUE(log_->OpenOutput());
    // The result counts the text "n=5" but not the \r\n that Printf and WriteString add in the
    // file; write adds nothing.
    EXPECT_EQ(log_->Printf("%s=%d", "n", 5), 3);
    EXPECT_TRUE(log_->WriteString("plain"));
    EXPECT_EQ(log_->Printf(kEmptyMessage), 0);
    EXPECT_TRUE(log_->Close());
    EXPECT_TRUE(log_->OpenAppend());
    EXPECT_TRUE(log_->write("end", 3));
    EXPECT_TRUE(log_->Close());
    EXPECT_EQ(ReadText(file_), "n=5\r\nplain\r\nend");
    EXPECT_TRUE(log_->Create());
    EXPECT_EQ(ReadText(file_), "");

    deathTests([this] {
        // Create empties the file but does not leave it open, so this Close finds nothing to
        // close.
        EXPECT_DEATH(log_->Close(), "fileIsOpen");
        EXPECT_DEATH(SysLog("second.log", ""), "!logger");
    });
}

TEST_F(Log, SearchPathRule) {
    fs::create_directories(dir_ + "/a");
    fs::create_directories(dir_ + "/b");
    std::ofstream(dir_ + "/b/found.log") << "x";
    std::ofstream(dir_ + "/here.log") << "x";
    struct Case {
        const char* name;
        std::string path;
        std::string expected;
        bool exists;
    };
    // Entries are split at semicolons, backslashes become slashes and quotes are dropped. With
    // several directories the one holding the file wins, and if none does the bare name stays. A
    // single directory is used even when the file is not there, as for new.log. The expected name
    // of here.log is canonical because the working directory is reported with links resolved.
    const Case cases[] = {
        {"found.log", dir_ + "/a;" + dir_ + "\\b", dir_ + "/b/found.log", true},
        {"found.log", dir_ + "/a;" + dir_ + "/c", "found.log", false},
        {"new.log", "\"" + dir_ + "/a\"", dir_ + "/a/new.log", false},
        {"found.log", dir_ + "/b", dir_ + "/b/found.log", true},
        {"here.log", "", fs::canonical(dir_).string() + "/here.log", true},
        {"absent.log", "", "absent.log", false},
    };
    const fs::path cwd = fs::current_path();
    fs::current_path(dir_);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " along " + c.path);
        SysLog log(c.name, c.path.c_str());
        EXPECT_EQ(std::string(log.Name()), c.expected);
        EXPECT_EQ(log.Exists(), c.exists);
    }
    fs::current_path(cwd);
}

TEST_F(Log, LinesFromThreadsStayWhole) {
    open();
    CArgs::SetFArg('Y');
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) SysLog::Log('X', "thread %d line %d", t, i);
        });
    }
    // Switching write-through on and off while the threads write.
    for (int i = 0; i < 50; ++i) {
        CArgs::SetFArg('Z');
        CArgs::ClrFArg('Z');
    }
    for (std::thread& thread : threads) thread.join();
    log_.reset();
    const std::string text = ReadText(file_);
    const std::regex line(std::string("X ") + kTime + " thread [0-9] line [0-9]+");
    size_t lines = 0;
    for (size_t begin = 0, end; (end = text.find("\n\r\n", begin)) != std::string::npos;
         begin = end + 3, ++lines) {
        ASSERT_TRUE(std::regex_match(text.substr(begin, end - begin), line)) << begin;
    }
    // All 4 * 300 = 1200 lines must arrive, whichever way each one went. Their order is not
    // checked, since lines written through overtake buffered ones.
    EXPECT_EQ(lines, size_t(kThreads * kLines));
}

TEST_F(Log, AnAssertionIsLoggedBeforeTheProcessEnds) {
    open();
    CArgs::SetFArg('Y');
    SysLog::Log('X', "before");
    deathTests([] {
        EXPECT_DEATH(tlAssert("p != 0", "list", 12),
                     std::string("X ") + kTime + " Assert:\np != 0\nlist at line 12\n");
    });
    // The child wrote out the buffered line and the assertion.
    const std::string text = ReadText(file_);
    // The file is read before this process's own log ends, as its copy of the buffer still holds
    // "before". The X right after the line end shows that the assertion follows directly.
    EXPECT_NE(text.find(" before\n\r\nX "), std::string::npos) << text;
    EXPECT_NE(text.find(" Assert:\np != 0\nlist at line 12\n\r\n"), std::string::npos) << text;
}

}  // namespace

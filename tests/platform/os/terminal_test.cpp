#include "platform/os/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

constexpr int kWaitMs = 10000;

// Waits until the descriptor has something to read (or has hung up); false after kWaitMs.
bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, kWaitMs) == 1;
}

// A pseudo-terminal: the test types at the master side, the terminal under test works on the
// slave side. Output is left unprocessed so that the master reads exactly what was written.
class Pty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        termios settings{};
        ASSERT_EQ(tcgetattr(slave_, &settings), 0);
        settings.c_oflag &= ~tcflag_t(ONLCR);
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &settings), 0);
        ASSERT_EQ(tcgetattr(slave_, &found_), 0);
    }
    void TearDown() override {
        terminal_.Close();
        if (master_ >= 0) close(master_);
        close(slave_);
    }

    void Type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
    }
    // Whatever the slave side wrote or echoed so far.
    std::string Shown() {
        std::string text;
        char buffer[256];
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, size_t(n));
        }
        return text;
    }
    // Character mode first, so that keys typed afterwards are neither echoed nor held back.
    void CharMode() {
        ASSERT_TRUE(terminal_.Open(slave_, slave_));
        ASSERT_FALSE(terminal_.CharReady());
    }
    std::string Line(uint32_t limit = 100) {
        std::string line;
        EXPECT_EQ(terminal_.ReadLine(line, limit), os::Terminal::kGot);
        return line;
    }

    int master_ = -1;
    int slave_ = -1;
    termios found_{};
    os::Terminal terminal_;
};

TEST_F(Pty, OpensBothWaysAndKnowsItIsATerminal) {
    EXPECT_TRUE(terminal_.Open(slave_, slave_));
    EXPECT_TRUE(terminal_.CanRead());
    EXPECT_TRUE(terminal_.CanWrite());
    EXPECT_TRUE(terminal_.IsTerminal());
    EXPECT_FALSE(terminal_.Open(slave_, -1));
    EXPECT_TRUE(terminal_.CanRead());
    EXPECT_FALSE(terminal_.CanWrite());
}

TEST_F(Pty, KeysComeOneAtATimeWithoutEchoOrEnter) {
    CharMode();
    Type("ab\r");
    EXPECT_EQ(terminal_.ReadKey(), 'a');
    EXPECT_EQ(terminal_.ReadKey(), 'b');
    EXPECT_EQ(terminal_.ReadKey(), '\r');
    EXPECT_EQ(Shown(), "");
}

TEST_F(Pty, KeysWithoutACharacterAreSkipped) {
    CharMode();
    // Up arrow, F1, ctrl-right and then a letter; a lone escape and a letter after it stay keys.
    Type("\x1b[A\x1bOP\x1b[1;5Cz");
    EXPECT_EQ(terminal_.ReadKey(), 'z');
    Type("\x1b");
    EXPECT_EQ(terminal_.ReadKey(), 0x1B);
    Type("\x1bx");
    EXPECT_EQ(terminal_.ReadKey(), 0x1B);
    EXPECT_EQ(terminal_.ReadKey(), 'x');
}

TEST_F(Pty, BytesAboveAsciiPassUnchanged) {
    CharMode();
    Type("\xc3\xa9");
    EXPECT_EQ(terminal_.ReadKey(), 0xC3);
    EXPECT_EQ(terminal_.ReadKey(), 0xA9);
}

TEST_F(Pty, CharReadyWaitsForNothing) {
    CharMode();
    Type("k");
    ASSERT_TRUE(WaitReadable(slave_));
    EXPECT_TRUE(terminal_.CharReady());
    EXPECT_TRUE(terminal_.CharReady());
    EXPECT_EQ(terminal_.ReadKey(), 'k');
    EXPECT_FALSE(terminal_.CharReady());
}

TEST_F(Pty, FlushInputDropsWhatWasTyped) {
    CharMode();
    Type("xyz");
    ASSERT_TRUE(WaitReadable(slave_));
    terminal_.FlushInput();
    EXPECT_FALSE(terminal_.CharReady());
    Type("q");
    EXPECT_EQ(terminal_.ReadKey(), 'q');
}

TEST_F(Pty, LinesAreEditedAndEchoedByTheTerminal) {
    ASSERT_TRUE(terminal_.Open(slave_, slave_));
    // Backspace (the erase key) takes the x back; Enter arrives as CR and ends the line.
    Type(std::string("hello wx") + char(found_.c_cc[VERASE]) + "orld\r");
    EXPECT_EQ(Line(), "hello world");
    EXPECT_NE(Shown().find("orld"), std::string::npos);
}

TEST_F(Pty, ALongLineComesInPiecesAndItsEndBelongsToIt) {
    ASSERT_TRUE(terminal_.Open(slave_, slave_));
    Type("abcdef\nabc\n\nxy\n");
    EXPECT_EQ(Line(3), "abc");
    EXPECT_EQ(Line(3), "def");
    // A line of exactly the limit: its end is not an empty line of its own...
    EXPECT_EQ(Line(3), "abc");
    // ...but a true empty line after it is.
    EXPECT_EQ(Line(3), "");
    EXPECT_EQ(Line(3), "xy");
}

TEST_F(Pty, EndOfInputAtTheStartOfALine) {
    ASSERT_TRUE(terminal_.Open(slave_, slave_));
    const char eof = char(found_.c_cc[VEOF]);
    Type(std::string(1, eof));
    std::string line = "stale";
    EXPECT_EQ(terminal_.ReadLine(line, 100), os::Terminal::kEnd);
    EXPECT_EQ(line, "");
    // Text sent without an end, then the end of input: a last line without its end.
    Type(std::string("tail") + eof);
    Type(std::string(1, eof));
    EXPECT_EQ(Line(), "tail");
}

TEST_F(Pty, SwitchingModesKeepsTypedKeysAndCloseRestoresTheSettings) {
    CharMode();
    Type("k");
    EXPECT_EQ(terminal_.ReadKey(), 'k');
    termios during{};
    ASSERT_EQ(tcgetattr(slave_, &during), 0);
    EXPECT_EQ(during.c_lflag & ICANON, 0u);
    EXPECT_EQ(during.c_lflag & ECHO, 0u);
    Type("line\n");
    EXPECT_EQ(Line(), "line");
    Type("m");
    EXPECT_EQ(terminal_.ReadKey(), 'm');
    terminal_.Close();
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag, found_.c_lflag);
    EXPECT_EQ(after.c_iflag, found_.c_iflag);
    EXPECT_EQ(after.c_cc[VMIN], found_.c_cc[VMIN]);
}

TEST_F(Pty, WritesReachTheOtherSideUnchanged) {
    ASSERT_TRUE(terminal_.Open(slave_, slave_));
    const std::string text = "ok\r\n\xc3\xa9";
    ASSERT_TRUE(terminal_.Write(text.data(), text.size()));
    ASSERT_TRUE(WaitReadable(master_));
    EXPECT_EQ(Shown(), text);
}

TEST_F(Pty, AHungUpTerminalEndsTheReadsInsteadOfWaiting) {
    CharMode();
    close(master_);
    master_ = -1;
    EXPECT_TRUE(terminal_.CharReady());
    EXPECT_LT(terminal_.ReadKey(), 0);
    std::string line;
    EXPECT_LT(terminal_.ReadLine(line, 100), 0);
}

// A pipe in place of the terminal: plain bytes, no modes.
class Piped : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(in_), 0);
        ASSERT_EQ(pipe(out_), 0);
        ASSERT_TRUE(terminal_.Open(in_[0], out_[1]));
        ASSERT_FALSE(terminal_.IsTerminal());
    }
    void TearDown() override {
        terminal_.Close();
        for (int fd : {in_[0], in_[1], out_[0], out_[1]}) {
            if (fd >= 0) close(fd);
        }
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(write(in_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void EndInput() {
        close(in_[1]);
        in_[1] = -1;
    }

    int in_[2] = {-1, -1};
    int out_[2] = {-1, -1};
    os::Terminal terminal_;
};

TEST_F(Piped, LinesOfEveryEndingThenTheEnd) {
    Send(std::string("one\r\ntwo\nthree\rfour\0five", 24));
    EndInput();
    std::string line;
    for (const char* expected : {"one", "two", "three", "four", "five"}) {
        ASSERT_EQ(terminal_.ReadLine(line, 100), os::Terminal::kGot);
        EXPECT_EQ(line, expected);
    }
    EXPECT_EQ(terminal_.ReadLine(line, 100), os::Terminal::kEnd);
    EXPECT_TRUE(terminal_.CharReady());
    EXPECT_EQ(terminal_.ReadKey(), os::Terminal::kEnd);
}

TEST_F(Piped, ACarriageReturnLineFeedSplitAcrossWritesIsOneEnd) {
    std::string line;
    Send("x\r");
    ASSERT_EQ(terminal_.ReadLine(line, 100), os::Terminal::kGot);
    EXPECT_EQ(line, "x");
    Send("\ny\n");
    ASSERT_EQ(terminal_.ReadLine(line, 100), os::Terminal::kGot);
    EXPECT_EQ(line, "y");
}

TEST_F(Piped, BytesAreDataNotKeys) {
    // Escape sequences are only skipped on a terminal, and discarding leaves data alone.
    Send("\x1b[A\n");
    terminal_.FlushInput();
    EXPECT_EQ(terminal_.ReadKey(), 0x1B);
    EXPECT_EQ(terminal_.ReadKey(), '[');
    std::string line;
    ASSERT_EQ(terminal_.ReadLine(line, 100), os::Terminal::kGot);
    EXPECT_EQ(line, "A");
}

TEST_F(Piped, WritingToAReaderThatWentAwayFailsWithoutASignal) {
    ASSERT_TRUE(terminal_.Write("ab", 2));
    char got[2];
    ASSERT_EQ(read(out_[0], got, 2), 2);
    close(out_[0]);
    out_[0] = -1;
    EXPECT_FALSE(terminal_.Write("cd", 2));
    EXPECT_EQ(terminal_.Error(), EPIPE);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(Terminal, DescriptorsThatCannotBeUsedAreRefused) {
    os::Terminal terminal;
    EXPECT_FALSE(terminal.Open(-1, 12345));
    EXPECT_FALSE(terminal.CanRead());
    EXPECT_FALSE(terminal.CanWrite());
    EXPECT_FALSE(terminal.CharReady());
    EXPECT_EQ(terminal.ReadKey(), os::Terminal::kFailed);
    std::string line;
    EXPECT_EQ(terminal.ReadLine(line, 10), os::Terminal::kFailed);
    EXPECT_FALSE(terminal.Write("x", 1));
    EXPECT_EQ(terminal.Error(), EBADF);
    // A read-only descriptor is no way out.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_FALSE(terminal.Open(fds[0], fds[0]));
    EXPECT_TRUE(terminal.CanRead());
    EXPECT_FALSE(terminal.CanWrite());
    terminal.Close();
    close(fds[0]);
    close(fds[1]);
}

}  // namespace

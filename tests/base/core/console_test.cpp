/*
 * Drives the process's single console object in child processes, some on a pseudo-terminal, others
 * with only pipes or unusable handles. Each child's body returns 0 when all went well and
 * otherwise the number of the first step that failed, which the parent compares together with the
 * text that came out. Where keys are typed, the two sides work in lockstep: the child writes a
 * word such as "ready", the parent waits for it and then types, so no key arrives before the
 * console is in the state under test.
 */
#include "base/core/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/support/child.h"
#include "tests/support/pty.h"
#include "tests/support/scratch.h"

namespace {

using tltest::kWaitMs;
using tltest::PtyChild;

// An empty format, kept out of the compiler's sight of the format checks.
const std::string kEmptyFormatText;
// Points into the string above, so that string must be defined first and stay unchanged for the
// whole run.
const char* const kEmptyFormat = kEmptyFormatText.c_str();

// Waits in the child until its terminal has input.
bool InputArrives() {
    // Polling does not read, so the bytes stay queued for the console. A timeout (0) or an error
    // (-1) both answer false.
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return poll(&p, 1, kWaitMs) == 1;
}

// Compares the local and input flags and the minimum read count, which decide line mode, echo and
// key translation; the other fields are not looked at.
bool SameSettings(const termios& a, const termios& b) {
    return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_cc[VMIN] == b.c_cc[VMIN];
}

TEST(Console, IsTheProcessOneFileNamedConsole) {
    // A file of that name nearby changes nothing.
    tltest::ScratchDir dir;
    tltest::WriteText(dir / "console", "a file");
    PtyChild child([&] {
        // Makes the file the one that the relative name "console" would open.
        if (chdir(dir.Path().c_str()) != 0) return 10;
        if (CConsole::GetInstance()) return 1;
        if (!CConsole::CreateInstance()) return 2;
        CConsole* console = CConsole::GetInstance();
        // A second CreateInstance answers false and leaves the first object in place.
        if (!console || CConsole::CreateInstance() || CConsole::GetInstance() != console) return 3;
        if (console->Ima() != iConsole || !console->Isa(iFile) || !console->Isa(iAtom)) return 4;
        if (console->Isa(iBlock) || console->IAm() != "#type") return 5;
        if (std::string(console->NamePtr()) != "console" || !console->FileIsOpen()) return 6;
        // Opening in each mode and closing all report success, yet the console is still open
        // afterwards: Close does not end it.
        if (!console->OpenInput() || !console->OpenOutput() || !console->OpenAppend() ||
            !console->OpenUpdate() || !console->Close() || !console->FileIsOpen()) {
            return 7;
        }
        // A handle of its own keeps it alive past DeleteInstance.
        TPtr<CConsole> kept = console;
        CConsole::DeleteInstance();
        if (CConsole::GetInstance() || !kept->WriteString("still here")) return 8;
        kept = nullptr;
        // A new instance can be made once the old one was deleted and its last handle dropped.
        if (!CConsole::CreateInstance()) return 9;
        CConsole::DeleteInstance();
        return 0;
    });
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Finish(), 0) << child.Shown();
    // The \r comes from the console itself: in the test on plain pipes, with no terminal in
    // between, its lines end in \r\n as well.
    EXPECT_EQ(child.Shown(), "still here\r\n");
}

TEST(Console, WritesCharactersTextLinesAndFormattedText) {
    PtyChild child([] {
        CConsole::CreateInstance();
        CConsole* c = CConsole::GetInstance();
        // Text the program left in its standard output's buffer goes out first.
        std::printf("before ");
        if (!c->WriteString("after")) return 1;
        if (!c->WriteChar('x') || !c->WriteChar(CFile::kEndOfLine) || !c->Writing()) return 2;
        // WriteSubStr adds no line end and WriteString does, so the two calls make the one line
        // "abok".
        if (!c->WriteSubStr("ab") || !c->WriteString("ok")) return 3;
        if (!c->Printf("%d-%s", 5, "z")) return 4;
        // Both calls report success and write nothing, not even a line end: in the expected text
        // the run of w follows directly after the line "5-z".
        if (!c->Printf(kEmptyFormat) || !c->Printf(nullptr)) return 5;
        // No limit on a formatted line's length.
        if (!c->Printf("%s", std::string(3000, 'w').c_str())) return 6;
        // Replaces the line end for WriteString and for the kEndOfLine character alike, so the two
        // calls below give "bar|" and "|".
        c->SetEOLDelim("|");
        if (!c->WriteString("bar") || !c->WriteChar(CFile::kEndOfLine)) return 7;
        // A read marks the file as reading.
        c->CharReady();
        if (c->Writing()) return 8;
        c->WriteSubStr("END");
        CConsole::DeleteInstance();
        return 0;
    });
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Finish(), 0) << child.Shown();
    EXPECT_EQ(child.Shown(),
              "before after\r\nx\r\nabok\r\n5-z\r\n" + std::string(3000, 'w') + "\r\nbar||END");
}

TEST(Console, AFileHandleWritesToTheTerminalNotToStandardOutput) {
    PtyChild child([] {
        // Standard output goes elsewhere; the console is still the terminal.
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0) return 1;
        CConsole::CreateInstance();
        // The handle has the base type on purpose: each call below must reach the console's own
        // version through CFile, or the text would miss the terminal.
        TPtr<CFile> file = CConsole::GetInstance();
        if (!file->WriteString("line") || !file->WriteSubStr("sub")) return 2;
        if (!file->WriteChar('c') || !file->WriteChar(CFile::kEndOfLine)) return 3;
        if (!file->Printf("%d", 7) || !file->WriteBlock("blk", 3)) return 4;
        if (!file->Writing() || !file->Flush()) return 5;
        // Dropped before DeleteInstance, since a handle still held would keep the console alive.
        file = nullptr;
        CConsole::DeleteInstance();
        return 0;
    });
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Finish(), 0) << child.Shown();
    // Printf ends its line as WriteString does, while WriteBlock writes exactly its three bytes.
    EXPECT_EQ(child.Shown(), "line\r\nsubc\r\n7\r\nblk");
}

TEST(Console, ReadsKeysOneAtATimeWithoutEcho) {
    PtyChild child([] {
        termios before{};
        termios after{};
        // Taken before the console exists, so that the comparison at the end shows whether
        // DeleteInstance put the terminal back as it was.
        tcgetattr(STDIN_FILENO, &before);
        CConsole::CreateInstance();
        CConsole* c = CConsole::GetInstance();
        if (c->CharReady()) return 1;
        c->WriteString("ready");
        const int32_t plain = c->ReadChar(false);
        const int32_t upper = c->ReadChar(true);
        const int32_t enter = c->ReadChar(false);
        const int32_t letter = c->ReadChar(true);
        c->Printf("got %d %d %d %d", plain, upper, enter, letter);
        CConsole::DeleteInstance();
        tcgetattr(STDIN_FILENO, &after);
        return SameSettings(before, after) ? 0 : 2;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor("ready\r\n")) << child.Shown();
    // A NUL and an arrow key carry no character; bytes above ASCII are letters, kept as they are.
    child.Type(std::string("\0ab\x1b[A\r\xe9", 8));
    EXPECT_EQ(child.Finish(), 0) << child.Shown();
    // The codes are 'a' (97), 'b' raised to 'B' (66), the return key as 13, and byte 0xE9 (233)
    // unchanged although upper case was asked for. None of the typed keys shows up, so nothing was
    // echoed.
    EXPECT_EQ(child.Shown(), "ready\r\ngot 97 66 13 233\r\n");
}

TEST(Console, CharReadyTellsWhetherAKeyIsWaiting) {
    PtyChild child([] {
        CConsole::CreateInstance();
        CConsole* c = CConsole::GetInstance();
        if (c->CharReady()) return 1;
        c->WriteString("empty");
        // Waits for the key first, so that CharReady is not asked too early. Asking twice shows
        // that the question does not use up the key.
        if (!InputArrives() || !c->CharReady() || !c->CharReady()) return 2;
        if (c->ReadChar(false) != 'k' || c->CharReady()) return 3;
        CConsole::DeleteInstance();
        return 0;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor("empty\r\n")) << child.Shown();
    child.Type("k");
    EXPECT_EQ(child.Finish(), 0) << child.Shown();
}

TEST(Console, TypedAheadInputIsDiscardedWhenAskedAndWhenTheConsoleStarts) {
    PtyChild child([] {
        std::printf("waiting\n");
        std::fflush(stdout);
        // Leaves the typed text unread in the terminal's queue, so that it is CreateInstance that
        // has to discard it.
        if (!InputArrives()) return 1;
        CConsole::CreateInstance();
        CConsole* c = CConsole::GetInstance();
        if (c->CharReady()) return 2;
        c->WriteString("ready");
        // "xyz" ends in no return, and a terminal in line mode would not report it as input. The
        // wait succeeds only if the console keeps the terminal in key mode between calls.
        if (!InputArrives()) return 3;
        c->FlushInput();
        if (c->CharReady()) return 4;
        c->WriteString("flushed");
        // Getting 'q' first proves that nothing of "xyz" was left behind.
        if (c->ReadChar(false) != 'q') return 5;
        CConsole::DeleteInstance();
        return 0;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor("waiting\n")) << child.Shown();
    // The return completes the line; in line mode the child's poll would not see the text without
    // it.
    child.Type("early\r");
    ASSERT_TRUE(child.WaitFor("ready\r\n")) << child.Shown();
    child.Type("xyz");
    ASSERT_TRUE(child.WaitFor("flushed\r\n")) << child.Shown();
    child.Type("q");
    EXPECT_EQ(child.Finish(), 0) << child.Shown();
}

TEST(Console, ReadsTypedLines) {
    PtyChild child([] {
        CConsole::CreateInstance();
        CConsole* c = CConsole::GetInstance();
        char line[sizeString];
        c->WriteString("name?");
        if (!c->ReadString(line, sizeString)) return 1;
        c->Printf("[%s]", line);
        // A longer line comes in pieces.
        char small[4];
        // Four bytes hold three characters and the closing NUL, so "abcdef" comes as "abc" and
        // then "def".
        if (!c->ReadString(small, sizeof small)) return 2;
        c->Printf("[%s]", small);
        // This piece also takes the line end with it; otherwise the ReadChar below would get that
        // instead of 'k'.
        if (!c->ReadString(small, sizeof small)) return 3;
        c->Printf("[%s]", small);
        // Keys after lines, and lines after keys.
        if (c->ReadChar(false) != 'k') return 4;
        c->WriteString("key");
        if (!c->ReadString(line, sizeString) || std::string(line) != "next") return 5;
        c->WriteString("last");
        // The end of input is a failure with its own error code, and the buffer is emptied, so the
        // earlier "next" cannot be taken for a new line.
        if (c->ReadString(line, sizeString) || c->Error() != errEndOfFile) return 6;
        if (line[0] != '\0') return 7;
        CConsole::DeleteInstance();
        return 0;
    });
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitFor("name?\r\n")) << child.Shown();
    child.Type("Ada Lovelace\r");
    ASSERT_TRUE(child.WaitFor("[Ada Lovelace]\r\n")) << child.Shown();
    // The terminal echoed the line as it was typed.
    EXPECT_NE(child.Shown().find("Ada Lovelace\n[Ada Lovelace]"), std::string::npos);
    child.Type("abcdef\r");
    ASSERT_TRUE(child.WaitFor("[abc]\r\n[def]\r\n")) << child.Shown();
    child.Type("k");
    ASSERT_TRUE(child.WaitFor("key\r\n")) << child.Shown();
    child.Type("next\r");
    ASSERT_TRUE(child.WaitFor("last\r\n")) << child.Shown();
    child.Type("\x04");  // the end-of-input key at the start of a line
    EXPECT_EQ(child.Finish(), 0) << child.Shown();
}

// Gives the body standard input holding the text and standard output into a pipe, in a
// child without a controlling terminal; answers the child's exit code and fills shown.
int RunWithoutTerminal(const std::string& input, const std::function<int()>& body,
                       std::string& shown) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return -1;
    // The whole input is written before a reader exists, so it must fit into the pipe's buffer or
    // this call would block.
    if (write(in[1], input.data(), input.size()) != ssize_t(input.size())) return -1;
    // Closed before the child starts, so that no process holds the writing end and the child
    // reaches the end of input after the text.
    close(in[1]);
    const int code = tltest::RunInChild([&] {
        // A new session has no controlling terminal, which leaves the console only the standard
        // handles.
        setsid();
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        return body();
    });
    close(in[0]);
    // The loop below ends when the pipe has no writer left, so the parent must give up its own
    // copy first. The output is read only after the child has ended and must fit into the pipe's
    // buffer.
    close(out[1]);
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) shown.append(buffer, size_t(n));
    close(out[0]);
    return code;
}

TEST(Console, WithoutATerminalUsesStandardInputAndOutput) {
    std::string shown;
    const int code = RunWithoutTerminal(
        "first line\r\nkx",
        [] {
            CConsole::CreateInstance();
            CConsole* c = CConsole::GetInstance();
            if (!c->FileIsOpen()) return 1;
            char line[sizeString];
            // Both bytes of the "\r\n" belong to the line end: neither is in the echoed text, and
            // the next character read is 'k'.
            if (!c->ReadString(line, sizeString)) return 2;
            c->Printf("echo:%s", line);
            // Piped bytes are data: nothing is discarded.
            c->FlushInput();
            if (!c->CharReady() || c->ReadChar(true) != 'K') return 3;
            // The last line counts as read even though the input stops without a line end; only
            // the next attempt reports the end.
            if (!c->ReadString(line, sizeString) || std::string(line) != "x") return 4;
            if (c->ReadString(line, sizeString) || c->Error() != errEndOfFile) return 5;
            // ReadChar returns kEndOfLine at the end of input too, so a caller has to look at
            // Error() to tell the two apart.
            if (c->ReadChar(false) != CFile::kEndOfLine || c->Error() != errEndOfFile) return 6;
            CConsole::DeleteInstance();
            return 0;
        },
        shown);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shown, "echo:first line\r\n");
}

TEST(Console, WithoutUsableHandlesStaysClosedAndFailsCleanly) {
    const int code = tltest::RunInChild([] {
        setsid();
        // Standard input open for writing only, standard output closed.
        const int writeOnly = open("/dev/null", O_WRONLY);
        dup2(writeOnly, STDIN_FILENO);
        // Closed after the open above, because open takes the lowest free descriptor and could
        // otherwise put /dev/null in the place of standard output.
        close(STDOUT_FILENO);
        // Creation succeeds even with nothing to read or write; FileIsOpen and the errFileOpen of
        // each later call carry the failure.
        if (!CConsole::CreateInstance()) return 1;
        CConsole* c = CConsole::GetInstance();
        if (c->FileIsOpen()) return 2;
        char line[sizeString];
        if (c->ReadString(line, sizeString) || c->Error() != errFileOpen) return 3;
        if (c->ReadChar(false) != CFile::kEndOfLine || c->Error() != errFileOpen) return 4;
        if (c->CharReady() || c->WriteString("x") || c->Error() != errFileOpen) return 5;
        if (c->WriteChar('x') || c->WriteSubStr("x") || c->Printf("%d", 1)) return 6;
        // Has no result to check; reaching the return below shows that it copes with a closed
        // console.
        c->FlushInput();
        CConsole::DeleteInstance();
        return 0;
    });
    EXPECT_EQ(code, 0);
}

}  // namespace

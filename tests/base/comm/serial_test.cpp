/*
 * Drives CSerial over real pseudo-terminals and checks it from outside: settings are read back
 * from the terminal, bytes are exchanged with the far end, and descriptors are counted. The
 * fixture gives each test a fresh pair and publishes its path in an environment variable, through
 * which OpenPort finds the device. The tests then open, configure, set time-outs and transfer, in
 * that order, and read Error() straight after the call it belongs to, since a later call replaces
 * the code. The last test makes single system calls fail, for conditions a pseudo-terminal does
 * not produce by itself.
 */
#include "base/comm/serial.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/syscallfault.h"

namespace {

constexpr const char* kName = "COM7";
constexpr const char* kVariable = "TOLVANE_SERIAL_COM7";

// The count includes the entries "." and ".." and the descriptor opendir itself holds, so only the
// difference between two calls means anything.
int32_t OpenDescriptors() {
    int32_t n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++n;
        closedir(dir);
    }
    return n;
}

// A pseudo-terminal pair whose terminal side is configured as the port COM7; the test plays
// the far end of the line on the other side.
class SerialLine : public ::testing::Test {
protected:
    void SetUp() override {
        char name[128] = {};
        ASSERT_EQ(openpty(&far_, &near_, name, nullptr, nullptr), 0);
        // The path differs from run to run, so the variable must be set before any OpenPort. near_
        // stays open beside the port: it keeps the terminal alive when the port closes, and Line()
        // reads through it.
        setenv(kVariable, name, 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process; a name left here would point later tests
        // at a terminal that is gone.
        unsetenv(kVariable);
        if (far_ >= 0) close(far_);
        if (near_ >= 0) close(near_);
    }

    // Reads through the fixture's own descriptor, so it shows what reached the terminal, not what
    // the port remembers having asked for.
    termios Line() const {
        termios t{};
        tcgetattr(near_, &t);
        return t;
    }
    void Send(char c) { ASSERT_EQ(write(far_, &c, 1), 1); }
    // The next byte the port sent, waiting up to ten seconds; -1 when none came.
    int32_t Received() {
        pollfd p{far_, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) return -1;
        // Unsigned, so that a received 0xFF comes back as 255 and is not mistaken for the -1 that
        // means no byte.
        unsigned char c = 0;
        return read(far_, &c, 1) == 1 ? c : -1;
    }

    int far_ = -1;
    int near_ = -1;
};

TEST_F(SerialLine, RoundTripWithSettingsAndReadTimeout) {
    TPtr<CSerial> port(new CSerial());
    ASSERT_TRUE(port->OpenPort(kName));
    EXPECT_EQ(port->DeviceName(), "//./COM7");
    ASSERT_TRUE(port->ConfigurePortA(19200, 8, 1, os::NOPARITY, os::TWOSTOPBITS));
    EXPECT_TRUE(port->LastResult());
    const termios t = Line();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    // The third argument, 1, turns input checking on by itself, even though no parity is chosen.
    EXPECT_TRUE(t.c_iflag & INPCK);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));

    // Only bit 0 of the parity check argument counts.
    ASSERT_TRUE(port->ConfigurePortA(9600, 8, 2, os::NOPARITY, os::ONESTOPBIT));
    // 2 is binary 10: bit 0 is clear, so the checking switched on by the first configuration goes
    // off again.
    EXPECT_FALSE(Line().c_iflag & INPCK);
    EXPECT_FALSE(Line().c_cflag & PARENB);

    ASSERT_TRUE(port->SetCommunicationTimeouts(0, 0, 50, 0, 1000));
    EXPECT_EQ(port->ReadChar(), '\0');  // the time-out passes with nothing on the line
    // ReadChar answers '\0' both for a time-out and for a received zero byte; only the error code
    // and the count tell them apart.
    EXPECT_EQ(port->Error(), errSerialTimeout);
    EXPECT_EQ(port->BytesRead(), 0u);
    EXPECT_EQ(port->GetBytesRead(), 0u);
    Send('A');
    Send('\0');
    // A byte with the high bit set shows that eight bits pass unstripped.
    Send('\xE9');
    EXPECT_EQ(port->ReadChar(), 'A');
    EXPECT_EQ(port->Error(), 0u);
    EXPECT_EQ(port->GetBytesRead(), 1u);
    // Starts at 7 so that the 0 expected below must have been stored by ReadByte.
    uint8_t byte = 7;
    EXPECT_TRUE(port->ReadByte(byte));
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(port->ReadChar(), '\xE9');
    EXPECT_TRUE(port->WriteChar('z'));
    EXPECT_TRUE(port->WriteByte(0xFF));
    EXPECT_EQ(Received(), 'z');
    EXPECT_EQ(Received(), 0xFF);
    // The count is that of the last write, not a running total: two bytes have gone out and it
    // reads 1.
    EXPECT_EQ(port->BytesWritten(), 1u);
    EXPECT_EQ(port->GetBytesWritten(), 1u);

    // Reading at once: the interval 0xFFFFFFFF with no totals answers without waiting.
    ASSERT_TRUE(port->SetCommunicationTimeouts(0xFFFFFFFF, 0, 0, 0, 0));
    EXPECT_FALSE(port->ReadByte(byte));
    EXPECT_EQ(port->Error(), errSerialTimeout);
    port->ClosePort();
    EXPECT_FALSE(port->WriteChar('x'));
    EXPECT_EQ(port->Error(), errSerialNoPort);
}

// A pseudo-terminal of a recent kernel keeps eight bits without parity whatever it is told,
// or refuses the change; the port then answers that it does not have the settings, as a device that
// cannot carry them must. Where the line keeps them, the port has them.
TEST_F(SerialLine, ByteSizeAndParityAreCheckedOnTheDevice) {
    struct Case {
        const char* name;
        uint8_t byteSize;
        uint8_t parity;
        tcflag_t flags;
    };
    const Case cases[] = {
        {"7 even", 7, os::EVENPARITY, CS7 | PARENB},
        {"7 odd", 7, os::ODDPARITY, CS7 | PARENB | PARODD},
        {"8 mark", 8, os::MARKPARITY, CS8 | PARENB | PARODD | CMSPAR},
        {"6 space", 6, os::SPACEPARITY, CS6 | PARENB | CMSPAR},
        {"5 none", 5, os::NOPARITY, CS5},
    };
    // Limits the comparison to size and parity, because c_cflag also holds unrelated bits such as
    // CSTOPB.
    const tcflag_t mask = CSIZE | PARENB | PARODD | CMSPAR;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        termios probe = Line();
        probe.c_cflag = (probe.c_cflag & ~mask) | c.flags;
        // tcsetattr reports success even when only some of the changes were made, so the flags are
        // read back before the line counts as keeping them.
        const bool kept =
            tcsetattr(near_, TCSANOW, &probe) == 0 && (Line().c_cflag & mask) == c.flags;
        TPtr<CSerial> port(new CSerial());
        ASSERT_TRUE(port->OpenPort(kName));
        EXPECT_EQ(port->ConfigurePortA(4800, c.byteSize, 0, c.parity, os::ONESTOPBIT), kept);
        if (kept) {
            EXPECT_EQ(Line().c_cflag & mask, c.flags);
            EXPECT_EQ(cfgetospeed(&probe), speed_t(B4800));
        } else {
            // The refused configuration has closed the port, so nothing can be written.
            EXPECT_FALSE(port->WriteChar('x'));
        }
    }
}

TEST_F(SerialLine, OpenRefusalsAndExclusiveUse) {
    struct Case {
        const char* name;
        bool opens;
        uint32_t error;
    };
    const Case cases[] = {
        {"", false, errSerialNoDevice},
        {"COM99", false, errSerialNoDevice},    // nothing configured for it
        {"../COM7", false, errSerialNoDevice},  // a name never becomes a path
        {"com7", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new port for each case starts without an earlier error, and its end releases the
        // device that "com7" opened; otherwise the exclusive open below would be refused.
        TPtr<CSerial> port(new CSerial());
        EXPECT_EQ(port->OpenPort(c.name), c.opens);
        EXPECT_EQ(port->Error(), c.error);
    }
    EXPECT_FALSE(TPtr<CSerial>(new CSerial())->OpenPort(nullptr));

    TPtr<CSerial> first(new CSerial());
    ASSERT_TRUE(first->OpenPort(kName));
    TPtr<CSerial> second(new CSerial());
    EXPECT_FALSE(second->OpenPort(kName));
    // The device exists but is taken, hence a different code from the unknown names above.
    EXPECT_EQ(second->Error(), errSerialOpen);
    first->ClosePort();
    EXPECT_TRUE(second->OpenPort(kName));
}

TEST_F(SerialLine, ReopeningAndDestroyingReleaseTheDevice) {
    const int32_t before = OpenDescriptors();
    {
        TPtr<CSerial> port(new CSerial());
        ASSERT_TRUE(port->OpenPort(kName));
        ASSERT_TRUE(port->OpenPort(kName));  // the first descriptor is let go, not leaked
        // Exactly one more than before: a port that kept its first descriptor across the second
        // OpenPort would show two.
        EXPECT_EQ(OpenDescriptors(), before + 1);
    }
    EXPECT_EQ(OpenDescriptors(), before);
    // Opening anew also shows that the exclusive hold ended with the destroyed port.
    TPtr<CSerial> again(new CSerial());
    EXPECT_TRUE(again->OpenPort(kName));
}

TEST_F(SerialLine, AFailedConfigurationClosesThePort) {
    struct Case {
        const char* name;
        uint32_t baud;
        uint8_t byteSize;
        uint8_t parity;
        uint8_t stopBits;
    };
    // Each row has one bad value among good ones. One and a half stop bits fail because termios
    // can express only one or two.
    const Case cases[] = {
        {"speed", 12345, 8, os::NOPARITY, os::ONESTOPBIT},
        {"byte size", 9600, 9, os::NOPARITY, os::ONESTOPBIT},
        {"parity", 9600, 8, 5, os::ONESTOPBIT},
        {"stop bits", 9600, 8, os::NOPARITY, os::ONE5STOPBITS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CSerial> port(new CSerial());
        ASSERT_TRUE(port->OpenPort(kName));
        EXPECT_FALSE(port->ConfigurePortA(c.baud, c.byteSize, 0, c.parity, c.stopBits));
        // Must be checked before the calls below, which replace this code with errSerialNoPort.
        EXPECT_EQ(port->Error(), errSerialSettings);
        EXPECT_FALSE(port->LastResult());
        EXPECT_EQ(port->ReadChar(), '\0');
        EXPECT_FALSE(port->WriteChar('y'));
        EXPECT_FALSE(port->SetCommunicationTimeouts(0, 0, 10, 0, 0));
        EXPECT_EQ(port->Error(), errSerialNoPort);
        // Valid settings do not bring a closed port back.
        EXPECT_FALSE(port->ConfigurePortA(9600, 8, 0, os::NOPARITY, os::ONESTOPBIT));
        EXPECT_EQ(port->Error(), errSerialNoPort);
    }
}

// The device failing under the port: each failure shows in the answer and the code, and a
// signal that cuts a wait short is no failure.
TEST_F(SerialLine, DeviceFailuresAreReported) {
    using os::Syscalls;
    using tltest::SyscallFault;
    struct Case {
        const char* name;
        std::function<bool(CSerial&)> call;  // swaps in its fault and meets it
        bool answer;
        uint32_t code;
        // Refused locks and settings leave no open port, while a failed read or write leaves it
        // usable.
        bool stillOpen;
    };
    const Case cases[] = {
        {"lock held elsewhere",
         [](CSerial& port) {
             // The fault is local to the lambda, so it is out of scope when the loop goes on to
             // write.
             SyscallFault<&Syscalls::flock> fault;
             fault.Fail(1, EWOULDBLOCK);
             return port.OpenPort(kName);
         },
         false, errSerialOpen, false},
        {"settings refused",
         [](CSerial& port) {
             SyscallFault<&Syscalls::tcsetattr> fault;
             fault.Fail(1, EIO);
             return port.ConfigurePortA(9600, 8, 0, os::NOPARITY, os::ONESTOPBIT);
         },
         false, errSerialSettings, false},
        {"read refused",
         [](CSerial& port) {
             SyscallFault<&Syscalls::read> fault;
             fault.Fail(1, EIO);
             uint8_t byte = 0;
             return port.ReadByte(byte);
         },
         false, errSerialIO, true},
        {"write refused",
         [](CSerial& port) {
             SyscallFault<&Syscalls::write> fault;
             fault.Fail(1, EIO);
             return port.WriteByte('w');
         },
         false, errSerialIO, true},
        {"wait interrupted",
         [](CSerial& port) {
             // The read has to go back to waiting after EINTR and still deliver the 'q' already on
             // the line, with no error left behind.
             SyscallFault<&Syscalls::poll> fault;
             fault.Fail(1, EINTR);
             uint8_t byte = 0;
             return port.ReadByte(byte) && byte == 'q';
         },
         true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CSerial> port(new CSerial());
        // This case opens the port itself, under its fault. It is picked out by its name, so
        // renaming the row means changing this string too.
        if (std::string(c.name) != "lock held elsewhere") {
            ASSERT_TRUE(port->OpenPort(kName));
            ASSERT_TRUE(port->ConfigurePortA(9600, 8, 0, os::NOPARITY, os::ONESTOPBIT));
            Send('q');
        }
        EXPECT_EQ(c.call(*port), c.answer);
        EXPECT_EQ(port->Error(), c.code);
        // An open port still writes; a closed one refuses with errSerialNoPort.
        EXPECT_EQ(port->WriteChar('z'), c.stillOpen);
        // Only the chosen branch is evaluated, so a closed port does not sit out the ten seconds
        // of Received(). For an open one the first byte to arrive must be 'z', which also shows
        // that the refused 'w' never went out.
        EXPECT_EQ(c.stillOpen ? Received() : int32_t(port->Error()),
                  c.stillOpen ? int32_t('z') : int32_t(errSerialNoPort));
        // Drops what a case left unread, such as the 'q' of the write case, so that it cannot pass
        // for the next case's data.
        tcflush(far_, TCIOFLUSH);
        tcflush(near_, TCIOFLUSH);
    }
}

}  // namespace

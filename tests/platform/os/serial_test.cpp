/*
 * Checks the serial layer from name lookup to byte transfer. Device names resolve through
 * environment variables, ports refuse anything that is not a terminal, and a pseudo-terminal
 * stands in for the hardware so that settings, time-outs and a hang-up can be tried without a
 * device. Each test drives its own port, and errors are read from the port right after the call
 * that failed.
 */
#include "platform/os/serial.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/scratch.h"

namespace {

TEST(Serial, PortNamesMapOnlyThroughTheirSetting) {
    setenv("TOLVANE_SERIAL_COM3", "/dev/ttyS2", 1);
    setenv("TOLVANE_SERIAL_EMPTY", "", 1);
    struct Case {
        const char* name;
        const char* path;  // null: no device
    };
    // A variable set to an empty text counts as no device, just like one that is not set, and the
    // lookup ignores the case of the name.
    const Case cases[] = {
        {"COM3", "/dev/ttyS2"},
        {"com3", "/dev/ttyS2"},
        {"COM4", nullptr},
        {"EMPTY", nullptr},
        {"", nullptr},
        {"COM3/..", nullptr},
        {"COM 3", nullptr},
        {"C_OM3", nullptr},
        {"A234567890123456789012345678901234", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> path = os::SerialDevicePath(c.name);
        // Both a missing result and a null path become "(none)", so one comparison covers either
        // outcome without touching a null pointer.
        EXPECT_EQ(path.value_or("(none)"), c.path ? c.path : "(none)");
    }
    EXPECT_FALSE(os::SerialDevicePath(nullptr));
    unsetenv("TOLVANE_SERIAL_COM3");
    unsetenv("TOLVANE_SERIAL_EMPTY");
}

TEST(Serial, OnlyTerminalsOpenAndAClosedPortRefusesWork) {
    tltest::ScratchDir dir;
    const std::string file = dir / "plain";
    tltest::WriteText(file, "data");
    os::SerialPort port;
    // The file exists and can be read, so the refusal comes from its not being a terminal.
    EXPECT_FALSE(port.Open(file.c_str()));
    EXPECT_EQ(port.Error(), ENOTTY);
    EXPECT_FALSE(port.Open((dir / "missing").c_str()));
    EXPECT_EQ(port.Error(), ENOENT);
    EXPECT_FALSE(port.IsOpen());

    os::SerialSettings settings;
    os::SerialTimeouts timeouts;
    uint8_t byte = 0;
    EXPECT_FALSE(port.ReadSettings(settings));
    EXPECT_FALSE(port.WriteSettings(settings));
    EXPECT_FALSE(port.ReadTimeouts(timeouts));
    EXPECT_FALSE(port.WriteTimeouts(timeouts));
    EXPECT_EQ(port.ReadByte(byte), -1);
    EXPECT_EQ(port.WriteByte(byte), -1);
    EXPECT_EQ(port.Error(), EBADF);
}

TEST(Serial, SettingsAndTimeoutsReadBackAndTheFarEndGoing) {
    int far = -1;
    int near = -1;
    char name[128] = {};
    // The port opens the near end a second time by its name; the test keeps its own descriptor to
    // it until the end.
    ASSERT_EQ(openpty(&far, &near, name, nullptr, nullptr), 0);
    os::SerialPort port;
    ASSERT_TRUE(port.Open(name));
    os::SerialSettings settings;
    settings.baudRate = 115200;
    settings.stopBits = os::TWOSTOPBITS;
    settings.parityCheck = true;
    settings.xonXoffOut = true;
    ASSERT_TRUE(port.WriteSettings(settings));
    os::SerialSettings back;
    ASSERT_TRUE(port.ReadSettings(back));
    EXPECT_EQ(back.baudRate, 115200u);
    // The byte size and parity were not assigned above, so these values come from the defaults of
    // the settings.
    EXPECT_EQ(back.byteSize, 8);
    EXPECT_EQ(back.parity, os::NOPARITY);
    EXPECT_EQ(back.stopBits, os::TWOSTOPBITS);
    EXPECT_TRUE(back.parityCheck);
    EXPECT_TRUE(back.xonXoffOut);
    EXPECT_FALSE(back.xonXoffIn);

    const os::SerialTimeouts timeouts{0xFFFFFFFF, 0xFFFFFFFF, 20, 0, 0};
    ASSERT_TRUE(port.WriteTimeouts(timeouts));
    os::SerialTimeouts readBack;
    ASSERT_TRUE(port.ReadTimeouts(readBack));
    EXPECT_EQ(readBack.readConstant, 20u);
    uint8_t byte = 0;
    // Nothing has been sent yet: 0 means the time ran out, 1 a byte was read and -1 a failure.
    EXPECT_EQ(port.ReadByte(byte), 0);
    ASSERT_EQ(write(far, "k", 1), 1);
    EXPECT_EQ(port.ReadByte(byte), 1);
    EXPECT_EQ(byte, 'k');

    // The far end going away is a failure, not a time-out.
    close(far);
    EXPECT_EQ(port.ReadByte(byte), -1);
    EXPECT_NE(port.Error(), 0);
    port.Close();
    close(near);
}

}  // namespace

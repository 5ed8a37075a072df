// A serial device: opened by a configured path for exclusive reading and writing, with line
// settings and time-outs of the original platform's meaning, and single-byte reads and writes
// that wait at most those time-outs.
//
// A port name such as "COM1" never becomes a path itself: the environment variable
// "TOLVANE_SERIAL_" followed by the name in upper case holds the device path (for example
// TOLVANE_SERIAL_COM1=/dev/ttyUSB0). A name without such a variable has no device.
//
// One thread at a time. Failures answer false (-1 from the byte calls) and keep the errno
// value in Error().
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace os {

// Parity codes, as scripts pass them.
constexpr uint8_t NOPARITY = 0;
constexpr uint8_t ODDPARITY = 1;
constexpr uint8_t EVENPARITY = 2;
constexpr uint8_t MARKPARITY = 3;
constexpr uint8_t SPACEPARITY = 4;
// Stop-bit codes; one and a half stop bits exist only on five-bit bytes and are refused.
constexpr uint8_t ONESTOPBIT = 0;
constexpr uint8_t ONE5STOPBITS = 1;
constexpr uint8_t TWOSTOPBITS = 2;

// The line settings that the device can carry. Bytes always pass untouched (binary).
struct SerialSettings {
    uint32_t baudRate = 0;
    uint8_t byteSize = 8;       // 5 to 8
    uint8_t parity = NOPARITY;  // generated on output
    uint8_t stopBits = ONESTOPBIT;
    bool parityCheck = false;  // input is checked: a byte with a parity error reads as 0
    bool ctsFlow = false;      // output waits for CTS; RTS follows the input
    bool xonXoffOut = false;   // output stops at XOFF
    bool xonXoffIn = false;    // XOFF sent when input backs up
};

// Milliseconds. A read of one byte waits multiplier + constant; with both 0 it waits without
// limit, unless the interval is 0xFFFFFFFF, which makes it answer at once. The interval
// 0xFFFFFFFF with the multiplier 0xFFFFFFFF waits the constant alone. A write of one byte
// waits its multiplier + constant, 0 meaning without limit.
struct SerialTimeouts {
    uint32_t readInterval = 0;
    uint32_t readMultiplier = 0;
    uint32_t readConstant = 0;
    uint32_t writeMultiplier = 0;
    uint32_t writeConstant = 0;
};

// The configured device path for a port name; none for an unknown or malformed name.
std::optional<std::string> SerialDevicePath(const char* name);

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort() { Close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for reading and writing, never as the controlling terminal, and takes
    // it for this handle alone: EBUSY when another handle holds it. A port already open is
    // closed first.
    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    bool ReadSettings(SerialSettings& settings);
    // EINVAL for a speed, byte size, parity or stop-bit code the device cannot take, or when
    // the device did not take all of the settings.
    bool WriteSettings(const SerialSettings& settings);
    bool ReadTimeouts(SerialTimeouts& timeouts);
    bool WriteTimeouts(const SerialTimeouts& timeouts);

    // 1 when a byte was read, 0 when the time-out passed first, -1 on failure.
    int32_t ReadByte(uint8_t& byte);
    // 1 when the byte was written, 0 when the time-out passed first, -1 on failure.
    int32_t WriteByte(uint8_t byte);

    int32_t Error() const { return error_; }

private:
    bool fail(int32_t error);
    bool closed();
    int32_t failed(int32_t error);

    int32_t fd_ = -1;
    SerialTimeouts timeouts_;
    int32_t error_ = 0;
};

}  // namespace os

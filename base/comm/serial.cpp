#include "base/comm/serial.h"

#include "base/core/strings.h"

CSerial::CSerial() { SetTypeCode(kType); }

// The original left the port open here, leaking the device until the process ended.
CSerial::~CSerial() = default;

bool CSerial::OpenPort(const char* name) {
    SetError(0);
    if (StrEmpty(name)) return Fail(errSerialNoDevice);
    deviceName_ = std::string("//./") + name;
    // Opening again lets go of the device held before instead of leaking it.
    port_.Close();
    const std::optional<std::string> path = os::SerialDevicePath(name);
    if (!path) return Fail(errSerialNoDevice);
    return port_.Open(path->c_str()) || Fail(errSerialOpen);
}

void CSerial::ClosePort() { port_.Close(); }

bool CSerial::ConfigurePortA(uint32_t baudRate, uint8_t byteSize, uint32_t parityCheck,
                             uint8_t parity, uint8_t stopBits) {
    SetError(0);
    os::SerialSettings settings;
    lastResult_ = port_.ReadSettings(settings);
    if (lastResult_) {
        settings.baudRate = baudRate;
        settings.byteSize = byteSize;
        settings.parity = parity;
        settings.stopBits = stopBits;
        settings.parityCheck = (parityCheck & 1) != 0;
        settings.ctsFlow = false;
        settings.xonXoffOut = false;
        settings.xonXoffIn = false;
        lastResult_ = port_.WriteSettings(settings);
    }
    if (lastResult_) return true;
    const uint32_t code = port_.IsOpen() ? errSerialSettings : errSerialNoPort;
    port_.Close();
    return Fail(code);
}

bool CSerial::SetCommunicationTimeouts(uint32_t readInterval, uint32_t readMultiplier,
                                       uint32_t readConstant, uint32_t writeMultiplier,
                                       uint32_t writeConstant) {
    SetError(0);
    os::SerialTimeouts timeouts;
    lastResult_ = port_.ReadTimeouts(timeouts);
    if (!lastResult_) return Fail(port_.IsOpen() ? errSerialSettings : errSerialNoPort);
    timeouts = {readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant};
    lastResult_ = port_.WriteTimeouts(timeouts);
    if (lastResult_) return true;
    port_.Close();
    return Fail(errSerialSettings);
}

// The code for a byte call's answer: 1 moved the byte, 0 the time-out passed, -1 failed.
uint32_t CSerial::byteFailure(int32_t answer) const {
    if (!port_.IsOpen()) return errSerialNoPort;
    return answer == 0 ? errSerialTimeout : errSerialIO;
}

bool CSerial::ReadByte(uint8_t& byte) {
    SetError(0);
    byte = 0;
    uint8_t got = 0;
    const int32_t n = port_.ReadByte(got);
    bytesRead_ = n == 1 ? 1 : 0;
    if (n != 1) return Fail(byteFailure(n));
    byte = got;
    return true;
}

char CSerial::ReadChar() {
    uint8_t byte = 0;
    return ReadByte(byte) ? char(byte) : '\0';
}

// A write that the time-out cut off moved nothing, so it answers false, although the count
// alone never decided the original's answer.
bool CSerial::WriteByte(uint8_t byte) {
    SetError(0);
    const int32_t n = port_.WriteByte(byte);
    bytesWritten_ = n == 1 ? 1 : 0;
    return n == 1 || Fail(byteFailure(n));
}

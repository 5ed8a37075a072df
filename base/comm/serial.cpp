#include "base/comm/serial.h"

#include "base/core/strings.h"

CSerial::CSerial() { SetTypeCode(kType); }

// The original left the port open here, leaking the device until the process ended.
CSerial::~CSerial() = default;

bool CSerial::OpenPort(const char* name) {
    if (StrEmpty(name)) return false;
    deviceName_ = std::string("//./") + name;
    // Opening again lets go of the device held before instead of leaking it.
    port_.Close();
    const std::optional<std::string> path = os::SerialDevicePath(name);
    if (!path) {
        SetError(errSerialNoDevice);
        return false;
    }
    if (!port_.Open(path->c_str())) {
        SetError(errSerialOpen);
        return false;
    }
    return true;
}

void CSerial::ClosePort() { port_.Close(); }

bool CSerial::ConfigurePortA(uint32_t baudRate, uint8_t byteSize, uint32_t parityCheck,
                             uint8_t parity, uint8_t stopBits) {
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
    if (!lastResult_) port_.Close();
    return lastResult_;
}

bool CSerial::SetCommunicationTimeouts(uint32_t readInterval, uint32_t readMultiplier,
                                       uint32_t readConstant, uint32_t writeMultiplier,
                                       uint32_t writeConstant) {
    os::SerialTimeouts timeouts;
    lastResult_ = port_.ReadTimeouts(timeouts);
    if (!lastResult_) return false;
    timeouts = {readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant};
    lastResult_ = port_.WriteTimeouts(timeouts);
    if (!lastResult_) port_.Close();
    return lastResult_;
}

bool CSerial::ReadByte(uint8_t& byte) {
    byte = 0;
    uint8_t got = 0;
    const int32_t n = port_.ReadByte(got);
    bytesRead_ = n == 1 ? 1 : 0;
    if (n != 1) return false;
    byte = got;
    return true;
}

char CSerial::ReadChar() {
    uint8_t byte = 0;
    return ReadByte(byte) ? char(byte) : '\0';
}

bool CSerial::WriteByte(uint8_t byte) {
    const int32_t n = port_.WriteByte(byte);
    bytesWritten_ = n == 1 ? 1 : 0;
    return n == 1;
}

// CSerial: a serial port for scripts: opened by name, given its line settings and time-outs,
// then read and written one byte at a time, every call waiting for its device operation to
// finish or time out.
//
// Failures answer false (0 from ReadChar) with an errSerial... code in Error(); a failed
// configuration step closes the port. Opening again closes the port held before, and so does
// the destructor.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/atom.h"
#include "platform/os/serial.h"

class CSerial : public CAtom {
public:
    using TBase = CAtom;
    static constexpr int16_t kType = iSerial;
    static constexpr const char* kTypeName = "Serial";
    int16_t Ima() const override { return kType; }
    bool Isa(int16_t code) const override { return code == kType || CAtom::Isa(code); }

    CSerial();
    ~CSerial() override;

    // A name such as COM1; a null or empty name answers false without touching a device.
    bool OpenPort(const char* name);
    void ClosePort();
    // "//./" and the name given to the last OpenPort; empty before the first.
    std::string DeviceName() const { return deviceName_; }

    // Baud rate, byte size (5 to 8), parity checking (bit 0 only), parity and stop-bit codes
    // (os::NOPARITY..., os::ONESTOPBIT...); true when the port now has them.
    bool ConfigurePortA(uint32_t baudRate, uint8_t byteSize, uint32_t parityCheck, uint8_t parity,
                        uint8_t stopBits);
    // In milliseconds, as os::SerialTimeouts describes them; true when the port has them.
    bool SetCommunicationTimeouts(uint32_t readInterval, uint32_t readMultiplier,
                                  uint32_t readConstant, uint32_t writeMultiplier,
                                  uint32_t writeConstant);

    // True when exactly one byte was read; the byte is 0 otherwise, and errSerialTimeout tells
    // a time-out from a failure.
    bool ReadByte(uint8_t& byte);
    // The byte read, or 0 when none was.
    char ReadChar();
    bool WriteByte(uint8_t byte);
    bool WriteChar(char c) { return WriteByte(uint8_t(c)); }

    // The result of the last settings or time-outs call on the device.
    bool LastResult() const { return lastResult_; }
    uint32_t BytesRead() const { return bytesRead_; }
    uint32_t BytesWritten() const { return bytesWritten_; }
    uint32_t GetBytesRead() const { return BytesRead(); }
    uint32_t GetBytesWritten() const { return BytesWritten(); }

private:
    uint32_t byteFailure(int32_t answer) const;

    std::string deviceName_;
    os::SerialPort port_;
    bool lastResult_ = false;
    uint32_t bytesRead_ = 0;
    uint32_t bytesWritten_ = 0;
};

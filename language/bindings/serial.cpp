// Module "CSERIAL": a serial port, a byte at a time.
#include <cstdint>

#include "base/comm/serial.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using SerialBind = Bind<CSerial>;

// ConfigurePortA(baud, byte size, parity check, parity, stop bits): the three byte values come
// as texts whose first character's code is the value.
bool serialConfigurePort(CSerial& serial, uint32_t baudRate, const char* byteSize,
                         uint32_t parityCheck, const char* parity, const char* stopBits) {
    const auto code = [](const char* text) { return uint8_t(text[0]); };
    return serial.ConfigurePortA(baudRate, code(byteSize), parityCheck, code(parity),
                                 code(stopBits));
}

const aSlot kSerialSlots[] = {
    SerialBind::New<>(),
    SerialBind::Fn<&CSerial::OpenPort>("OpenPort"),
    SerialBind::Fn<&CSerial::ClosePort>("ClosePort"),
    SerialBind::Fn<&CSerial::SetCommunicationTimeouts>("SetCommunicationTimeouts"),
    SerialBind::Via<&serialConfigurePort>("ConfigurePortA"),
    SerialBind::Fn<&CSerial::ReadChar>("ReadChar"),
    SerialBind::Fn<&CSerial::WriteChar>("WriteChar"),
    SerialBind::Fn<&CSerial::GetBytesRead>("GetBytesRead"),
    SerialBind::Fn<&CSerial::GetBytesWritten>("GetBytesWritten"),
};

}  // namespace

const aTable kSerialTable = SerialBind::Table(kSerialSlots);

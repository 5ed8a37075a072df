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
int32_t serialConfigurePort(aVar*& sp) {
    const auto code = [](const std::unique_ptr<char[]>& text) { return uint8_t(text[0]); };
    const std::unique_ptr<char[]> stopBits = popStr(sp);
    const std::unique_ptr<char[]> parity = popStr(sp);
    const uint32_t parityCheck = uint32_t(popInt(sp));
    const std::unique_ptr<char[]> byteSize = popStr(sp);
    const uint32_t baudRate = uint32_t(popInt(sp));
    anObject self;
    CSerial* serial = nullptr;
    if (const int32_t answer = popReceiver(sp, self, serial)) return answer;
    pushBool(sp, serial->ConfigurePortA(baudRate, code(byteSize), parityCheck, code(parity),
                                        code(stopBits)));
    return 0;
}

const aSlot kSerialSlots[] = {
    SerialBind::New<>(),
    SerialBind::Fn<&CSerial::OpenPort>("OpenPort"),
    SerialBind::Fn<&CSerial::ClosePort>("ClosePort"),
    SerialBind::Fn<&CSerial::SetCommunicationTimeouts>("SetCommunicationTimeouts"),
    SerialBind::Own<Ret<bool>, Arg<uint32_t>, Arg<char*>, Arg<uint32_t>, Arg<char*>, Arg<char*>>(
        serialConfigurePort, "ConfigurePortA"),
    SerialBind::Fn<&CSerial::ReadChar>("ReadChar"),
    SerialBind::Fn<&CSerial::WriteChar>("WriteChar"),
    SerialBind::Fn<&CSerial::GetBytesRead>("GetBytesRead"),
    SerialBind::Fn<&CSerial::GetBytesWritten>("GetBytesWritten"),
};

}  // namespace

const aTable kSerialTable = SerialBind::Table(kSerialSlots);

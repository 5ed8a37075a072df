// Module "CCONSOLE": the process's console, CConsole. It has no constructor: scripts reach the
// one console through a global the host registers.
#include "base/core/console.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using BConsole = Bind<CConsole>;

// The text is the member's line buffer of the given length; the line goes with it. A length
// without room for a character reads nothing.
int32_t ConsoleReadLine(aVar*& sp) {
    Arg<int32_t> length;
    anOutBuffer line;
    length.Pop(sp);
    line.Pop(sp);
    anObject self;
    CConsole* console = nullptr;
    if (const int32_t answer = popReceiver<CConsole>(sp, self, console)) return answer;
    const uint32_t room = anOutBuffer::Room(length.Get());
    pushBool(sp, room > 1 && console->ReadString(line.Get(room), room));
    return 0;
}

const aSlot kConsoleSlots[] = {
    BConsole::Ima(),
    BConsole::IAm(),
    BConsole::Isa(),
    BConsole::Fn<&CConsole::OpenInput>("OpenInput"),
    BConsole::Fn<&CConsole::OpenOutput>("OpenOutput"),
    BConsole::Fn<&CConsole::OpenAppend>("OpenAppend"),
    BConsole::Fn<&CConsole::OpenUpdate>("OpenUpdate"),
    BConsole::Fn<&CConsole::Close>("Close"),
    BConsole::Fn<&CConsole::FlushInput>("FlushInput"),
    BConsole::Fn<&CConsole::CharReady>("CharReady"),
    BConsole::Fn<&CConsole::ReadChar>("ReadChar"),
    BConsole::Own<Ret<bool>, anOutBuffer, Arg<int32_t>>(ConsoleReadLine, "ReadString"),
    BConsole::Fn<&CFile::WriteChar>("WriteChar"),
    BConsole::Fn<&CFile::WriteString>("WriteString"),
    BConsole::Fn<&CFile::WriteSubStr>("WriteSubStr"),
};

}  // namespace

const aTable kConsoleTable = BConsole::Table(kConsoleSlots);

// Module "CCLIPBOARD": the text clipboard, CClipboard. It has no constructor: scripts reach the
// clipboard through the system object.
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/editing/caret.h"

using namespace binding;

namespace {

using ClipboardBind = Bind<CClipboard>;

const aSlot kClipboardSlots[] = {
    ClipboardBind::Ima(),
    ClipboardBind::IAm(),
    ClipboardBind::Isa(),
    ClipboardBind::Proc<&CClipboard::ClearClipboard>("ClearClipboard"),
    ClipboardBind::Fn<&CClipboard::ClipboardEmpty>("ClipboardEmpty"),
    ClipboardBind::Fn<Pick<bool(const char*)>(&CClipboard::PutClipboard)>("PutClipboard"),
    ClipboardBind::Fn<Pick<bool(TPtr<CBlock>)>(&CClipboard::PutClipboard)>("PutClipboard"),
    ClipboardBind::Fn<Pick<bool(TPtr<CStrList>)>(&CClipboard::PutClipboard)>("PutClipboard"),
    ClipboardBind::Fn<&CClipboard::GetClipboard>("GetClipboard"),
};

}  // namespace

const aTable kClipboardTable = ClipboardBind::Table(kClipboardSlots);

// Module "CXTEXT": the template processor, CXText.
#include "base/xtext/xtext.h"
#include "base/core/block.h"
#include "base/core/file.h"
#include "base/core/strlist.h"
#include "base/core/var.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using XTextBind = Bind<CXText>;

// The four constructors differ in where the template comes from: a C string, a file, a block or a
// string list. Each takes the variable table second. ClearOutput is bound with Proc, so the script
// gets no answer from it.
const aSlot kXTextSlots[] = {
    XTextBind::New<const char*, TPtr<CVars>>(),
    XTextBind::New<TPtr<CFile>, TPtr<CVars>>(),
    XTextBind::New<TPtr<CBlock>, TPtr<CVars>>(),
    XTextBind::New<TPtr<CStrList>, TPtr<CVars>>(),
    XTextBind::Ima(),
    XTextBind::IAm(),
    XTextBind::Isa(),
    XTextBind::Fn<&CXText::Evaluate>("Evaluate"),
    XTextBind::Fn<&CXText::GetOutput>("GetOutput"),
    XTextBind::Fn<&CXText::Output>("Output"),
    XTextBind::Proc<&CXText::ClearOutput>("ClearOutput"),
};

}  // namespace

const aTable kXTextTable = XTextBind::Table(kXTextSlots);

// Module "CTEXT": a text node, CText.
#include "base/dom/chardata.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using TextBind = Bind<CText>;

// There is no constructor row, so this table gives scripts no way to make a text node directly.
// The bare member pointers compile only while each name has a single overload in CText.
const aSlot kTextSlots[] = {
    TextBind::Ima(),
    TextBind::IAm(),
    TextBind::Isa(),
    TextBind::Fn<&CText::CloneNode>("CloneNode"),
    TextBind::Fn<&CText::SplitText>("SplitText"),
    TextBind::Fn<&CText::IsElementContentWhitespace>("IsElementContentWhitespace"),
    TextBind::Fn<&CText::WholeText>("WholeText"),
    TextBind::Fn<&CText::ReplaceWholeText>("ReplaceWholeText"),
};

}  // namespace

const aTable kTextTable = TextBind::Table(kTextSlots);

// Module "CNODEINFO": the description of a tree node being painted, CNodeInfo, which a script
// may change before the tree window paints with it.
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/system.h"

using namespace binding;

namespace {

using NodeInfoBind = Bind<CNodeInfo>;

// Each property has two rows under one name: a setter that takes the value and a const getter
// without arguments, so Text("x") changes the text and Text() answers it. The signature given to
// Pick has to match the member exactly, const included, or no overload is found. The three image
// numbers are int16_t in both directions, while Render takes and gives a uint32_t; changing a
// member's type means changing both of its rows.
const aSlot kNodeInfoSlots[] = {
    NodeInfoBind::New<>(),
    NodeInfoBind::Ima(),
    NodeInfoBind::IAm(),
    NodeInfoBind::Isa(),
    NodeInfoBind::Fn<Pick<void(const char*)>(&CNodeInfo::Text)>("Text"),
    NodeInfoBind::Fn<Pick<std::string() const>(&CNodeInfo::Text)>("Text"),
    NodeInfoBind::Fn<Pick<void(uint32_t)>(&CNodeInfo::Render)>("Render"),
    NodeInfoBind::Fn<Pick<uint32_t() const>(&CNodeInfo::Render)>("Render"),
    NodeInfoBind::Fn<Pick<void(int16_t)>(&CNodeInfo::StatusImage)>("StatusImage"),
    NodeInfoBind::Fn<Pick<int16_t() const>(&CNodeInfo::StatusImage)>("StatusImage"),
    NodeInfoBind::Fn<Pick<void(int16_t)>(&CNodeInfo::NormalImage)>("NormalImage"),
    NodeInfoBind::Fn<Pick<int16_t() const>(&CNodeInfo::NormalImage)>("NormalImage"),
    NodeInfoBind::Fn<Pick<void(int16_t)>(&CNodeInfo::SelectImage)>("SelectImage"),
    NodeInfoBind::Fn<Pick<int16_t() const>(&CNodeInfo::SelectImage)>("SelectImage"),
    NodeInfoBind::Fn<Pick<void(CTree*)>(&CNodeInfo::Node)>("Node"),
    NodeInfoBind::Fn<Pick<CTree*() const>(&CNodeInfo::Node)>("Node"),
};

}  // namespace

// Takes in the setter and getter rows together.
const aTable kNodeInfoTable = NodeInfoBind::Table(kNodeInfoSlots);

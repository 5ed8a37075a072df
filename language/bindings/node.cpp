// Module "CNODE": what every DOM node does, CNode.
#include "base/core/block.h"
#include "base/core/file.h"
#include "base/core/strlist.h"
#include "base/dom/document.h"
#include "base/dom/namednodemap.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using NodeBind = Bind<CNode>;

// There is no constructor row, so this module gives scripts no way to make a bare node. Several
// rows share a name and differ by parameters, and Pick selects the C++ overload for each:
// NodeValue() reads an optional text, NodeValue("x") sets it, and as a Proc it drops the member's
// bool. ReadOnly likewise reads without an argument and sets with a bool. SaveEx has three rows,
// told apart only by the target's class: CFile, CBlock or CStrList. The two Static rows bind
// functions that work without a node.
const aSlot kNodeSlots[] = {
    NodeBind::Ima(),
    NodeBind::IAm(),
    NodeBind::Isa(),
    NodeBind::Fn<&CNode::NodeName>("NodeName"),
    NodeBind::Fn<Pick<std::optional<std::string>()>(&CNode::NodeValue)>("NodeValue"),
    NodeBind::Proc<Pick<bool(const char*)>(&CNode::NodeValue)>("NodeValue"),
    NodeBind::Fn<&CNode::NodeType>("NodeType"),
    NodeBind::Fn<&CNode::ParentNode>("ParentNode"),
    NodeBind::Fn<&CNode::ChildNodes>("ChildNodes"),
    NodeBind::Fn<&CNode::FirstChild>("FirstChild"),
    NodeBind::Fn<&CNode::LastChild>("LastChild"),
    NodeBind::Fn<&CNode::PreviousSibling>("PreviousSibling"),
    NodeBind::Fn<&CNode::NextSibling>("NextSibling"),
    NodeBind::Fn<&CNode::Attributes>("Attributes"),
    NodeBind::Fn<&CNode::OwnerDocument>("OwnerDocument"),
    NodeBind::Fn<&CNode::Length>("Length"),
    NodeBind::Fn<&CNode::InsertBefore>("InsertBefore"),
    NodeBind::Fn<&CNode::ReplaceChild>("ReplaceChild"),
    NodeBind::Fn<&CNode::RemoveChild>("RemoveChild"),
    NodeBind::Fn<&CNode::AppendChild>("AppendChild"),
    NodeBind::Fn<&CNode::HasChildNodes>("HasChildNodes"),
    NodeBind::Fn<&CNode::CloneNode>("CloneNode"),
    NodeBind::Fn<&CNode::Normalize>("Normalize"),
    NodeBind::Fn<&CNode::IsSupported>("IsSupported"),
    NodeBind::Fn<&CNode::NamespaceURI>("NamespaceURI"),
    NodeBind::Fn<&CNode::Prefix>("Prefix"),
    NodeBind::Fn<&CNode::LocalName>("LocalName"),
    NodeBind::Fn<&CNode::Equals>("Equals"),
    NodeBind::Fn<Pick<bool() const>(&CNode::ReadOnly)>("ReadOnly"),
    NodeBind::Fn<Pick<void(bool)>(&CNode::ReadOnly)>("ReadOnly"),
    NodeBind::Fn<&CNode::AddEventListener>("AddEventListener"),
    NodeBind::Fn<&CNode::RemoveEventListener>("RemoveEventListener"),
    NodeBind::Fn<&CNode::DispatchEvent>("DispatchEvent"),
    NodeBind::Fn<Pick<bool(TPtr<CFile>)>(&CNode::SaveEx)>("SaveEx"),
    NodeBind::Fn<&CNode::Save>("Save"),
    NodeBind::Fn<Pick<bool(TPtr<CBlock>)>(&CNode::SaveEx)>("SaveEx"),
    NodeBind::Fn<Pick<bool(TPtr<CStrList>)>(&CNode::SaveEx)>("SaveEx"),
    NodeBind::Static<&CNode::invalidChar>("invalidChar"),
    NodeBind::Static<&CNode::malformedQName>("malformedQName"),
};

}  // namespace

// Defined after the slots it is built from. Another file can refer to it only through an extern
// declaration, since a const is otherwise local to its file.
const aTable kNodeTable = NodeBind::Table(kNodeSlots);

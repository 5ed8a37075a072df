// Module "CELEMENT": an element with its attributes, CElement.
#include "base/dom/attr.h"
#include "base/dom/element.h"
#include "base/dom/nodelist.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using ElementBind = Bind<CElement>;

// Publishes CElement to scripts as a list of slots, which the table at the end hands on under one
// name. Each member slot pairs a member pointer with the name given as text. The compiler checks
// the pointer but not the text, so renaming a member in C++ leaves the script's name as it was,
// and a misspelt text still builds. There is no New or Make slot, so this table offers scripts no
// way to construct an element.
const aSlot kElementSlots[] = {
    ElementBind::Ima(),
    ElementBind::IAm(),
    ElementBind::Isa(),
    ElementBind::Fn<&CElement::CloneNode>("CloneNode"),
    ElementBind::Fn<&CElement::Equals>("Equals"),
    ElementBind::Fn<&CElement::TagName>("TagName"),
    ElementBind::Fn<&CElement::GetAttribute>("GetAttribute"),
    ElementBind::Proc<&CElement::SetAttribute>("SetAttribute"),
    ElementBind::Proc<&CElement::RemoveAttribute>("RemoveAttribute"),
    ElementBind::Fn<&CElement::GetAttributeNodeByNdx>("GetAttributeNodeByNdx"),
    ElementBind::Fn<&CElement::GetAttributeNode>("GetAttributeNode"),
    ElementBind::Fn<&CElement::SetAttributeNode>("SetAttributeNode"),
    ElementBind::Fn<&CElement::RemoveAttributeNode>("RemoveAttributeNode"),
    ElementBind::Fn<&CElement::GetElementsByTagName>("GetElementsByTagName"),
    ElementBind::Fn<&CElement::GetAttributeNS>("GetAttributeNS"),
    ElementBind::Proc<&CElement::SetAttributeNS>("SetAttributeNS"),
    ElementBind::Proc<&CElement::RemoveAttributeNS>("RemoveAttributeNS"),
    ElementBind::Fn<&CElement::GetAttributeNodeNS>("GetAttributeNodeNS"),
    ElementBind::Fn<&CElement::SetAttributeNodeNS>("SetAttributeNodeNS"),
    ElementBind::Fn<&CElement::GetElementsByTagNameNS>("GetElementsByTagNameNS"),
    ElementBind::Fn<&CElement::HasAttribute>("HasAttribute"),
    ElementBind::Fn<&CElement::HasAttributeNS>("HasAttributeNS"),
    ElementBind::Proc<&CElement::SetIdAttribute>("SetIdAttribute"),
    ElementBind::Proc<&CElement::SetIdAttributeNS>("SetIdAttributeNS"),
    ElementBind::Proc<&CElement::SetIdAttributeNode>("SetIdAttributeNode"),
};

}  // namespace

// Defined after the slots it is built from, and outside the unnamed namespace, since a name inside
// that could not be reached from other sources.
const aTable kElementTable = ElementBind::Table(kElementSlots);

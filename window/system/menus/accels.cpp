/*
 * Turns a key press into the command bound to it. KeyText writes the event's modifiers and key in
 * the same form as an accelerator's stored text, and GetCommand looks that text up in the list and
 * rewrites the event with what it finds. AccelInsert stores copies, so an entry in the table is
 * switched on or off by its position through SetEnabled.
 */
#include "window/system/menus/accels.h"

#include "base/core/assert.h"
#include "base/core/strings.h"
#include "window/system/events/event.h"
#include "window/system/events/receiver.h"

namespace {

std::string upperCased(const char* text) {
    std::string upper(text ? text : "");
    for (char& c : upper) c = AsciiUpper(c);
    return upper;
}

}  // namespace

CAccelerator::CAccelerator(CReceiver* receiver, uint32_t command, const char* text, uintptr_t arg,
                           EnableFlag enable)
    : CCommand(receiver, command, arg, enable), text_(upperCased(text)) {
    SetTypeCode(kType);
    TL_ASSERT_AS(!text_.empty(), "!StrEmpty(_accel)");
}

CAccelerator::CAccelerator(uint32_t command, const char* text, uintptr_t arg, EnableFlag enable)
    : CAccelerator(nullptr, command, text, arg, enable) {}

CAccelerator::CAccelerator(TPtr<CAccelerator> other)
    : CCommand(TPtr<CCommand>(other.Ptr())), text_(other->text_) {
    SetTypeCode(kType);
}

bool CAccelerator::match(void* key) { return key && text_ == static_cast<const char*>(key); }

uint32_t CAccelerator::GetCommand() const {
    return GetEnable() == efEnabled ? CCommand::GetCommand() : 0;
}

bool CAccels::AccelInsert(TPtr<CAccelerator> accelerator, AtWhere where) {
    if (!accelerator) return false;
    return Insert(TPtr<CAccelerator>(new CAccelerator(accelerator)), where);
}

bool CAccels::SetEnabled(int16_t position, EnableFlag enable) {
    TPtr<CItem> item = position > 0 ? Item(position) : TPtr<CItem>();
    if (!item) return false;
    TL_ASSERT_AS(item->Isa(iAccelerator), "accels: Isa(iAccelerator)");
    static_cast<CAccelerator*>(item.Ptr())->SetEnable(enable);
    return true;
}

std::string CAccels::KeyText(const CEvent& event) {
    // A key of 0 or above 0xFF has no one-byte character; the empty text makes GetCommand answer
    // false before any lookup.
    if (event.Key() == 0 || event.Key() > 0xFF) return std::string();
    std::string text;
    // The order is fixed: Shift+Ctrl+s gives "$^S", which an accelerator stored as "^$S" does not
    // match.
    if (event.IsShift()) text += '$';
    if (event.IsAlt()) text += '&';
    if (event.IsCtrl()) text += '^';
    text += AsciiUpper(char(event.Key()));
    return text;
}

bool CAccels::GetCommand(CEvent* event) {
    const std::string text = KeyText(*event);
    if (text.empty() || !FindFirst(const_cast<char*>(text.c_str()))) return false;
    TL_ASSERT_AS(Item()->Isa(iAccelerator), "accels: Isa(iAccelerator)");
    const CAccelerator* accelerator = static_cast<CAccelerator*>(Item().Ptr());
    // The event is rewritten before the answer is known: a disabled accelerator leaves code 0 in
    // it and answers false.
    event->SetWindow(uintptr_t(accelerator->GetReceiver()));
    event->SetReceiver(accelerator->GetReceiver());
    accelerator->PassArg(*event);
    event->SetWhat(accelerator->GetCommand());
    return event->What() != 0;
}

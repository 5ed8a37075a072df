// Module "CTRANSLATE": the editors' key bindings, CTranslate.
//
// The two procedures that translate in place write into the script's text up to a size the
// script gives: the member gets a buffer of that size (anOutBuffer), and what it writes goes
// with the buffer; the script gets the result code alone.
#include <algorithm>
#include <optional>
#include <string>

#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/graphics/keys.h"

using namespace binding;

namespace {

using TranslateBind = Bind<CTranslate>;

// The keys are the table's own: the script gets a copy, or a null text when none is bound.
std::optional<std::string> translateKeysOf(CTranslate& translate, const char* command) {
    const char* keys = translate.GetTranslate(command);
    if (!keys) return std::nullopt;
    return std::string(keys);
}

// Whether the keys can be encoded; the encoded form stays with the binding.
bool translateEncode(CTranslate&, const char* keys) {
    std::string encoded(keys);
    return CTranslate::EncodeKeys(encoded);
}

// The text and the size the script gives, then the receiver, popped; the member's buffer is
// at least `least` bytes, and the member is told the size of its buffer.
template <int16_t (CTranslate::*Member)(char*, int16_t), uint32_t least>
int32_t TranslateInPlace(aVar*& sp) {
    Arg<int16_t> size;
    anOutBuffer text;
    size.Pop(sp);
    text.Pop(sp);
    anObject self;
    CTranslate* translate = nullptr;
    if (const int32_t answer = popReceiver<CTranslate>(sp, self, translate)) return answer;
    const uint32_t room = std::max(anOutBuffer::Room(size.Get()), least);
    pushInt(sp, (translate->*Member)(text.Get(room), int16_t(room)));
    return 0;
}

// A found command is copied over the keys, and the member stops the process when the size it
// is told has no room for it: the buffer holds the longest command at the least.
constexpr uint32_t kCommandRoom = CTranslate::maxBytes + 1;

const aSlot kTranslateSlots[] = {
    TranslateBind::New<>(),
    TranslateBind::Ima(),
    TranslateBind::IAm(),
    TranslateBind::Isa(),
    TranslateBind::Proc<&CTranslate::ClearTranslate>("ClearTranslate"),
    TranslateBind::Proc<&CTranslate::ResetTranslate>("ResetTranslate"),
    TranslateBind::Fn<Pick<int16_t(const char*, NavType)>(&CTranslate::SetTranslateInput)>(
        "SetTranslateInput"),
    TranslateBind::Fn<Pick<int16_t(char, NavType)>(&CTranslate::SetTranslateInput)>(
        "SetTranslateInput"),
    TranslateBind::Fn<Pick<int16_t(char, char, NavType)>(&CTranslate::SetTranslateInput)>(
        "SetTranslateInput"),
    TranslateBind::Fn<Pick<bool(const char*, int16_t)>(&CTranslate::SetTranslateOutput)>(
        "SetTranslateOutput"),
    TranslateBind::Fn<Pick<bool(char, int16_t)>(&CTranslate::SetTranslateOutput)>(
        "SetTranslateOutput"),
    TranslateBind::Fn<Pick<bool(char, char, int16_t)>(&CTranslate::SetTranslateOutput)>(
        "SetTranslateOutput"),
    TranslateBind::Fn<Pick<bool(char, char, char, int16_t)>(&CTranslate::SetTranslateOutput)>(
        "SetTranslateOutput"),
    TranslateBind::Fn<Pick<bool(char, char, char, char, int16_t)>(&CTranslate::SetTranslateOutput)>(
        "SetTranslateOutput"),
    TranslateBind::Via<&translateKeysOf>("GetTranslate"),
    TranslateBind::Fn<&CTranslate::Search>("Search"),
    TranslateBind::Own<Ret<int16_t>, anOutBuffer, Arg<int16_t>>(
        TranslateInPlace<&CTranslate::TranslateCommand, kCommandRoom>, "TranslateCommand"),
    TranslateBind::Via<&translateEncode>("EncodeKeys"),
    TranslateBind::Own<Ret<int16_t>, anOutBuffer, Arg<int16_t>>(
        TranslateInPlace<&CTranslate::TranslateString, 0>, "TranslateString"),
    TranslateBind::Fn<&CTranslate::AssignKeys>("AssignKeys"),
};

}  // namespace

const aTable kTranslateTable = TranslateBind::Table(kTranslateSlots);

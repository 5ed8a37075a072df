// Modules "CFONT" and "CFONTITEM": a screen font, CFont, and a named entry of a font list,
// CFontItem. The texts a font keeps (its face, its font record) go to scripts as copies; its
// native font is an address in the drawing layer, which reaches scripts as a token
// (NativeToken), or 0 while it has none.
#include "window/system/graphics/font.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/native.h"
#include "window/system/windows/window.h"

using namespace binding;

namespace {

using FontBind = Bind<CFont>;
using FontItemBind = Bind<CFontItem>;

uint32_t fontToken(CFont& font) { return font.GetFont() ? NativeToken() : 0; }

const aSlot kFontSlots[] = {
    FontBind::Static<&CFont::GetFontInfoFromPref, Dropped>("GetFontInfoFromPref"),
    FontBind::New<>(),
    FontBind::Fn<Pick<bool(CWindow*, const char*)>(&CFont::Open)>("Open"),
    FontBind::Fn<Pick<bool(CWindow*, const char*, uint32_t, uint16_t, uint16_t, bool)>(
        &CFont::Open)>("Open"),
    FontBind::Fn<Pick<bool(CWindow*, TPtr<CRecord>, bool)>(&CFont::Open)>("Open"),
    FontBind::Fn<&CFont::GetFontFromPref>("GetFontFromPref"),
    FontBind::Proc<&CFont::SetFontInfoInPref>("SetFontInfoInPref"),
    FontBind::Ima(),
    FontBind::IAm(),
    FontBind::Isa(),
    FontBind::Fn<&CFont::Error>("Error"),
    FontBind::Fn<&CFont::GetFace>("GetFace"),
    FontBind::Fn<&CFont::GetStyle>("GetStyle"),
    FontBind::Fn<&CFont::GetWidth>("GetWidth"),
    FontBind::Fn<&CFont::GetPitch>("GetPitch"),
    FontBind::Via<&fontToken>("GetFont"),
    FontBind::Fn<&CFont::GetFontInfo>("GetFontInfo"),
    FontBind::Fn<&CFont::GetCharWide>("GetCharWide"),
    FontBind::Fn<&CFont::GetLineHigh>("GetLineHigh"),
    FontBind::Fn<&CFont::GetTextCol>("GetTextCol"),
    FontBind::Fn<&CFont::GetTextWide>("GetTextWide"),
    FontBind::Fn<&CFont::GetTextHigh>("GetTextHigh"),
    FontBind::Fn<&CFont::GetAscenderHigh>("GetAscenderHigh"),
    FontBind::Fn<&CFont::GetDescenderHigh>("GetDescenderHigh"),
    FontBind::Fn<&CFont::GetInternalLeading>("GetInternalLeading"),
    FontBind::Fn<&CFont::GetExternalLeading>("GetExternalLeading"),
};

const aSlot kFontItemSlots[] = {
    FontItemBind::New<const char*, TPtr<CFont>>(),
    FontItemBind::Ima(),
    FontItemBind::IAm(),
    FontItemBind::Isa(),
    FontItemBind::Fn<&CFontItem::GetFont>("GetFont"),
};

}  // namespace

const aTable kFontTable = FontBind::Table(kFontSlots);
const aTable kFontItemTable = FontItemBind::Table(kFontItemSlots);

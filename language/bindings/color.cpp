// Modules "CCOLOR", "CCOLORPAIR" and "CPALETTE": a colour, CColor, a foreground and background
// pair of colours, CColorPair, and a palette, CPalette.
//
// Names of their own: the colour from fractions of 255 is FromFractions, and its hue form
// ColorHLSFractions, as scripts give both forms whole numbers; a pair's setters that take the
// colour itself rather than a handle are TakeForeground and TakeBackground.
#include "window/system/graphics/color.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/graphics/image.h"

using namespace binding;

namespace {

using ColorBind = Bind<CColor>;
using ColorPairBind = Bind<CColorPair>;
using PaletteBind = Bind<CPalette>;

CColor* newColorOfFractions(float red, float green, float blue) {
    return MakeNew<CColor>(red, green, blue);
}

const aSlot kColorSlots[] = {
    ColorBind::New<>(),
    ColorBind::New<uint16_t, uint16_t, uint16_t>(),
    ColorBind::Static<&newColorOfFractions>("FromFractions"),
    ColorBind::New<TPtr<CColor>>(),
    ColorBind::New<uint32_t>(),
    ColorBind::New<const char*>(),
    ColorBind::Ima(),
    ColorBind::IAm(),
    ColorBind::Isa(),
    ColorBind::Fn<Pick<void(uint16_t, uint16_t, uint16_t)>(&CColor::ColorHLS)>("ColorHLS"),
    ColorBind::Fn<Pick<void(float, float, float)>(&CColor::ColorHLS)>("ColorHLSFractions"),
    ColorBind::Fn<&CColor::GetColor, AsBool>("GetColor"),
};

const aSlot kColorPairSlots[] = {
    ColorPairBind::New<>(),
    ColorPairBind::New<TPtr<CColor>, TPtr<CColor>>(),
    ColorPairBind::New<TPtr<CColorPair>>(),
    ColorPairBind::Ima(),
    ColorPairBind::IAm(),
    ColorPairBind::Isa(),
    ColorPairBind::Fn<Pick<void(TPtr<CColor>)>(&CColorPair::SetForeground)>("SetForeground"),
    ColorPairBind::Fn<Pick<void(CColor*)>(&CColorPair::SetForeground)>("TakeForeground"),
    ColorPairBind::Fn<&CColorPair::GetForeground>("GetForeground"),
    ColorPairBind::Fn<Pick<void(TPtr<CColor>)>(&CColorPair::SetBackground)>("SetBackground"),
    ColorPairBind::Fn<Pick<void(CColor*)>(&CColorPair::SetBackground)>("TakeBackground"),
    ColorPairBind::Fn<&CColorPair::GetBackground>("GetBackground"),
};

const aSlot kPaletteSlots[] = {
    PaletteBind::New<CAtom*>(),
    PaletteBind::Ima(),
    PaletteBind::IAm(),
    PaletteBind::Isa(),
};

}  // namespace

const aTable kColorTable = ColorBind::Table(kColorSlots);
const aTable kColorPairTable = ColorPairBind::Table(kColorPairSlots);
const aTable kPaletteTable = PaletteBind::Table(kPaletteSlots);

// Module "CCANVAS": the drawing surface, CCanvas, and through it every canvas of the library.
//
// The viewport's clip region goes to scripts as a region object, never as a number: a script
// gets the region the canvas made, and gives one back as a region, of which the canvas frees a
// copy. The native context is an address in the drawing layer, which reaches scripts as a token
// (NativeToken), or 0 while it has none. Names of their own: the point
// forms of MoveTo and LineTo that take a handle are MoveToPoint and LineToPoint.
#include "window/system/graphics/canvas.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/native.h"
#include "platform/gui/region.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"
#include "window/system/graphics/region.h"

using namespace binding;

namespace {

using CanvasBind = Bind<CCanvas>;

// The line style goes into a copy the script does not get back; the width into its cell.
void canvasLineStyle(CCanvas& canvas, int32_t style, int32_t& width) {
    // GetLineStyle needs a variable of type LineStyle to write to, and the script's int32_t is not
    // one. Starting it from the script's number gives it a defined value before the call; whatever
    // the canvas writes there is lost on return.
    LineStyle kept = style;
    // The width is the caller's own reference, so the canvas writes straight into the script's
    // cell.
    canvas.GetLineStyle(kept, width);
}

// Sets the viewport from a rectangle and an optional region, and returns the canvas's resulting
// region as an object, or an empty handle when there is none. The script's region object keeps its
// own handle throughout, because the canvas is given a duplicate.
TPtr<CRegion> canvasViewport(CCanvas& canvas, TPtr<CRect> rect, TPtr<CRegion> region) {
    // Null means that no region is passed. It stays so unless every condition below holds: a
    // region given while the canvas is not drawing, for example, still leads to SetViewport(rect,
    // nullptr).
    gui::HRGN given = nullptr;
    // The copy is made only for a call that has a region with a handle, a canvas in a drawing and
    // a rectangle. Nothing in this function deletes the copy, so one made in any other case would
    // depend on SetViewport to free it. The region is tested before its handle is read.
    if (region && region->Handle() && canvas.InDraw() && rect) {
        // CombineRgn writes into a region that already exists, so an empty one is created first as
        // the destination.
        given = gui::CreateRectRgn(0, 0, 0, 0);
        // RGN_COPY duplicates the first source and ignores the second, hence the nullptr. Passing
        // region->Handle() itself to the canvas would let it free a handle that the script's
        // object still holds.
        gui::CombineRgn(given, region->Handle(), nullptr, gui::RGN_COPY);
    }
    // The rectangle is moved away here, so the test of rect above has to come before this line.
    // From here on the copy belongs to the canvas and must not be deleted or used again.
    gui::HRGN made = canvas.SetViewport(std::move(rect), given);
    // A null result becomes an empty handle instead of a CRegion wrapped around nothing, so a
    // script can test what it got.
    return made ? TPtr<CRegion>(new CRegion(made)) : TPtr<CRegion>();
}

// The context is only compared with null and its address is not returned. A canvas that has one
// answers with the token, and a canvas without one answers 0.
uint32_t canvasContext(CCanvas& canvas) { return canvas.GetHDC() ? NativeToken() : 0; }

using aShape = bool(int32_t, int32_t, int32_t, int32_t, FillStyle);
using aRectShape = bool(TPtr<CRect>, FillStyle);
using aCurve = bool(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
using aRectCurve = bool(TPtr<CRect>, int32_t, int32_t, int32_t, int32_t);

// Rows that share a name differ in their parameter lists, and Pick names the exact overload for
// each. SetForeColor, for example, has four rows: a colour object, three uint16_t values, one
// uint32_t and a text. A new overload needs its own row with its full signature. The MoveTo family
// is bound with Proc and the LineTo family with Fn, although the picked members of both return
// bool, so keep that difference when adding a form. SetViewport, GetLineStyle and GetHDC go
// through the functions above because their native types do not suit a script.
const aSlot kCanvasSlots[] = {
    CanvasBind::New<gui::HWND>(),
    CanvasBind::New<gui::HWND, TPtr<CPalette>>(),
    CanvasBind::Ima(),
    CanvasBind::IAm(),
    CanvasBind::Isa(),
    CanvasBind::Fn<&CCanvas::Cancelled>("Cancelled"),
    CanvasBind::Fn<&CCanvas::Error>("Error"),
    CanvasBind::Fn<&CCanvas::SetWorld>("SetWorld"),
    CanvasBind::Fn<&CCanvas::GetWorld>("GetWorld"),
    CanvasBind::Fn<&CCanvas::SetPalette>("SetPalette"),
    CanvasBind::Fn<Pick<TPtr<CColor>(TPtr<CColor>)>(&CCanvas::SetForeColor)>("SetForeColor"),
    CanvasBind::Fn<Pick<TPtr<CColor>(uint16_t, uint16_t, uint16_t)>(&CCanvas::SetForeColor)>(
        "SetForeColor"),
    CanvasBind::Fn<Pick<TPtr<CColor>(uint32_t)>(&CCanvas::SetForeColor)>("SetForeColor"),
    CanvasBind::Fn<Pick<TPtr<CColor>(const char*)>(&CCanvas::SetForeColor)>("SetForeColor"),
    CanvasBind::Fn<&CCanvas::GetForeColor>("GetForeColor"),
    CanvasBind::Fn<Pick<TPtr<CColor>(TPtr<CColor>)>(&CCanvas::SetBackColor)>("SetBackColor"),
    CanvasBind::Fn<Pick<TPtr<CColor>(uint16_t, uint16_t, uint16_t)>(&CCanvas::SetBackColor)>(
        "SetBackColor"),
    CanvasBind::Fn<Pick<TPtr<CColor>(uint32_t)>(&CCanvas::SetBackColor)>("SetBackColor"),
    CanvasBind::Fn<Pick<TPtr<CColor>(const char*)>(&CCanvas::SetBackColor)>("SetBackColor"),
    CanvasBind::Fn<&CCanvas::GetBackColor>("GetBackColor"),
    CanvasBind::Fn<&CCanvas::SetLineStyle>("SetLineStyle"),
    CanvasBind::Via<&canvasLineStyle>("GetLineStyle"),
    CanvasBind::Fn<&CCanvas::SetDrawMode>("SetDrawMode"),
    CanvasBind::Fn<&CCanvas::SetFont>("SetFont"),
    CanvasBind::Fn<&CCanvas::SetPageNr>("SetPageNr"),
    CanvasBind::Fn<&CCanvas::GetPageNr>("GetPageNr"),
    CanvasBind::Fn<&CCanvas::SetMargin>("SetMargin"),
    CanvasBind::Fn<&CCanvas::ResetStyles>("ResetStyles"),
    CanvasBind::Proc<&CCanvas::PushStyles>("PushStyles"),
    CanvasBind::Proc<&CCanvas::PopStyles>("PopStyles"),
    CanvasBind::Fn<&CCanvas::GetClipRect>("GetClipRect"),
    CanvasBind::Fn<&CCanvas::SetClipRect>("SetClipRect"),
    CanvasBind::Via<&canvasViewport>("SetViewport"),
    CanvasBind::Fn<&CCanvas::GetViewport>("GetViewport"),
    CanvasBind::Fn<&CCanvas::GetTextWide>("GetTextWide"),
    CanvasBind::Fn<&CCanvas::GetTextHigh>("GetTextHigh"),
    CanvasBind::Fn<&CCanvas::GetAscenderHigh>("GetAscenderHigh"),
    CanvasBind::Fn<&CCanvas::GetDescenderHigh>("GetDescenderHigh"),
    CanvasBind::Fn<&CCanvas::GetInternalLeading>("GetInternalLeading"),
    CanvasBind::Fn<&CCanvas::GetExternalLeading>("GetExternalLeading"),
    CanvasBind::Fn<&CCanvas::BeginDraw>("BeginDraw"),
    CanvasBind::Fn<&CCanvas::EndDraw>("EndDraw"),
    CanvasBind::Fn<&CCanvas::InDraw>("InDraw"),
    CanvasBind::Via<&canvasContext>("GetHDC"),
    CanvasBind::Fn<&CCanvas::SetErase>("SetErase"),
    CanvasBind::Fn<&CCanvas::Erase>("Erase"),
    CanvasBind::Fn<&CCanvas::Post>("Post"),
    CanvasBind::Fn<&CCanvas::NextLine>("NextLine"),
    CanvasBind::Fn<&CCanvas::SetMessage>("SetMessage"),
    CanvasBind::Fn<&CCanvas::Clear>("Clear"),
    CanvasBind::Fn<&CCanvas::GetLeftMargin>("GetLeftMargin"),
    CanvasBind::Fn<&CCanvas::GetTopMargin>("GetTopMargin"),
    CanvasBind::Fn<&CCanvas::Wide>("Wide"),
    CanvasBind::Fn<&CCanvas::High>("High"),
    CanvasBind::Fn<&CCanvas::GetX>("GetX"),
    CanvasBind::Fn<&CCanvas::GetY>("GetY"),
    CanvasBind::Fn<&CCanvas::DrawEdge>("DrawEdge"),
    CanvasBind::Fn<&CCanvas::DrawButton>("DrawButton"),
    CanvasBind::Proc<Pick<bool(CPoint*)>(&CCanvas::MoveTo)>("MoveTo"),
    CanvasBind::Proc<Pick<bool(TPtr<CPoint>)>(&CCanvas::MoveTo)>("MoveToPoint"),
    CanvasBind::Proc<Pick<bool(int32_t, int32_t)>(&CCanvas::MoveTo)>("MoveTo"),
    CanvasBind::Proc<&CCanvas::MoveToX>("MoveToX"),
    CanvasBind::Proc<&CCanvas::MoveToY>("MoveToY"),
    CanvasBind::Fn<Pick<bool(CPoint*)>(&CCanvas::LineTo)>("LineTo"),
    CanvasBind::Fn<Pick<bool(TPtr<CPoint>)>(&CCanvas::LineTo)>("LineToPoint"),
    CanvasBind::Fn<Pick<bool(int32_t, int32_t)>(&CCanvas::LineTo)>("LineTo"),
    CanvasBind::Fn<Pick<bool(TPtr<CPoint>, TPtr<CPoint>)>(&CCanvas::Line)>("Line"),
    CanvasBind::Fn<Pick<bool(int32_t, int32_t, int32_t, int32_t)>(&CCanvas::Line)>("Line"),
    CanvasBind::Fn<&CCanvas::Polyline>("Polyline"),
    CanvasBind::Fn<&CCanvas::Polygon>("Polygon"),
    CanvasBind::Fn<Pick<aCurve>(&CCanvas::Arc)>("Arc"),
    CanvasBind::Fn<Pick<aRectCurve>(&CCanvas::Arc)>("Arc"),
    CanvasBind::Fn<Pick<aRectCurve>(&CCanvas::PieSlice)>("PieSlice"),
    CanvasBind::Fn<Pick<aCurve>(&CCanvas::PieSlice)>("PieSlice"),
    CanvasBind::Fn<Pick<aShape>(&CCanvas::Rectangle)>("Rectangle"),
    CanvasBind::Fn<Pick<aRectShape>(&CCanvas::Rectangle)>("Rectangle"),
    CanvasBind::Fn<Pick<bool(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, FillStyle)>(
        &CCanvas::RoundRect)>("RoundRect"),
    CanvasBind::Fn<Pick<bool(TPtr<CRect>, int32_t, int32_t, FillStyle)>(&CCanvas::RoundRect)>(
        "RoundRect"),
    CanvasBind::Fn<Pick<aShape>(&CCanvas::Ellipse)>("Ellipse"),
    CanvasBind::Fn<Pick<aRectShape>(&CCanvas::Ellipse)>("Ellipse"),
    CanvasBind::Fn<Pick<bool(int32_t, int32_t, int32_t, FillStyle)>(&CCanvas::Circle)>("Circle"),
    CanvasBind::Fn<Pick<bool(TPtr<CPoint>, int32_t, FillStyle)>(&CCanvas::Circle)>("Circle"),
    CanvasBind::Fn<&CCanvas::Region>("Region"),
    CanvasBind::Fn<Pick<bool(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, TPtr<CImage>,
                             TPtr<CRect>, bool)>(&CCanvas::Image)>("Image"),
    CanvasBind::Fn<Pick<bool(TPtr<CRect>, uint32_t, uint32_t, TPtr<CImage>, TPtr<CRect>, bool)>(
        &CCanvas::Image)>("Image"),
    CanvasBind::Fn<&CCanvas::Tile>("Tile"),
    CanvasBind::Fn<Pick<bool(int32_t, int32_t, const char*, int32_t, bool)>(&CCanvas::Text)>(
        "Text"),
    CanvasBind::Fn<Pick<bool(const char*, TPtr<CRect>, PosStyle, bool)>(&CCanvas::Text)>("Text"),
    CanvasBind::Fn<Pick<bool(const char*, int32_t, bool)>(&CCanvas::Text)>("Text"),
    CanvasBind::Fn<&CCanvas::ClippedText>("ClippedText"),
    CanvasBind::Fn<&CCanvas::GrayText>("GrayText"),
};

}  // namespace

// Publishes the rows under the one name that other files use; the slot array and the helper
// functions above stay local to this file.
const aTable kCanvasTable = CanvasBind::Table(kCanvasSlots);

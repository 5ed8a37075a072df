// Modules "CPRINTER" and "CWINDOWCANVAS": the printing canvas, CPrinter, which renders to PDF,
// and the canvas a window paints into, CWindowCanvas. A script reaches their drawing through
// "CCANVAS". A script's text is printed as it stands, never read as a format; the native
// context is only read (GetHDC gives nothing).
#include "window/system/graphics/printer.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/system/events/receiver.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"
#include "window/system/windows/wincanvas.h"
#include "window/system/windows/window.h"

using namespace binding;

namespace {

using PrinterBind = Bind<CPrinter>;
using WindowCanvasBind = Bind<CWindowCanvas>;

bool printerPrintf(CPrinter& printer, const char* text) { return printer.Printf("%s", text); }

// The canvas paints a window that is open.
CWindowCanvas* newWindowCanvas(CReceiver* window, TPtr<CPalette> palette) {
    const auto* shown = dynamic_cast<CWindow*>(window);
    if (!shown || !shown->GetWindowPtr()) return nullptr;
    return MakeNew<CWindowCanvas>(window, std::move(palette));
}

const aSlot kPrinterSlots[] = {
    PrinterBind::New<gui::HWND, const char*>(),
    PrinterBind::Ima(),
    PrinterBind::IAm(),
    PrinterBind::Isa(),
    PrinterBind::Fn<&CPrinter::Wide>("Wide"),
    PrinterBind::Fn<&CPrinter::High>("High"),
    PrinterBind::Fn<&CPrinter::Open>("Open"),
    PrinterBind::Fn<&CPrinter::Close>("Close"),
    PrinterBind::Fn<&CPrinter::Post>("Post"),
    PrinterBind::Fn<&CPrinter::NextPage>("NextPage"),
    PrinterBind::Fn<&CPrinter::WriteChar>("WriteChar"),
    PrinterBind::Fn<&CPrinter::WriteString>("WriteString"),
    PrinterBind::Fn<&CPrinter::WriteSubStr>("WriteSubStr"),
    PrinterBind::Via<&printerPrintf>("Printf"),
    PrinterBind::Fn<&CPrinter::SetMessage>("SetMessage"),
    PrinterBind::Proc<&CCanvas::GetHDC>("GetHDC"),
};

const aSlot kWindowCanvasSlots[] = {
    WindowCanvasBind::Make<&newWindowCanvas>(),
    WindowCanvasBind::Ima(),
    WindowCanvasBind::IAm(),
    WindowCanvasBind::Isa(),
    WindowCanvasBind::Fn<&CWindowCanvas::Wide>("Wide"),
    WindowCanvasBind::Fn<&CWindowCanvas::High>("High"),
    WindowCanvasBind::Fn<&CWindowCanvas::BeginDraw>("BeginDraw"),
    WindowCanvasBind::Fn<&CWindowCanvas::EndDraw>("EndDraw"),
    WindowCanvasBind::Fn<&CWindowCanvas::Erase>("Erase"),
    WindowCanvasBind::Fn<&CWindowCanvas::Post>("Post"),
};

}  // namespace

const aTable kPrinterTable = PrinterBind::Table(kPrinterSlots);
const aTable kWindowCanvasTable = WindowCanvasBind::Table(kWindowCanvasSlots);

// Painting of the text window: the display lines that meet the clip rectangle, the marked
// block in the mark colours, the highlight word's whole-word matches, then the scroll bars, the
// edit menu items and the caret.
#include <algorithm>

#include "base/core/strings.h"
#include "platform/gui/gdi.h"
#include "platform/gui/message.h"
#include "window/editing/caret.h"
#include "window/editing/textwin.h"
#include "window/system/events/codes.h"
#include "window/system/events/system.h"
#include "window/system/graphics/canvas.h"
#include "window/system/graphics/memcanvas.h"

bool CTextWindow::paint(TPtr<CCanvas> canvas) {
    if (CWindow::paint(canvas) || !wrapText) return true;
    const aPaintMark mark = paintMark();
    const int32_t current = wrapText->CurrentLine();
    const int32_t count = wrapText->GetLineNr();
    // Lines above the clip are not read: the model is not touched for them.
    const auto [firstY, lastY] = shownRows(canvas->GetClipRect());
    for (int32_t y = firstY; y <= lastY; y += delY) {
        paintLine(canvas, topLine() + y / delY, y, y == lastY, mark);
    }
    wrapText->GotoItem(current);
    setScrolls(topLine(), 1, count, leftCol + 1, -1, -1, true);
    updateMenus(mark.blockMarked);
    showCaret();
    return true;
}

// The y of the first and of the last display line that meet the clip (first above last: none).
std::pair<int32_t, int32_t> CTextWindow::shownRows(TPtr<CRect> clip) {
    if (!wrapText || delY <= 0) return {0, -1};
    const int32_t startY = std::max(clip->Top() - delY, 0);
    const int32_t endY = clip->Top() + clip->High() - 1;
    const int32_t firstY = (startY + delY - 1) / delY * delY;
    const int32_t bottomY = (wrapText->GetLineNr() - topLine()) * delY;
    if (endY < 0 || bottomY < 0) return {0, -1};
    return {firstY, std::min(endY / delY * delY, bottomY)};
}

// Through a memory canvas only the part to be painted is drawn and posted. Where the paint
// erases, the erase and the lines cover the whole part, so it is not made white first.
bool CTextWindow::beginOwnDraw(TPtr<CCanvas> own) {
    if (!own->Isa(iMemoryCanvas)) return CWindow::beginOwnDraw(own);
    gui::RECT update{};
    gui::GetUpdateRect(GetWindowPtr(), &update, false);
    const bool covered = own->Erase() && !(GetAttributes() & WDW_HIDDEN);
    return static_cast<CMemoryCanvas*>(own.Ptr())->BeginDrawIn(
        new CRect(update.left, update.top, update.right - update.left, update.bottom - update.top),
        !covered);
}

// The lines fill their own background: only the rest of the part to be painted is erased, so
// each pixel is filled once. A script may answer the paint in place of the lines: with paint
// procedures, the whole part is erased.
void CTextWindow::eraseBack(TPtr<CCanvas> canvas) {
    const auto [firstY, lastY] = shownRows(canvas->GetClipRect());
    if (firstY > lastY || HasProcedures()) return CWindow::eraseBack(canvas);
    const int32_t wide = canvas->Wide();
    const int32_t top = firstY + 1;
    const int32_t bottom = lastY + delY + 2;
    fillBack(canvas, 0, 0, wide, top);
    fillBack(canvas, 0, bottom, wide, canvas->High());
    fillBack(canvas, clientWide, top, wide, bottom);
    canvas->Erased();
}

// The background over the pixels [left, right) x [top, bottom).
void CTextWindow::fillBack(TPtr<CCanvas> canvas, int32_t left, int32_t top, int32_t right,
                           int32_t bottom) {
    if (right <= left || bottom <= top) return;
    const TPtr<CColor> back = GetBackground();
    canvas->SetForeColor(back);
    canvas->SetBackColor(back);
    // Without an outline a filled rectangle is one pixel smaller each way.
    canvas->SetLineStyle(gui::PS_NULL, 0);
    canvas->Rectangle(left, top, right - left + 2, bottom - top + 2, fillSolid);
}

void CTextWindow::updateMenus(bool blockMarked) {
    TPtr<CMenus> menus = GetMenus();
    if (!menus) return;
    if (!blockMarked) {
        menus->Enable(WDE_EDITCUT, efGrayed);
    } else if (editOk()) {
        menus->Enable(WDE_EDITCUT, efEnabled);
    }
    menus->Enable(WDE_EDITCOPY, blockMarked ? efEnabled : efGrayed);
    CSystem* system = CSystem::GetInstance();
    const bool empty = !system || system->Clipboard()->ClipboardEmpty();
    menus->Enable(WDE_EDITPASTE, empty || !editOk() ? efGrayed : efEnabled);
}

// A line's background covers the rows from y + 1 to y + delY + 1; the next line's covers the
// last of them again, so only the last line painted fills it.
void CTextWindow::paintLine(TPtr<CCanvas> canvas, int32_t line, int32_t y, bool last,
                            const aPaintMark& mark) {
    if (!GetBackImage()) fillBack(canvas, 0, y + 1, clientWide, y + delY + (last ? 2 : 1));
    canvas->MoveTo(kMargin, y);
    paintText(canvas, line, clientWide, mark, true, TPtr<CRect>());
}

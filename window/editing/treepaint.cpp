// The tree window's renditions, the layout of one row and its painting, and the hit tests
// that measure the same layout.
//
// A row from x = 4: the first image slot (the status image, or with showStatus the node
// image), the indentation, the expand box, the second image slot (the node image, without
// showStatus), the label.
#include <algorithm>
#include <string>

#include "base/core/assert.h"
#include "base/core/prefixb.h"
#include "base/core/strings.h"
#include "window/editing/treewind.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/graphics/canvas.h"

namespace {

constexpr uint32_t treeLineColor = 0x80000034;  // lines and box outlines
constexpr uint32_t treeSignColor = 0x80000032;  // plus and minus signs
constexpr int32_t treeBoxSide = 10;
// The widest x an image is drawn at: the image list takes 16-bit places.
constexpr int32_t treeImageLimit = 32767;

// Row texts come from books anywhere: a text that does not fit a line is drawn cut, never
// through a partial UTF-8 character.
std::string treeRowText(std::string text) {
    // A text that passes here has at most sizeString - 1 bytes; anything longer is cut to that
    // length or a little less.
    if (text.size() < sizeString) return text;
    // The index is valid because the text has at least sizeString bytes here. The loop moves back
    // while the first dropped byte is a continuation byte, so the cut falls before a lead byte. If
    // a three-byte character ends exactly at this index, end moves back two and the whole
    // character goes.
    size_t end = sizeString - 1;
    while (end > 0 && IsUtf8Continuation(text[end])) --end;
    text.resize(end);
    return text;
}

}  // namespace

// ---- renditions and colours ----

void CTreeWindow::SetRendition(uint16_t index, TPtr<CFont> font, TPtr<CColor> foreground,
                               TPtr<CColor> background, bool redraw) {
    TL_ASSERT_AS(index <= 15, "_index <= 15");
    // A null font is replaced by the window's font at this moment, and that font is stored: a
    // later SetFont leaves the rendition as it is.
    if (!font) font = GetFont();
    // Must be read before Init overwrites the old font.
    const bool fontChanged = renditions[index].GetFont() != font;
    renditions[index].Init(font, foreground, background);
    if (!GetWindowPtr()) return;
    // Rendition 0 is the one measured here for the row height, so a new font in the others needs
    // no new metrics or bar.
    if (index == 0 && fontChanged) {
        calcSize(0);
        refreshBar(true);
    }
    if (redraw) Invalidate(TPtr<CRect>(), true);
}

void CTreeWindow::GetRendition(uint16_t index, TPtr<CFont>& font, TPtr<CColor>& foreground,
                               TPtr<CColor>& background) const {
    TL_ASSERT_AS(index <= 15, "_index <= 15");
    font = renditions[index].GetFont();
    foreground = renditions[index].GetForeground();
    background = renditions[index].GetBackground();
}

void CTreeWindow::SetMarkColors(TPtr<CColor> foreground, TPtr<CColor> background, bool redraw) {
    markFore = foreground;
    markBack = background;
    if (redraw) Invalidate(TPtr<CRect>(), true);
}

// ---- layout ----

void CTreeWindow::imageMetrics(int32_t& w, int32_t& h, int32_t& count) const {
    // Callers add these sizes to x without checking for a list, so they must be zero before the
    // early return.
    w = h = count = 0;
    if (!imageList) return;
    int16_t wide = 0;
    int16_t high = 0;
    imageList->GetImageSize(wide, high);
    w = wide;
    h = high;
    count = imageList->Number();
}

int32_t CTreeWindow::rowLevel(CTree* node) const {
    // Levels are relative to the first row. When the root is hidden and first is its child, that
    // child and its siblings get 0 and start without indentation.
    return node->Level(0) - (first ? first->Level(0) : 0);
}

int32_t CTreeWindow::getTextWide(TPtr<CTree> node) {
    TL_ASSERT_AS(node, "_target");
    TPtr<CFont> font = GetFont();
    if (!font) return 0;
    const std::string text = treeRowText(node->GetText());
    return text.empty() ? 0 : font->GetTextWide(text.c_str(), -1);
}

// Fills five edges from left to right: row start, expand box, node image, label start, label end.
// The steps must stay equal to those in paintNode, or label rectangles miss the drawn label. With
// w 16, level 2, a box, no showStatus and no status image, they are 4, 4 + 17 * 2 = 38, 52, 72 and
// 72 plus the text width.
void CTreeWindow::getItemLHEs(TPtr<CTree> node, int32_t* edges) {
    int32_t w = 0;
    int32_t h = 0;
    int32_t count = 0;
    imageMetrics(w, h, count);
    const uint32_t status = node->GetStatusImage();
    int32_t x = 4;
    edges[0] = x;
    // A status number above count takes no slot, just as drawImage answers false for it. With
    // showStatus the slot is reserved even if it stays empty.
    if (showStatus || (imageList && status != 0 && int32_t(status) <= count)) x += w + 4;
    x += (w / 2 + 9) * rowLevel(node.Ptr());
    edges[1] = x;
    if (showBox) x += 14;
    edges[2] = x;
    if (!showStatus) x += w + 4;
    edges[3] = x;
    x += getTextWide(node);
    edges[4] = x;
}

bool CTreeWindow::GetItemRect(TPtr<CTree> node, bool labelOnly, TPtr<CRect>& rect) {
    // Rows are counted from topNode, and a negative count means the node has no row at or below
    // it. A row beyond the bottom of the client area still gets a rectangle.
    const int32_t row = node && topNode ? node->WhereVisible(topNode) : -1;
    if (row < 0) {
        rect = new CRect(0, 0, 0, 0);
        return false;
    }
    if (labelOnly) {
        int32_t edges[5];
        getItemLHEs(node, edges);
        rect = new CRect(edges[3], row * delY, edges[4] - edges[3], delY + 1);
    } else {
        rect = new CRect(4, row * delY, clientWide - 1, delY + 1);
    }
    return true;
}

TPtr<CTree> CTreeWindow::PointToNode(TPtr<CPoint> point) {
    TL_ASSERT_AS(theTree, "theTree");
    TL_ASSERT_AS(delY, "delY");
    // A negative Y has to be refused before the division: -5 / 20 is 0 in C++ and would answer the
    // top row.
    if (!topNode || !point || point->Y() < 0) return TPtr<CTree>();
    CTree* node = topNode.Ptr();
    // Y 45 with rows of 20 gives k = 2, two steps down from topNode. Running out of rows leaves
    // node null, which is the answer below the last row.
    for (int32_t k = point->Y() / delY; k > 0 && node; --k) node = node->GetNextVisible().Ptr();
    return node;
}

// Walks the same steps as getItemLHEs but stops at the first part that reaches px. The 4-pixel gap
// before the node image or the label counts as part of what follows it. With the box at 38, w 16
// and no showStatus, 38 to 48 is the box, 49 to 68 the image, and the label answers from 69.
int16_t CTreeWindow::pointToField(TPtr<CTree> node, TPtr<CPoint> point) {
    int32_t w = 0;
    int32_t h = 0;
    int32_t count = 0;
    imageMetrics(w, h, count);
    const int32_t px = point->X();
    const uint32_t status = node->GetStatusImage();
    int32_t x = 4;
    if (showStatus || (imageList && status != 0 && int32_t(status) <= count)) {
        x += w;
        // There is no lower bound, so the margin left of x = 4 also answers 1.
        if (px <= x) return 1;
        x += 4;
    }
    x += (w / 2 + 9) * rowLevel(node.Ptr());
    // Catches the gap after the first slot and the whole indentation.
    if (px < x) return 0;
    if (showBox) {
        x += treeBoxSide;
        if (px <= x) return 2;
        x += 4;
    }
    if (!showStatus) {
        x += w;
        if (px <= x) return 3;
        x += 4;
    }
    return px <= x + getTextWide(node) - 1 ? 4 : 0;
}

// ---- painting ----

bool CTreeWindow::paint(TPtr<CCanvas> canvas) {
    if (CWindow::paint(canvas)) return true;
    if (!theTree) return true;
    TPtr<CTree> f = GetFirstVisible();
    // A null topNode is how SetTree, OpenTree and CloseTree ask for a new page position. first
    // must be set before adjustTop, which asserts it and counts topRow from it.
    if (f && (!topNode || first != f)) {
        first = f;
        numVisible = NumberVisible();
        if (delY) adjustTop(first, 0);
    }
    if (delY) {
        TPtr<CRect> clip = canvas->GetClipRect();
        // Rows are filled delY + 1 high, so a row starting exactly delY above the clip still
        // touches its top line and has to be painted.
        const int32_t low = clip->Top() - delY;
        const int32_t high = clip->Top() + clip->High();
        int32_t y = 0;
        // The walk starts at the top row even when the clip lies lower, because y is known only by
        // counting rows from there.
        for (CTree* node = topNode.Ptr(); node && y <= high; node = node->GetNextVisible().Ptr()) {
            if (y >= low) paintNode(canvas, 4, y, clip, node);
            y += delY;
        }
    }
    SetScrollPos(WDW_VSCROLL, topRow, true);
    return true;
}

void CTreeWindow::paintNode(TPtr<CCanvas> canvas, int32_t, int32_t y, TPtr<CRect>,
                            TPtr<CTree> node) {
    CTreeNotify notice(this, new CPoint(0, 0), node.Ptr(), node.Ptr(), 0);
    // A node or owner that handles this notification takes over the whole row: not even the
    // background is painted.
    if (nodeFirst(node.Ptr(), WDE_NGETDISPINFO, &notice)) return;
    // From here on, the images, rendition and text are read from info and not from the node; only
    // the position in the tree still comes from the node.
    TPtr<CNodeInfo> info = new CNodeInfo;
    info->Text(node->GetText().empty() ? "?" : node->GetTextPtr());
    info->Render(node->GetRender());
    info->StatusImage(int16_t(node->GetStatusImage()));
    info->NormalImage(int16_t(node->GetNormalImage()));
    info->SelectImage(int16_t(node->GetSelectImage()));
    info->Node(node.Ptr());
    if (CZintra* runtime = Runtime()) {
        CSystem* system = runtime->GetGlobal("System") ? CSystem::GetInstance() : nullptr;
        if (system) system->NodeInfo(info.Ptr());
        bool painted = false;
        // A handled event means the procedure painted the row, so the standard painting is
        // skipped.
        if (HasProcedures()) painted = CEvent::Send(this, this, WDS_PAINTNODE, nullptr, 0);
        // The info goes with this row: a script must not find it published afterwards.
        if (system) system->NodeInfo(nullptr);
        if (painted) return;
    }
    int32_t w = 0;
    int32_t h = 0;
    int32_t count = 0;
    imageMetrics(w, h, count);

    TPtr<CColor> back = GetBackground();
    // Both colours are the background, so the fill shows no outline. It covers the full client
    // width and removes what the row showed before.
    canvas->SetForeColor(back);
    canvas->SetBackColor(back);
    canvas->SetLineStyle(0, 0);
    canvas->Rectangle(0, y, clientWide, delY + 1, fillSolid);

    const bool selected = node == selection;
    const uint32_t shown = selected ? info->SelectImage() : info->NormalImage();
    int32_t x = 4;
    if (showStatus) {
        drawImage(canvas, shown, x, y);
        x += w + 4;
    } else if (drawImage(canvas, info->StatusImage(), x, y)) {
        x += w + 4;
    }
    const int32_t step = w / 2 + 9;
    x += step * rowLevel(node.Ptr());
    canvas->SetForeColor(treeLineColor);
    canvas->SetLineStyle(0, 1);
    // Needs x at the expand box, before it is moved past it. k = 1 with the parent selects the
    // column one step to the left.
    paintLine(canvas, x, step, 1, y, node->ParentRaw());
    if (showBox) {
        paintBox(canvas, x, y, node.Ptr());
        x += 14;
    }
    if (!showStatus) {
        drawImage(canvas, shown, x, y);
        x += w + 4;
    }

    // The mask keeps the index within the 16 renditions. A rendition without a font leaves the
    // canvas font in place.
    TPtr<CFont> font = renditions[info->Render() & 0xF].GetFont();
    TPtr<CFont> before = font ? canvas->SetFont(font) : TPtr<CFont>();
    const std::string text = treeRowText(info->Text().empty() ? "?" : info->Text());
    canvas->MoveTo(x, y);
    TPtr<CColor> fore = GetForeground();
    if (selected) {
        canvas->SetForeColor(markFore);
        canvas->SetBackColor(markBack);
        canvas->Text(text.c_str(), int32_t(text.size()), false);
        // The canvas is shared by the rows, so the mark background must not stay set after the
        // label.
        canvas->SetBackColor(back);
    } else {
        canvas->SetForeColor(fore);
        canvas->Text(text.c_str(), int32_t(text.size()), false);
    }
    canvas->SetForeColor(fore);
    if (before) canvas->SetFont(before);
}

bool CTreeWindow::drawImage(TPtr<CCanvas> canvas, uint32_t n, int32_t x, int32_t y) {
    int32_t w = 0;
    int32_t h = 0;
    int32_t count = 0;
    imageMetrics(w, h, count);
    // Image numbers start at 1: 0 names none and count names the last image.
    if (!imageList || n == 0 || int32_t(n) > count) return false;
    // Answers true without drawing, so the caller still moves x past the slot and the layout stays
    // the same.
    if (x > treeImageLimit) return true;
    // Centres the image in the row: with delY 20 and h 16 it starts at y + 2.
    imageList->Draw(int16_t(n), canvas, int16_t(x), int16_t(y + delY / 2 - h / 2));
    return true;
}

// Each row continues the column line of every ancestor that has a later sibling. Columns
// left of the window end the walk: deeper ancestors lie further left.
void CTreeWindow::paintLine(TPtr<CCanvas> canvas, int32_t x, int32_t step, int32_t k, int32_t y,
                            CTree* node) {
    if (!showBox || !showLines) return;
    for (; node; node = node->ParentRaw(), ++k) {
        // With the row's box at x = 38 and a step of 17, the parent's column is 25 and the
        // grandparent's is 8.
        const int32_t column = x - step * k + 4;
        if (column < 0) return;
        if (node->GetNextSibling()) paintDottedLine(canvas, column, y, column, y + delY);
    }
}

void CTreeWindow::paintBox(TPtr<CCanvas> canvas, int32_t x, int32_t y, CTree* node) {
    // Centres the box vertically: a row of 20 puts it 5 pixels below y.
    const int32_t by = y + (delY - treeBoxSide) / 2;
    const int32_t lx = x + 4;
    const bool lines = showBox && showLines;
    CTree* parent = node->ParentRaw();
    if (node->IsParent()) {
        canvas->SetForeColor(treeLineColor);
        canvas->SetLineStyle(0, 1);
        canvas->Rectangle(x, by, treeBoxSide, treeBoxSide, fillSolid);
        canvas->SetForeColor(treeSignColor);
        canvas->MoveTo(x + 2, by + 4);
        canvas->LineTo(x + 7, by + 4);
        // The horizontal stroke is drawn for both states; the vertical one turns the minus into a
        // plus for a closed node.
        if (!node->IsOpen()) {
            canvas->MoveTo(x + 4, by + 2);
            canvas->LineTo(x + 4, by + 7);
        }
        if (!lines) return;
        canvas->SetForeColor(treeLineColor);
        if (parent) {
            // The first child of a hidden parent has no row above to connect to, so it gets no
            // upper stroke.
            if (parent->IsVisible() || parent->HeadRaw() != node) {
                paintDottedLine(canvas, lx, y, lx, by);
            }
            if (!parent->IsTail(node)) paintDottedLine(canvas, lx, by + 10, lx, y + delY);
        }
        paintDottedLine(canvas, x + 10, by + 5, lx + indent + 2, by + 5);
        // An open node also starts the line that leads down to its children.
        if (node->IsOpen()) {
            paintDottedLine(canvas, lx + indent + 3, by + 5, lx + indent + 3, y + delY);
        }
        return;
    }
    // A node without children gets no box, only connecting lines, and a root has no parent to
    // connect to.
    if (!lines || !parent) return;
    canvas->SetForeColor(treeLineColor);
    canvas->SetLineStyle(0, 1);
    const int32_t my = y + delY / 2;
    // The strokes here depend on visible siblings, so a hidden neighbour does not leave a line
    // leading to nothing.
    if (parent->IsVisible() || node->GetPrevVisSibling()) paintDottedLine(canvas, lx, y, lx, my);
    if (node->GetNextVisSibling()) paintDottedLine(canvas, lx, my, lx, y + delY);
    paintDottedLine(canvas, lx, my, lx + indent + 5, my);
}

// Solid despite the name: the lines have always been drawn solid.
void CTreeWindow::paintDottedLine(TPtr<CCanvas> canvas, int32_t x1, int32_t y1, int32_t x2,
                                  int32_t y2) {
    canvas->SetLineStyle(0, 1);
    canvas->Line(x1, y1, x2, y2);
}

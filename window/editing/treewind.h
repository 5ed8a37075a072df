// CTreeWindow: an owner-drawn, vertically scrolling view of any CTree. Every node whose visible
// flag is set is one row, in the tree's visible order. The window keeps a selection (which is
// also the drop highlight), opens and closes nodes, paints each row (image slots, connecting
// lines, expand box, label), and answers the mouse and the keys.
//
// The window does not interpret its nodes: before and after each change it sends a
// notification, node first (when the node is a receiver) and then to the owner, and a handled
// notification stops the change. The notice lives on the sender's stack for the send only.
//
// Rows are counted in 32 bits: a tree may hold far more rows than a short counts.
#pragma once
#include <cstdint>

#include "base/core/point.h"
#include "base/core/ptr.h"
#include "base/core/tree.h"
#include "window/system/events/command.h"
#include "window/system/events/notify.h"
#include "window/system/graphics/image.h"
#include "window/system/typecodes.h"
#include "window/system/windows/wincanvas.h"
#include "window/system/windows/window.h"

// Tree notifications and events that the shared code list does not name.
constexpr uint32_t WDE_NDROPDATA = 0x8403;    // text or a string list dropped on the tree
constexpr uint32_t WDE_NSELLOSING = 0x840E;   // to the node losing the selection
constexpr uint32_t WDE_NSELGAINING = 0x840F;  // to the node gaining it
constexpr uint32_t WDE_ENDRMBDRAG = 0x8416;   // a right-button drag of a node dropped
constexpr uint32_t WDE_NLABELTIP = 0x8419;    // before a long-label tip is shown
constexpr uint32_t WDE_NNODEMOUSE = 0x841B;   // a mouse event over a node
constexpr uint32_t WDS_MMBDOWN = 0x853C;
constexpr uint32_t WDS_MMBUP = 0x853D;
constexpr uint32_t WDE_ENDLABELEDIT = 0x9000;  // the label editor reports Return
constexpr uint32_t WDE_LABELTIMER = 0x9001;

class CTreeWindow : public CWindow {
    TL_TYPE(TreeWindow, CWindow)
public:
    // Rows of the node's own drag data kind: a tree node.
    static constexpr int16_t dragKindTree = iTree;

    // Adds the vertical bar to the attributes; shows nothing until a tree is given.
    CTreeWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* title);
    // The tree and the selection start as the root.
    CTreeWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, TPtr<CTree> root,
                const char* title);
    ~CTreeWindow() override;

    // Empties the tree shown.
    void Flush() override;
    bool Open() override;
    bool Close() override;
    bool OnEvent(CEvent* event) override;
    void SetFont(TPtr<CFont> font, bool redraw) override;
    bool Dragging(TPtr<CDragInfo> info, DragState state) override;
    bool paint(TPtr<CCanvas> canvas) override;
    bool onSize(CEvent* event) override;
    bool onKeyDown(CEvent* event) override;
    bool onCmdKey(CEvent* event) override;
    bool onMouseWheel(CEvent* event) override;
    bool onLMBDown(CEvent* event) override;
    bool onRMBDown(CEvent* event) override;
    bool onLMBUp(CEvent* event) override;
    bool onRMBUp(CEvent* event) override;
    bool onLMBDblClk(CEvent* event) override;
    bool onHScroll(CEvent* event) override;
    bool onVScroll(CEvent* event) override;

    // The tree and the unnotified selection.
    void SetTree(TPtr<CTree> tree);
    TPtr<CTree> GetTree() const { return theTree; }
    TPtr<CTree> GetRoot() const { return theTree; }
    // Whether the node, of any tree, has no parent.
    bool IsRoot(TPtr<CTree> node) const { return node && node->IsRoot(); }
    // Kept for scripts; the root row is shown whenever the root is visible.
    void ShowRoot(bool show) { rootShown = show; }
    bool IsRootShown() const { return rootShown; }
    void SetSelection(TPtr<CTree> node) { selection = node; }
    TPtr<CTree> GetSelection() const { return selection; }
    void SetDropHilite(TPtr<CTree> node) { selection = node; }
    TPtr<CTree> GetDropHilite() const { return selection; }
    TPtr<CTree> GetTarget() const { return target; }
    void SetShowStatus(bool show) { showStatus = show; }
    bool GetShowStatus() const { return showStatus; }
    void SetShowBox(bool show) { showBox = show; }
    bool GetShowBox() const { return showBox; }
    void SetShowLines(bool show) { showLines = show; }
    bool GetShowLines() const { return showLines; }
    void SetIndent(uint16_t value) { indent = value; }
    uint16_t GetIndent() const { return indent; }
    int16_t SetWheelScroll(int16_t lines) { return wheelLines = lines; }
    TPtr<CTree> GetTopVisible() const { return topNode; }
    int32_t GetTopRow() const { return topRow; }
    int32_t GetRowHeight() const { return delY; }
    int32_t GetWheelDelta() const { return wheelDelta; }

    // Rows. The one-argument GetNextVisible answers only rows on the page.
    int32_t NumberVisible();
    int32_t NumberVisible(TPtr<CTree> node);
    TPtr<CTree> GetFirstVisible();
    TPtr<CTree> GetNextVisible(TPtr<CTree> node);
    TPtr<CTree> GetNextVisible(TPtr<CTree> node, int32_t n);
    TPtr<CTree> GetPrevVisible(TPtr<CTree> node, int32_t n);
    TPtr<CTree> GetLastVisible(TPtr<CTree> node);
    TPtr<CTree> GetBtmVisible();

    // Scrolling and opening.
    void SetupForPaint();
    void EnsureVisible(TPtr<CTree> node, int16_t lines, bool centre);
    void OpenNode(TPtr<CTree> node, uint32_t flags);
    void OpenTree();
    void CloseTree();
    void SetImageList(TPtr<CImgList> list);
    TPtr<CImgList> GetImageList() const { return imageList; }

    // Renditions and colours: painting uses only a rendition's font.
    void SetRendition(uint16_t index, TPtr<CFont> font, TPtr<CColor> foreground,
                      TPtr<CColor> background, bool redraw);
    // The rendition's handles are assigned to the three arguments.
    void GetRendition(uint16_t index, TPtr<CFont>& font, TPtr<CColor>& foreground,
                      TPtr<CColor>& background) const;
    void SetMarkColors(TPtr<CColor> foreground, TPtr<CColor> background, bool redraw);

    // Layout and hit tests, measured as painting lays a row out.
    // Label only: the label's rectangle; else the whole row. False (and an all-zero
    // rectangle) for a node above the top row or not below it.
    bool GetItemRect(TPtr<CTree> node, bool labelOnly, TPtr<CRect>& rect);
    // The node of the row under the client point; null below the last row.
    TPtr<CTree> PointToNode(TPtr<CPoint> point);
    TPtr<CPoint> NodeToPoint(TPtr<CTree>) { return TPtr<CPoint>(); }
    // The row part under the client point: 0 nothing, 1 first image slot, 2 expand box,
    // 3 node image, 4 label.
    int16_t pointToField(TPtr<CTree> node, TPtr<CPoint> point);

    // The notified selection change.
    void selectNode(TPtr<CTree> node, bool repaint);

    // Label editing and long-label tips.
    void EditLabel(TPtr<CTree> node);
    void BeginLabelEdit(TPtr<CTree> node);
    void EndLabelEdit();
    void showLongLabel();
    void hideLongLabel();
    bool onLabelTimer(CEvent* event);

protected:
    // Drag steps over this window.
    bool dragEnterItem(TPtr<CDragInfo> info, TPtr<CPoint> point);
    bool dragLeaveItem(TPtr<CDragInfo> info);
    bool dragEnd(TPtr<CDragInfo> info, TPtr<CPoint> point);
    void dragScroll(TPtr<CDragInfo> info, TPtr<CTree> node, int32_t y);
    bool dragAccepts(TPtr<CDragInfo> info, TPtr<CTree> node);
    void dragHover(TPtr<CDragInfo> info, TPtr<CTree> node);
    // The selection from before the drag came over the window comes back.
    void restoreDragSelection();
    // Ends any drag the press armed, and gives the keys back to the window that had them
    // before the press while that window is still active: a press that made another window
    // active (a double click that opened one) leaves the keys with it.
    void stopDragTracking();
    // The label timer runs only while the pointer is over the window.
    void trackLabel();
    void stopLabelTimer();

    // Metrics and scrolling.
    void calcSize(int16_t index);
    void setScrolls(int32_t vPos, int32_t vMin, int32_t vMax, int32_t hPos, int32_t hMin,
                    int32_t hMax, bool redraw);
    void adjustTop(TPtr<CTree> node, int32_t n);
    void adjustScroll();
    void scrollVertical(int32_t n);
    void scrollHorizontal(int32_t n);
    // Rows the client area holds whole; 0 before the metrics are known.
    int32_t pageRows() const { return delY ? clientHigh / delY : 0; }

    // Painting steps of one row.
    void paintNode(TPtr<CCanvas> canvas, int32_t x, int32_t y, TPtr<CRect> clip, TPtr<CTree> node);
    void paintLine(TPtr<CCanvas> canvas, int32_t x, int32_t step, int32_t k, int32_t y,
                   CTree* node);
    void paintBox(TPtr<CCanvas> canvas, int32_t x, int32_t y, CTree* node);
    void paintDottedLine(TPtr<CCanvas> canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    int32_t getTextWide(TPtr<CTree> node);
    void getItemLHEs(TPtr<CTree> node, int32_t* edges);

    // Delivery: to the node when it is a receiver, to the owner when there is one; true when
    // the receiver handled it. nodeFirst stops at the first that handles it.
    bool sendNode(CTree* node, uint32_t code, CNotify* notice);
    bool sendOwner(uint32_t code, CNotify* notice);
    bool nodeFirst(CTree* node, uint32_t code, CNotify* notice);

    TPtr<CTree> theTree;
    int32_t numVisible = 0;
    TPtr<CTree> first;
    TPtr<CTree> selection;
    TPtr<CTree> target;
    TPtr<CTree> topNode;
    uint16_t indent = 16;
    TPtr<CWindow> lineEdit;
    TPtr<CTree> editNode;
    int32_t clientWide = 0;
    int32_t delX = 0;
    int32_t clientHigh = 0;
    int32_t delY = 0;
    int32_t wheelDelta = 0;
    int16_t wheelLines = 6;
    int32_t topRow = 0;
    int32_t hOffset = 0;
    CRender renditions[16];
    TPtr<CColor> markFore;
    TPtr<CColor> markBack;
    TPtr<CImgList> imageList;
    bool showStatus = false;
    bool showBox = true;
    bool showLines = true;
    TPtr<CTree> labelNode;
    int32_t labelTicks = 0;
    TPtr<CWindow> labelWindow;
    TPtr<CTimer> labelTimer;
    TPtr<CPoint> downPoint;
    int16_t scrollTicks = 0;
    int16_t hoverTicks = 0;
    TPtr<CTree> dragSaved;
    bool dragBorrowed = false;
    // The tick at which the pointer came to rest on labelNode; labelTicks counts milliseconds.
    uint32_t labelSince = 0;
    bool rootShown = true;

private:
    void construct();
    // The image size and count of the image list; 0 without one.
    void imageMetrics(int32_t& w, int32_t& h, int32_t& count) const;
    // Depth of the node below the first row's node.
    int32_t rowLevel(CTree* node) const;
    // Shows the bar when the rows do not fit, and sets it to the top row and all rows.
    void refreshBar(bool redraw);
    // Image n of the list at (x, row middle); false when n names none.
    bool drawImage(TPtr<CCanvas> canvas, uint32_t n, int32_t x, int32_t y);
    // The row's rectangle invalidated without erase and painted at once.
    void repaintRow(TPtr<CTree> node);
    // Whether the rows from the top row reach the bottom row.
    bool pageFilled() const;
    void startDrag(CEvent* event, TPtr<CTree> node, bool right);
    // The node under the event's point, and the point in client coordinates.
    TPtr<CTree> nodeAt(CEvent* event, TPtr<CPoint>& point);
    TPtr<CTree> pressedNode(CEvent* event);
    bool nodeMouse(CEvent* event);
    void keyUp(int32_t selRow);
    void keyDown(int32_t selRow);
};

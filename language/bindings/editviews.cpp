// Modules "CEDITOR", "CTEXTWINDOW" and "CTREEWINDOW": the editing engine over a wrapped text,
// the text view and the tree view.
//
// The windows are made and opened as every window is (windowguards.h). An editor works on a
// text it is given; the find text it keeps goes to scripts as a copy, or a null text while no
// find matched. A view's list, a drag's payload and the nodes a tree window walks from must be
// given; a tree window keeps 16 renditions, numbered 0 to 15, and refuses any other number. A
// rendition read goes into the row's own handles (binding.h), and leaves the script's font and
// colours as they were.
#include <cstdint>
#include <optional>
#include <string>

#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/windowguards.h"
#include "window/editing/editor.h"
#include "window/editing/textwin.h"
#include "window/editing/treewind.h"
#include "window/system/windows/draginfo.h"

using namespace binding;

namespace {

using EditorBind = Bind<CEditor>;
using TextWindowBind = Bind<CTextWindow>;
using TreeWindowBind = Bind<CTreeWindow>;

// One template serves both views; each slot table names its own window type, so the call goes to
// that class's OnEvent.
template <typename W>
bool viewOnEvent(W& window, CEvent* event) {
    // The order matters: && stops at the first false, so an event that Deliverable turns down
    // never reaches the window, and the script reads false.
    return Deliverable(event) && window.OnEvent(event);
}

// The guard in front of Dragging for both views. A missing payload answers false without a call
// into the window.
template <typename W>
bool viewDragging(W& window, TPtr<CDragInfo> info, DragState state) {
    // The test of info runs before the move, because && evaluates its left side first. After the
    // move the pointer belongs to the call and must not be read here again.
    return info && window.Dragging(std::move(info), state);
}

// Stands in for a plain constructor row because a constructor cannot decline: this function can
// answer null when there is no text to edit.
CEditor* newEditor(CWindow* owner, TPtr<CWrapText> text, bool editOk) {
    // The counted pointer is moved into the new editor, so text is spent after this line.
    return text ? MakeNew<CEditor>(owner, std::move(text), editOk) : nullptr;
}

// The optional keeps two answers apart: nullopt means no text at all, while an engaged but empty
// string means the editor returned a text of length 0.
std::optional<std::string> editorFoundText(CEditor& editor) {
    const char* found = editor.FoundText();
    // This test has to come before the string is built, since constructing a std::string from a
    // null pointer is undefined.
    if (!found) return std::nullopt;
    // The characters are copied up to the closing zero, so the result no longer depends on the
    // editor's buffer when a later search changes it.
    return std::string(found);
}

// A null list makes the call do nothing: the window keeps the list it had, and as the row returns
// nothing, a script can only tell by asking GetList.
void textSetList(CTextWindow& window, TPtr<CStrList> lines) {
    if (lines) window.SetList(std::move(lines));
}

// An exclusive bound, shared by the setter and the getter so that both accept the same numbers. It
// has to agree with the number of renditions CTreeWindow holds: raised here alone, it would let
// through numbers the window has no place for.
constexpr uint16_t kRenditions = 16;

// Only the number is checked here; the font, the two colours and the redraw flag go on to the
// window as they came. A refused number changes nothing and causes no redraw.
void treeSetRendition(CTreeWindow& window, uint16_t index, TPtr<CFont> font,
                      TPtr<CColor> foreground, TPtr<CColor> background, bool redraw) {
    // One comparison covers both ends because index is unsigned: 15 passes, 16 is refused, and a
    // -1 converted to uint16_t becomes 65535 and is refused too.
    if (index < kRenditions) {
        window.SetRendition(index, std::move(font), std::move(foreground), std::move(background),
                            redraw);
    }
}

// The font and colours are references that the window fills in. With a number of 16 or more they
// are not touched, so the caller finds in them what it put there.
void treeGetRendition(CTreeWindow& window, uint16_t index, TPtr<CFont>& font,
                      TPtr<CColor>& foreground, TPtr<CColor>& background) {
    if (index < kRenditions) window.GetRendition(index, font, foreground, background);
}

// A null tree is ignored and the window keeps its present one, so this row cannot be used to empty
// the window.
void treeSetTree(CTreeWindow& window, TPtr<CTree> tree) {
    if (tree) window.SetTree(std::move(tree));
}

// A null node gives a null node back. A script that walks by feeding each result into the next
// call therefore stays at null once it gets there.
TPtr<CTree> treeNextVisible(CTreeWindow& window, TPtr<CTree> node) {
    return node ? window.GetNextVisible(std::move(node)) : TPtr<CTree>();
}
// It has a name of its own because Via takes the address of one function, and an overloaded name
// would be ambiguous. Scripts still see it as GetNextVisible, told apart by the extra number,
// which is passed on unchanged.
TPtr<CTree> treeNextVisibleBy(CTreeWindow& window, TPtr<CTree> node, int32_t n) {
    return node ? window.GetNextVisible(std::move(node), n) : TPtr<CTree>();
}
// Only the form with a count is bound for going back, so a script that wants a single step passes
// 1.
TPtr<CTree> treePrevVisible(CTreeWindow& window, TPtr<CTree> node, int32_t n) {
    return node ? window.GetPrevVisible(std::move(node), n) : TPtr<CTree>();
}
TPtr<CTree> treeLastVisible(CTreeWindow& window, TPtr<CTree> node) {
    return node ? window.GetLastVisible(std::move(node)) : TPtr<CTree>();
}

// Rows are measured once the window shows a tree in a font.
TPtr<CTree> treePointToNode(CTreeWindow& window, TPtr<CPoint> point) {
    // The tree is asked for first, and the row height only when there is one. If either is
    // missing, the answer is an empty node and the point is not looked at.
    if (!window.GetTree() || !window.GetRowHeight()) return TPtr<CTree>();
    return window.PointToNode(std::move(point));
}

// Where has three forms: the const one returns the position, the others set it from a CPoint or
// from two numbers. EditOk and TopLine are pairs of reader and setter. FoundText goes through Via
// to hand out the copy made by editorFoundText instead of the editor's own pointer.
const aSlot kEditorSlots[] = {
    EditorBind::Make<&newEditor>(),
    EditorBind::Ima(),
    EditorBind::IAm(),
    EditorBind::Isa(),
    EditorBind::Fn<&CEditor::ResetTabs>("ResetTabs"),
    EditorBind::Fn<&CEditor::Reset>("Reset"),
    EditorBind::Fn<Pick<bool() const>(&CEditor::EditOk)>("EditOk"),
    EditorBind::Fn<Pick<void(bool)>(&CEditor::EditOk)>("EditOk"),
    EditorBind::Fn<Pick<TPtr<CPoint>() const>(&CEditor::Where)>("Where"),
    EditorBind::Fn<Pick<void(TPtr<CPoint>)>(&CEditor::Where)>("Where"),
    EditorBind::Fn<Pick<void(int32_t, int32_t)>(&CEditor::Where)>("Where"),
    EditorBind::Fn<Pick<int32_t() const>(&CEditor::TopLine)>("TopLine"),
    EditorBind::Fn<Pick<void(int32_t)>(&CEditor::TopLine)>("TopLine"),
    EditorBind::Fn<&CEditor::SetFindArg>("SetFindArg"),
    EditorBind::Fn<&CEditor::SetBlock>("SetBlock"),
    EditorBind::Fn<&CEditor::GetBlock>("GetBlock"),
    EditorBind::Fn<&CEditor::SetVerticalBorder>("SetVerticalBorder"),
    EditorBind::Fn<&CEditor::GetVerticalBorder>("GetVerticalBorder"),
    EditorBind::Fn<&CEditor::SpareFlag>("SpareFlag"),
    EditorBind::Fn<&CEditor::PrintBlock>("PrintBlock"),
    EditorBind::Fn<&CEditor::Print>("Print"),
    EditorBind::Fn<&CEditor::Edit>("Edit"),
    EditorBind::Via<&editorFoundText>("FoundText"),
    EditorBind::Fn<&CEditor::NeedsRepaint>("NeedsRepaint"),
    EditorBind::Fn<&CEditor::IsRecording>("IsRecording"),
};

// The signature given to Pick must match the member exactly, const included: TopLine is read here
// through a non-const member, while in CEditor the reader is const. Edit takes either one
// character or a whole text. Rows bound with Via run a free function whose first parameter is the
// window, so a new check is added by writing such a function and changing the row from Fn to Via.
const aSlot kTextWindowSlots[] = {
    TextWindowBind::Make<&NewPlacedWindow<CTextWindow, 0, CReceiver*, const char*>>(),
    TextWindowBind::Make<
        &NewPlacedWindow<CTextWindow, 0, CReceiver*, TPtr<CStrList>, const char*, bool>>(),
    TextWindowBind::Ima(),
    TextWindowBind::IAm(),
    TextWindowBind::Isa(),
    TextWindowBind::Fn<&CTextWindow::ResizeCaret>("ResizeCaret"),
    TextWindowBind::Fn<&CTextWindow::PlaceCaret>("PlaceCaret"),
    TextWindowBind::Fn<&CTextWindow::SetFont>("SetFont"),
    TextWindowBind::Fn<&CTextWindow::SetFindColors>("SetFindColors"),
    TextWindowBind::Fn<&CTextWindow::SetMarkColors>("SetMarkColors"),
    TextWindowBind::Fn<&CTextWindow::SetSlctColors>("SetSlctColors"),
    TextWindowBind::Fn<&CTextWindow::SetHlitColors>("SetHlitColors"),
    TextWindowBind::Via<&textSetList>("SetList"),
    TextWindowBind::Fn<&CTextWindow::GetList>("GetList"),
    TextWindowBind::Fn<&CTextWindow::SetScrollBand>("SetScrollBand"),
    TextWindowBind::Fn<&CTextWindow::GetScrollBand>("GetScrollBand"),
    TextWindowBind::Fn<&CTextWindow::SetDirty>("SetDirty"),
    TextWindowBind::Fn<&CTextWindow::Editor>("Editor"),
    TextWindowBind::Fn<Pick<void(char)>(&CTextWindow::Edit)>("Edit"),
    TextWindowBind::Fn<Pick<void(const char*)>(&CTextWindow::Edit)>("Edit"),
    TextWindowBind::Fn<&CTextWindow::NewLine>("NewLine"),
    TextWindowBind::Fn<Pick<void(TPtr<CPoint>)>(&CTextWindow::Where)>("Where"),
    TextWindowBind::Fn<Pick<TPtr<CPoint>() const>(&CTextWindow::Where)>("Where"),
    TextWindowBind::Fn<Pick<void(int32_t)>(&CTextWindow::TopLine)>("TopLine"),
    TextWindowBind::Fn<Pick<int32_t()>(&CTextWindow::TopLine)>("TopLine"),
    TextWindowBind::Fn<Pick<void(bool)>(&CTextWindow::Wrap)>("Wrap"),
    TextWindowBind::Fn<Pick<bool() const>(&CTextWindow::Wrap)>("Wrap"),
    TextWindowBind::Fn<&CTextWindow::SetWheelScroll>("SetWheelScroll"),
    TextWindowBind::Fn<&CTextWindow::IsDirty>("IsDirty"),
    TextWindowBind::Via<&OpenWindow>("Open"),
    TextWindowBind::Fn<&CTextWindow::Close>("Close"),
    TextWindowBind::Fn<&CTextWindow::ClearMark>("ClearMark"),
    TextWindowBind::Fn<&CTextWindow::MarkSelected>("MarkSelected"),
    TextWindowBind::Fn<&CTextWindow::InBlock>("InBlock"),
    TextWindowBind::Fn<&CTextWindow::MarkedBlock>("MarkedBlock"),
    TextWindowBind::Fn<&CTextWindow::GetMarkedList>("GetMarkedList"),
    TextWindowBind::Fn<&CTextWindow::GetMarkedString>("GetMarkedString"),
    TextWindowBind::Via<&viewDragging<CTextWindow>>("Dragging"),
    TextWindowBind::Via<&viewOnEvent<CTextWindow>>("OnEvent"),
};

// GetNextVisible appears twice, with a node alone and with a node and a count, and NumberVisible
// likewise with and without a node. The rows that walk from a node go through the functions above,
// so binding one straight to the member with Fn would lose its null test.
const aSlot kTreeWindowSlots[] = {
    TreeWindowBind::Make<&NewPlacedWindow<CTreeWindow, 0, CReceiver*, const char*>>(),
    TreeWindowBind::Make<&NewPlacedWindow<CTreeWindow, 0, CReceiver*, TPtr<CTree>, const char*>>(),
    TreeWindowBind::Ima(),
    TreeWindowBind::IAm(),
    TreeWindowBind::Isa(),
    TreeWindowBind::Via<&OpenWindow>("Open"),
    TreeWindowBind::Fn<&CTreeWindow::Close>("Close"),
    TreeWindowBind::Via<&treeSetTree>("SetTree"),
    TreeWindowBind::Fn<&CTreeWindow::GetTree>("GetTree"),
    TreeWindowBind::Fn<&CTreeWindow::Flush>("Flush"),
    TreeWindowBind::Fn<&CTreeWindow::GetRoot>("GetRoot"),
    TreeWindowBind::Fn<&CTreeWindow::IsRoot>("IsRoot"),
    TreeWindowBind::Fn<&CTreeWindow::ShowRoot>("ShowRoot"),
    TreeWindowBind::Fn<&CTreeWindow::IsRootShown>("IsRootShown"),
    TreeWindowBind::Fn<&CTreeWindow::SetSelection>("SetSelection"),
    TreeWindowBind::Fn<&CTreeWindow::GetSelection>("GetSelection"),
    TreeWindowBind::Fn<&CTreeWindow::GetTarget>("GetTarget"),
    TreeWindowBind::Fn<&CTreeWindow::SetDropHilite>("SetDropHilite"),
    TreeWindowBind::Fn<&CTreeWindow::GetDropHilite>("GetDropHilite"),
    TreeWindowBind::Fn<&CTreeWindow::SetupForPaint>("SetupForPaint"),
    TreeWindowBind::Fn<Pick<int32_t()>(&CTreeWindow::NumberVisible)>("NumberVisible"),
    TreeWindowBind::Fn<Pick<int32_t(TPtr<CTree>)>(&CTreeWindow::NumberVisible)>("NumberVisible"),
    TreeWindowBind::Fn<&CTreeWindow::GetFirstVisible>("GetFirstVisible"),
    TreeWindowBind::Via<&treeNextVisible>("GetNextVisible"),
    TreeWindowBind::Via<&treePrevVisible>("GetPrevVisible"),
    TreeWindowBind::Via<&treeNextVisibleBy>("GetNextVisible"),
    TreeWindowBind::Fn<&CTreeWindow::GetTopVisible>("GetTopVisible"),
    TreeWindowBind::Fn<&CTreeWindow::GetBtmVisible>("GetBtmVisible"),
    TreeWindowBind::Via<&treeLastVisible>("GetLastVisible"),
    TreeWindowBind::Fn<&CTreeWindow::SetShowStatus>("SetShowStatus"),
    TreeWindowBind::Fn<&CTreeWindow::GetShowStatus>("GetShowStatus"),
    TreeWindowBind::Fn<&CTreeWindow::SetShowBox>("SetShowBox"),
    TreeWindowBind::Fn<&CTreeWindow::GetShowBox>("GetShowBox"),
    TreeWindowBind::Fn<&CTreeWindow::SetShowLines>("SetShowLines"),
    TreeWindowBind::Fn<&CTreeWindow::GetShowLines>("GetShowLines"),
    TreeWindowBind::Fn<&CTreeWindow::SetIndent>("SetIndent"),
    TreeWindowBind::Fn<&CTreeWindow::GetIndent>("GetIndent"),
    TreeWindowBind::Proc<&CTreeWindow::SetWheelScroll>("SetWheelScroll"),
    TreeWindowBind::Fn<&CTreeWindow::SetFont>("SetFont"),
    TreeWindowBind::Fn<&CTreeWindow::SetMarkColors>("SetMarkColors"),
    TreeWindowBind::Via<&treeSetRendition>("SetRendition"),
    TreeWindowBind::Via<&treeGetRendition>("GetRendition"),
    TreeWindowBind::Fn<&CTreeWindow::SetImageList>("SetImageList"),
    TreeWindowBind::Fn<&CTreeWindow::GetImageList>("GetImageList"),
    TreeWindowBind::Fn<&CTreeWindow::EnsureVisible>("EnsureVisible"),
    TreeWindowBind::Via<&treePointToNode>("PointToNode"),
    TreeWindowBind::Fn<&CTreeWindow::NodeToPoint>("NodeToPoint"),
    TreeWindowBind::Fn<&CTreeWindow::GetItemRect>("GetItemRect"),
    TreeWindowBind::Fn<&CTreeWindow::EditLabel>("EditLabel"),
    TreeWindowBind::Fn<&CTreeWindow::BeginLabelEdit>("BeginLabelEdit"),
    TreeWindowBind::Fn<&CTreeWindow::EndLabelEdit>("EndLabelEdit"),
    TreeWindowBind::Via<&viewDragging<CTreeWindow>>("Dragging"),
    TreeWindowBind::Fn<&CTreeWindow::OpenNode>("OpenNode"),
    TreeWindowBind::Fn<&CTreeWindow::OpenTree>("OpenTree"),
    TreeWindowBind::Fn<&CTreeWindow::CloseTree>("CloseTree"),
    TreeWindowBind::Via<&viewOnEvent<CTreeWindow>>("OnEvent"),
};

}  // namespace

const aTable kEditorTable = EditorBind::Table(kEditorSlots);
const aTable kTextWindowTable = TextWindowBind::Table(kTextWindowSlots);
const aTable kTreeWindowTable = TreeWindowBind::Table(kTreeWindowSlots);

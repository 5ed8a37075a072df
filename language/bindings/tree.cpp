// Module "CTREE": the tree node, the list of its own children.
#include <optional>
#include <string>

#include "base/core/tree.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using TreeBind = Bind<CTree>;

// A node from a script may already stand in a tree, or be this tree's root: linking it would
// tear its old parent's list or close a cycle, so it is refused.
bool treeAddChild(CTree& tree, TPtr<CTree> child, AtWhere where) {
    // The test runs first, so a refused child answers false with AddChild never called and neither
    // tree changed.
    return Admits(tree, child.Ptr()) && tree.AddChild(child, where);
}

// Links a child under the same test as treeAddChild; only the member that does the linking
// differs.
bool treeInsertChild(CTree& tree, TPtr<CTree> child, AtWhere where) {
    return Admits(tree, child.Ptr()) && tree.InsertChild(child, where);
}

// A sibling goes into the list of this node's parent, not into the node's own, so the parent is
// what must admit it. With B a child of A, adding C beside B asks whether A admits C; asking B
// instead would test the wrong list and could miss that the newcomer is A itself.
bool treeAddSibling(CTree& tree, TPtr<CTree> sibling, AtWhere where) {
    CTree* parent = tree.ParentRaw();
    // The parent is tested before it is dereferenced: a node without one, such as a root, has no
    // list for a sibling to join and answers false.
    return parent && Admits(*parent, sibling.Ptr()) && tree.AddSibling(sibling, where);
}

// Takes the node out through the member only when both tests pass; otherwise the script gets nil
// and the node stays where it is.
TPtr<CTree> treeRemoveThis(CTree& tree, AtWhere where) {
    // The place comes from a script and may be a value outside the enumeration, so it is checked
    // before the member sees it. The && binds tighter than the ?:, so both tests together choose
    // the branch.
    return IsPlace(where) && !KeepsItsItems(tree) ? tree.RemoveThis(where) : TPtr<CTree>();
}

// Does nothing for a tree that KeepsItsItems reports. As there is no result, the script is not
// told that the flush was skipped.
void treeFlush(CTree& tree) {
    if (!KeepsItsItems(tree)) tree.Flush();
}

// No sort text is no text at all, not an empty one.
std::optional<std::string> treeGetSort(CTree& tree) {
    // A null pointer becomes nullopt, while a sort text of length zero still comes back as a text.
    // The std::string copies the characters, so the answer does not depend on the node's own
    // buffer afterwards.
    const char* sort = tree.GetSortPtr();
    return sort ? std::optional<std::string>(sort) : std::nullopt;
}

// Fn and Proc rows name a CTree member directly, while Via rows go through a free function that
// takes the tree first. AddChild, AddSibling, InsertChild, RemoveThis and Flush must stay Via
// rows: bound straight to the members they would skip the checks above. GetChild has two forms,
// told apart by Pick: one without an argument and one that takes an int32_t. The file and remote
// rows use templates shared with other classes, instantiated here for CTree.
const aSlot kTreeSlots[] = {
    TreeBind::New<>(),
    TreeBind::New<const char*, uint32_t>(),
    TreeBind::New<TPtr<CTree>>(),
    TreeBind::Ima(),
    TreeBind::IAm(),
    TreeBind::Isa(),
    TreeBind::Proc<&CTree::Traverse>("Traverse"),
    TreeBind::Fn<&CTree::Level>("Level"),
    TreeBind::Fn<&CTree::Number>("Number"),
    TreeBind::Fn<&CTree::Where>("Where"),
    TreeBind::Fn<&CTree::NumberVisible>("NumberVisible"),
    TreeBind::Fn<&CTree::WhereVisible>("WhereVisible"),
    TreeBind::Fn<&CTree::SetText>("SetText"),
    TreeBind::Fn<&CTree::GetText>("GetText"),
    TreeBind::Fn<&CTree::SetSort>("SetSort"),
    TreeBind::Via<&treeGetSort>("GetSort"),
    TreeBind::Fn<&CTree::SetState>("SetState"),
    TreeBind::Fn<&CTree::GetState>("GetState"),
    TreeBind::Fn<&CTree::SetVisible>("SetVisible"),
    TreeBind::Fn<&CTree::IsVisible>("IsVisible"),
    TreeBind::Fn<&CTree::SetOpen>("SetOpen"),
    TreeBind::Fn<&CTree::IsOpen>("IsOpen"),
    // The setters refuse a value outside their field and leave the state word.
    TreeBind::Proc<&CTree::SetRender>("SetRender"),
    TreeBind::Fn<&CTree::GetRender>("GetRender"),
    TreeBind::Proc<&CTree::SetNormalImage>("SetNormalImage"),
    TreeBind::Fn<&CTree::GetNormalImage>("GetNormalImage"),
    TreeBind::Proc<&CTree::SetSelectImage>("SetSelectImage"),
    TreeBind::Fn<&CTree::GetSelectImage>("GetSelectImage"),
    TreeBind::Proc<&CTree::SetImage>("SetImage"),
    TreeBind::Proc<&CTree::SetStatusImage>("SetStatusImage"),
    TreeBind::Fn<&CTree::GetStatusImage>("GetStatusImage"),
    TreeBind::Fn<&CTree::OpenTree>("OpenTree"),
    TreeBind::Fn<&CTree::CloseTree>("CloseTree"),
    TreeBind::Fn<&CTree::OpenNode>("OpenNode"),
    TreeBind::Fn<&CTree::CloseNode>("CloseNode"),
    TreeBind::Fn<&CTree::TargetOk>("TargetOk"),
    TreeBind::Fn<&CTree::IsRoot>("IsRoot"),
    TreeBind::Fn<&CTree::IsParent>("IsParent"),
    TreeBind::Fn<&CTree::IsAncestor>("IsAncestor"),
    TreeBind::Fn<&CTree::GetRoot>("GetRoot"),
    TreeBind::Fn<&CTree::GetParent>("GetParent"),
    TreeBind::Fn<&CTree::GetList>("GetList"),
    TreeBind::Fn<Pick<TPtr<CTree>()>(&CTree::GetChild)>("GetChild"),
    TreeBind::Fn<Pick<TPtr<CTree>(int32_t)>(&CTree::GetChild)>("GetChild"),
    TreeBind::Fn<&CTree::GetNextVisible>("GetNextVisible"),
    TreeBind::Fn<&CTree::GetPrevVisible>("GetPrevVisible"),
    TreeBind::Fn<&CTree::GetLastVisible>("GetLastVisible"),
    TreeBind::Fn<&CTree::GetNextVisSibling>("GetNextVisSibling"),
    TreeBind::Fn<&CTree::GetPrevVisSibling>("GetPrevVisSibling"),
    TreeBind::Fn<&CTree::GetHeadSibling>("GetHeadSibling"),
    TreeBind::Fn<&CTree::GetTailSibling>("GetTailSibling"),
    TreeBind::Fn<&CTree::GetNextSibling>("GetNextSibling"),
    TreeBind::Fn<&CTree::GetPrevSibling>("GetPrevSibling"),
    TreeBind::Fn<&CTree::GetNextItem>("GetNextItem"),
    TreeBind::Fn<&CTree::GetPrevItem>("GetPrevItem"),
    TreeBind::Via<&treeAddChild>("AddChild"),
    TreeBind::Via<&treeAddSibling>("AddSibling"),
    TreeBind::Via<&treeInsertChild>("InsertChild"),
    TreeBind::Via<&treeRemoveThis>("RemoveThis"),
    TreeBind::Via<&treeFlush>("Flush"),
    TreeBind::Fn<&CTree::FindChild>("FindChild"),
    TreeBind::Fn<&CTree::FindTextA>("FindTextA"),
    TreeBind::Fn<&CTree::FindFirstText>("FindFirstText"),
    TreeBind::Fn<&CTree::FindNextText>("FindNextText"),
    TreeBind::Fn<&CTree::BookSize>("BookSize"),
    TreeBind::Via<&ReadFileOf<CTree>>("ReadFile"),
    TreeBind::Via<&WriteFileOf<CTree>>("WriteFile"),
    TreeBind::Via<&ReadRemoteOf<CTree>>("ReadRemote"),
    TreeBind::Via<&WriteRemoteOf<CTree>>("WriteRemote"),
    TreeBind::Fn<&CTree::Load>("Load"),
    TreeBind::Fn<&CTree::Save>("Save"),
};

}  // namespace

// The array is local to this file through the unnamed namespace, so a new row reaches scripts by
// being added there, with no change here.
const aTable kTreeTable = TreeBind::Table(kTreeSlots);

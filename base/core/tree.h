// CTree: an ordered tree node. The node is a list whose items are its children; a child keeps a
// raw link to the parent that holds it. Besides its text a node has an optional sort text and a
// state word that tree views use (visible, open, render style and three image indices).
//
// The parent link is set exactly while the node is in its parent's child list: inserting a child
// sets it and every removal, by whatever route, clears it, so a node taken out of a tree never
// points at its old parent.
#pragma once
#include <memory>
#include <string>

#include "base/core/list.h"
#include "base/core/shorttext.h"

class CFile;

// Limits of the state word's fields.
constexpr uint32_t MAX_REND = 16;
constexpr uint32_t MAX_NRML = 256;
constexpr uint32_t MAX_SLCT = 256;
constexpr uint32_t MAX_STAT = 256;

class CTree : public CList {
    TL_TYPE(Tree, CList)
public:
    // State word bits.
    static constexpr uint32_t kVisible = 0x2;
    static constexpr uint32_t kOpen = 0x4;

    // Text "notext", state 0.
    CTree();
    // A null text is the empty text.
    CTree(const char* text, uint32_t state);
    // A deep copy of the node and its subtree (nothing for an empty handle), without a parent.
    explicit CTree(TPtr<CTree> other);
    ~CTree() override;

    // Text and sort text; setting either marks the node dirty. A null text is the empty text.
    virtual void SetText(const char* text);
    std::string GetText() const { return text_.str(); }
    const char* GetTextPtr() const { return text_.c_str(); }
    // An empty sort text means none; GetSortPtr gives null then.
    void SetSort(const char* sort);
    std::string GetSort() const { return sort_ ? sort_.get() : ""; }
    const char* GetSortPtr() const { return sort_.get(); }

    // The state word and its fields. A setter refuses a value outside its field with false and
    // errTreeState, leaving the word as it was.
    void SetState(uint32_t state);
    uint32_t GetState() const { return state_; }
    void SetVisible(bool visible);
    bool IsVisible() const { return state_ & kVisible; }
    bool IsOpen() const { return state_ & kOpen; }
    bool SetRender(uint32_t render);
    uint32_t GetRender() const { return (state_ >> 4) & 0xF; }
    bool SetNormalImage(uint32_t image);
    uint32_t GetNormalImage() const { return (state_ >> 8) & 0xFF; }
    bool SetSelectImage(uint32_t image);
    uint32_t GetSelectImage() const { return (state_ >> 16) & 0xFF; }
    bool SetStatusImage(uint32_t image);
    uint32_t GetStatusImage() const { return state_ >> 24; }
    // The normal and the selected image together.
    bool SetImage(uint32_t image);

    // Open shows the direct children, closed hides them.
    void SetOpen(bool open);
    virtual void OpenNode() { SetOpen(true); }
    virtual void CloseNode() { SetOpen(false); }
    // The same for every node of the subtree.
    void OpenTree() { setOpenTree(true); }
    void CloseTree() { setOpenTree(false); }

    // Every item of a tree is a tree node: inserting links it to this node as its parent.
    bool Insert(TPtr<CItem> item, AtWhere where) override;
    // Clears the removed node's parent link.
    TPtr<CItem> Remove(AtWhere where, bool discard) override;
    // atSorted places the child before the first child it is smaller than (so after every
    // child that compares equal). The child must not be in a list; it becomes the cursor.
    bool InsertChild(TPtr<CTree> child, AtWhere where);
    bool AddChild(TPtr<CTree> child, AtWhere where) { return InsertChild(child, where); }
    // False for a root.
    bool AddSibling(TPtr<CTree> sibling, AtWhere where);
    // A new child with that text and state at the tail.
    virtual TPtr<CTree> insertLine(const char* text, uint32_t state);
    // Takes this node out of its parent (where places the parent's cursor); empty for a root.
    TPtr<CTree> RemoveThis(AtWhere where);
    // Takes the subtree apart from the bottom.
    void Flush() override;

    // True when the node is a direct child, with the cursor on it; the cursor stays otherwise.
    bool FindChild(TPtr<CTree> node);
    bool IsRoot() const { return parent_ == nullptr; }
    bool IsParent() const { return !IsEmpty(); }
    // Whether the node is this node's parent or one of the parent's ancestors.
    bool IsAncestor(TPtr<CTree> node) const { return hasAncestor(node.Ptr()); }
    TPtr<CTree> GetRoot();
    TPtr<CTree> GetParent() const { return parent_; }
    // The node itself as the list of its children.
    TPtr<CList> GetList() { return this; }
    CTree* ParentRaw() const { return parent_; }
    // n plus the number of ancestors.
    int16_t Level(int16_t n) const;
    // The first child, or child n (as GotoItem); the cursor goes there.
    TPtr<CTree> GetChild();
    TPtr<CTree> GetChild(int32_t n);

    // The nodes of the subtree, this one included (CList::Number() counts the children).
    int32_t Number();
    // 0 for a hidden node; else 1 plus, when open, the visible count of every child. Counts are
    // kept per subtree and recounted only below a change, so asking again costs nothing.
    int32_t NumberVisible();
    // Whether the node may become this node's new parent by drag and drop: not empty, not the
    // current parent, not this node and not one of its descendants.
    bool TargetOk(TPtr<CTree> node) const;
    // Nothing is done at the nodes, so the walk is nothing but its answer.
    bool Traverse() { return false; }

    // The key is an upper-case text: true when this node's text, upper-cased, equals it.
    bool match(void* key) override;
    // Find children by their text without regard to case; an empty text finds nothing.
    virtual bool FindTextA(const char* text);
    virtual bool FindFirstText(const char* text);
    virtual bool FindNextText(const char* text);

    // Pre-order. Only the next node moves a cursor: this node's own, to its first child.
    TPtr<CTree> GetNextItem();
    // GetNextItem over the nodes made so far: children still to be made (CList::SetPending)
    // are passed over, unmade, and a node that has some keeps its cursor.
    TPtr<CTree> GetNextMade();
    TPtr<CTree> GetPrevItem() { return prevItem(); }
    // This node's 1-based pre-order position counted from its root (CList::Where() is the
    // cursor's place among the children).
    int32_t Where();
    // Neighbours in the parent's list; empty at the ends and for a root.
    TPtr<CTree> GetNextSibling() { return nextSibling(); }
    TPtr<CTree> GetPrevSibling() { return prevSibling(); }
    TPtr<CTree> GetHeadSibling() { return parent_ ? parent_->firstChild() : nullptr; }
    TPtr<CTree> GetTailSibling() { return parent_ ? parent_->lastChild() : nullptr; }

    // Visible order: the rows a tree view shows. The next visible node of a root or an open
    // node is its first visible child; else the search goes on among the following siblings
    // of the node and of its ancestors, up to the children of the root.
    TPtr<CTree> GetNextVisible() { return nextVisible(); }
    TPtr<CTree> GetLastVisible() { return lastVisible(); }
    TPtr<CTree> GetPrevVisible() { return prevVisible(); }
    TPtr<CTree> GetNextVisSibling() { return nextVisSibling(); }
    TPtr<CTree> GetPrevVisSibling() { return prevVisSibling(); }
    // GetPrevVisible steps from this node back to top: 0 for top itself, -1 when never met.
    // Between two rows of one tree it is their distance, found from the kept counts.
    int32_t WhereVisible(TPtr<CTree> top);

    // Called while the cursor is on a child: true when the node sorts before that child, by
    // sort texts when both have one, else by texts; case is ignored.
    virtual bool smaller(TPtr<CTree> node);

    // Binary form, for trees stored as items of lists: the text as a line, then the state and
    // the number of children as 4 bytes each, then for every child its type code as 2 bytes
    // and its own binary form. The flag is handed on to children of other classes. A text that
    // does not fit a line (see errTreeText) is refused before anything is written; reading
    // appends the children after the cursor, and an end of file inside them is errEndOfList
    // on the file.
    int32_t BookSize() override;
    bool ReadFile(TPtr<CAtom> file, bool counted) override;
    bool WriteFile(TPtr<CAtom> file, bool counted) override;
    // Tag text form: "<text>" for this node, then every descendant's start tag, subtree and end
    // tag "</text>", each tag a line indented by the node's depth. Reading adds the stored root
    // as a new child of this node. A text that the form cannot give back is refused with
    // errTreeText before the file is opened; file failures leave the file's code here.
    bool ReadRemote(TPtr<CAtom> file) override;
    bool WriteRemote(TPtr<CAtom> file) override;
    bool Load(const char* name) override;
    bool Save(const char* name) override;
    // One start tag line, indented by depth blanks.
    virtual bool writeStartTag(TPtr<CAtom> file, int16_t depth);

protected:
    // InsertChild without handles of its own: the caller keeps the child alive for the call,
    // or gives its hold to the tree (CList::insertItem).
    bool insertChild(CTree* child, AtWhere where, bool givesHold = false);
    CList* holder() const override { return parent_; }
    // Children still to be made (CList::SetPending) come visible and closed, so each is one
    // row while shown: SetOpen tells the derived node whether they are, and the row count
    // asks it, so that neither makes them.
    virtual void showPending(bool) {}
    virtual bool pendingShown() const { return false; }

private:
    bool setField(uint32_t value, bool valid, uint32_t shift, uint32_t mask);
    void setOpenTree(bool open);
    void copyNode(const CTree& from);
    bool hasAncestor(const CTree* node) const;
    AtWhere sortedPlace(TPtr<CTree> node);
    // Walks that neither recurse nor move cursors, so trees of any depth are safe.
    CTree* nextWithin(const CTree* top);
    CTree* skipWithin(const CTree* top);
    CTree* firstChild() const;
    CTree* lastChild() const;
    CTree* nextSibling();
    CTree* prevSibling();
    CTree* prevItem();
    CTree* nextVisible();
    CTree* lastVisible();
    CTree* prevVisible();
    CTree* nextVisSibling();
    CTree* prevVisSibling();
    // The stored forms walk the subtree in pre-order; a child of another class than CTree is
    // left to its own forms.
    CTree* nextStored(const CTree* top);
    // Row counts. rows_ is 1 plus, when open, the rows of the visible children, whatever this
    // node's own visible flag says; -1 when a change below has not been counted yet. A node
    // whose count is stale has stale ancestors, so marking stops at the first stale one.
    void staleRows();
    int32_t rowCount();
    int32_t shownRows() { return IsVisible() ? rowCount() : 0; }
    // Whether the node is a row of its tree (each ancestor visible and open, the root open);
    // the root is stored in root.
    bool isRow(CTree*& root);
    // The rows of the tree before this row.
    int32_t rowIndex();
    bool fitsLine() const;
    bool fitsTags(int32_t depth) const;
    template <class Visit>
    bool walkTags(Visit visit);
    bool writeTags(CFile& file);
    void storeHeader(std::string& out, const char* lineEnd);
    bool readHeader(CFile& file, uint32_t& children);

    // First, in the room the list leaves after its last field; rows_ last, so that a derived
    // class's first small fields fit beside it.
    uint32_t state_ = 0;
    CTree* parent_ = nullptr;
    // Half a std::string, and a name of up to 15 bytes takes no allocation: a loaded document
    // has one text per node.
    ShortText text_;
    // Most nodes have no sort text: a pointer keeps them small.
    std::unique_ptr<char[]> sort_;
    int32_t rows_ = -1;
};

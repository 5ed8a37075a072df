// CNode: the base of every DOM node. A node is a tree node: its DOM children are exactly its
// tree children, in order, and its DOM parent is its tree parent.
//
// Errors are recorded, never thrown. Every member that can refuse first clears the record that
// serves the node (its owner document's; a node without one keeps its own), and on refusal
// records a W3C code there and answers null or false. Read it with GetError().
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/core/badge.h"
#include "base/core/block.h"
#include "base/core/tree.h"
#include "base/dom/domrules.h"

class CDocument;
class CElement;
class CFile;
class CNamedNodeMap;
class CNodeList;

enum : int16_t { iOwnerLink = iInternal };

// A document's weak self-reference. Nodes reach their document through it, so a node that
// outlives its document finds no document instead of a dangling pointer.
class COwnerLink : public CAtom {
    TL_TYPE(OwnerLink, CAtom)
public:
    explicit COwnerLink(CDocument* document);

    CDocument* Document() const { return document_; }
    // Called by the document's destructor.
    void Forget() { document_ = nullptr; }

private:
    CDocument* document_;
};

// The XML namespace URI, bound to the prefix "xml".
constexpr const char* kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
// The namespace of the declarations themselves, bound to the prefix "xmlns".
constexpr const char* kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

class CNode : public CTree {
    TL_TYPE(Node, CTree)
public:
    // Name, value (a null or empty value stores nothing), node type. An element's attribute map
    // is made when it is first asked for through Attributes() or given an attribute.
    CNode(const char* name, const char* value, uint16_t type);
    // The value is a copy of the block's bytes.
    CNode(const char* name, TPtr<CBlock> value, uint16_t type);
    // A value whose length is known, which holds no NUL.
    CNode(const char* name, std::string_view value, uint16_t type);
    // Namespace-aware: the qualified name is the node name; a ':' after the first character
    // splits it into prefix and local name, else the local name is the whole name.
    CNode(const char* namespaceURI, const char* qualifiedName, const char* value, uint16_t type);
    // The copy that cloning starts from: name, tree state, value and node type only.
    explicit CNode(CNode* other);
    ~CNode() override;

    // Nodes made while a loader's arena is the thread's current one are carved from it (see
    // base/core/blockarena.h); all others come from the heap. Each goes back where it came from.
    static void* operator new(size_t size);
    static void operator delete(void* p);
    void operator delete(CNode* node, std::destroying_delete_t);

    // ---- identity and value ----
    std::string NodeName() const { return GetText(); }
    const char* NodeNamePtr() const { return GetTextPtr(); }
    // Kept as the atom's kind: walks that test it then read no line of the node beyond the first.
    uint16_t NodeType() const { return Kind(); }
    // A copy of the value; nullopt when the node holds no value (and on refusal).
    std::optional<std::string> NodeValue();
    // The stored value, null when there is none. Makes no member check and records nothing.
    const char* NodeValuePtr() const {
        return !valueSize_ ? nullptr : valueSize_ <= kInlineValue ? value_.small : value_.heap;
    }
    // The stored value without its NUL; empty when there is none.
    std::string_view NodeValueView() const {
        if (!valueSize_) return {};
        // Readers take the value up to its first NUL, as they take the pointer.
        return innerNul_ ? std::string_view(NodeValuePtr())
                         : std::string_view(NodeValuePtr(), valueSize_ - 1);
    }
    // Replaces the value by the text; a null text removes the value. False on refusal. An
    // attribute's value changes as CAttr::Value changes it.
    bool NodeValue(const char* value);
    // The stored size of the value: its length plus the terminating NUL, 0 for none.
    uint32_t Length();
    // Whether the value bytes of both nodes are the same.
    bool SameValue(const CNode& other) const;

    std::optional<std::string> NamespaceURI() const;
    std::optional<std::string> Prefix() const;
    // The local part of a namespace-aware name; otherwise the node name.
    std::string LocalName() const;
    const char* NamespaceURIPtr() const {
        const Seldom* seldom = seldom_.load(std::memory_order_acquire);
        return seldom ? seldom->namespaceURI.get() : nullptr;
    }
    const char* PrefixPtr() const {
        const Seldom* seldom = seldom_.load(std::memory_order_acquire);
        return seldom ? seldom->prefix.get() : nullptr;
    }
    const char* LocalNamePtr() const {
        const Seldom* seldom = seldom_.load(std::memory_order_acquire);
        return seldom && seldom->localName ? seldom->localName.get() : GetTextPtr();
    }
    void SetNamespaceURI(const char* uri);
    void SetPrefix(const char* prefix);
    void SetLocalName(const char* localName);

    bool ReadOnly() const { return readOnly_; }
    void ReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // ---- navigation ----
    TPtr<CNode> ParentNode();
    TPtr<CNodeList> ChildNodes();
    TPtr<CNode> FirstChild();
    TPtr<CNode> LastChild();
    TPtr<CNode> PreviousSibling();
    TPtr<CNode> NextSibling();
    // The element's own map, made on first call; threads reading one document may ask at once.
    TPtr<CNamedNodeMap> Attributes();
    // For reading: an element that never had a map answers one shared empty map, which nothing
    // may change (an element changes its attributes through its own map, see Attributes()), and
    // one whose attributes a loader kept as texts makes them its own map here. Null for any
    // other node.
    CNamedNodeMap* AttributesPtr() const {
        if (NodeType() != ELEMENT_NODE) return nullptr;
        CNamedNodeMap* map = attributes_.load(std::memory_order_acquire);
        if (isLoaded(map)) return const_cast<CNode*>(this)->ownAttributes();
        return map ? map : emptyMap();
    }
    TPtr<CDocument> OwnerDocument();
    bool HasChildNodes();
    // Raw forms for walks that make no member check and record nothing.
    CNode* ParentPtr() const;
    CNode* FirstChildPtr() const;
    CNode* LastChildPtr() const;
    CNode* NextSiblingPtr() const;
    CNode* PreviousSiblingPtr() const;
    CDocument* OwnerDocumentPtr() const;
    // For an attribute, the element whose map holds it; for any other node the nearest element
    // at or above its parent. Null when there is none.
    CNode* OwnerElementPtr() const;

    // ---- child operations ----
    TPtr<CNode> InsertBefore(TPtr<CNode> newChild, TPtr<CNode> refChild);
    TPtr<CNode> ReplaceChild(TPtr<CNode> newChild, TPtr<CNode> oldChild);
    TPtr<CNode> RemoveChild(TPtr<CNode> oldChild);
    TPtr<CNode> AppendChild(TPtr<CNode> newChild);

    // ---- cloning and comparison ----
    virtual TPtr<CNode> CloneNode(bool deep);
    // Name, value and node type; deep also the subtrees, child by child.
    virtual bool Equals(TPtr<CNode> other, bool deep);

    // ---- events ----
    virtual void AddEventListener(const char* type, TPtr<CItem> listener, bool useCapture);
    virtual void RemoveEventListener(const char* type, TPtr<CItem> listener, bool useCapture);
    // Dispatches the event (a CDOMEvent) with this node as target through the capture, target
    // and bubble phases. True unless a listener prevented the default action. Anything other
    // than an event dispatches nothing, records TYPE_MISMATCH_ERR and answers false.
    virtual bool DispatchEvent(CAtom* event);
    // Whether DispatchEvent on this node reaches listeners: not while its document loads, so
    // that events are built only when they will be dispatched.
    bool Dispatches() const;
    // Whether a mutation event of this node could reach a listener: it dispatches, and its
    // document has had a listener (a node without a document is always heard).
    bool Heard() const;
    // The step at one node: calls this node's listeners for the event's phase.
    void dispatchEvent(CAtom* event);
    // Mutation events of this node, ready to dispatch. The first two take a change kind
    // (1 modification, 2 addition, 3 removal) and answer null for any other.
    TPtr<CAtom> initAttrModifiedEvent(uint16_t change, const char* value);
    TPtr<CAtom> initCharacterDataModifiedEvent(uint16_t change, const char* value);
    TPtr<CAtom> initSubTreeModifiedEvent();
    TPtr<CAtom> initNodeInsertedEvent();
    TPtr<CAtom> initNodeRemovedEvent();
    TPtr<CAtom> initNodeInsertIntoDocEvent();
    TPtr<CAtom> initNodeRemovedFromDocEvent();

    // ---- markup ----
    // The node and its subtree as markup, without an XML declaration.
    bool SaveEx(TPtr<CFile> file);
    bool SaveEx(TPtr<CBlock> block);
    bool SaveEx(TPtr<CStrList> list);
    bool Save(const char* name) override;
    // The node writer: appends the node and its subtree as markup that reads back as the same
    // tree, with no indentation; eol follows each processing instruction outside an element.
    // Namespace declarations are written where the names need them. Attributes, entities,
    // entity references, document types, documents and fragments write nothing themselves.
    // A name that markup cannot hold (INVALID_CHARACTER_ERR) or bind (NAMESPACE_ERR) stops it:
    // false, with the code in this node's own error code.
    bool save(std::string& out, const char* eol);
    // Text, or an attribute value, as markup that reads back as the same text.
    static void escape(const char* text, std::string& out, bool attribute = false);

    // ---- the rest of the W3C interface ----
    void Normalize() {}
    bool IsSupported(const char*, const char*) { return false; }

    // The key is a text: true when it equals the node name exactly.
    bool match(void* key) override;
    // The tree's own ways of reading or adding children would put plain tree nodes under a
    // DOM node: each is refused with errNotSupported.
    bool Load(const char* name) override;
    bool ReadFile(TPtr<CAtom> file, bool counted) override;
    bool ReadRemote(TPtr<CAtom> file) override;
    TPtr<CTree> insertLine(const char* text, uint32_t state) override;

    // ---- errors ----
    // The record that serves this node: its owner document's, or its own.
    TPtr<CDOMException> GetError();
    void clearError();
    void setError(uint32_t code, const char* message = nullptr, uint32_t line = 0);

    // ---- name checks ----
    // True when the name breaks the one name rule (base/dom/xmlname.h): a character that the
    // loader takes in no name, or one it takes only after the first. ':' may stand anywhere;
    // the empty name passes.
    static bool invalidChar(const char* name);
    // True when the qualified name is malformed for the namespace URI.
    static bool malformedQName(const char* namespaceURI, const char* qualifiedName);
    // The factories' rule for the name of an element or attribute in no namespace, made where
    // scope stands (an element; null for a node made on its own): 0 when the markup writer
    // can name it there, else INVALID_CHARACTER_ERR, for a character outside the name rule, a
    // name that is no qualified name (empty, or a ':' at an end or twice), or a prefix that no
    // declaration in force binds (see prefixBound). "xml" is always bound; "xmlns" prefixes
    // the declarations, which only attributes are. A node of no document has no declarations
    // to be judged by, and only its characters are.
    static uint32_t plainNameRefusal(const char* name, bool attribute, CNode* scope,
                                     CDocument* document);
    // The same for a qualified name in the namespace, after malformedQName:
    // INVALID_CHARACTER_ERR for a name that is no qualified name, NAMESPACE_ERR for a name in
    // the namespaces the markup keeps for itself (declarations, and "xml" only by its prefix).
    static uint32_t namespacedNameRefusal(const char* namespaceURI, const char* qualifiedName,
                                          bool attribute);
    // Whether the markup writer has the prefix bound to a namespace once it has written the
    // start tags of scope (an element) and of the elements above it: the declarations in
    // force for an attribute added to scope, or for a child of it in no namespace. A node
    // out of its document's tree, or made on its own (scope null), is judged below the
    // document element, where it goes when it is inserted.
    static bool prefixBound(std::string_view prefix, CNode* scope, CDocument* document);
    // The qualified name of a local name in the namespace, by the prefix that the document's
    // implementation's namespace list gives for it.
    std::string makeQName(const char* namespaceURI, const char* localName);

    // ---- bookkeeping of the DOM's own classes ----
    // This node and its subtree join the document (attributes of elements included).
    void setOwnerDocument(CDocument* document);
    // Kept by attributes only; other nodes have no owner element to set.
    void setOwnerElement(CNode* element);
    // An element's own attribute map, made on first call; null for any other node.
    CNamedNodeMap* ownAttributes();

    // One attribute as a loader read it: a name without a prefix and its value.
    struct LoadedAttribute {
        const char* name;
        const char* value;
    };
    // The attributes a loader gave an element, kept as their texts until the element's map is
    // asked for, when they become attribute nodes: most loaded attributes are only ever read by
    // name, or never. The count, then the pairs, then their texts, in one room that lives as
    // long as the element's block (see base/core/blockarena.h).
    struct LoadedAttributes {
        explicit LoadedAttributes(uint64_t n) : count(n) {}
        // The pairs follow the count: a copy would have none.
        LoadedAttributes(const LoadedAttributes&) = delete;
        LoadedAttributes& operator=(const LoadedAttributes&) = delete;

        uint64_t count;
        const LoadedAttribute* begin() const {
            return reinterpret_cast<const LoadedAttribute*>(this + 1);
        }
        const LoadedAttribute* end() const { return begin() + count; }
    };
    // The element's loaded attributes, while its map has not been made; null otherwise.
    const LoadedAttributes* loadedAttributes() const {
        return NodeType() == ELEMENT_NODE ? loadedOf(attributes_.load(std::memory_order_acquire))
                                          : nullptr;
    }
    // The shared empty map of elements without a map of their own.
    static CNamedNodeMap* noAttributes(Badge<CNamedNodeMap>) { return emptyMap(); }

protected:
    // The member test: clears the record, then refuses with INVALID_ACCESS_ERR when the node
    // type does not permit the member.
    bool permitted(uint16_t member);
    // The value as stored (with its NUL), replacing the old one.
    void storeValue(const char* text, size_t length);
    // Children of this node into the clone, each through its own CloneNode.
    void cloneChildren(CNode* clone, bool deep);
    // Called when the node joins or leaves a document; elements keep the id dictionary.
    virtual void joinedDocument(CDocument*) {}
    virtual void leavingDocument(CDocument*) {}
    // Record the code and answer null or false.
    std::nullptr_t refuse(uint32_t code);
    bool fail(uint32_t code);
    // Replaces the value (a null text removes it): no member check, no event.
    void storeText(const char* text);
    // The other node's value bytes, as they are.
    void copyValue(const CNode& from);
    // For classes that refine their base's node type right after construction.
    void setNodeType(uint16_t type) { SetKind(type); }
    // Whether the node, replaced, is out of the tree with its ids out of the dictionary.
    bool idsReleased() const { return idsOut_; }
    // An attribute's mark of a clone (see CAttr::Specified).
    bool specified() const { return specified_; }
    void specified(bool specified) { specified_ = specified; }

private:
    friend class CDocument;
    // Fields that most nodes never use, kept beside the node so that every node is smaller.
    struct Seldom {
        std::unique_ptr<char[]> namespaceURI;
        std::unique_ptr<char[]> prefix;
        std::unique_ptr<char[]> localName;
        // The record of a node without a document.
        TPtr<CDOMException> error;
        TPtr<CList> listeners;
    };
    // Made on first need, and set once by compare-and-swap, as the attribute map is.
    Seldom& seldom();
    static CNamedNodeMap* emptyMap();
    // Whether the structure rules let this node take a child of that type.
    bool childOK(CNode* child);
    // This node and its subtree leave their document.
    void disconnect();
    // A replaced child keeps its document, but is out of the tree as a removed one is: the
    // ids of its subtree leave the dictionary until it is inserted again (restoreIds), and a
    // node put under it meanwhile is out with it.
    void releaseIds();
    void restoreIds(CDocument* document);
    // The own map when one was made, else null: for walks that change what they visit.
    CNamedNodeMap* madeAttributes() const {
        if (NodeType() != ELEMENT_NODE) return nullptr;
        CNamedNodeMap* map = attributes_.load(std::memory_order_acquire);
        return isLoaded(map) ? nullptr : map;
    }
    // An element of no map yet takes the loaded attributes (count name and value pairs, whose
    // texts take textSize bytes with their NULs), but for the pair at leftOut (count for none),
    // carved beside it by the arena that carved it; false, keeping nothing, when the arena has
    // no room for them there.
    bool keepLoaded(const char* const* attributes, size_t count, size_t textSize, size_t leftOut);
    // The mark of loaded attributes in the map's place: rooms are aligned, so a map's address
    // never has it.
    static constexpr uintptr_t kLoadedMark = 1;
    static bool isLoaded(const CNamedNodeMap* map) {
        return reinterpret_cast<uintptr_t>(map) & kLoadedMark;
    }
    // The loaded attributes in the map's place; null when it holds a map or nothing.
    static const LoadedAttributes* loadedOf(const CNamedNodeMap* map) {
        return isLoaded(map) ? reinterpret_cast<const LoadedAttributes*>(
                                   reinterpret_cast<uintptr_t>(map) & ~kLoadedMark)
                             : nullptr;
    }
    // The map of an element's loaded attributes, the nodes made from their texts.
    TPtr<CNamedNodeMap> mapOf(const LoadedAttributes& loaded);
    // The same, carved from the document's attribute arena outside a load.
    TPtr<CNamedNodeMap> carvedMapOf(const LoadedAttributes& loaded);
    void initNode(const char* value, size_t length, uint16_t type);
    bool wouldCycle(CNode* child) const;
    bool readOnlyParent(CNode* child) const;
    bool foreignDocument(CNode* child) const;
    void unlinkChild(CNode* child);
    void linkChild(CNode* child, CNode* before);
    void moveChildren(CNode* fragment, CNode* before);
    // AppendChild after the member check, without handles: the caller holds the child.
    CNode* appendChild(CNode* newChild);
    TPtr<CDOMException> ownRecord();
    template <class Visit>
    void forSubtree(Visit visit);

    // A value of this many bytes or fewer (its NUL counted) lies in the node itself: most
    // attribute values are that short, and each would otherwise cost an allocation.
    static constexpr uint32_t kInlineValue = sizeof(char*);
    // The value's own allocation, or its lender's text, null when it has neither: taken before
    // the value is replaced, because an inline value overwrites it, and handed to keepValue.
    char* heapValue() const {
        return valueSize_ > kInlineValue && (lent_ || !carvedValue()) ? value_.heap : nullptr;
    }
    // Gives back what heapValue answered, as the value that was replaced held it.
    static void giveBack(char* old, bool lent);
    // The value becomes a loaded text of this node's element, which stays where it is: the node
    // holds the text's block rather than copying it. A text short enough for the node itself is
    // copied there; an empty one stores nothing.
    void lendValue(const char* text);
    // A carved node's value may lie in its block, which frees it.
    bool carvedValue() const;
    // Room for a value of size bytes.
    char* valueRoom(uint32_t size);
    // The value becomes the bytes in room, size bytes long; the old allocation is freed.
    void keepValue(char* room, uint32_t size, char* old);

    bool readOnly_ = false;
    // Whether the node was carved from an arena.
    bool carved_ = false;
    // Whether the value holds a NUL before its end (only a block's bytes can).
    bool innerNul_ = false;
    // Whether the node's ids are out of its document's dictionary while the node, replaced,
    // is out of the tree (see releaseIds).
    bool idsOut_ = false;
    // The value's size with its NUL, 0 when the node holds no value.
    uint32_t valueSize_ = 0;
    // An attribute's (see CAttr::Specified), here in room the layout leaves free.
    bool specified_ = false;
    // Whether the value is an element's loaded text, lent by the block that keeps it, which
    // the node holds while it keeps the value (see lendValue).
    bool lent_ = false;
    union {
        char* heap;
        char small[kInlineValue];
    } value_{};
    TPtr<COwnerLink> owner_;
    // An element's map, made on first need (most elements never get an attribute); holds one
    // reference. Set once, by compare-and-swap, so that concurrent readers make one map. Until
    // then it may hold an element's loaded attributes instead, marked with kLoadedMark. An
    // attribute (a CAttr) keeps its owner element in the same word: no node has both. Any other
    // node leaves it null.
    union {
        std::atomic<CNamedNodeMap*> attributes_{nullptr};
        CNode* ownerElement_;
    };
    std::atomic<Seldom*> seldom_{nullptr};
};

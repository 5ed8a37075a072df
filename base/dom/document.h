// CDocument: the root node of a DOM tree. It owns the DOM exception record, the structure
// rules and the id dictionary that serve its nodes, and creates every other node kind; each
// new node belongs to the document that made it. It builds its tree from XML (through expat)
// or from cleaned HTML, and writes it back as markup.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/dom/attr.h"
#include "base/dom/chardata.h"
#include "base/dom/domimpl.h"
#include "base/dom/element.h"
#include "base/dom/iddict.h"
#include "base/dom/node.h"
#include "base/dom/nodelist.h"
#include "base/dom/othernodes.h"

class CComm;
class CdomRelations;
class SharedArena;
class CFile;
struct XML_ParserStruct;

class CDocument : public CNode {
    TL_TYPE(Document, CNode)
public:
    CDocument();
    ~CDocument() override;

    // ---- accessors ----
    TPtr<CDocumentType> DocType() const;
    // Made on first call, without a namespace list.
    TPtr<CDOMImplementation> Implementation();
    // Replaces it; null makes the next Implementation() a new one.
    void Implementation(TPtr<CDOMImplementation> implementation);
    // The document's element child; null when it has none.
    TPtr<CElement> DocumentElement() const;
    CElement* DocumentElementPtr() const { return documentElement_; }
    TPtr<CidDict> GetIdDict() const { return idDict_; }
    // The same without taking a reference, for the document's own elements.
    CidDict* IdDictPtr() const { return idDict_.Ptr(); }
    TPtr<CElement> GetElementById(const char* id);
    bool PreserveWhiteSpace() const { return preserveWhiteSpace_; }
    void PreserveWhiteSpace(bool preserve) { preserveWhiteSpace_ = preserve; }
    // While true, DispatchEvent delivers nothing.
    bool Loading() const { return loading_; }
    // Whether a node of the document has ever had an event listener: until then its mutation
    // events would reach nobody and are not built.
    bool Listened() const { return listened_.load(std::memory_order_relaxed); }
    void NoteListener() { listened_.store(true, std::memory_order_relaxed); }
    bool TestRelation(uint16_t parent, uint16_t child) const;
    bool SetRelation(uint16_t parent, uint16_t child);
    // The document element's, or null without one.
    TPtr<CNodeList> GetElementsByTagName(const char* name);
    // The document element's, or an empty list without one.
    TPtr<CNodeList> GetElementsByTagNameNS(const char* namespaceURI, const char* localName);

    // ---- creation: each clears the exception first ----
    // A name that the markup could not write sets the document's own error code
    // (INVALID_CHARACTER_ERR) and gives null: a byte outside the name set, a name that is no
    // qualified name, or a prefix that the document element does not declare, where the node
    // goes when it is inserted (CNode::plainNameRefusal).
    virtual TPtr<CElement> CreateElement(const char* tagName);
    // As CreateElement, the prefix coming with the namespace, and NAMESPACE_ERR in the
    // exception for a qualified name malformed for its namespace or in one the markup keeps
    // for itself.
    virtual TPtr<CElement> CreateElementNS(const char* namespaceURI, const char* qualifiedName);
    TPtr<CDocumentFragment> CreateDocumentFragment();
    TPtr<CText> CreateTextNode(const char* data);
    TPtr<CComment> CreateComment(const char* data);
    TPtr<CCDATASection> CreateCDATASection(const char* data);
    // The target is a name without a colon, not "xml" in any case (own INVALID_CHARACTER_ERR).
    TPtr<CProcessingInstruction> CreateProcessingInstruction(const char* target, const char* data);
    // The names are judged as those of elements, an "xmlns" prefix naming a declaration.
    TPtr<CAttr> CreateAttribute(const char* name);
    TPtr<CAttr> CreateAttributeNS(const char* namespaceURI, const char* qualifiedName);
    TPtr<CEntityReference> CreateEntityReference(const char* name);
    // Node types 1, 2, 3, 4, 5, 7, 8 and 11; any other type creates nothing and records
    // NOT_SUPPORTED_ERR.
    TPtr<CNode> CreateNode(uint16_t type, const char* name, const char* namespaceURI);
    // An event by its interface name, without regard to case; null for an unknown name.
    static TPtr<CAtom> CreateEventA(const char* interfaceName);
    // Not provided: each records NOT_SUPPORTED_ERR and answers null (or does nothing).
    TPtr<CEntity> CreateEntity();
    TPtr<CNode> ImportNode(TPtr<CNode> node, bool deep);
    TPtr<CNode> AdoptNode(TPtr<CNode> node);
    void NormalizeDocument();
    TPtr<CNode> RenameNode(TPtr<CNode> node, const char* namespaceURI, const char* qualifiedName);

    // ---- loading ----
    // Each adds the parsed nodes to what the document holds and answers true on success. On
    // failure Error() tells why: a file's code, errDocEmpty, errDocTooDeep, errDocNotText, a
    // refusal's code, or a parse error (expat's code plus kParseErrorBase), which GetError() also
    // holds with expat's message and the line. Nodes built before the failure stay. Every parse is
    // finished, so a truncated text is an error.
    // The file is opened for input here and read in pieces.
    bool LoadEx(TPtr<CFile> file);
    bool Load(const char* name) override;
    // The block's text up to and including its last '>'; a text without one is false with
    // no error code.
    bool LoadEx(TPtr<CBlock> block);
    // The lines, each followed by a line feed; an item that is not a line is errDocNotText.
    bool LoadEx(TPtr<CStrList> list);
    // The endpoint and the first text are not used: the file of that name is loaded.
    bool LoadEx(TPtr<CComm> comm, const char* unused, const char* name);
    // HTML is cleaned into XML first; the block is rewritten in place.
    bool LoadHTML(TPtr<CBlock> block);
    bool LoadHTML(TPtr<CStrList> list);
    // The whole file's text, from a closed file that is opened here.
    bool LoadHTML(TPtr<CFile> file);
    bool LoadHTML(const char* name);
    // Not provided: false with errNotSupported.
    bool LoadHTML(TPtr<CComm> comm, const char* unused, const char* name);

    // ---- saving ----
    // An XML declaration and the document's children as markup. A document that XML cannot
    // carry (no element, a second element, text outside the element) or a node the markup
    // cannot name is refused with its code in Error(); nothing is written then.
    bool SaveEx(TPtr<CFile> file);
    bool Save(const char* name) override;
    // The block is emptied first and marked clean afterwards.
    bool SaveEx(TPtr<CBlock> block);
    // The list's lines are replaced by the markup's.
    bool SaveEx(TPtr<CStrList> list);

    // The loader's stack of open nodes: entry 0 is never used, so it holds the document and at
    // most kEntries - 2 open elements. The nodes are not counted: the tree holds them.
    class TdomStack {
    public:
        static constexpr int16_t kEntries = 64;

        void Init() { count_ = 0; }
        // False, pushing nothing, when the stack is full.
        bool Push(CNode* node);
        // The first entry pushed stays.
        void Pop();
        CNode* TOS() const { return nodes_[size_t(count_)]; }

    private:
        int16_t count_ = 0;
        std::array<CNode*, kEntries> nodes_{};
    };

protected:
    // Set by the loader around a parse. Its end gives back the holds on the owner link that the
    // load took ahead and did not hand out.
    void setLoading(bool loading) {
        loading_ = loading;
        if (!loading) dropLinkHoldsAhead();
    }
    // The implementation and document type that CDOMImplementation::CreateDocument records.
    void setImplementation(TPtr<CDOMImplementation> implementation);
    void setDocType(TPtr<CNode> docType) { docType_ = docType; }
    // The declaration and the children as markup, each line ended by eol, as a save writes
    // them; false with the code in Error().
    bool markup(std::string& out, const char* eol);

private:
    friend class CNode;
    friend class CDOMImplementation;
    // The expat callbacks, which forward to the members below.
    struct Handlers;

    // ---- the running load ----
    // The parse shared by the three XML forms: the text is handed over by feed, which calls
    // parse for each piece and answers false once the parse has failed.
    template <class Feed>
    bool parseXML(Feed feed);
    bool parse(const char* text, size_t size, bool final);
    bool loadText(const char* text, size_t size);
    // A failure of the loader's own (the first one counts); stopLoad also stops the parse.
    void failLoad(uint32_t code, const char* message);
    void stopLoad(uint32_t code, const char* message);
    void StartElement(const char* name, const char** attributes);
    void EndElement(const char* name);
    void CharacterData(const char* text, int32_t length);
    void ProcessingInstruction(const char* target, const char* data);
    void Comment(const char* text);
    void StartNamespace(const char* prefix, const char* uri);
    void StartCData() { inCDATA_ = true; }
    void EndCData() { inCDATA_ = false; }
    // The element for a parsed name (namespace URI, separator, local name, separator, prefix).
    TPtr<CElement> makeElement(const char* name);
    // Names without a prefix that the running load has found good already: a text repeats the
    // same few names, and whether such a name is good depends on its characters alone.
    class JudgedNames;
    // Whether a name is plain (no namespace) and good for an element or attribute at scope: as
    // plainNameRefusal judges it, remembered for the rest of the load.
    // The name ends with a NUL, as the parser hands it over.
    bool loadedNameOK(std::string_view name, bool attribute, CNode* scope);
    CNamespace* namespaceList() const;
    // The qualified name of a parsed namespace name: by the namespace list when there is one,
    // else as the text wrote it.
    std::string qualifiedName(const char* uri, const char* local, const char* written);
    bool parseAttributes(CElement* element, const char** attributes);
    // The attributes of a plain element, without names in a namespace, kept as their texts
    // (CNode::keepLoaded): true when they were, and the element is done with them.
    bool keepAttributes(CElement* element, const char** attributes);
    bool setAttribute(CElement* element, const char* name, const char* value);
    // The character data gathered since the last node becomes a text node.
    void saveTextNode();
    // A text node as CreateTextNode makes it, of the text as the loader gathered it.
    TPtr<CText> loadedText(std::string_view data);
    // Appends the node to its parent; a missing or refused node stops the load. The handle's
    // hold goes to the parent when the node is linked straight (see appendLoaded), and the
    // handle is then empty.
    template <class T>
    bool append(CNode* parent, TPtr<T>& node, const char* what);
    // AppendChild after its member check, for the nodes a load appends: a node made for this
    // document and still without parent or children is judged by the only rules it can break
    // and linked straight, taking over the caller's hold (holdTaken says so); any other node
    // takes AppendChild's own way.
    bool appendLoaded(CNode* parent, CNode* node, bool& holdTaken);
    // The code of the refusal just met.
    uint32_t refusal();
    // The document, its nodes and their attributes are marked clean.
    void markClean();
    // One node and its attributes are marked clean: the loader does so as each node is done.
    static void markNodeClean(CNode* node);
    // Whether the children are a document that XML can carry: one element, no text but blanks.
    bool wellFormed();

    // Keeps the document element an element child of the document.
    void childLinked(CNode* child);
    void childUnlinked(CNode* child);
    // Gives a new node this document; a null node stays null.
    template <class T>
    TPtr<T> adopt(T* node);
    // The holds on the owner link that a load took ahead and did not hand out go back.
    void dropLinkHoldsAhead();
    // A refusal in the document's own error code, or in the DOM exception.
    std::nullptr_t refuseOwn(uint32_t code);
    std::nullptr_t refuseDom(uint32_t code);
    // The name checks of the namespace-aware forms, in their order; true after recording a
    // refusal.
    bool refuseNamespaced(const char* namespaceURI, const char* qualifiedName, bool attribute);

    // Room that elements carve the attribute nodes of their loaded texts from, when they are
    // asked for them after the load (see CNode::ownAttributes), as the load carved its nodes.
    // Made on first need, and set once by compare-and-swap, as a node's attribute map is.
    SharedArena& attributeArena();

    TPtr<CdomRelations> relations_;
    TPtr<CNode> docType_;
    TPtr<CDOMImplementation> implementation_;
    TPtr<CidDict> idDict_;
    CElement* documentElement_ = nullptr;
    bool preserveWhiteSpace_ = false;
    bool loading_ = false;
    std::atomic<bool> listened_{false};
    XML_ParserStruct* parser_ = nullptr;
    bool inCDATA_ = false;
    // Whether the running load logs each element and attribute, asked once at its start.
    bool logNodes_ = false;
    // The name a caller has judged already (CreateElementNS, the loader) while it has
    // CreateElement make its element of it: that text, and no other, goes unjudged.
    const char* judgedName_ = nullptr;
    // The running load's good names; null outside a load.
    JudgedNames* judgedNames_ = nullptr;
    // Holds on the owner link taken ahead by a load, one locked step for many nodes, and not yet
    // handed out (see adopt).
    static constexpr uint32_t kLinkHoldsAhead = 256;
    uint32_t linkHoldsAhead_ = 0;
    // Character data since the last node; its room is kept from text to text.
    std::string pending_;
    TdomStack stack_;
    // A failure the loader met itself; the parser's own errors come from expat.
    uint32_t loadFailure_ = 0;
    const char* loadMessage_ = nullptr;
    std::atomic<SharedArena*> attributeArena_{nullptr};
};

// Loading a document: XML through expat, from a file, a block or a string list, and HTML
// through the HTML cleaner.
#include <expat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>

#include "base/comm/comm.h"
#include "base/core/block.h"
#include "base/core/blockarena.h"
#include "base/core/file.h"
#include "base/core/syslog.h"
#include "base/dom/chardata.h"
#include "base/dom/document.h"
#include "base/dom/domimpl.h"
#include "base/dom/domtables.h"
#include "base/dom/element.h"
#include "base/dom/htmlclean.h"
#include "base/dom/namednodemap.h"
#include "base/dom/namespace.h"

namespace {

// Between a namespace URI, the local name and the prefix in the names expat reports. The byte
// never occurs in UTF-8, so no name or URI can hold it.
constexpr char kSeparator = '\xFE';

// A text goes to the parser in one call when it can. After each call but the last, the parser
// counts the lines and columns of all it took, a byte at a time, which costs more than the copy
// of the whole text it makes in one (the tree built takes several times the text's size). Only
// a text too long for one call goes in pieces of this size; a token split between two is
// scanned again from its start, and pieces this big keep that rare.
constexpr size_t kMostPerCall = size_t(1) << 30;

// Comments are logged with at most this many characters.
constexpr int32_t kCommentShown = 127;

// A parsed name holding the separator: namespace URI, local name and prefix (empty for none).
struct ParsedName {
    std::string uri;
    std::string local;
    std::string prefix;

    explicit ParsedName(const char* name) {
        const char* first = std::strchr(name, kSeparator);
        uri.assign(name, size_t(first - name));
        const char* second = std::strchr(first + 1, kSeparator);
        if (second) {
            local.assign(first + 1, size_t(second - first - 1));
            prefix = second + 1;
        } else {
            local = first + 1;
        }
    }

    // The name as the text spelled it.
    std::string Written() const { return prefix.empty() ? local : prefix + ":" + local; }
};

// The whole text of a file that is not open yet, followed by a NUL; false with the file's
// code in failure.
bool readText(CFile& file, CBlock& block, uint32_t& failure) {
    if (!file.OpenInput()) {
        failure = file.Error();
        return false;
    }
    const uint32_t size = file.Size();
    failure = file.Error();
    // The text is followed by a NUL: the largest size leaves no room for it.
    if (!failure && size == UINT32_MAX) failure = errFileTooLarge;
    if (!failure && !block.Alloc(size + 1)) failure = errNoMemory;
    if (!failure && size) {
        if (!file.ReadBlock(block.Lock(), size, nullptr)) failure = file.Error();
        block.Unlock();
    }
    file.Close();
    return failure == 0;
}

bool allBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x01 && b <= 0x20;
    });
}

}  // namespace

// ---- the stack of open nodes ----

bool CDocument::TdomStack::Push(CNode* node) {
    if (count_ >= kEntries - 1) return false;
    nodes_[size_t(++count_)] = node;
    return true;
}

void CDocument::TdomStack::Pop() {
    if (count_ > 1) --count_;
}

// ---- the expat callbacks ----

struct CDocument::Handlers {
    // The parser's user data is the document that set it up (parseXML), never anything else.
    static CDocument& of(void* data) { return *static_cast<CDocument*>(static_cast<CAtom*>(data)); }
    static void startElement(void* data, const XML_Char* name, const XML_Char** attributes) {
        of(data).StartElement(name, attributes);
    }
    static void endElement(void* data, const XML_Char* name) { of(data).EndElement(name); }
    static void characterData(void* data, const XML_Char* text, int length) {
        of(data).CharacterData(text, length);
    }
    static void processingInstruction(void* data, const XML_Char* target, const XML_Char* pi) {
        of(data).ProcessingInstruction(target, pi);
    }
    static void comment(void* data, const XML_Char* text) { of(data).Comment(text); }
    static void startCData(void* data) { of(data).StartCData(); }
    static void endCData(void* data) { of(data).EndCData(); }
    static void startNamespace(void* data, const XML_Char* prefix, const XML_Char* uri) {
        of(data).StartNamespace(prefix, uri);
    }
};

// ---- the names a load has judged ----

// A small table that a name finds in one of two slots, each chosen by its length and a few of
// its bytes: the few names a text repeats take slots of their own (two names that meet in one
// slot, such as note and body, part in the other), and a name that finds both its slots taken
// takes over the first.
class CDocument::JudgedNames {
public:
    bool Has(std::string_view name) const {
        return !name.empty() && (slots_[first(name)] == name || slots_[second(name)] == name);
    }
    // Only a name without a prefix: whether a prefix is bound depends on where it stands.
    void Remember(std::string_view name) {
        if (name.empty() || name.find(':') != std::string_view::npos) return;
        std::string& other = slots_[second(name)];
        std::string& slot = !slots_[first(name)].empty() && other.empty() ? other
                                                                           : slots_[first(name)];
        slot.assign(name);
    }

private:
    static constexpr size_t kSlots = 64;
    static size_t byte(std::string_view name, size_t at) { return uint8_t(name[at]); }
    static size_t first(std::string_view name) {
        return (name.size() * 31 + byte(name, 0) * 7 + byte(name, name.size() - 1)) % kSlots;
    }
    static size_t second(std::string_view name) {
        return (name.size() * 17 + byte(name, name.size() / 2) * 5 + byte(name, 0) * 3 +
                byte(name, name.size() - 1) * 11) %
               kSlots;
    }
    std::array<std::string, kSlots> slots_;
};

bool CDocument::loadedNameOK(std::string_view name, bool attribute, CNode* scope) {
    // No name the table holds has a namespace: only plain names are remembered.
    if (judgedNames_ && judgedNames_->Has(name)) return true;
    if (name.find(kSeparator) != std::string_view::npos) return false;
    if (plainNameRefusal(name.data(), attribute, scope, this)) return false;
    if (judgedNames_) judgedNames_->Remember(name);
    return true;
}

// ---- the handlers' work ----

void CDocument::failLoad(uint32_t code, const char* message) {
    if (loadFailure_) return;
    loadFailure_ = code;
    loadMessage_ = message;
}

void CDocument::stopLoad(uint32_t code, const char* message) {
    failLoad(code, message);
    XML_StopParser(parser_, XML_FALSE);
}

uint32_t CDocument::refusal() {
    if (const uint32_t code = Error()) return code;
    if (const uint32_t code = GetError()->Code()) return code;
    return errDocRefused;
}

bool CDocument::appendLoaded(CNode* parent, CNode* node, bool& holdTaken) {
    // Such a node can close no cycle, moves from no parent, changes no document and takes no
    // ids out; a parent whose ids are out (see CNode::releaseIds) passes them on.
    if (node == parent || node->ParentPtr() || !node->IsEmpty() ||
        node->OwnerDocumentPtr() != this || node->NodeType() == DOCUMENT_FRAGMENT_NODE ||
        node->idsOut_ || parent->idsOut_) {
        return parent->appendChild(node) != nullptr;
    }
    if (!parent->childOK(node)) return parent->fail(HIERARCHY_REQUEST_ERR);
    if (parent->readOnly_) return parent->fail(NO_MODIFICATION_ALLOWED_ERR);
    parent->insertChild(node, atTail, true);
    holdTaken = true;
    if (parent == this) childLinked(node);
    return true;
}

template <class T>
bool CDocument::append(CNode* parent, TPtr<T>& node, const char* what) {
    // AppendChild without its handle copies: the caller holds the node. The member test's own
    // clearing of the record is left to the load's end; a refusal still records its code.
    const bool permitted = CdomMethods::Get().TestMethod(parent->NodeType(), mbrAppendChild) ||
                           parent->permitted(mbrAppendChild);
    bool holdTaken = false;
    if (node && permitted && appendLoaded(parent, node.Ptr(), holdTaken)) {
        if (holdTaken) node.Detach();
        return true;
    }
    stopLoad(refusal(), what);
    return false;
}

void CDocument::saveTextNode() {
    if (!pending_.empty() && (inCDATA_ || preserveWhiteSpace_ || !allBlank(pending_))) {
        TPtr<CText> text = loadedText(pending_);
        CText* node = text.Ptr();
        if (append(stack_.TOS(), text, "text refused")) markNodeClean(node);
    }
    inCDATA_ = false;
    pending_.clear();
}

CNamespace* CDocument::namespaceList() const { return implementation_->Namespaces().Ptr(); }

std::string CDocument::qualifiedName(const char* uri, const char* local, const char* written) {
    // Without a namespace list a node keeps the prefix the text gave it.
    return namespaceList() ? makeQName(uri, local) : std::string(written);
}

TPtr<CElement> CDocument::makeElement(const char* name) {
    if (!std::strchr(name, kSeparator)) {
        // A name met before goes unjudged; a new one is judged as CreateElement judges it.
        const bool known = judgedNames_ && judgedNames_->Has(name);
        if (known) judgedName_ = name;
        TPtr<CElement> element = CreateElement(name);
        judgedName_ = nullptr;
        if (element && !known && judgedNames_) judgedNames_->Remember(name);
        return element;
    }
    const ParsedName parsed(name);
    const std::string qualified =
        qualifiedName(parsed.uri.c_str(), parsed.local.c_str(), parsed.Written().c_str());
    return CreateElementNS(parsed.uri.c_str(), qualified.c_str());
}

bool CDocument::setAttribute(CElement* element, const char* name, const char* value) {
    if (!std::strchr(name, kSeparator)) return element->SetAttribute(name, value);
    const ParsedName parsed(name);
    const std::string qualified =
        qualifiedName(parsed.uri.c_str(), parsed.local.c_str(), parsed.Written().c_str());
    return element->SetAttributeNS(parsed.uri.c_str(), qualified.c_str(), value);
}

bool CDocument::parseAttributes(CElement* element, const char** attributes) {
    for (const char** a = attributes; a[0] && a[1]; a += 2) {
        if (logNodes_) SysLog::Log('M', "CDocument.parseAttributes: attr %s = %s", a[0], a[1]);
        // An id that another element holds already is left out, as the element decides; any
        // other refusal would lose the attribute without a word.
        if (!setAttribute(element, a[0], a[1]) && GetError()->Code() != INUSE_ATTRIBUTE_ERR) {
            // SetAttributeNS keeps a name refusal in the element's own code.
            const uint32_t code = element->CAtom::Error();
            stopLoad(code ? code : refusal(), "attribute refused");
            return false;
        }
    }
    return true;
}

bool CDocument::keepAttributes(CElement* element, const char** attributes) {
    // A derived element may treat its attributes its own way, and a name in a namespace
    // needs its node: each goes through the element's own operations.
    if (!attributes[0] || typeid(*element) != typeid(CElement) ||
        element->OwnerDocumentPtr() != this) {
        return false;
    }
    size_t count = 0;
    size_t textSize = 0;
    size_t leftOut = SIZE_MAX;
    for (const char** a = attributes; a[0] && a[1]; a += 2, ++count) {
        const std::string_view name(a[0]);
        if (!loadedNameOK(name, true, element)) return false;
        textSize += name.size() + std::strlen(a[1]) + 2;
        // An id that another element holds already is left out, as SetAttribute leaves it.
        if (leftOut == SIZE_MAX && *a[1] && name == kIdAttribute &&
            !IdDictPtr()->InsertId(a[1], element) &&
            IdDictPtr()->GetElementById(a[1]).Ptr() != element) {
            leftOut = count;
        }
    }
    if (!element->keepLoaded(attributes, count, textSize, leftOut)) return false;
    if (!logNodes_) return true;
    for (const char** a = attributes; a[0] && a[1]; a += 2) {
        SysLog::Log('M', "CDocument.parseAttributes: attr %s = %s", a[0], a[1]);
    }
    return true;
}

void CDocument::StartElement(const char* name, const char** attributes) {
    if (loadFailure_) return;
    if (logNodes_) SysLog::Log('M', "CDocument.StartElement: Start element %s", name);
    saveTextNode();
    // The element's id goes to the dictionary once the element is made: its slot comes in
    // meanwhile. The parser lets no name stand twice in a tag.
    for (const char** a = attributes; a[0] && a[1]; a += 2) {
        if (std::strcmp(a[0], kIdAttribute) == 0) {
            IdDictPtr()->Prefetch(a[1]);
            break;
        }
    }
    TPtr<CElement> element = makeElement(name);
    if (!element) {
        stopLoad(refusal(), "element refused");
        return;
    }
    if (!keepAttributes(element.Ptr(), attributes) && !parseAttributes(element, attributes)) {
        return;
    }
    CNode* parent = stack_.TOS();
    if (!stack_.Push(element.Ptr())) {
        stopLoad(errDocTooDeep, "elements nested too deeply");
        return;
    }
    append(parent, element, "element refused");
}

void CDocument::EndElement(const char* name) {
    if (loadFailure_) return;
    if (logNodes_) SysLog::Log('M', "CDocument.EndElement: End element %s", name);
    saveTextNode();
    // The element and all below it are complete: nothing the load does later changes them.
    markNodeClean(stack_.TOS());
    stack_.Pop();
}

void CDocument::CharacterData(const char* text, int32_t length) {
    if (!loadFailure_) pending_.append(text, size_t(length));
}

void CDocument::ProcessingInstruction(const char* target, const char* data) {
    if (loadFailure_) return;
    saveTextNode();
    auto node = CreateProcessingInstruction(target, data);
    CNode* made = node.Ptr();
    if (append(stack_.TOS(), node, "instruction refused")) markNodeClean(made);
}

void CDocument::Comment(const char* text) {
    if (loadFailure_) return;
    saveTextNode();
    SysLog::Log('M', "CDocument.Comment: Comment element %.*s", kCommentShown, text);
    auto node = CreateComment(text);
    CNode* made = node.Ptr();
    if (append(stack_.TOS(), node, "comment refused")) markNodeClean(made);
}

void CDocument::StartNamespace(const char* prefix, const char* uri) {
    if (CNamespace* namespaces = namespaceList()) namespaces->AddNamespace(prefix, uri, false);
}

// ---- the parse ----

bool CDocument::parse(const char* text, size_t size, bool final) {
    while (size > kMostPerCall) {
        if (XML_Parse(parser_, text, int(kMostPerCall), XML_FALSE) != XML_STATUS_OK) return false;
        text += kMostPerCall;
        size -= kMostPerCall;
    }
    return XML_Parse(parser_, text, int(size), final ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
}

void CDocument::markNodeClean(CNode* node) {
    node->SetDirty(false, depthSelf);
    if (CNamedNodeMap* map = node->madeAttributes()) {
        map->SetDirty(false, depthSelf);
        for (CItem* item = map->HeadRaw(); item; item = item->NextRaw()) {
            map->NodeOf(item)->SetDirty(false, depthSelf);
        }
    }
}

void CDocument::markClean() {
    // Without recursion, so that trees of any depth are safe.
    CNode* node = this;
    while (node) {
        markNodeClean(node);
        if (CNode* child = node->FirstChildPtr()) {
            node = child;
            continue;
        }
        while (node != this && !node->NextSiblingPtr()) node = node->ParentPtr();
        node = node == this ? nullptr : node->NextSiblingPtr();
    }
}

template <class Feed>
bool CDocument::parseXML(Feed feed) {
    stack_.Init();
    stack_.Push(this);
    pending_.clear();
    inCDATA_ = false;
    logNodes_ = SysLog::Wanted('M');
    loadFailure_ = 0;
    loadMessage_ = nullptr;
    // The implementation, and so its namespace list, is there before the first name.
    Implementation();
    parser_ = XML_ParserCreateNS(nullptr, kSeparator);
    if (!parser_) {
        SetError(errNoMemory);
        return false;
    }
    // Names come with the prefix the text gave them, for documents without a namespace list.
    XML_SetReturnNSTriplet(parser_, XML_TRUE);
    XML_SetUserData(parser_, static_cast<CAtom*>(this));
    XML_SetElementHandler(parser_, Handlers::startElement, Handlers::endElement);
    XML_SetCharacterDataHandler(parser_, Handlers::characterData);
    XML_SetProcessingInstructionHandler(parser_, Handlers::processingInstruction);
    XML_SetCommentHandler(parser_, Handlers::comment);
    XML_SetCdataSectionHandler(parser_, Handlers::startCData, Handlers::endCData);
    XML_SetNamespaceDeclHandler(parser_, Handlers::startNamespace, nullptr);
    JudgedNames names;
    judgedNames_ = &names;
    // Nodes there before the load are not marked as the load goes.
    const bool wasEmpty = !FirstChildPtr();
    setLoading(true);
    // The nodes of the text are carved from blocks rather than taken from the heap one by one.
    BlockArena arena;
    bool parsed = false;
    {
        BlockArena::Use carving(&arena);
        parsed = feed();
    }
    // Expat counts lines by scanning the text on request: only a failure asks.
    const uint32_t line = loadFailure_ || !parsed ? uint32_t(XML_GetCurrentLineNumber(parser_)) : 0;
    if (loadFailure_) {
        setError(loadFailure_, loadMessage_, line);
    } else if (!parsed) {
        const XML_Error code = XML_GetErrorCode(parser_);
        setError(uint32_t(code) + kParseErrorBase, XML_ErrorString(code), line);
    } else {
        // Nothing the loader ignored on its way may leave a code behind.
        clearError();
    }
    if (const uint32_t code = GetError()->Code()) {
        SysLog::Log('D', "CDocument.LoadEx: Error %u for %s at %u", code,
                    GetError()->Message().c_str(), line);
    }
    XML_ParserFree(parser_);
    parser_ = nullptr;
    judgedNames_ = nullptr;
    pending_.clear();
    pending_.shrink_to_fit();
    // A whole load marked each node clean as it was done; any other leaves some undone.
    if (wasEmpty && parsed && !loadFailure_) {
        markNodeClean(this);
    } else {
        markClean();
    }
    setLoading(false);
    SetError(GetError()->Code());
    return Error() == 0;
}

bool CDocument::loadText(const char* text, size_t size) {
    return parseXML([&] { return parse(text, size, true); });
}

bool CDocument::LoadEx(TPtr<CFile> file) {
    clearError();
    SetError(0);
    if (!file) return false;
    if (!file->OpenInput()) {
        SetError(file->Error());
        return false;
    }
    const bool ok = parseXML([&] {
        const uint32_t size = file->Size();
        const uint32_t at = file->Where();
        if (const uint32_t code = file->Error()) {
            failLoad(code, "the file could not be read");
            return false;
        }
        uint64_t left = size - std::min(size, at);
        for (;;) {
            const uint32_t want = uint32_t(std::min<uint64_t>(left, kMostPerCall));
            // Read straight into the parser's buffer.
            void* buffer = XML_GetBuffer(parser_, int(std::max<uint32_t>(want, 1)));
            if (!buffer) {
                failLoad(errNoMemory, "no memory for the text");
                return false;
            }
            uint32_t got = 0;
            if (want && !file->ReadBlock(buffer, want, &got)) {
                failLoad(file->Error(), "the file could not be read");
                return false;
            }
            left -= got;
            if (XML_ParseBuffer(parser_, int(got), left == 0) != XML_STATUS_OK) return false;
            if (left == 0) return true;
        }
    });
    file->Close();
    return ok;
}

bool CDocument::Load(const char* name) {
    if (!name) return false;
    return LoadEx(TPtr<CFile>(new CFile(name)));
}

bool CDocument::LoadEx(TPtr<CBlock> block) {
    clearError();
    SetError(0);
    if (!block || block->Empty()) {
        SetError(errDocEmpty);
        return false;
    }
    const char* text = block->Lock();
    const size_t length = strnlen(text, block->GetSize());
    const char* last = static_cast<const char*>(memrchr(text, '>', length));
    bool ok = false;
    if (last) ok = loadText(text, size_t(last - text) + 1);
    block->Unlock();
    return ok;
}

bool CDocument::LoadEx(TPtr<CStrList> list) {
    clearError();
    SetError(0);
    if (!list || list->IsEmpty()) {
        SetError(errDocEmpty);
        return false;
    }
    return parseXML([&] {
        std::string text;
        for (CItem* item = list->HeadRaw(); item; item = item->NextRaw()) {
            if (!item->Isa(iStrItem)) {
                failLoad(errDocNotText, "an item of the list is not a line");
                return false;
            }
            const auto* line = static_cast<CStrItem*>(item);
            text.append(line->GetStringPtr(), size_t(line->StrSize()));
            text += '\n';
            if (text.size() < kMostPerCall) continue;
            if (!parse(text.data(), text.size(), false)) return false;
            text.clear();
        }
        return parse(text.data(), text.size(), true);
    });
}

bool CDocument::LoadEx(TPtr<CComm>, const char*, const char* name) { return Load(name); }

// ---- HTML ----

bool CDocument::LoadHTML(TPtr<CBlock> block) {
    clearError();
    SetError(0);
    TPtr<HTMLCleaner> cleaner = new HTMLCleaner;
    if (!block || !cleaner->Clean(block)) {
        SetError(errDocEmpty);
        return false;
    }
    return LoadEx(block);
}

bool CDocument::LoadHTML(TPtr<CStrList> list) {
    if (!list || list->IsEmpty()) {
        clearError();
        SetError(errDocEmpty);
        return false;
    }
    TPtr<CBlock> block = new CBlock;
    list->ToBlock(block.Ptr());
    return LoadHTML(block);
}

bool CDocument::LoadHTML(TPtr<CFile> file) {
    clearError();
    SetError(0);
    if (!file) return false;
    TPtr<CBlock> block = new CBlock;
    uint32_t failure = 0;
    if (!readText(*file, *block, failure)) {
        SetError(failure);
        return false;
    }
    return LoadHTML(block);
}

bool CDocument::LoadHTML(const char* name) {
    if (!name) return false;
    return LoadHTML(TPtr<CFile>(new CFile(name)));
}

bool CDocument::LoadHTML(TPtr<CComm>, const char*, const char*) {
    SetError(errNotSupported);
    return false;
}

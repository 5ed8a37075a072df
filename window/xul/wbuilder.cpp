// The template builder: the data source and query kinds, the walks over topics, lines and
// nodes, the values of the copied attributes, and the box's content replaced in one step.
#include "window/xul/wbuilder.h"

#include <algorithm>
#include <string_view>

#include "base/config/fileset.h"
#include "base/core/block.h"
#include "base/core/filelist.h"
#include "base/core/paths.h"
#include "base/core/record.h"
#include "base/core/regx.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "base/core/var.h"
#include "base/dom/domimpl.h"
#include "base/dom/namespace.h"
#include "base/dom/xpath.h"
#include "window/system/events/system.h"
#include "window/topics/tpath.h"
#include "window/xul/formwind.h"

namespace {

// A missing attribute and a blank one both come back as "", so callers test empty() and need no
// null check.
std::string attributeText(const CElement* element, const char* name) {
    const char* value = element->GetAttributePtr(name);
    return Trimmed(value ? value : "");
}

bool startsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// The prefixes of "datasource", in the order they are tried, and how much of the value goes
// with each ("URL", "XUL" and "GLB" take the character after them too).
struct aSourceKind {
    const char* prefix;
    CWBuilder::ESource kind;
    // How many characters getDataSource drops from the front of the value: "FILE: notes.txt" loses
    // 5 and, once trimmed, leaves "notes.txt". A bare "XUL" is shorter than its cut of 4, so the
    // cut is clamped to the value's length there.
    size_t cut;
};
constexpr aSourceKind kSourceKinds[] = {
    {"BOOK:", CWBuilder::srcBook, 5}, {"FILE:", CWBuilder::srcFile, 5},
    {"DIR:", CWBuilder::srcDir, 4},   {"URL", CWBuilder::srcURL, 4},
    {"XUL", CWBuilder::srcXUL, 4},    {"GLB", CWBuilder::srcGLB, 4},
};

struct aQueryKind {
    const char* prefix;
    CWBuilder::EQuery kind;
};
// Matched as prefixes and without regard to case, so "topics" counts as TOPIC. VALUE is a second
// spelling of REGX: both take their data line by line and their values from a pattern.
constexpr aQueryKind kQueryKinds[] = {
    {"TOPIC", CWBuilder::qryTopic}, {"XML", CWBuilder::qryXML},       {"SQL", CWBuilder::qrySQL},
    {"REGX", CWBuilder::qryRegX},   {"RECORD", CWBuilder::qryRecord}, {"VALUE", CWBuilder::qryRegX},
};

// The text of an element's text and CDATA children, in order.
std::string textOf(CNode* element) {
    std::string text;
    // Looks at direct children alone: <a>x<b>y</b>z</a> gives "xz", without the text of the nested
    // element.
    for (CNode* child = element->FirstChildPtr(); child; child = child->NextSiblingPtr()) {
        const uint16_t type = child->NodeType();
        if (type == TEXT_NODE || type == CDATA_SECTION_NODE) text += child->NodeValueView();
    }
    return text;
}

// The folders a source name is looked for in: the current topic's book folder, the book path
// and the program's folder.
std::string searchPath(CSystem* system) {
    if (!system) return "";
    std::string folders;
    CReceiver* current = system->Topic();
    if (current && current->Isa(iTopic)) {
        TPtr<CBook> book = static_cast<CTopic*>(current)->GetBook();
        if (book) folders = book->Path();
    }
    // Joined with semicolons in order of preference. Without a current topic the first entry is
    // empty and the list starts with a semicolon.
    return folders + ";" + system->BookPath() + ";" + system->ExecPath();
}

}  // namespace

CWBuilder::CWBuilder() { SetTypeCode(kType); }

CWBuilder::~CWBuilder() {
    // Closes the book only when getBook opened it from a file. A book taken from the current topic
    // or the system belongs to others and must stay open.
    if (ownsBook_ && book_) book_->Close();
}

// Text that fits no prefix gives qryNone, for which getData finds no datum: the build then
// succeeds with nothing made, and apply still removes the widgets generated before.
CWBuilder::EQuery CWBuilder::getQueryType(const std::string& text) {
    for (const aQueryKind& query : kQueryKinds) {
        if (startsNoCase(text, query.prefix)) return query.kind;
    }
    return qryNone;
}

// Keeps the first failure and ignores later ones, so the logged text and the error code belong
// together. Returns false so that callers can leave with "return fail(...)".
bool CWBuilder::fail(uint32_t code, const std::string& text) {
    if (!failed_) {
        failed_ = true;
        failure_ = text;
        SetError(code);
    }
    return false;
}

// Ends the data without setting failed_. Unlike after fail(), Build goes on to apply, so the box
// loses its old generated widgets.
bool CWBuilder::noData(const char* kind) {
    SysLog::Log('D', "WBuilder.Build: no %s (%s): no data", kind, fileName_.c_str());
    return false;
}

// ---- the build ----

CWidget* CWBuilder::templateOf(CWBox* box) {
    CWidget* found = nullptr;
    box->eachChild([&](CWidget* child) {
        if (child->Isa(iWTemplate)) found = child;
        return !found;
    });
    return found;
}

// Runs in two phases: the widgets are first made apart from the box, then apply swaps them in. A
// null box or one without a template is left alone and counts as success.
bool CWBuilder::Build(CWindow* window, CWBox* box) {
    SetError(0);
    failed_ = false;
    failure_.clear();
    if (!box) return true;
    window_ = window;
    // An XUL source queries this document. For other XML sources, getDocument or getResource puts
    // its own document in its place.
    document_ = box->OwnerDocument();
    CWidget* pattern = templateOf(box);
    if (!pattern) return true;
    expr_ = attributeText(pattern, "expr");
    tpath_ = attributeText(pattern, "tpath");
    std::vector<TPtr<CElement>> made;
    if (getDataSource(box)) {
        queryType_ = getQueryType(attributeText(box, "querytype"));
        // One turn per datum: getData moves to the next topic, node or line, and build copies the
        // template for it. The loop ends when the data runs out or when either call fails; failed_
        // tells the two apart below.
        while (getData() && build(pattern, nullptr, made)) {}
    }
    // Must come before apply: after a failure the widgets made so far are dropped and the box
    // keeps its earlier content.
    if (failed_) {
        SysLog::Log('D', "WBuilder.Build: *%s", failure_.c_str());
        return false;
    }
    apply(box, made);
    return true;
}

bool CWBuilder::getDataSource(CWBox* box) {
    const std::string value = attributeText(box, "datasource");
    if (value.empty()) {
        sourceType_ = srcBook;
        return true;
    }
    for (const aSourceKind& source : kSourceKinds) {
        if (!startsNoCase(value, source.prefix)) continue;
        sourceType_ = source.kind;
        const std::string rest =
            Trimmed(std::string_view(value).substr(std::min(source.cut, value.size())));
        // source_ stays unset when nothing follows the prefix, and later steps rely on that:
        // "BOOK:" alone means the current book, while "FILE:" alone has no file and so no data.
        if (!rest.empty()) source_ = rest;
        return true;
    }
    return fail(errBuildDataSource, "datasource attribute value is required.");
}

// Copies the widget children of one template node and recurses into each. Top-level copies, where
// "to" is null, are collected in "made"; deeper ones are appended to their copied parent.
bool CWBuilder::build(CNode* from, CNode* to, std::vector<TPtr<CElement>>& made) {
    for (CNode* child = from->FirstChildPtr(); child; child = child->NextSiblingPtr()) {
        if (!child->Isa(iWidget)) continue;
        auto* element = static_cast<CElement*>(child);
        // The first widget met is copied whether or not it has "uri"; after that, for the same
        // datum and later ones, only those with "uri" are. A template of a plain label followed by
        // one with "uri" gives four widgets for three data. A skipped widget's children are
        // skipped too.
        if (generated_ && !element->GetAttributeNode("uri")) continue;
        generated_ = true;
        CDocument* owner = element->OwnerDocumentPtr();
        TPtr<CElement> copy = owner ? owner->CreateElementNS(CFormWindow::XULNamespaceURI(),
                                                             element->TagName().c_str())
                                    : TPtr<CElement>();
        if (!copy) continue;
        if (!copyAttrs(element, copy)) return false;
        addUpdateAttrs(copy);
        // The mark by which the next apply tells these widgets from the box's own children.
        if (copy->Isa(iWidget)) static_cast<CWidget*>(copy.Ptr())->SetGenerated(true);
        if (to) {
            to->AppendChild(TPtr<CNode>(copy.Ptr()));
        } else {
            made.push_back(copy);
        }
        if (!build(child, copy, made)) return false;
    }
    return true;
}

bool CWBuilder::copyAttrs(CElement* from, CElement* to) {
    for (uint32_t i = 0;; ++i) {
        TPtr<CAttr> attribute = from->GetAttributeNodeByNdx(i);
        if (!attribute) return true;
        const char* name = attribute->NodeNamePtr();
        // "uri" steers the copying and is left off the copy.
        if (!name || std::string_view(name) == "uri") continue;
        std::string value;
        // A value that cannot be evaluated stops the whole build, not just this attribute.
        if (!eval(attribute->NodeValuePtr(), value)) return false;
        to->SetAttribute(name, value.c_str());
    }
}

void CWBuilder::addUpdateAttrs(CElement* to) {
    // Text boxes carry the template's own "tpath" and "expr", unevaluated. As this runs after
    // copyAttrs, they replace attributes of those names copied from the pattern.
    if (to->NodeName() != "xul:textbox") return;
    if (!tpath_.empty()) to->SetAttribute("tpath", tpath_.c_str());
    if (!expr_.empty()) to->SetAttribute("expr", expr_.c_str());
}

void CWBuilder::apply(CWBox* box, std::vector<TPtr<CElement>>& made) {
    // The generated widgets of the last build go, closed when open. First to last: the list
    // finds a child from its head, so each is found at once.
    for (CNode* child = box->FirstChildPtr(); child;) {
        // Taken before the removal, which would cut the child off from its sibling.
        CNode* after = child->NextSiblingPtr();
        if (child->Isa(iWidget) && !child->Isa(iWTemplate) &&
            static_cast<CWidget*>(child)->IsGenerated()) {
            // Holds a reference so that the widget outlives its removal from the box.
            TPtr<CNode> gone = child;
            auto* widget = static_cast<CWidget*>(child);
            if (widget->Opened()) widget->Close();
            box->RemoveChild(gone);
        }
        child = after;
    }
    for (TPtr<CElement>& element : made) {
        box->AppendChild(TPtr<CNode>(element.Ptr()));
        // In a closed box the new widgets are only attached; in an open one they must be opened
        // here to match it.
        if (box->Opened() && element->Isa(iWidget)) static_cast<CWidget*>(element.Ptr())->Open();
    }
}

// ---- values ----

bool CWBuilder::eval(const char* value, std::string& result) {
    result.clear();
    if (StrEmpty(value)) return true;
    // A value without a leading "?" is literal. With it, the rest is read by the query kind; a
    // lone "?" gives "".
    if (value[0] != '?') {
        result = value;
        return true;
    }
    const std::string rest = value + 1;
    if (rest.empty()) return true;
    // "?$name" is settled before the query kind, so it works alike for all of them. If the
    // variable is missing or holds no block, the whole text, "?$" included, is the result.
    if (rest[0] == '$') {
        CSystem* system = CSystem::GetInstance();
        TPtr<CVars> variables = system ? system->Variables() : TPtr<CVars>();
        TPtr<CVar> variable = variables ? variables->Variable(rest.c_str() + 1) : TPtr<CVar>();
        TPtr<CAtom> held = variable ? variable->Value() : TPtr<CAtom>();
        result = held && held->Isa(iBlock) ? static_cast<CBlock*>(held.Ptr())->ToString()
                                           : std::string(value);
        return true;
    }
    switch (queryType_) {
        case qryTopic: return evalTopic(rest, result);
        case qryXML: evalXML(rest, result); return true;
        case qryRegX: return evalRegX(rest, result);
        case qryRecord: evalRecord(rest, result); return true;
        default: result = rest; return true;
    }
}

bool CWBuilder::evalTopic(const std::string& rest, std::string& result) {
    if (!manifest_) return fail(errBuildManifest, "Could not load topic manifest");
    // A name the manifest does not have stands for itself: "?title" gives "title" when there is no
    // such field.
    result =
        manifest_->IsFieldPresent(rest.c_str()) ? manifest_->GetManifestField(rest.c_str()) : rest;
    return true;
}

void CWBuilder::evalXML(const std::string& rest, std::string& result) {
    // The expression's own text remains the result when there is no node, nothing is found, or the
    // node found is neither attribute, text, CDATA nor element.
    result = rest;
    if (!node_) return;
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNode> found = xpath->SelectSingleNode(node_, rest.c_str(), false);
    if (!found) return;
    switch (found->NodeType()) {
        case ATTRIBUTE_NODE:
        case TEXT_NODE:
        case CDATA_SECTION_NODE: result = found->NodeValueView(); break;
        case ELEMENT_NODE: result = textOf(found); break;
        default: break;
    }
}

bool CWBuilder::evalRegX(const std::string& rest, std::string& result) {
    // Patterns are compiled once and kept by their text, since the same attribute is evaluated
    // again for each datum. The lookup inserts an empty entry when the text is new.
    TPtr<CRegX>& pattern = patterns_[rest];
    if (!pattern) {
        TPtr<CRegX> compiled = new CRegX;
        if (!compiled->compile(rest.c_str(), 0)) {
            // Removes the empty entry just inserted. "pattern" refers into it and must not be used
            // after this.
            patterns_.erase(rest);
            return fail(errBuildPattern, "The pattern (" + rest + ") does not compile");
        }
        pattern = compiled;
    }
    if (!line_ || !pattern->Match(line_->c_str(), 0)) return true;
    const std::string& line = *line_;
    for (int32_t i = 0; i < pattern->Number(); ++i) {
        const int32_t from = pattern->LeftChar(uint32_t(i));
        const int32_t to = pattern->NextChar(uint32_t(i));
        // Each part is preceded by a space, even one that matched nothing: parts "ab" and "cd"
        // give " ab cd". A line that does not match gives "".
        result += ' ';
        if (from >= 0 && to >= from) result.append(line, size_t(from), size_t(to - from));
    }
    return true;
}

void CWBuilder::evalRecord(const std::string& rest, std::string& result) {
    if (!IsNumber(rest.c_str())) {
        result = rest;
        return;
    }
    // Field 0 and numbers past any field name no field.
    const int32_t n = StrToLong(rest.c_str());
    // The range is checked before the cast to int16_t, where 65537 would otherwise wrap to 1 and
    // name a real field.
    if (!line_ || n == 0 || n < INT16_MIN || n > INT16_MAX) return;
    result = RecordField(*line_, int16_t(n));
}

// ---- data ----

bool CWBuilder::getData() {
    switch (queryType_) {
        case qryTopic: return getManifest();
        case qryXML: return getNode();
        case qryRegX:
        case qryRecord: return getLine();
        default: return false;
    }
}

bool CWBuilder::getManifest() {
    // Cleared first, so that values are not read from the previous topic's manifest when there is
    // no next one.
    manifest_ = nullptr;
    if (!getTopic()) return false;
    manifest_ = topic_->GetManifest();
    return manifest_;
}

bool CWBuilder::getTopic() {
    if (!topics_ && !getTopicList()) return false;
    // Topics are counted from 1, so an index equal to Number() is still the last topic.
    if (topicIndex_ > topics_->Number()) return false;
    TPtr<CFindItem> item = topics_->FindItem(topicIndex_++);
    if (!item) return false;
    TPtr<CTopic> reader = new CTopic;
    topic_ = reader->ReadTopic(item);
    return topic_;
}

bool CWBuilder::getTopicList() {
    if (topicsDone_) return false;
    // Set before the work, so a list that could not be made is not tried again on the next call.
    topicsDone_ = true;
    if (!book_ && !getBook()) return false;
    if (tpath_.empty()) {
        // Without a "tpath" the one topic is the selected one, which has no bearing on a book
        // named in "datasource"; that case gives no topics.
        if (source_) return false;
        CSystem* system = CSystem::GetInstance();
        CAtom* selected = system ? system->SelectedTopic() : nullptr;
        if (!selected || !selected->Isa(iTopic)) return false;
        topic_ = static_cast<CTopic*>(selected);
        topics_ = new CFindList;
        topics_->FindInsert(topic_->FindItem());
    } else {
        // Lives to the end of this block, covering both the reading of the root topic and the
        // selection from it.
        CBookReading reading(book_);
        TPtr<CTopic> reader = new CTopic;
        TPtr<CTopic> root = reader->ReadRootTopic(book_);
        if (!root) return false;
        TPtr<CTPath> path = new CTPath(book_);
        topics_ = path->SelectTopics(root, tpath_.c_str());
        if (!topics_) return fail(errBuildPattern, "The topic path (" + tpath_ + ") fails");
    }
    topicIndex_ = 1;
    return true;
}

bool CWBuilder::getBook() {
    if (bookDone_) return false;
    bookDone_ = true;
    CSystem* system = CSystem::GetInstance();
    if (!system) return false;
    if (getFileName()) {
        book_ = system->NewBook(fileName_.c_str());
        if (!book_ || !book_->Open()) {
            book_ = nullptr;
            return fail(errBuildRead, "Could not open the book (" + fileName_ + ")");
        }
        // Set only after a successful Open, so the destructor closes just what was opened here.
        ownsBook_ = true;
        return true;
    }
    // Reached when getFileName found no file. The current topic's book comes before the system's,
    // and neither is owned.
    CReceiver* current = system->Topic();
    if (current && current->Isa(iTopic)) {
        book_ = static_cast<CTopic*>(current)->GetBook();
    } else if (CAtom* book = system->Book()) {
        book_ = static_cast<CBook*>(book);
    }
    return book_;
}

bool CWBuilder::getFileName() {
    if (fileNameDone_) return fileNameFound_;
    fileNameDone_ = true;
    if (!source_) return false;
    // The name as written serves the log and error texts if the lookup fails; the path found
    // replaces it below.
    fileName_ = *source_;
    // As long as the longest path the lookup makes.
    std::string found(sizeString, '\0');
    if (!CFileOps::FindFileInPath(source_->c_str(), searchPath(CSystem::GetInstance()).c_str(),
                                  found.data(), int16_t(found.size()))) {
        return false;
    }
    // Going through c_str() ends the name at its first NUL and drops the rest of the buffer.
    fileName_ = found.c_str();
    fileNameFound_ = true;
    return true;
}

bool CWBuilder::getLine() {
    if (fixedLine_) return false;
    // Moves to the next body when this one is used up. It is a loop because a body may be empty:
    // with Number() 0, index 1 is already past the end.
    while (!lines_ || lineIndex_ > lines_->Number()) {
        lineIndex_ = 1;
        if (!getBody()) return false;
    }
    if (IsNumber(expr_.c_str())) {
        lineIndex_ = StrToLong(expr_.c_str());
        fixedLine_ = true;
        // A line the body does not have is no datum.
        if (lineIndex_ < 1 || lineIndex_ > lines_->Number()) return false;
    }
    line_ = lines_->StrItem(lineIndex_++);
    return true;
}

bool CWBuilder::getBody() {
    switch (sourceType_) {
        case srcBook:
            // Each call moves on to the next topic, so a book yields one body per topic, while a
            // file or folder yields its body once.
            if (!getTopic()) return false;
            lines_ = topic_->GetBody(true);
            return lines_;
        case srcFile: return getFile();
        case srcDir: return getDir();
        default: return false;
    }
}

bool CWBuilder::getFile() {
    if (fileDone_) return false;
    fileDone_ = true;
    // A file that is not found is merely no data; one that is found but cannot be loaded fails the
    // build and leaves the box as it was.
    if (!getFileName()) return noData("file");
    lines_ = new CStrList;
    if (!lines_->Load(fileName_.c_str())) {
        return fail(errBuildRead, "Could not read the file (" + fileName_ + ")");
    }
    return true;
}

bool CWBuilder::getDir() {
    if (dirDone_) return false;
    dirDone_ = true;
    if (!getFileName() || GetFileType(fileName_.c_str()) != ftDir) return noData("folder");
    // A folder that cannot be read lists nothing, not even itself.
    TPtr<CSearchFile> probe = new CSearchFile;
    const bool readable = probe->FindFirstName((fileName_ + "/*").c_str(), ftBoth);
    probe->CloseFind();
    if (!readable) return fail(errBuildRead, "Could not read the folder (" + fileName_ + ")");
    TPtr<CFileList> entries = new CFileList;
    entries->GetFileNames(fileName_.c_str(), false, ftFile);
    if (!entries->SetMask(expr_.c_str())) {
        return fail(errBuildPattern, "The mask (" + expr_ + ") is not one");
    }
    // Each entry becomes a record line, in the order listed, whose fields a RECORD query picks by
    // number. With no entries the list is empty, and getLine ends when it asks for another body.
    lines_ = new CStrList;
    TPtr<CRecord> record = new CRecord;
    for (std::string name = entries->GetFirstName(); !name.empty(); name = entries->GetNextName()) {
        entries->GetFileInfo(record);
        lines_->RecInsert(record, atTail);
    }
    return true;
}

bool CWBuilder::getNode() {
    node_ = nullptr;
    // Goes on to the next document while the current one has no nodes left, so documents without a
    // match are passed over. Nodes are counted from 0, unlike topics and lines.
    while (!nodes_ || nodeIndex_ >= nodes_->Length()) {
        nodeIndex_ = 0;
        if (!getNodeList()) return false;
    }
    node_ = nodes_->Item(nodeIndex_++);
    return node_;
}

bool CWBuilder::getNodeList() {
    if (sourceType_ == srcXUL) {
        // The form's own document, once.
        if (documentDone_) return false;
        documentDone_ = true;
    } else if (!getDocument()) {
        return false;
    }
    TPtr<CXPath> xpath = new CXPath;
    nodes_ = xpath->SelectNodes(TPtr<CNode>(document_.Ptr()), expr_.c_str());
    if (xpath->Error()) return fail(errBuildPattern, "The expression (" + expr_ + ") fails");
    return true;
}

bool CWBuilder::namesPreferences() const {
    // True for "/preferences" in any case, with blanks allowed after the slash.
    return source_ && !source_->empty() && (*source_)[0] == '/' &&
           EqualNoCase(Trimmed(std::string_view(*source_).substr(1)), "preferences");
}

bool CWBuilder::getResource() {
    if (documentDone_) return false;
    documentDone_ = true;
    CSystem* system = CSystem::GetInstance();
    CAtom* preferences = system ? system->Preferences() : nullptr;
    document_ = preferences ? static_cast<CDocument*>(preferences) : nullptr;
    return document_;
}

bool CWBuilder::getDocument() {
    // Tested before the source kind, so "GLB:/preferences" reaches the preferences although a
    // global has no body.
    if (namesPreferences()) return getResource();
    // Folders, addresses and globals have no bodies to parse.
    if (sourceType_ != srcBook && sourceType_ != srcFile) return false;
    if (!getBody()) return false;
    // Must follow getBody, which sets topic_ for a book and fileName_ for a file.
    const std::string shown = sourceType_ == srcFile ? fileName_ : topic_->GetName();
    // With position 0, rfind looks at the first character alone, so the first line has to start
    // with "<"; a leading blank or an empty body fails.
    if (lines_->Number() == 0 || lines_->StrItem(1).rfind('<', 0) != 0) {
        return fail(errBuildMarkup, "The data source (" + shown + ") holds no markup");
    }
    TPtr<CDOMImplementation> implementation = new CDOMImplementation(new CNamespace);
    // XML is tried first and HTML second, each into a fresh document, so nothing of a failed XML
    // load remains in the HTML one.
    for (const bool xml : {true, false}) {
        document_ = implementation->CreateDocument(nullptr, nullptr, TPtr<CDocumentType>());
        document_->PreserveWhiteSpace(true);
        if (xml ? document_->LoadEx(lines_) : document_->LoadHTML(lines_)) return true;
    }
    return fail(errBuildMarkup, "The data source (" + shown + ") holds no XML or HTML");
}

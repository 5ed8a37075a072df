/*
 * Text edits share one path: the public method clears the old error, checks its arguments, builds
 * the complete new text in a string and passes it to change, which stores it and sends the event.
 * Text and CDATA nodes add splitting on top of these edits, while cloning copies the value into a
 * fresh node without going through change. Refusals are recorded as error codes on the node.
 */
#include "base/dom/chardata.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/core/strings.h"
#include "base/dom/domtables.h"
#include "base/dom/events.h"

// ---- CCharacterData ----

CCharacterData::CCharacterData(const char* name, const char* value, uint16_t type)
    : CNode(name, value, type) {
    SetTypeCode(kType);
}

CCharacterData::CCharacterData(const char* name, TPtr<CBlock> value, uint16_t type)
    : CNode(name, value, type) {
    SetTypeCode(kType);
}

CCharacterData::CCharacterData(const char* name, std::string_view value, uint16_t type)
    : CNode(name, value, type) {
    SetTypeCode(kType);
}

uint32_t CCharacterData::textLength() const {
    return NodeValuePtr() ? uint32_t(std::strlen(NodeValuePtr())) : 0;
}

// Makes no read-only or range check; callers do that first. The event is created while the node
// still holds its old text and dispatched once the new text is in place.
void CCharacterData::change(const std::string& text) {
    TPtr<CAtom> event = initCharacterDataModifiedEvent(attrModification, text.c_str());
    storeText(text.c_str());
    DispatchEvent(event);
}

std::optional<std::string> CCharacterData::Data() const {
    if (!NodeValuePtr()) return std::nullopt;
    return std::string(NodeValuePtr());
}

void CCharacterData::Data(const char* data) {
    clearError();
    // Null becomes the empty text, so a later Data() gives an empty string rather than nullopt.
    change(data ? data : "");
}

std::optional<std::string> CCharacterData::SubstringData(uint32_t offset, uint32_t count) {
    clearError();
    const uint32_t length = textLength();
    // Comes before the range check, so a node without text accepts any offset.
    if (!NodeValuePtr()) return std::string();
    if (offset > length) {
        setError(INDEX_SIZE_ERR);
        return std::nullopt;
    }
    // The subtraction can't wrap after the check above, and the minimum allows an oversized count:
    // "hello" with offset 3 and count 10 gives "lo".
    return std::string(NodeValuePtr() + offset, std::min(count, length - offset));
}

// The range must lie inside the text.
bool CCharacterData::checkRange(uint32_t offset, uint32_t count) {
    // Added in 64 bits, because in 32 bits an offset of 4 with a count of 4294967295 would wrap to
    // 3 and pass.
    if (uint64_t(offset) + count <= textLength()) return true;
    setError(INDEX_SIZE_ERR);
    return false;
}

bool CCharacterData::AppendData(const char* data) {
    clearError();
    // Tested before the read-only check, so appending nothing succeeds even on a read-only node
    // and sends no event.
    if (StrEmpty(data)) return true;
    if (ReadOnly()) return fail(NO_MODIFICATION_ALLOWED_ERR);
    change(std::string(NodeValuePtr() ? NodeValuePtr() : "") + data);
    return true;
}

bool CCharacterData::InsertData(uint32_t offset, const char* data) {
    clearError();
    if (StrEmpty(data)) return true;
    if (ReadOnly()) return fail(NO_MODIFICATION_ALLOWED_ERR);
    // A count of 0 lets the offset equal the length, which inserts at the end.
    if (!checkRange(offset, 0)) return false;
    std::string text = NodeValuePtr() ? NodeValuePtr() : "";
    change(text.insert(offset, data));
    return true;
}

bool CCharacterData::DeleteData(uint32_t offset, uint32_t count) {
    clearError();
    // The range is judged first, so a bad range on a read-only node reports INDEX_SIZE_ERR;
    // InsertData checks in the opposite order.
    if (!checkRange(offset, count)) return false;
    if (ReadOnly()) return fail(NO_MODIFICATION_ALLOWED_ERR);
    if (!NodeValuePtr() || !count) return true;
    std::string text = NodeValuePtr();
    change(text.erase(offset, count));
    return true;
}

bool CCharacterData::ReplaceData(uint32_t offset, uint32_t count, const char* data) {
    clearError();
    if (!checkRange(offset, count)) return false;
    if (ReadOnly()) return fail(NO_MODIFICATION_ALLOWED_ERR);
    // A node without text gets this far only with offset and count both 0, and then takes data as
    // its whole text. Unlike DeleteData, a count of 0 still goes through change and sends an
    // event.
    std::string text = NodeValuePtr() ? NodeValuePtr() : "";
    change(text.replace(offset, count, data ? data : ""));
    return true;
}

// ---- CText ----

CText::CText(const char* data) : CCharacterData("#text", data, TEXT_NODE) { SetTypeCode(kType); }

CText::CText(TPtr<CBlock> data) : CCharacterData("#text", data, TEXT_NODE) { SetTypeCode(kType); }

CText::CText(std::string_view data) : CCharacterData("#text", data, TEXT_NODE) {
    SetTypeCode(kType);
}

TPtr<CText> CText::SplitText(uint32_t offset) {
    clearError();
    const uint32_t length = textLength();
    // One past the end is accepted and splits off an empty text.
    if (offset > length + 1) return refuse(INDEX_SIZE_ERR);
    if (ReadOnly()) return refuse(NO_MODIFICATION_ALLOWED_ERR);
    // Copied before DeleteData shortens the text. Splitting "hello" at 2 leaves "he" here and puts
    // "llo" in the new node; at 5 or 6 the new node is empty and this one is untouched.
    const std::string rest = offset < length ? std::string(NodeValuePtr() + offset) : "";
    TPtr<CText> split = NodeType() == CDATA_SECTION_NODE ? new CCDATASection(rest.c_str())
                                                         : new CText(rest.c_str());
    split->setOwnerDocument(OwnerDocumentPtr());
    // Its event is dispatched before the new node is linked, so listeners then see the shortened
    // text without its second half beside it.
    if (offset < length) DeleteData(offset, length - offset);
    if (CNode* parent = ParentPtr()) {
        // Positions the parent on this node, since atAfter inserts relative to that position.
        parent->FindWhere(this);
        parent->InsertChild(split.Ptr(), atAfter);
    }
    return split;
}

bool CText::IsElementContentWhitespace() {
    clearError();
    return fail(NOT_SUPPORTED_ERR);
}

std::optional<std::string> CText::WholeText() {
    clearError();
    setError(NOT_SUPPORTED_ERR);
    return std::nullopt;
}

TPtr<CText> CText::ReplaceWholeText(const char*) {
    clearError();
    return refuse(NOT_SUPPORTED_ERR);
}

TPtr<CNode> CText::CloneNode(bool) {
    if (!permitted(mbrCloneNode)) return nullptr;
    // Starts without text; copyValue then brings over this node's value.
    TPtr<CText> clone = new CText(static_cast<const char*>(nullptr));
    clone->copyValue(*this);
    clone->setOwnerDocument(OwnerDocumentPtr());
    return clone;
}

// ---- CCDATASection ----

CCDATASection::CCDATASection(const char* data) : CText(data) {
    // The CText constructor has already set its own type code, name and node type, so all three
    // are replaced here. SplitText relies on the node type to make the second half a CDATA section
    // too.
    SetTypeCode(kType);
    SetText("#cdata-section");
    setNodeType(CDATA_SECTION_NODE);
}

// ---- CComment ----

CComment::CComment(const char* data) : CCharacterData("#comment", data, COMMENT_NODE) {
    SetTypeCode(kType);
}

TPtr<CNode> CComment::CloneNode(bool) {
    if (!permitted(mbrCloneNode)) return nullptr;
    TPtr<CComment> clone = new CComment(nullptr);
    clone->copyValue(*this);
    clone->setOwnerDocument(OwnerDocumentPtr());
    return clone;
}

// The character-data family: text, CDATA sections and comments. The value is the node's text;
// no fixed buffer limits it. Offsets and counts are in bytes. Every successful change sends a
// character-data mutation event from the node after the new text is stored.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/dom/node.h"

class CCharacterData : public CNode {
    TL_TYPE(CharacterData, CNode)
public:
    CCharacterData(const char* name, const char* value, uint16_t type);
    CCharacterData(const char* name, TPtr<CBlock> value, uint16_t type);
    // A value whose length is known, which holds no NUL.
    CCharacterData(const char* name, std::string_view value, uint16_t type);

    // A copy of the text; nullopt when the node holds none.
    std::optional<std::string> Data() const;
    // Replaces the text; no read-only check.
    void Data(const char* data);
    // The bytes from offset on, at most count of them; INDEX_SIZE_ERR when offset is beyond
    // the end. An empty node gives the empty text.
    std::optional<std::string> SubstringData(uint32_t offset, uint32_t count);
    // Each false on refusal: INDEX_SIZE_ERR for a range outside the text,
    // NO_MODIFICATION_ALLOWED_ERR for a read-only node. An empty text changes nothing.
    bool AppendData(const char* data);
    bool InsertData(uint32_t offset, const char* data);
    bool DeleteData(uint32_t offset, uint32_t count);
    bool ReplaceData(uint32_t offset, uint32_t count, const char* data);

protected:
    // Event, store, dispatch.
    void change(const std::string& text);
    // The stored text's length (0 when none).
    uint32_t textLength() const;
    bool checkRange(uint32_t offset, uint32_t count);
};

class CText : public CCharacterData {
    TL_TYPE(Text, CCharacterData)
public:
    explicit CText(const char* data);
    explicit CText(TPtr<CBlock> data);
    // A text whose length is known, which holds no NUL.
    explicit CText(std::string_view data);

    // Cuts the text at offset: the rest goes into a new text node inserted right after this
    // one (when it has a parent). INDEX_SIZE_ERR or NO_MODIFICATION_ALLOWED_ERR and null.
    TPtr<CText> SplitText(uint32_t offset);
    // Not provided: each records NOT_SUPPORTED_ERR and answers false or null.
    bool IsElementContentWhitespace();
    std::optional<std::string> WholeText();
    TPtr<CText> ReplaceWholeText(const char* content);

    TPtr<CNode> CloneNode(bool deep) override;
};

class CCDATASection : public CText {
    TL_TYPE(CDATASection, CText)
public:
    explicit CCDATASection(const char* data);
};

class CComment : public CCharacterData {
    TL_TYPE(Comment, CCharacterData)
public:
    explicit CComment(const char* data);

    TPtr<CNode> CloneNode(bool deep) override;
};

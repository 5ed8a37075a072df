#include "app/server/bodylines.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/book/remotelink.h"
#include "base/core/file.h"
#include "base/core/inilist.h"
#include "base/core/strings.h"
#include "platform/os/fileops.h"

// ---- the body's lines ----

bool aBodyLines::Of(const TPtr<CAtom>& body) {
    if (body && body->Isa(iBlock)) {
        block_ = tlCast<CBlock>(body);
    } else if (body && body->Isa(iStrList)) {
        const std::string text = body->ToString();
        block_ = text.empty() ? new CBlock : new CBlock(text.data(), uint32_t(text.size()));
    } else {
        return false;
    }
    if (!block_->Empty()) bytes_ = std::string_view(block_->Lock(), block_->GetSize());
    aBlockLines lines(bytes_);
    uint32_t made = 0;
    for (std::string_view line; lines.Next(line);) {
        ++made;
        if (!line.empty()) count_ = made;
    }
    return true;
}

aBodyLines::~aBodyLines() {
    if (!bytes_.empty()) block_->Unlock();
}

bool aBodyLines::Section(const char* open, const char* close, aSpan& span) const {
    aBlockLines lines(bytes_);
    std::string_view line;
    uint32_t read = 0;
    bool opened = false;
    while (!opened && read < count_ && lines.Next(line)) {
        ++read;
        opened = FindNoCase(line, open) != std::string_view::npos;
    }
    if (!opened) return false;
    span = {lines.Offset(), 0};
    while (read < count_ && lines.Next(line) && line.find(close) == std::string_view::npos) {
        ++read;
        ++span.lines;
    }
    return true;
}

// ---- a part of the body ----

aBodyPart::aBodyPart(TPtr<CBlock> block, std::string_view bytes, aBodyLines::aSpan span,
                     bool xmlText)
    : block_(std::move(block)), bytes_(bytes), span_(span), xmlText_(xmlText) {}

// A list line holds the text up to a NUL that decoding made.
bool aBodyPart::text(std::string_view line, std::string& into) const {
    into = xmlText_ ? DecodedXML(line) : std::string(line);
    if (const size_t nul = into.find('\0'); nul != std::string::npos) into.resize(nul);
    return into.size() <= CStrItem::kLongestFileLine &&
           into.find_first_of("\r\n") == std::string::npos;
}

// As the list's: four bytes of count, then for each line its bytes and three.
int32_t aBodyPart::BookSize() {
    int64_t size = 4;
    std::string line;
    aBodyLines::Each(bytes_, span_, [&](std::string_view raw) {
        if (!xmlText_) {
            size += int64_t(raw.size()) + 3;
        } else {
            text(raw, line);
            size += int64_t(line.size()) + 3;
        }
        return true;
    });
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

// The failure as the list leaves it, on itself and on the file.
bool aBodyPart::fail(CFile& file, uint32_t code) {
    SetError(code);
    file.SetError(code);
    return false;
}

bool aBodyPart::WriteFile(TPtr<CAtom> target, bool counted) {
    TPtr<CFile> file = tlCast<CFile>(target);
    TL_ASSERT_AS(file, "output");
    SetError(0);
    if (counted && !file->WriteUInt32(span_.lines)) return fail(*file, file->Error());
    std::string line;
    uint32_t code = 0;
    aBodyLines::Each(bytes_, span_, [&](std::string_view raw) {
        if (!text(raw, line)) {
            code = errRecordLineEnd;
        } else if (!file->WriteString(line.c_str())) {
            code = file->Error();
            if (code == 0) code = errFileWrite;
        }
        return code == 0;
    });
    return code == 0 || fail(*file, code);
}

// A line that would not read back as itself is refused before the file is opened.
bool aBodyPart::WriteRemote(TPtr<CAtom> target) {
    SetError(0);
    std::string line;
    if (!aBodyLines::Each(bytes_, span_, [&](std::string_view raw) { return text(raw, line); }))
        return Fail(errRecordLineEnd);
    TPtr<CFile> file = tlCast<CFile>(target);
    file->SetEOLDelim(CFile::GetDefaultDelim());
    if (!file->OpenOutput()) return Fail(file->Error());
    uint32_t code = 0;
    aBodyLines::Each(bytes_, span_, [&](std::string_view raw) {
        text(raw, line);
        if (!file->WriteString(line.c_str())) {
            code = file->Error();
            if (code == 0) code = errFileWrite;
        }
        return code == 0;
    });
    if (code != 0) {
        SetError(code);
        file->Close();
        return false;
    }
    if (!file->Close()) return Fail(file->Error());
    return true;
}

// ---- reply text ----

bool aReplyText::room(uint64_t bytes) {
    if (bytes > most_) return false;
    if (bytes <= capacity_) return true;
    // Grown by half at least: a copy now and then, and never more than half of it unused.
    const uint64_t grown =
        std::min<uint64_t>(most_, std::max<uint64_t>(bytes, uint64_t(capacity_) * 3 / 2 + 4096));
    std::unique_ptr<char[]> bigger(new (std::nothrow) char[grown]);
    if (!bigger) return false;
    if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
    bytes_ = std::move(bigger);
    capacity_ = uint32_t(grown);
    return true;
}

bool aReplyText::Add(std::string_view line, uint32_t spare) {
    const uint64_t after = uint64_t(size_) + (started_ ? 1 : 0) + line.size();
    if (after + spare > most_ || !room(after)) return false;
    if (started_) bytes_[size_++] = '\n';
    if (!line.empty()) std::memcpy(bytes_.get() + size_, line.data(), line.size());
    size_ += uint32_t(line.size());
    started_ = true;
    return true;
}

void aReplyText::Reserve(uint64_t bytes) { room(std::min<uint64_t>(bytes, most_)); }

TPtr<CBlock> aReplyText::Block() {
    TPtr<CBlock> block = size_ > 0 ? new CBlock(std::move(bytes_), size_) : new CBlock;
    bytes_.reset();
    size_ = 0;
    capacity_ = 0;
    started_ = false;
    return block;
}

// ---- RP's reply ----

std::string aPartReply::Head(int16_t type, uint32_t err) {
    return "<rpr type='" + std::to_string(type) + "' err='" + std::to_string(err) + "'/>";
}

bool aPartReply::begin() { return !text_.Empty() || text_.Add(Head(StoredType(), 0)); }

bool aPartReply::line(std::string_view text) {
    return (begin() && text_.Add(text)) || Fail(errBookPartSize);
}

// A file's lines take no more room in the reply than in the file, but for a line feed in each
// line longer than a line of the list, which goes on as the next.
bool aPartReply::Load(const char* name) {
    SetError(0);
    os::FileInfo info;
    int32_t error = 0;
    if (os::GetFileInfo(name, info, error)) {
        if (info.size > CSession::maxReplySize) return Fail(errBookPartSize);
        text_.Reserve(Head(StoredType(), 0).size() + 1 + info.size +
                      info.size / CStrItem::kLongestFileLine + 1);
    }
    return CStrReader::Load(name);
}

TPtr<CBlock> aPartReply::Reply() {
    begin();
    return text_.Block();
}

// ---- a manifest's fields ----

aManifestFields::aManifestFields(std::initializer_list<const char*> names)
    : names_(names.begin(), names.end()), found_(names.size(), false), manifest_(new CManifest) {}

// The section as CIniList finds it: its header the first line that begins with "[" and holds
// "[Manifest]" (in any case), its lines up to the next header; a field's line holds "=", its
// name before it (blanks around it ignored, in any case).
bool aManifestFields::line(std::string_view text) {
    static const std::string header = std::string("[") + CManifest::kSection + "]";
    if (place_ == Place::before && text.starts_with('[') &&
        FindNoCase(text, header) != std::string_view::npos) {
        manifest_->StrInsert(std::string(text).c_str(), atTail);
        place_ = Place::inside;
        return true;
    }
    if (place_ != Place::inside) return true;
    const std::string line(text);
    if (CIniList::ifSection(line.c_str())) {
        place_ = Place::after;
        return true;
    }
    const size_t at = text.find('=');
    if (at == std::string_view::npos) return true;
    std::string_view name = text.substr(0, at);
    while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    for (size_t i = 0; i < names_.size(); ++i) {
        if (found_[i] || !EqualNoCase(name, names_[i])) continue;
        found_[i] = true;
        manifest_->StrInsert(line.c_str(), atTail);
    }
    return true;
}

// ---- a node list's manifests ----

bool aNodeLines::line(std::string_view text) {
    return reply_.Add(RemoteLink::AttributeText(std::string(text)), spare_) ||
           Fail(errRemoteTooLarge);
}

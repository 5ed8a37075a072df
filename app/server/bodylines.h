// What the book server keeps of a command's body and of its larger replies: lines where their
// bytes lie, never a line item each. A string list costs about a hundred bytes a line besides its
// text, so that a body of 2,500,000 bytes of empty lines would take some 250 MB as a list, and a
// part of 16 MiB as many again for each copy; here a request holds its body's bytes and the
// reply's, and little more.
#pragma once
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/book/manifest.h"
#include "base/comm/session.h"
#include "base/core/block.h"
#include "base/core/strlist.h"

// A command's body as the lines the string list's block reader makes of it (aBlockLines, the
// empty lines at its end dropped), read where its bytes lie. A body that is a string list
// already (a type the session makes one of) is joined back into bytes first.
class aBodyLines {
public:
    // Lines from the one that begins at offset.
    struct aSpan {
        size_t offset = 0;
        uint32_t lines = 0;
    };

    // False for a body that is neither a block nor a string list.
    bool Of(const TPtr<CAtom>& body);
    ~aBodyLines();

    uint32_t Count() const { return count_; }
    // The bytes, kept (and their address kept valid) for as long as the block lives.
    TPtr<CBlock> Block() const { return block_; }
    std::string_view Bytes() const { return bytes_; }
    // The lines after the first line that holds the opening tag (in any case) up to the first
    // line that holds the closing tag (exactly), or to the end; false without the opening tag.
    bool Section(const char* open, const char* close, aSpan& span) const;

    // Calls visit with each line of the span in order while it answers true; false when it
    // stopped it.
    template <class Visit>
    static bool Each(std::string_view bytes, aSpan span, Visit visit) {
        aBlockLines lines(bytes.substr(span.offset));
        std::string_view line;
        for (uint32_t i = 0; i < span.lines && lines.Next(line); ++i) {
            if (!visit(line)) return false;
        }
        return true;
    }
    template <class Visit>
    bool Each(aSpan span, Visit visit) const {
        return Each(bytes_, span, visit);
    }

private:
    TPtr<CBlock> block_;
    std::string_view bytes_;
    uint32_t count_ = 0;
};

// A part on its way from a request's body to the book: a plain string list (type 49) whose lines
// are a span of the body, read from there as the book writes them, XML text decoded when they
// travel as such (CR's body). It writes the list's book and file forms byte for byte, with the
// list's BookSize; its list members see no lines.
class aBodyPart : public CStrList {
public:
    aBodyPart(TPtr<CBlock> block, std::string_view bytes, aBodyLines::aSpan span, bool xmlText);

    int32_t BookSize() override;
    bool WriteFile(TPtr<CAtom> target, bool counted) override;
    bool WriteRemote(TPtr<CAtom> target) override;

private:
    // The line as the list would hold it; false for one that would not read back as itself.
    bool text(std::string_view line, std::string& into) const;
    bool fail(CFile& file, uint32_t code);

    TPtr<CBlock> block_;
    std::string_view bytes_;
    aBodyLines::aSpan span_;
    bool xmlText_;
};

// A reply's lines joined by line feeds in one buffer, which becomes the reply's body without a
// copy, up to a bound.
class aReplyText {
public:
    explicit aReplyText(uint32_t most) : most_(most) {}

    // Adds the line (after a line feed, but for the first); false, adding nothing, when the
    // text would grow past the bound, or leave less than spare bytes of it for what follows.
    bool Add(std::string_view line, uint32_t spare = 0);
    uint32_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // Back to a size it had once its first line was in.
    void Cut(uint32_t size) { size_ = std::min(size, size_); }
    // Room for that many bytes in all (at most the bound).
    void Reserve(uint64_t bytes);
    // The text as a block; the text is empty afterwards.
    TPtr<CBlock> Block();

private:
    bool room(uint64_t bytes);

    uint32_t most_;
    std::unique_ptr<char[]> bytes_;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    bool started_ = false;
};

// A part read for its RP reply: the line "<rpr type='T' err='0'/>" with the type the book tells,
// then the part's lines, as large as a client reads a reply (CSession::maxReplySize); a part
// file larger than that is refused before a byte of it is read. Both refusals are
// errBookPartSize.
class aPartReply : public CStrReader {
public:
    static std::string Head(int16_t type, uint32_t err);

    bool Load(const char* name) override;
    // The reply, once the part has been read.
    TPtr<CBlock> Reply();

protected:
    bool line(std::string_view text) override;

private:
    bool begin();

    aReplyText text_{CSession::maxReplySize};
};

// Of a node's manifest, the lines that the named fields stand on: the header of its section
// and, in that section, the first line of each name, found as CManifest finds its fields; a
// manifest of these lines answers those fields, and the rights they hold, as the whole one
// does.
class aManifestFields : public CStrReader {
public:
    explicit aManifestFields(std::initializer_list<const char*> names);
    CManifest& Manifest() { return *manifest_; }

protected:
    bool line(std::string_view text) override;

private:
    enum class Place : int32_t { before, inside, after };

    std::vector<std::string_view> names_;
    std::vector<bool> found_;
    TPtr<CManifest> manifest_;
    Place place_ = Place::before;
};

// A node's manifest lines into a node list's reply, as XML text, keeping room for what closes
// the list; errRemoteTooLarge once the reply would grow past its bound.
class aNodeLines : public CStrReader {
public:
    aNodeLines(aReplyText& reply, uint32_t spare) : reply_(reply), spare_(spare) {}

protected:
    bool line(std::string_view text) override;

private:
    aReplyText& reply_;
    uint32_t spare_;
};

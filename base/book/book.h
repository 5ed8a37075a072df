// CBook: the abstract book, a persistent store of nodes reached by keys. Each node is a
// descriptor of typed parts (by convention part 0 the manifest, part 1 the body). CBook keeps
// what every book has (its path, the header record, the manifest template, the descriptor of
// the node being worked on, the part-size classes) and declares the book operations; the local
// book (one book file) and the remote book (a book server) implement them, and everything above
// the book store reaches books only through this interface.
//
// The part count belongs to the book: it comes from the book's own header, so two books with
// different counts never read or write descriptors of each other's size.
//
// Keys are text of at most 1,023 characters with a one-character kind: 'N' a node name (one
// node), 'A' searched together with 'N', '$' a key passed already prepared (its first character
// is the kind); every other kind names a chain of nodes. prepKey gives a key its stored form.
//
// The base class's book operations do nothing and answer false or an empty handle; each
// implementation says which it keeps.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/book/bookinfo.h"
#include "base/book/desc.h"
#include "base/book/ref.h"
#include "base/book/refs.h"
#include "base/core/list.h"
#include "base/core/record.h"
#include "base/core/strlist.h"

// What the node held in the descriptor was opened for.
enum ABookAction : int32_t { noAction = 0, readAction = 1, writeAction = 2, createAction = 3 };

// How a lock is asked for: one attempt, or retried for a while. Other values act as noWait.
enum AWaitKind : int32_t { noWait = 0, doWait = 1 };

class CComm;

// Names one answer that a book keeps for its readers (a relation lookup's nodes), so that a
// reader who made something of it can ask later whether it still holds (CBook::RefsHold). A
// stamp of 0 names none.
struct aReadMark {
    uint32_t at = 0;
    uint64_t stamp = 0;
};

class CBook : public CAtom {
    TL_TYPE(Book, CAtom)
public:
    // Addresses are shorter than this.
    static constexpr size_t kMaxAddress = sizeString;

    // Scripts call it to get a zero from any book.
    int32_t Zero() const { return 0; }

    // The book an address names, made and not opened: a local book for a book name (with or
    // without ".tov") or "kiv:///name" — the file the preferences give for that name, else the
    // name with ".tov" — and a remote book for "kiv://host:port/name", which needs an endpoint.
    // An empty handle, with a log line, for an address too long, one with "kiv://" inside it,
    // or a remote one without an endpoint.
    static TPtr<CBook> NewBook(TPtr<CComm> comm, const char* userName, const char* address);

    // Written into every new header; a local book opens files whose version begins with "3.0".
    static constexpr const char* version = "3.00";
    static constexpr const char* cpyrite = "Copyright (c) Tolvane book store";
    // The header record's field names.
    static constexpr const char* kInfoTemplate =
        "|bookName|version|copyright|bookNode|homeNode|nrParts|nrRefs|nrHash|szKey|nrKeys|shared";
    // Stored keys are at most this long with their kind.
    static constexpr uint16_t kKeyBuffer = sizeString;

    // The path or name (null or empty allowed). The header is filled with its initial values,
    // and the part-size classes are read from the preferences when they exist.
    explicit CBook(const char* path);

    // The path's directory with its trailing "/"; empty without one.
    std::string Path() const;
    std::string Name() const { return path_; }
    const char* NamePtr() const { return path_.c_str(); }

    int16_t NrParts() const { return desc_.NrParts(); }
    // Sets this book's part count and the header's nrParts; a count below 1 is refused.
    bool NrParts(int16_t nrParts);

    // Replaces the header field, or appends it when the template lacks it.
    bool PutInfoField(const char* name, const char* value);
    // Empty when the field is missing.
    std::string GetInfoField(const char* name) const;
    // Cut to the buffer; false when the field is missing.
    bool GetInfoField(const char* name, char* buffer, int16_t size) const;

    // Keeps a copy: later changes to the caller's list do not reach the book.
    void SetManifestTemplate(TPtr<CStrList> manifestTemplate);
    // The stored template itself; empty when never set.
    TPtr<CStrList> GetManifestTemplate() const { return manifestTemplate_; }

    // Gives the key (not empty, changed in place in a buffer of size bytes) its stored form:
    // kind '$' leaves it as it is; otherwise every blank but a leading one goes, the text is
    // upper-cased, cut to cut characters (cut - 2 when it begins with 'A'), stripped of blanks
    // at its end, and the kind goes in front.
    static void prepKey(char kind, char* key, int16_t size, int16_t cut);

    // ---- the book operations ----
    // The locator: host, port and name of a remote book; empty for a local one.
    virtual const char* GetTLL() { return ""; }
    // Every operation is a network round trip.
    virtual bool Slow() { return false; }
    virtual bool UpdateInfo() { return false; }
    virtual bool Create(int32_t nrParts, int32_t nrRefs, int32_t nrHash, int32_t szKey,
                        int32_t nrKeys);
    virtual bool Open() { return false; }
    virtual bool Close() { return false; }
    // Location 0 is the whole book; nested calls count.
    virtual bool Lock(TPtr<CRef> ref, AWaitKind wait);
    virtual bool Unlock(TPtr<CRef> ref);
    virtual TPtr<CBookInfo> GetBookInfo() { return info_; }
    // The key index of a local book.
    virtual TPtr<CRefs> GetFile() { return TPtr<CRefs>(); }
    // The node's descriptor as text; the base clears the record.
    virtual bool GetDesc(uint32_t location, TPtr<CRecord> record);
    virtual bool MakeBookKey(char kind, const char* key, TPtr<CRef> node, bool cut);
    // MakeBookKey for a node made just now, which the key cannot name yet (a new topic's title
    // alias and child-of key): a book need not look through the key's nodes for it. The base
    // calls MakeBookKey.
    virtual bool MakeNewNodeKey(char kind, const char* key, TPtr<CRef> node, bool cut) {
        return MakeBookKey(kind, key, node, cut);
    }
    virtual bool IfBookKey(char kind, const char* key, bool cut);
    // Adds one hit per node the key names to the find list; true when the list holds any.
    virtual bool FindBookKey(char kind, const char* key, TPtr<CList> hits, bool cut);
    // FindBookKey without the hits: the locations of the nodes it would list are appended in
    // the same order; true when some were. The error stays for Error(), as FindBookKey's.
    virtual bool FindBookRefs(char kind, const char* key, std::vector<uint32_t>& nodes, bool cut);
    // FindBookRefs that also marks the answer for RefsHold; the base marks none.
    virtual bool FindMarkedRefs(char kind, const char* key, std::vector<uint32_t>& nodes, bool cut,
                                aReadMark& mark);
    virtual bool DeleteBookKey(char kind, const char* key, TPtr<CRef> node, bool cut);
    virtual bool RenameNode(const char* oldName, const char* newName, bool cut);
    // Full-text search inside the book (remote books only).
    virtual bool Search(const char* domain, const char* expression, bool text, TPtr<CList> hits);
    // The part as an object of its stored type (file name empty: in the book file).
    virtual TPtr<CAtom> ReadPart(TPtr<CRef> node, int16_t part, const char* fileName);
    virtual bool WritePart(TPtr<CRef> node, int16_t part, TPtr<CAtom> object, const char* fileName);
    // A new node with the manifest as part 0 and the content (may be empty) as part 1; the
    // reference gets its location.
    virtual bool CreateNode(TPtr<CRef> ref, TPtr<CAtom> manifest, TPtr<CAtom> content,
                            const char* fileName);
    virtual TPtr<CAtom> GetManifest(TPtr<CRef> node);
    virtual TPtr<CAtom> GetContent(TPtr<CRef> node);
    // The manifest as GetManifest reads it, but possibly the very object the book keeps for every
    // reader of the node: the caller reads it only through a manifest's readers that write
    // nothing (CManifest::FieldView, the access checks) and copies it to change it. A book
    // that keeps no reads hands out an object of the caller's own.
    virtual TPtr<CAtom> ReadSharedManifest(TPtr<CRef> node) { return GetManifest(node); }
    // Reads between BeginRead and its EndRead (an evaluation, an expansion, a query) may be
    // answered from what the book read before, as long as no writer changed the book since: a
    // book that keeps such reads checks once, at the outermost BeginRead. Calls nest.
    virtual void BeginRead() {}
    virtual void EndRead() {}
    // Inside BeginRead/EndRead: a number that stays the same for as long as every read of the
    // book answers as it did, so that a caller may keep what it made of its reads (a topic
    // path's facts) from one read of the book to the next. False when the book cannot tell.
    virtual bool ReadGeneration(uint64_t&) { return false; }
    // What a reader made of its reads (a topic path's facts), made in the read generation
    // given, kept by the book for the next reader that takes its type: a new reader starts from
    // it instead of from nothing. A write does not drop it, since a book forgets only what a
    // write may have changed: the reader that takes it back in a later generation checks each
    // thing it made against the book (ManifestHolds, RefsHold) before it uses it. It goes when
    // the book forgets everything it kept at once; one made before that, or in a generation the
    // book has not reached, is not kept. Taking it hands it over, so that no two readers share
    // it. A book that keeps no reads keeps none of these.
    virtual void KeepDerived(TPtr<CAtom>, uint64_t) {}
    virtual TPtr<CAtom> TakeDerived(int16_t) { return TPtr<CAtom>(); }
    // Inside BeginRead/EndRead, for a reader that made something of earlier reads and finds the
    // read generation moved: whether the manifest ReadSharedManifest handed out for the node is
    // still the one the book keeps for it, and whether the answer the mark names would be given
    // again. False when the book cannot tell.
    virtual bool ManifestHolds(uint32_t, const CAtom*) { return false; }
    virtual bool RefsHold(const aReadMark&) { return false; }
    // A run of writes that land together (a topic made with its keys): the writes between
    // BeginWrites and its EndWrites share one journal and one wait for the disk, and EndWrites
    // keeps them all, or with keep false none. Runs nest. A book without runs writes each at
    // once and answers true, and EndWrites answers keep (what is written stays).
    virtual bool BeginWrites() { return true; }
    virtual bool EndWrites(bool keep) { return keep; }
    // True when the key has targets; the base asks IfBookKey.
    virtual bool HasTargets(char kind, const char* key, bool cut) {
        return IfBookKey(kind, key, cut);
    }

protected:
    void SetPath(const char* path) { path_ = path ? path : ""; }
    bool Shared() const { return shared_; }
    void Shared(bool shared) { shared_ = shared; }
    ABookAction NodeAction() const { return nodeAction_; }
    void NodeAction(ABookAction action) { nodeAction_ = action; }
    uint32_t NodeLoc() const { return nodeLoc_; }
    void NodeLoc(uint32_t location) { nodeLoc_ = location; }
    aDesc& Desc() { return desc_; }
    TPtr<CRecord> Sizes() const { return sizes_; }

private:
    std::string path_;
    TPtr<CBookInfo> info_;
    TPtr<CStrList> manifestTemplate_;
    bool shared_ = false;
    ABookAction nodeAction_ = noAction;
    uint32_t nodeLoc_ = 0;
    aDesc desc_;
    TPtr<CRecord> sizes_;
};

// One read of a book from BeginRead to EndRead, for the scope of the object; an empty book
// handle reads nothing.
class CBookReading {
public:
    explicit CBookReading(TPtr<CBook> book) : book_(std::move(book)) {
        if (book_) book_->BeginRead();
    }
    ~CBookReading() {
        if (book_) book_->EndRead();
    }
    CBookReading(const CBookReading&) = delete;
    CBookReading& operator=(const CBookReading&) = delete;

private:
    TPtr<CBook> book_;
};

// CLocalBook: the book kept in one file. The key index (CRefs) is that file: the header in its
// first 512 bytes, the key hash after it, then everything else appended in the order written:
// the nodes "<Book>" and "<Home>", then nodes, parts with their reserve, overflow buckets and
// reference chains. Nothing is freed or moved; the file only grows.
//
// A node is a lock byte (0; only when the book is shared) and its descriptor. Its location is
// the offset of its first byte, never 0. A part lies in the book file, with a reserve so that it
// can grow in place for a while, or in a file of its own in the book's folder.
//
// Processes share a book file through one-byte region locks, which belong to the book object
// (two objects on one file exclude each other even in one process):
//   0             the book lock: every run of writes (header, keys, nodes, parts)
//   node          the node lock: callers of Lock/Unlock (a topic being edited)
//   node + 1      the node I/O lock: ReadPart and WritePart for the length of the call
// Lock order: a node I/O lock before the book lock, never after it, and the journal lock (held
// by every run of writes from its begin to its end, below) after both. Locks nest in one object.
//
// Reads kept across calls: every run of writes raises the change counter at the end of the
// header area (under the journal lock) as its last write, once its bytes are written;
// manifests, key lookups and reference chains read are kept per book object while the
// counter says they hold. A read outside BeginRead/EndRead reads the counter itself; inside them
// the outermost BeginRead read it, so an evaluation costs one system call for all it finds
// kept. Writers look everything up afresh under the book lock. A kept manifest is frozen and
// never changes: ReadSharedManifest hands it out itself, ReadPart a copy; a relation lookup
// (FindBookKey, FindBookRefs) is kept whole besides its keys and chain; what a reader made of
// its reads (KeepDerived) is kept with them and handed to the next reader that takes it. The
// kept entries are found through flat tables by location or by text (flatindex.h).
//
// A write of this object forgets what it may have changed and nothing else: a part 0 written
// forgets the node's manifest; a key made, deleted or renamed forgets that key's answer, the
// chain it names and every relation lookup made of either. Its raise of the counter finds the
// count this object last knew, or another writer's raise came between: then, and whenever a
// read finds the counter moved by another, everything kept goes, as it does when a journal is
// put back. Each forgetting starts a new read generation, so that what a reader made of kept
// reads is checked again before it is used.
//
// Writes come in runs (localwrites.cpp): each write operation is one, and BeginWrites and
// EndWrites make one of several, each under the book lock from its begin to its end, so that no
// other writer appends while a run goes on. Every run is journaled (base/book/journal.h): its
// journal begins with the size the file has when the run begins, which is on the disk (every
// run before it landed with a sync, or was put back), and before a run overwrites bytes already
// in the file (a part within its reserve, a descriptor, a key or reference bucket), their old
// bytes go to the journal beside the book; the key index's overwrites are held in memory until
// the run lands. A run that overwrote bytes lands with three waits for the disk: the journal's
// records, then the held overwrites with every other byte of the run, then the raised counter;
// then the journal's header is cleared (its file is kept for the next run). A run that only
// appended waits once, after its raise. A run that fails is put back whole: its old bytes, and
// the file cut to the size it began with. The book file itself is not written through: its
// bytes reach the disk when a run lands. The journal lock (byte kJournalLockAt, which no node
// lock reaches) is held for the whole run, so one run goes on at a time. A journal that this
// object did not write is hot: its writer is gone, or still writing. Opening the book, taking
// the journal lock, and taking any region lock anew put it back first (the region is let go
// while the journal lock is waited for, so that a writer that waits for the region can end its
// run), when it is this book's: it is bound to the book's identity (drawn at Create, kept in the
// header; none in a book made before) and to its size and change counter when it began, a size
// never below what the header says the book holds. Found with the counter one above its own,
// its run landed and it is only cleared, once the run's part files have their names; found two
// or more below, the book moved past it and it is only cleared; a journal that is not this
// book's is set aside, and the book stays as it is. A part file written in a run waits under a
// fresh name until the run lands (localwrites.cpp); opening or making the book removes the fresh
// files a Create of it left. A put back moves the counter two past the
// count its journal began at (past every count under which a reader may have kept the run's
// bytes), on the disk before the journal is cleared. So the book never keeps what a run stopped
// half-way wrote, and ReadPart never gives a part torn by a writer: while the writer lives it
// holds the node's I/O lock (or the reader waits for its run), and after it is gone the reader
// puts its journal back (or waits for whoever does) before it reads. Lookups, which take no
// lock, may still meet a bucket that a writer killed a moment ago left, until the next lock or
// opening puts it back. The header and the change counter lie in the file's first sector and
// are written in one write each: they are not journaled. Writes through the key index from
// outside the book's operations (GetFile) take no book lock and are not journaled either, nor
// waited for: they reach the disk with the next run that lands.
//
// Errors: a failing operation answers false or an empty handle and leaves its code, which
// Error() hands out once. Every operation leaves the key index file without a pending error; an
// error found pending there (left by a caller of GetFile) is a programmer's error and stops the
// process. A failed write leaves every descriptor as it was before it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/book/book.h"
#include "base/book/flatindex.h"
#include "base/book/journal.h"
#include "base/book/manifest.h"
#include "base/book/partname.h"

// One region lock held by a book object, with its nesting count.
enum : int16_t { iLockItem = iInternal };

class CLockItem : public CItem {
    TL_TYPE(LockItem, CItem)
public:
    explicit CLockItem(uint32_t location) : location_(location) { SetTypeCode(kType); }

    // True when the key (a uint32_t location) is this lock's.
    bool match(void* key) override { return key && *static_cast<uint32_t*>(key) == location_; }

    uint32_t Location() const { return location_; }
    int32_t count = 1;

private:
    uint32_t location_;
};

class CLocalBook : public CBook {
    TL_TYPE(LocalBook, CBook)
public:
    // How long doWait keeps trying a lock held elsewhere.
    static constexpr uint32_t kLockWaitMs = 10000;
    // The pause between two tries grows from 1 ms to this.
    static constexpr uint32_t kLockPauseMs = 100;
    // The journal lock, held for a few writes only, is tried again every millisecond.
    static constexpr uint32_t kShortLockPauseMs = 1;
    // The journal lock's byte: in the header area, where no node lies. Lock refuses it, as it
    // refuses every location of the header but the book lock's.
    static constexpr uint32_t kJournalLockAt = 1;

    explicit CLocalBook(const char* path);
    ~CLocalBook() override;

    // Stores the code; Error() hands it out and clears it.
    uint32_t SetError(uint32_t code) override;
    uint32_t Error() override;
    // Stores the code as SetError does, without the virtual call.
    void Error(uint32_t code) { CAtom::SetError(code); }

    // Makes a new book file and leaves it closed, on the disk with its name in its folder: it is
    // made under a name of its own beside the book's and moved to the book's once whole. A file
    // of that name is never replaced: the caller removes it first (errBookOpen). Sizes no key
    // index can have are errHashSizes.
    bool Create(int32_t nrParts, int32_t nrRefs, int32_t nrHash, int32_t szKey,
                int32_t nrKeys) override;
    // Opens an existing book file (a missing one is errBookOpen and is not made); its header
    // gives this book its part count. A version other than "3.0..." is errBookVersion, and the
    // book then stays closed and unchanged. The name given is followed through its symbolic
    // links: the book takes the name of the file they lead to (Name, Path), with the journal
    // and part files beside it. A file of more than one name (a hard link) is errBookLinked
    // and stays closed and unchanged: its journal would be found by one name only.
    bool Open() override;
    // Releases held locks, writes a changed header, closes the file.
    bool Close() override;
    // Reads the header of the open book again, under the book lock, into the book's
    // information: another process may have written it since Open. False, keeping the
    // information as it was, when it cannot be read.
    bool ReadInfo();
    bool IsOpen() const { return file_->FileIsOpen(); }
    // Writes the header under the book lock; false when the book is not open.
    bool UpdateInfo() override;

    // A run of writes holds the book lock from BeginWrites to EndWrites, and its writes land
    // as one (localwrites.cpp). A write of a part inside a run tries its node's I/O lock once
    // (errBookLocked when it is held elsewhere): the run holds the book lock, which no node
    // lock may be waited for behind. A run still open when the book closes is put back. A run
    // one of whose writes failed, whatever stopped it (a lock held elsewhere, a name or key
    // refused, the disk), is put back whole: every later write of it answers false at once
    // (errBookWritesDropped) without touching the book, and EndWrites(true) answers
    // errBookWritesDropped. A run of a book file that has gained a name since it was opened (a
    // hard link, a move) does not begin: its writes answer errBookLinked.
    bool BeginWrites() override;
    bool EndWrites(bool keep) override;

    // Takes the region lock of the location (0: the book lock): once for noWait, retried for
    // kLockWaitMs with doWait; errBookLocked when it is held elsewhere, errBookLocation for a
    // location inside the header. A hot journal is put back once the lock is had
    // (errFileWrite, and no lock, when it cannot be).
    bool Lock(TPtr<CRef> ref, AWaitKind wait) override;
    // Gives one level back; errBookLocked for a location this object does not hold.
    bool Unlock(TPtr<CRef> ref) override;
    TPtr<CRefs> GetFile() override { return file_; }
    // The record gets one field per part, "type;location;reserve".
    bool GetDesc(uint32_t location, TPtr<CRecord> record) override;

    // Keys (kind and text; the cut flag lets a key longer than the key size be cut instead of
    // refused with errBookKeyLong). A node name ('N') names one node: making it for another node
    // than the one it names, renaming onto it or deleting it for another node is
    // errBookNameTaken; deleting it for a node reference at 0 removes it whatever it names.
    bool IfBookKey(char kind, const char* key, bool cut) override;
    bool FindBookKey(char kind, const char* key, TPtr<CList> hits, bool cut) override;
    // Read straight from the key index, for callers that want many nodes and few hits (the
    // full-text search, topic paths).
    bool FindBookRefs(char kind, const char* key, std::vector<uint32_t>& nodes, bool cut) override;
    bool MakeBookKey(char kind, const char* key, TPtr<CRef> node, bool cut) override;
    bool MakeNewNodeKey(char kind, const char* key, TPtr<CRef> node, bool cut) override;
    bool DeleteBookKey(char kind, const char* key, TPtr<CRef> node, bool cut) override;
    // errBookNoName when the old name names no node.
    bool RenameNode(const char* oldName, const char* newName, bool cut) override;

    // Parts. A part file name is a bare name in the book's folder: one with a separator, "." or
    // "..", one that base/book/partname.h refuses for the read or write (the book itself and its
    // journal; for a write also any book, a journal, preferences or log of the folder, a file
    // being made, a name too long), a symbolic link that leads out of the folder, and what is no
    // plain file (a folder, a pipe) are errBookPartName, logged, and change no file. A hard link
    // or a symbolic link that ends inside the folder is read, checked once open; a write
    // replaces the link's name. A part over 16,777,215 bytes is errBookPartSize. A part written in
    // the book file must not write more bytes than its BookSize() says. A part written to a file
    // replaces the file whole when the write's run lands, and only then: a run dropped, failed or
    // stopped leaves the file as it was. Inside the run ReadPart reads the new version.
    TPtr<CAtom> ReadPart(TPtr<CRef> node, int16_t part, const char* fileName) override;
    bool WritePart(TPtr<CRef> node, int16_t part, TPtr<CAtom> object,
                   const char* fileName) override;
    bool CreateNode(TPtr<CRef> ref, TPtr<CAtom> manifest, TPtr<CAtom> content,
                    const char* fileName) override;
    TPtr<CAtom> GetManifest(TPtr<CRef> node) override { return ReadPart(node, 0, ""); }
    TPtr<CAtom> ReadSharedManifest(TPtr<CRef> node) override;
    TPtr<CAtom> GetContent(TPtr<CRef> node) override { return ReadPart(node, 1, ""); }
    // For a book that peers reach (the book server): a part file is only a plain file of one
    // name, opened without following a link, so that no link put at a name the server judged
    // leads a peer to another file.
    void PlainPartFilesOnly() { plainPartFiles_ = true; }
    // ReadPart of a part stored as a string list (lines, an INI list, a manifest), its lines
    // handed to the reader as they are read instead of kept in a new list of the stored type:
    // nothing stays but what the reader keeps. The reader is told the stored type before the
    // first line; a part of another type is not read (errRemotePartType). A part file is the
    // reader's to load, and so to refuse before reading it (CStrReader::Load).
    bool ReadPartLines(TPtr<CRef> node, int16_t part, const char* fileName, TPtr<CStrReader> lines);

    bool FindMarkedRefs(char kind, const char* key, std::vector<uint32_t>& nodes, bool cut,
                        aReadMark& mark) override;

    void BeginRead() override;
    void EndRead() override;
    // The number of times something kept was forgotten; false outside a read whose counter was
    // read, and while this object writes.
    bool ReadGeneration(uint64_t& generation) override;
    void KeepDerived(TPtr<CAtom> made, uint64_t generation) override;
    TPtr<CAtom> TakeDerived(int16_t type) override;
    bool ManifestHolds(uint32_t location, const CAtom* manifest) override;
    bool RefsHold(const aReadMark& mark) override;
    // The change counter as the file holds it now; false when it cannot be read.
    bool ChangeCount(uint64_t& count);

    // The reserve of a part of that many bytes: a quarter more without size classes, else the
    // percentage of the part's class (the last class's beyond it), at least 256 bytes, at most
    // 16,777,215.
    uint32_t calcSize(uint32_t used) const;

private:
    // The error convention of the operations on the file's contents.
    void pending(const char* operation);
    // The file's error, else the given code, as this book's error; false.
    bool failFile(uint32_t code);
    uint32_t code() { return CAtom::Error(); }

    bool takeLock(uint32_t location, AWaitKind wait, uint32_t length = 1,
                  uint32_t longestPause = kLockPauseMs);
    // The journal lock, taken and given back.
    bool takeJournal();
    void giveJournal();
    bool bookLock(const char* operation);
    void bookUnlock();
    // The book lock was taken afresh: the key index forgets its chains when another writer
    // changed the file meanwhile.
    void bookTaken();
    bool writeHeader();
    // Writes the header, moving the change counter only when the header's bytes changed: a
    // book opened and closed without a change stays byte for byte what it was.
    bool writeChangedHeader();
    // The header area's bytes before the counter; empty when they cannot be read.
    std::string headerBytes();
    bool writeRootNode(const char* key);

    // The name given when the book was made, and the file it leads to now: the file object, the
    // book's path and its journal take the file's name with every link resolved, so that every
    // name that leads to the file finds one journal, and the part files beside it.
    void bindToFile();
    // The open file is the one its name leads to, and has no other name (no hard link): a
    // writer that reached it by another name would keep its journal beside that name, where
    // no other writer looks. Else errBookLinked, logged with the remedy.
    bool soleName(const char* operation);
    // Inside a run of BeginWrites one of whose writes failed, a write answers false at once
    // (errBookWritesDropped, or the reason the run could not begin) and touches nothing; a
    // write that fails inside such a run fails the run, whatever stopped it.
    bool runGoesOn();
    bool inRun(bool done);
    // The public writes, inside runGoesOn and inRun.
    bool writeNodePart(TPtr<CRef> node, int16_t part, TPtr<CAtom> object, const char* fileName);
    bool createNode(TPtr<CRef> ref, TPtr<CAtom> manifest, TPtr<CAtom> content,
                    const char* fileName);
    bool makeBookKey(char kind, const char* key, TPtr<CRef> node, bool cut);
    bool makeNewNodeKey(char kind, const char* key, TPtr<CRef> node, bool cut);
    bool deleteBookKey(char kind, const char* key, TPtr<CRef> node, bool cut);
    bool renameNode(const char* oldName, const char* newName, bool cut);

    // Runs of writes (localwrites.cpp). Each write operation marks its start and end, and so do
    // BeginWrites and EndWrites around several; the outermost end lands the run, or puts it back
    // when one of its writes failed. Overwrites made inside a run save the old bytes first (the
    // first save takes the journal lock and puts back a hot journal); those of the key index
    // are held until the run lands, and saved without waiting for the disk (sync false). The
    // end's answer is done unless the run could not land.
    void journalBegin();
    bool journalEnd(bool done);
    bool journalSave(const std::vector<aJournal::Range>& ranges, bool sync = true);
    // Takes the journal lock, puts back a hot journal and begins this run's.
    bool startJournal();
    bool land();
    // The run's part files take their names from their fresh files, the folder synced.
    bool namePartFiles();
    // A run that did not land: its counter back where its journal began, when its raise was
    // tried, then its journal put back, or without one the file cut to the size it began with.
    void putRunBack();
    bool lowerCounter();
    // A journal file beside the book holds a journal this object did not write.
    bool hotJournal() const;
    // Takes the journal lock and puts back a hot journal; false (errFileWrite or errBookLocked)
    // when it cannot be.
    bool recoverHot();
    // With the journal lock held: puts back the journal on disk when there is one and it is
    // this book's (else sets it aside), and forgets what was read of the bytes it put back.
    bool rollBack(aJournal::Whose whose);
    // The size the book's header says it holds at the least: its header, key hash and the two
    // root nodes it was made with.
    uint32_t leastSize();
    // Removes the fresh files that a Create of this book stopped half-way left beside it; never
    // one whose maker still holds it (its book lock).
    void clearLeftovers();
    bool failCreate(uint32_t code);
    // The steps of Create: the file made, written, synced and closed under its own name, then
    // moved to the book's name, with the folder synced.
    bool makeFile();
    bool nameFile(const std::string& name);
    // A new book's identity, which its header and journals carry.
    static uint64_t newIdentity();
    // The book's folder is on the disk as its entries stand now.
    bool syncFolder() const;
    // The book file's name without its folder.
    std::string bareName() const { return file_->Name().substr(file_->Path().size()); }
    uint32_t nodeHead() const { return Shared() ? 1 : 0; }
    // The node's descriptor lies inside the file.
    bool nodeInFile(uint32_t location);
    // The file reaches the offset end. The file only grows, so a size seen once still bounds
    // it: the system is asked again only for an offset beyond it.
    bool reaches(uint64_t end);

    // How a node's I/O lock is waited for: tried once inside a run, which holds the book lock.
    AWaitKind nodeWait() const { return runs_ > 0 ? noWait : doWait; }
    bool openNode(TPtr<CRef> ref, ABookAction action);
    bool closeNode();
    // With lines, the part's lines go to it (ReadPartLines).
    TPtr<CAtom> readPart(int16_t part, const char* fileName, CStrReader* lines = nullptr);
    bool writePart(int16_t part, int16_t type, TPtr<CAtom> object, const char* fileName);
    bool appendPart(int16_t part, CAtom& object);
    // Saves the object under a fresh name beside the path, named in the journal first, with the
    // permissions of the file it replaces, and syncs it; it takes the path's name when the run
    // lands (namePartFiles). A rewrite in the same run writes the same fresh file anew.
    bool savePartFile(const std::string& path, CAtom& object);
    // The fresh file of the part file at the path that the run wrote; empty when none.
    std::string freshPartFile(const std::string& path) const;
    // The part file's path, when its name may be used so (base/book/partname.h); else
    // errBookPartName, logged.
    bool partPath(const char* fileName, PartUse use, std::string& path);
    // The part file name (empty: the part lies in the book file) may be written.
    bool partNameUsable(const char* fileName);

    // The key checks shared by the key operations; the prepared key goes to prepared and its
    // kind to kind.
    bool keyUsable(const char* operation, const char* key, bool cut, bool logEmpty);
    void prepare(char& kind, const char* key, char* prepared);
    bool findKey(char* prepared, uint32_t& location);
    // The checks MakeBookKey makes before it looks the key up.
    bool keyWanted(const char* key, TPtr<CRef> node);
    // MakeBookKey after its lookup; fresh: the node is one just made.
    bool makeKey(char kind, const char* key, TPtr<CRef> node, bool cut, bool fresh);
    bool makeName(char* prepared, uint32_t node);
    bool makeChained(char* prepared, TPtr<CRef> node, bool fresh);
    bool deleteName(char* prepared, TPtr<CRef> node);
    bool deleteChained(char* prepared, TPtr<CRef> node);
    bool rename(char* oldKey, char* newKey);

    // What was read, kept while the change counter says it holds. Entries are found by location
    // or by text through flat tables, which give their place in the lists beside; an entry a
    // write may have changed stays in its place, marked to be read again.
    struct Kept {
        // No more entries, or nodes of chains and lookups, than these: a full store empties
        // (Empty), and the read generation stays, as the book reads as it did. A larger book
        // keeps an entry for every kBytesPerEntry bytes of its file: a topic path over every
        // topic keeps up to four entries a topic (its manifest, its child-of lookup, the key
        // and chain that lookup was made of), and a topic takes several hundred bytes, so the
        // facts of a path over all of a book's topics can still be checked entry by entry
        // after a write rather than read again.
        static constexpr size_t kMostEntries = 1 << 17;
        static constexpr uint64_t kBytesPerEntry = 128;
        static constexpr size_t kMostNodes = 1 << 20;
        // No entry.
        static constexpr uint32_t kNone = UINT32_MAX;
        // Nodes of a chain or a relation lookup: nodes[at, at + count).
        struct Span {
            uint32_t at;
            uint32_t count;
        };
        // A prepared key: whether it was found, and its location.
        struct Key {
            bool known;
            bool found;
            uint32_t location;
        };
        struct Chain {
            bool known;
            Span span;
        };
        // A relation lookup: its nodes, and the keys (its own, and the name of the same text for
        // kind 'A') and chain it was made of. Stamp 0 once one of them may have changed; every
        // answer kept gets a stamp never given before.
        struct Refs {
            Span span;
            uint64_t stamp = 0;
            uint32_t name = kNone;
            uint32_t key = kNone;
            uint32_t chain = kNone;
        };

        uint64_t count = 0;
        // Raised by every forgetting; dropped: the generation of the last drop whole.
        uint64_t generation = 0;
        uint64_t dropped = 0;
        uint64_t stamps = 0;
        // A null manifest is to be read again.
        LocationIndex manifestAt;
        std::vector<TPtr<CManifest>> manifests;
        TextIndex keyAt;
        std::vector<Key> keys;
        LocationIndex chainAt;
        std::vector<Chain> chains;
        // Kind, cut flag and key as given -> the lookup.
        TextIndex refAt;
        std::vector<Refs> refs;
        std::vector<uint32_t> nodes;
        // What readers made of the reads (KeepDerived), one of each type.
        std::vector<TPtr<CAtom>> derived;
        // The text of a relation lookup, made here to spare an allocation per lookup.
        std::string text;
        size_t Entries() const {
            return manifests.size() + keys.size() + chains.size() + refs.size() + derived.size();
        }
        // The span of the nodes, appended to the list.
        Span Add(const std::vector<uint32_t>& list);
        void Append(const Span& span, std::vector<uint32_t>& list) const {
            list.insert(list.end(), nodes.begin() + span.at, nodes.begin() + span.at + span.count);
        }
        // Forgets every entry and starts a new read generation: the book may read otherwise.
        void Drop();
        // Forgets every entry; the generation stays.
        void Empty();
    };
    // Whether kept reads may answer now: outside BeginRead/EndRead the counter is read.
    bool keptValid();
    // Reads the counter and drops what was kept when another writer moved it; false when it
    // cannot be read.
    bool checkCounter();
    // Makes room for that many more entries. Only a lookup's first step may call it: a drop
    // after would take the entries that the lookup made before.
    void keepRoom(size_t more);
    // What a write of this object may have changed, forgotten before the write ends: the node's
    // manifest; a prepared key's answer, the chain it names (0: none) and every lookup made of
    // either.
    void forgetManifest(uint32_t location);
    void forgetKey(const char* prepared, uint32_t chain);
    // A write of this object, whose changes were forgotten: a new read generation starts, and
    // the counter is raised when the write's run lands.
    void changed();
    // Raises the counter by the step (false when it cannot be, logged); everything kept goes
    // when another writer moved it since this object last knew it.
    bool raise(uint64_t step = 1);
    bool raiseCounter(uint64_t& before, uint64_t step);
    // A key's answer; kept, and read again when a write may have changed it, when entry is given
    // (it gets the answer's place, kNone when it was not kept).
    bool findKeyRead(char* prepared, uint32_t& location, uint32_t* entry);
    // The lookup that FindBookKey and FindBookRefs share; false on an error or when nothing was
    // found. Without chains only node names are looked up (kind 'N', and 'N' for kind 'A').
    // With made, the keys and chain read are kept and made names them.
    bool findRefs(char kind, const char* key, std::vector<uint32_t>& nodes, bool cut, bool chains,
                  Kept::Refs* made);
    // findRefs with chains, answered whole from what was kept when it can be; the mark names
    // the answer when it is kept.
    void refsRead(char kind, const char* key, std::vector<uint32_t>& nodes, bool cut,
                  aReadMark& mark);
    // ReadPart; a manifest kept, or read and kept, is handed out itself when shared, else
    // as a copy of the caller's own.
    TPtr<CAtom> readNodePart(TPtr<CRef> node, int16_t part, const char* fileName, bool shared,
                             CStrReader* lines = nullptr);
    // A chain's nodes; kept as findKeyRead keeps a key.
    bool chainRead(uint32_t chain, std::vector<uint32_t>& nodes, uint32_t* entry);

    TPtr<CRefs> file_;
    TPtr<CList> locks_;
    // The book file's name as given.
    std::string given_;
    aJournal journal_;
    // Overwrites are journaled: the book is open (not being made).
    bool journaling_ = false;
    // The depth of the run of writes under way, and of BeginWrites in it; a write of the run
    // failed, or was dropped; a write changed the book, so the counter is due.
    int32_t writes_ = 0;
    int32_t runs_ = 0;
    bool doomed_ = false;
    // Why the run could not begin, when the caller must hear it (errBookLinked); else 0.
    uint32_t refused_ = 0;
    bool raiseDue_ = false;
    // The run's raise of the counter was tried; the file's size when the run began.
    bool raised_ = false;
    uint32_t runSize_ = 0;
    // This object holds the journal lock.
    bool journalHeld_ = false;
    // The part files the run wrote: their fresh files, and the paths they land at.
    struct PartFile {
        std::string fresh;
        std::string path;
    };
    std::vector<PartFile> partFiles_;
    bool plainPartFiles_ = false;
    Kept kept_;
    // The depth of BeginRead calls, and whether the outermost one found the counter readable.
    int32_t reading_ = 0;
    bool readChecked_ = false;
    // This object holds the book lock, or is about to change keys: what it looks up then is
    // read afresh.
    bool bookHeld_ = false;
    bool writing_ = false;
    // The header leaves the counter's bytes free; a book whose header does not keeps no reads
    // and raises no count.
    bool counted_ = false;
    // The largest size of the open file seen so far (0: not asked since it was opened).
    uint64_t sizeSeen_ = 0;
    // The file's size when this book last gave the book lock back (0: not yet).
    uint32_t sizeLeft_ = 0;
};

// The local book's file: making, opening and closing it, its header, region locks and
// descriptors as text. Nodes and parts are in localnode.cpp, keys in localkeys.cpp.
#include "base/book/localbook.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/assert.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "platform/os/file.h"
#include "platform/os/fileops.h"
#include "platform/os/guid.h"

CLocalBook::CLocalBook(const char* path)
    : CBook(path),
      file_(new CRefs(CBookInfo::kBookHeaderSize, path)),
      locks_(new CList),
      given_(file_->Name()),
      journal_(given_) {
    SetTypeCode(kType);
    // A book file is made by Create only: opening a missing one must not leave an empty file.
    file_->CreateOnUpdate(false);
    // Its writes reach the disk when a run lands.
    file_->WriteThrough(false);
    file_->GuardOverwrites([this](uint32_t offset, uint32_t length) {
        return journalSave({{offset, length}}, false);
    });
}

CLocalBook::~CLocalBook() {
    if (file_->FileIsOpen()) Close();
    // The key index may outlive the book (GetFile).
    file_->GuardOverwrites(nullptr);
}

uint32_t CLocalBook::SetError(uint32_t code) { return CAtom::SetError(code); }

uint32_t CLocalBook::Error() {
    const uint32_t kept = CAtom::Error();
    CAtom::SetError(0);
    return kept;
}

void CLocalBook::pending(const char* operation) {
    const uint32_t left = file_->Error();
    SetError(left);
    if (left == 0) return;
    SysLog::Log('D', "CLocalBook.%s: Previous error (%ld) not handled.", operation, long(left));
    TL_ASSERT_AS(false, "false");
}

bool CLocalBook::failFile(uint32_t fallback) {
    const uint32_t fromFile = file_->Error();
    return Fail(fromFile ? fromFile : fallback);
}

// ---- region locks ----

// doWait polls with a pause that grows from 1 ms, so that a lock held for a moment by another
// writer is had at once, until kLockWaitMs have passed. Only a range held elsewhere is retried.
bool CLocalBook::takeLock(uint32_t location, AWaitKind wait, uint32_t length,
                          uint32_t longestPause) {
    const uint32_t start = GetTicks();
    uint32_t pause = 1;
    for (;;) {
        if (file_->Lock(location, length)) return true;
        const bool held = file_->SystemError() == EAGAIN;
        file_->Error();
        if (!held || wait != doWait || GetTicks() - start >= kLockWaitMs)
            return Fail(errBookLocked);
        Pause(pause);
        pause = std::min(pause * 2, longestPause);
    }
}

bool CLocalBook::Lock(TPtr<CRef> ref, AWaitKind wait) {
    pending("Lock");
    if (!ref) return false;
    if (!file_->FileIsOpen()) return Fail(errBookOpen);
    uint32_t location = ref->Loc();
    // The header's bytes (the journal's lock byte, the change counter) are the book's own.
    if (location != 0 && location < CBookInfo::kBookHeaderSize) return Fail(errBookLocation);
    if (locks_->FindFirst(&location)) {
        TPtr<CLockItem> item = tlCast<CLockItem>(locks_->Item());
        TL_ASSERT_AS(item, "LockItem");
        ++item->count;
        return true;
    }
    // A hot journal is put back once the region is had. Its writer may be alive and wait for
    // this region while it holds the journal lock: the region goes back while the journal lock
    // is waited for, and is taken again after.
    for (;;) {
        if (!takeLock(location, wait)) return false;
        if (!hotJournal()) break;
        file_->Unlock(location, 1);
        file_->Error();
        if (!recoverHot()) return false;
    }
    locks_->Insert(new CLockItem(location), atTail);
    if (location == 0) {
        bookHeld_ = true;
        bookTaken();
    }
    return true;
}

bool CLocalBook::Unlock(TPtr<CRef> ref) {
    if (!ref) return false;
    SetError(0);
    uint32_t location = ref->Loc();
    if (!locks_->FindFirst(&location)) {
        SysLog::Log('D', "CLocalBook.Unlock: Could not find the specified ref (%lu).",
                    static_cast<unsigned long>(location));
        return Fail(errBookLocked);
    }
    TPtr<CLockItem> item = tlCast<CLockItem>(locks_->Item());
    TL_ASSERT_AS(item, "LockItem");
    if (--item->count > 0) return true;
    locks_->Remove(atHead, true);
    if (location == 0) {
        bookHeld_ = false;
        sizeLeft_ = file_->Size();
        file_->Error();
    }
    return file_->Unlock(location, 1) || failFile(errFileUnlock);
}

// Other writers append only under the book lock: a file of another size than this book left it
// with may hold chains changed behind what the key index knows of them.
void CLocalBook::bookTaken() {
    const uint32_t size = file_->Size();
    file_->Error();
    if (size == 0 || size != sizeLeft_) file_->Forget();
}

bool CLocalBook::bookLock(const char* operation) {
    if (Lock(new CRef(0), doWait)) return true;
    SysLog::Log('D', "CLocalBook.%s: Could not lock Tamsel", operation);
    return false;
}

// Gives the book lock back keeping the operation's error: the unlock only adds one of its own.
void CLocalBook::bookUnlock() {
    const uint32_t kept = code();
    Unlock(new CRef(0));
    if (kept) SetError(kept);
}

// ---- making, opening, closing ----

bool CLocalBook::writeHeader() {
    file_->SetEOLDelim("");
    return GetBookInfo()->WriteFile(file_, true) || failFile(errFileWrite);
}

bool CLocalBook::writeChangedHeader() {
    journalBegin();
    const std::string before = headerBytes();
    const bool written = writeHeader();
    if (written && (before.empty() || before != headerBytes())) changed();
    return journalEnd(written);
}

std::string CLocalBook::headerBytes() {
    std::string bytes(GetBookInfo()->CounterAt(), '\0');
    if (!file_->ReadBlockAt(0, bytes.data(), uint32_t(bytes.size()), nullptr)) bytes.clear();
    return bytes;
}

bool CLocalBook::writeRootNode(const char* key) {
    if (!file_->Seek(0, fromEnd)) return failFile(errFileWhere);
    const uint32_t location = file_->Where();
    std::vector<char> node(nodeHead() + Desc().DiskSize(), '\0');
    if (!file_->WriteBlock(node.data(), uint32_t(node.size()))) return failFile(errFileWrite);
    std::string stored = key;
    return file_->InsertKey(stored.data(), new CRef(location)) || failFile(errBookKeyIndex);
}

// A book that could not be made whole is removed: it would only stand in the way of the next
// Create.
bool CLocalBook::failCreate(uint32_t code) {
    if (file_->FileIsOpen()) file_->Close();
    file_->Error();
    uint32_t ignored = 0;
    RemoveFile(file_->NamePtr(), ignored);
    return Fail(code);
}

bool CLocalBook::Create(int32_t nrParts, int32_t nrRefs, int32_t nrHash, int32_t szKey,
                        int32_t nrKeys) {
    SetError(0);
    if (file_->FileIsOpen()) return Fail(errBookOpen);
    // Made at the name given, whatever file an earlier Open found it led to.
    file_->setupFile(given_.c_str(), "");
    journal_.Bind(file_->Name());
    uint32_t ignored = 0;
    if (FileExists(file_->NamePtr(), ignored)) return Fail(errBookOpen);
    if (nrParts < 0 || nrParts > INT16_MAX) return Fail(errHashSizes);
    // A journal without its book was left by a book removed since: it must not reach this one.
    journaling_ = false;
    if (journal_.Exists() && !RemoveFile(journal_.Path().c_str(), ignored)) {
        return Fail(errFileWrite);
    }
    if (!file_->SetSizes(nrRefs, nrHash, szKey, nrKeys)) return failFile(errHashSizes);
    const int32_t sizes[] = {nrParts, nrRefs, nrHash, szKey, nrKeys};
    const char* names[] = {"nrParts", "nrRefs", "nrHash", "szKey", "nrKeys"};
    for (size_t i = 0; i < 5; ++i) PutInfoField(names[i], std::to_string(sizes[i]).c_str());
    if (nrParts != 0) NrParts(int16_t(nrParts));
    Shared(GetInfoField("shared") == "1");
    GetBookInfo()->Identity(newIdentity());
    clearLeftovers();
    // Made under a name of its own beside the book's, and given the book's name once whole and
    // on the disk: a power loss leaves the whole book or none, never one that opens half made.
    const std::string name = file_->Name();
    file_->setupFile(FreshName(name).c_str(), "");
    const bool made = makeFile() && nameFile(name);
    file_->setupFile(name.c_str(), "");
    return made;
}

bool CLocalBook::makeFile() {
    if (!file_->Create()) {
        const uint32_t failed = file_->Error();
        return failCreate(failed ? failed : errFileCreate);
    }
    if (!file_->OpenUpdate()) return failCreate(errBookOpen);
    if (!takeLock(0, doWait)) return failCreate(errBookLocked);
    if (!writeHeader()) {
        const uint32_t failed = code();
        SysLog::Log('D', "CLocalBook.Create: Could not write to %s (%lu)", NamePtr(),
                    static_cast<unsigned long>(failed));
        return failCreate(failed);
    }
    if (!writeRootNode("<Book>") || !writeRootNode("<Home>")) return failCreate(code());
    if (!file_->SyncData()) return failCreate(errFileWrite);
    file_->Unlock(0, 1);
    return file_->Close() || failCreate(errFileClose);
}

// A file that took the name meanwhile is never replaced (errBookOpen).
bool CLocalBook::nameFile(const std::string& name) {
    if (!file_->Rename(name.c_str())) {
        file_->Error();
        return failCreate(errBookOpen);
    }
    return syncFolder() || failCreate(errFileWrite);
}

// Drawn afresh for each book, never 0 (no identity).
uint64_t CLocalBook::newIdentity() {
    const os::Guid guid = os::NewGuid();
    uint64_t identity = uint64_t(guid.data1) << 32 | uint64_t(guid.data2) << 16 | guid.data3;
    for (const uint8_t byte : guid.data4) identity = identity * 131 + byte;
    return identity != 0 ? identity : 1;
}

uint32_t CLocalBook::leastSize() {
    const uint64_t homeEnd = uint64_t(file_->Reserve()) + aHashDesc::kDiskSize +
                             uint64_t(file_->NrBuckets()) * file_->BucketSize();
    return uint32_t(std::min<uint64_t>(homeEnd + 2 * (nodeHead() + Desc().DiskSize()), UINT32_MAX));
}

// Its maker holds the fresh file's book lock from the moment it opens it: a file whose lock is
// had is left by a maker that is gone.
void CLocalBook::clearLeftovers() {
    const std::string folder = file_->Path().empty() ? "." : file_->Path();
    const std::string name = bareName();
    os::DirectoryList list;
    int32_t error = 0;
    if (!list.Open(folder.c_str(), error)) return;
    std::string entry;
    std::string target;
    os::DirectoryList::Kind kind;
    while (list.Next(entry, kind, error)) {
        if (kind != os::DirectoryList::Kind::regular || !aJournal::FreshTarget(entry, target) ||
            target != name) {
            continue;
        }
        const std::string left = folder + "/" + entry;
        os::File file;
        if (!file.Open(left.c_str(), os::OpenMode::UpdateExistingCached) || !file.Lock(0, 1))
            continue;
        if (os::RemoveFile(left.c_str(), error)) {
            SysLog::Log('D', "CLocalBook: Removed %s, left by a book made half-way", left.c_str());
        }
    }
}

bool CLocalBook::syncFolder() const {
    const std::string folder = file_->Path().empty() ? "." : file_->Path();
    int32_t error = 0;
    return os::SyncFolder(folder.c_str(), error);
}

bool CLocalBook::Open() {
    SetError(0);
    if (file_->FileIsOpen()) return Fail(errBookOpen);
    sizeSeen_ = 0;
    sizeLeft_ = 0;
    kept_.Drop();
    readChecked_ = false;
    bindToFile();
    if (!file_->Open()) {
        SysLog::Log('D', "CLocalBook.Open: Could not open %s (%lu)", file_->NamePtr(),
                    static_cast<unsigned long>(file_->Error()));
        return Fail(errBookOpen);
    }
    SetPath(file_->NamePtr());
    if (!soleName("Open")) {
        const uint32_t failed = code();
        file_->Close();
        file_->Error();
        return Fail(failed);
    }
    if (!takeLock(0, doWait)) {
        file_->Close();
        return false;
    }
    file_->SetEOLDelim("");
    TPtr<CBookInfo> header = new CBookInfo(CBookInfo::kBookHeaderSize);
    const bool read = header->ReadFile(file_, true);
    const uint32_t readError = file_->Error();
    file_->Unlock(0, 1);
    const int32_t nrParts = read ? DecToLong(header->GetField("nrParts").c_str()) : 0;
    if (!read || nrParts < 1 || nrParts > INT16_MAX) {
        SysLog::Log('D', "CLocalBook.Open: Could not open %s (%lu)", NamePtr(),
                    static_cast<unsigned long>(readError));
        file_->Close();
        return Fail(readError ? readError : errBookOpen);
    }
    // A rejected file leaves this book as it was.
    if (header->GetField("version").compare(0, 3, std::string(version), 0, 3) != 0) {
        file_->Close();
        return Fail(errBookVersion);
    }
    GetBookInfo()->NewRecord(TPtr<CRecord>(header));
    GetBookInfo()->Identity(header->Identity());
    GetBookInfo()->SetDirty(false);
    NrParts(int16_t(nrParts));
    GetBookInfo()->SetDirty(false);
    Shared(header->GetField("shared") == "1");
    counted_ = header->UsedSize() <= header->CounterAt();
    clearLeftovers();
    journaling_ = true;
    if (!hotJournal() || recoverHot()) return true;
    journaling_ = false;
    const uint32_t failed = code();
    file_->Close();
    file_->Error();
    return Fail(failed);
}

void CLocalBook::bindToFile() {
    std::string real;
    int32_t error = 0;
    file_->setupFile(os::RealPath(given_.c_str(), real, error) ? real.c_str() : given_.c_str(), "");
    os::FileInfo entry;
    if (os::GetEntryInfo(given_.c_str(), entry, error) && entry.link) {
        SysLog::Log('D', "CLocalBook.Open: %s leads to %s, whose journal and part files it uses",
                    given_.c_str(), file_->NamePtr());
    }
    journal_.Bind(file_->Name());
}

bool CLocalBook::soleName(const char* operation) {
    os::FileInfo open;
    if (!file_->Info(open)) return failFile(errFileRead);
    os::FileInfo named;
    int32_t error = 0;
    const bool same = os::GetEntryInfo(file_->NamePtr(), named, error) && !named.link &&
                      named.device == open.device && named.inode == open.inode;
    if (open.links > 1) {
        SysLog::Log('D',
                    "CLocalBook.%s: %s has %lu names (hard links), and a write reaching it by "
                    "another name would keep its journal where this one is not found. Remove its "
                    "other names, or copy it to a new name and move the copy over this one.",
                    operation, file_->NamePtr(), static_cast<unsigned long>(open.links));
        return Fail(errBookLinked);
    }
    if (!same) {
        SysLog::Log('D',
                    "CLocalBook.%s: %s no longer leads to the book file opened by that name (it "
                    "was moved or replaced): open it again by the name it has now.",
                    operation, file_->NamePtr());
        return Fail(errBookLinked);
    }
    return true;
}

bool CLocalBook::ReadInfo() {
    SetError(0);
    if (!file_->FileIsOpen()) return Fail(errBookOpen);
    if (!takeLock(0, doWait)) return false;
    TPtr<CBookInfo> header = new CBookInfo(CBookInfo::kBookHeaderSize);
    const bool read = header->ReadFile(file_, true);
    const uint32_t readError = file_->Error();
    file_->Unlock(0, 1);
    if (!read) return Fail(readError ? readError : errBookOpen);
    GetBookInfo()->NewRecord(TPtr<CRecord>(header));
    GetBookInfo()->Identity(header->Identity());
    GetBookInfo()->SetDirty(false);
    return true;
}

bool CLocalBook::Close() {
    SetError(0);
    // A run left open is put back.
    if (writes_ > 0) {
        writes_ = 1;
        runs_ = 0;
        journalEnd(false);
        SetError(0);
    }
    if (!locks_->IsEmpty()) {
        SysLog::Log('D', "CLocalBook.Close: Locks list contains locks (%ld)",
                    long(locks_->Number()));
        for (CItem* p = locks_->HeadRaw(); p; p = p->NextRaw()) {
            file_->Unlock(static_cast<CLockItem*>(p)->Location(), 1);
        }
        locks_->Flush();
        bookHeld_ = false;
        file_->Error();
    }
    if (!file_->FileIsOpen()) return true;
    bool written = true;
    if (GetBookInfo()->IsDirty()) {
        written = bookLock("Close") && writeChangedHeader();
        if (locks_->Number() > 0) bookUnlock();
    }
    const uint32_t failed = code();
    journaling_ = false;
    if (!file_->Close()) return failFile(errFileClose);
    return written || Fail(failed);
}

bool CLocalBook::UpdateInfo() {
    pending("UpdateInfo");
    if (!file_->FileIsOpen()) return Fail(errBookOpen);
    if (!bookLock("UpdateInfo")) return false;
    writeChangedHeader();
    bookUnlock();
    return code() == 0;
}

// ---- descriptors as text ----

// No node lies before the end of the home buckets.
bool CLocalBook::nodeInFile(uint32_t location) {
    const uint64_t homeEnd = uint64_t(file_->Reserve()) + aHashDesc::kDiskSize +
                             uint64_t(file_->NrBuckets()) * file_->BucketSize();
    const uint64_t end = uint64_t(location) + nodeHead() + Desc().DiskSize();
    return location >= homeEnd && reaches(end);
}

bool CLocalBook::reaches(uint64_t end) {
    if (end <= sizeSeen_) return true;
    sizeSeen_ = std::max<uint64_t>(sizeSeen_, file_->Size());
    return end <= sizeSeen_;
}

bool CLocalBook::GetDesc(uint32_t location, TPtr<CRecord> record) {
    TL_ASSERT_AS(record, "_record");
    record->Clear();
    SetError(0);
    if (!file_->FileIsOpen()) return Fail(errBookOpen);
    if (!nodeInFile(location)) {
        SysLog::Log('D', "CLocalBook.GetDesc: Location out of bounds (%lu)",
                    static_cast<unsigned long>(location));
        return Fail(errBookLocation);
    }
    aDesc desc(NrParts());
    if (!file_->Seek(location + nodeHead(), fromStart) || !desc.ReadDesc(*file_)) {
        SysLog::Log('D', "CLocalBook.GetDesc: Could not read descriptor (%lu)",
                    static_cast<unsigned long>(location));
        return failFile(errFileRead);
    }
    record->NewRecord(desc.NrParts(), "|");
    for (int16_t i = 0; i < desc.NrParts(); ++i) {
        const std::string field = std::to_string(desc.Type(i)) + ";" +
                                  std::to_string(desc.Where(i)) + ";" +
                                  std::to_string(desc.Size(i));
        record->PutField(int16_t(i + 1), field.c_str());
    }
    return true;
}

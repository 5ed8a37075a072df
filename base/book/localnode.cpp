// The local book's nodes and parts: making nodes, reading and writing parts, the reserve rule.
//
// Order of writes: a part that moves is written at the end of the file first and the
// descriptor that points at it last, so a write that stops half-way leaves the node with its
// previous part in force. A part that fits its reserve is written over the old one, its old
// bytes and the descriptor's saved to the journal first: a write that stops half-way is put back
// whole. A new node is appended with an empty descriptor before its parts; no key names it until
// the caller makes one, so its descriptor is written over without a journal.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/book/localbook.h"
#include "base/book/partname.h"
#include "base/core/assert.h"
#include "base/core/factory.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "platform/os/file.h"
#include "platform/os/fileops.h"
#include "platform/os/plainfile.h"

namespace {

// The smallest reserve, and the zero fill's piece.
constexpr uint32_t kMinReserve = 256;
constexpr uint32_t kFillPiece = 512;

// Opens the part file at the path for the object to load or save itself through held.Name(),
// the file checked being the one used: to read, the plain file the path leads to inside the
// folder (a hard link, or a symbolic link that ends inside it, as earlier releases read them),
// or with plain only a plain file of one name; to write, a new fresh file, never through a link.
// 0, or the code of the refusal (errBookPartName, logged) or of the failure.
uint32_t holdPartFile(const std::string& path, const std::string& folder, os::PlainFile::Use use,
                      bool plain, os::PlainFile& held) {
    int32_t error = 0;
    const bool opened =
        use == os::PlainFile::Use::read && !plain
            ? held.OpenWithin(path.c_str(), folder.empty() ? "." : folder.c_str(), error)
            : held.Open(path.c_str(), use, error);
    if (opened) return 0;
    if (const char* why = os::PlainFile::Refused(error)) {
        SysLog::Log('D', "CLocalBook: Refused the part file %s (%s)", path.c_str(), why);
        return errBookPartName;
    }
    return error == ENOENT ? errFileNotFound : errFileOpen;
}

}  // namespace

uint32_t CLocalBook::calcSize(uint32_t used) const {
    TPtr<CRecord> sizes = Sizes();
    const int16_t classes = sizes ? sizes->Number() : 0;
    uint64_t percent = 25;
    if (classes > 0 && !(classes == 1 && sizes->GetField(int16_t(1)).empty())) {
        int16_t i = 1;
        for (uint64_t limit = 256; i < classes && used > limit; limit *= 4) ++i;
        percent = uint64_t(std::max<int32_t>(0, DecToLong(sizes->GetField(i).c_str())));
    }
    const uint64_t reserve =
        std::max<uint64_t>(uint64_t(used) * (100 + percent) / 100, kMinReserve);
    return uint32_t(std::min<uint64_t>(reserve, aDesc::kMaxSize));
}

// ---- the open node ----

bool CLocalBook::openNode(TPtr<CRef> ref, ABookAction action) {
    pending("openNode");
    TL_ASSERT_AS(ref, "_ref");
    NodeLoc(ref->Loc());
    NodeAction(action);
    if (action == createAction) {
        if (!file_->Seek(0, fromEnd)) return failFile(errFileWhere);
        NodeLoc(file_->Where());
        Desc().Clear();
        std::string node(nodeHead() + Desc().DiskSize(), '\0');
        if (!file_->WriteBlock(node.data(), uint32_t(node.size()))) {
            SysLog::Log('D', "CLocalBook.openNode: Could not write desc to %lu",
                        static_cast<unsigned long>(NodeLoc()));
            return failFile(errFileWrite);
        }
    } else {
        // Writing checks the range too: a location from outside must not make a descriptor
        // write land on whatever bytes lie there.
        if (!nodeInFile(NodeLoc())) {
            SysLog::Log('D', "CLocalBook.openNode: Location out of range (%lu)",
                        static_cast<unsigned long>(NodeLoc()));
            NodeAction(noAction);
            return Fail(errBookLocation);
        }
        if (!file_->Seek(NodeLoc() + nodeHead(), fromStart) || !Desc().ReadDesc(*file_)) {
            SysLog::Log('D', "CLocalBook.openNode: Could not read desc at %lu",
                        static_cast<unsigned long>(NodeLoc()));
            NodeAction(noAction);
            return failFile(errFileRead);
        }
    }
    ref->Loc(NodeLoc());
    return true;
}

bool CLocalBook::closeNode() {
    if (const uint32_t left = file_->Error()) {
        SetError(left);
        SysLog::Log('D', "CLocalBook.closeNode: Error (%ld) detected.", long(left));
    }
    if (NodeAction() != writeAction && NodeAction() != createAction) return true;
    const uint32_t at = NodeLoc() + nodeHead();
    if (NodeAction() == writeAction && !journalSave({{at, Desc().DiskSize()}})) return false;
    if (file_->Seek(at, fromStart) && Desc().WriteDesc(*file_)) return true;
    return failFile(errFileWrite);
}

// ---- parts ----

bool CLocalBook::partPath(const char* fileName, PartUse use, std::string& path) {
    const std::string name = fileName;
    if (const char* why = PartFileRefusal(Path(), name, file_->Name(), use)) {
        SysLog::Log('D', "CLocalBook: Refused the part file name %s (%s)", name.c_str(), why);
        return Fail(errBookPartName);
    }
    path = Path() + name;
    return true;
}

// Judged before the write takes a lock or begins its run's journal, so that a name refused
// changes no file; inside a run it fails the run, as any write that fails does.
bool CLocalBook::partNameUsable(const char* fileName) {
    std::string path;
    if (StrEmpty(fileName) || partPath(fileName, PartUse::write, path)) return true;
    if (writes_ > 0) doomed_ = true;
    return false;
}

TPtr<CAtom> CLocalBook::readPart(int16_t part, const char* fileName, CStrReader* lines) {
    pending("readPart");
    if (part < 0 || part >= NrParts()) {
        Fail(errBookLocation);
        return TPtr<CAtom>();
    }
    // A part never written lies nowhere.
    const uint32_t where = Desc().Where(part);
    if (StrEmpty(fileName) && (where <= NodeLoc() || !reaches(uint64_t(where) + 1))) {
        Fail(errBookLocation);
        return TPtr<CAtom>();
    }
    TL_ASSERT_AS(CFactory::GetInstance(), "CFactory::GetInstance()");
    TPtr<CAtom> object = CFactory::GetInstance()->MakeAtom(Desc().Type(part));
    if (!object) {
        Fail(errStoredType);
        return TPtr<CAtom>();
    }
    if (lines) {
        lines->StoredType(Desc().Type(part));
        if (!object->Isa(iStrList)) {
            Fail(errRemotePartType);
            return TPtr<CAtom>();
        }
        object = TPtr<CAtom>(lines);
    }
    if (StrEmpty(fileName)) {
        // A part stored right behind its descriptor was read ahead with it, under the node's
        // lock that every writer of the part takes too: it is read on without a seek, which
        // would drop those bytes and read them again.
        const bool here = where == NodeLoc() + nodeHead() + Desc().DiskSize();
        bool read = here || file_->Seek(where, fromStart);
        if (read) {
            // The part reads nothing past its reserve (a reserve of 0 leaves the largest part's
            // room): a damaged size or count in it must not read, and allocate, through the
            // rest of the book.
            const uint32_t reserve = Desc().Size(part);
            file_->LimitReads(reserve != 0 ? reserve : aDesc::kMaxSize);
            read = object->ReadFile(file_, true);
            file_->EndReadLimit();
        }
        if (read) return object;
        const uint32_t failed = object->CAtom::Error();
        failFile(failed ? failed : errFileRead);
        return TPtr<CAtom>();
    }
    std::string path;
    if (!partPath(fileName, PartUse::read, path)) return TPtr<CAtom>();
    // What the run wrote, which its end gives the file's name.
    if (std::string fresh = freshPartFile(path); !fresh.empty()) path = std::move(fresh);
    os::PlainFile held;
    if (const uint32_t refused =
            holdPartFile(path, Path(), os::PlainFile::Use::read, plainPartFiles_, held)) {
        Fail(refused);
        return TPtr<CAtom>();
    }
    object->Load(held.Name().c_str());
    const uint32_t failed = object->CAtom::Error();
    if (failed != 0 && failed != errEndOfFile) {
        Fail(failed);
        return TPtr<CAtom>();
    }
    return object;
}

// The part goes to the end of the file with a new reserve, sized by the bytes it wrote.
bool CLocalBook::appendPart(int16_t part, CAtom& object) {
    if (!bookLock("writePart")) return false;
    bool written = file_->Seek(0, fromEnd);
    const uint32_t where = file_->Where();
    written = written && object.WriteFile(TPtr<CAtom>(file_), true);
    const uint32_t used = written ? file_->Where() - where : 0;
    const uint32_t reserve = calcSize(used);
    if (written && used > aDesc::kMaxSize) {
        written = Fail(errBookPartSize);
    } else if (written) {
        const char zeros[kFillPiece] = {};
        for (uint32_t left = reserve - used; written && left > 0;) {
            const uint32_t piece = std::min(left, kFillPiece);
            written = file_->WriteBlock(zeros, piece);
            left -= piece;
        }
    }
    if (!written && code() == 0) {
        const uint32_t failed = object.CAtom::Error();
        failFile(failed ? failed : errFileWrite);
    }
    bookUnlock();
    if (!written) return false;
    Desc().Where(part, where);
    Desc().Size(part, reserve);
    SysLog::Log('B', "CLocalBook.writePart: iPart=%ld, type=%d, loc=%ld, %ld used, %ld allocated)",
                long(part), int(object.Ima()), long(NodeLoc()), long(used), long(reserve));
    return true;
}

std::string CLocalBook::freshPartFile(const std::string& path) const {
    for (const PartFile& written : partFiles_) {
        if (written.path == path) return written.fresh;
    }
    return std::string();
}

// Written beside the path under a name no one else takes, so that the old file stands whole
// until the run lands, and then takes the path's name: a link there is replaced, never written
// through. A file already at the path must be one a read may open (a link that leads nowhere is
// replaced too). The journal names the fresh file before it is made, so that whoever puts the run
// back removes it.
bool CLocalBook::savePartFile(const std::string& path, CAtom& object) {
    int32_t error = 0;
    os::FileInfo standing;
    if (os::GetEntryInfo(path.c_str(), standing, error)) {
        os::PlainFile old;
        const uint32_t refused =
            holdPartFile(path, Path(), os::PlainFile::Use::read, plainPartFiles_, old);
        if (refused != 0 && refused != errFileNotFound) return Fail(refused);
    }
    std::string fresh = freshPartFile(path);
    if (!fresh.empty()) {
        os::RemoveFile(fresh.c_str(), error);
    } else {
        fresh = FreshName(path);
        if (!journal_.Started() || !journal_.SaveName(fresh.substr(fresh.rfind('/') + 1)))
            return Fail(errFileWrite);
        partFiles_.push_back({fresh, path});
    }
    os::PlainFile held;
    if (const uint32_t refused = holdPartFile(fresh, Path(), os::PlainFile::Use::write, true, held))
        return Fail(refused);
    if (!held.TakeMode(path.c_str(), error)) {
        held.Close();
        os::RemoveFile(fresh.c_str(), error);
        return Fail(errFileWrite);
    }
    object.Save(held.Name().c_str());
    uint32_t failed = object.CAtom::Error();
    os::File saved;
    if (failed == 0 &&
        (!saved.Open(held.Name().c_str(), os::OpenMode::Input) || !saved.SyncData())) {
        failed = errFileWrite;
    }
    saved.Close();
    held.Close();
    if (failed == 0) return true;
    os::RemoveFile(fresh.c_str(), error);
    return Fail(failed);
}

bool CLocalBook::writePart(int16_t part, int16_t type, TPtr<CAtom> object, const char* fileName) {
    pending("writePart");
    TL_ASSERT_AS(NodeAction() != readAction, "action != readAction");
    TL_ASSERT_AS(object, "_part");
    if (part < 0 || part >= NrParts()) return Fail(errBookLocation);
    // On any failure the entry stays as it was, so that the descriptor written when the node
    // closes never points at a partial part or claims a reserve that is not there.
    const int16_t oldType = Desc().Type(part);
    const uint32_t oldWhere = Desc().Where(part);
    const uint32_t oldSize = Desc().Size(part);
    bool written = false;
    if (!Desc().Type(part, type)) {
        Fail(errStoredType);
    } else if (!StrEmpty(fileName)) {
        std::string path;
        if (partPath(fileName, PartUse::write, path)) written = savePartFile(path, *object);
    } else if (object->BookSize() > int32_t(aDesc::kMaxSize)) {
        Fail(errBookPartSize);
    } else if (const uint32_t used = uint32_t(std::max(object->BookSize(), 0));
               oldWhere != 0 && used <= oldSize) {
        written = journalSave({{NodeLoc() + nodeHead(), Desc().DiskSize()}, {oldWhere, used}});
        written = written && file_->Seek(oldWhere, fromStart) && object->WriteFile(file_, true);
        if (!written && code() == 0) {
            failFile(object->CAtom::Error() ? object->CAtom::Error() : errFileWrite);
        }
    } else {
        written = appendPart(part, *object);
    }
    if (written) return true;
    Desc().Type(part, oldType);
    Desc().Where(part, oldWhere);
    Desc().Size(part, oldSize);
    return false;
}

// ---- the public node operations ----

TPtr<CAtom> CLocalBook::ReadPart(TPtr<CRef> node, int16_t part, const char* fileName) {
    pending("ReadPart");
    return readNodePart(node, part, fileName, false);
}

TPtr<CAtom> CLocalBook::ReadSharedManifest(TPtr<CRef> node) {
    pending("ReadPart");
    return readNodePart(node, 0, "", true);
}

bool CLocalBook::ReadPartLines(TPtr<CRef> node, int16_t part, const char* fileName,
                               TPtr<CStrReader> lines) {
    pending("ReadPart");
    TL_ASSERT(lines);
    return bool(readNodePart(node, part, fileName, false, lines.Ptr()));
}

// Only manifests are kept. The kept object never changes: a reader that shares it only reads
// it, and a caller that may change what it gets gets a copy.
TPtr<CAtom> CLocalBook::readNodePart(TPtr<CRef> node, int16_t part, const char* fileName,
                                     bool shared, CStrReader* lines) {
    if (!node) return TPtr<CAtom>();
    if (!file_->FileIsOpen()) {
        Fail(errBookOpen);
        return TPtr<CAtom>();
    }
    // A location outside the file would lock some other byte (location + 1 wraps to 0).
    if (!nodeInFile(node->Loc())) {
        SysLog::Log('D', "CLocalBook.openNode: Location out of range (%lu)",
                    static_cast<unsigned long>(node->Loc()));
        Fail(errBookLocation);
        return TPtr<CAtom>();
    }
    const bool keepable = !lines && part == 0 && StrEmpty(fileName) && keptValid();
    if (keepable) {
        if (uint32_t at = 0; kept_.manifestAt.find(node->Loc(), at) && kept_.manifests[at]) {
            if (shared) return TPtr<CAtom>(kept_.manifests[at]);
            return TPtr<CAtom>(new CManifest(kept_.manifests[at]));
        }
    }
    TPtr<CRef> io = new CRef(node->Loc() + 1);
    if (!Lock(io, nodeWait())) return TPtr<CAtom>();
    TPtr<CAtom> object;
    if (openNode(node, readAction)) {
        object = readPart(part, fileName, lines);
        const uint32_t kept = code();
        closeNode();
        SetError(kept);
    }
    const uint32_t kept = code();
    Unlock(io);
    SetError(kept);
    if (kept != 0) return TPtr<CAtom>();
    if (keepable && object && object->Ima() == CManifest::kType) {
        TPtr<CManifest> read(static_cast<CManifest*>(object.Ptr()));
        TPtr<CManifest> keep = shared ? read : TPtr<CManifest>(new CManifest(read));
        keep->Freeze();
        keepRoom(1);
        if (uint32_t at = 0; kept_.manifestAt.find(node->Loc(), at)) {
            kept_.manifests[at] = keep;
        } else {
            kept_.manifestAt.add(node->Loc(), uint32_t(kept_.manifests.size()));
            kept_.manifests.push_back(keep);
        }
    }
    return object;
}

bool CLocalBook::WritePart(TPtr<CRef> node, int16_t part, TPtr<CAtom> object,
                           const char* fileName) {
    pending("WritePart");
    return inRun(runGoesOn() && writeNodePart(node, part, object, fileName));
}

bool CLocalBook::writeNodePart(TPtr<CRef> node, int16_t part, TPtr<CAtom> object,
                               const char* fileName) {
    if (!node || !object) return false;
    if (!file_->FileIsOpen()) return Fail(errBookOpen);
    if (!nodeInFile(node->Loc())) return Fail(errBookLocation);
    if (!partNameUsable(fileName)) return false;
    TPtr<CRef> io = new CRef(node->Loc() + 1);
    if (!Lock(io, nodeWait())) return false;
    // A run takes the book lock before its journal's lock, and keeps both to its end.
    if (!bookLock("WritePart")) {
        const uint32_t kept = code();
        Unlock(io);
        SetError(kept);
        return false;
    }
    journalBegin();
    bool written = openNode(node, writeAction);
    if (written) {
        if (part == 0) forgetManifest(NodeLoc());
        written = writePart(part, object->Ima(), object, fileName);
        const uint32_t kept = code();
        // A part not written leaves the descriptor as the file holds it.
        if (!written) NodeAction(noAction);
        written = closeNode() && written;
        if (kept) SetError(kept);
        // The counter moves when the run lands, after the part and its descriptor: a reader that
        // finds the new count finds the new bytes, and a writer stopped before leaves its
        // journal, which the next lock puts back, moving the counter then.
        changed();
    }
    written = journalEnd(written && code() == 0);
    bookUnlock();
    const uint32_t kept = code();
    Unlock(io);
    if (kept) SetError(kept);
    return written && code() == 0;
}

bool CLocalBook::CreateNode(TPtr<CRef> ref, TPtr<CAtom> manifest, TPtr<CAtom> content,
                            const char* fileName) {
    pending("CreateNode");
    return inRun(runGoesOn() && createNode(ref, manifest, content, fileName));
}

bool CLocalBook::createNode(TPtr<CRef> ref, TPtr<CAtom> manifest, TPtr<CAtom> content,
                            const char* fileName) {
    if (!ref || !manifest) return false;
    if (!file_->FileIsOpen()) return Fail(errBookOpen);
    if (content && !partNameUsable(fileName)) return false;
    if (!bookLock("CreateNode")) return false;
    journalBegin();
    changed();
    bool written = openNode(ref, createAction);
    if (written) {
        written = writePart(0, manifest->Ima(), manifest, "");
        if (written && content) written = writePart(1, content->Ima(), content, fileName);
        const uint32_t kept = code();
        written = closeNode() && written;
        if (kept) SetError(kept);
    }
    written = journalEnd(written && code() == 0);
    bookUnlock();
    return written && code() == 0;
}

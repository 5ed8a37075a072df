// The file transfers, one block per request over several requests of a session: SF sends a file
// of the server's folder to the client in blocks of at most 64,000 bytes, RF writes the blocks
// the client sends into a fresh file beside the file it names, which takes that name at the
// last block, once on the disk (an older file of that name kept as its backup, named after its
// whole name: "notes.txt.bak"): an upload cut short leaves the file as it was, and its fresh
// file goes when its session ends, or when the next server starts where the process was killed
// (RemoveLeftUploads). The last block ends the session; every refusal ends it at once. Which
// names a peer may reach is app/server/servedfile.h's; only a user whom a served book lists by
// name moves files (app/server/bookusers.h). A file is opened without following a link and
// checked once open (os::PlainFile): a link swapped in after the name was judged is never read
// or written.
#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "app/server/bookusers.h"
#include "app/server/servedfile.h"
#include "app/server/server.h"
#include "base/book/journal.h"
#include "base/book/remotelink.h"
#include "base/core/block.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "platform/os/file.h"
#include "platform/os/fileops.h"
#include "platform/os/plainfile.h"

namespace {

// What RF's block begins with.
constexpr std::string_view kBlockElement = "<request ";

constexpr const char* kCannotOpen = "400 Bad Request - Couldn't Open the File";
constexpr const char* kCannotWrite = "400 Bad Request - Couldn't Write to the File";

// An upload's fresh file beside its file: "<file>.upload<26 letters or digits>.new", of the form
// the book store gives the files it makes (aJournal::FreshTarget), which no peer writes, with an
// id that only uploads begin so: the store's ids are a GUID's hexadecimal digits.
constexpr std::string_view kUploadMark = "upload";

std::string freshName(const std::string& path) {
    return path + "." + std::string(kUploadMark) +
           RemoteLink::NewID().substr(0, 32 - kUploadMark.size()) + ".new";
}

bool uploadsFresh(const std::string& name) {
    std::string target;
    return aJournal::FreshTarget(name, target) &&
           name.compare(target.size() + 1, kUploadMark.size(), kUploadMark) == 0;
}

// The file open at the held name is still the one at that name in its folder.
bool stillNamed(const os::PlainFile& held, const std::string& name) {
    os::FileInfo opened;
    os::FileInfo named;
    int32_t error = 0;
    return os::GetFileInfo(held.Name().c_str(), opened, error) &&
           os::GetEntryInfo(name.c_str(), named, error) && opened.device == named.device &&
           opened.inode == named.inode;
}

// Removes an upload's fresh file that nobody writes: its writer holds it locked (see
// receiveFile), in this process or another, and this server's own are changed since the stamp.
void removeLeftUpload(const std::string& path, const os::StampTime& since) {
    os::File left;
    os::FileInfo opened;
    os::FileInfo named;
    int32_t error = 0;
    if (!left.Open(path.c_str(), os::OpenMode::UpdateExistingCached, os::Links::refuse) ||
        !left.Lock(0, 1) || !left.Info(opened) || !os::GetEntryInfo(path.c_str(), named, error) ||
        opened.device != named.device || opened.inode != named.inode ||
        std::pair(opened.changed.seconds, opened.changed.nanos) >=
            std::pair(since.seconds, since.nanos))
        return;
    if (os::RemoveFile(path.c_str(), error))
        SysLog::Log('D', "The book server removed %s, left by an upload cut short", path.c_str());
}

}  // namespace

void RemoveLeftUploads(const std::string& folder, const os::StampTime& since,
                       const std::atomic<bool>& stop) {
    std::string root;
    int32_t error = 0;
    if (!os::RealPath(folder.empty() ? "." : folder.c_str(), root, error)) return;
    // Uploads reach no folder through a link, nor the language and cache folders.
    constexpr const char* kClosed[] = {"kivs", "cache"};
    std::vector<std::string> folders;
    // Each folder once, by its device and node, whatever mounts show it twice.
    std::set<std::pair<uint64_t, uint64_t>> seen;
    const auto visit = [&](const std::string& path) {
        os::FileInfo info;
        if (os::GetEntryInfo(path.c_str(), info, error) && info.directory && !info.link &&
            seen.insert({info.device, info.inode}).second)
            folders.push_back(path);
    };
    visit(root);
    while (!folders.empty() && !stop) {
        const std::string at = std::move(folders.back());
        folders.pop_back();
        os::DirectoryList list;
        if (!list.Open(at.c_str(), error)) continue;
        std::string entry;
        os::DirectoryList::Kind kind;
        while (!stop && list.Next(entry, kind, error)) {
            if (entry == "." || entry == "..") continue;
            const std::string path = InFolder(at, entry);
            const bool closed =
                at == root && std::any_of(std::begin(kClosed), std::end(kClosed),
                                          [&](const char* name) { return entry == name; });
            // The listing tells a folder from a plain file, or the entry is looked at.
            if (kind != os::DirectoryList::Kind::regular && !closed) visit(path);
            if (kind != os::DirectoryList::Kind::directory && uploadsFresh(entry))
                removeLeftUpload(path, since);
        }
    }
}

bool CServer::transferNames(Request& request, const char* wrongUser, std::string& file) {
    std::string user;
    if (!need(request, "file", "400 Bad Request - Missing File Name", file, true)) return false;
    if (!fileName_.empty() && fileName_ != file) {
        ackError("400 Bad Request - Incorrect File Name");
        return false;
    }
    if (!need(request, "user", "400 Bad Request - Missing User Name", user, true)) return false;
    if (!userName_.empty() && userName_ != user) {
        ackError("%s", wrongUser);
        return false;
    }
    if (!ListedUser(user)) {
        ackError("400 Bad Request - User name Not Recognized");
        return false;
    }
    userName_ = user;
    return true;
}

void CServer::endTransfer() {
    if (file_ && file_->FileIsOpen()) file_->Close();
    file_ = nullptr;
    fileName_.clear();
    int32_t error = 0;
    if (!upload_.empty()) os::RemoveFile(upload_.c_str(), error);
    upload_.clear();
    uploadTarget_.clear();
}

// The new bytes on the disk first; then the older file becomes its backup, its whole name with
// ".bak" added (over an older backup), the new one takes its name in one step, and the folder's
// entries go to the disk. The fresh file stays open, and locked, until it has its name.
bool CServer::landUpload() {
    if (!file_->SyncData()) return false;
    const char* target = uploadTarget_.c_str();
    int32_t error = 0;
    os::FileInfo older;
    const bool landed = os::GetEntryInfo(target, older, error)
                            ? replaceKeepingBackup(upload_.c_str(), target)
                            : os::Replace(upload_.c_str(), target, error);
    if (!landed) return false;
    upload_.clear();
    file_->Close();
    return os::SyncFolder(FolderOf(uploadTarget_).c_str(), error);
}

// The name never stands empty, so that nothing stopped half-way leaves the file without its
// name: the new file and the older one swap names in one step, and the older one goes on to be
// the backup. Where the file system cannot swap, the older one becomes the backup first.
bool CServer::replaceKeepingBackup(const char* fresh, const char* target) {
    const std::string backup = std::string(target) + ".bak";
    int32_t error = 0;
    if (os::Exchange(fresh, target, error)) {
        if (os::Replace(fresh, backup.c_str(), error)) return true;
        // No backup, no upload: the older file takes its name back, or, where it cannot, the
        // upload has landed without one.
        if (!os::Exchange(fresh, target, error)) {
            SysLog::Log('D', "The book server could not keep %s as %s", target, backup.c_str());
            return true;
        }
        return false;
    }
    if (error != EINVAL && error != ENOSYS) return false;
    if (!os::Replace(target, backup.c_str(), error)) return false;
    if (os::Replace(fresh, target, error)) return true;
    os::Rename(backup.c_str(), target, error);
    return false;
}

int32_t CServer::sendFile(Request& request) {
    std::string file;
    if (!transferNames(request, "400 Bad Request - Incorrect User Na.me", file))
        return failed(request);
    if (!file_) {
        std::string path;
        os::FileInfo checked;
        os::PlainFile held;
        int32_t error = 0;
        if (!ServedInput(server_->FileFolder(), file, path, checked) ||
            !held.Open(path.c_str(), os::PlainFile::Use::read, error, &checked))
            return refuse(request, kCannotOpen);
        TPtr<CFile> opened = new CFile(held.Name().c_str());
        if (!opened->OpenInput()) return refuse(request, kCannotOpen);
        fileName_ = file;
        file_ = opened;
    }
    // An empty file, or one that has shrunk, ends with an empty block.
    const uint32_t size = file_->Size();
    const uint32_t at = std::min(file_->Where(), size);
    const uint32_t length = std::min(size - at, kFileBlock);
    TPtr<CBlock> block = new CBlock;
    if (length > 0) {
        uint32_t read = 0;
        const bool whole = block->Alloc(length) && file_->ReadBlock(block->Lock(), length, &read);
        block->Unlock();
        if (!whole || read != length)
            return refuse(request, "400 Bad Request - Couldn't Read the File");
    }
    const bool more = !file_->atEOF();
    Comm()->SendMessageA(CommIDPtr(), "ACK", "", "200 OK", "application/binary", TPtr<CAtom>(block),
                         more ? dispKeepAlive : dispClose, current());
    if (more) {
        awaitNext();
    } else {
        endSession();
        endTransfer();
        userName_.clear();
    }
    return resultDone;
}

// The block holds the request element from its first byte to its first '>', a zero byte, then
// the data; the network layer adds a zero byte after the bytes it received.
int32_t CServer::receiveFile(Request& request) {
    TPtr<CBlock> block =
        request.body && request.body->Isa(iBlock) ? tlCast<CBlock>(request.body) : TPtr<CBlock>();
    if (!block) return refuse(request, "415 Unsupported Media Type");
    const uint32_t size = block->GetSize() > 0 ? block->GetSize() - 1 : 0;
    const std::string_view bytes(static_cast<const char*>(block->Handle()), size);
    const size_t end = bytes.find('>');
    if (!bytes.starts_with(kBlockElement) || end == std::string_view::npos || end + 1 >= size ||
        bytes[end + 1] != '\0' || end + 1 > kLongestFileElement)
        return refuse(request, "400 Bad Request - Missing Command Element");
    request.attributes.Parse(bytes.substr(0, end + 1));
    std::string file;
    if (!transferNames(request, "400 Bad Request - Incorrect User Name", file))
        return failed(request);
    if (!file_) {
        std::string path;
        if (!ServedOutput(server_->FileFolder(), file, path)) return refuse(request, kCannotOpen);
        // A new file: a name put there meanwhile is refused, never written through.
        const std::string fresh = freshName(path);
        os::PlainFile held;
        int32_t refusal = 0;
        if (!held.Open(fresh.c_str(), os::PlainFile::Use::write, refusal))
            return refuse(request, kCannotOpen);
        fileName_ = file;
        upload_ = fresh;
        uploadTarget_ = path;
        file_ = new CFile(held.Name().c_str());
        // Locked while it is written: a server starting meanwhile leaves it alone, and one that
        // took it first (to remove it as left) is seen. Where the system has no such locks, no
        // server removes it either.
        const bool opened = file_->OpenOutput();
        const bool locked = opened && (file_->Lock(0, 1) || file_->SystemError() != EAGAIN);
        if (!locked || !stillNamed(held, fresh)) {
            endTransfer();
            return refuse(request, kCannotOpen);
        }
    }
    std::string connection = getHeaderStrValue(request.headers, "Connection:");
    CapStr(connection.data());
    const bool more = connection.find("CLOSE") == std::string::npos;
    const size_t data = end + 2;
    if (!file_->WriteBlock(bytes.data() + data, uint32_t(size - data)) ||
        (!more && !landUpload())) {
        endTransfer();
        return refuse(request, kCannotWrite);
    }
    Comm()->SendMessageA(CommIDPtr(), "ACK", "", "200 OK", "", TPtr<CAtom>(),
                         more ? dispKeepAlive : dispClose, current());
    if (more) {
        awaitNext();
    } else {
        endTransfer();
        endSession();
    }
    return resultDone;
}

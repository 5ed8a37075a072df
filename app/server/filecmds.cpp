// The file transfers, one block per request over several requests of a session: SF sends a file
// of the server's folder to the client in blocks of at most 64,000 bytes, RF writes the blocks
// the client sends into a fresh file beside the file it names, which takes that name at the
// last block, once on the disk (an older file of that name kept as its ".bak"): an upload cut
// short leaves the file as it was, and its fresh file goes when its session ends. The last block
// ends the session; every refusal ends it at once. Which names a peer may reach is
// app/server/servedfile.h's; only a user whom a served book lists by name moves files
// (app/server/bookusers.h). A file is opened without following a link and checked once open
// (os::PlainFile): a link swapped in after the name was judged is never read or written.
#include <algorithm>
#include <string_view>

#include "app/server/bookusers.h"
#include "app/server/servedfile.h"
#include "app/server/server.h"
#include "base/book/remotelink.h"
#include "base/core/block.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "platform/os/fileops.h"
#include "platform/os/plainfile.h"

namespace {

// What RF's block begins with.
constexpr std::string_view kBlockElement = "<request ";

constexpr const char* kCannotOpen = "400 Bad Request - Couldn't Open the File";
constexpr const char* kCannotWrite = "400 Bad Request - Couldn't Write to the File";

// The folder a full name lies in.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside the file that no one else takes, as the book store names its part files' new
// versions: "<file>.<id>.new".
std::string freshName(const std::string& path) { return path + "." + RemoteLink::NewID() + ".new"; }

}  // namespace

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

// The new bytes on the disk first; then the older file becomes its ".bak", the new one takes its
// name in one step, and the folder's entries go to the disk.
bool CServer::landUpload() {
    if (!file_->SyncData() || !file_->Close()) return false;
    const char* target = uploadTarget_.c_str();
    uint32_t error = 0;
    if (FileExists(target, error) && !BackupFile(target, "bak", error)) SetError(error);
    int32_t osError = 0;
    if (!os::Replace(upload_.c_str(), target, osError)) return false;
    upload_.clear();
    return os::SyncFolder(folderOf(uploadTarget_).c_str(), osError);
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
        if (!file_->OpenOutput()) {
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

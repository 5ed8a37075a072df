#include "base/book/remotefile.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "base/book/remotelink.h"
#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/paths.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "platform/os/fileops.h"

namespace {

// Both limits are shared by all remote files of the process: 256u << 20 is 268,435,456 bytes for
// one download, and 600,000 ms is ten minutes.
std::atomic<uint32_t> maxBytes{256u << 20};
std::atomic<int32_t> maxMs{600000};

// Written out because the library's isalnum depends on the locale and is undefined for negative
// char values, which bytes above 127 can be.
bool asciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The text after the last "." of the name's last part, when it is made of letters and digits
// only: a remote path may hold "/" or ".." after its last dot, which must not reach a local
// name.
std::string safeExtension(const std::string& name) {
    // The search covers the whole path, not just its last part, so the loop below has to refuse
    // what a dot in a folder name yields: "docs/a.txt" gives "txt", while "v1.2/readme" gives
    // "2/readme" and so no extension.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return std::string();
    const std::string extension = name.substr(dot + 1);
    for (char c : extension) {
        if (!asciiAlnum(c)) return std::string();
    }
    return extension;
}

// The folder "Cache" in the program's folder (the current folder when the program's path is
// not known).
std::string cacheFolder() {
    std::string program = CArgs::Arg(0);
    // A quoted program path would otherwise put the quote at the front of the folder's name.
    if (!program.empty() && program[0] == '"') program.erase(0, 1);
    char folder[sizeString] = {};
    if (program.size() >= sizeString || !GetFilePath(folder, program.c_str(), sizeString)) {
        folder[0] = '\0';
    }
    // No separator is added here, so the folder has to come back from GetFilePath with its
    // trailing one; an empty folder gives the relative name "Cache".
    return std::string(folder) + "Cache";
}

}  // namespace

// A running download sees a new byte limit at its next block, because the limit is read at each
// check; a new time limit counts from the next time a deadline is set. The two stores are
// separate, so another thread may see one new value beside one old.
void CRemoteFile::SetLimits(uint32_t bytes, int32_t ms) {
    maxBytes.store(bytes, std::memory_order_relaxed);
    maxMs.store(ms, std::memory_order_relaxed);
}

uint32_t CRemoteFile::MaxBytes() { return maxBytes.load(std::memory_order_relaxed); }

int32_t CRemoteFile::MaxMs() { return maxMs.load(std::memory_order_relaxed); }

// ---- construction ----

CRemoteFile::CRemoteFile(TPtr<CComm> comm, const char* userName, const char* url)
    : link_(std::move(comm)), userName_(userName ? userName : ""), url_(url ? url : "") {
    SetTypeCode(kType);
    const std::string address = Trimmed(url_);
    // The scheme is cut so that the address begins with "/"; the URL comes from a script or a
    // page, so another scheme leaves the object unable to transfer rather than ending the
    // program.
    if (address.starts_with("kiv://")) {
        protocol_ = kKIV;
        address_ = address.substr(5);
    } else if (address.starts_with("http://")) {
        protocol_ = kHTTP;
        address_ = address.substr(6);
    } else {
        // Host, local name and cache folder stay unset on this path; the transfers recognise the
        // case by protocol_ < 0 and give errUrl before they would use them.
        return;
    }
    // "/host:port/path": the first field is the host and the port, the rest the path.
    const size_t slash = address_.find('/', 1);
    const std::string host = address_.substr(1, slash == std::string::npos ? slash : slash - 1);
    fileName_ = slash == std::string::npos ? std::string() : address_.substr(slash + 1);
    const size_t colon = host.find(':');
    hostIP_ = host.substr(0, colon);
    const std::string port = colon == std::string::npos ? std::string() : host.substr(colon + 1);
    // A missing port and one that is not a number both become 0, which openSession turns into 80
    // for HTTP.
    hostPort_ = IsNumber(port.c_str()) ? StrToLong(port.c_str()) : 0;

    // The copy is named by a new ID, so objects for the same address do not share one; of the
    // remote name only a plain extension is kept.
    localName_ = RemoteLink::NewID();
    const std::string extension = safeExtension(fileName_);
    if (!extension.empty()) localName_ += "." + extension;
    cacheDir_ = cacheFolder();
    uint32_t error = 0;
    if (!FileExists(cacheDir_.c_str(), error)) MakeDir(cacheDir_.c_str(), error);
    setupFile((cacheDir_ + "/" + localName_).c_str(), nullptr);
}

CRemoteFile::~CRemoteFile() = default;

// ---- what a remote file does not do ----

bool CRemoteFile::Exists() {
    SysLog::Log('K', "CRemoteFile::Exists starts");
    // The answer is false whatever the host or the cache holds, since nothing is asked of either.
    return false;
}

bool CRemoteFile::Rename(const char*) {
    SysLog::Log('K', "CRemoteFile::Rename starts");
    return false;
}

bool CRemoteFile::Backup() {
    SysLog::Log('K', "CRemoteFile::Backup starts");
    return false;
}

bool CRemoteFile::Delete() {
    SysLog::Log('K', "CRemoteFile::Delete starts");
    return false;
}

bool CRemoteFile::Create() {
    SysLog::Log('K', "CRemoteFile::Create starts");
    return false;
}

bool CRemoteFile::Lock(uint32_t, uint32_t) {
    SysLog::Log('K', "CRemoteFile::Lock starts");
    return false;
}

bool CRemoteFile::Unlock(uint32_t, uint32_t) {
    SysLog::Log('K', "CRemoteFile::Unlock starts");
    return false;
}

// ---- opening and closing the local copy ----

bool CRemoteFile::openLocal(LocalMode mode) {
    // The name is looked up again, so the copy counts as existing once it has arrived.
    const std::string name = Name();
    setupFile(name.c_str(), nullptr);
    // The state is set before the local open and stays 1 even when that fails; Close brings it
    // back to 0.
    openState_ = 1;
    switch (mode) {
        case LocalMode::input: return CFile::OpenInput();
        case LocalMode::output: return CFile::OpenOutput();
        case LocalMode::append: return CFile::OpenAppend();
        case LocalMode::update: return CFile::OpenUpdate();
    }
    return false;
}

bool CRemoteFile::OpenInput() {
    SysLog::Log('K', "CRemoteFile::OpenInput starts");
    return openRemote(LocalMode::input);
}

bool CRemoteFile::OpenOutput() {
    SysLog::Log('K', "CRemoteFile::OpenOutput starts");
    return openRemote(LocalMode::output);
}

bool CRemoteFile::OpenAppend() {
    SysLog::Log('K', "CRemoteFile::OpenAppend starts");
    return openRemote(LocalMode::append);
}

bool CRemoteFile::OpenUpdate() {
    SysLog::Log('K', "CRemoteFile::OpenUpdate starts");
    return openRemote(LocalMode::update);
}

// Only the book server takes a file back, so only "kiv://" files open for writing; every form
// but a new output starts from the server's copy.
bool CRemoteFile::openRemote(LocalMode mode) {
    if (mode != LocalMode::input && protocol_ != kKIV) return false;
    // Tested before the download, which would otherwise replace the copy that is in use.
    if (openState_ != 0) return transferFailed(errRemoteOpened);
    if (mode != LocalMode::output && !download("open", Name())) return false;
    return openLocal(mode);
}

// A copy opened for reading is closed too, so that the object can be opened again.
bool CRemoteFile::Close() {
    SysLog::Log('K', "CRemoteFile::Close starts");
    // Worked out before the file is closed, because closing ends the state that FileIsOpen and
    // Writing report.
    const bool upload = protocol_ == kKIV && openState_ == 1 && FileIsOpen() && Writing();
    // The copy must be closed before upload opens it again for reading, so that everything written
    // is in the file.
    if (FileIsOpen()) CFile::Close();
    if (!upload) {
        openState_ = 0;
        // The result tells whether a copy was sent back, so closing one opened for reading gives
        // false although the close is done.
        return false;
    }
    const std::string name = Name();
    setupFile(name.c_str(), nullptr);
    // The local flag hides the method of the same name, hence "this->". The state goes to 0 even
    // when sending fails, and the error code then tells why.
    const bool sent = this->upload("close", kBlockSize);
    openState_ = 0;
    return sent;
}

// ---- the two transfers of named files ----

bool CRemoteFile::SendFile(const char* name, const char* directories) {
    if (protocol_ != kKIV) return transferFailed(protocol_ < 0 ? errUrl : 0);
    if (openState_ != 0 || FileIsOpen()) return transferFailed(errRemoteOpened);
    setupFile(name, directories);
    const std::string line = requestLine("<request op='rf' file='");
    // One message holds the request line, its zero byte and file data, together at most
    // kBlockSize: a line of 80 characters leaves kBlockSize - 81 for data. Without this test the
    // capacity could be 0, and the upload would make no progress, or wrap round to a huge number.
    if (line.size() + 1 >= kBlockSize) return transferFailed(errCommSend);
    return upload("SendFile", kBlockSize - uint32_t(line.size() + 1));
}

bool CRemoteFile::ReceiveFile(const char* name, const char* directories) {
    if (openState_ != 0 || FileIsOpen()) return transferFailed(errRemoteOpened);
    setupFile(name, directories);
    if (Name().empty()) return transferFailed(errNoFileName);
    return download("ReceiveFile", Name());
}

// ---- requests ----

std::string CRemoteFile::requestLine(const char* head) const {
    // Both values are escaped, since a quote in a file or user name would otherwise end the
    // attribute early. A line that reaches sizeString comes back empty, which upload and download
    // report as errCommSend.
    const std::string line = std::string(head) + RemoteLink::AttributeText(fileName_) + "' user='" +
                             RemoteLink::AttributeText(userName_) + "'/>";
    return line.size() < sizeString ? line : std::string();
}

// Returns false in every case so that a caller can set the code and fail in one expression, also
// after "||". Code 0 clears the error and still fails.
bool CRemoteFile::transferFailed(uint32_t code) {
    SetError(code);
    return false;
}

bool CRemoteFile::openSession(const char* what) {
    // Set before connecting, so the connection counts against the bound too. A download does not
    // renew it: all its blocks share this one deadline.
    link_.Deadline(MaxMs());
    const int32_t port = protocol_ == kHTTP && hostPort_ == 0 ? 80 : hostPort_;
    if (protocol_ < 0) return transferFailed(errUrl);
    if (!link_.Open(hostIP_, port)) {
        SysLog::Log('D', "CRemoteFile.%s failed to open the session (%d) to %s", what,
                    int32_t(link_.Result()->GetResult()), fileName_.c_str());
        return transferFailed(errRemoteSession);
    }
    SysLog::Log('K', "CRemoteFile::%s opened session %s (%s:%d)", what, link_.ID().c_str(),
                hostIP_.c_str(), port);
    return true;
}

// One request and its reply. HTTP ignores the command and the type and sends a GET for the full
// URL. The return value is also set as the object's error, so success clears an earlier code.
uint32_t CRemoteFile::xact(const char* command, const char* mimeType, TPtr<CAtom> body,
                           disposition disp) {
    const bool http = protocol_ == kHTTP;
    uint32_t code = link_.Send(http ? "HTTP" : "KIV", http ? "GET" : command,
                               http ? url_.c_str() : "", http ? "" : mimeType, body, disp);
    SysLog::Log('K', "CRemoteFile::xact sent message for session %s", link_.ID().c_str());
    // A timeout while sending enters neither branch and is kept as it is. Other send failures
    // become errCommSend, by which the callers choose their log text; a failed receive and a
    // status other than 200 both become errRemoteReceive.
    if (code != 0 && code != errRemoteTimeOut) {
        code = errCommSend;
    } else if (code == 0) {
        code = link_.Receive();
        if (code != 0 && code != errRemoteTimeOut) code = errRemoteReceive;
        if (code == 0 && link_.Result()->GetCode() != 200) code = errRemoteReceive;
    }
    SetError(code);
    return code;
}

// ---- download ----

bool CRemoteFile::writeBody(CFile& out, uint32_t& total, bool listsToo) {
    TPtr<CAtom> body = link_.Result()->GetBody();
    if (listsToo && body && body->Isa(iStrList)) {
        // A string list is written by its own method, so its size is known only from the file
        // afterwards; the limit is therefore tested after the write, unlike for blocks.
        if (!body->WriteFile(&out, false)) return transferFailed(out.Error());
        total = uint32_t(out.Size());
        return total <= MaxBytes() || transferFailed(errRemoteTooLarge);
    }
    // The announced length rules: the message layer's block may hold a byte more.
    const int32_t length = link_.HeaderInt("Content-Length:");
    if (length < 0) return transferFailed(errRemoteReply);
    // Comes before the block test because an empty reply needs no body; an empty remote file thus
    // gives an empty local one.
    if (length == 0) return true;
    TPtr<CBlock> block = body && body->Isa(iBlock) ? tlCast<CBlock>(body) : TPtr<CBlock>();
    if (!block || block->GetSize() < uint32_t(length)) {
        if (body && !body->Isa(iBlock)) link_.Result()->SetResult(400);
        return transferFailed(errRemoteReply);
    }
    // Added in 64 bits because a 32-bit sum could wrap below the limit: 4,294,967,000 + 1,000
    // would become 704. The test comes before the write, so a block that goes over the limit is
    // not stored.
    if (uint64_t(total) + uint32_t(length) > MaxBytes()) return transferFailed(errRemoteTooLarge);
    total += uint32_t(length);
    const bool written = out.WriteBlock(block->Lock(), uint32_t(length));
    block->Unlock();
    return written || transferFailed(out.Error());
}

bool CRemoteFile::downloadKIV(const char* what, CFile& out, const std::string& line) {
    TPtr<CStrList> request = new CStrList;
    request->StrInsert(line.c_str(), atTail);
    uint32_t total = 0;
    // Each round sends the same request, which names no offset or block number, so the blocks have
    // to arrive in file order on this one session. Only a reply with "Connection: close" ends the
    // loop with success.
    for (int32_t block = 1;; ++block) {
        // Replies that come at once never wait, so the bound is also checked between them.
        if (link_.Expired()) return transferFailed(errRemoteTimeOut);
        const uint32_t code = xact("SF", "text/xml", request, dispKeepAlive);
        if (code != 0) {
            SysLog::Log(
                'D', "CRemoteFile.%s failed to %s (%d) for %s", what,
                code == errCommSend ? "send request to the host" : "receive response from the host",
                int32_t(link_.Result()->GetResult()), address_.c_str());
            return false;
        }
        SysLog::Log('K', "CRemoteFile.%s received file block %d for %s (sz=%ld)", what, block,
                    address_.c_str(), long(link_.HeaderInt("Content-Length:")));
        if (!writeBody(out, total, false)) return false;
        // Looked at after the body is written, since the closing reply may carry the last data.
        // Capitals make the test independent of the server's spelling.
        std::string connection = link_.HeaderStr("Connection:");
        CapStr(connection.data());
        if (connection.find("CLOSE") != std::string::npos) return true;
    }
}

bool CRemoteFile::downloadHTTP(const char* what, CFile& out, bool anyBody) {
    const uint32_t code = xact("GET", "", TPtr<CAtom>(), dispKeepAlive);
    if (code != 0) {
        SysLog::Log(
            'D', "CRemoteFile.%s failed to %s (%d) for %s", what,
            code == errCommSend ? "send request to the host" : "receive response from the host",
            int32_t(link_.Result()->GetResult()), address_.c_str());
        return false;
    }
    SysLog::Log('K', "CRemoteFile.%s received file block %d for %s ", what, 1, address_.c_str());
    // A reply that announces no length cannot be told from one cut short.
    if (link_.HeaderStr("Content-Length:").empty()) return transferFailed(errRemoteReply);
    uint32_t total = 0;
    if (!writeBody(out, total, anyBody)) {
        SysLog::Log('D', "CRemoteFile.%s did not recognize the body type for %s", what,
                    address_.c_str());
        return false;
    }
    return true;
}

bool CRemoteFile::download(const char* what, const std::string& target) {
    SysLog::Log('K', "CRemoteFile::%s starts", what);
    if (protocol_ < 0) return transferFailed(errUrl);
    SetError(0);
    uint32_t error = 0;
    // The folder may have been removed since the constructor made it.
    if (!FileExists(cacheDir_.c_str(), error)) MakeDir(cacheDir_.c_str(), error);
    // Written beside the target under a name of its own, and moved into place when complete.
    char folder[sizeString] = {};
    if (target.size() >= sizeString || !GetFilePath(folder, target.c_str(), sizeString))
        folder[0] = '\0';
    // Staying in the target's folder keeps both names on one volume, so the final step can be a
    // rename and the target is not seen half written.
    const std::string partial = std::string(folder) + RemoteLink::NewID() + ".part";
    TPtr<CFile> out = new CFile(partial.c_str());
    if (!out->OpenOutput()) return transferFailed(out->Error());
    std::string line;
    if (protocol_ == kKIV) {
        // The label does more than name the caller in the log: "ReceiveFile" selects this spelling
        // of the request, and below any label but "open" lets an HTTP reply be a string list.
        // Changing a label changes the transfer.
        line = requestLine(std::strcmp(what, "ReceiveFile") == 0 ? "<request  op='sf' file='"
                                                                 : "<request op='sf' file='");
    }
    bool done = false;
    if (protocol_ == kKIV && line.empty()) {
        transferFailed(errCommSend);
    } else if (openSession(what)) {
        done = protocol_ == kKIV ? downloadKIV(what, *out, line)
                                 : downloadHTTP(what, *out, std::strcmp(what, "open") != 0);
        link_.Close();
    }
    // Closing comes before the replacement so that all bytes are in the file and no handle holds
    // it. A close that fails after a failed transfer does not overwrite the earlier error code.
    if (!out->Close() && done) done = transferFailed(errFileClose);
    int32_t osError = 0;
    if (done && !os::Replace(out->NamePtr(), target.c_str(), osError)) {
        done = transferFailed(errFileRename);
    }
    // Reached by a failed replacement as well; the partial file goes and the target keeps its
    // former content.
    if (!done) os::RemoveFile(out->NamePtr(), osError);
    return done;
}

// ---- upload ----

bool CRemoteFile::upload(const char* what, uint32_t capacity) {
    SysLog::Log('K', "CRemoteFile::%s starts", what);
    SetError(0);
    const std::string line = requestLine("<request op='rf' file='");
    if (line.empty()) return transferFailed(errCommSend);
    // The base's open is named on purpose: this class's own OpenInput would download over the file
    // that is about to be sent.
    if (!CFile::OpenInput()) return false;
    bool done = false;
    if (openSession(what)) {
        // The buffer holds the line, its zero byte and then the data. The line is copied once and
        // each round overwrites only what follows: with a line of 80 characters data starts at 81,
        // and 100 bytes read make a body of 181.
        std::vector<char> bytes(line.size() + 1 + capacity);
        std::memcpy(bytes.data(), line.c_str(), line.size() + 1);
        char* data = bytes.data() + line.size() + 1;
        for (int32_t block = 1;; ++block) {
            uint32_t n = 0;
            ReadBlock(data, capacity, &n);
            // Taken now because xact sets the error code anew. End of file and a short read are
            // how the last block normally ends, so only other codes stop the upload.
            const uint32_t readError = CFile::Error();
            if (readError != 0 && readError != errEndOfFile && readError != errFileShortRead) {
                transferFailed(readError);
                break;
            }
            const bool last = atEOF();
            // An upload is bounded by its file: the time bound holds for each reply.
            link_.Deadline(MaxMs());
            TPtr<CBlock> body = new CBlock(bytes.data(), uint32_t(line.size() + 1 + n));
            // The disposition tells the server whether more blocks follow. The loop runs at least
            // once, so an empty file still sends one message, with the line and its zero byte
            // alone.
            const uint32_t code =
                xact("RF", "APPLICATION/BINARY", body, last ? dispClose : dispKeepAlive);
            if (code != 0) {
                SysLog::Log('D', "CRemoteFile.%s failed to %s (%d) for %s", what,
                            code == errCommSend ? "send request to the host"
                                                : "receive response from the host",
                            int32_t(link_.Result()->GetResult()), address_.c_str());
                break;
            }
            SysLog::Log('K', "CRemoteFile.%s sent file block %d for %s (sz=%ld)", what, block,
                        address_.c_str(), long(n));
            if (last) {
                done = true;
                break;
            }
        }
        link_.Close();
    }
    // Closing clears the code: the transfer's failure is the one to keep.
    const uint32_t failure = CAtom::Error();
    CFile::Close();
    if (!done) CAtom::SetError(failure);
    return done;
}

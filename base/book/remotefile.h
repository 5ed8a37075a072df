// CRemoteFile: a file named by a "kiv://" or "http://" URL, worked on through a local copy in the
// folder "Cache" beside the program. Opening downloads the remote file into the copy; closing a
// "kiv://" copy that was opened for writing uploads it again. SendFile uploads and ReceiveFile
// downloads a named local file. "kiv://" uses the book server's two file requests (RF: the
// server receives a block, SF: it sends the next block); "http://" one GET. Every transfer runs
// in a client session of its own, opened at its start and closed at its end, on the caller's
// thread; one thread uses a remote file at a time.
//
// A download goes to a temporary file beside its target, which takes the target's name only
// once the whole file has arrived: a failed download leaves nothing behind and the target as it
// was. Downloads are bounded by size and by time (SetLimits).
//
// Errors, in the file's error code: errRemoteSession (no session, or no endpoint), errCommSend
// (a request that could not go out), errRemoteReceive (no reply, or a status other than 200),
// errRemoteReply (a reply without the body it announces, or with a body of the wrong kind),
// errRemoteTooLarge and errRemoteTimeOut (the bounds), errUrl (neither scheme), errRemoteOpened
// (a copy opened twice, or a transfer while it is open), and the local file's own codes.
#pragma once
#include <cstdint>
#include <string>

#include "base/book/remotelink.h"
#include "base/comm/comm.h"
#include "base/core/file.h"

class CRemoteFile : public CFile {
    TL_TYPE(RemoteFile, CFile)
public:
    // Data bytes an upload message carries at most.
    static constexpr uint32_t kBlockSize = 64000;
    static constexpr int32_t kKIV = 0;
    static constexpr int32_t kHTTP = 1;

    // A download gives up past this many bytes or milliseconds (defaults 256 MiB, 10 minutes);
    // an upload, bounded by its file, when one reply takes longer than that.
    static void SetLimits(uint32_t maxBytes, int32_t maxMs);
    static uint32_t MaxBytes();
    static int32_t MaxMs();

    // The URL must begin with "kiv://" or "http://"; with any other text the object makes no
    // transfer (errUrl).
    CRemoteFile(TPtr<CComm> comm, const char* userName, const char* url);
    ~CRemoteFile() override;

    // Uploads the local file (name and ";" directory list as setupFile resolves them) to the
    // remote path; true when every block was accepted. Always false for "http://".
    bool SendFile(const char* name, const char* directories);
    // Downloads the remote file into the local file; true when the whole file arrived.
    bool ReceiveFile(const char* name, const char* directories);
    // The status code and message of the last reply (200 and "OK").
    uint32_t GetTransferCode() const { return link_.Result()->GetCode(); }
    std::string GetTransferMessage() const { return link_.Result()->GetMssg(); }

    // The URL's parts.
    int32_t Protocol() const { return protocol_; }
    const std::string& Address() const { return address_; }
    const std::string& HostIP() const { return hostIP_; }
    int32_t HostPort() const { return hostPort_; }
    const std::string& FileName() const { return fileName_; }
    // The local copy: a new id of 32 hexadecimal digits, and "." and the remote name's
    // extension when it has one of letters and digits only.
    const std::string& LocalName() const { return localName_; }
    const std::string& CacheDir() const { return cacheDir_; }

    // These only log and answer false: a remote file is not renamed, locked or deleted here.
    bool Exists() override;
    bool Rename(const char* name) override;
    bool Backup() override;
    bool Delete() override;
    bool Create() override;
    bool Lock(uint32_t offset, uint32_t length) override;
    bool Unlock(uint32_t offset, uint32_t length) override;
    // Download, then open the local copy. OpenOutput only opens the copy; "http://" files open
    // for reading only.
    bool OpenInput() override;
    bool OpenOutput() override;
    bool OpenAppend() override;
    bool OpenUpdate() override;
    // Closes the local copy; a "kiv://" copy opened for writing is then uploaded, and the
    // answer is the upload's. False for a copy that was not opened for writing.
    bool Close() override;

private:
    // What a transfer is called in the log: its operation's name.
    bool download(const char* what, const std::string& target);
    bool upload(const char* what, uint32_t capacity);
    bool downloadKIV(const char* what, CFile& out, const std::string& line);
    bool downloadHTTP(const char* what, CFile& out, bool anyBody);
    // Writes the reply's body, which its "Content-Length:" announces, to the file.
    bool writeBody(CFile& out, uint32_t& total, bool listsToo);
    bool openSession(const char* what);
    // One request and its reply: 0, errCommSend, errRemoteReceive or errRemoteTimeOut, which
    // also becomes the file's error code.
    uint32_t xact(const char* command, const char* mimeType, TPtr<CAtom> body, disposition disp);
    bool transferFailed(uint32_t code);
    // The request line of a file request, its values escaped; empty when too long.
    std::string requestLine(const char* head) const;
    enum class LocalMode { input, output, append, update };
    bool openRemote(LocalMode mode);
    bool openLocal(LocalMode mode);

    // The session of the current transfer; its deadline is the transfer's.
    RemoteLink link_;
    std::string userName_;
    std::string url_;
    std::string address_;
    int32_t protocol_ = -1;
    std::string hostIP_;
    int32_t hostPort_ = 0;
    std::string fileName_;
    std::string localName_;
    std::string cacheDir_;
    int16_t openState_ = 0;
};

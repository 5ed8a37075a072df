// CCommResult and the session commands. A caller posts a CCommCmmd (a code, a payload and a
// result) to a session's port; the session thread executes it, writes the outcome into the
// result and releases the result's semaphore. The rule for callers: keep the command and its
// result referenced, and read the result only after its wait returned true or its outcome is
// no longer errCommPending.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "base/core/block.h"
#include "base/core/errors.h"
#include "base/core/strlist.h"
#include "base/core/sync.h"

// The outcome codes (errComm...) are in base/core/errors.h.

// Command codes: two ASCII letters, the first in the low byte.
constexpr uint32_t cmdOpenConnect = 17231;     // OC
constexpr uint32_t cmdCloseSession = 21315;    // CS
constexpr uint32_t cmdSendMessage = 19795;     // SM
constexpr uint32_t cmdReceiveMessage = 19794;  // RM

enum disposition : int32_t { dispClose = 0, dispKeepAlive = 1 };

class CCommResult : public CAtom {
    TL_TYPE(CommResult, CAtom)
public:
    // Waits give up after this long (ms) unless told otherwise: no caller waits for ever.
    static int32_t WaitLimit() { return waitLimit.load(std::memory_order_relaxed); }
    static void SetWaitLimit(int32_t ms) { waitLimit.store(ms, std::memory_order_relaxed); }

    CCommResult();
    // With a semaphore only when the argument is true.
    explicit CCommResult(bool withSemaphore);

    // Waits until the result is released or the wait limit passes; true at once without a
    // semaphore, false on time-out.
    bool Wait();
    bool Wait(int32_t limitMs);
    void Release();
    bool HasSemaphore() const { return !!semaphore_; }

    void SetResult(uint32_t result) { result_.store(result, std::memory_order_release); }
    uint32_t GetResult() const { return result_.load(std::memory_order_acquire); }
    void SetCode(uint32_t code) { code_ = code; }
    uint32_t GetCode() const { return code_; }
    void SetMssg(const char* message) { message_ = message ? message : ""; }
    const char* GetMssg() const { return message_.c_str(); }
    // Stored upper-cased, cut before its first ";" and trimmed; a text of 128 bytes or more
    // (no MIME type is that long) is stored empty.
    void SetType(const char* type);
    const char* GetType() const { return type_.c_str(); }
    void SetHead(TPtr<CStrList> head) { head_ = std::move(head); }
    TPtr<CStrList> GetHead() const { return head_; }
    void SetBody(TPtr<CAtom> body) { body_ = std::move(body); }
    TPtr<CAtom> GetBody() const { return body_; }

    // The normal form of a MIME type text (see SetType); empty for one of 128 bytes or more.
    static std::string NormalType(const char* type);

private:
    static std::atomic<int32_t> waitLimit;
    TPtr<CSemaphore> semaphore_;
    std::atomic<uint32_t> result_{errCommPending};
    uint32_t code_ = 0;
    std::string message_;
    TPtr<CStrList> head_;
    std::string type_;
    TPtr<CAtom> body_;
};

// Payloads. Each names its session; an empty id is a programmer's error.
class COpenConnect : public CItem {
    TL_TYPE(OpenConnect, CItem)
public:
    explicit COpenConnect(const char* sessionID);
    const char* SessionID() const { return id_.c_str(); }

private:
    std::string id_;
};

class CCloseSession : public CItem {
    TL_TYPE(CloseSession, CItem)
public:
    explicit CCloseSession(const char* sessionID);
    const char* SessionID() const { return id_.c_str(); }

private:
    std::string id_;
};

class CSendMessage : public CItem {
    TL_TYPE(SendMessage, CItem)
public:
    // Type and command are stored upper-cased; the body is a CStrList, a CBlock or empty.
    CSendMessage(const char* sessionID, const char* type, const char* command, const char* argument,
                 const char* bodyType, TPtr<CBlock> signature, TPtr<CAtom> body, disposition disp);
    const char* SessionID() const { return id_.c_str(); }
    const char* Type() const { return type_.c_str(); }
    const char* Command() const { return command_.c_str(); }
    const char* Argument() const { return argument_.c_str(); }
    const char* BodyType() const { return bodyType_.c_str(); }
    TPtr<CBlock> Signature() const { return signature_; }
    TPtr<CAtom> Body() const { return body_; }
    disposition Disposition() const { return disposition_; }

private:
    std::string id_;
    std::string type_;
    std::string command_;
    std::string argument_;
    std::string bodyType_;
    TPtr<CBlock> signature_;
    TPtr<CAtom> body_;
    disposition disposition_;
};

class CReceiveMessage : public CItem {
    TL_TYPE(ReceiveMessage, CItem)
public:
    CReceiveMessage(const char* sessionID, bool request);
    const char* SessionID() const { return id_.c_str(); }
    bool Request() const { return request_; }

private:
    std::string id_;
    bool request_;
};

// One posted command: its code, its payload and the result to fill (may be empty).
class CCommCmmd : public CItem {
    TL_TYPE(CommCmmd, CItem)
public:
    CCommCmmd(uint32_t code, TPtr<CItem> payload, TPtr<CCommResult> result);
    uint32_t Code() const { return code_; }
    TPtr<CItem> Payload() const { return payload_; }
    TPtr<CCommResult> Result() const { return result_; }
    TPtr<CCommResult> GetResult() const { return Result(); }
    void SetResult(uint32_t result) {
        if (result_) result_->SetResult(result);
    }

private:
    uint32_t code_;
    TPtr<CItem> payload_;
    TPtr<CCommResult> result_;
};

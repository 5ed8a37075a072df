/*
 * Builds what passes between a caller and a session thread: payloads, the command carrying one,
 * and the result that comes back. Payloads copy their texts into strings of their own, so the
 * caller's buffers may go once the constructor returns. The result's semaphore links the two
 * threads: Wait blocks on it, Release signals it.
 */
#include "base/comm/commresult.h"

#include <cstring>

#include "base/core/strings.h"

std::atomic<int32_t> CCommResult::waitLimit{120000};

CCommResult::CCommResult() : CCommResult(true) {}

CCommResult::CCommResult(bool withSemaphore) {
    SetTypeCode(kType);
    if (withSemaphore) semaphore_ = new CSemaphore(0, 1);
}

bool CCommResult::Wait() { return Wait(WaitLimit()); }

bool CCommResult::Wait(int32_t limitMs) {
    // With no semaphore, true says nothing about the outcome, which may still be errCommPending.
    if (!semaphore_) return true;
    // Clamped before the cast: -1 would otherwise become 4294967295 ms.
    return semaphore_->Wait(uint32_t(std::max(limitMs, 0))) == waitSignaled;
}

void CCommResult::Release() {
    if (semaphore_) semaphore_->Release();
}

std::string CCommResult::NormalType(const char* type) {
    // The length check must precede strcpy: it leaves room for the closing NUL.
    if (!type || std::strlen(type) >= sizeName) return std::string();
    char text[sizeName];
    std::strcpy(text, type);
    CapStr(text);
    // Cutting before trimming also drops blanks ahead of the semicolon: "text/html ; q=1" gives
    // "TEXT/HTML".
    if (char* semicolon = std::strchr(text, ';')) *semicolon = '\0';
    Trim(text, weBoth);
    return text;
}

void CCommResult::SetType(const char* type) { type_ = NormalType(type); }

namespace {

std::string CheckedID(const char* sessionID) {
    TL_ASSERT_AS(!StrEmpty(sessionID), "!StrEmpty(_sessionID)");
    return sessionID;
}

std::string Upper(const char* text) {
    // Null becomes empty, since std::string cannot be built from a null pointer.
    std::string upper = text ? text : "";
    for (char& c : upper) CapChr(c);
    return upper;
}

}  // namespace

COpenConnect::COpenConnect(const char* sessionID) : id_(CheckedID(sessionID)) {
    SetTypeCode(kType);
}

CCloseSession::CCloseSession(const char* sessionID) : id_(CheckedID(sessionID)) {
    SetTypeCode(kType);
}

CSendMessage::CSendMessage(const char* sessionID, const char* type, const char* command,
                           const char* argument, const char* bodyType, TPtr<CBlock> signature,
                           TPtr<CAtom> body, disposition disp)
    : id_(CheckedID(sessionID)),
      type_(Upper(type)),
      command_(Upper(command)),
      argument_(argument ? argument : ""),
      bodyType_(bodyType ? bodyType : ""),
      signature_(std::move(signature)),
      body_(std::move(body)),
      disposition_(disp) {
    SetTypeCode(kType);
}

CReceiveMessage::CReceiveMessage(const char* sessionID, bool request)
    : id_(CheckedID(sessionID)), request_(request) {
    SetTypeCode(kType);
}

CCommCmmd::CCommCmmd(uint32_t code, TPtr<CItem> payload, TPtr<CCommResult> result)
    : code_(code), payload_(std::move(payload)), result_(std::move(result)) {
    SetTypeCode(kType);
}

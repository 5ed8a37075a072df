#include "base/book/remotelink.h"

#include "base/core/strings.h"

RemoteLink::RemoteLink(TPtr<CComm> comm) : comm_(std::move(comm)), result_(new CCommResult) {
    Deadline(CCommResult::WaitLimit());
}

RemoteLink::~RemoteLink() = default;

std::string RemoteLink::NewID() {
    char id[40];
    GetID(id, sizeof id);
    return id;
}

std::string RemoteLink::AttributeText(const std::string& value) {
    std::string text;
    text.reserve(value.size());
    for (char c : value) {
        switch (c) {
            case '&': text += "&amp;"; break;
            case '<': text += "&lt;"; break;
            case '>': text += "&gt;"; break;
            case '\'': text += "&apos;"; break;
            case '"': text += "&quot;"; break;
            case '\r': text += "&#13;"; break;
            case '\n': text += "&#10;"; break;
            case '\t': text += "&#9;"; break;
            default: text += c;
        }
    }
    return text;
}

bool RemoteLink::Open(const std::string& hostIP, int32_t hostPort) {
    Close();
    id_ = NewID();
    // A fresh result per session: one given up on cannot write into the next one's.
    result_ = new CCommResult();
    if (!comm_) {
        result_->SetResult(errCommOpenSession);
        return false;
    }
    open_ = comm_->OpenSession(id_.c_str(), hostIP.c_str(), hostPort, "", result_) &&
            result_->GetResult() == 0;
    // A session whose connection failed is still registered: it goes too.
    if (!open_ && comm_->Sessions()->GetFirstSession(id_.c_str()))
        comm_->CloseSession(id_.c_str(), new CCommResult(false));
    return open_;
}

void RemoteLink::Close() {
    if (!open_) return;
    open_ = false;
    // A session still waiting for the peer is woken first, so that it takes the close at once;
    // it may yet write into its result, so the link goes on with a new one. Otherwise the last
    // reply stays readable.
    const bool waiting = result_->GetResult() == errCommPending;
    if (TPtr<CSession> session = comm_->Sessions()->GetFirstSession(id_.c_str())) {
        if (waiting) session->Abort();
    }
    comm_->CloseSession(id_.c_str(), new CCommResult(false));
    if (waiting) result_ = new CCommResult();
}

void RemoteLink::Deadline(int32_t ms) { deadline_ = GetTicks() + uint32_t(ms); }

bool RemoteLink::Expired() const { return int32_t(GetTicks() - deadline_) >= 0; }

bool RemoteLink::wait() {
    while (result_->GetResult() == errCommPending) {
        if (Expired()) return false;
        Pause(1);
    }
    return true;
}

uint32_t RemoteLink::Send(const char* type, const char* command, const char* argument,
                          const char* mimeType, TPtr<CAtom> body, disposition disp) {
    if (!comm_) return errCommNoSession;
    comm_->SendMessageA(id_.c_str(), type, command, argument, mimeType, body, disp, result_);
    if (!wait()) return errRemoteTimeOut;
    return result_->GetResult();
}

uint32_t RemoteLink::Receive() {
    if (!comm_) return errCommNoSession;
    comm_->ReceiveMessage(id_.c_str(), result_, false);
    if (!wait()) return errRemoteTimeOut;
    return result_->GetResult();
}

bool RemoteLink::Refused() {
    Deadline(kRefusalMs);
    if (Receive() != 0) return false;
    const uint32_t status = result_->GetCode();
    return status != 0 && status != 200;
}

std::string RemoteLink::HeaderStr(const char* name) const {
    return CSession::getHeaderStrValue(result_->GetHead(), name);
}

int32_t RemoteLink::HeaderInt(const char* name) const {
    return CSession::getHeaderIntValue(result_->GetHead(), name);
}

// The registered sessions, the quit timer and the end of a drag that leaves every window.
#include "app/environment/tolvane.h"
#include "platform/os/debugout.h"
#include "window/session/booksession.h"
#include "window/session/booksessiontreewind.h"
#include "window/system/windows/dragcursor.h"

namespace {

// One registration: a link, which reads null once the session has gone, so that a word a
// script posts later can never reach a freed session.
class CActiveSession : public CItem {
public:
    explicit CActiveSession(CReceiver* session) : session_(session) {}
    CReceiver* Session() const { return session_; }

private:
    TLink<CReceiver> session_;
};

// The application's receiver whose address the word holds; null when no receiver of the
// application's tree has it. Only addresses are compared: the word is never read through.
CReceiver* receiverOf(CApplication& application, uintptr_t word) {
    void* object = reinterpret_cast<void*>(word);
    if (!object || !application.myWindow(object)) return nullptr;
    return static_cast<CReceiver*>(static_cast<CAtom*>(object));
}

}  // namespace

bool CTolvane::onRegister(CEvent* event) {
    if (CReceiver* session = receiverOf(*this, event->GetArg()))
        sessions_->Insert(TPtr<CItem>(new CActiveSession(session)), atTail);
    return true;
}

bool CTolvane::onUnRegister(CEvent* event) {
    const uintptr_t word = event->GetArg();
    for (bool more = sessions_->GotoHead(); more; more = sessions_->GotoNext()) {
        TPtr<CItem> item = sessions_->Item();
        CReceiver* session = static_cast<CActiveSession*>(item.Ptr())->Session();
        if (!session || reinterpret_cast<uintptr_t>(session) != word) continue;
        TPtr<CReceiver> held(session);
        sessions_->Remove(atAfter, true);
        held->RemoveThis(atTail);
        return true;
    }
    return true;
}

bool CTolvane::onQuitTimer(CEvent*) {
    if (sessions_->Number() > 0) return true;
    if (quitDelay_ > 0) {
        --quitDelay_;
        return true;
    }
    CEvent::Quit();
    return true;
}

void CTolvane::endDrag() {
    os::DebugOutput("CTolvane::endDrag\n");
    TPtr<CDragInfo> info = GetDragInfo();
    if (!info) return;
    os::DebugOutput("CTolvane::endDrag 1\n");
    CReceiver* sender = info->GetSender();
    CReceiver* session = info->GetReceiver();
    const bool fromSessionTree = sender && sender->Isa(iTreeWindow) && !info->GetTarget() &&
                                 session && session->Isa(iBookSession);
    if (fromSessionTree) {
        os::DebugOutput("CTolvane::endDrag 2\n");
        TPtr<CAtom> data = info->GetData();
        if (info->GetFlag() && data && data->Isa(iTopic)) {
            os::DebugOutput("CTolvane::endDrag 3\n");
            StopDrag(dsDrop);
            if (aDragCursor* cursor = info->GetCursor()) cursor->EndDrag();
            const CBookSession::Place& place = CBookSession::TreeWindowPlace();
            TPtr<CPoint> at = info->GetPoint();
            static_cast<CBookSession*>(session)->openWindow(
                static_cast<CTopic*>(data.Ptr()), int16_t(at->X()), int16_t(at->Y()), place.w,
                place.h);
            return;
        }
    }
    CApplication::endDrag();
}

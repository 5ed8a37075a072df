// The session's windows made for scripts and for the main program: search results and a topic
// dragged out of a tree.
#include "base/core/strings.h"
#include "window/editing/treewind.h"
#include "window/session/booksession.h"
#include "window/session/booksessiontreewind.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"

bool CBookSession::ShowFinds(const char* title, TPtr<CFindList> hits) {
    if (!hits || !hits->HeadRaw() || !book_) return true;
    // A topic of no node: the hits are its children, read from their books.
    TPtr<CTopic> results = new CTopic;
    char id[128];
    GetID(id, sizeof id);
    results->SetName(id);
    results->SetText(title ? title : "");
    results->SetBook(book_);
    results->SetExpand(kExpandSearch);
    results->SetVisible(true);
    results->SetOpen(false);
    System::SetAppCursor(2);
    CSystem* system = CSystem::GetInstance();
    const std::string domain = system ? system->Domain() : "";
    const std::string user = system ? system->UserName() : "";
    const std::string keys = system ? system->UserKeys() : "";
    results->ReadSearch(hits, domain.c_str(), user.c_str(), keys.c_str());
    topicError(results.Ptr(), "", "");
    results->SetOpen(true);
    results->SetImage(uint32_t(results->ImageID(1)));
    Place& place = TreeWindowPlace();
    getPlace(20, place.x, place.y, place.w, place.h);
    TPtr<CBookSessionTreeWindow> window = new CBookSessionTreeWindow(
        this, new CRect(place.x, place.y, place.w, place.h), 0x200, results, "Search Results");
    window->Open();
    AddWindow(new CTopicRef(TPtr<CWindow>(window), results->GetName().c_str()));
    System::SetAppCursor(1);
    return true;
}

void CBookSession::EndDrag(TPtr<CDragInfo> drag) {
    if (!drag) return;
    CReceiver* source = drag->GetSender();
    const TPtr<CAtom> data = drag->GetData();
    auto* topic = dynamic_cast<CTopic*>(data.Ptr());
    // A tree window shows the topics of a book only.
    if (!dynamic_cast<CTreeWindow*>(source) || !topic || !topic->GetBook()) return;
    const TPtr<CPoint> mouse = System::GetMousePos();
    const Place& place = TreeWindowPlace();
    openWindow(topic, int16_t(mouse->X()), int16_t(mouse->Y()), place.w, place.h);
}

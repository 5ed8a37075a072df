// Module "CTOPIC": a node of a book as an event receiver, CTopic: its manifest, body, links and
// child topics, read and written through its book.
//
// Every row that may reach a book clears the books first (topicguards.h). Script values that
// the topic's members would stop the process at are refused with the member's failure value:
// a body that is no string list, a book without a manifest template where a new manifest is
// made from it, an empty name to look up, no hit or no list to read. A topic that owns its book
// closes it when it goes, so it always has one.
#include <optional>
#include <string>
#include <utility>

#include "base/book/findlist.h"
#include "base/core/strlist.h"
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/topicguards.h"
#include "window/topics/topic.h"

using namespace binding;

namespace {

using TopicBind = Bind<CTopic>;

// A member bound with its books cleared first.
template <auto M, typename Out = AsDeclared>
constexpr aSlot TopicRow(const char* name) {
    return TopicBind::Via<&aTopicCall<M>::Call, Out>(name);
}

// The book a member works in: the one given, else the topic's.
TPtr<CBook> topicBook(CTopic& topic, const TPtr<CBook>& book) {
    return book ? book : topic.GetBook();
}
// A new manifest is made from the book's template.
bool topicHasTemplate(CTopic& topic, const TPtr<CBook>& book) {
    const TPtr<CBook> in = topicBook(topic, book);
    return in && in->GetManifestTemplate();
}

bool topicOnEvent(CTopic& topic, CEvent* event) {
    return Deliverable(event) && TopicBooksClear(topic) && topic.OnEvent(event);
}

// ---- texts that may be absent ----

std::optional<std::string> topicGetFormA(CTopic& topic) {
    std::string form = topic.GetFormA();
    if (form.empty()) return std::nullopt;
    return form;
}

std::optional<std::string> topicSourceType(CTopic& topic, const char* verb) {
    if (!TopicBooksClear(topic)) return std::nullopt;
    std::string type = topic.SourceType(verb);
    if (type.empty()) return std::nullopt;
    return type;
}

// ---- book, body and manifest ----

// An owned book is closed when the topic goes: the topic keeps it until it owns none.
void topicSetBook(CTopic& topic, TPtr<CBook> book) {
    if (!book && topic.IsBookOwner()) return;
    topic.SetBook(std::move(book));
}
void topicSetBookOwner(CTopic& topic, bool owns) {
    if (owns && !topic.GetBook()) return;
    topic.SetBookOwner(owns);
}

// A body is a string list, or none for a new empty one.
void topicSetBody(CTopic& topic, TPtr<CAtom> body) {
    if (body && !asClass<CStrList>(body.Ptr())) return;
    topic.SetBody(std::move(body));
}

void topicNewManifest(CTopic& topic, TPtr<CBook> book, const char* title, const char* name,
                      const char* source) {
    if (!topicHasTemplate(topic, book)) return;
    topic.NewManifest(std::move(book), title, name, source);
}

// ---- reading and making topics ----

TPtr<CTopic> topicReadTopicOf(CTopic& topic, TPtr<CFindItem> hit) {
    if (!hit || !TopicBooksClear(topic, hit)) return TPtr<CTopic>();
    return topic.ReadTopic(std::move(hit));
}

// A name is looked up as a key, which must not be empty.
TPtr<CTopic> topicReadNamedTopic(CTopic& topic, TPtr<CBook> book, const char* domain,
                                 const char* name) {
    if (!*name || !TopicBooksClear(topic, book)) return TPtr<CTopic>();
    return topic.ReadNamedTopic(std::move(book), domain, name);
}

// Every item of the list must be a hit.
bool topicReadSearch(CTopic& topic, TPtr<CFindList> hits, const char* domain, const char* userName,
                     const char* userKeys) {
    if (!hits) return false;
    for (CItem* item = hits->HeadRaw(); item; item = item->NextRaw()) {
        if (!dynamic_cast<CFindItem*>(item)) return false;
    }
    if (!TopicBooksClear(topic, hits)) return false;
    return topic.ReadSearch(std::move(hits), domain, userName, userKeys);
}

// The user's name and keys do not change which targets a topic has.
bool topicFindTargets(CTopic& topic, TPtr<CFindList> hits, TPtr<CBook> book, const char* domain,
                      const char* targetType, const char*, const char*) {
    if (!TopicBooksClear(topic, book)) return false;
    return topic.FindTargets(std::move(hits), std::move(book), domain, targetType);
}

bool topicMakeNamedTopicOf(CTopic& topic, TPtr<CBook> book, const char* title, const char* name,
                           const char* source, const char* domain) {
    if (!topicHasTemplate(topic, book) || !TopicBooksClear(topic, book)) return false;
    return topic.MakeNamedTopic(std::move(book), title, name, source, domain);
}

TPtr<CTopic> topicMakeTopicOf(CTopic& topic, TPtr<CBook> book, const char* title, const char* name,
                              const char* source, const char* domain) {
    if (!topicHasTemplate(topic, book) || !TopicBooksClear(topic, book)) return TPtr<CTopic>();
    return topic.MakeTopic(std::move(book), title, name, source, domain);
}

const aSlot kTopicSlots[] = {
    TopicBind::New<>(),
    TopicBind::New<CReceiver*>(),
    TopicBind::New<CReceiver*, TPtr<CTopic>>(),
    TopicBind::New<CReceiver*, const char*, const char*, TPtr<CRef>, const char*>(),
    TopicBind::Ima(),
    TopicBind::IAm(),
    TopicBind::Isa(),
    TopicBind::Via<&topicOnEvent>("OnEvent"),
    TopicBind::Fn<Pick<uint32_t()>(&CTopic::Error)>("Error"),
    TopicBind::Proc<Pick<uint32_t(uint32_t)>(&CTopic::Error)>("Error"),
    TopicBind::Fn<&CTopic::SetName>("SetName"),
    TopicBind::Fn<&CTopic::GetName>("GetName"),
    TopicBind::Proc<&CTopic::SetTitle>("SetTitle"),
    TopicBind::Fn<&CTopic::GetTitle>("GetTitle"),
    TopicBind::Fn<&CTopic::GetBodyName>("GetBodyName"),
    TopicBind::Fn<&CTopic::GetNote>("GetNote"),
    TopicBind::Fn<&CTopic::RunZintra, AsBool>("RunZintra"),
    TopicBind::Proc<&CTopic::SetFormA>("SetFormA"),
    TopicBind::Via<&topicGetFormA>("GetFormA"),
    TopicBind::Via<&topicSetBook>("SetBook"),
    TopicBind::Fn<&CTopic::GetBook>("GetBook"),
    TopicBind::Fn<&CTopic::CopyRef>("CopyRef"),
    TopicBind::Fn<&CTopic::GetRef>("GetRef"),
    TopicBind::Fn<&CTopic::SetRef>("SetRef"),
    TopicBind::Fn<&CTopic::RestoreRef>("RestoreRef"),
    TopicBind::Fn<&CTopic::SetExpand>("SetExpand"),
    TopicBind::Fn<&CTopic::GetExpand>("GetExpand"),
    TopicBind::Via<&topicNewManifest>("NewManifest"),
    TopicBind::Fn<&CTopic::SetManifest>("SetManifest"),
    // The same member again under the name of its forwarding form.
    TopicBind::Fn<&CTopic::SetManifest>("Manifest"),
    TopicRow<&CTopic::GetManifest>("GetManifest"),
    TopicRow<&CTopic::GetManifest>("Manifest"),
    TopicRow<&CTopic::AddAlias>("AddAlias"),
    TopicRow<Pick<TPtr<CManifest>(TPtr<CBook>, TPtr<CRef>)>(&CTopic::ReadManifest)>("ReadManifest"),
    TopicRow<Pick<TPtr<CManifest>(TPtr<CBook>)>(&CTopic::ReadManifest)>("ReadManifest"),
    TopicRow<Pick<bool(TPtr<CBook>, TPtr<CRef>, TPtr<CManifest>)>(&CTopic::WriteManifest)>(
        "WriteManifest"),
    TopicRow<Pick<bool(TPtr<CBook>)>(&CTopic::WriteManifest)>("WriteManifest"),
    TopicBind::Via<&topicSetBody>("SetBody"),
    TopicBind::Via<&topicSetBody>("Body"),
    TopicRow<&CTopic::GetBody>("GetBody"),
    TopicRow<&CTopic::GetBody>("Body"),
    TopicRow<Pick<TPtr<CAtom>(TPtr<CBook>, TPtr<CRef>, const char*)>(&CTopic::ReadBody)>(
        "ReadBody"),
    TopicRow<Pick<TPtr<CAtom>(TPtr<CBook>, const char*)>(&CTopic::ReadBody)>("ReadBody"),
    TopicRow<Pick<bool(TPtr<CBook>, TPtr<CRef>, const char*, TPtr<CAtom>)>(&CTopic::WriteBody)>(
        "WriteBody"),
    TopicRow<Pick<bool(TPtr<CBook>, const char*, TPtr<CAtom>)>(&CTopic::WriteBody)>("WriteBody"),
    TopicRow<&CTopic::HasTargets>("HasTargets"),
    TopicRow<&CTopic::IsTarget>("IsTarget"),
    TopicBind::Via<&topicFindTargets>("FindTargets"),
    TopicBind::Via<&topicReadSearch>("ReadSearch"),
    TopicRow<&CTopic::ReadTargets>("ReadTargets"),
    TopicBind::Via<&topicReadTopicOf>("ReadTopic"),
    TopicRow<Pick<TPtr<CTopic>(TPtr<CBook>, const char*, TPtr<CRef>)>(&CTopic::ReadTopic)>(
        "ReadTopic"),
    TopicRow<&CTopic::ReadRootTopic>("ReadRootTopic"),
    TopicRow<&CTopic::ReadTopicRaw>("ReadTopicRaw"),
    TopicBind::Via<&topicReadNamedTopic>("ReadNamedTopic"),
    TopicBind::Via<&topicMakeNamedTopicOf>("MakeNamedTopic"),
    TopicRow<Pick<TPtr<CTopic>(TPtr<CBook>, TPtr<CManifest>, TPtr<CAtom>, const char*)>(
        &CTopic::MakeNamedTopic)>("MakeNamedTopic"),
    TopicBind::Via<&topicMakeTopicOf>("MakeTopic"),
    TopicRow<Pick<TPtr<CTopic>(TPtr<CBook>, TPtr<CManifest>, TPtr<CAtom>, const char*)>(
        &CTopic::MakeTopic)>("MakeTopic"),
    TopicRow<Pick<bool(TPtr<CBook>, TPtr<CTopic>, const char*)>(&CTopic::MakeTopic)>("MakeTopic"),
    TopicRow<&CTopic::AddLink>("AddLink"),
    TopicRow<&CTopic::CutLink>("CutLink"),
    TopicBind::Fn<&CTopic::FindFirstTopic>("FindFirstTopic"),
    TopicBind::Fn<&CTopic::FindNextTopic>("FindNextTopic"),
    TopicBind::Via<&topicSetBookOwner>("SetBookOwner"),
    TopicBind::Fn<&CTopic::IsBookOwner>("IsBookOwner"),
    TopicBind::Via<&topicSourceType>("SourceType"),
    TopicBind::Fn<&CTopic::MimeType>("MimeType"),
    TopicRow<&CTopic::ImageID>("ImageID"),
    TopicRow<&CTopic::CopyTree>("CopyTree"),
    TopicBind::Fn<&CTopic::FindItem>("FindItem"),
    TopicRow<&CTopic::GetXML>("GetXML"),
};

}  // namespace

const aTable kTopicTable = TopicBind::Table(kTopicSlots);

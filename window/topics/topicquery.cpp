#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/core/assert.h"
#include "base/core/strings.h"
#include "window/system/events/system.h"
#include "window/topics/pendinghits.h"
#include "window/topics/topic.h"

namespace {

std::string systemDomain() {
    CSystem* system = CSystem::GetInstance();
    return system ? system->Domain() : std::string();
}

// Text safe inside an attribute value or element content.
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

// A CDATA section cannot hold "]]>": it is closed after "]]" and opened again before ">".
std::string cdataSafe(const std::string& text) {
    std::string out;
    size_t from = 0;
    for (size_t at = text.find("]]>"); at != std::string::npos; at = text.find("]]>", from)) {
        out += text.substr(from, at - from) + "]]]]><![CDATA[>";
        from = at + 3;
    }
    return out + text.substr(from);
}

}  // namespace

TPtr<CTopic> CTopic::ReadNamedTopic(TPtr<CBook> book, const char*, const char* name) {
    book = chosen(book);
    if (!book || !name) return TPtr<CTopic>();
    TPtr<CFindList> list = new CFindList;
    list->FindKey(book, 'N', name, false);
    if (!checked(list, "Error %ld encountered while reading a topic", "Reading a topic"))
        return TPtr<CTopic>();
    if (list->Number() > 1) {
        // A name names one node; a damaged book that lists more gives no topic rather than
        // a guess.
        Error(errTopicNameTaken);
        report("Error " + std::to_string(errTopicNameTaken) +
                   " encountered while reading a topic: the name " + name + " names " +
                   std::to_string(list->Number()) + " nodes",
               "Reading a topic");
        return TPtr<CTopic>();
    }
    TPtr<CFindItem> item = list->FindItem(1);
    return item ? ReadTopic(item) : TPtr<CTopic>();
}

TPtr<CTopic> CTopic::ReadRootTopic(TPtr<CBook> book) {
    return ReadNamedTopic(book, systemDomain().c_str(), "root");
}

bool CTopic::HasTargets(TPtr<CBook> book, const char* domain, const char* targetType) {
    book = chosen(book);
    const std::string text = KeyText(targetType);
    if (!book || text.empty()) return false;
    const bool has =
        book->HasTargets('A', RelationKey(domain, targetType, text.c_str()).c_str(), true);
    if (!checked(book, "Error %ld encountered while testing for targets for topic",
                 "Testing if topic has targets"))
        return false;
    return has;
}

bool CTopic::IsTarget(TPtr<CBook> book, const char* domain, const char* targetType,
                      TPtr<CTopic> other) {
    book = chosen(book);
    if (!book || !other || !ref_) return false;
    const std::string text = other->KeyText(targetType);
    if (text.empty()) return false;
    TPtr<CFindList> list = new CFindList;
    list->FindKey(book, 'A', RelationKey(domain, targetType, text.c_str()).c_str(), false);
    if (!checked(list, "Error %ld encountered while testing topic target type",
                 "Testing topic target type"))
        return false;
    for (int32_t i = 1; i <= list->Number(); ++i) {
        if (list->FindItem(i)->GetRef()->Loc() == ref_->Loc()) return true;
    }
    return false;
}

bool CTopic::FindTargets(TPtr<CFindList> list, TPtr<CBook> book, const char* domain,
                         const char* targetType) {
    book = chosen(book);
    const std::string text = KeyText(targetType);
    if (!book || !list || text.empty()) return false;
    list->FindKey(book, 'A', RelationKey(domain, targetType, text.c_str()).c_str(), false);
    return checked(list, "Error %ld encountered while reading target topics",
                   "Reading target topics");
}

bool CTopic::FindTargetNodes(std::vector<uint32_t>& nodes, TPtr<CBook> book, const char* domain,
                             const char* targetType, aReadMark* mark) {
    book = chosen(book);
    const std::string text = KeyText(targetType);
    if (!book || text.empty()) return false;
    const std::string key = RelationKey(domain, targetType, text.c_str());
    aReadMark made;
    book->FindMarkedRefs('A', key.c_str(), nodes, false, made);
    if (mark) *mark = made;
    return checked(book, "Error %ld encountered while reading target topics",
                   "Reading target topics");
}

bool CTopic::ReadSearch(TPtr<CFindList> list, const char* domain, const char*,
                        const char* userKeys) {
    const int32_t count = list->Number();
    std::vector<TPtr<CTopic>> read;
    read.reserve(size_t(count));
    bool complete = true;
    for (CItem* hit = list->HeadRaw(); hit; hit = hit->NextRaw()) {
        TL_ASSERT_AS(hit->Isa(iFindItem), "CTopic.ReadSearch: item->Isa(iFindItem)");
        auto* item = static_cast<CFindItem*>(hit);
        TPtr<CTopic> topic = ReadTopic(TPtr<CFindItem>(item));
        if (!topic) {
            complete = false;
            break;
        }
        if (topic->manifest_->CantRead(userKeys ? userKeys : "")) continue;
        if (topic->HasTargets(item->GetBook(), domain, ChildType)) {
            topic->SetImage(uint32_t(topic->ImageID(1)));
            topic->InsertChild(new CTopic(nullptr, "*", "*", new CRef, "0"), atTail);
        } else {
            topic->SetImage(uint32_t(topic->ImageID(3)));
        }
        read.push_back(topic);
    }
    insertSorted(read);
    return complete && count > 0;
}

bool CTopic::ReadSearchDeferred(TPtr<CFindList> list, const char* domain, const char*,
                                const char* userKeys, CHitFacts* kept) {
    const int32_t count = list->Number();
    auto hits = std::make_unique<PendingHits>();
    hits->facts.reserve(size_t(count));
    hits->refs.reserve(size_t(count));
    hits->images.reserve(size_t(count));
    bool failed = false;
    // One book answers a search: its kept reads serve every hit.
    CItem* head = list->HeadRaw();
    const TPtr<CBook> book =
        head && head->Isa(iFindItem) ? chosen(static_cast<CFindItem*>(head)->GetBook()) : book_;
    hits->book = book;
    CBookReading reading(book);
    const bool keeping = kept && kept->Begin(book, domain ? domain : "", userKeys ? userKeys : "");
    if (keeping) hits->stores.push_back(kept->Held());
    if (kept) hits->order.Use(kept->OrderSpare());
    hits->order.Reserve(size_t(count));
    // Few source types serve many hits, mostly one after another: each one's images are looked
    // up once, and the last one's are at hand.
    std::unordered_map<std::string, std::pair<int32_t, int32_t>> images;
    const std::pair<const std::string, std::pair<int32_t, int32_t>>* last = nullptr;
    // Whether the first child has a sort text, and whether every child agrees (insertSorted).
    bool sorted = false;
    bool uniform = true;
    for (CItem* hit = head; hit && !failed; hit = hit->NextRaw()) {
        TL_ASSERT_AS(hit->Isa(iFindItem), "CTopic.ReadSearch: item->Isa(iFindItem)");
        auto& item = *static_cast<CFindItem*>(hit);
        const bool keepable = keeping && chosen(item.GetBook()) == book && item.GetRef();
        const uint32_t location = keepable ? item.GetRef()->Loc() : 0;
        const CHitFacts::Facts* facts = keepable ? kept->Find(location) : nullptr;
        CHitFacts::Facts fresh;
        TPtr<CTopic> made;
        const bool wasKept = facts != nullptr;
        if (!wasKept) {
            made = readHit(item, domain, userKeys, failed, fresh);
            facts = &fresh;
        }
        if (failed) break;
        if (made || (wasKept && facts->readable)) {
            if (!last || last->first != facts->sourceType) {
                auto [at, added] = images.try_emplace(facts->sourceType);
                if (added) at->second = {imageFor(at->first, 1), imageFor(at->first, 3)};
                last = &*at;
            }
            const int32_t image = facts->children ? last->second.first : last->second.second;
            // The texts the child is made with: the topic's own where one is made already.
            const char* sort = made                  ? made->GetSortPtr()
                               : facts->sort.empty() ? nullptr
                                                     : facts->sort.c_str();
            const char* title = made ? made->GetTextPtr() : facts->title.c_str();
            if (hits->facts.empty()) sorted = sort != nullptr;
            uniform = uniform && (sort != nullptr) == sorted;
            if (uniform) hits->order.Add(sorted ? sort : title);
            if (made) {
                made->SetImage(uint32_t(image));
                hits->made.resize(hits->facts.size());
                hits->made.push_back(made);
                hits->facts.push_back(nullptr);
                hits->refs.emplace_back();
            } else {
                hits->facts.push_back(facts);
                hits->refs.push_back(item.GetRef());
            }
            hits->images.push_back(image);
        }
        // A hit whose children could not be told is read again next time.
        if (keepable && !wasKept && (!made || made->PeekError() == 0)) {
            kept->Keep(location, std::move(fresh));
            // Keeping may have moved the kept facts to a new store: the facts found so far
            // lie in the one held already.
            if (kept->Held() != hits->stores.back()) hits->stores.push_back(kept->Held());
        }
    }
    placeHits(std::move(hits), uniform);
    return !failed && count > 0;
}

// As insertSorted places them: where one text orders them all and no child is here yet, in
// that order, the first batch made now and the rest when first reached; else each made now and
// placed one by one.
void CTopic::placeHits(std::unique_ptr<PendingHits> hits, bool uniform) {
    const size_t count = hits->facts.size();
    if (count == 0) return;
    if (!hits->made.empty()) hits->made.resize(count);
    if (!uniform || !IsEmpty()) {
        for (uint32_t at = 0; at < count; ++at)
            InsertChild(TPtr<CTree>(madeHit(*hits, at)), atSorted);
        return;
    }
    hits->order.OrderFirst(kMadeAtOnce);
    hits_ = std::move(hits);
    makePending(false);
}

TPtr<CTopic> CTopic::madeHit(PendingHits& hits, uint32_t at) {
    TPtr<CTopic> topic;
    if (!hits.facts[at]) {
        topic = std::move(hits.made[at]);
    } else {
        topic = hitTopic(*hits.facts[at], hits.book, std::move(hits.refs[at]));
        topic->SetImage(uint32_t(hits.images[at]));
    }
    if (!hits.shown) topic->SetVisible(false);
    return topic;
}

// The first batch was ordered on its own; a walk past it is likely to go on, so the rest is
// ordered at once.
void CTopic::makePending(bool all) {
    PendingHits& hits = *hits_;
    const size_t count = hits.facts.size();
    const size_t end = all ? count : std::min(count, hits.next + kMadeAtOnce);
    if (end > hits.order.Ordered()) hits.order.OrderFirst(count);
    while (hits.next < end) {
        TPtr<CTopic> topic = madeHit(hits, hits.order.At(hits.next++));
        InsertChild(TPtr<CTree>(topic), atTail);
    }
    if (hits.next < count) {
        SetPending(true);
    } else {
        hits_.reset();
    }
}

int32_t CTopic::pendingNumber() const { return int32_t(hits_->facts.size() - hits_->next); }

void CTopic::showPending(bool shown) { hits_->shown = shown; }

bool CTopic::pendingShown() const { return hits_->shown; }

TPtr<CTopic> CTopic::hitTopic(const CHitFacts::Facts& facts, const TPtr<CBook>& book,
                              TPtr<CRef> ref) {
    TPtr<CTopic> topic = new CTopic(nullptr, facts.title.c_str(), facts.name.c_str(),
                                    std::move(ref), facts.sort.c_str());
    topic->book_ = book;
    topic->deferred_ = true;
    topic->SetVisible(true);
    topic->SetOpen(false);
    if (facts.children) topic->InsertChild(new CTopic(nullptr, "*", "*", new CRef, "0"), atTail);
    return topic;
}

TPtr<CTopic> CTopic::readHit(CFindItem& item, const char* domain, const char* userKeys,
                             bool& failed, CHitFacts::Facts& facts) {
    // As ReadTopic and ReadSearch do for one hit, from the manifest the book keeps.
    TPtr<CBook> book = chosen(item.GetBook());
    TPtr<CManifest> manifest = readManifest(book, item.GetRef(), true);
    if (bookError_ != 0 || !manifest) {
        checked(this, "Error %ld encountered while reading a topic", "Reading a topic");
        failed = true;
        return TPtr<CTopic>();
    }
    std::vector<std::string> fields =
        manifest->GetManifestFields({"Title", "Name", "SortOn", "Source", "ReadKeys"});
    // Without read keys anyone may read the node (CanRead's own first answer).
    facts.readable = fields[4].empty() || !manifest->CantRead(userKeys ? userKeys : "");
    if (!facts.readable) return TPtr<CTopic>();
    const std::string& sortOn = fields[2];
    facts.title = std::move(fields[0]);
    facts.name = std::move(fields[1]);
    facts.sort = sortOn.empty() ? sortOn : manifest->FieldText(sortOn.c_str());
    facts.sourceType = manifest->SourceType(fields[3].c_str(), "image");
    TPtr<CTopic> topic = hitTopic(facts, book, item.GetRef());
    facts.children = topic->HasTargets(item.GetBook(), domain, ChildType);
    if (facts.children) topic->InsertChild(new CTopic(nullptr, "*", "*", new CRef, "0"), atTail);
    return topic;
}

void CTopic::insertSorted(std::vector<TPtr<CTopic>>& topics) {
    // Inserting one by one walks the child list for each topic. When every topic, and every
    // child already here, has a sort text or every one has none, the order is a plain
    // comparison of one text: a sort by that text gives the same places at once.
    auto hasSort = [](const CTree& node) { return node.GetSortPtr() != nullptr; };
    const bool sorted = !topics.empty() && hasSort(*topics.front());
    bool uniform = IsEmpty();
    for (const TPtr<CTopic>& topic : topics) uniform = uniform && hasSort(*topic) == sorted;
    if (!uniform) {
        for (TPtr<CTopic>& topic : topics) InsertChild(TPtr<CTree>(topic), atSorted);
        return;
    }
    CHitOrder order;
    order.Reserve(topics.size());
    for (const TPtr<CTopic>& topic : topics)
        order.Add(sorted ? topic->GetSortPtr() : topic->GetTextPtr());
    for (const uint32_t at : order.All()) InsertChild(TPtr<CTree>(topics[at]), atTail);
}

// ReadSearch over the targets found: the same children, order, images and placeholders. The
// manifests and the texts that order the children are read first and the order found, then
// the topics are made in that order, so that the child list runs through memory as it was
// made. Each source field's type is matched against the preferences once and its images looked
// up once: the children of one topic mostly share a few sources.
bool CTopic::ReadTargets(TPtr<CBook> book, const char* domain, const char* targetType, const char*,
                         const char* userKeys) {
    TPtr<CFindList> list = new CFindList;
    CBookReading reading(chosen(book));
    if (!FindTargets(list, book, domain, targetType)) return false;
    const int32_t count = list->Number();
    // A child as read, with the hit's book (the list holds it) and location: the topics are
    // made in another order than the hits lie in, and each takes a reference of its own.
    struct Child {
        CBook* book;
        uint32_t location;
        SharedRead read;
        std::string source;
    };
    std::vector<Child> children;
    children.reserve(size_t(count));
    bool complete = true;
    for (CItem* hit = list->HeadRaw(); hit; hit = hit->NextRaw()) {
        const auto* item = static_cast<const CFindItem*>(hit);
        TPtr<CManifest> manifest = readManifest(item->GetBook(), item->GetRef(), true);
        if (bookError_ != 0 || !manifest) {
            checked(this, "Error %ld encountered while reading a topic", "Reading a topic");
            complete = false;
            break;
        }
        if (manifest->CantRead(userKeys ? userKeys : "")) continue;
        std::string source = manifest->FieldText("Source");
        children.push_back({item->GetBook().Ptr(), item->GetRef()->Loc(),
                            SharedRead(std::move(manifest)), std::move(source)});
    }
    // As insertSorted places them: sorted at once where one text orders them all, else one by
    // one in the order found.
    const bool sorted = !children.empty() && !children.front().read.sort.empty();
    bool uniform = IsEmpty();
    for (const Child& child : children) uniform = uniform && child.read.sort.empty() != sorted;
    std::vector<uint32_t> order;
    if (uniform) {
        CHitOrder texts;
        texts.Reserve(children.size());
        for (const Child& child : children)
            texts.Add(sorted ? child.read.sort.c_str() : child.read.title.c_str());
        order = texts.All();
    } else {
        for (uint32_t at = 0; at < children.size(); ++at) order.push_back(at);
    }
    // Source field -> the images of a child with children and of one without.
    std::unordered_map<std::string, std::pair<int32_t, int32_t>> images;
    // The children are taken in their sorted order, far from the one they were read in: each
    // is asked for a few turns ahead.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + kAhead < order.size()) {
            const char* ahead = reinterpret_cast<const char*>(&children[order[i + kAhead]]);
            for (size_t line = 0; line < sizeof(Child); line += 64)
                __builtin_prefetch(ahead + line);
        }
        Child& child = children[order[i]];
        const TPtr<CBook> from(child.book);
        TPtr<CTopic> topic =
            sharedTopic(chosen(from), new CRef(child.location), std::move(child.read));
        const bool parent = topic->HasTargets(from, domain, ChildType);
        auto image = images.find(child.source);
        if (image == images.end()) {
            const std::string type = topic->SourceType("image");
            image =
                images.emplace(child.source, std::make_pair(imageFor(type, 1), imageFor(type, 3)))
                    .first;
        }
        topic->SetImage(uint32_t(parent ? image->second.first : image->second.second));
        if (parent) topic->InsertChild(new CTopic(nullptr, "*", "*", new CRef, "0"), atTail);
        InsertChild(TPtr<CTree>(topic), uniform ? atTail : atSorted);
    }
    return complete && count > 0;
}

TPtr<CTopic> CTopic::FindFirstTopic(const char* name) {
    if (name_ == name) return TPtr<CTopic>(this);
    for (TPtr<CItem> child = GetHeadItem(); child; child = child->NextSibItem()) {
        if (!child->Isa(iTopic)) continue;
        TPtr<CTopic> found = static_cast<CTopic*>(child.Ptr())->FindFirstTopic(name);
        if (found) return found;
    }
    return TPtr<CTopic>();
}

TPtr<CTopic> CTopic::FindNextTopic(const char* name) {
    for (TPtr<CTree> node = GetNextItem(); node; node = node->GetNextItem()) {
        if (!node->Isa(iTopic)) continue;
        auto* topic = static_cast<CTopic*>(node.Ptr());
        if (topic->name_ == name) return TPtr<CTopic>(topic);
    }
    return TPtr<CTopic>();
}

bool CTopic::CopyTree(TPtr<CTopic> source, TPtr<CBook> from, TPtr<CBook> to, const char* domain,
                      const char*, const char* userKeys, bool deep) {
    std::vector<uint32_t> visited;
    return copyTree(source, chosen(from), chosen(to), domain, userKeys, deep, visited);
}

bool CTopic::copyTree(TPtr<CTopic> source, TPtr<CBook> from, TPtr<CBook> to, const char* domain,
                      const char* userKeys, bool deep, std::vector<uint32_t>& visited) {
    if (!source || !source->ref_) return false;
    // A node reached again through a cycle of links is copied once.
    const uint32_t location = source->ref_->Loc();
    if (std::find(visited.begin(), visited.end(), location) != visited.end()) return true;
    visited.push_back(location);
    if (!source->ReadTopicRaw(from)) return false;
    if (source->manifest_->CantRead(userKeys ? userKeys : "")) {
        source->SetManifest(TPtr<CManifest>());
        source->body_ = TPtr<CStrList>();
        return true;
    }
    const std::string name = source->GetName();
    TPtr<CFindList> children = new CFindList;
    // The children are found in the source book before the source's reference moves on to
    // its copy.
    const bool listed = !deep || source->FindTargets(children, from, domain, ChildType);
    const bool made = MakeTopic(to, source, domain);
    source->SetManifest(TPtr<CManifest>());
    source->body_ = TPtr<CStrList>();
    if (!made) return false;
    if (!deep || !listed) return true;
    for (int32_t i = 1; i <= children->Number(); ++i) {
        TPtr<CRef> ref = new CRef;
        children->FindItem(i)->GetRef(ref);
        TPtr<CTopic> child = new CTopic(nullptr, "", "", ref, "");
        if (!source->copyTree(child, from, to, domain, userKeys, true, visited)) return false;
    }
    return true;
}

// The reference before the hit: where an arena carves, one made inside the hit's new-expression
// would leave the hit not knowing itself carved (base/core/blockarena.h).
TPtr<CFindItem> CTopic::FindItem() {
    const TPtr<CRef> ref = ref_ ? ref_ : TPtr<CRef>(new CRef);
    return new CFindItem(book_, ref, "", 0);
}

TPtr<CStrList> CTopic::GetXML() {
    TPtr<CStrList> lines = new CStrList;
    lines->StrInsert("<topic>", atTail);
    lines->StrInsert("<manifest>", atTail);
    TPtr<CManifest> manifest = GetManifest();
    if (manifest) {
        for (bool section = manifest->GotoFirstSection(); section;
             section = manifest->GotoNextSection()) {
            for (bool item = manifest->GotoFirstItem(); item; item = manifest->GotoNextItem()) {
                const std::string line = "<property name=\"" + escaped(manifest->GetName()) +
                                         "\" value=\"" + escaped(manifest->GetValue()) + "\"/>";
                lines->StrInsert(line.c_str(), atTail);
            }
        }
    }
    lines->StrInsert("</manifest>", atTail);
    TPtr<CStrList> body = GetBody(true);
    const int32_t count = body->Number();
    if (count == 0) {
        lines->StrInsert("<body/>", atTail);
    } else if (body->StrItem(1).rfind('<', 0) == 0) {
        lines->StrInsert("<body>", atTail);
        for (int32_t i = 1; i <= count; ++i) lines->StrInsert(body->StrItem(i).c_str(), atTail);
        lines->StrInsert("</body>", atTail);
    } else {
        for (int32_t i = 1; i <= count; ++i) {
            std::string line = cdataSafe(body->StrItem(i));
            if (i == 1) line = "<body><![CDATA[" + line;
            if (i == count) line += "]]></body>";
            lines->StrInsert(line.c_str(), atTail);
        }
    }
    lines->StrInsert("</topic>", atTail);
    return lines;
}

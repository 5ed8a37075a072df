// CHitFacts: what a list of search results takes of each hit, kept from one search to the next.
// A results list orders its hits by title or sort text, leaves out those the user's keys may
// not read and gives each one the image of its source type, with or without children: all of
// that comes from the hit's manifest and its child-of key, which a search of thousands of hits
// would otherwise read for every hit again. The facts are kept per node while the book reads as
// it did when they were read (CBook::ReadGeneration), for the same domain and user keys and
// the same source types in the preferences (CManifest::SourceTypesKey); a book that cannot tell
// (a remote one) keeps none. One owner (a session) on one thread.
//
// Facts once kept never change in place: a results topic that makes its children later
// (CTopic::ReadSearchDeferred) holds the store they lie in (Store) and points at them.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/book/book.h"
#include "base/book/search.h"
#include "base/core/ptr.h"
#include "window/topics/hitorder.h"

class CHitFacts {
public:
    struct Facts {
        std::string title;
        std::string name;
        std::string sort;
        // The source type of the verb "image", whose image the row shows.
        std::string sourceType;
        bool readable = false;
        bool children = false;
    };

    // Inside a read of the book (CBookReading): whether facts may be kept and used now. Facts
    // kept for another book, domain, user keys, generation or source types go.
    bool Begin(const TPtr<CBook>& book, const std::string& domain, const std::string& userKeys);
    // A deque: facts found stay where they are while more are kept.
    using Store = std::deque<Facts>;

    // The facts kept for the node of the book Begin was given; null when none are. They stay
    // as they are for as long as their store is held.
    const Facts* Find(uint32_t location);
    void Keep(uint32_t location, Facts facts);
    size_t Size() const { return facts_->size(); }
    void Clear();
    // The store the facts Find answers lie in.
    std::shared_ptr<const Store> Held() const { return facts_; }
    // The buffers of the last results order that went, for the next to fill (CHitOrder::Use).
    const std::shared_ptr<CHitOrder::Spare>& OrderSpare() const { return orderSpare_; }

private:
    // No more nodes than this: a full store starts again.
    static constexpr size_t kMostNodes = 1 << 17;

    TPtr<CBook> book_;
    uint64_t generation_ = 0;
    std::string domain_;
    std::string userKeys_;
    std::string sourceTypes_;
    // The facts in the order they were kept, with their nodes' locations, found through the
    // index. One search after another asks for them in the same order: the one after the last
    // found is tried first.
    std::shared_ptr<Store> facts_ = std::make_shared<Store>();
    std::vector<uint32_t> locations_;
    LocationIndex index_;
    size_t next_ = 0;
    std::shared_ptr<CHitOrder::Spare> orderSpare_ = std::make_shared<CHitOrder::Spare>();
};

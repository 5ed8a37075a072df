// CHitFacts: what a list of search results takes of each hit, kept from one search to the next.
// A results list orders its hits by title or sort text, leaves out those the user's keys may
// not read and gives each one the image of its source type, with or without children: all of
// that comes from the hit's manifest and its child-of key, which a search of thousands of hits
// would otherwise read for every hit again. The facts are kept per node while the book reads as
// it did when they were read (CBook::ReadGeneration), for the same domain and user keys, and,
// for the source types, while the preferences that map sources to types stand unchanged; a
// book that cannot tell (a remote one) keeps none. One owner (a session) on one thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/book/book.h"
#include "base/book/search.h"
#include "base/config/prefs.h"
#include "base/core/ptr.h"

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
    // kept for another book, domain, user keys or generation, or under other preferences, go.
    bool Begin(const TPtr<CBook>& book, const std::string& domain, const std::string& userKeys);
    // The facts kept for the node of the book Begin was given; null when none are.
    const Facts* Find(uint32_t location) const;
    void Keep(uint32_t location, Facts facts);
    size_t Size() const { return facts_.size(); }
    void Clear();

private:
    // No more nodes than this: a full store starts again.
    static constexpr size_t kMostNodes = 1 << 17;

    TPtr<CBook> book_;
    uint64_t generation_ = 0;
    std::string domain_;
    std::string userKeys_;
    const CPreferences* prefs_ = nullptr;
    uint64_t prefsChanges_ = 0;
    // The facts in the order they were kept, found by location through the index: one search
    // after another looks them up in the same order.
    std::vector<Facts> facts_;
    LocationIndex index_;
};

/*
 * Keeps facts of search hits by node location, in a store, a location list and an index that share
 * the same places. Begin comes first: it empties all three when what they depend on has changed.
 */
#include "window/topics/hitfacts.h"

#include <utility>

#include "base/book/manifest.h"

bool CHitFacts::Begin(const TPtr<CBook>& book, const std::string& domain,
                      const std::string& userKeys) {
    uint64_t generation = 0;
    const bool steady = book && book->ReadGeneration(generation);
    std::string sourceTypes = steady ? CManifest::SourceTypesKey("image") : std::string();
    // An unsteady read always clears and leaves book_ null, so Keep then drops its facts and Find
    // answers null.
    if (!steady || book != book_ || generation != generation_ || domain != domain_ ||
        userKeys != userKeys_ || sourceTypes != sourceTypes_) {
        Clear();
        book_ = steady ? book : TPtr<CBook>();
        generation_ = generation;
        domain_ = domain;
        userKeys_ = userKeys;
        sourceTypes_ = std::move(sourceTypes);
    }
    return steady;
}

const CHitFacts::Facts* CHitFacts::Find(uint32_t location) {
    uint32_t at = 0;
    if (next_ < locations_.size() && locations_[next_] == location) {
        at = uint32_t(next_);
    } else if (!index_.find(location, at)) {
        return nullptr;
    }
    // After a find at place 4, place 5 is tried before the index; a miss leaves next_ alone.
    next_ = size_t(at) + 1;
    return &(*facts_)[at];
}

void CHitFacts::Keep(uint32_t location, Facts facts) {
    if (!book_) return;
    if (facts_->size() >= kMostNodes) Clear();
    uint32_t at = 0;
    if (index_.find(location, at)) {
        // Facts a results topic still points at stay as they were: the kept ones move to a copy.
        if (facts_.use_count() > 1) facts_ = std::make_shared<Store>(*facts_);
        (*facts_)[at] = std::move(facts);
        return;
    }
    // The size before the push is the new place, so both pushes must follow.
    index_.add(location, uint32_t(facts_->size()));
    facts_->push_back(std::move(facts));
    locations_.push_back(location);
}

void CHitFacts::Clear() {
    // A results topic may still hold the old store.
    facts_ = std::make_shared<Store>();
    locations_.clear();
    index_.clear();
    next_ = 0;
}

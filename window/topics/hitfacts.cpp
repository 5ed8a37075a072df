#include "window/topics/hitfacts.h"

#include <utility>

bool CHitFacts::Begin(const TPtr<CBook>& book, const std::string& domain,
                      const std::string& userKeys) {
    uint64_t generation = 0;
    const bool steady = book && book->ReadGeneration(generation);
    const CPreferences* prefs = CPreferences::GetInstance();
    const uint64_t changes = prefs ? prefs->Changes() : 0;
    if (!steady || book != book_ || generation != generation_ || domain != domain_ ||
        userKeys != userKeys_ || prefs != prefs_ || changes != prefsChanges_) {
        Clear();
        book_ = steady ? book : TPtr<CBook>();
        generation_ = generation;
        domain_ = domain;
        userKeys_ = userKeys;
        prefs_ = prefs;
        prefsChanges_ = changes;
    }
    return steady;
}

const CHitFacts::Facts* CHitFacts::Find(uint32_t location) const {
    uint32_t at = 0;
    return index_.find(location, at) ? &facts_[at] : nullptr;
}

void CHitFacts::Keep(uint32_t location, Facts facts) {
    if (!book_) return;
    if (facts_.size() >= kMostNodes) Clear();
    uint32_t at = 0;
    if (index_.find(location, at)) {
        facts_[at] = std::move(facts);
        return;
    }
    index_.add(location, uint32_t(facts_.size()));
    facts_.push_back(std::move(facts));
}

void CHitFacts::Clear() {
    facts_.clear();
    index_.clear();
}

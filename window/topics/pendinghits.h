// What a results topic keeps of the children ReadSearchDeferred leaves to be made when first
// reached (CList::SetPending). Internal to the topic's own files: topic.h only names the type,
// and the header is not part of window/wendra.h.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "window/topics/hitorder.h"
#include "window/topics/topic.h"

// The children in the order the hits came: each made already (read afresh) or to be made from
// its hit's kept facts, reference and image; made holds nothing when none was read afresh.
// Kept apart rather than as one record each, so that a search of thousands asks the heap for a
// few small blocks. order gives the order they are made in, from next on; stores hold the kept
// facts pointed at.
struct CTopic::PendingHits {
    std::vector<const CHitFacts::Facts*> facts;
    std::vector<TPtr<CRef>> refs;
    std::vector<int32_t> images;
    std::vector<TPtr<CTopic>> made;
    CHitOrder order;
    size_t next = 0;
    TPtr<CBook> book;
    std::vector<std::shared_ptr<const CHitFacts::Store>> stores;
    // Whether they are shown (SetOpen of this topic): they come visible until it closes.
    bool shown = true;
};

// Checks the topic and topic-path modules share (internal to the bindings). A topic reads and
// writes books through the book store, which stops the process at an error an earlier call left
// in a book's key index (bookchecks.h). Before a row calls a topic or path member, every book
// the call may reach is cleared: a book met with such an error takes the code over, the object
// records it too, and the row answers the member's failure value without the member running.
#pragma once
#include <cstdint>
#include <utility>

#include "base/book/book.h"
#include "base/book/findlist.h"
#include "window/topics/topic.h"
#include "window/topics/tpath.h"

namespace binding {

// The code left in the book's index, handed over to the book; 0 for none or no book.
uint32_t LeftInBook(CBook* book);

// The books an argument leads a member to: a book, a topic's, a hit's, each hit's of a list.
inline uint32_t LeftIn(const TPtr<CBook>& book) { return LeftInBook(book.Ptr()); }
inline uint32_t LeftIn(const TPtr<CTopic>& topic) {
    return topic ? LeftInBook(topic->GetBook().Ptr()) : 0;
}
inline uint32_t LeftIn(const TPtr<CFindItem>& hit) {
    return hit ? LeftInBook(hit->GetBook().Ptr()) : 0;
}
uint32_t LeftIn(const TPtr<CFindList>& hits);
template <typename A>
uint32_t LeftIn(const A&) {
    return 0;
}

// Whether the topic's book and every book the arguments lead to are clear; the code of the
// first that is not goes into the topic.
template <typename... A>
bool TopicBooksClear(CTopic& topic, const A&... arguments) {
    uint32_t left = LeftInBook(topic.GetBook().Ptr());
    ((left = left ? left : LeftIn(arguments)), ...);
    if (left) topic.Error(left);
    return left == 0;
}

// The same for a path object, its book and the context topic's.
bool PathBooksClear(CTPath& path, const TPtr<CTopic>& topic);

// A topic member bound with its books cleared first; refused, it answers its result type's
// empty value (false, 0, an empty text, nil; nothing for a procedure).
template <auto M, typename S = decltype(M)>
struct aTopicCall;
template <auto M, typename R, typename... A>
struct aTopicCall<M, R (CTopic::*)(A...)> {
    static R Call(CTopic& topic, A... arguments) {
        if (!TopicBooksClear(topic, arguments...)) return R();
        return (topic.*M)(std::move(arguments)...);
    }
};

}  // namespace binding

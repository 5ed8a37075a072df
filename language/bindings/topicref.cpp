// Module "CTOPICREF": an entry of a book session's window table, CTopicRef: a window over a
// topic with its list, book and node reference, or a tree window known by its topic's name.
// An entry needs the reference it copies, or a name: without it the entry is none. Its type
// code is shared with other small classes; the class itself is tested.
#include <utility>

#include "base/core/strings.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/session/booksession.h"

using namespace binding;

namespace {

using TopicRefBind = Bind<CTopicRef>;

CTopicRef* newTopicRef(CWindow* window, TPtr<CList> list, TPtr<CTopic> topic, TPtr<CBook> book,
                       TPtr<CRef> ref) {
    if (!ref) return nullptr;
    return MakeNew<CTopicRef>(TPtr<CWindow>(window), std::move(list), std::move(topic),
                              std::move(book), std::move(ref));
}
CTopicRef* newNamedTopicRef(CWindow* window, const char* name) {
    return StrEmpty(name) ? nullptr : MakeNew<CTopicRef>(TPtr<CWindow>(window), name);
}

const aSlot kTopicRefSlots[] = {
    TopicRefBind::Make<&newTopicRef>(),
    TopicRefBind::Make<&newNamedTopicRef>(),
};

}  // namespace

const aTable kTopicRefTable = TopicRefBind::Table(kTopicRefSlots);

// Module "CTPATHITEM": a value of the topic path language, CTPathItem: a boolean, a number, a
// text, a list of hits, one hit or a topic. Its number is the one real scripts get as a real.
#include <string>
#include <utility>

#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/topics/tpathvalue.h"

using namespace binding;

namespace {

using TPathItemBind = Bind<CTPathItem>;

// A copy needs an item to copy.
CTPathItem* newTPathItemCopy(TPtr<CTPathItem> other) {
    return other ? MakeNew<CTPathItem>(std::move(other)) : nullptr;
}

// The typed getters read only the value of the item's own type: the script asks Type first,
// and any other type answers the getter's empty value (false, 0.0, an empty text, nil).
bool tpathItemBoolean(CTPathItem& item) { return item.Type() == TP_BOOLEAN && item.Boolean(); }
double tpathItemNumber(CTPathItem& item) { return item.Type() == TP_NUMBER ? item.Number() : 0.0; }
std::string tpathItemString(CTPathItem& item) {
    return item.Type() == TP_STRING ? item.String() : std::string();
}
TPtr<CFindList> tpathItemFindList(CTPathItem& item) {
    return item.Type() == TP_FINDLIST ? item.FindList() : TPtr<CFindList>();
}
TPtr<CFindItem> tpathItemFindItem(CTPathItem& item) {
    return item.Type() == TP_FINDITEM ? item.FindItem() : TPtr<CFindItem>();
}
TPtr<CTopic> tpathItemTopic(CTPathItem& item) {
    return item.Type() == TP_TOPIC ? item.Topic() : TPtr<CTopic>();
}

// Set has deleted templates beside its overloads, which Pick cannot see past.
template <typename P>
constexpr auto kTPathItemSet = static_cast<void (CTPathItem::*)(P)>(&CTPathItem::Set);

const aSlot kTPathItemSlots[] = {
    TPathItemBind::New<>(),
    TPathItemBind::New<bool>(),
    TPathItemBind::New<double>(),
    TPathItemBind::New<const char*>(),
    TPathItemBind::New<TPtr<CFindList>>(),
    TPathItemBind::New<TPtr<CFindItem>>(),
    TPathItemBind::Make<&newTPathItemCopy>(),
    TPathItemBind::Ima(),
    TPathItemBind::IAm(),
    TPathItemBind::Isa(),
    TPathItemBind::Proc<kTPathItemSet<bool>>("Set"),
    TPathItemBind::Proc<kTPathItemSet<double>>("Set"),
    TPathItemBind::Proc<kTPathItemSet<const char*>>("Set"),
    TPathItemBind::Proc<kTPathItemSet<TPtr<CFindList>>>("Set"),
    TPathItemBind::Proc<kTPathItemSet<TPtr<CFindItem>>>("Set"),
    TPathItemBind::Proc<kTPathItemSet<TPtr<CTopic>>>("Set"),
    TPathItemBind::Fn<&CTPathItem::Type>("Type"),
    TPathItemBind::Via<&tpathItemBoolean>("Boolean"),
    TPathItemBind::Via<&tpathItemNumber, AsReal>("Number"),
    TPathItemBind::Via<&tpathItemString>("String"),
    TPathItemBind::Via<&tpathItemFindList>("FindList"),
    TPathItemBind::Via<&tpathItemFindItem>("FindItem"),
    TPathItemBind::Via<&tpathItemTopic>("Topic"),
};

}  // namespace

const aTable kTPathItemTable = TPathItemBind::Table(kTPathItemSlots);

// Module "CTPATH": the topic path object, CTPath, which parses paths and selects and evaluates
// them over the topics of one book from a context topic.
//
// The selections and the evaluation clear the path's book and the context topic's of an error
// left in their index first (topicguards.h); a book with one refuses the row with nil, the code
// in the path object's error.
#include <string>
#include <utility>

#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/topicguards.h"
#include "window/topics/tpath.h"

using namespace binding;

namespace {

using TPathBind = Bind<CTPath>;

TPtr<CFindItem> tpathSelectSingleTopic(CTPath& path, TPtr<CTopic> topic, const char* text) {
    if (!PathBooksClear(path, topic)) return TPtr<CFindItem>();
    return path.SelectSingleTopic(std::move(topic), text);
}
TPtr<CFindList> tpathSelectTopics(CTPath& path, TPtr<CTopic> topic, const char* text) {
    if (!PathBooksClear(path, topic)) return TPtr<CFindList>();
    return path.SelectTopics(std::move(topic), text);
}
TPtr<CTPathItem> tpathEvaluate(CTPath& path, TPtr<CTopic> topic, const char* text) {
    if (!PathBooksClear(path, topic)) return TPtr<CTPathItem>();
    return path.Evaluate(std::move(topic), text);
}

const aSlot kTPathSlots[] = {
    TPathBind::New<TPtr<CBook>>(),
    TPathBind::Ima(),
    TPathBind::IAm(),
    TPathBind::Isa(),
    TPathBind::Via<&tpathSelectSingleTopic>("SelectSingleTopic"),
    TPathBind::Via<&tpathSelectTopics>("SelectTopics"),
    TPathBind::Via<&tpathEvaluate>("Evaluate"),
    TPathBind::Fn<&CTPath::Error>("Error"),
    TPathBind::Fn<&CTPath::Parse>("Parse"),
};

}  // namespace

const aTable kTPathTable = TPathBind::Table(kTPathSlots);

// Module "CRECALL": the remembered entries of a dialog, CRecall, kept in the preferences.
#include "base/config/prefs.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using RecallBind = Bind<CRecall>;

// The dialog's name is part of a preferences path that must stay a short text.
CRecall* newRecall(const char* name) {
    return CRecall::IsName(name) ? MakeNew<CRecall>(name) : nullptr;
}

const aSlot kRecallSlots[] = {
    RecallBind::Make<&newRecall>(),
    RecallBind::Ima(),
    RecallBind::IAm(),
    RecallBind::Isa(),
    RecallBind::Proc<Pick<void(const char*, const char*)>(&CRecall::Value)>("Value"),
    RecallBind::Fn<Pick<std::string(const char*)>(&CRecall::Value)>("Value"),
};

}  // namespace

const aTable kRecallTable = RecallBind::Table(kRecallSlots);

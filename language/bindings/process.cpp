// Module "CPROCESS": starting other programs.
#include "base/core/process.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using ProcessBind = Bind<CProcess>;

// Run has two rows that differ in their argument count: one text alone, or two texts and a bool.
// Each needs its Pick, because &CProcess::Run by itself does not say which overload is meant.
const aSlot kProcessSlots[] = {
    ProcessBind::New<>(),
    ProcessBind::Ima(),
    ProcessBind::IAm(),
    ProcessBind::Isa(),
    ProcessBind::Fn<&CProcess::FindExecutableA>("FindExecutableA"),
    ProcessBind::Fn<Pick<bool(const char*, const char*, bool)>(&CProcess::Run)>("Run"),
    ProcessBind::Fn<Pick<bool(const char*)>(&CProcess::Run)>("Run"),
    ProcessBind::Fn<&CProcess::Done>("Done"),
    ProcessBind::Fn<&CProcess::DeleteParmsFile>("DeleteParmsFile"),
    ProcessBind::Fn<&CProcess::Error>("Error"),
};

}  // namespace

// Depends on the slots above, so it stays below them.
const aTable kProcessTable = ProcessBind::Table(kProcessSlots);

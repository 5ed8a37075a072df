// Module "CARGS": the process's command line. The state is class-wide: every procedure reads
// or writes it whatever object the script calls it on.
#include "base/core/args.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using ArgsBind = Bind<CArgs>;

const aSlot kArgsSlots[] = {
    ArgsBind::Ima(),
    ArgsBind::IAm(),
    ArgsBind::Isa(),
    ArgsBind::Fn<&CArgs::Number>("Number"),
    ArgsBind::Fn<Pick<std::string(const char*, const char*)>(&CArgs::VArg)>("VArg"),
    ArgsBind::Fn<Pick<std::string(int16_t)>(&CArgs::Arg)>("Arg"),
    ArgsBind::Fn<&CArgs::FArg>("FArg"),
    ArgsBind::Fn<&CArgs::IArg>("IArg"),
    ArgsBind::Fn<&CArgs::SetArg>("SetArg"),
    ArgsBind::Fn<&CArgs::SetFArg>("SetFArg"),
    ArgsBind::Fn<&CArgs::ClrFArg>("ClrFArg"),
    ArgsBind::Fn<&CArgs::SetIArg>("SetIArg"),
    ArgsBind::Fn<&CArgs::GetParentSignature>("GetParentSignature"),
};

}  // namespace

const aTable kArgsTable = ArgsBind::Table(kArgsSlots);

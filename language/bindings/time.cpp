// Module "CTIME": the time of day.
#include "base/core/datetime.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using TimeBind = Bind<CTime>;

// Rows that share a name stand for overloads: NewTime appears with no argument, with three
// integers and with a text, and Pick names the signature because the bare member address would be
// ambiguous. The parentheses around the operator members keep the > of operator> from being read
// as the end of the template argument list.
const aSlot kTimeSlots[] = {
    TimeBind::Static<&CTime::TimeBase>("TimeBase"),
    TimeBind::New<>(),
    TimeBind::New<int32_t, int32_t, int32_t>(),
    TimeBind::New<const char*>(),
    TimeBind::Ima(),
    TimeBind::IAm(),
    TimeBind::Isa(),
    TimeBind::Fn<Pick<void()>(&CTime::NewTime)>("NewTime"),
    TimeBind::Fn<Pick<void(int32_t, int32_t, int32_t)>(&CTime::NewTime)>("NewTime"),
    TimeBind::Proc<Pick<bool(const char*)>(&CTime::NewTime)>("NewTime"),
    TimeBind::Fn<&CTime::AsString>("AsString"),
    TimeBind::Fn<&CTime::Seconds>("Seconds"),
    TimeBind::Fn<&CTime::Minutes>("Minutes"),
    TimeBind::Fn<&CTime::Hours>("Hours"),
    TimeBind::Fn<&CTime::Inc>("Inc"),
    TimeBind::Fn<&CTime::IncSeconds>("IncSeconds"),
    TimeBind::Fn<&CTime::IncMinutes>("IncMinutes"),
    TimeBind::Fn<&CTime::IncHours>("IncHours"),
    TimeBind::Fn<&CTime::Diff>("Diff"),
    // Operators have no script form: they go by name.
    TimeBind::Fn<(&CTime::operator<)>("Less"),
    TimeBind::Fn<(&CTime::operator==)>("Equals"),
    TimeBind::Fn<(&CTime::operator>)>("Greater"),
};

}  // namespace

// Defined after the array it is built from, since initialization within one file follows the order
// of definition.
const aTable kTimeTable = TimeBind::Table(kTimeSlots);

// Module "CDATE": the calendar date.
#include "base/core/datetime.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using DateBind = Bind<CDate>;

// Rows that share a script name differ in their arguments: Month without one reads the month of
// this date, Month with a text looks a month up by name. Pick spells out the signature because the
// address of an overloaded member is ambiguous without it. The brackets around the operator
// members keep their < and > from being read as template brackets.
const aSlot kDateSlots[] = {
    DateBind::New<>(),
    DateBind::New<uint32_t>(),
    DateBind::New<uint32_t, uint32_t>(),
    DateBind::New<uint32_t, uint32_t, uint32_t>(),
    DateBind::New<DATEFORMAT, const char*, const char*>(),
    DateBind::Ima(),
    DateBind::IAm(),
    DateBind::Isa(),
    DateBind::Fn<Pick<void(const char*)>(&CDate::Separator)>("Separator"),
    DateBind::Fn<&CDate::IsLeap>("IsLeap"),
    DateBind::Fn<&CDate::Formatted>("Formatted"),
    DateBind::Fn<&CDate::DayName>("DayName"),
    DateBind::Fn<&CDate::MonthName>("MonthName"),
    DateBind::Fn<&CDate::DayOfWeek>("DayOfWeek"),
    DateBind::Fn<&CDate::DayOfMonth>("DayOfMonth"),
    DateBind::Fn<&CDate::DayOfYear>("DayOfYear"),
    DateBind::Fn<&CDate::Day>("Day"),
    DateBind::Fn<&CDate::WeekOfMonth>("WeekOfMonth"),
    DateBind::Fn<&CDate::WeekOfYear>("WeekOfYear"),
    DateBind::Fn<&CDate::Week>("Week"),
    DateBind::Fn<&CDate::DaysInMonth>("DaysInMonth"),
    DateBind::Fn<Pick<uint32_t() const>(&CDate::Month)>("Month"),
    // The month of a name needs no date, but scripts call it on one.
    DateBind::Fn<Pick<uint32_t(const char*)>(&CDate::Month)>("Month"),
    DateBind::Fn<&CDate::Year>("Year"),
    DateBind::Fn<&CDate::Inc>("Inc"),
    // Operators have no script form: they go by name.
    DateBind::Fn<(&CDate::operator-)>("Minus"),
    DateBind::Fn<(&CDate::operator<)>("Less"),
    DateBind::Fn<(&CDate::operator==)>("Equals"),
    DateBind::Fn<(&CDate::operator>)>("Greater"),
};

}  // namespace

// Defined after the slots on purpose: within one source file, objects that need run-time
// initialisation are set up in order of definition, so the rows exist before Table takes them.
const aTable kDateTable = DateBind::Table(kDateSlots);

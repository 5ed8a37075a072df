// Module "CRECORD": the delimited record.
#include "base/core/record.h"
#include "base/core/strings.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using RecordBind = Bind<CRecord>;

// Field 0 is no field: it goes to the members as a number past the largest, which each of
// them answers as a missing field.
int16_t recordField(int16_t n) { return n == 0 ? int16_t(maxNrFields + 1) : n; }

// Declared but not defined, so that a member whose first parameter is not an int16_t field number
// fails to compile instead of being bound without the mapping of 0.
template <auto M>
struct aRecordField;
// Takes the member pointer's type apart into its result R and the parameters A after the field
// number. For PutField(int16_t, const char*), R is bool and A is const char*, so Call becomes a
// plain function of a record, a number and a text.
template <typename R, typename... A, R (CRecord::*M)(int16_t, A...)>
struct aRecordField<M> {
    static R Call(CRecord& record, int16_t n, A... rest) {
        // Only the field number is changed, and only when it is 0: GetField(0) asks the member for
        // field maxNrFields + 1, while 3 or -1 is passed on as it is.
        return (record.*M)(recordField(n), rest...);
    }
};
// A const member has a different pointer type and does not match the form above, so it needs its
// own. Call still takes a record that is not const, which gives both forms the same shape.
template <typename R, typename... A, R (CRecord::*M)(int16_t, A...) const>
struct aRecordField<M> {
    static R Call(CRecord& record, int16_t n, A... rest) {
        return (record.*M)(recordField(n), rest...);
    }
};
// The address of Call as a constant, so that it can be a template argument of Via just as a
// handwritten shim can.
template <auto M>
constexpr auto RecordField = &aRecordField<M>::Call;

// The constructors and New forms need a delimiter and a count the record can hold; without
// them the record is left (or made) empty.
CRecord* recordCopy(TPtr<CRecord> other) { return other ? new CRecord(other) : new CRecord; }

// With an empty delimiter the text is dropped too, and the script gets an empty record instead of
// nil. Text without any delimiter has its own constructor row.
CRecord* recordDelimited(const char* text, const char* delimiter) {
    return StrEmpty(delimiter) ? new CRecord : new CRecord(text, delimiter);
}

CRecord* recordOfFields(int16_t n, const char* delimiter) {
    // The condition of ?: is the whole of the || expression. So (3, ";") makes a record of three
    // fields, while (0, ";"), (-2, ";") and (3, "") make an empty one.
    return StrEmpty(delimiter) || n < 1 ? new CRecord : new CRecord(n, delimiter);
}

// Here sizes is a record that tells how the text is cut; without one the text is not used and the
// new record is empty.
CRecord* recordCut(const char* text, TPtr<CRecord> sizes) {
    return sizes ? new CRecord(text, sizes) : new CRecord;
}

// Nil leaves the record's present contents alone, whereas recordCopy answers nil with a new, empty
// record.
void recordNewCopy(CRecord& record, TPtr<CRecord> other) {
    if (other) record.NewRecord(other);
}

// An empty delimiter makes the call do nothing, and since nothing is returned the script is not
// told.
void recordNewDelimited(CRecord& record, const char* text, const char* delimiter) {
    if (!StrEmpty(delimiter)) record.NewRecord(text, delimiter);
}

// Accepts the same counts as recordOfFields, from 1 upwards, but a refused call keeps the existing
// fields.
void recordNewFields(CRecord& record, int16_t n, const char* delimiter) {
    if (!StrEmpty(delimiter) && n > 0) record.NewRecord(n, delimiter);
}

// The one NewRecord form whose result reaches the script: the member's own number, or -1 when
// sizes is nil and the record was not touched.
int16_t recordNewCut(CRecord& record, const char* text, TPtr<CRecord> sizes) {
    return sizes ? record.NewRecord(text, sizes) : -1;
}

// A field inserted by name needs a name.
bool recordInsertText(CRecord& record, const char* before, const char* name, const char* value) {
    // The && keeps an empty name from reaching the member, and the script gets false. The field to
    // insert before is not checked here but handed on as given.
    return !StrEmpty(name) && record.InsertField(before, name, value);
}

// Separate from recordInsertText because the type of value decides which InsertField overload
// runs, here the one for an int32_t.
bool recordInsertNumber(CRecord& record, const char* before, const char* name, int32_t value) {
    return !StrEmpty(name) && record.InsertField(before, name, value);
}

// The parameter is any CAtom, so whether it is an open file has to be settled at run time. If it
// is not, the answer is false and the record is not read into.
bool recordReadThis(CRecord& record, TPtr<CAtom> file) {
    return IsOpenFile(file) && record.ReadThis(file);
}

// The check comes first for the same reason as in recordReadThis: WriteThis runs only on an open
// file.
bool recordWriteThis(CRecord& record, TPtr<CAtom> file) {
    return IsOpenFile(file) && record.WriteThis(file);
}

using aRecordByNumber = std::string(int16_t) const;
using aRecordByName = std::string(const char*) const;

// Many names have a row by field number and a row by field name. For GetField, the first goes
// through RecordField, so that 0 is answered as a missing field, and the second goes straight to
// the member, having no number to map. A new member that takes a field number first should be
// bound the same way. Via marks the rows that run a function from here or from guards.h before the
// member, and the Pick signatures must repeat the member's const exactly.
const aSlot kRecordSlots[] = {
    RecordBind::New<>(),
    RecordBind::Make<&recordCopy>(),
    RecordBind::New<const char*>(),
    RecordBind::Make<&recordDelimited>(),
    RecordBind::Make<&recordOfFields>(),
    RecordBind::Make<&recordCut>(),
    RecordBind::Ima(),
    RecordBind::IAm(),
    RecordBind::Isa(),
    RecordBind::Fn<&CRecord::NoQuotes>("NoQuotes"),
    RecordBind::Proc<&CRecord::SetTemplate>("SetTemplate"),
    RecordBind::Fn<&CRecord::GetTemplate>("GetTemplate"),
    RecordBind::Fn<Pick<aRecordByNumber>(&CRecord::GetFieldName)>("GetFieldName"),
    RecordBind::Fn<&CRecord::Clear>("Clear"),
    RecordBind::Via<&recordNewCopy>("NewRecord"),
    RecordBind::Proc<Pick<bool(const char*)>(&CRecord::NewRecord)>("NewRecord"),
    RecordBind::Via<&recordNewDelimited>("NewRecord"),
    RecordBind::Via<&recordNewFields>("NewRecord"),
    RecordBind::Via<&recordNewCut>("NewRecord"),
    RecordBind::Fn<&CRecord::GetDelimiter>("GetDelimiter"),
    RecordBind::Fn<Pick<std::string() const>(&CRecord::GetDelimStr)>("GetDelimStr"),
    RecordBind::Fn<Pick<std::string() const>(&CRecord::GetDelimStrD)>("GetDelimStrD"),
    RecordBind::Fn<&CRecord::ToString>("ToString"),
    RecordBind::Fn<&CRecord::Empty>("Empty"),
    RecordBind::Fn<&CRecord::Number>("Number"),
    RecordBind::Fn<&CRecord::Count>("Count"),
    RecordBind::Fn<&CRecord::GetFieldNr>("GetFieldNr"),
    RecordBind::Fn<Pick<int16_t(const char*, whichEnd) const>(&CRecord::FindField)>("FindField"),
    RecordBind::Via<RecordField<&CRecord::OfsField>>("OfsField"),
    RecordBind::Via<RecordField<&CRecord::LenField>>("LenField"),
    RecordBind::Via<RecordField<&CRecord::TrimField>>("TrimField"),
    RecordBind::Fn<&CRecord::TrimAll>("TrimAll"),
    RecordBind::Via<RecordField<&CRecord::FieldEmpty>>("FieldEmpty"),
    RecordBind::Via<RecordField<Pick<aRecordByNumber>(&CRecord::GetField)>>("GetField"),
    RecordBind::Fn<Pick<aRecordByName>(&CRecord::GetField)>("GetField"),
    RecordBind::Via<RecordField<Pick<bool(int16_t) const>(&CRecord::IsNumber)>>("IsNumber"),
    RecordBind::Fn<Pick<bool(const char*) const>(&CRecord::IsNumber)>("IsNumber"),
    RecordBind::Via<RecordField<Pick<bool(int16_t) const>(&CRecord::GetBoolField)>>("GetBoolField"),
    RecordBind::Fn<Pick<bool(const char*) const>(&CRecord::GetBoolField)>("GetBoolField"),
    RecordBind::Via<RecordField<Pick<int16_t(int16_t) const>(&CRecord::GetIntField)>>(
        "GetIntField"),
    RecordBind::Fn<Pick<int16_t(const char*) const>(&CRecord::GetIntField)>("GetIntField"),
    RecordBind::Via<RecordField<Pick<int32_t(int16_t) const>(&CRecord::GetLongField)>>(
        "GetLongField"),
    RecordBind::Fn<Pick<int32_t(const char*) const>(&CRecord::GetLongField)>("GetLongField"),
    RecordBind::Via<RecordField<Pick<double(int16_t) const>(&CRecord::GetDoubleField)>>(
        "GetDoubleField"),
    RecordBind::Fn<Pick<double(const char*) const>(&CRecord::GetDoubleField)>("GetDoubleField"),
    RecordBind::Via<RecordField<Pick<bool(int16_t, bool)>(&CRecord::PutBoolField)>>("PutBoolField"),
    RecordBind::Fn<Pick<bool(const char*, bool)>(&CRecord::PutBoolField)>("PutBoolField"),
    RecordBind::Via<RecordField<Pick<bool(int16_t, const char*)>(&CRecord::PutField)>>("PutField"),
    RecordBind::Fn<Pick<bool(const char*, const char*)>(&CRecord::PutField)>("PutField"),
    RecordBind::Via<RecordField<Pick<bool(int16_t, int32_t)>(&CRecord::PutField)>>("PutField"),
    RecordBind::Fn<Pick<bool(const char*, int32_t)>(&CRecord::PutField)>("PutField"),
    RecordBind::Via<RecordField<Pick<bool(int16_t, const char*)>(&CRecord::InsertField)>>(
        "InsertField"),
    RecordBind::Via<&recordInsertText>("InsertField"),
    RecordBind::Via<&recordInsertNumber>("InsertField"),
    RecordBind::Fn<Pick<bool(const char*)>(&CRecord::AppendField)>("AppendField"),
    RecordBind::Fn<Pick<bool(const char*, const char*)>(&CRecord::AppendField)>("AppendField"),
    RecordBind::Via<RecordField<Pick<bool(int16_t)>(&CRecord::DeleteField)>>("DeleteField"),
    RecordBind::Fn<Pick<bool(const char*)>(&CRecord::DeleteField)>("DeleteField"),
    RecordBind::Via<RecordField<&CRecord::Match>>("Match"),
    RecordBind::Via<&BlockToOf<CRecord>>("BlockTo"),
    RecordBind::Via<&ToBlockOf<CRecord>>("ToBlock"),
    RecordBind::Fn<&CRecord::BookSize>("BookSize"),
    RecordBind::Via<&ReadFileOf<CRecord>>("ReadFile"),
    RecordBind::Via<&WriteFileOf<CRecord>>("WriteFile"),
    RecordBind::Via<&recordReadThis>("ReadThis"),
    RecordBind::Via<&recordWriteThis>("WriteThis"),
    RecordBind::Fn<&CRecord::Load>("Load"),
    RecordBind::Fn<&CRecord::Save>("Save"),
};

}  // namespace

// Comes last because it is built from the finished slots, and stays outside the unnamed namespace
// so that other files can refer to it.
const aTable kRecordTable = RecordBind::Table(kRecordSlots);

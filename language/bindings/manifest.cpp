// Module "CMANIFEST": the manifest of a book node, its fields and access keys.
#include "base/book/manifest.h"
#include "base/core/record.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using ManifestBind = Bind<CManifest>;
using aManifestGetter = std::string();
using aManifestSetter = bool(const char*);
using aManifestText = std::string(const char*);
using aManifestPut = bool(const char*, const char*);

// The rows below hand the member only what it can take, a template or a record: nil answers
// the member's failure value.
void newManifestOf(CManifest& manifest, TPtr<CStrList> manifestTemplate) {
    // With a nil template the manifest stays as it was, and since the function returns nothing the
    // script gets no sign of it.
    if (manifestTemplate) manifest.NewManifest(manifestTemplate);
}

// The record is tested first, so a nil one gives false without the name being looked up.
bool getManifestRecord(CManifest& manifest, const char* name, TPtr<CRecord> record) {
    return record && manifest.GetManifestField(name, record);
}

// Kept apart from getManifestRecord because it calls Field, a member of its own; the nil rule is
// the same.
bool fieldRecord(CManifest& manifest, const char* name, TPtr<CRecord> record) {
    return record && manifest.Field(name, record);
}

// A nil record writes nothing and gives false, so passing nil is no way to clear a field.
bool putManifestRecord(CManifest& manifest, const char* name, TPtr<CRecord> record) {
    return record && manifest.PutManifestField(name, record);
}

// Pairs with putManifestRecord as fieldRecord does with getManifestRecord: same nil test, but the
// write goes through SetField.
bool setFieldRecord(CManifest& manifest, const char* name, TPtr<CRecord> record) {
    return record && manifest.SetField(name, record);
}

// Several names have two rows, told apart by their arguments. GetManifestField with a name alone
// answers the text, while with a name and a record it goes through getManifestRecord and answers a
// bool. PutManifestField and SetField take two arguments either way, so there the type of the
// second one decides between text and record. Title, Note, Source, Tags and Events read without an
// argument and set with one. Pick is needed wherever the member is overloaded, because its bare
// address would not say which version is meant. SetSecurity is a Static row and is called without
// a manifest.
const aSlot kManifestSlots[] = {
    ManifestBind::Static<&CManifest::SetSecurity>("SetSecurity"),
    ManifestBind::New<>(),
    ManifestBind::New<TPtr<CManifest>>(),
    ManifestBind::Ima(),
    ManifestBind::IAm(),
    ManifestBind::Isa(),
    ManifestBind::Via<&newManifestOf>("NewManifest"),
    ManifestBind::Fn<&CManifest::Clear>("Clear"),
    ManifestBind::Fn<&CManifest::IsFieldPresent>("IsFieldPresent"),
    ManifestBind::Fn<Pick<aManifestText>(&CManifest::GetManifestField)>("GetManifestField"),
    ManifestBind::Fn<Pick<aManifestText>(&CManifest::Field)>("Field"),
    ManifestBind::Via<&getManifestRecord>("GetManifestField"),
    ManifestBind::Via<&fieldRecord>("Field"),
    ManifestBind::Fn<&CManifest::GetManifestLongField>("GetManifestLongField"),
    ManifestBind::Fn<&CManifest::LongField>("LongField"),
    ManifestBind::Fn<&CManifest::GetManifestIntField>("GetManifestIntField"),
    ManifestBind::Fn<&CManifest::IntField>("IntField"),
    ManifestBind::Fn<Pick<aManifestPut>(&CManifest::PutManifestField)>("PutManifestField"),
    ManifestBind::Fn<Pick<aManifestPut>(&CManifest::SetField)>("SetField"),
    ManifestBind::Via<&putManifestRecord>("PutManifestField"),
    ManifestBind::Via<&setFieldRecord>("SetField"),
    ManifestBind::Fn<&CManifest::PutManifestNrField>("PutManifestNrField"),
    ManifestBind::Fn<&CManifest::SetNrField>("SetNrField"),
    ManifestBind::Fn<Pick<aManifestGetter>(&CManifest::Title)>("Title"),
    ManifestBind::Proc<Pick<aManifestSetter>(&CManifest::Title)>("Title"),
    ManifestBind::Fn<Pick<aManifestGetter>(&CManifest::Note)>("Note"),
    ManifestBind::Proc<Pick<aManifestSetter>(&CManifest::Note)>("Note"),
    ManifestBind::Fn<Pick<aManifestGetter>(&CManifest::Source)>("Source"),
    ManifestBind::Proc<Pick<aManifestSetter>(&CManifest::Source)>("Source"),
    ManifestBind::Fn<Pick<aManifestGetter>(&CManifest::Tags)>("Tags"),
    ManifestBind::Proc<Pick<aManifestSetter>(&CManifest::Tags)>("Tags"),
    ManifestBind::Fn<Pick<aManifestGetter>(&CManifest::Events)>("Events"),
    ManifestBind::Proc<Pick<aManifestSetter>(&CManifest::Events)>("Events"),
    ManifestBind::Fn<&CManifest::SetEdit>("SetEdit"),
    ManifestBind::Fn<&CManifest::SetRead>("SetRead"),
    ManifestBind::Fn<&CManifest::SetLink>("SetLink"),
    ManifestBind::Fn<&CManifest::CanEdit>("CanEdit"),
    ManifestBind::Fn<&CManifest::CantEdit>("CantEdit"),
    ManifestBind::Fn<&CManifest::CanRead>("CanRead"),
    ManifestBind::Fn<&CManifest::CantRead>("CantRead"),
    ManifestBind::Fn<&CManifest::CanLink>("CanLink"),
    ManifestBind::Fn<&CManifest::CantLink>("CantLink"),
    ManifestBind::Fn<&CManifest::SourceType>("SourceType"),
    ManifestBind::Via<&BlockToOf<CManifest>>("BlockTo"),
    ManifestBind::Via<&ToBlockOf<CManifest>>("ToBlock"),
    ManifestBind::Via<&WriteFileOf<CManifest>>("WriteFile"),
};

}  // namespace

// The table is built from the slot array, whose length is not written out, so a new row above
// needs no change here.
const aTable kManifestTable = ManifestBind::Table(kManifestSlots);

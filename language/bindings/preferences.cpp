// Module "CPREFERENCES": the process's preferences document, CPreferences, which the host hands
// to scripts as a global.
#include <string>
#include <utility>

#include "base/config/prefs.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using PreferencesBind = Bind<CPreferences>;

// A setting is addressed by a path, a prefID or both; with neither there is nothing to find.
bool prefsAddressed(const char* path, const char* prefID) {
    return !StrEmpty(path) || !StrEmpty(prefID);
}

bool prefsLoad(CPreferences& prefs, const char* fileName) {
    return !StrEmpty(fileName) && prefs.Load(fileName);
}
bool prefsGetBool(CPreferences& prefs, const char* path, const char* prefID) {
    return prefsAddressed(path, prefID) && prefs.GetBoolPref(path, prefID);
}
int32_t prefsGetInt(CPreferences& prefs, const char* path, const char* prefID) {
    return prefsAddressed(path, prefID) ? prefs.GetIntPref(path, prefID) : 0;
}
std::string prefsGetString(CPreferences& prefs, const char* path, const char* prefID) {
    return prefsAddressed(path, prefID) ? prefs.GetStringPref(path, prefID) : std::string();
}
TPtr<CRecord> prefsGetRecord(CPreferences& prefs, const char* path, const char* prefID) {
    return prefsAddressed(path, prefID) ? prefs.GetRecPref(path, prefID) : TPtr<CRecord>();
}
bool prefsGetNumber(CPreferences& prefs, const char* path, const char* prefID, int32_t& number) {
    return prefsAddressed(path, prefID) && prefs.GetPreference(path, prefID, number);
}
bool prefsGetInto(CPreferences& prefs, const char* path, const char* prefID, TPtr<CRecord> record) {
    return prefsAddressed(path, prefID) && prefs.GetPreference(path, prefID, std::move(record));
}
template <typename V>
bool prefsSet(CPreferences& prefs, const char* path, const char* prefID, V value) {
    return prefsAddressed(path, prefID) && prefs.SetPreference(path, prefID, std::move(value));
}

// A record for every call, empty when the setting has none.
struct PreferencesRecordOrEmpty {
    static constexpr const char* kText = Ret<TPtr<CRecord>>::kText;
    static void Push(aVar*& sp, const TPtr<CRecord>& found) {
        const TPtr<CRecord> record = found ? found : TPtr<CRecord>(new CRecord);
        pushObj(sp, record.Ptr());
    }
};

// Session threads read the preferences under the document's own lock: every call from a script
// runs under it too, so a load or a change never rebuilds the tree beneath them. The handle
// keeps the document until it is left: the binding drops the receiver cell's reference. The
// rows are shims (binding.h) bound under that lock.
template <auto F, typename Out>
int32_t PreferencesLocked(aVar*& sp) {
    using P = typename aShimSig<decltype(F)>::Params;
    const aVar* receiver = sp - ParamCount(P{});
    TPtr<CPreferences> prefs;
    if (receiver->HoldsAtom())
        prefs = asClass<CPreferences>(reinterpret_cast<CAtom*>(receiver->val));
    if (prefs) prefs->Enter();
    const int32_t answer = ShimBinding<CPreferences, F, Out>(sp);
    if (prefs) prefs->Leave();
    return answer;
}
template <auto F, typename Out = AsDeclared>
constexpr aSlot PreferencesRow(const char* name) {
    using S = aShimSig<decltype(F)>;
    using P = typename S::Params;
    return {PreferencesLocked<F, Out>,
            name,
            ParamTexts(P{}),
            ParamCount(P{}),
            OutOf<Out, typename S::Result>::kText,
            false};
}

const aSlot kPreferencesSlots[] = {
    PreferencesBind::Ima(),
    PreferencesBind::IAm(),
    PreferencesBind::Isa(),
    PreferencesRow<&prefsLoad>("Load"),
    PreferencesRow<&prefsGetBool>("GetBoolPref"),
    PreferencesRow<&prefsGetNumber>("GetPreference"),
    PreferencesRow<&prefsGetInt>("GetIntPref"),
    PreferencesRow<&prefsSet<int32_t>>("SetPreference"),
    PreferencesRow<&prefsGetString>("GetStringPref"),
    PreferencesRow<&prefsSet<const char*>>("SetPreference"),
    PreferencesRow<&prefsGetInto>("GetPreference"),
    PreferencesRow<&prefsGetRecord, PreferencesRecordOrEmpty>("GetRecPref"),
    PreferencesRow<&prefsSet<TPtr<CRecord>>>("SetPreference"),
};

}  // namespace

const aTable kPreferencesTable = PreferencesBind::Table(kPreferencesSlots);

// Module "CPREFERENCES": the process's preferences document, CPreferences, which the host hands
// to scripts as a global.
#include "base/config/prefs.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using PreferencesBind = Bind<CPreferences>;

// A setting is addressed by a path, a prefID or both; with neither there is nothing to find.
struct PreferencesAddressed {
    template <typename... A>
    static bool Ready(CPreferences*, const char* path, const char* prefID, const A&...) {
        return !StrEmpty(path) || !StrEmpty(prefID);
    }
};
struct PreferencesFileNamed {
    static bool Ready(CPreferences*, const char* fileName) { return !StrEmpty(fileName); }
};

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
// keeps the document until it is left: the binding drops the receiver cell's reference.
template <auto M, typename Check, typename Out>
int32_t PreferencesLocked(aVar*& sp) {
    using P = typename aSig<decltype(M)>::Params;
    const aVar* receiver = sp - ParamCount(P{});
    TPtr<CPreferences> prefs;
    if (receiver->HoldsAtom())
        prefs = asClass<CPreferences>(reinterpret_cast<CAtom*>(receiver->val));
    if (prefs) prefs->Enter();
    const int32_t answer = Binding<CPreferences, M, Out, true, Check>(sp);
    if (prefs) prefs->Leave();
    return answer;
}
template <auto M, typename Check = Unchecked, typename Out = AsDeclared>
constexpr aSlot PreferencesRow(const char* name) {
    using S = aSig<decltype(M)>;
    using P = typename S::Params;
    return {PreferencesLocked<M, Check, Out>,      name, ParamTexts(P{}), ParamCount(P{}),
            OutOf<Out, typename S::Result>::kText, false};
}

using SetText = bool(const char*, const char*, const char*);
using SetNumber = bool(const char*, const char*, int32_t);
using SetRecord = bool(const char*, const char*, TPtr<CRecord>);
using GetNumber = bool(const char*, const char*, int32_t&);
using GetRecord = bool(const char*, const char*, TPtr<CRecord>);

const aSlot kPreferencesSlots[] = {
    PreferencesBind::Ima(),
    PreferencesBind::IAm(),
    PreferencesBind::Isa(),
    PreferencesRow<&CPreferences::Load, PreferencesFileNamed>("Load"),
    PreferencesRow<&CPreferences::GetBoolPref, PreferencesAddressed>("GetBoolPref"),
    PreferencesRow<Pick<GetNumber>(&CPreferences::GetPreference), PreferencesAddressed>(
        "GetPreference"),
    PreferencesRow<&CPreferences::GetIntPref, PreferencesAddressed>("GetIntPref"),
    PreferencesRow<Pick<SetNumber>(&CPreferences::SetPreference), PreferencesAddressed>(
        "SetPreference"),
    PreferencesRow<&CPreferences::GetStringPref, PreferencesAddressed>("GetStringPref"),
    PreferencesRow<Pick<SetText>(&CPreferences::SetPreference), PreferencesAddressed>(
        "SetPreference"),
    PreferencesRow<Pick<GetRecord>(&CPreferences::GetPreference), PreferencesAddressed>(
        "GetPreference"),
    PreferencesRow<&CPreferences::GetRecPref, PreferencesAddressed, PreferencesRecordOrEmpty>(
        "GetRecPref"),
    PreferencesRow<Pick<SetRecord>(&CPreferences::SetPreference), PreferencesAddressed>(
        "SetPreference"),
};

}  // namespace

const aTable kPreferencesTable = PreferencesBind::Table(kPreferencesSlots);

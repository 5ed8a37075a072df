// Preferences files: any file loads or is refused; the settings are read and written through the
// paths the program uses, and the file is written back when the object goes.
#include <fstream>

#include "base/config/prefs.h"
#include "base/core/record.h"
#include "fuzz/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = (tlfuzz::ScratchFolder() / "fuzz.kpf").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    TPtr<CPreferences> prefs = new CPreferences;
    prefs->Load(path.c_str());
    prefs->GetStringPref("comm", "port");
    prefs->GetIntPref("comm", "pause");
    prefs->GetBoolPref("remote", "trusted");
    prefs->GetRecPref("users", "user");
    prefs->SetPreference("comm", "port", 4000);
    prefs->SetPreference(CPreferences::NamedPrefID("book", "it's", "filename").c_str(), "name",
                         "x.tov");
    return 0;
}

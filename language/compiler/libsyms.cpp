// The library symbol file "zintra.sym": the constants, types, classes, modules and methods of the
// system's built-in modules, read once per runtime before its first compile.
#include "base/core/strings.h"
#include "language/runtime/zintrel.h"
#include "window/system/events/system.h"

// Fields 2, 3 and 4 of the record are name, type and value. The type name is looked up from the
// root of the type table, and the index found decides how the value is entered.
void CZintrel::libConstant(CRecord& record, const std::string& line) {
    std::string name = record.GetField(2);
    Trim(name.data(), weBoth);
    const std::string typeName = record.GetField(3);
    const std::string value = record.GetField(4);
    switch (types->getTypeIndex(typeName.c_str(), hdRoot)) {
        case typBool: error("Boolean constant not expected"); break;
        case typInt: stdCnst(name.c_str(), StrToLong(value.c_str()), typInt, 0); break;
        // A real constant is handed on as its text, like a string constant; just the type index
        // tells the two apart.
        case typReal:
        case typStr:
            stdStr(name.c_str(), value.c_str(), types->getTypeIndex(typeName.c_str(), hdRoot), 0);
            break;
        default: error("<%s> library constant type not recognized", line.c_str());
    }
}

uint32_t CZintrel::enterLibSymbols(const char* fileName) {
    return ReadSymbolFile(fileName, [this](CRecord& record, const std::string& line) {
        const std::string kind = record.GetField(1);
        if (kind == "CON") {
            libConstant(record, line);
        } else if (kind == "TYP") {
            // Passes a new record rebuilt from the delimited text, not the reader's own record.
            types->TypInsert(new CRecord(record.GetDelimStrD().c_str()));
        } else if (!classes->ReadRecord(record) && classes->Error() == errClassTable) {
            // A record the class table refuses with another code than errClassTable is passed over
            // silently.
            error("<%s> does not fit the class table", line.c_str());
        }
    });
}

bool CZintrel::dumpLibSymbols() { return types->IsDirty(depthSelf) || classes->IsDirty(depthSelf); }

bool CZintrel::libSymbols() {
    if (symbolsLoaded) return true;
    // Set before the search, so the file is sought and read at most once per runtime.
    symbolsLoaded = true;
    CSystem* system = CSystem::GetInstance();
    const std::string found = FindInPath("zintra.sym", system ? system->KivsPath().c_str() : "");
    if (found.empty()) return false;
    stringConstants->Flush();
    enterLibSymbols(found.c_str());
    // Because the list was flushed before reading, this count covers the library's strings alone.
    libStringCount = stringConstants->Number();
    return true;
}

/*
 * Keeps the tables of types, classes, modules and methods that names and calls are looked up in.
 * Symbol file lines go through ReadSymbolFile to CClasses::ReadRecord, where a class or module
 * record makes its class current and the method records after it add to that class. Methods added
 * without a code wait as packed text until something needs the list, and then become sorted
 * CMethod items. Lookups move the cursors of the class list and of the class's method list, and
 * the queries answer for whatever those cursors stand on, so a successful find or add has to come
 * first.
 */
#include "language/compiler/classes.h"

#include <cstring>

#include "base/core/file.h"
#include "base/core/strings.h"

namespace {

// A field of a record as the tables keep it: its text, trimmed.
std::string fieldOf(const CRecord& record, int16_t n) {
    std::string text = record.GetField(n);
    Trim(text.data(), weBoth);
    // Trim works inside the string's buffer and cannot change its size; building the result from
    // c_str() ends it at the new null.
    return text.c_str();
}

// The same field of a table's line, read in place: the type table is searched line by line,
// and a record made of each line would cost more than the search.
std::string_view lineField(const char* line, int16_t n) {
    // The view points into the line itself, so it is good only as long as that line is; typeAt
    // copies it into strings.
    std::string_view field = RecordField(line, n);
    while (!field.empty() && IsBlank(field.back())) field.remove_suffix(1);
    while (!field.empty() && IsBlank(field.front())) field.remove_prefix(1);
    return field;
}

std::string languageText(char language) { return language ? std::string(1, language) : ""; }

// The record's text with its delimiter; empty when a field does not fit a record.
std::string recordText(const char* shape, std::initializer_list<std::string> fields) {
    CRecord record(shape);
    // Field 1 is the kind, already in the shape, so the values go in from field 2 on.
    int16_t n = 2;
    for (const std::string& field : fields) {
        if (!record.PutField(n++, field.c_str())) return "";
    }
    return record.GetDelimStrD();
}

bool writeLine(TPtr<CAtom> target, const std::string& line) {
    TPtr<CFile> file = tlCast<CFile>(target);
    TL_ASSERT_AS(file, "output");
    // An empty line stands for a record that recordText could not build; refusing it here turns
    // that into a failed write.
    return !line.empty() && file->WriteString(line.c_str());
}

// Inserts the item before the first line that its text sorts before, else at the tail.
bool insertSorted(CStrList& list, TPtr<CStrItem> item) {
    if (list.GotoHead()) {
        do {
            // Inserting before the first greater line keeps the order, and puts an item that sorts
            // equal to others after them.
            if (list.smaller(item->GetStringPtr())) return list.Insert(item, atBefore);
        } while (list.GotoNext());
    }
    return list.Insert(item, atTail);
}

// The 1-based position of the line that equals the text exactly; 0 when there is none.
int32_t exactLine(const CStrList& list, const char* text) {
    // Positions count from 1 so that 0 can mean "not found" and any other answer can go straight
    // to GotoItem.
    int32_t n = 1;
    for (CItem* item = list.HeadRaw(); item; item = item->NextRaw(), ++n) {
        if (std::strcmp(static_cast<CStrItem*>(item)->GetStringPtr(), text) == 0) return n;
    }
    return 0;
}

bool scalarType(const std::string& name) {
    // The test for an empty name is needed: strchr also finds the terminating null, so an empty
    // name would pass as a scalar.
    return !name.empty() && std::strchr("?#%$", name[0]) != nullptr;
}

}  // namespace

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> fields;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(',', begin);
        // "copy,#,#" gives "copy", "#" and "#". At the last field end is npos and substr stops at
        // the end of the text. An empty text gives one empty field, so callers may read element 0
        // unchecked.
        fields.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos) return fields;
        begin = end + 1;
    }
}

uint32_t ReadSymbolFile(const char* fileName, const aSymbolLine& handle) {
    TPtr<CFile> file = new CFile(fileName);
    if (!file->OpenInput()) return errFileOpen;
    char line[sizeString];
    uint32_t result = 0;
    // The error code is looked at only after ReadString fails; a failure with code 0 still has its
    // line handled, and any other code ends the loop.
    while (file->ReadString(line, sizeString) || (result = file->Error()) == 0) {
        // Trimming comes first because the record takes its delimiter from the first character,
        // and method lines are written with three leading blanks.
        Trim(line, weBoth);
        if (!line[0] || line[0] == '-' || line[0] == '/') continue;
        CRecord record(line);
        std::string kind = record.GetField(1);
        CapStr(kind.data());
        record.PutField(1, kind.c_str());
        handle(record, line);
    }
    file->Close();
    // Reaching the end of the file is the normal way out of the loop, so its code becomes 0.
    return result == errEndOfFile ? 0 : result;
}

// ---- CTypes ----

CTypes::CTypes() { SetTypeCode(kType); }

bool CTypes::typeAt(int32_t index, aType& type) {
    const char* line = index > 0 ? StrItemPtr(index) : nullptr;
    if (!line) return false;
    type.name = lineField(line, 2);
    type.base = lineField(line, 3);
    type.modifier = lineField(line, 4);
    return true;
}

int32_t CTypes::indexOf(const std::string& name) {
    // Without this test a type with an empty base would match a line whose name is empty, and the
    // walks along bases would not end there.
    if (name.empty()) return 0;
    int32_t n = 1;
    for (CItem* item = HeadRaw(); item; item = item->NextRaw(), ++n) {
        if (EqualNoCase(lineField(static_cast<CStrItem*>(item)->GetStringPtr(), 2), name))
            return n;
    }
    return 0;
}

bool CTypes::TypInsert(TPtr<CRecord> record) {
    const int32_t at = indexOf(fieldOf(*record, 2));
    if (at > 0) {
        GotoItem(at);
        // Replacing in place keeps the line's position, so an index handed out earlier still means
        // the same type.
        return RecReplace(record);
    }
    return RecInsert(record, atTail);
}

int32_t CTypes::addType(const char* name, const char* base, const char* modifier) {
    const std::string text =
        recordText("|TYP|||", {name ? name : "", base ? base : "", modifier ? modifier : ""});
    if (text.empty() || !TypInsert(new CRecord(text.c_str()))) return 0;
    // TypInsert leaves the cursor on the line it replaced or appended, so Where() is the type's
    // index.
    return Where();
}

int32_t CTypes::getTypeName(int32_t index, std::string& name, howDeep deep) {
    // Cleared before anything can fail, so every return of 0 comes with an empty name.
    name.clear();
    aType type;
    if (!typeAt(index, type)) return 0;
    int32_t at = index;
    switch (deep) {
        case hdName: break;
        case hdResolve:
            // With a line |TYP|PFoo|Foo|*| and a plain Foo, the walk from PFoo takes one step and
            // answers Foo's index. A plain or "+" type answers itself without a step. A base that
            // is not listed fails here, whereas hdRoot takes it as the end of the chain.
            for (int32_t steps = 0; !type.modifier.empty() && type.modifier[0] != '+'; ++steps) {
                at = indexOf(type.base);
                if (at == 0 || steps == Number() || !typeAt(at, type)) return 0;
            }
            break;
        case hdBase:
            at = indexOf(type.base);
            if (at == 0 || !typeAt(at, type)) return 0;
            break;
        case hdRoot:
            for (int32_t steps = 0;; ++steps) {
                const int32_t base = indexOf(type.base);
                if (base == 0) break;
                // A chain without a loop has fewer steps than the list has lines, so a further
                // base after Number() steps proves a loop.
                if (steps == Number()) return 0;
                at = base;
                typeAt(at, type);
            }
            break;
        default: return 0;
    }
    name = type.name;
    return at;
}

int32_t CTypes::getTypeName(int32_t index, char* name, int32_t size, howDeep deep) {
    std::string found;
    const int32_t at = getTypeName(index, found, deep);
    if (name && size > 0) {
        // One byte is kept for the null: with size 4, "CWindow" becomes "CWi". The index answered
        // is that of the whole name.
        const size_t length = std::min(found.size(), size_t(size - 1));
        std::memcpy(name, found.data(), length);
        name[length] = '\0';
    }
    return at;
}

int32_t CTypes::getTypeIndex(const char* name, howDeep deep) {
    std::string found;
    return getTypeName(indexOf(name ? name : ""), found, deep);
}

int32_t CTypes::getRefType(int32_t index, char* name, int32_t size) {
    aType type;
    // Index 0 names no type, so this call empties the caller's buffer and answers 0, as do the
    // failures in the loop.
    if (!typeAt(index, type)) return getTypeName(0, name, size, hdName);
    int32_t at = index;
    for (int32_t steps = 0; type.modifier == "*" || type.modifier == "&"; ++steps) {
        at = indexOf(type.base);
        if (at == 0 || steps == Number() || !typeAt(at, type))
            return getTypeName(0, name, size, hdName);
    }
    return getTypeName(at, name, size, hdName);
}

bool CTypes::compatible(const char* given, const char* wanted) {
    if (StrEmpty(given) || StrEmpty(wanted)) return false;
    std::string want = wanted;
    // "RP" is tested before "P" so that both letters go: "RPCWindow" and "PCWindow" both become
    // "CWindow".
    if (want.rfind("RP", 0) == 0) {
        want.erase(0, 2);
    } else if (want[0] == 'P' || want[0] == 'p') {
        want.erase(0, 1);
    }
    std::string current = given;
    // Names are compared exactly here, though the base is looked up ignoring case; after the first
    // step current has the spelling of the type table. Equal names are compatible even when the
    // table lists neither.
    for (int32_t steps = 0; current != want; ++steps) {
        const int32_t base = getTypeIndex(current.c_str(), hdBase);
        if (base == 0 || steps == Number()) return false;
        getTypeName(base, current, hdName);
    }
    return true;
}

// ---- CMethod, CMthds ----

CMethod::CMethod(const char* text, const char* result, bool isStatic)
    : CStrItem(text), static_(isStatic), result_(result ? result : "") {
    SetTypeCode(kType);
}

CMethod::CMethod(const char* text, const char* result, uint32_t code, bool isStatic)
    : CMethod(text, result, isStatic) {
    code_ = code;
}

TPtr<CMethod> CMethod::Setter(const char* text, const char* parameter) {
    TPtr<CMethod> method = new CMethod(text, "", false);
    method->parameter_ = parameter ? parameter : "";
    return method;
}

bool CMethod::WriteFile(TPtr<CAtom> target, bool) {
    // The static shape already has "static" in field 4, and the values fill fields 2 and 3. A
    // setter's parameter type and a method's code are not written, so a file read back does not
    // restore them.
    const std::string line = static_ ? recordText("|MTD|||static", {GetString(), result_})
                                     : recordText("|MTD||", {GetString(), result_});
    // An empty line stays empty, without the indent, or writeLine would take a failed record for a
    // good one.
    return writeLine(target, line.empty() ? line : "   " + line);
}

CMthds::CMthds() { SetTypeCode(kType); }

bool CMthds::WriteFile(TPtr<CAtom> target, bool counted) {
    for (CItem* item = HeadRaw(); item; item = item->NextRaw()) {
        if (!static_cast<CMethod*>(item)->WriteFile(target, counted)) return false;
    }
    return true;
}

// ---- CClass ----

CClass::CClass(const char* name, const char* base, char language)
    : CStrItem(name), base_(base ? base : ""), language_(language), methods_(new CMthds) {
    SetTypeCode(kType);
    Trim(base_.data(), weBoth);
    // Trim may have put the null earlier in the buffer; the resize makes the string's length agree
    // with it.
    base_.resize(std::strlen(base_.c_str()));
}

CClass::CClass(const char* name, char language) : CClass(name, "", language) { module_ = true; }

// Turns the waiting text into items. For "copy,#,#", "#" and "" the three pointers land on the
// starts of the parts, and at moves past the third null to the next method. Adding them in their
// old order leaves the cursor where immediate adds would have left it.
CMthds& CClass::methods() {
    if (waiting_.empty()) return *methods_;
    const std::string waiting = std::move(waiting_);
    // A moved-from string has no promised content, so it is cleared explicitly; otherwise the next
    // call could add the same methods again.
    waiting_.clear();
    waitingCount_ = 0;
    for (const char* at = waiting.c_str(); at < waiting.c_str() + waiting.size();) {
        const char* text = at;
        const char* result = text + std::strlen(text) + 1;
        const char* isStatic = result + std::strlen(result) + 1;
        at = isStatic + std::strlen(isStatic) + 1;
        insertMethod(new CMethod(text, result, *isStatic != '\0'));
    }
    return *methods_;
}

bool CClass::hasMethod(const char* text) const {
    if (exactLine(*methods_, text) > 0) return true;
    // Every waiting method is three parts: its text is the part whose number is a multiple of 3.
    int32_t part = 0;
    for (const char* at = waiting_.c_str(); at < waiting_.c_str() + waiting_.size(); ++part) {
        // Only texts are compared, so a result type such as "#" is not taken for a method of that
        // name.
        if (part % 3 == 0 && std::strcmp(at, text) == 0) return true;
        at += std::strlen(at) + 1;
    }
    return false;
}

bool CClass::insertMethod(TPtr<CMethod> method) {
    const int32_t same = exactLine(*methods_, method->GetStringPtr());
    // The method already listed stays with its own result and code and becomes current; the new
    // one is dropped.
    if (same > 0) return methods_->GotoItem(same);
    if (methods_->Number() >= kMaxMethods) return Fail(errClassTable);
    return insertSorted(*methods_, method);
}

bool CClass::AddMethod(const char* text, const char* result, bool isStatic) {
    const bool repeat = hasMethod(text);
    // Waiting methods count towards the limit as well, so the 129th distinct method is refused at
    // its add and not later, when the list is built.
    if (!repeat && methods_->Number() + waitingCount_ >= kMaxMethods) return Fail(errClassTable);
    if (!repeat) ++waitingCount_;
    for (const char* part : {text, result ? result : "", isStatic ? "s" : ""}) {
        waiting_.append(part);
        waiting_.push_back('\0');
    }
    return true;
}

bool CClass::AddMethod(const char* text, const char* result, uint32_t code, bool isStatic) {
    // Waiting methods go in first, so that a repeat of one of them is found and the method added
    // here ends up current.
    methods();
    return insertMethod(new CMethod(text, result, code, isStatic));
}

bool CClass::AddSetter(const char* text, const char* parameter) {
    // A filled parameter type is what marks a setter: GetStackAdj answers 1 by it.
    TL_ASSERT_AS(!StrEmpty(parameter), "!StrEmpty(_parm)");
    methods();
    return insertMethod(CMethod::Setter(text, parameter));
}

bool CClass::takes(const std::vector<std::string>& parameters, const std::vector<std::string>& call,
                   CTypes* types) {
    // Element 0 is the method's name. The caller must have checked that both lists have the same
    // length, since parameters is indexed by the call's positions.
    for (size_t i = 1; i < call.size(); ++i) {
        const std::string& argument = call[i];
        const std::string& parameter = parameters[i];
        if (argument == "@") {
            // An object of unknown class fits any parameter except the scalars "?", "#", "%" and
            // "$".
            if (scalarType(parameter)) return false;
        } else if (argument != parameter &&
                   !(types && types->compatible(argument.c_str(), parameter.c_str()))) {
            return false;
        }
    }
    return true;
}

bool CClass::FindMethod(const char* call, TPtr<CTypes> types) {
    if (StrEmpty(call)) return false;
    CMthds& list = methods();
    // The exact text goes first; otherwise a method earlier in the list that merely accepts the
    // arguments could win over the one that names their types.
    const int32_t exact = exactLine(list, call);
    if (exact > 0) return list.GotoItem(exact);
    const std::vector<std::string> wanted = SplitCommas(call);
    int32_t n = 1;
    for (CItem* item = list.HeadRaw(); item; item = item->NextRaw(), ++n) {
        const std::vector<std::string> fields =
            SplitCommas(static_cast<CMethod*>(item)->GetString());
        if (fields[0] == wanted[0] && fields.size() == wanted.size() &&
            takes(fields, wanted, types.Ptr())) {
            return list.GotoItem(n);
        }
    }
    return false;
}

void CClass::FlushMethods() {
    // The waiting text has to go too, or the next use of the list would bring those methods back.
    waiting_.clear();
    waitingCount_ = 0;
    methods_->Flush();
}

CMethod* CClass::current() {
    // The list must be built before its cursor is read, as the last waiting method decides where
    // the cursor stands.
    CMthds& list = methods();
    if (list.Where() == 0) return nullptr;
    TPtr<CItem> item = list.Item();
    return item && item->Isa(iMethod) ? static_cast<CMethod*>(item.Ptr()) : nullptr;
}

uint32_t CClass::GetMethodNr() {
    CMethod* method = current();
    return method ? method->Code() : 0;
}

std::string CClass::GetMethodName() {
    CMethod* method = current();
    return method ? method->GetString() : "";
}

std::string CClass::GetReturnType() {
    CMethod* method = current();
    return method ? method->ReturnType() : "";
}

std::string CClass::GetParmType() {
    CMethod* method = current();
    return method ? method->ParmType() : "";
}

// Every method of the automation class answers a value and needs no object of its own.
bool CClass::IsFunction() {
    if (std::strcmp(GetStringPtr(), "CObject") == 0) return true;
    CMethod* method = current();
    return method && !method->ReturnType().empty();
}

bool CClass::IsStatic() {
    if (std::strcmp(GetStringPtr(), "CObject") == 0) return true;
    CMethod* method = current();
    return method && method->IsStatic();
}

int32_t CClass::GetStackAdj(const char* text) {
    // "copy,#,#" counts 3.
    if (!StrEmpty(text)) return int32_t(SplitCommas(text).size());
    CMethod* method = current();
    if (!method) return 0;
    if (!method->ParmType().empty()) return 1;
    // The name's field stands for the receiver: "copy,#,#" gives 3, the receiver and two
    // arguments, and a static method of that text gives 2.
    return int32_t(SplitCommas(method->GetString()).size()) - (method->IsStatic() ? 1 : 0);
}

bool CClass::WriteFile(TPtr<CAtom> target, bool counted) {
    const std::string line =
        module_ ? recordText("|MOD||", {GetString(), languageText(language_)})
                : recordText("|CLS|||", {GetString(), base_, languageText(language_)});
    // The class's line goes out before its methods because ReadRecord adds a method to the class
    // read last.
    return writeLine(target, line) && methods().WriteFile(target, counted);
}

// ---- CClasses ----

CClasses::CClasses() { SetTypeCode(kType); }

bool CClasses::insertClass(TPtr<CClass> item) {
    const int32_t same = exactLine(*this, item->GetStringPtr());
    if (same > 0) return GotoItem(same);
    return insertSorted(*this, item);
}

bool CClasses::AddClass(const char* name, const char* base, char language) {
    SetError(0);
    if (StrEmpty(name)) return false;
    // The limit applies to new names only, so a known class can still be made current in a full
    // list. Number() counts modules as well as classes.
    if (exactLine(*this, name) == 0 && Number() >= kMaxClasses) return Fail(errClassTable);
    return insertClass(new CClass(name, base, language));
}

bool CClasses::AddModule(const char* name, char language) {
    SetError(0);
    if (StrEmpty(name)) return false;
    return insertClass(new CClass(name, language));
}

bool CClasses::FindClass(const char* name) {
    const int32_t at = name ? exactLine(*this, name) : 0;
    return at > 0 && GotoItem(at);
}

bool CClasses::FindLongName(const char* text, TPtr<CTypes> types) {
    if (StrEmpty(text)) return false;
    const char* dot = std::strchr(text, '.');
    if (!dot) return false;
    // Only the first dot separates; everything after it is the call.
    std::string name(text, dot);
    for (int32_t steps = 0; steps <= Number(); ++steps) {
        if (name.empty() || !FindClass(name.c_str())) return false;
        CClass* found = Current();
        // A hit in a base leaves that base as the current class, so GetClassNameA then names the
        // class that has the method, not the one asked for.
        if (found->FindMethod(dot + 1, types)) return true;
        name = found->GetBaseName();
    }
    return false;
}

bool CClasses::ReadRecord(CRecord& record) {
    SetError(0);
    const std::string kind = record.GetField(1);
    const std::string name = fieldOf(record, 2);
    if (kind == "CLS") {
        const std::string base = record.GetField(3);
        const std::string language = record.GetField(4);
        // A missing language field gives an empty string, whose element 0 is the null character,
        // so the language becomes 0. The base goes in untrimmed because the CClass constructor
        // trims it.
        return name.empty() || AddClass(name.c_str(), base.c_str(), language[0]);
    }
    if (kind == "MOD") {
        const std::string language = record.GetField(3);
        return name.empty() || AddModule(name.c_str(), language[0]);
    }
    if (kind == "MTD") {
        const std::string result = fieldOf(record, 3);
        return name.empty() || AddMethod(name.c_str(), result.c_str(), !fieldOf(record, 4).empty());
    }
    return true;
}

uint32_t CClasses::Read(const char* fileName) {
    // The answer of ReadRecord is dropped: a refused record does not stop the reading, and the
    // result tells only about the file.
    return ReadSymbolFile(fileName,
                          [this](CRecord& record, const std::string&) { ReadRecord(record); });
}

CClass* CClasses::Current() {
    if (Where() == 0) return nullptr;
    TPtr<CItem> item = Item();
    // The pointer is borrowed from the list, which holds the item; it must not be kept past the
    // item's removal.
    return item && item->Isa(iClass) ? static_cast<CClass*>(item.Ptr()) : nullptr;
}

const char* CClasses::GetClassNameA() {
    CClass* found = Current();
    return found ? found->GetStringPtr() : "";
}

bool CClasses::FindMethod(const char* call, TPtr<CTypes> types) {
    CClass* found = Current();
    return found && found->FindMethod(call, types);
}

bool CClasses::AddMethod(const char* text, const char* result, bool isStatic) {
    CClass* found = Current();
    if (!found) return false;
    // The error is raised on the class, so its code is copied to this list, where the caller looks
    // for it.
    return found->AddMethod(text, result, isStatic) || Fail(found->Error());
}

bool CClasses::AddMethod(const char* text, const char* result, uint32_t code, bool isStatic) {
    CClass* found = Current();
    if (!found) return false;
    return found->AddMethod(text, result, code, isStatic) || Fail(found->Error());
}

bool CClasses::AddSetter(const char* text, const char* parameter) {
    CClass* found = Current();
    if (!found) return false;
    return found->AddSetter(text, parameter) || Fail(found->Error());
}

void CClasses::FlushMethods() {
    if (CClass* found = Current()) found->FlushMethods();
}

bool CClasses::IsModule() {
    CClass* found = Current();
    return found && found->IsModule();
}

std::string CClasses::GetBaseName() {
    CClass* found = Current();
    return found ? found->GetBaseName() : "";
}

char CClasses::GetClassLang() {
    CClass* found = Current();
    return found ? found->GetClassLang() : 0;
}

void CClasses::SetClassLang(char language) {
    if (CClass* found = Current()) found->SetClassLang(language);
}

uint32_t CClasses::GetMethodNr() {
    CClass* found = Current();
    return found ? found->GetMethodNr() : 0;
}

std::string CClasses::GetMethodName() {
    CClass* found = Current();
    return found ? found->GetMethodName() : "";
}

bool CClasses::IsFunction() {
    CClass* found = Current();
    return found && found->IsFunction();
}

bool CClasses::IsStatic() {
    CClass* found = Current();
    return found && found->IsStatic();
}

std::string CClasses::GetReturnType() {
    CClass* found = Current();
    return found ? found->GetReturnType() : "";
}

std::string CClasses::GetParmType() {
    CClass* found = Current();
    return found ? found->GetParmType() : "";
}

int32_t CClasses::GetStackAdj(const char* text) {
    CClass* found = Current();
    return found ? found->GetStackAdj(text) : 0;
}

bool CClasses::WriteFile(TPtr<CAtom> target, bool counted) {
    // Stops at the first line that cannot be written, so after false the output may hold part of
    // the list.
    for (CItem* item = HeadRaw(); item; item = item->NextRaw()) {
        if (!static_cast<CClass*>(item)->WriteFile(target, counted)) return false;
    }
    return true;
}

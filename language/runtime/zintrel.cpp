#include "language/runtime/zintrel.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>

#include "base/config/fileset.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "language/bindings/native.h"
#include "platform/gui/msgbox.h"

namespace {

constexpr size_t kMaxExpressionPart = 512;

// Letters include the bytes of 0x80 and above: they are the letters of UTF-8 texts.
bool letterOrDigit(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || std::isalnum(byte);
}

// The text with one final character c taken off, trimmed before and after.
std::string withoutFinal(std::string text, char c) {
    text = Trimmed(text.c_str());
    if (!text.empty() && text.back() == c) text.pop_back();
    return Trimmed(text.c_str());
}

// The arguments split at commas outside quotes, each trimmed and unquoted, joined by commas.
std::string argumentList(const std::string& arguments) {
    const std::string text = "," + arguments;
    std::string joined;
    for (size_t comma = 0; comma < text.size();) {
        const size_t end = RecordFieldEnd(text, comma + 1);
        std::string field = Trimmed(text.substr(comma + 1, end - comma - 1).c_str());
        DeQuote(field.data());
        if (comma > 0) joined += ",";
        joined += field.c_str();
        comma = end;
    }
    return joined;
}

// The text of a cut to sizeString - 1 bytes, as the runtime's fixed buffers held it.
std::string cut(std::string text) {
    if (text.size() >= sizeString) text.resize(sizeString - 1);
    return text;
}

}  // namespace

CZintrel::CZintrel()
    : stringConstants(new CStrList),
      types(new CTypes),
      classes(new CClasses),
      compiler(new aCompiler(this)),
      interpreter(new anInterpreter(this)),
      modules(new CModDict(32)),
      globals(new CGlobals(32)) {
    SetTypeCode(kType);
    table.reserve(kMaxSymbols);
    enterStdSymbols();
    enterStdProcs();
}

// The globals go before the modules: a global may be typed by a script module's descriptor, which
// the dictionary deletes.
CZintrel::~CZintrel() {
    names = nullptr;
    dropReturn();
    table.clear();
    compiler.reset();
    interpreter.reset();
    globals = nullptr;
    modules = nullptr;
    classes = nullptr;
    types = nullptr;
    stringConstants = nullptr;
}

uint32_t CZintrel::Token() { return binding::NativeToken(); }

anIdent& CZintrel::SymbolEntry(int n) {
    TL_ASSERT(n >= 0 && n < kMaxSymbols);
    if (size_t(n) >= table.size()) table.resize(size_t(n) + 1);
    return table[size_t(n)];
}

// ---- reuse ----

bool CZintrel::Reusable() const {
    return !symbolsLoaded && !loading && runsUnderWay_ == 0 && loadingNow_.empty() &&
           !modules->HoldsScriptModules();
}

// Globals may be typed by built-in modules only, which stay: a new table drops every cell.
void CZintrel::Guard(aRunGuard* guard) { interpreter->Guard(guard); }

void CZintrel::Reset() {
    Guard(nullptr);
    names = nullptr;
    dropReturn();
    globals = new CGlobals(32);
}

// ---- globals ----

aVar* CZintrel::Global(const char* name) { return globals->Global(name); }

uintptr_t CZintrel::GetGlobal(const char* name) { return Global(name)->val; }

void CZintrel::SetGlb(const char* name, uintptr_t typ, uintptr_t val) {
    CGlobal* global = globals->Entry(name);
    aVar* cell = &global->value;
    // A text cell holds a counted buffer of its own, never the caller's characters.
    if (typ == tStr) {
        cell->SetStr(reinterpret_cast<const char*>(val));
        global->module = nullptr;
        return;
    }
    // The module held for the old value goes only once the new value holds its own: it may be
    // the same module, held by nothing else.
    TPtr<CModDesc> previous = std::move(global->module);
    cell->Release();
    if (typ > tStr && typ != tCom) {
        CModDesc* pm = reinterpret_cast<CModDesc*>(typ);
        TL_ASSERT_AS(pm, "pm");
        TL_ASSERT_AS(pm->Isa(iModDesc), "pm->Isa(iModDesc)");
        if (pm->size < 0) {
            global->module = pm;
            if (val) {
                CAtom* pa = reinterpret_cast<CAtom*>(val);
                TL_ASSERT_AS(pa->Isa(iAtom), "pa->Isa(iAtom)");
                pa->RegRef();
            }
        }
    }
    cell->typ = typ;
    cell->val = val;
    // The cell holds a reference on an untyped object as on a typed one.
    if (typ == tCom && val) reinterpret_cast<CAtom*>(val)->RegRef();
}

bool CZintrel::SetGlobal(const char* name, const char* type, uintptr_t object) {
    TL_ASSERT_AS(!StrEmpty(type), "!StrEmpty(_type)");
    TPtr<CModDesc> pm = loadMod(type, false, false, nullptr);
    if (!pm) return false;
    SetGlb(name, reinterpret_cast<uintptr_t>(pm.Ptr()), object);
    return true;
}

void CZintrel::SetStrGlb(const char* name, const char* text) {
    CGlobal* global = globals->Entry(name);
    global->value.SetStr(text);
    global->module = nullptr;
}

void CZintrel::ReleaseGlb(const char* name) { globals->Entry(name)->Empty(); }

// ---- running ----

bool CZintrel::ParseModProcExp(char* expression, int size, const char* module) {
    if (StrEmpty(expression) || size <= 0) return false;
    std::string text = Trimmed(expression);
    if (text.empty()) return false;
    if (!letterOrDigit(text[0])) {
        if (text.find(text[0], 1) != std::string::npos) {
            std::strcpy(expression, text.c_str());
            return true;
        }
        text.erase(0, 1);
    }
    std::string name;
    std::string rest;
    if (StrEmpty(module)) {
        const size_t dot = text.find('.');
        if (dot == std::string::npos) return false;
        name = text.substr(0, dot);
        rest = text.substr(dot + 1);
        if (name.empty() || rest.empty()) return false;
    } else {
        name = CFileOps::CutExtension(CFileOps::CutFilePath(module).c_str());
        rest = text;
    }
    std::string procedure = rest.substr(0, rest.find('('));
    if (procedure.empty()) procedure = rest;
    const size_t open = text.find('(');
    const std::string arguments = open == std::string::npos
                                      ? ""
                                      : withoutFinal(withoutFinal(text.substr(open + 1), ';'), ')');
    if (name.size() >= kMaxExpressionPart || rest.size() >= kMaxExpressionPart ||
        arguments.size() >= kMaxExpressionPart) {
        return false;
    }
    const std::string result = "|" + name + "|" + procedure + "|" + argumentList(arguments);
    if (result.size() >= size_t(size)) return false;
    std::strcpy(expression, result.c_str());
    return true;
}

void CZintrel::setReturn(aVar* cell) {
    returnValue.typ = cell->typ;
    returnValue.val = cell->val;
}

void CZintrel::dropReturn() {
    aVar old;
    old.typ = returnValue.typ;
    old.val = returnValue.val;
    returnValue.typ = tUnknown;
    returnValue.val = 0;
}

// ---- modules ----

std::string CZintrel::ModuleKey(const char* name) {
    // Most names are a bare word already, with nothing to cut or trim: every load and release
    // of a module makes its key.
    std::string key = name ? name : "";
    if (std::all_of(key.begin(), key.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        })) {
        for (char& c : key) c = AsciiUpper(c);
        return key;
    }
    key = Trimmed(CFileOps::CutExtension(CFileOps::CutFilePath(name).c_str()).c_str());
    CapStr(key.data());
    return key;
}

TPtr<CModDesc> CZintrel::findMod(const char* name) {
    const std::string key = ModuleKey(name);
    if (key.empty()) {
        error("Module name empty.");
        return TPtr<CModDesc>();
    }
    TPtr<CModItem> item = modules->Find(key.c_str());
    return item ? item->desc : TPtr<CModDesc>();
}

// ---- messages and log ----

void CZintrel::WriteString(char category, const char* text) {
    SysLog::Log(category, "%s", text ? text : "");
}

void CZintrel::Printf(char category, const char* format, ...) {
    // The compiler logs every source line: nothing is formatted for a letter not written.
    if (StrEmpty(format) || !SysLog::Wanted(category)) return;
    va_list args;
    va_start(args, format);
    const std::string text = cut(FormatV(format, args));
    va_end(args);
    WriteString(category, text.c_str());
}

void CZintrel::error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = cut(FormatV(format ? format : "", args));
    va_end(args);
    gui::MessageBox(0, text.c_str(), "Zintra", gui::MB_OK);
    WriteString('D', text.c_str());
}

void CZintrel::ShowMessage(const char* caption, const char* text) {
    gui::MessageBox(0, text ? text : "", caption ? caption : "", gui::MB_OK | gui::MB_ICONHAND);
}

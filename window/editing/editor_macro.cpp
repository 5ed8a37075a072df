// The editor's keystroke recording and its library of named macros. A library line is a
// delimited record: the delimiter (the editor writes 0xFF), the name, the delimiter, the body.
// Longer names come first. A body is key text, translated into command bytes when it runs; a
// prompt field ($name$) in it is asked for in a dialog first.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/core/args.h"
#include "base/core/file.h"
// The accept dialog holds its recall store by handle: its class must be complete here.
#include "window/editing/editor.h"
#include "window/system/controls/accept.h"
#include "window/system/events/system.h"
#include "window/system/graphics/keys.h"

namespace {

constexpr char macroDelimiter = char(0xFF);
constexpr const char* macroRecall = "editor";
constexpr const char* macroFilter = "|Macro files {*.mac}|*.mac";
// A typed prompt value is cut to this.
constexpr size_t macroValueSize = 511;

struct MacroLine {
    std::string name;
    std::string body;
};

// Whatever the first character is, it is the delimiter; the body is all after the second.
MacroLine macroParse(const std::string& line) {
    if (line.empty()) return {};
    const size_t end = line.find(line[0], 1);
    if (end == std::string::npos) return {line.substr(1), std::string()};
    return {line.substr(1, end - 1), line.substr(end + 1)};
}

bool macroSameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(uint8_t(x)) == std::toupper(uint8_t(y));
           });
}

bool macroStartsWith(const std::string& name, const std::string& start) {
    return name.size() >= start.size() && macroSameName(name.substr(0, start.size()), start);
}

// A record argument begins with its delimiter: a byte that is neither an ASCII letter or digit
// nor one that begins a UTF-8 character (a name may begin with a letter beyond ASCII).
bool macroIsRecord(const std::string& argument) {
    if (argument.empty()) return false;
    const uint8_t c = uint8_t(argument[0]);
    if (c < 0x80) return !std::isalnum(c);
    return c < 0xC2 || c > 0xF4;
}

std::string macroWithExtension(std::string name) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) name += ".mac";
    return name;
}

// The exact name, else the last (shortest) name the text begins.
bool macroFindBody(CStrList& macros, const std::string& name, std::string& body) {
    bool begun = false;
    for (int32_t n = 1; n <= macros.Number(); ++n) {
        const MacroLine line = macroParse(macros.StrItem(n));
        if (macroSameName(line.name, name)) {
            body = line.body;
            return true;
        }
        if (macroStartsWith(line.name, name)) {
            body = line.body;
            begun = true;
        }
    }
    return begun;
}

// The names of the prompt fields, each once (ignoring case), sorted; "$$" is no field.
std::vector<std::string> macroPrompts(const std::string& body) {
    TPtr<CStrList> names = new CStrList;
    for (size_t at = body.find('$'); at != std::string::npos;) {
        const size_t end = body.find('$', at + 1);
        if (end == std::string::npos) break;
        if (end > at + 1)
            names->StrInsert(body.substr(at + 1, end - at - 1).c_str(), atSortedUnique);
        at = body.find('$', end + 1);
    }
    std::vector<std::string> out;
    for (int32_t n = 1; n <= names->Number(); ++n) out.push_back(names->StrItem(n));
    return out;
}

// Every field replaced by the value of its name; the values are not searched for fields.
std::string macroFill(const std::string& body, const std::vector<MacroLine>& values) {
    std::string out;
    size_t at = 0;
    while (at < body.size()) {
        const size_t open = body.find('$', at);
        const size_t end = open == std::string::npos ? open : body.find('$', open + 1);
        if (end == std::string::npos) break;
        out += body.substr(at, open - at);
        const std::string name = body.substr(open + 1, end - open - 1);
        const auto value = std::find_if(values.begin(), values.end(), [&](const MacroLine& v) {
            return !name.empty() && macroSameName(v.name, name);
        });
        out += value == values.end() ? body.substr(open, end - open + 1) : value->body;
        at = end + 1;
    }
    return out + body.substr(std::min(at, body.size()));
}

// The entry's value, remembered for the next dialog.
std::string macroValue(CAcceptDialog& dialog, const char* name) {
    const std::unique_ptr<char[]> value = dialog.GetAcceptValue(name);
    return value ? value.get() : "";
}

// A prompt's value by its exact name: a lookup by name also finds names it is part of.
std::string macroPromptValue(CAcceptDialog& dialog, const std::string& name) {
    for (CItem* p = dialog.Entries()->HeadRaw(); p; p = p->NextRaw()) {
        const auto* entry = static_cast<CWDesc*>(p);
        if (entry->Name() != name) continue;
        if (dialog.GetAcceptValuePtr(name.c_str()) == entry->Value().c_str())
            return macroValue(dialog, name.c_str());
        return entry->Value();
    }
    return std::string();
}

// Asks the value of every prompt field and fills them in; after Cancel they stay as typed.
std::string macroAskValues(CReceiver* owner, const std::string& body) {
    const std::vector<std::string> names = macroPrompts(body);
    if (names.empty()) return body;
    TPtr<CAcceptDialog> dialog = new CAcceptDialog(owner);
    dialog->SetRecall(macroRecall);
    for (const std::string& name : names) dialog->SetEntry(name.c_str(), "", "A", 64, true);
    if (!dialog->Accept("Enter values")) return body;
    std::vector<MacroLine> values;
    for (const std::string& name : names) {
        values.push_back({name, macroPromptValue(*dialog, name).substr(0, macroValueSize)});
    }
    return macroFill(body, values);
}

// Key text into command bytes; false when the translator cannot read it.
bool macroTranslate(std::string& body) {
    CSystem* system = CSystem::GetInstance();
    TPtr<CTranslate> translator = system ? system->Translator() : TPtr<CTranslate>();
    if (!translator) return true;
    std::string probe = body;
    if (!CTranslate::EncodeKeys(probe)) return false;
    std::vector<char> buffer(body.size() + 100 + 1, '\0');
    std::memcpy(buffer.data(), body.c_str(), body.size());
    translator->TranslateString(buffer.data(), int16_t(std::min<size_t>(buffer.size(), INT16_MAX)));
    body = buffer.data();
    return true;
}

}  // namespace

void CEditor::initMacro() {
    macroFile_.clear();
    macros_ = new CStrList;
}

void CEditor::clearMacros() { initMacro(); }

// Replaces a line of the same name (removes it for an empty body), else inserts the line
// before the first shorter name.
void CEditor::addMacro(const char* name, const char* body) {
    if (!name || !*name || !body) return;
    if (!macros_) macros_ = new CStrList;
    const std::string line = std::string(1, macroDelimiter) + name + macroDelimiter + body;
    const size_t length = std::strlen(name);
    for (int32_t n = 1; n <= macros_->Number(); ++n) {
        const MacroLine old = macroParse(macros_->StrItem(n));
        if (macroSameName(old.name, name)) {
            macros_->GotoItem(n);
            if (*body) {
                macros_->StrReplace(line.c_str());
            } else {
                macros_->Remove(atAfter, true);
            }
            return;
        }
    }
    if (!*body) return;
    for (int32_t n = 1; n <= macros_->Number(); ++n) {
        if (macroParse(macros_->StrItem(n)).name.size() < length) {
            macros_->GotoItem(n);
            macros_->StrInsert(line.c_str(), atBefore);
            return;
        }
    }
    macros_->StrInsert(line.c_str(), atTail);
}

// The argument, taken from the input, is a library record or the name to offer in the dialog.
void CEditor::defineMacro() {
    const std::string argument = takeArgument();
    if (macroIsRecord(argument)) {
        const MacroLine line = macroParse(argument);
        addMacro(line.name.c_str(), line.body.c_str());
        return;
    }
    TPtr<CAcceptDialog> dialog = new CAcceptDialog(owner_);
    dialog->SetRecall(macroRecall);
    dialog->SetEntry("Name:", argument.c_str(), "A", 128, true);
    dialog->SetEntry("Body:", "", "A", 512, true);
    if (!dialog->Accept("Enter Macro Information")) return;
    addMacro(macroValue(*dialog, "Name").c_str(), macroValue(*dialog, "Body").c_str());
}

void CEditor::loadMacros() {
    if (!macros_) macros_ = new CStrList;
    std::string name = takeArgument();
    if (name.empty()) name = getFileName(true, "Read macro library from file", macroFilter);
    if (name.empty()) return;
    macroFile_ = macroWithExtension(name);
    CFile file(macroFile_.c_str());
    if (file.OpenInput()) {
        char line[kLongestLine + 1];
        while (file.ReadString(line, sizeof line)) {
            const MacroLine read = macroParse(line);
            if (!read.name.empty()) addMacro(read.name.c_str(), read.body.c_str());
        }
        file.Close();
    } else {
        SetError(file.Error());
    }
    // A copy of the library for debugging, only when asked for.
    if (CArgs::FArg('D')) macros_->Save("macrolist.txt");
    stateChanged_ = true;
}

void CEditor::saveMacros() {
    const std::string argument = takeArgument();
    if (!macros_) return;
    macroFile_.clear();
    std::string name = argument;
    if (name.empty()) name = getFileName(false, "Write macro library to file", macroFilter);
    if (name.empty()) return;
    name = macroWithExtension(name);
    macroFile_ = name;
    CFile file(name.c_str());
    if (file.Exists() && !verifyOverwrite(name.c_str())) return;
    if (!macros_->Save(name.c_str())) message("Write macro library", "Can't write " + name, 0);
}

void CEditor::execMacro() {
    std::string name = takeArgument();
    if (!macros_) macros_ = new CStrList;
    if (macros_->IsEmpty()) {
        message("Execute a macro", "No macros to execute", 0);
        return;
    }
    if (name.empty()) {
        TPtr<CAcceptDialog> dialog = new CAcceptDialog(owner_);
        dialog->SetRecall(macroRecall);
        dialog->SetEntry("Name:", "", "A", 32, true);
        if (!dialog->Accept("Enter Macro Name")) return;
        name = macroValue(*dialog, "Name");
    }
    std::string body;
    if (!macroFindBody(*macros_, name, body) || !macroTranslate(body)) return;
    body = macroAskValues(owner_, body);
    if (body.empty()) return;
    // Typed in insert mode; overwrite mode comes back once the macro has run.
    if (overwrite_) {
        overwrite_ = false;
        body += char(ED_OVERWRITE);
    }
    pending_->StrInsert(body.c_str(), atHead);
}

// Off: the command's own byte, recorded as it ran, is taken off again.
void CEditor::recordMacro() {
    if (!recording_) {
        recording_ = true;
        record_[0] = '\0';
        return;
    }
    recording_ = false;
    const size_t length = std::strlen(record_);
    if (length && uint8_t(record_[length - 1]) == ED_RECORDMACRO) record_[length - 1] = '\0';
}

void CEditor::playMacro() {
    if (recording_) {
        recording_ = false;
        const size_t length = std::strlen(record_);
        if (length && uint8_t(record_[length - 1]) == ED_PLAYMACRO) record_[length - 1] = '\0';
    }
    if (*record_) pending_->StrInsert(record_, atTail);
}

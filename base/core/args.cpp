/*
 * Turns a command line, given as one text or as an argument vector, into the shared tables that
 * the queries read. A parse clears the old state, then sorts each field into named parameter,
 * switch or positional argument; the vector form skips the named kind. The tables sit in one
 * static ArgState behind a lock that is not recursive, so public methods take it once through
 * held() and then call only the unlocked helpers. Switches and the numeric switch live outside it
 * as atomics, so a reader can see them half set during a parse. Destroying a CArgs object empties
 * the shared texts.
 */
#include "base/core/args.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "platform/os/file.h"

namespace {

// A command-line element longer than this is cut.
constexpr size_t kMaxElement = sizeString - 1;

// Everything below the lock is read and written only while it is held; the helpers of this file
// expect their caller to hold it.
struct ArgState {
    std::mutex lock;
    int32_t parentSignature = 0;
    int16_t argc = 0;
    std::string parms;
    bool hasParms = false;
    std::string slots[CArgs::maxArgs];
    bool slotSet[CArgs::maxArgs] = {};
    CArgs::aNamedParm names[CArgs::maxNamed];
    // Last, so that the instance goes while the state it frees is still there.
    TPtr<CArgs> theArgs;
};

ArgState& state() {
    static ArgState s;
    return s;
}

void cut(std::string& text) {
    if (text.size() > kMaxElement) text.resize(kMaxElement);
}

// One leading and one trailing double quote go.
void dropQuotes(std::string& text) {
    if (!text.empty() && text.front() == '"') text.erase(0, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
}

// "-" starts a switch; so does "/", unless another "/" follows: that is an absolute path.
bool isSwitch(const std::string& field) {
    if (field.empty()) return false;
    if (field[0] == '-') return true;
    // "/v" is a switch, while "/usr/bin/app" is not, because a second slash follows.
    return field[0] == '/' && field.find('/', 1) == std::string::npos;
}

int32_t toLong(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    // Values outside 32 bits are clamped instead of wrapped: "3000000000" gives 2147483647.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

void reset() {
    ArgState& s = state();
    s.parentSignature = 0;
    s.argc = 0;
    CArgs::SetIArg(0);
    for (char c = 'A'; c <= 'Z'; ++c) CArgs::ClrFArg(c);
    s.parms.clear();
    s.hasParms = false;
    for (int16_t i = 0; i < CArgs::maxArgs; ++i) {
        s.slots[i].clear();
        s.slotSet[i] = false;
    }
    for (CArgs::aNamedParm& entry : s.names) entry.Clear();
}

// The text after "-" or "/": a number sets the numeric switch, else each letter its switch.
void takeSwitch(std::string text) {
    CapStr(text.data());
    // "-12" sets the numeric switch to 12, but "-a1" sets only switch A: the digit has no switch
    // bit, so SetFArg does nothing for it.
    if (IsNumber(text.c_str())) {
        CArgs::SetIArg(toLong(text.c_str()));
        return;
    }
    for (char c : text) CArgs::SetFArg(c);
}

// False when the table of positional arguments is full: the parse ends there.
bool takePositional(const std::string& text) {
    ArgState& s = state();
    // A 17th positional argument is refused, and since the callers then stop, any switches or
    // named parameters after it are not read either.
    if (s.argc >= CArgs::maxArgs) return false;
    s.slots[s.argc] = text;
    s.slotSet[s.argc] = true;
    ++s.argc;
    return true;
}

CArgs::aNamedParm* findName(const char* name) {
    for (CArgs::aNamedParm& entry : state().names) {
        // Entries fill from the front and are cleared only all together in reset, so the first
        // free one ends the search. Freeing a single entry would hide those behind it.
        if (entry.AtEnd()) return nullptr;
        if (entry.Match(name)) return &entry;
    }
    return nullptr;
}

bool addName(const char* name) {
    for (CArgs::aNamedParm& entry : state().names) {
        if (entry.Match(name)) return false;
        if (entry.AtEnd()) {
            entry.SetName(name);
            return true;
        }
    }
    // This runs with the lock held, so nothing the log does here may call a CArgs query that takes
    // the lock.
    SysLog::Log('X', "%s: %s", "named parameter table filled", name);
    return false;
}

bool setValue(const char* name, const char* value) {
    CArgs::aNamedParm* entry = findName(name);
    if (!entry) return false;
    entry->SetValue(value);
    return true;
}

// The entry's value, the default stored first when it has none; null for a name not there.
const char* valueOr(const char* name, const char* dflt) {
    CArgs::aNamedParm* entry = findName(name);
    if (!entry) return nullptr;
    // The default is stored, not just returned, so the first one given stays: after
    // addVName("port"), asking with "80" and then with "90" gives "80" both times.
    if (!entry->GetValue()) entry->SetValue(dflt);
    return entry->GetValue();
}

// The pointer leads into the shared state, so callers copy the text before they release the lock
// or start a new parse.
const char* argText(int16_t n) {
    const ArgState& s = state();
    if (n == -1) return s.hasParms ? s.parms.c_str() : nullptr;
    // The flag is tested as well as the count because the destructor clears the slots but leaves
    // argc as it was.
    if (n < 0 || n >= s.argc || !s.slotSet[n]) return nullptr;
    return s.slots[n].c_str();
}

// name=value: the value ends at a second "=" outside double quotes.
void takeNamed(const std::string& field) {
    // takeField looks for "=" from the second character on, this search from the first: "=a=b"
    // therefore arrives here with an empty name and is dropped below.
    const size_t eq = field.find('=');
    const std::string name = Trimmed(std::string_view(field).substr(0, eq));
    std::string_view rest = std::string_view(field).substr(eq + 1);
    bool quoted = false;
    size_t end = 0;
    for (; end < rest.size(); ++end) {
        if (rest[end] == '"')
            quoted = !quoted;
        else if (rest[end] == '=' && !quoted)
            break;
    }
    rest = rest.substr(0, end);
    // The closing quote may already be gone: dropQuotes turns name="a b" into name="a b, and
    // removing the opening quote here leaves a b. The quote still counted in the loop above, so
    // a="b=c" keeps the whole value b=c, while a=b=c without quotes gives b.
    if (!rest.empty() && rest.front() == '"') rest.remove_prefix(1);
    if (name.empty()) return;
    // A repeated name is not added again, but setValue still overwrites its value, so the last one
    // given counts. With a full table the value is dropped too.
    addName(name.c_str());
    setValue(name.c_str(), Trimmed(rest).c_str());
}

// One blank-separated field of a command line text; false ends the parse.
bool takeField(std::string field) {
    // A quoted field is never a switch.
    const bool quoted = field[0] == '"';
    dropQuotes(field);
    cut(field);
    // This test comes before the switch test, so "-x=1" becomes a parameter named "-x" and not
    // switch X.
    if (field.find('=', 1) != std::string::npos) {
        takeNamed(field);
        return true;
    }
    if (!quoted && isSwitch(field)) {
        takeSwitch(field.substr(1));
        return true;
    }
    // A field of just two quotes is empty by now but still takes a slot, which keeps the arguments
    // after it in their positions.
    return takePositional(field);
}

// Fields are split at blanks outside double quotes; the quotes stay in the field.
void parseText(std::string_view text) {
    reset();
    ArgState& s = state();
    s.parms = Trimmed(text);
    s.hasParms = true;
    const std::string line = s.parms;
    size_t i = 0;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        std::string field;
        bool quoted = false;
        // A quote only toggles the state, so blanks inside it belong to the field; a quote left
        // open takes in the rest of the line.
        for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
            if (line[i] == '"') quoted = !quoted;
            field += line[i];
        }
        if (!takeField(std::move(field))) break;
    }
}

void parseVector(int32_t argc, const char* const* argv) {
    reset();
    ArgState& s = state();
    s.hasParms = true;
    for (int32_t i = 0; i < argc; ++i) {
        // A null vector or a null element counts as an empty text: it adds only a blank to parms
        // and takes no slot.
        std::string element = argv && argv[i] ? argv[i] : "";
        cut(element);
        element = Trimmed(element);
        // The joined text keeps the quotes, and a blank follows every element, the last included:
        // "app" and "-v" give "app -v ".
        s.parms += element;
        s.parms += ' ';
        // Quotes go before the switch test here, so unlike in parseText a quoted "-v" is still a
        // switch.
        dropQuotes(element);
        if (isSwitch(element)) {
            takeSwitch(Trimmed(std::string_view(element).substr(1)));
        } else if (!element.empty() && !takePositional(element)) {
            break;
        }
    }
}

// The process's own command line: the elements joined by blanks, an element holding a blank
// (or an empty one) in double quotes.
std::string ownCommandLine() {
    os::File file;
    std::string raw;
    if (file.Open("/proc/self/cmdline", os::OpenMode::Input)) {
        char buffer[4096];
        uint32_t done = 0;
        while (file.Read(buffer, sizeof buffer, done) && done > 0) raw.append(buffer, done);
        file.Close();
    }
    std::string line;
    size_t begin = 0;
    while (begin < raw.size()) {
        // The system ends each element with a zero byte, so two in a row mark an empty element.
        // The elements app, a b and an empty one become app "a b" "", which parseText splits back
        // into the same three.
        size_t end = raw.find('\0', begin);
        if (end == std::string::npos) end = raw.size();
        const std::string_view element = std::string_view(raw).substr(begin, end - begin);
        bool blank = element.empty();
        for (char c : element) blank = blank || IsBlank(c);
        if (!line.empty()) line += ' ';
        if (blank) line += '"';
        line += element;
        if (blank) line += '"';
        begin = end + 1;
    }
    return line;
}

// The caller must keep the result in a variable; as a temporary it would unlock at the end of the
// statement.
std::unique_lock<std::mutex> held() { return std::unique_lock<std::mutex>(state().lock); }

}  // namespace

void CArgs::aNamedParm::SetName(const char* name) {
    TL_ASSERT_AS(!StrEmpty(name), "!StrEmpty(_name)");
    name_ = name;
    hasName_ = true;
}

void CArgs::aNamedParm::SetValue(const char* value) {
    value_ = value ? value : "";
    hasValue_ = true;
}

bool CArgs::aNamedParm::Match(const char* name) const {
    return hasName_ && name && EqualNoCase(name_.c_str(), name);
}

void CArgs::aNamedParm::Clear() {
    name_.clear();
    value_.clear();
    hasName_ = false;
    hasValue_ = false;
}

CArgs::CArgs() { SetTypeCode(kType); }

CArgs::CArgs(const char* commandLine) {
    SetTypeCode(kType);
    // The text is fetched before the lock is taken, so no other thread waits on the file read.
    const std::string text = commandLine ? std::string(commandLine) : ownCommandLine();
    const auto hold = held();
    parseText(text);
}

CArgs::CArgs(int32_t argc, const char* const* argv) {
    SetTypeCode(kType);
    const auto hold = held();
    parseVector(argc, argv);
}

// The texts go; the counts and switches stay as they were.
CArgs::~CArgs() {
    const auto hold = held();
    ArgState& s = state();
    for (int16_t i = 0; i < maxArgs; ++i) {
        s.slots[i].clear();
        s.slotSet[i] = false;
    }
    s.parms.clear();
    s.hasParms = false;
}

bool CArgs::CreateInstance(const char* commandLine) {
    const std::string text = commandLine ? std::string(commandLine) : ownCommandLine();
    const auto hold = held();
    ArgState& s = state();
    if (s.theArgs) return false;
    // The private constructor takes no lock, which is what allows it to run here while the lock is
    // held.
    s.theArgs = new CArgs;
    parseText(text);
    return true;
}

bool CArgs::CreateInstance(int32_t argc, const char* const* argv) {
    const auto hold = held();
    ArgState& s = state();
    if (s.theArgs) return false;
    s.theArgs = new CArgs;
    parseVector(argc, argv);
    return true;
}

CArgs* CArgs::GetInstance() {
    const auto hold = held();
    return state().theArgs.Ptr();
}

// The instance goes outside the lock: its destructor takes it.
void CArgs::DeleteInstance() {
    // Declared before hold and so destroyed after it. In the other order the CArgs destructor
    // could run with the lock still held and block on it forever.
    TPtr<CArgs> gone;
    const auto hold = held();
    gone = std::move(state().theArgs);
}

int16_t CArgs::Number() {
    const auto hold = held();
    // The program's path is not counted, so the result is -1 when the parse found no positional
    // argument at all.
    return int16_t(state().argc - 1);
}

std::string CArgs::Arg(int16_t n) {
    const auto hold = held();
    const char* text = argText(n);
    return text ? text : "";
}

void CArgs::SetArg(int16_t n, const char* text) {
    if (n < 0 || n >= maxArgs) return;
    const auto hold = held();
    ArgState& s = state();
    s.slots[n] = text ? text : "";
    s.slotSet[n] = true;
}

bool CArgs::FArg(char letter) {
    const uint32_t bit = SwitchBit(letter);
    // A character without a switch has bit 0 and always answers false.
    return bit && (Flags() & bit);
}

void CArgs::SetFArg(char letter) { myFlags.fetch_or(SwitchBit(letter), std::memory_order_relaxed); }

void CArgs::ClrFArg(char letter) {
    myFlags.fetch_and(~SwitchBit(letter), std::memory_order_relaxed);
}

std::string CArgs::VArg(const char* name, const char* dflt) {
    TL_ASSERT_AS(name, "_name");
    const auto hold = held();
    const char* value = valueOr(name, dflt);
    return value ? value : "";
}

bool CArgs::VArg(const char* name, char* value, uint16_t size, const char* dflt) {
    TL_ASSERT_AS(!StrEmpty(name), "!StrEmpty(_name)");
    TL_ASSERT_AS(value, "_value");
    // Emptied before the lookup, so the caller has a valid text even when the answer is false.
    // With size 0 nothing is written, and the result only tells whether the name is there.
    if (size > 0) value[0] = '\0';
    const auto hold = held();
    const char* found = valueOr(name, dflt);
    if (!found) return false;
    if (size > 0) {
        std::strncpy(value, found, size - 1);
        // strncpy adds no terminator when it fills its count: with size 4, "abcdef" is stored as
        // "abc" and this zero.
        value[size - 1] = '\0';
    }
    return true;
}

bool CArgs::addVName(const char* name) {
    const auto hold = held();
    return addName(name);
}

bool CArgs::setVVal(const char* name, const char* value) {
    const auto hold = held();
    return setValue(name, value);
}

std::optional<std::string> CArgs::getVVal(const char* name) {
    const auto hold = held();
    const aNamedParm* entry = findName(name);
    // Unlike VArg, this stores nothing, so a name without a value stays open for a later default.
    if (!entry || !entry->GetValue()) return std::nullopt;
    return std::string(entry->GetValue());
}

bool CArgs::NewArgs(int32_t argc, const char* const* argv) {
    const auto hold = held();
    parseVector(argc, argv);
    return true;
}

bool CArgs::NewArgs(const char* tail) {
    const auto hold = held();
    const char* program = argText(0);
    // The path is copied into a new text because parseText clears the slot that program points
    // into. The quotes keep a path with blanks in one piece and stop one such as "/app" from being
    // read as a switch; without a program they leave an empty argument 0, so the tail still starts
    // at 1.
    std::string text(1, '"');
    text += program ? program : "";
    text += "\" ";
    if (tail) text += tail;
    parseText(text);
    return true;
}

int32_t CArgs::ParentSignature() {
    const auto hold = held();
    return state().parentSignature;
}

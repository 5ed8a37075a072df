// The fixed vocabulary of the language, entered into every runtime at construction: reserved words,
// single-character symbols, the scalar types and their classes, the standard constants and the
// standard procedures with the methods the scalar types offer.
#include <cstring>

#include "base/core/strings.h"
#include "language/compiler/opcodes.h"
#include "language/runtime/zintrel.h"

namespace {

// kReserved must have exactly kReservedWords of these. A shorter list would still compile and end
// in null words, which enterStdSym cannot measure or copy.
struct aWord {
    const char* word;
    symbol code;
};

// Ascending ignoring case: the lookup is a binary search.
constexpr aWord kReserved[kReservedWords] = {
    {"and", symAnd},
    {"begin", symBegin},
    {"con", symCon},
    {"continue", symContinue},
    {"continueif", symContinueIf},
    {"do", symDo},
    {"elif", symElif},
    {"else", symElse},
    {"end", symEnd},
    {"endif", symEndIf},
    {"endloop", symEndLoop},
    {"endmodule", symEndModule},
    {"endproc", symEndProc},
    {"endwhile", symEndWhile},
    {"exit", symExit},
    {"exitif", symExitIf},
    {"final", symFinal},
    {"glb", symGlb},
    {"if", symIf},
    {"is", symIs},
    {"loop", symLoop},
    {"mod", symMod},
    {"module", symModule},
    {"nil", symNil},
    {"not", symNot},
    {"or", symOr},
    {"proc", symProc},
    {"repeat", symRepeat},
    {"return", symReturn},
    {"then", symThen},
    {"until", symUntil},
    {"valid", symValid},
    {"var", symVar},
    {"while", symWhile},
};

struct aChar {
    char c;
    symbol code;
};

// The order is free here, since each character indexes the table directly. The type characters
// have no entry, and neither have two-character symbols such as ":=".
constexpr aChar kChars[] = {
    {'&', symAnd},       {'(', symLparen}, {')', symRparen}, {'*', symTimes},  {'+', symPlus},
    {',', symComma},     {'-', symMinus},  {'.', symPeriod}, {'/', symSlash},  {':', symIs},
    {';', symSemicolon}, {'<', symLss},    {'=', symEql},    {'>', symGtr},    {'[', symLbrack},
    {']', symRbrack},    {'{', symLbrace}, {'|', symOr},     {'}', symRbrace}, {'~', symTilde},
};

// The scalar types, in the order of their indexes 1 to 4.
constexpr const char* kScalars[] = {"?", "#", "%", "$"};

// A standard procedure: its symbol (the name, then a comma and a type character per parameter), its
// code and the type character of its result (0: none). method is the result character of the method
// that the class of the first parameter gets (0: no method); the method's text is the symbol
// without the first parameter.
struct aStdProc {
    // Each parameter must be exactly one comma and one character: enterStdProcs reads the
    // character after each comma and cuts two characters to form the method's text.
    const char* symbol;
    uint16_t code;
    char result;
    char method;
};

// The integer group also makes the method string,# of string,#,#: the class gets the methods of its
// procedures and no others.
constexpr aStdProc kIntegerProcs[] = {
    {"string,?", 0x4000, '$', '$'},   {"abs,#", 0x4001, '#', '#'}, {"char,#", 0x4002, '$', '$'},
    {"dec,#", 0x4003, '#', '#'},      {"inc,#", 0x4004, '#', '#'}, {"max,#,#", 0x4005, '#', '#'},
    {"min,#,#", 0x4006, '#', '#'},    {"odd,#", 0x4007, '?', '?'}, {"random,#,#", 0x4008, '#', '#'},
    {"string,#,#", 0x4009, '$', '$'},
};

// The same name may stand in several groups, as abs and string do: the parameter characters make
// the symbols differ, "abs,#" from "abs,%". The first parameter of every entry here is real, so
// all methods go to the class "%".
constexpr aStdProc kRealProcs[] = {
    {"abs,%", 0x4020, '%', '%'},     {"acos,%", 0x4021, '%', '%'},    {"asin,%", 0x4022, '%', '%'},
    {"atan,%", 0x4023, '%', '%'},    {"atan2,%,%", 0x4024, '%', '%'}, {"cos,%", 0x4025, '%', '%'},
    {"cosh,%", 0x4026, '%', '%'},    {"exp,%", 0x4027, '%', '%'},     {"log,%", 0x4028, '%', '%'},
    {"power,%,%", 0x4029, '%', '%'}, {"sin,%", 0x402A, '%', '%'},     {"sinh,%", 0x402B, '%', '%'},
    {"sqr,%", 0x402C, '%', '%'},     {"sqrt,%", 0x402D, '%', '%'},    {"tan,%", 0x402E, '%', '%'},
    {"tanh,%", 0x402F, '%', '%'},    {"ceiling,%", 0x4030, '#', '#'}, {"floor,%", 0x4031, '#', '#'},
    {"string,%", 0x4032, '$', '$'},
};

// The character tests answer booleans as procedures and integers as methods.
constexpr aStdProc kStringProcs[] = {
    {"after,$,$", 0x4040, '$', '$'},   {"before,$,$", 0x4041, '$', '$'},
    {"boolean,$", 0x4042, '?', '?'},   {"copy,$,#,#", 0x4043, '$', '$'},
    {"decodeXML,$", 0x4050, '$', '$'}, {"delete,$,#,#", 0x4044, '$', '$'},
    {"encodeXML,$", 0x4051, '$', '$'}, {"insert,$,$,#", 0x4045, '$', '$'},
    {"integer,$", 0x4046, '#', '#'},   {"isalnum,$,#", 0x4052, '?', '#'},
    {"isalpha,$,#", 0x4053, '?', '#'}, {"iscntrl,$,#", 0x4054, '?', '#'},
    {"isdigit,$,#", 0x4055, '?', '#'}, {"islower,$,#", 0x4056, '?', '#'},
    {"isprint,$,#", 0x4057, '?', '#'}, {"ispunct,$,#", 0x4058, '?', '#'},
    {"isspace,$,#", 0x4059, '?', '#'}, {"isupper,$,#", 0x405A, '?', '#'},
    {"isempty,$", 0x405B, '?', '?'},   {"length,$", 0x4047, '#', '#'},
    {"locase,$", 0x4048, '$', '$'},    {"ord,$,#", 0x4049, '#', '#'},
    {"pack,$", 0x404A, '$', '$'},      {"pad,$,#", 0x404B, '$', '$'},
    {"pos,$,$,#", 0x404C, '#', '#'},   {"real,$", 0x404D, '%', '%'},
    {"trim,$,#", 0x404E, '$', '$'},    {"upcase,$", 0x404F, '$', '$'},
};

// An entry without parameters, such as date, must keep method at 0, because the receiver's class
// is read from behind the first comma. alert and beep have result 0 and so become procedures; the
// others are functions.
constexpr aStdProc kSystemProcs[] = {
    {"alert,$", 0x4080, 0, 0},
    {"beep,#", 0x4081, 0, 0},
    {"catFileName,$,$,$", 0x4082, '$', 0},
    {"changeDirectory,$", 0x4083, '?', '?'},
    {"changeDisk,$", 0x4084, '?', '?'},
    {"currentDirectory", 0x4085, '$', 0},
    {"cutExtension,$", 0x4086, '$', '$'},
    {"cutPath,$", 0x4087, '$', '$'},
    {"date", 0x4088, '$', 0},
    {"extension,$", 0x4089, '$', '$'},
    {"fileExists,$", 0x408A, '?', '?'},
    {"format,$,$", 0x408B, '$', 0},
    {"format,$,#", 0x408C, '$', 0},
    {"getEnvironmentVariable,$", 0x408D, '$', '$'},
    {"GMT", 0x408E, '$', 0},
    {"log,$", 0x408F, '?', '?'},
    {"makeDirectory,$", 0x4090, '?', '?'},
    {"makeKey,$,$,$", 0x4091, '$', 0},
    {"mouseX", 0x4092, '#', 0},
    {"mouseY", 0x4093, '#', 0},
    {"path,$", 0x4094, '$', '$'},
    {"removeFile,$", 0x4095, '?', '?'},
    {"renameFile,$,$", 0x4096, '?', 0},
    {"setEnvironmentVariable,$,$", 0x4097, '?', 0},
    {"sleep,#", 0x4098, '#', 0},
    {"time", 0x4099, '$', 0},
    {"ticks", 0x409A, '#', 0},
    {"uniqueID", 0x409B, '$', 0},
};

// Gives 1 for "?", 2 for "#", 3 for "%" and 4 for "$". A result of 0 in the tables matches none of
// them and yields 0, which stdProc takes as having no result.
int16_t scalarIndex(char c) {
    for (int16_t i = 0; i < 4; ++i) {
        if (kScalars[i][0] == c) return int16_t(i + 1);
    }
    return 0;
}

}  // namespace

// The position matters as much as the word: ReservedWord searches this table by halves, so words
// have to be entered in ascending order.
void CZintrel::enterStdSym(uint16_t entry, const char* word, symbol code) {
    TL_ASSERT_AS(entry < kReservedWords, "iWord < norw");
    TL_ASSERT_AS(std::strlen(word) <= size_t(kMaxWord), "strlen(name) <= al");
    std::strcpy(reservedWords[entry], word);
    reservedCodes[entry] = code;
}

void CZintrel::enterStdSymbols() {
    for (uint16_t i = 0; i < kReservedWords; ++i)
        enterStdSym(i, kReserved[i].word, kReserved[i].code);
    // The cast keeps the index from going negative where char is signed.
    for (const aChar& entry : kChars) charCodes[uint8_t(entry.c)] = entry.code;
    for (const char* scalar : kScalars) {
        // For "#" the record reads |TYP|#|||#. The types are entered in the order of kScalars, the
        // same order from which scalarIndex derives its numbers.
        types->TypInsert(new CRecord(("|TYP|" + std::string(scalar) + "|||" + scalar).c_str()));
    }
    // enterStdProcs looks these classes up to attach methods, so this method has to run before it.
    for (const char* scalar : kScalars) classes->AddClass(scalar, "", 0);
}

// A binary search in which a match moves both bounds, so that they end two apart; a miss leaves
// them one apart. "FINAL" meets word 16 at once, giving hi 15 and lo 17, and its code is returned.
// "foo" ends with hi 16 and lo 17 and is an identifier.
symbol CZintrel::ReservedWord(const char* id) const {
    int lo = 0;
    int hi = kReservedWords - 1;
    int mid = 0;
    do {
        mid = (lo + hi) / 2;
        const int order = CompareNoCase(id, reservedWords[mid]);
        if (order <= 0) hi = mid - 1;
        if (order >= 0) lo = mid + 1;
    } while (hi >= lo);
    return hi < lo - 1 ? symbol(reservedCodes[mid]) : symIdent;
}

// Characters beyond ASCII give symNul without a look at the table. The conversion to unsigned
// comes first, so a negative char counts as 128 or more.
symbol CZintrel::CharCode(char c) const {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 128 ? symbol(charCodes[byte]) : symNul;
}

// A code outside the table gives an empty string, so a caller can print the result for any byte.
const char* CZintrel::Mnemonic(uint8_t op) { return op < opCount ? kOpInfo[op].mnemonic : ""; }

// Numbering starts at 1, which leaves 0 free to report failure; callers must test for it before
// using the entry. Both limits are checked before symbolCount grows, so a refused name takes no
// slot.
int16_t CZintrel::newSymbol(const char* name) {
    if (std::strlen(name) > size_t(kMaxWord)) {
        error("<%s> library symbol name too long", name);
        return 0;
    }
    if (symbolCount + 1 >= kMaxSymbols) {
        error("Library has too many symbols");
        return 0;
    }
    anIdent& entry = SymbolEntry(++symbolCount);
    // The slot may have been used before, as stdStr gives one back on an error and enterStdProcs
    // starts again from 0; old fields must not show through.
    entry = anIdent();
    std::strcpy(entry.name, name);
    return symbolCount;
}

int16_t CZintrel::stdCnst(const char* name, int32_t value, int16_t type, int16_t level) {
    const int16_t at = newSymbol(name);
    if (at == 0) return 0;
    anIdent& entry = SymbolEntry(at);
    entry.typ = type;
    entry.knd = objCon;
    entry.lvl = level;
    entry.val = value;
    entry.size = 4;
    return at;
}

// The symbol is entered first with value 0 and completed here. For a string type, a numeric text
// is a character code: "65" gives val 65 and size 1. Other text goes to stringConstants and val
// holds its negated position, so the sign tells the two forms apart.
int16_t CZintrel::stdStr(const char* name, const char* text, int16_t type, int16_t level) {
    const int16_t at = stdCnst(name, 0, type, level);
    if (at == 0) return 0;
    anIdent& entry = SymbolEntry(at);
    if (type == typStr && IsNumber(text)) {
        const int32_t value = StrToLong(text);
        if (value >= 256) {
            error("Character constant larger than 255");
            // Withdraws the symbol that stdCnst has just entered.
            --symbolCount;
            return 0;
        }
        entry.val = value;
        entry.size = 1;
        return at;
    }
    std::string value = text;
    TL_ASSERT_AS(value.size() < sizeString, "strlen((const Pchar)val)<size_t(sizeString)");
    // Quotes around the text are not part of the value: "abc" in quotes is stored as abc with size
    // 4, counting the final zero. A lone quote gives the empty string, and the inner test keeps
    // pop_back from running on it.
    if (!value.empty() && value[0] == '"') {
        value.erase(0, 1);
        if (!value.empty()) value.pop_back();
    }
    stringConstants->StrInsert(value.c_str(), atAfter);
    entry.val = -stringConstants->Where();
    entry.size = int16_t(value.size() + 1);
    return at;
}

// Leaves the new symbol in lastStdProc_, where the stdParm calls that follow find it; a failed
// entry leaves 0 there and they do nothing. The symbol's index is also its row in paramTypes,
// hence the bound by kParamRows.
int16_t CZintrel::stdProc(const char* name, int32_t code, int16_t type) {
    lastStdProc_ = newSymbol(name);
    if (lastStdProc_ == 0) return 0;
    TL_ASSERT_AS(lastStdProc_ < kParamRows, "row < 256");
    anIdent& entry = SymbolEntry(lastStdProc_);
    entry.sid = int16_t(code);
    entry.typ = type;
    entry.knd = type ? objFnc : objPrc;
    entry.lvl = 0;
    // Low holds the row in paramTypes and High the number of parameters, which stdParm counts up
    // from 0.
    entry.SetLowHigh(lastStdProc_, 0);
    return lastStdProc_;
}

// Must follow the stdProc call it belongs to, once per parameter from left to right. For
// "copy,$,#,#" three calls store 4, 2 and 2 in columns 0 to 2 and leave High at 3. Once
// kParamColumns types are stored, a further one is ignored.
void CZintrel::stdParm(int16_t type) {
    if (lastStdProc_ == 0) return;
    anIdent& entry = SymbolEntry(lastStdProc_);
    const int16_t count = entry.High();
    if (count >= kParamColumns) return;
    paramTypes[lastStdProc_][count] = type;
    entry.SetLowHigh(lastStdProc_, int16_t(count + 1));
}

void CZintrel::enterStdProcs() {
    // Numbering starts afresh, so the constants and standard procedures take the first indexes,
    // and the procedures stay within the rows of paramTypes.
    symbolCount = 0;
    stdCnst("false", 0, typBool, -1);
    stdCnst("no", 0, typBool, -1);
    stdCnst("true", 1, typBool, -1);
    stdCnst("yes", 1, typBool, -1);
    stdCnst("maxNr", 0x7FFFFFFF, typInt, -1);
    struct aGroup {
        const aStdProc* procs;
        size_t count;
    };
    const aGroup groups[] = {
        {kIntegerProcs, std::size(kIntegerProcs)},
        {kRealProcs, std::size(kRealProcs)},
        {kStringProcs, std::size(kStringProcs)},
        {kSystemProcs, std::size(kSystemProcs)},
    };
    for (const aGroup& group : groups) {
        for (size_t i = 0; i < group.count; ++i) {
            const aStdProc& proc = group.procs[i];
            stdProc(proc.symbol, proc.code, scalarIndex(proc.result));
            // Stops at each comma in turn and reads the character behind it. A symbol without a
            // comma, such as time, gets no parameters.
            for (const char* p = std::strchr(proc.symbol, ','); p; p = std::strchr(p + 1, ',')) {
                stdParm(scalarIndex(p[1]));
            }
        }
        for (size_t i = 0; i < group.count; ++i) {
            const aStdProc& proc = group.procs[i];
            if (!proc.method) continue;
            const char* receiver = std::strchr(proc.symbol, ',') + 1;
            // AddMethod below names no class: it adds to the one found here, so the lookup is
            // repeated for each procedure.
            if (!classes->FindClass(std::string(1, *receiver).c_str())) {
                error("Did not construct base classes properly");
                break;
            }
            std::string text = proc.symbol;
            // Removes the receiver from the parameters: "copy,$,#,#" becomes "copy,#,#" and
            // "abs,#" becomes "abs". The method keeps the procedure's code, while its result type
            // comes from the method field.
            text.erase(text.find(','), 2);
            classes->AddMethod(text.c_str(), std::string(1, proc.method).c_str(), proc.code, false);
        }
    }
}

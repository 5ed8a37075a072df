// The standard procedures (csys): four groups, integer, real, string and system. Operands lie
// on the stack in order, the first deepest; a procedure leaves its result in the first
// operand's cell and pops the others, one without operands pushes its result. Texts are built
// straight into counted buffers of their own size, never in fixed buffers.
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/config/fileset.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "language/runtime/interpreter.h"
#include "language/runtime/operand.h"
#include "language/runtime/zintrel.h"
#include "platform/gui/msgbox.h"
#include "platform/os/syscalls.h"
#include "window/system/events/helpers.h"

namespace {

// Rule A (copy, delete): 1-based, negative from the end, 0 selects nothing (-1).
int64_t indexA(int64_t p, int64_t length) {
    // With length 5, position 2 gives index 1 and -1 gives 4. Position -7 gives -2, which the
    // callers must reject like the -1 for 0.
    if (p > 0) return p - 1;
    if (p < 0) return length + p;
    return -1;
}

// Rule B (insert, ord, pos, the character tests): never below 0.
int64_t indexB(int64_t p, int64_t length) {
    // With length 5, position 3 gives index 2, -1 gives 3 (rule A gives 4), and both 0 and -9 give
    // 0. There is no upper bound here, so callers check the index against the length themselves.
    const int64_t index = (p > 0 ? p : p < 0 ? length + p : 0) - 1;
    return index < 0 ? 0 : index;
}

bool conversionOf(char c, bool text) {
    // The integer conversions listed all take an argument of int size, which is what Format
    // passes. Length letters such as the l of "%ld" are not accepted for that reason.
    return text ? c == 's' : std::strchr("diouxXc", c) != nullptr;
}

// The one conversion of a format, or npos when the format is not of the accepted shape.
size_t conversionAt(const std::string& format, bool text) {
    // Formats come from scripts and reach snprintf with exactly one argument, so a shape that
    // would read a second one must be refused. "%5.2d%%" passes; "%d %d" and "%*d" give npos. So
    // does a format with no conversion at all.
    size_t found = std::string::npos;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        if (found != std::string::npos) return std::string::npos;
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ #0", format[j])) ++j;
        // The first pass takes the width, the second a precision, if a dot follows. Each may have
        // three digits at most, which limits the padding a script can ask for to 999.
        for (int part = 0; part < 2; ++part) {
            if (part == 1) {
                if (j >= format.size() || format[j] != '.') break;
                ++j;
            }
            const size_t digits = j;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
            if (j - digits > 3) return std::string::npos;
        }
        if (j >= format.size() || !conversionOf(format[j], text)) return std::string::npos;
        found = i;
        i = j;
    }
    return found;
}

// The format must have passed conversionAt for the type of value. The first snprintf only
// measures, the second writes; the extra byte is for its final null and is cut off again.
template <typename T>
std::string formatted(const char* format, T value) {
    const int size = std::snprintf(nullptr, 0, format, value);
    if (size < 0) return format;
    std::string out(size_t(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, value);
    out.resize(size_t(size));
    return out;
}

// A text of the characters of the first operand, for a procedure to change in place: the
// operand's own buffer, taken over, when the operand holds the only reference on it and the
// buffer holds nothing past them, otherwise a copy. Either way result holds it.
char* ownText(aVar* first, std::string_view text, aVar& result) {
    if (first->OwnsStr() && first->StrLength() == text.size()) {
        result.typ = tStr;
        result.val = first->val;
        // The buffer now belongs to result. Were first still marked as holding it, stringIn would
        // release it along with the operand.
        first->typ = tUnknown;
        first->val = 0;
    } else {
        result.SetStr(text.data(), text.size());
    }
    return reinterpret_cast<char*>(result.val);
}

}  // namespace

std::string zintraop::Format(const char* format, const char* text) {
    // A format that is not accepted comes back as it is, without an error, and a null one as an
    // empty text. So "100%%" keeps both percent signs, while "%s%%" with "5" gives "5%".
    if (!format || conversionAt(format, true) == std::string::npos) return format ? format : "";
    return formatted(format, text);
}

std::string zintraop::Format(const char* format, int32_t number) {
    if (!format || conversionAt(format, false) == std::string::npos) return format ? format : "";
    return formatted(format, number);
}

void anInterpreter::csys(int32_t code) {
    // The low five bits choose the procedure and the next three the group: code 71 is group 2,
    // index 7, the length of a string. Five bits reach 31, more than any group has, so each group
    // checks its index.
    const int32_t index = code & 0x1F;
    switch ((code >> 5) & 7) {
        case 0: integerIn(index); break;
        case 1: realIn(index); break;
        case 2: stringIn(index); break;
        case 4: misc(index); break;
        default: error(zeSysGroup, "System call subfunction code not recognized");
    }
}

void anInterpreter::integerIn(int32_t index) {
    static const char kWhat[] = "an integer procedure";
    if (index < 0 || index > 9)
        error(zeIntProc, "Integer system function %d not recognized", index);
    const bool two = index == 5 || index == 6 || index == 8 || index == 9;
    // The depth of the stack is checked before any cell below the top is addressed. After the
    // second operand is popped, first is the top cell, and the result goes there.
    need(two ? 2 : 1);
    aVar* first = two ? sp_ - 1 : sp_;
    // The work is done in 64 bits, so negating or stepping a 32-bit operand cannot overflow. The
    // casts then wrap: 2147483647 plus 1 becomes -2147483648.
    const int64_t a = intOf(first, kWhat);
    const int64_t b = two ? intOf(sp_, kWhat) : 0;
    if (two) popCell();
    switch (index) {
        case 0: first->SetStr(a ? "True" : "False"); break;
        case 1: first->SetInt(int32_t(uint32_t(a < 0 ? -a : a))); break;
        case 2: {
            // Only the low byte counts: 321 (0x141) gives "A". A low byte of 0 gives an empty
            // text.
            const char text[2] = {char(a & 0xFF), '\0'};
            first->SetStr(text);
            break;
        }
        case 3: first->SetInt(int32_t(uint32_t(a - 1))); break;
        case 4: first->SetInt(int32_t(uint32_t(a + 1))); break;
        case 5: first->SetInt(int32_t(a > b ? a : b)); break;
        case 6: first->SetInt(int32_t(a < b ? a : b)); break;
        case 7: first->SetBool(a & 1); break;
        // The end is excluded: 3 and 6 give 3, 4 or 5. The test for b <= a also keeps the
        // remainder from dividing by zero.
        case 8:
            // An empty or reversed range has no number in it but its start.
            first->SetInt(b <= a ? int32_t(a) : int32_t(a + std::rand() % (b - a)));
            break;
        default: {
            // The limit on the width bounds what is written to text. A negative width pads on the
            // right, as printf does: 42 with 5 gives "   42", with -5 "42   ".
            const int64_t width = b > 1023 ? 1023 : b < -1023 ? -1023 : b;
            char text[sizeString + 16];
            std::snprintf(text, sizeof text, "%*ld", int(width), long(a));
            first->SetStr(text);
        }
    }
}

void anInterpreter::realIn(int32_t index) {
    static const char kWhat[] = "a real procedure";
    if (index < 0 || index > 18) error(zeRealProc, "Real system function %d not recognized", index);
    // Indexes 4 and 9 are the arc tangent of a quotient and the power. The deeper operand is x, so
    // 2 then 3 gives 2 to the power 3, which is 8.
    const bool two = index == 4 || index == 9;
    need(two ? 2 : 1);
    aVar* first = two ? sp_ - 1 : sp_;
    const double x = realOf(first, kWhat);
    const double y = two ? realOf(sp_, kWhat) : 0.0;
    if (two) popCell();
    double r = 0.0;
    // Arguments outside a function's domain are not checked here: the square root of -1 passes a
    // NaN on to SetReal.
    switch (index) {
        case 0: r = std::fabs(x); break;
        case 1: r = std::acos(x); break;
        case 2: r = std::asin(x); break;
        case 3: r = std::atan(x); break;
        case 4: r = std::atan2(x, y); break;
        case 5: r = std::cos(x); break;
        case 6: r = std::cosh(x); break;
        case 7: r = std::exp(x); break;
        case 8: r = std::log(x); break;
        case 9: r = std::pow(x, y); break;
        case 10: r = std::sin(x); break;
        case 11: r = std::sinh(x); break;
        case 12: r = x * x; break;
        case 13: r = std::sqrt(x); break;
        case 14: r = std::tan(x); break;
        case 15: r = std::tanh(x); break;
        // The last three do not give a real, so they store their own result and return before
        // SetReal. Rounding up takes 2.1 to 3 and -2.1 to -2.
        case 16: first->SetInt(zintraop::ToInt32(std::ceil(x))); return;
        case 17: first->SetInt(zintraop::ToInt32(x)); return;
        default: first->SetStr(zintraop::RealText(x).c_str()); return;
    }
    first->SetReal(r);
}

void anInterpreter::stringIn(int32_t index) {
    static const char kWhat[] = "a string procedure";
    // Operands of each procedure: s first, then texts (t) or integers (#).
    static constexpr std::string_view kOperands[28] = {
        "t", "t", "", "##", "##", "t#", "",  "",  "",  "#", "",  "#", "t#", "",
        "#", "",  "", "",   "#",  "#",  "#", "#", "#", "#", "#", "#", "#",  ""};
    // This must come before kOperands is read, which has 28 rows, and it relies on error not
    // returning.
    if (index < 0 || index > 27)
        error(zeStrProc, "String system function %d not recognized", index);
    const std::string_view kinds = kOperands[index];
    // The string s is not in the table, hence the 1: "##" makes three operands, with first two
    // cells below the top.
    const int32_t count = 1 + int32_t(kinds.size());
    need(count);
    aVar* first = sp_ - (count - 1);
    const char* s = strOf(first, kWhat);
    const char* t = nullptr;
    int64_t n[2] = {0, 0};
    // Integers are numbered apart from the texts: in a "t#" row the number is the third operand
    // but lands in n[0].
    for (int32_t i = 1, ints = 0; i < count; ++i) {
        if (kinds[i - 1] == 't') {
            t = strOf(first + i, kWhat);
        } else {
            n[ints++] = intOf(first + i, kWhat);
        }
    }
    // Both views point into the operands' buffers, so no operand may be released before the result
    // is built. The pointers s and t still tell a missing string from an empty one, which the
    // views cannot.
    const std::string_view text = s ? s : "";
    const std::string_view other = t ? t : "";
    const int64_t length = int64_t(text.size());
    // The result goes into first once the other operands are gone.
    aVar result;
    switch (index) {
        case 0:
        case 1: {
            result.typ = tStr;  // empty operands give a missing string
            if (text.empty() || other.empty()) break;
            // The first occurrence splits the text: "key=value" and "=" give "value" for index 0
            // and "key" for index 1. The separator itself is in neither part.
            const size_t at = text.find(other);
            const std::string_view part = at == std::string_view::npos ? std::string_view()
                                          : index == 0 ? text.substr(at + other.size())
                                                       : text.substr(0, at);
            result.SetStr(part.data(), part.size());
            break;
        }
        case 2:
            // Case is ignored. Every other text, "1" and a missing string included, is false.
            result.SetBool(EqualNoCase(text, "TRUE") || EqualNoCase(text, "YES") ||
                           EqualNoCase(text, "ON"));
            break;
        case 3: {
            const int64_t from = indexA(n[0], length);
            // A count past the end is clipped: "abcdef" from 2 for 3 gives "bcd", and from -2 for
            // 5 gives "ef". A start outside the text or a count below 1 gives an empty text.
            const int64_t to = std::min(length, from + n[1]);
            if (from >= 0 && from < to) {
                result.SetStr(s + from, size_t(to - from));
            } else {
                result.SetStr("", 0);
            }
            break;
        }
        case 4: {
            const int64_t at = indexA(n[0], length);
            // Unlike copy, this is all or nothing: a range that runs past the end leaves the text
            // whole. "abcdef" from 3 for 2 gives "abef", while from 6 for 2 nothing is cut.
            const bool cut = length > 0 && at >= 0 && n[1] > 0 && at + n[1] <= length;
            const size_t kept = size_t(cut ? at : length);
            const size_t gone = size_t(cut ? n[1] : 0);
            char* out = result.MakeStr(size_t(length) - gone);
            std::memcpy(out, text.data(), kept);
            std::memcpy(out + kept, text.data() + kept + gone, size_t(length) - kept - gone);
            break;
        }
        case 5: {
            // A result of sizeString characters is already too long, since the final null needs a
            // place as well.
            if (length + int64_t(other.size()) >= int64_t(sizeString)) {
                error(zeInsertSize,
                      "insert: resulting string size exceeds maximum string length (%d)",
                      int(sizeString));
            }
            // A position past the end appends. "X" put into "abc" at 2 gives "aXbc", and at 0
            // "Xabc".
            const size_t at = size_t(std::min(indexB(n[0], length), length));
            char* out = result.MakeStr(text.size() + other.size());
            std::memcpy(out, text.data(), at);
            std::memcpy(out + at, other.data(), other.size());
            std::memcpy(out + at + other.size(), text.data() + at, text.size() - at);
            break;
        }
        case 6: result.SetInt(s ? StrToLong(s) : 0); break;
        case 7: result.SetInt(int32_t(length)); break;
        case 8:
        case 15:
        case 10: {
            char* changed = ownText(first, text, result);
            if (index == 8) LwrStr(changed);
            if (index == 15) CapStr(changed);
            if (index == 10) SqueezeWS(changed);
            // These helpers see only characters up to the null and do not know the counted buffer.
            // Squeezing can shorten the text, so the count is taken anew, or it would cover
            // characters past the end.
            aTextBuffer::Of(result.val)->length = std::strlen(changed);
            break;
        }
        case 9: {
            int64_t at = indexB(n[0], length);
            // A position past the end falls back to the first character; an empty text gives 0.
            // The unsigned cast keeps bytes from 0x80 up in the range 128 to 255.
            if (at >= length) at = 0;
            result.SetInt(length ? static_cast<unsigned char>(text[size_t(at)]) : 0);
            break;
        }
        case 11: {
            const int64_t width = std::max<int64_t>(0, std::min<int64_t>(n[0], sizeString - 1));
            // The text is cut only to sizeString - 1, never to the width asked for: "ab" with 5
            // gets three blanks, "abcdef" with 5 stays as it is.
            const size_t kept = std::min(text.size(), size_t(sizeString - 1));
            const size_t padded = std::max(kept, size_t(width));
            char* out = result.MakeStr(padded);
            std::memcpy(out, text.data(), kept);
            std::memset(out + kept, ' ', padded - kept);
            break;
        }
        case 12: {
            int64_t at = indexB(n[0], length);
            // A start past the end moves back to the last character. If either string is missing,
            // the answer is this start index and no search is made.
            if (at > length - 1) at = std::max<int64_t>(0, length - 1);
            if (!s || !t) {
                result.SetInt(int32_t(at));
                break;
            }
            const size_t found = text.find(other, size_t(at));
            // The answer counts from the start of the search, not of the text: "c" in "abcabc"
            // from position 4 starts at index 3, is found at 5 and gives 2. Not found is -1.
            result.SetInt(found == std::string_view::npos ? -1 : int32_t(int64_t(found) - at));
            break;
        }
        case 13: result.SetReal(s ? StrToDouble(s) : 0.0); break;
        case 14: {
            char* trimmed = ownText(first, text, result);
            // 0 trims the start and 2 the end; any other number trims both. The length is renewed
            // afterwards because the text may have become shorter.
            Trim(trimmed, n[0] == 0 ? weStart : n[0] == 2 ? weEnd : weBoth);
            aTextBuffer::Of(result.val)->length = std::strlen(trimmed);
            break;
        }
        case 16:
        case 17: {
            const std::string coded = index == 17 ? EncodedXML(text) : DecodedXML(text);
            result.SetStr(coded.data(), coded.size());
            break;
        }
        case 27: result.SetBool(text.empty()); break;
        default: {
            // Indexes 18 to 26 land here, and the order of tests must follow them: 18 is isalnum,
            // 26 isupper. The character goes in as unsigned because these functions are not
            // defined for negative values other than EOF. A position past the end is false.
            const int64_t at = indexB(n[0], length);
            if (!s || at >= length) {
                result.SetBool(false);
                break;
            }
            const int c = static_cast<unsigned char>(text[size_t(at)]);
            int (*const tests[])(int) = {isalnum, isalpha, iscntrl, isdigit, islower,
                                         isprint, ispunct, isspace, isupper};
            result.SetBool(tests[index - 18](c) != 0);
        }
    }
    // Only now may the operands go, as the result was built from their characters. The value is
    // then moved into first, and result is emptied so that its destructor does not release what
    // the stack holds.
    for (; sp_ > first; --sp_) sp_->Release();
    first->Release();
    first->typ = result.typ;
    first->val = result.val;
    result.typ = tUnknown;
    result.val = 0;
}

void anInterpreter::misc(int32_t index) {
    static const char kWhat[] = "a system procedure";
    // Operands: t a text, # an integer; "-" none (the result is pushed).
    static const char* const kOperands[28] = {
        "t", "#", "ttt", "t",   "t", "-", "t", "t", "-",  "t",  "t", "tt", "t#", "t",
        "-", "t", "t",   "ttt", "-", "-", "t", "t", "tt", "tt", "#", "-",  "-",  "-"};
    if (index < 0 || index > 27) error(zeMiscProc, "Misc system function %d not recognized", index);
    const char* kinds = kOperands[index];
    const bool none = kinds[0] == '-';
    const int32_t count = none ? 0 : int32_t(std::strlen(kinds));
    if (none) {
        push();
    } else {
        need(count);
    }
    // Without operands, first is the cell just above sp_, which the ++sp_ at the end brings onto
    // the stack. With operands it is the deepest of them.
    aVar* first = none ? sp_ + 1 : sp_ - (count - 1);
    const char* t[3] = {nullptr, nullptr, nullptr};
    int64_t number = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (kinds[i] == 't') {
            // Texts are filed by operand position and a missing string stays null, so each case
            // below decides what null means. No row has more than one integer, so a single number
            // is enough.
            t[i] = strOf(first + i, kWhat);
        } else {
            number = intOf(first + i, kWhat);
        }
    }
    aVar result;
    // File procedures answer whether they did it and leave the failure code in lastCode.
    auto fileResult = [&](bool done) {
        // errno is read before anything else is called, since a later call could change it.
        lastCode = done ? 0 : uint32_t(errno);
        result.SetBool(done);
    };
    char buffer[sizeString];
    switch (index) {
        case 0: gui::MessageBox(0, t[0] ? t[0] : "", "", gui::MB_OK); break;
        case 1: gui::MessageBeep(uint32_t(number)); break;
        case 2: {
            const std::string name = t[1] ? t[1] : "";
            const std::string path = t[0] ? t[0] : "";
            // Room for the three parts and four bytes more for separators and the final null.
            // CatName joins in place, starting from the name already copied in.
            std::string joined(name.size() + path.size() + (t[2] ? std::strlen(t[2]) : 0) + 4,
                               '\0');
            std::memcpy(joined.data(), name.data(), name.size());
            const bool made =
                joined.size() < INT16_MAX &&
                CatName(path.c_str(), joined.data(), t[2] ? t[2] : "", int16_t(joined.size()));
            result.SetStr(made ? joined.c_str() : name.c_str());
            break;
        }
        case 3: fileResult(t[0] && CFileOps::ChangeDir(t[0])); break;
        case 4: fileResult(t[0] && ChangeDisk(t[0])); break;
        case 5: result.SetStr(CFileOps::CurrentDir().c_str()); break;
        case 6: result.SetStr(CFileOps::CutExtension(t[0] ? t[0] : "").c_str()); break;
        case 7: result.SetStr(CFileOps::CutFilePath(t[0] ? t[0] : "").c_str()); break;
        case 8:
            GetDate(buffer, sizeString);
            result.SetStr(buffer);
            break;
        case 9: result.SetStr(CFileOps::GetExtension(t[0] ? t[0] : "").c_str()); break;
        case 10: fileResult(t[0] && CFileOps::FileExists(t[0])); break;
        case 11:
            // This stands as a missing string when the format or the text is missing or empty.
            result.typ = tStr;
            if (t[0] && *t[0] && t[1] && *t[1]) result.SetStr(zintraop::Format(t[0], t[1]).c_str());
            break;
        case 12:
            result.typ = tStr;
            if (t[0] && *t[0]) result.SetStr(zintraop::Format(t[0], int32_t(number)).c_str());
            break;
        case 13: {
            const char* value = t[0] ? os::sys.getenv(t[0]) : nullptr;
            // A variable that is not set gives an empty text, so a script cannot tell it from one
            // set to nothing.
            result.SetStr(value ? value : "");
            break;
        }
        case 14:
            GetGMT(buffer, sizeString);
            result.SetStr(buffer);
            break;
        case 15:
            runtime_->WriteString('X', t[0] ? t[0] : "");
            result.SetBool(true);
            break;
        case 16: fileResult(t[0] && CFileOps::MakeDir(t[0])); break;
        case 17: {
            // A key is a book's key: it must fit the buffer a book keeps one in.
            const std::string key = MakeKey(t[0] ? t[0] : "", t[1] ? t[1] : "", t[2] ? t[2] : "");
            if (key.size() >= size_t(sizeString)) {
                error(zeMakeKeySize,
                      "makeKey: resulting key size exceeds maximum string length (%d)",
                      int(sizeString));
            }
            result.SetStr(key.data(), key.size());
            break;
        }
        case 18:
        case 19: {
            // Each call asks for the position afresh, so an X and a Y fetched one after the other
            // can belong to different moments.
            TPtr<CPoint> at = System::GetMousePos();
            result.SetInt(at ? (index == 18 ? at->X() : at->Y()) : 0);
            break;
        }
        case 20: result.SetStr(CFileOps::GetFilePath(t[0] ? t[0] : "").c_str()); break;
        case 21:
        case 22: {
            TPtr<CFileOps> ops = new CFileOps;
            const bool given = t[0] && (index == 21 || t[1]);
            const bool done =
                given && (index == 21 ? ops->RemoveFile(t[0]) : ops->RenameFile(t[0], t[1]));
            result.SetBool(done);
            // The code comes from the CFileOps object here, not from errno as in fileResult. A
            // missing name gives false with code 0, for nothing was tried.
            lastCode = done ? 0 : given ? ops->Error() : 0;
            break;
        }
        // An existing variable is overwritten, and an empty name is refused. This one leaves
        // lastCode as it was.
        case 23: result.SetBool(t[0] && t[1] && *t[0] && os::sys.setenv(t[0], t[1], 1) == 0); break;
        case 24:
            // A negative time sleeps for 0, yet the result is the number as it was passed.
            Sleep(number > 0 ? uint32_t(number) : 0);
            result.SetInt(int32_t(number));
            break;
        case 25:
            GetTime(buffer, sizeString);
            result.SetStr(buffer);
            break;
        // Only 32 bits of the tick count are kept, so a large count can come out negative.
        case 26: result.SetInt(int32_t(GetTicks())); break;
        default:
            GetID(buffer, sizeString);
            result.SetStr(buffer);
            break;
    }
    while (sp_ >= first && sp_ > frame_->fr) popCell();
    // alert and beep have no result.
    if (index <= 1) return;
    // All operands were popped above, first included, so this step makes first the top cell again
    // for the result.
    ++sp_;
    first->typ = result.typ;
    first->val = result.val;
    result.typ = tUnknown;
    result.val = 0;
}

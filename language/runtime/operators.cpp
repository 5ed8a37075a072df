// The operators of opi, opr and ops. A two-operand operator leaves its result in the left
// operand's cell and pops the right one; a one-operand operator works on the top cell. Every
// operand's type is checked before anything changes, so a refused operation leaves the stack
// as it was.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "base/core/strings.h"
#include "language/runtime/interpreter.h"
#include "language/runtime/operand.h"
#include "language/runtime/zintrel.h"

namespace {

bool twoOperands(int32_t code) {
    return (code >= 2 && code <= 6) || (code >= 8 && code <= 15) || code == 17 || code == 18;
}

bool compare(int32_t code, int order) {
    switch (code) {
        case 10: return order == 0;
        case 11: return order != 0;
        case 12: return order < 0;
        case 13: return order <= 0;
        case 14: return order > 0;
        default: return order >= 0;
    }
}

// Two's-complement arithmetic without undefined behaviour.
int32_t wrap(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

// The decimal text of value, written backwards so that it ends at end; answers its start.
char* decimal(int64_t value, char* end) {
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    do {
        *--end = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--end = '-';
    return end;
}

}  // namespace

int32_t zintraop::ToInt32(double value) {
    const double whole = std::floor(value);
    if (!(whole > -9.2e18 && whole < 9.2e18)) return 0;
    return int32_t(uint32_t(uint64_t(int64_t(whole))));
}

std::string zintraop::RealText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%G", value);
    return text;
}

int32_t anInterpreter::intOf(const aVar* cell, const char* what) {
    if (cell->typ != tInt && cell->typ != tBool) wrongType(what);
    return cell->Int();
}

double anInterpreter::realOf(const aVar* cell, const char* what) {
    if (cell->typ != tReal) wrongType(what);
    return cell->Real();
}

const char* anInterpreter::strOf(const aVar* cell, const char* what) {
    if (cell->typ != tStr && cell->typ != tUnknown) wrongType(what);
    return cell->typ == tStr ? reinterpret_cast<const char*>(cell->val) : nullptr;
}

void anInterpreter::operate(int32_t code) {
    static const char kWhat[] = "opi";
    if (code < 1 || code > 23) error(zeIntOp, "Operate instruction not recognized");
    if (twoOperands(code)) {
        need(2);
        aVar* left = sp_ - 1;
        aVar* right = sp_;
        // Objects compare by identity.
        if ((code == 10 || code == 11) &&
            (left->typ == tUnknown || left->IsObject() || left->typ == tCom || right->IsObject())) {
            const bool same = left->val == right->val;
            left->Release();
            right->Release();
            --sp_;
            left->SetBool(code == 10 ? same : !same);
            return;
        }
        const int64_t a = intOf(left, kWhat);
        const int64_t b = intOf(right, kWhat);
        int32_t result = 0;
        switch (code) {
            case 2: result = wrap(a + b); break;
            case 3: result = wrap(a - b); break;
            case 4: result = wrap(a * b); break;
            case 5:
                if (b == 0) error(zeDivide, "Attempt to divide by zero");
                result = wrap(a / b);
                break;
            case 6:
                if (b == 0) error(zeModulo, "Attempt to modulate by zero");
                result = wrap(a % b);
                break;
            case 8: result = int32_t(a & b); break;
            case 9: result = int32_t(a | b); break;
            case 17: result = a != 0 && b != 0; break;
            case 18: result = a != 0 || b != 0; break;
            default: left->typ = tBool; result = compare(code, a < b ? -1 : a > b ? 1 : 0);
        }
        left->val = uint32_t(result);
        right->typ = tUnknown;
        right->val = 0;
        --sp_;
        return;
    }
    need(1);
    const int64_t value = intOf(sp_, kWhat);
    switch (code) {
        case 1: sp_->val = uint32_t(wrap(-value)); break;
        case 7: sp_->val = uint32_t(~int32_t(value)); break;
        case 16: sp_->val = value == 0 ? 1 : 0; break;
        case 19: sp_->SetBool(value != 0); break;
        case 20: sp_->typ = tInt; break;
        case 21: sp_->SetStr(value ? "True" : "False"); break;
        case 22: {
            char digits[24];
            char* const end = digits + sizeof digits;
            const char* start = decimal(value, end);
            sp_->SetStr(start, size_t(end - start));
            break;
        }
        case 23: sp_->SetReal(double(value)); break;
        default: error(zeIntOp, "Operate instruction not recognized");
    }
}

void anInterpreter::operater(int32_t code) {
    static const char kWhat[] = "opr";
    const bool binary = (code >= 2 && code <= 5) || (code >= 10 && code <= 15);
    if (!binary && code != 1 && code != 19 && code != 20 && code != 22) {
        error(zeRealOp, "Real operate instruction not recognized");
    }
    if (binary) {
        need(2);
        aVar* left = sp_ - 1;
        const double a = realOf(left, kWhat);
        const double b = realOf(sp_, kWhat);
        if (code == 5 && b == 0.0) error(zeRealDivide, "Attempted division by zero");
        sp_->Release();
        --sp_;
        switch (code) {
            case 2: left->SetReal(a + b); break;
            case 3: left->SetReal(a - b); break;
            case 4: left->SetReal(a * b); break;
            case 5: left->SetReal(a / b); break;
            default:
                left->SetBool(compare(code, a < b    ? -1
                                            : a > b  ? 1
                                            : a == b ? 0
                                                     : 2) &&
                              !std::isnan(a) && !std::isnan(b));
        }
        return;
    }
    need(1);
    const double value = realOf(sp_, kWhat);
    switch (code) {
        case 1: sp_->SetReal(-value); break;
        case 19: sp_->SetBool(value != 0.0); break;
        case 20: sp_->SetInt(zintraop::ToInt32(value)); break;
        default: sp_->SetStr(zintraop::RealText(value).c_str()); break;
    }
}

// The right operand is added to the left one's text. When the next instruction stores the
// result into the cell the left operand was loaded from (s := s + t), the cell gives up its
// reference first, so that a text held by nothing else grows in place. A shared left text
// before a right one that nothing else holds ("item" + i) goes in front of the right one in
// its buffer when there is room, so the join allocates nothing.
void anInterpreter::join(aVar* left, size_t length) {
    if (left->typ != tStr) left->Release();
    if (aVar* target = storeTarget(); target && target->typ == tStr && target->val == left->val) {
        target->Release();
        target->typ = tStr;
    }
    const size_t head = left->StrLength();
    if (length && !left->OwnsStr() && sp_->OwnsStr() &&
        aTextBuffer::Of(sp_->val)->room >= head + length) {
        aTextBuffer* right = aTextBuffer::Of(sp_->val);
        std::memmove(right->Chars() + head, right->Chars(), length + 1);
        std::memcpy(right->Chars(), left->Str(), head);
        right->length = head + length;
        left->Release();
        left->typ = tStr;
        left->val = sp_->val;
        sp_->typ = tUnknown;
        sp_->val = 0;
        return;
    }
    left->AppendStr(sp_->Str(), length);
}

// The cell the next instruction stores into when it is a sto (into a variable or a parameter
// of the running procedure or of one it is nested in) or a stg, outside the debug and
// validation hooks; null otherwise, and for any cell sto itself would refuse.
aVar* anInterpreter::storeTarget() {
    if (watched_ || pc_ >= frame_->end) return nullptr;
    const anIR next = anIR::Decode(*pc_);
    if (next.op == opStg) {
        if (next.a < 0 || next.a > kMaxInlineText || pc_ + InlineWords(next.a) >= frame_->end) {
            return nullptr;
        }
        char name[kMaxInlineText + 1];
        UnpackText(pc_ + 1, next.a, name);
        name[next.a] = '\0';
        return runtime_->Global(name);
    }
    if (next.op != opSto) return nullptr;
    if (next.lvl >= kLevelOuterParam) {
        const int target = (frame_->lvl + next.lvl + 1) % 256;
        aFrame* f = frame_;
        while (f && f->lvl != target) f = f->stLnk;
        aFrame* caller = f ? f->dnLnk : nullptr;
        if (!caller || next.a > 0 || caller->sp + next.a <= caller->fr) return nullptr;
        return caller->sp + next.a;
    }
    const int target = frame_->lvl - next.lvl;
    aFrame* f = frame_;
    while (f && f->lvl != target) f = f->stLnk;
    if (!f || !f->fp || next.a < 0 || next.a >= f->dtaSz) return nullptr;
    return f->fp + next.a;
}

void anInterpreter::operates(int32_t code) {
    static const char kWhat[] = "ops";
    const bool binary = code == 2 || code == 3 || (code >= 10 && code <= 15);
    if (!binary && code != 19 && code != 20 && code != 23) {
        error(zeStrOp, "String operate instruction not recognized");
    }
    if (binary) {
        need(2);
        aVar* left = sp_ - 1;
        const char* a = strOf(left, kWhat);
        const char* b = strOf(sp_, kWhat);
        if (code == 2) {
            join(left, b ? sp_->StrLength() : 0);
        } else if (code == 3) {
            const std::string_view whole = a ? a : "";
            const size_t at = b && *b ? whole.find(b) : std::string_view::npos;
            if (at != std::string_view::npos) {
                const size_t cut = std::strlen(b);
                aVar rest;
                char* out = rest.MakeStr(whole.size() - cut);
                std::memcpy(out, a, at);
                std::memcpy(out + at, a + at + cut, whole.size() - at - cut);
                left->Release();
                left->typ = rest.typ;
                left->val = rest.val;
                rest.typ = tUnknown;
                rest.val = 0;
            }
        } else {
            left->SetBool(a && b && compare(code, std::strcmp(a, b)));
        }
        sp_->Release();
        --sp_;
        return;
    }
    need(1);
    const char* text = strOf(sp_, kWhat);
    switch (code) {
        case 19:
            sp_->SetBool(text && (EqualNoCase(text, "true") || EqualNoCase(text, "ok")));
            break;
        case 20: sp_->SetInt(text ? StrToLong(text) : 0); break;
        default: sp_->SetReal(text ? StrToDouble(text) : 0.0); break;
    }
}

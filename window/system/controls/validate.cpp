#include "window/system/controls/validate.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The formatted value fits the field's 1024-byte work area.
constexpr size_t maxValue = 1023;

// The one string conversion of a format: where it starts and ends, and how it pads and cuts.
struct Conversion {
    size_t begin = 0;
    size_t end = 0;
    bool left = false;
    size_t width = 0;
    std::optional<size_t> precision;
};

// Reads up to four digits at pos; a larger number than maxValue makes the format unusable.
bool readNumber(const std::string& format, size_t& pos, size_t& value) {
    value = 0;
    size_t start = pos;
    while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
        if (pos - start == 4) return false;
        value = value * 10 + size_t(format[pos++] - '0');
    }
    return value <= maxValue;
}

// Parses "%[-][width][.precision]s" at pos (just past the '%').
std::optional<Conversion> readConversion(const std::string& format, size_t pos) {
    Conversion c;
    c.begin = pos - 1;
    while (pos < format.size() && format[pos] == '-') {
        c.left = true;
        ++pos;
    }
    if (!readNumber(format, pos, c.width)) return std::nullopt;
    if (pos < format.size() && format[pos] == '.') {
        size_t precision = 0;
        if (!readNumber(format, ++pos, precision)) return std::nullopt;
        c.precision = precision;
    }
    if (pos >= format.size() || format[pos] != 's') return std::nullopt;
    c.end = pos + 1;
    return c;
}

// The format's single string conversion; none when it has another conversion, or more or
// fewer than one.
std::optional<Conversion> onlyConversion(const std::string& format) {
    std::optional<Conversion> found;
    for (size_t pos = 0; pos < format.size(); ++pos) {
        if (format[pos] != '%') continue;
        if (pos + 1 < format.size() && format[pos + 1] == '%') {
            ++pos;
            continue;
        }
        if (found) return std::nullopt;
        found = readConversion(format, pos + 1);
        if (!found) return std::nullopt;
        pos = found->end - 1;
    }
    return found;
}

// Literal text of the format with "%%" read as one percent sign.
void appendLiteral(std::string& out, const std::string& format, size_t from, size_t to) {
    for (size_t pos = from; pos < to; ++pos) {
        out += format[pos];
        if (format[pos] == '%') ++pos;
    }
}

std::string convert(const Conversion& c, const std::string& text) {
    std::string shown = text.substr(0, c.precision.value_or(text.size()));
    if (shown.size() >= c.width) return shown;
    std::string pad(c.width - shown.size(), ' ');
    return c.left ? shown + pad : pad + shown;
}

}  // namespace

CValidate::CValidate(const char* format) {
    if (format) format_ = format;
}

bool CValidate::IsValid(char c) {
    if (data_.size() >= maxData) return false;
    data_ += c;
    return true;
}

std::string CValidate::formatted() const {
    std::optional<Conversion> c = onlyConversion(format_);
    if (!c) return data_;
    std::string out;
    appendLiteral(out, format_, 0, c->begin);
    out += convert(*c, data_);
    appendLiteral(out, format_, c->end, format_.size());
    if (out.size() > maxValue) out.resize(maxValue);
    return out;
}

void CValidate::Value(char* buffer, int16_t size) {
    if (!buffer || size <= 0) return;
    std::memset(buffer, 0, size_t(size));
    if (data_.empty()) return;
    std::string value = format_.empty() ? data_ : formatted();
    std::memcpy(buffer, value.data(), std::min(value.size(), size_t(size - 1)));
}

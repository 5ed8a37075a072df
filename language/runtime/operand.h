// Conversions that the operators and the standard procedures share (internal to the runtime).
#pragma once
#include <cstdint>
#include <string>

namespace zintraop {

// The largest integer not above the value, taken into 32 bits; 0 for what has none (NaN, the
// infinities, values beyond 64 bits).
int32_t ToInt32(double value);
// The text "%G" gives.
std::string RealText(double value);
// The text of a script's format applied to one argument: the format must hold exactly one
// conversion of the argument's kind ("%s" for a text, one of "diouxXc" for an integer), with
// flags, a width and a precision of at most three digits each, besides any "%%". Anything else
// (no conversion, two, "%n", "*", a conversion of the other kind) gives the format unchanged.
std::string Format(const char* format, const char* text);
std::string Format(const char* format, int32_t number);

}  // namespace zintraop

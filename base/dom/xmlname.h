// The one rule for the names of elements, attributes and instructions: a name holds the
// characters that the document loader (expat) takes in names, and nothing else, so that no
// node is made or saved that a saved document could not load again.
//
// ASCII: letters, '_' and ':' start a name; digits, '.' and '-' may follow. Above ASCII:
// the characters of the Basic Multilingual Plane that XML 1.0 gave to names, as expat applies
// them; none beyond that plane.
// Internal to the DOM: node creation and the saver call it; not part of base/tamsel.h.
#pragma once
#include <cstddef>
#include <string_view>

namespace xmlname {

// The bytes of the character at the start of text when a name may hold it there (first: as
// the name's first character), else 0. ':' answers 0: its place is the caller's rule.
size_t CharLength(std::string_view text, bool first);

// A name without a colon: not empty, and every character one that a name may hold there.
bool NCName(std::string_view name);
// A name that a namespace-aware loader takes: a name without a colon, or a prefix, one ':' and
// a local name, each a name without a colon.
bool QName(std::string_view name);
// A processing instruction's target: a name without a colon, other than "xml" in any case
// (reserved for the declaration).
bool Target(std::string_view name);

}  // namespace xmlname

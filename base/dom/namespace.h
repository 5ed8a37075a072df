// CNamespace: namespace URIs with their prefixes, one line per namespace: a record delimited
// by the byte 0xFF, field 1 the URI and field 2 the prefix (empty for none), lines in sorted
// order without duplicates. A new list knows the XML namespace with the prefix "xml".
#pragma once
#include <string>

#include "base/core/strlist.h"

class CNamespace : public CStrList {
    TL_TYPE(Namespace, CStrList)
public:
    CNamespace();

    // False for an empty URI. A known URI takes the new prefix only with the replace flag.
    virtual bool AddNamespace(const char* prefix, const char* namespaceURI, bool replace);
    // Empty when the argument is empty or nothing matches.
    virtual std::string GetNamespaceURI(const char* prefix);
    virtual std::string GetPrefix(const char* namespaceURI);

private:
    // The line whose field holds the text exactly; the cursor goes there.
    bool findField(int16_t field, const char* text);
};

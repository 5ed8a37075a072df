// CDeZintra: turns a compiled module file into a readable listing: name and base, imports,
// exported procedures and variables, the procedure table, the debug names and the disassembly
// of every procedure, with the source line beside each line instruction when the source is
// given. A damaged file gives no listing.
#pragma once

class CDeZintra {
public:
    CDeZintra() = default;

    // codeFile: the compiled module (required). listFile: where the listing goes, empty for
    // "kivs/zintra.lst". sourceFile: the module's source, empty for none. True when a listing
    // was written; false, with the reason logged under 'D', for a file that cannot be read as
    // a compiled module.
    bool DeZintraer(const char* codeFile, const char* listFile, const char* sourceFile);
};

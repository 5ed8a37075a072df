// CFileList: the entries of a directory, or of its whole tree, as file records (paths.h) whose
// field 1 holds the entry's full path, and the names among them that pass a mask.
//
// A mask is written in the users' wildcard language: parts separated by "," are accepted,
// parts after "-" rejected ("+" starts another accepted part); "*" stands for any run of
// characters, "?" for one, "\" makes the next character literal. "*.kiv,-test*" accepts the
// names ending in .kiv except those beginning with test. A mask beginning with "=" is a regular
// expression. Names and masks compare in lower case.
//
// A listing never changes the current directory (threads share it), and a recursive listing
// never enters a symbolic link to a directory: no loops, no escape from the tree.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/core/paths.h"
#include "base/core/regx.h"
#include "base/core/strlist.h"

class CRecord;

class CFileList : public CAtom {
    TL_TYPE(FileList, CAtom)
public:
    CFileList();

    // Replaces the listing by the entries of the kind in the directory (an empty one, or one
    // beginning with "*", is the current directory); with recurse, those of every directory
    // below it too, directory by directory, breadth first. A directory that cannot be read
    // adds nothing.
    void GetFileNames(const char* directory, bool recurse, FileType kind);

    // False, with the sets as they were, for a mask that ends in a lone "\" or is too long.
    bool SetMask(const char* mask);
    // The name without its directory passes the accept set and not the reject set.
    bool MaskName(const char* name);
    // Sets the mask, then tests the whole name, directory included, against the accept set.
    bool TestName(const char* name, const char* mask);

    // The full path of the first (next) entry that passes the mask; the listing's cursor stays
    // on it. False, with an empty buffer, when there is none or it does not fit.
    bool GetFirstName(char* buffer, int16_t size);
    bool GetNextName(char* buffer, int16_t size);
    // The same as texts; empty at the end.
    std::string GetFirstName();
    std::string GetNextName();
    // The file record of the entry last handed out.
    void GetFileInfo(TPtr<CRecord> record);

    TPtr<CStrList> Listing() const { return listing_; }
    // The entries listed, before any mask.
    bool Empty() const { return listing_->IsEmpty(); }
    int32_t Number() const { return listing_->Number(); }

    // The listing's lines.
    bool Load(const char* name) override;
    bool Save(const char* name) override;

private:
    // Appends the entries of one directory to the list; the paths of its subdirectories that
    // are not symbolic links go to subdirectories.
    void listDirectory(const std::string& directory, FileType kind, CStrList& list,
                       std::vector<std::string>* subdirectories);
    // From the cursor line on (the line after it when next), the first entry that passes.
    bool findPassing(bool next, std::string& path);

    TPtr<CStrList> listing_;
    TPtr<CRegX> accept_;
    TPtr<CRegX> reject_;
};

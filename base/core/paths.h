// Path and file-name helpers: taking names apart and putting them together, the wildcard
// match of file masks, tests and changes of the file system, and the directory search that
// hands out one file record per entry.
//
// The system writes "/"; a "\" in a name (from a book, a preference, a script) is read as "/".
// A drive prefix such as "C:" means nothing here and stays part of the name. File names are
// case-sensitive. The extension of a name is the text after the last "." of its last component,
// when that "." is not the component's first character.
//
// Names come from outside: a name or result that does not fit is refused (false, or an error
// number ENAMETOOLONG), never an assertion. Buffer-filling forms leave their output empty, or
// the name unchanged, when they refuse.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/atom.h"

class CRecord;

// The kind of directory entry asked for or found; any other value stands for both.
enum FileType : int32_t { ftBoth = 0, ftFile = 1, ftDir = 2 };

// "month/day/year" with a two-digit day, and "hours:minutes:seconds"; buffers of at least 11.
void DateStr(int32_t year, int32_t month, int32_t day, char* buffer, int16_t size);
void TimeStr(int32_t hour, int32_t minute, int32_t second, char* buffer, int16_t size);

// The drive is the text before the first ":" when a ":" stands at position 1 or later.
void CutDrive(char* name);
void GetDrive(char* drive, const char* name, int16_t size);

// Keeps the text after the last separator.
void CutFilePath(char* name);
// The text up to and including the last separator, "\" written as "/"; empty without one.
bool GetFilePath(char* path, const char* name, int16_t size);
// Cuts the name at the "." of its extension and returns that position; 0 when there is none.
int16_t CutExtension(char* name);
bool GetExtension(const char* name, char* extension, int16_t size);
// Splits the name into its directory with a trailing "/" (path), the bare name (in place) and
// the extension; path and extension may be null.
bool ParseName(char* path, char* name, char* extension, int16_t pathSize, int16_t extSize);

// Completes the name in place: the path in front (unless the name is absolute), then a "." and
// the extension when the name has none. False for an empty name or a result of size or more.
bool CatName(const char* path, char* name, const char* extension, int16_t size);
// Appends a separator and the name to the path when both are not empty.
bool CatPath(char* path, const char* name, int16_t size);
// Which last character of a folder already parts it from a name that follows.
enum class FolderEnd : uint8_t { slash, slashOrBackslash };
// The name inside the folder, one separator between them: a "/" unless the folder is empty or
// already ends with one. With an empty name, the folder ready for a name to follow.
std::string InFolder(std::string_view folder, std::string_view name,
                     FolderEnd end = FolderEnd::slash);
// The folder the path names its file in: "." for a bare name, "/" for a file at the root.
std::string FolderOf(const std::string& path);
// A fresh unique name: 32 hexadecimal digits.
void MakeFileName(char* buffer, int16_t size);

// File masks: "?" takes one character, "*" the rest of a name part up to its next "." (so a "*"
// stands last or before a "."); letters compare ignoring case. An empty mask matches anything.
bool MatchPattern(const char* pattern, const char* name);

// The current directory into the buffer; returns its length, or the size it needs (the
// length + 1, buffer left empty) when it does not fit; 0 on failure.
int32_t GetCurrentDir(char* buffer, int32_t size);
// There are no drives: nothing changes.
bool ChangeDisk(const char* path);
// Each is false for an empty name without touching error; a failure leaves the errno value.
bool MakeDir(const char* name, uint32_t& error);
bool RemoveDir(const char* name, uint32_t& error);
bool ChangeDir(const char* name, uint32_t& error);
bool FileExists(const char* name, uint32_t& error);
// FileExists, telling also which file the name leads to: the device and file number stay the
// same while the name leads to that file (both 0 when the name is missing).
bool FileIdentity(const char* name, uint64_t& device, uint64_t& file, uint32_t& error);
// Never replaces an existing file.
bool RenameFile(const char* from, const char* to, uint32_t& error);
// True when the file is gone, also when it was never there.
bool RemoveFile(const char* name, uint32_t& error);
// Moves the file to its name with the extension replaced by the given one (book.kpf with
// kpf.bak becomes book.kpf.bak); an older backup of that name is removed first.
bool BackupFile(const char* name, const char* extension, uint32_t& error);
// A name looked up along a ";" list of directories: the library's one such lookup.
struct PathLookup {
    std::string path;  // the first candidate that exists; else the last one tried
    bool found = false;
    int32_t directories = 0;  // the list's non-empty entries
};
// Each non-empty entry in turn ("\" read as "/", runs of "/" squeezed, surrounding double
// quotes dropped when unquote is set) is joined to the name as CatName joins them; the first
// candidate that exists wins. An entry whose candidate would not fit size bytes is skipped.
PathLookup LookUpInPathList(const char* name, const char* list, bool unquote,
                            int16_t size = sizeString);
// Tries the name in each directory of a ";" list; the result holds the first that exists, or
// the last one tried when none does.
bool FindFileInPath(const char* name, const char* directories, char* result, int16_t size);
// ftDir for an existing directory, else ftFile.
FileType GetFileType(const char* name);
// Fields 1 to 9 of the file record of the name into the record, when it exists.
void GetFileInfo(const char* name, TPtr<CRecord> record);

// A keyed shuffle of the text's characters; Decrypt undoes Encrypt with the same key.
void Encrypt(const char* key, char* text);
void Decrypt(const char* key, char* text);

// One wildcard search of a directory ("*" any run of characters, "?" one; case-sensitive),
// entries of one kind or both, "." and ".." included. The search is closed by CloseFind or
// when the object goes.
class CSearchFile : public CAtom {
    TL_TYPE(SearchFile, CAtom)
public:
    CSearchFile();
    ~CSearchFile() override;

    // True on the first entry kept; false (and no search open) when there is none.
    bool FindFirstName(const char* pattern, FileType kind);
    bool FindNextName();
    // Whether a search is open: FindFirstName may start one only when none is.
    bool Searching() const { return search_ != nullptr; }
    // Makes the record the 9 fields of the current entry's file record, delimiter 0xFF,
    // quotes not honoured.
    void GetSearchData(TPtr<CRecord> record);
    // The current entry's name alone, the first field of GetSearchData without the work of
    // the other eight.
    const std::string& Name() const { return name_; }
    void CloseFind();

private:
    bool keep();
    bool next();

    uint32_t skipMask_ = 0;
    uint32_t skipValue_ = 0;
    // The open directory and the pattern; null when no search is open.
    struct Search;
    std::unique_ptr<Search> search_;
    // The current entry.
    std::string name_;
    uint32_t attributes_ = 0;
    uint64_t size_ = 0;
    uint64_t creationTime_ = 0;
    uint64_t writeTime_ = 0;
};

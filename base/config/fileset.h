// CFileItem and CFileOps: a list of files, each with a source and a target directory, that two
// directories are synchronised with (list both, keep the later of each pair, copy and verify),
// and the file-name services that the runtime, the windows and the scripts use: taking names
// apart, finding a file through the folder lists of the preferences, MIME types, unique names.
//
// Entries compare by name ignoring case. Their "seconds" texts are file times (100-nanosecond
// ticks) as 19-digit decimal texts, so that comparing the texts compares the times.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/list.h"
#include "base/core/paths.h"

class CRecord;

class CFileItem : public CItem {
    TL_TYPE(FileItem, CItem)
public:
    // The digits of a seconds text.
    static constexpr size_t kSecondsDigits = 19;

    CFileItem();
    // Times, dates and the target directory stay empty.
    CFileItem(const char* fromDir, const char* name, const char* createSecs, const char* modifySecs,
              uint32_t size, FileType kind);

    // The directory part of the path, with its trailing "/".
    void SetFromDir(const char* path);
    void SetToDir(const char* directory) { toDir_ = directory ? directory : ""; }
    // Texts of at most 19 digits, stored padded with "0" to 19.
    void SetCreateSecs(const char* seconds);
    void SetModifySecs(const char* seconds);
    void SetCreateTime(const char* text);
    void SetCreateDate(const char* text);
    void SetModifyTime(const char* text);
    void SetModifyDate(const char* text);

    const std::string& GetFromDir() const { return fromDir_; }
    const std::string& GetToDir() const { return toDir_; }
    const std::string& GetName() const { return name_; }
    const std::string& GetCreateSecs() const { return createSecs_; }
    const std::string& GetCreateTime() const { return createTime_; }
    const std::string& GetCreateDate() const { return createDate_; }
    const std::string& GetModifySecs() const { return modifySecs_; }
    const std::string& GetModifyTime() const { return modifyTime_; }
    const std::string& GetModifyDate() const { return modifyDate_; }
    uint32_t GetSize() const { return size_; }
    FileType GetType() const { return kind_; }

    // The key is another CFileItem: the same name, ignoring case.
    bool match(void* key) override;

private:
    static std::string padded(const char* seconds);

    std::string fromDir_;
    std::string toDir_;
    std::string name_;
    std::string createSecs_;
    std::string createTime_;
    std::string createDate_;
    std::string modifySecs_;
    std::string modifyTime_;
    std::string modifyDate_;
    uint32_t size_ = 0;
    FileType kind_ = ftFile;
};

// CompareFile's results.
enum : int32_t {
    cmpSame = 0,
    cmpFirstOpen = 1,
    cmpSecondOpen = 3,
    cmpFirstRead = 4,
    cmpSecondRead = 6,
    cmpCounts = 7,
    cmpBytes = 8,
};

class CFileOps : public CList {
    TL_TYPE(FileOps, CList)
public:
    CFileOps();

    // ---- names ----
    static std::string CutFilePath(const char* name);
    static std::string GetFilePath(const char* name);
    static std::string CutExtension(const char* name);
    static std::string GetExtension(const char* name);
    // The path and a "/" in front unless the name holds one; the extension after a "." unless
    // the name has one. Empty for an empty name or a result of sizeString or more.
    static std::string CatFileName(const char* path, const char* name, const char* extension);
    // The type that the preferences map the lower-cased extension to (mimemaps), or "path".
    static std::string GetMimeType(const char* name);
    // Tries the name in each directory of the ";" list (quotes honoured, labels turned into
    // mount points); the buffer holds the first that exists, or the last one tried.
    static bool FindFileInPath(const char* name, const char* directories, char* buffer,
                               int16_t size);
    // The name itself when it exists; else looked for in the folder list that the preferences
    // keep for its type (the key, or its MIME type): under "paths", the key with "/" as "-",
    // then the key up to its first "-", then "path". Empty when not found.
    static std::string FindFile(const char* name, const char* key);
    static bool MatchPattern(const char* pattern, const char* name);
    static std::string CurrentDir();
    // True for a path with a drive part ("C:..."); drives change nothing here.
    static bool ChangeDisk(const char* path);
    static bool MakeDir(const char* name);
    static bool RemoveDir(const char* name);
    static bool ChangeDir(const char* name);
    static bool FileExists(const char* name);
    // These three leave the system's error number in this object's error code.
    bool RenameFile(const char* from, const char* to);
    bool BackupFile(const char* name, const char* extension);
    bool RemoveFile(const char* name);
    // A new empty file named by the pattern with its first "%d" replaced by a random number,
    // created so that no other caller can have made it; empty when the pattern holds no "%d"
    // or no free name is found.
    static std::string MakeFileName(const char* pattern);

    // ---- file sets ----
    // Appends an entry for every file of the directory (and below it, with recurse) that passes
    // the mask; the kind is not used.
    void GetFileNames(const char* directory, const char* mask, FileType kind, bool recurse);
    // The file record of the named file; an empty record when it is not found.
    static TPtr<CRecord> GetFileInfo(const char* name);
    void Union(TPtr<CFileOps> other);
    void Intersection(TPtr<CFileOps> other);
    void Difference(TPtr<CFileOps> other);
    // Keeps the entries both lists hold; an entry newer than its namesake is to be copied to
    // the namesake's directory, and with both ways an older one is fetched from there.
    void Later(TPtr<CFileOps> other, bool bothWays);
    // 0 or the system's error number.
    static int32_t CopyFileA(const char* fromDir, const char* toDir, const char* name);
    // One of the cmp codes: the two files named by their directories and the name.
    static int32_t CompareFile(const char* firstDir, const char* secondDir, const char* name);
    // Copies and verifies every entry that has a target; false at the first failure.
    bool CopyFiles();
    // Logs every entry; false.
    bool Dump();

    CFileItem* ItemAt(int32_t n);

private:
    bool holds(CFileItem* item);
    CFileItem* namesake(CFileItem* item);
};

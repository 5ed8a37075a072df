// CFile: a named file on disk, or standard input or output, opened in one of four modes,
// positioned, locked by byte ranges, read by characters, lines or blocks and written by
// characters, lines, formatted text or blocks. The binary forms of the object protocol
// (ReadFile/WriteFile) are read from and written to an open CFile.
//
// Names: "\" in a name is read as "/", and a run of separators counts as one. The names
// "stdin" and "stdout" (in any case) stand for the standard streams.
//
// Lines end at the first CR, LF or NUL byte; CR LF and LF CR are one end. Lines, characters and
// short blocks are read through a read-ahead buffer that every other operation takes into
// account, so reads, writes and positioning may be mixed freely; a Seek drops what was read
// ahead, so bytes read after it are the file's bytes of that moment.
//
// Errors: every operation that can fail clears the error code and the system error when it
// starts and answers false with a code of base/core/errors.h; Error() hands the code out once.
// A code other than 0 and errEndOfFile is logged at level B.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/core/atom.h"
#include "base/core/sync.h"

class CRecord;

// The base of Seek.
enum EBase : int32_t { fromStart = 0, fromCurrent = 1, fromEnd = 2 };

// What a file object stands for.
enum StdStream : int32_t { notStd = 0, stdIn = 1, stdOut = 2 };

namespace os {
enum class OpenMode : int32_t;
struct FileInfo;
}  // namespace os

class CFile : public CAtom {
    TL_TYPE(File, CAtom)
public:
    // The value of WriteChar and ReadChar that stands for the end of a line.
    static constexpr int32_t kEndOfLine = -1;

    // Unnamed and closed.
    CFile();
    // The name is resolved once: an existing file gets its full name and counts as existing.
    // An empty name gives an unnamed file.
    explicit CFile(const char* name);
    // The name is looked up in the current directory and then in each directory of the ";"
    // list; the first that holds the file gives its name. The flag is only kept.
    CFile(const char* name, const char* searchPath, bool keep);
    // A copy that shares the other's lock and, while it is open, its open file: whichever of
    // the two closes it closes it for both.
    explicit CFile(TPtr<CFile> other);
    ~CFile() override;

    static const char* GetDefaultDelim() { return "\r\n"; }
    // Takes the name and looks it up: joined to the one directory of the ";" list, or in each
    // of its directories in turn. The file must be closed.
    void setupFile(const char* name, const char* directories);

    // Stores the code; codes other than 0 and errEndOfFile are logged.
    uint32_t SetError(uint32_t code) override;
    // The code, which is cleared: each error is handed out once.
    uint32_t Error() override;
    uint32_t Error(uint32_t code) { return SetError(code); }
    // The operating system's error number of the last failure (diagnostic only).
    uint32_t SystemError() const { return osError_; }

    std::string Name() const { return name_; }
    const char* NamePtr() const { return name_.c_str(); }
    // The name's directory with its trailing "/"; empty without one.
    std::string Path() const;
    // The text written after each line, shorter than sizeName; an empty text makes WriteString
    // end each text with its NUL instead.
    void SetEOLDelim(const char* delimiter);
    const char* EOLDelim() const { return eolDelim_.c_str(); }
    int32_t StdInOut() const { return stdInOut_; }
    bool FileIsOpen() const { return fileIsOpen_; }
    bool IsOpen() const { return FileIsOpen(); }
    // Open by the calling thread (or by a copy sharing the lock there): an open from another
    // thread would wait for its Close, one from this thread cannot.
    bool OpenHere() const { return fileIsOpen_ && lock_->IsHeld(); }
    // Opened for output, append or update.
    bool Writing() const { return writing_; }
    bool Keep() const { return keep_; }

    // The file existed when its name was resolved (and has not been deleted through here).
    virtual bool Exists() { return exists_; }
    // Moves the file to the new name, which must not exist; the object takes the new name.
    virtual bool Rename(const char* name);
    virtual bool Backup() { return true; }
    virtual bool Delete();
    // Makes the file, or empties it.
    virtual bool Create();
    // Each open takes the object's lock until Close, so that threads sharing the object take
    // turns; an open that fails lets it go again.
    virtual bool OpenInput();
    virtual bool OpenOutput();
    // Every write goes to the end of the file as it is then: writers appending at once keep
    // each other's bytes.
    virtual bool OpenAppend();
    virtual bool OpenUpdate();
    // With false, OpenUpdate opens only a file that exists (errFileOpen otherwise) instead of
    // making a missing one: for owners whose files must be made on purpose, such as books.
    void CreateOnUpdate(bool create) { createOnUpdate_ = create; }
    // With false, OpenUpdate opens the file so that its writes stay in the system's cache until
    // Flush or SyncData, instead of going through to the disk one by one: for owners that
    // choose when their bytes must be on the disk, such as books.
    void WriteThrough(bool through) { writeThrough_ = through; }
    // The file is closed even when the system reports an error (errFileClose).
    virtual bool Close();
    // Byte ranges held against every other open of the file, in this process or another;
    // false at once when the range is held elsewhere. Closing the file frees them.
    virtual bool Lock(uint32_t offset, uint32_t length);
    virtual bool Unlock(uint32_t offset, uint32_t length);

    // A relative offset is a signed 32-bit value; a position at or beyond 2^31 is refused.
    // Failures are logged and answer false without an error code.
    bool Seek(uint32_t offset, EBase base);
    uint32_t Where();
    uint32_t Size();
    // After an end-of-file error, or when the position is at the size.
    bool atEOF();
    // At least n bytes follow the position, within the read limit; a standard stream has no
    // size and holds nothing.
    bool Holds(uint32_t n);
    // n bytes from the position reach past the read limit (never when none is set).
    bool PastLimit(uint32_t n);
    // Reads from the position now hand out at most n bytes, as if the file ended there, until
    // EndReadLimit or a Seek: the room of a stored object, which a damaged size or count in it
    // must not read past. Standard streams take no limit.
    void LimitReads(uint32_t n);
    void EndReadLimit();
    // Hands the written data to the disk.
    bool Flush();
    // Hands the written bytes to the disk with the size that reading them back needs, not the
    // file's times: cheaper than Flush where only the bytes matter.
    bool SyncData();
    // What the system tells of the open disk file: which file it is and how many names it has
    // (os::FileInfo). A standard stream has none (errFileNotFound); a refusal is errFileRead.
    bool Info(os::FileInfo& info);
    // Nine fields delimited by "|": name, creation date, time and stored low word, the same
    // three for the last write, the size, and an empty field.
    void GetFileData(TPtr<CRecord> record);

    // The next byte (0-255), upper-cased when asked; kEndOfLine at the end of a line and at the
    // end of the file (then with errEndOfFile).
    int32_t ReadChar(bool upper);
    // The next line, without its end, of at most size - 1 bytes: the rest of a longer line
    // comes with the next call. False at the end of the file (errEndOfFile) or on an error.
    bool ReadString(char* buffer, uint32_t size);
    // The same with a buffer of sizeString; nothing at the end of the file or on an error.
    std::optional<std::string> ReadString();
    // Reads n bytes; done, when given, gets the count read. A short read is errFileShortRead,
    // none at all errEndOfFile.
    bool ReadBlock(void* buffer, uint32_t n, uint32_t* done);
    // A 32-bit value stored little-endian.
    bool ReadUInt32(uint32_t& value);
    // ReadBlock and WriteBlock at an offset of a disk file, in one system call each, leaving
    // the position where it is: the forms for records of fixed size at known places.
    bool ReadBlockAt(uint32_t offset, void* buffer, uint32_t n, uint32_t* done);
    bool WriteBlockAt(uint32_t offset, const void* data, uint32_t n);
    // Cuts a disk file open for writing to n bytes (bytes read ahead go); the position stays.
    bool Truncate(uint32_t n);

    // Writes the byte uint8_t(c), or the end-of-line text for kEndOfLine (a NUL when it is
    // empty). Pass text bytes as unsigned values: a signed 0xFF would read as kEndOfLine.
    bool WriteChar(int32_t c);
    // The text alone.
    bool WriteSubStr(const char* text);
    // The text and the end-of-line text.
    bool WriteString(const char* text);
    // Formats a line of any length and writes it with WriteString; false for an empty format.
    bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool WriteBlock(const void* data, uint32_t n);
    bool WriteUInt32(uint32_t value);

protected:
    // Every writer starts here: the file must be open; the errors are cleared. A device that the
    // object stands for (the console) turns itself to writing here.
    virtual bool startOutput();
    // Where the bytes of a standard output go: the process's standard output, or the device.
    virtual bool writeDevice(const char* bytes, size_t n);

    // For a device that the object stands for without opening or closing it (the console):
    // marks it open or closed, under the rules of a standard stream (stdIn for reading, stdOut
    // for writing), so that the operations of this class stay safe on it.
    void SetStdState(StdStream stream, bool open) {
        stdInOut_ = stream;
        writing_ = stream == stdOut;
        fileIsOpen_ = open;
    }

private:
    struct Opened;

    void resolve(const char* name, const char* searchPath);
    void clearErrors();
    uint32_t code();
    bool fail(uint32_t code);
    void systemFailed(int32_t error);
    void enter();
    bool refuseOpen(uint32_t code);
    bool open(os::OpenMode mode);
    bool logicalPosition(int64_t& position);
    bool settle();
    int32_t fill(uint32_t want);
    int32_t nextByte(bool take);
    void skipPair(int32_t end);
    int32_t diskLine(char* buffer, uint32_t room, uint32_t& n);
    int32_t stdLine(char* buffer, uint32_t room, uint32_t& n);
    bool readBytes(void* buffer, uint32_t n, uint32_t& done);
    bool diskBytes(char* bytes, uint32_t n, uint32_t& done);
    bool write(const void* data, size_t n);

    std::string name_;
    int32_t stdInOut_ = notStd;
    bool keep_ = false;
    bool exists_ = false;
    bool fileIsOpen_ = false;
    bool writing_ = false;
    bool createOnUpdate_ = true;
    bool writeThrough_ = true;
    TPtr<CCriticalSection> lock_;
    // The open file, shared with copies made while it is open; null while closed.
    std::shared_ptr<Opened> opened_;
    std::string eolDelim_ = GetDefaultDelim();
    uint32_t osError_ = 0;
};

// A name beside the path that no one else takes, for a file made whole before it is moved to
// the path: "<path>.<id>.new", the id 32 hexadecimal digits.
std::string FreshName(const std::string& path);
// Saves the object (CAtom::Save) whole under the name: into a fresh file beside it
// ("<name>.<id>.new", made new, never through a link, with the permissions of the file it
// replaces), synced, then moved over the name in one step, the folder synced. A reader, a kill or a
// power cut finds the old file or the new one, never a part of either; what stood at the name (a
// link included) is replaced, never written through. False with a code of base/core/errors.h in
// error (the object's own, or errFileCreate, errFileFlush, errFileRename), the old file as it was
// and the fresh one removed; errFileFlush after the move says only that the new file may not
// outlast a power cut.
bool SaveWhole(CAtom& object, const std::string& name, uint32_t& error);

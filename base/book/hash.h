// CHash: a hash table on disk that maps text keys to 32-bit locations. The file holds the
// owner's reserve, the table's sizes and its home buckets; a bucket that fills up continues in
// overflow buckets appended at the end of the file, so the file only grows.
//
// File layout, integers little-endian (bucketSize = 8 + nrSlots x (sizeKey + 4)):
//   0                    reserve bytes of the owner's (zero when the file is made)
//   reserve              nrBuckets (4), nrSlots (2), sizeKey (2)
//   reserve + 8          the home buckets; bucket h at reserve + 8 + h x bucketSize
//   then                 overflow buckets, each appended when it was needed
// A bucket: next (4; 0 = none), continuation flag (4; 0 = a search ends here), then nrSlots
// slots of a location (4) and a key (sizeKey bytes: the text, its NUL, zeros; empty = free).
// Used slots are the first ones of a bucket. Keys compare exactly; the hash ignores case and
// every character other than letters, digits, '.' and '_'.
//
// Rules callers rely on:
// - Every key operation first cuts the caller's key in place to sizeKey - 1 characters; a key
//   that is empty then is refused (errBookKeyEmpty): an empty key marks a free slot.
// - Every operation reads what it needs from the file afresh: nothing read by an earlier call
//   is trusted, so another process's changes made under the owner's lock are always seen.
// - A change writes whole buckets, each in one system call. The file is opened to write through
//   (CFile::OpenUpdate), so a write is on the disk when it returns and needs no flush after it,
//   unless its owner opens it otherwise (WriteThrough) and syncs it itself. A new overflow
//   bucket reaches the file before the link to it, so a process that stops between the two
//   leaves the chain as it was.
// - A table's sizes are those of its file once it is open; SetSizes changes nothing then.
// - Before a bucket already in the file is overwritten, the guard is asked (GuardOverwrites):
//   the owner saves the bucket's old bytes there, and a guard that fails stops the write.
// - While the owner holds overwrites (HoldOverwrites), a bucket overwritten is kept in memory,
//   where every read of it here finds it, until WriteHeld writes them all or DropHeld forgets
//   them: the owner's writes of one operation reach the file at once, after its journal is on
//   the disk. Buckets appended are written at once.
// - Failed reads and writes answer false and leave the file's error in the object.
#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "base/core/file.h"

class CRecord;
class CRef;

// The table's sizes, 8 bytes on disk: nrBuckets (4), nrSlots (2), sizeKey (2).
struct aHashDesc {
    static constexpr uint32_t kDiskSize = 8;

    uint32_t nrBuckets = 0;
    uint16_t nrSlots = 16;
    uint16_t sizeKey = 64;

    uint32_t BucketSize() const { return 8 + uint32_t(nrSlots) * (uint32_t(sizeKey) + 4); }
    bool Read(CFile& file, uint32_t offset);
    bool Write(CFile& file, uint32_t offset) const;
};

// A bucket location and a slot in it (slot -1: none).
struct aRef {
    uint32_t location = 0;
    int16_t iSlot = -1;
};

enum SEARCH : int32_t { searchContinue = 0, searchEnded = 1, searchFound = 2 };

class CHash : public CFile {
    TL_TYPE(Hash, CFile)
public:
    // The largest bucket count the prime rule gives (a prime above the cap of the estimate).
    static constexpr uint32_t kMaxEstimate = 516800;
    // Keys are shorter than this, their NUL included.
    static constexpr uint16_t kKeySizeLimit = sizeString - 16;

    CHash(uint32_t reserve, const char* name);

    // A zero leaves nrSlots or sizeKey as they are; when both are zero nothing changes. The
    // bucket count becomes the smallest prime not below (n + n/4 + nrSlots - 1) / nrSlots for
    // n expected keys (0 and 1 stay as they are). Sizes no table can have are refused with
    // errHashSizes and change nothing.
    bool SetSizes(int32_t nrSlots, int32_t sizeKey, int32_t expectedKeys);
    // Makes the file (an existing one is replaced) and leaves it closed. Without buckets the
    // table cannot be made (errHashSizes).
    bool Create() override;
    // Opens the file for update and takes the table's sizes from it; a file whose sizes are
    // not a table's is closed again with errHashDamaged.
    virtual bool Open();

    // The reference gets the key's location, or 0.
    bool FindKey(char* key, TPtr<CRef> ref);
    // An existing key keeps its location and the answer is true.
    bool InsertKey(char* key, TPtr<CRef> ref);
    // False when the key does not exist.
    bool UpdateKey(char* key, TPtr<CRef> ref);
    // The reference gets the location the key had (0 when it did not exist: then false).
    bool DeleteKey(char* key, TPtr<CRef> ref);

    // A walk over the whole table, one record per call: "|*|H|..." for each home bucket (from
    // the last to the first), "|key|location" for each key (a bucket's slots from the last to
    // the first), "|*|C|location" for each overflow bucket, "|*|B" for a bucket whose remaining
    // slots are free, "|*|E" at the end (answered false).
    bool GetFirstKey(TPtr<CRecord> record);
    bool GetNextKey(TPtr<CRecord> record);

    // Asked with the offset and length of every bucket about to be overwritten.
    using Guard = std::function<bool(uint32_t offset, uint32_t length)>;
    void GuardOverwrites(Guard guard) { guard_ = std::move(guard); }
    // Overwrites from here on are held until WriteHeld or DropHeld, which end the holding.
    void HoldOverwrites() { holding_ = true; }
    // Writes every held bucket; false (the file's error kept) when a write fails.
    bool WriteHeld();
    void DropHeld();

    // The key's home bucket.
    uint32_t myHash(const char* key) const;
    // The bucket count the prime rule gives for an estimate.
    static uint32_t PrimeAtLeast(uint32_t estimate);

    uint32_t Reserve() const { return reserve_; }
    uint32_t NrBuckets() const { return hd_.nrBuckets; }
    uint16_t NrSlots() const { return hd_.nrSlots; }
    uint16_t SizeKey() const { return hd_.sizeKey; }
    uint32_t BucketSize() const { return hd_.BucketSize(); }
    SEARCH State() const { return state_; }
    // A key walk is under way: GetNextKey may continue it.
    bool Walking() const { return walking_; }

protected:
    // The file's error, kept in the object, or the given code when the file has none.
    bool failWith(uint32_t code);
    // Closes the file after a failure inside an open or a make, keeping the failure's code.
    bool closeFailed();
    // The first byte after the home buckets: no overflow bucket lies before it.
    uint32_t homeEnd() const;
    // A next location that may be followed: after the home buckets, a whole bucket inside the
    // file.
    bool followable(uint32_t next, uint32_t fileSize) const;
    // The guard's answer for an overwrite of the range (true without a guard); a refusal leaves
    // errFileWrite.
    bool guarded(uint32_t offset, uint32_t length);
    // An overwrite of a bucket in the file: the guard's answer first, then the bytes held or
    // written; false with the object's error set.
    bool overwrite(uint32_t location, const std::vector<char>& bucket);
    // ReadBlockAt of a whole bucket, as the held overwrites leave it.
    bool readAt(uint32_t location, std::vector<char>& bucket);
    // Bytes read from the file at the offset, made what the held overwrites leave there.
    void overHeld(uint32_t offset, char* bytes, uint32_t n) const;

private:
    enum class Found { yes, no, failed };

    bool cutKey(char* key);
    Found search(const char* key);
    bool readBucket(uint32_t location, std::vector<char>& buffer);
    // An overwrite of a bucket in the file, or (fresh) the write of a bucket appended.
    bool writeBucket(uint32_t location, const std::vector<char>& buffer, bool fresh = false);
    char* slot(std::vector<char>& buffer, int32_t i) const;
    void putKey(std::vector<char>& buffer, int32_t i, const char* key, uint32_t location) const;
    bool appendBucket(const char* key, uint32_t location);
    bool walkHome(uint32_t index, TPtr<CRecord> record, bool first);
    void walkRecord(TPtr<CRecord> record, const char* text);

    uint32_t reserve_;
    aHashDesc hd_;
    SEARCH state_ = searchContinue;
    aRef current_;
    aRef found_;
    aRef available_;
    std::vector<char> bucket_;
    // The key walk: its bucket, the slots still to look at, the home bucket it is in, and the
    // overflow buckets followed from that home bucket.
    std::vector<char> walkBucket_;
    bool walking_ = false;
    int32_t walkCount_ = 0;
    uint32_t walkHome_ = 0;
    uint32_t walkSteps_ = 0;
    Guard guard_;
    bool holding_ = false;
    // Held buckets by location.
    std::unordered_map<uint32_t, std::vector<char>> held_;
};

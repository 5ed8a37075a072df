// aDesc: a node's descriptor, one entry per part: where the part's bytes lie in the book file,
// the type code of the object stored there (8 bits) and the bytes reserved for it (24 bits).
//
// On disk a descriptor is its entries in order, 8 bytes each, two little-endian 32-bit words:
// the location, then the type in bits 24-31 over the reserve in bits 0-23. Nothing else.
//
// Each descriptor has its own part count, which comes from the header of the book it belongs
// to: two books with different counts never read or write descriptors of each other's size.
// A part index outside 0 .. count - 1 and a reserve over 0x00FFFFFF are programmer's errors.
#pragma once
#include <cstdint>
#include <vector>

class CFile;

class aDesc {
public:
    // The part count of a book made without saying otherwise: manifest and body.
    static constexpr int16_t kDefaultParts = 2;
    static constexpr uint32_t kMaxSize = 0x00FFFFFF;
    static constexpr uint32_t kEntrySize = 8;

    explicit aDesc(int16_t nrParts = kDefaultParts);
    virtual ~aDesc() = default;

    int16_t NrParts() const { return int16_t(entries_.size()); }
    // A new count gives a new descriptor of that many zero entries.
    void NrParts(int16_t nrParts);
    // The bytes one descriptor takes in the file.
    uint32_t DiskSize() const { return uint32_t(entries_.size()) * kEntrySize; }

    void Clear();
    int16_t Type(int16_t part) const;
    // The code must fit the entry's 8 bits (0 to 255): a larger or negative code would read
    // back as another class, so it is refused with false and the entry stays as it was.
    bool Type(int16_t part, int16_t code);
    uint32_t Where(int16_t part) const;
    void Where(int16_t part, uint32_t location);
    uint32_t Size(int16_t part) const;
    void Size(int16_t part, uint32_t size);

    // At the file's position, 8 x NrParts() bytes in one read; false (the file keeps its error)
    // when they are not all there, and the entries are then zero.
    bool ReadDesc(CFile& file);
    bool WriteDesc(CFile& file) const;

private:
    struct Entry {
        uint32_t where = 0;
        uint32_t typeSize = 0;
    };
    Entry& at(int16_t part);
    const Entry& at(int16_t part) const;

    std::vector<Entry> entries_;
};

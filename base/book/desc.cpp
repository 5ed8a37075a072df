/*
 * Keeps a table of part entries in memory and moves it to and from a file as one packed block.
 * Access by part goes through at(), which checks the index. The part count must be set before
 * reading, because ReadDesc takes its length from it and the block does not record it.
 */
#include "base/book/desc.h"

#include "base/book/bytes.h"
#include "base/core/assert.h"
#include "base/core/file.h"

aDesc::aDesc(int16_t nrParts) { NrParts(nrParts); }

void aDesc::NrParts(int16_t nrParts) {
    TL_ASSERT_AS(nrParts > 0, "_nrParts > 0");
    entries_.assign(size_t(nrParts), Entry{});
}

void aDesc::Clear() { entries_.assign(entries_.size(), Entry{}); }

aDesc::Entry& aDesc::at(int16_t part) {
    TL_ASSERT_AS(part >= 0, "_iPart >= 0");
    TL_ASSERT_AS(size_t(part) < entries_.size(), "_iPart < nrParts");
    return entries_[size_t(part)];
}

const aDesc::Entry& aDesc::at(int16_t part) const { return const_cast<aDesc*>(this)->at(part); }

int16_t aDesc::Type(int16_t part) const { return int16_t(at(part).typeSize >> 24); }

bool aDesc::Type(int16_t part, int16_t code) {
    Entry& entry = at(part);
    if (code < 0 || code > 0xFF) return false;
    // The low 24 bits keep the reserve: 0x03000010 given code 5 becomes 0x05000010.
    entry.typeSize = uint32_t(code) << 24 | (entry.typeSize & kMaxSize);
    return true;
}

uint32_t aDesc::Where(int16_t part) const { return at(part).where; }

void aDesc::Where(int16_t part, uint32_t location) { at(part).where = location; }

uint32_t aDesc::Size(int16_t part) const { return at(part).typeSize & kMaxSize; }

void aDesc::Size(int16_t part, uint32_t size) {
    // A larger value would spill into the type bits.
    TL_ASSERT_AS(size <= kMaxSize, "_size <= 0x00ffffff");
    Entry& entry = at(part);
    entry.typeSize = (entry.typeSize & ~kMaxSize) | size;
}

bool aDesc::ReadDesc(CFile& file) {
    std::vector<char> bytes(DiskSize());
    Clear();
    // The bytes land in a separate buffer, so a partial read cannot leave half-filled entries.
    if (!file.ReadBlock(bytes.data(), uint32_t(bytes.size()), nullptr)) return false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Part 1 has its location at bytes 8 to 11 and its type and reserve at 12 to 15.
        entries_[i].where = book::Get32(&bytes[i * kEntrySize]);
        entries_[i].typeSize = book::Get32(&bytes[i * kEntrySize + 4]);
    }
    return true;
}

bool aDesc::WriteDesc(CFile& file) const {
    std::vector<char> bytes(DiskSize());
    for (size_t i = 0; i < entries_.size(); ++i) {
        book::Put32(&bytes[i * kEntrySize], entries_[i].where);
        book::Put32(&bytes[i * kEntrySize + 4], entries_[i].typeSize);
    }
    return file.WriteBlock(bytes.data(), uint32_t(bytes.size()));
}

/*
 * Checks CBlowfish on two levels. encipher and decipher work on one block as two 32-bit halves and
 * are held against published vectors; Encrypt and Decrypt work on byte buffers in place, reading
 * the halves as little-endian words and chaining each block to the one before, and are held
 * against chainedReference, which builds the same result from encipher. The small helpers at the
 * top convert between hex text, 64-bit block values, halves and bytes. The last tests pin the
 * refusals: a bad key or length gives an error code and leaves the buffer as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/blowfish.h"

namespace {

// Two digits make one byte. The bound i + 1 < hex.size() passes over an odd last digit and also
// holds for an empty string, where size() - 1 would wrap.
std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

uint64_t blockValue(const char* hex) { return std::stoull(hex, nullptr, 16); }

struct Halves {
    uint32_t left;
    uint32_t right;
};

// A published block value: its first four bytes are the left half, most significant first.
Halves halves(uint64_t value) {
    // For 4EF997456198DD78 the shift gives left 4EF99745, and the cast keeps the low word 6198DD78
    // as right.
    return {static_cast<uint32_t>(value >> 32), static_cast<uint32_t>(value)};
}

// left is widened first, since shifting a 32-bit value by 32 is undefined.
uint64_t joined(uint32_t left, uint32_t right) { return uint64_t{left} << 32 | right; }

// Returns a bare new object; the callers put it in a TPtr, which deletes it. The key bytes are a
// local that ends with the call, so the key must be worked in during construction.
CBlowfish* keyed(const std::string& hexKey) {
    const std::string key = fromHex(hexKey);
    return new CBlowfish(key.data(), static_cast<uint32_t>(key.size()));
}

uint64_t encipherBlock(CBlowfish& bf, uint64_t plain) {
    Halves h = halves(plain);
    bf.encipher(&h.left, &h.right);
    return joined(h.left, h.right);
}

uint64_t decipherBlock(CBlowfish& bf, uint64_t cipher) {
    Halves h = halves(cipher);
    bf.decipher(&h.left, &h.right);
    return joined(h.left, h.right);
}

uint32_t readLE(const std::string& buf, size_t at) {
    uint32_t w = 0;
    // Goes from the highest byte down, so 45 97 F9 4E reads as 4EF99745. The cast to unsigned char
    // stops a byte of 80 or more from being sign-extended over the bits already gathered.
    for (int i = 3; i >= 0; --i) w = w << 8 | static_cast<unsigned char>(buf[at + i]);
    return w;
}

void writeLE(std::string& buf, size_t at, uint32_t w) {
    for (int i = 0; i < 4; ++i) buf[at + i] = static_cast<char>(w >> (8 * i));
}

// What the chained encipherment must give, built block by block from the primitive: each block
// is two little-endian words, the first the left half, chained from a zero value.
std::string chainedReference(CBlowfish& bf, std::string buf) {
    uint32_t cl = 0;
    uint32_t cr = 0;
    // buf is a copy, so the caller's plain text survives. Its size must be a multiple of 8, or
    // readLE would run past the end.
    for (size_t at = 0; at < buf.size(); at += 8) {
        uint32_t l = readLE(buf, at) ^ cl;
        uint32_t r = readLE(buf, at + 4) ^ cr;
        bf.encipher(&l, &r);
        writeLE(buf, at, l);
        writeLE(buf, at + 4, r);
        // The enciphered words, not the plain ones, go into the next block.
        cl = l;
        cr = r;
    }
    return buf;
}

std::string patterned(size_t size) {
    std::string buf(size, '\0');
    // i * 7 alone repeats after 256 bytes; adding i / 251 shifts the pattern, so byte 251 is 222
    // where it would have been 221.
    for (size_t i = 0; i < size; ++i) buf[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return buf;
}

TEST(Blowfish, IsAnAtomOfItsOwnType) {
    TPtr<CBlowfish> bf = keyed("00");
    EXPECT_EQ(bf->Ima(), 7);
    EXPECT_TRUE(bf->Isa(iBlowfish));
    EXPECT_TRUE(bf->Isa(iAtom));
    EXPECT_FALSE(bf->Isa(iBlock));
    EXPECT_EQ(bf->TypeCode(), 7);
    EXPECT_EQ(bf->IAm(), "#type");
}

TEST(Blowfish, PublishedSingleBlockVectors) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
        {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
        {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
        {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
        {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
        {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
        {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
        {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
        {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
        {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
        {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
        {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
        {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
        {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
        {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
        {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
        {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
        {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
        {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
        {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
        {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
        {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
        {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
        {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
        {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + std::string(" ") + c.plain);
        TPtr<CBlowfish> bf = keyed(c.key);
        EXPECT_EQ(encipherBlock(*bf, blockValue(c.plain)), blockValue(c.cipher));
        EXPECT_EQ(decipherBlock(*bf, blockValue(c.cipher)), blockValue(c.plain));
    }
}

TEST(Blowfish, KeysOfEveryLengthUpToTheLimit) {
    // Published: prefixes of one key, 1 to 24 bytes, on the block FEDCBA9876543210.
    const std::string key = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
    // Entry n - 1 belongs to the first n bytes of the key, that is 2 * n hex digits: n = 3 uses
    // F0E1D2.
    const char* ciphers[] = {
        "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
        "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
        "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
        "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
        "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
        "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
    };
    for (size_t n = 1; n <= std::size(ciphers); ++n) {
        SCOPED_TRACE(n);
        TPtr<CBlowfish> bf = keyed(key.substr(0, 2 * n));
        EXPECT_EQ(bf->Error(), 0u);
        EXPECT_EQ(encipherBlock(*bf, blockValue("FEDCBA9876543210")), blockValue(ciphers[n - 1]));
    }
    // The longest key, bytes 00 to 37, on the zero block.
    std::string longest;
    // The first byte is zero, so this also shows that the key goes by its length and does not end
    // at a NUL.
    for (int i = 0; i < 56; ++i) longest.push_back(static_cast<char>(i));
    CBlowfish bf(longest.data(), 56);
    EXPECT_EQ(bf.Error(), 0u);
    EXPECT_EQ(encipherBlock(bf, 0), blockValue("5DF23F8894102401"));
}

TEST(Blowfish, FirstBlockIsThePlainCipherWithLittleEndianHalves) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        TPtr<CBlowfish> bf = keyed(c.key);
        const Halves plain = halves(blockValue(c.plain));
        const Halves cipher = halves(blockValue(c.cipher));
        std::string buf(8, '\0');
        // Each half is stored as Encrypt will load it, so the cipher sees the published halves.
        // The first block is chained to zero, which changes nothing, hence the result is the plain
        // block cipher's.
        writeLE(buf, 0, plain.left);
        writeLE(buf, 4, plain.right);
        ASSERT_TRUE(bf->Encrypt(buf.data(), 8));
        EXPECT_EQ(readLE(buf, 0), cipher.left);
        EXPECT_EQ(readLE(buf, 4), cipher.right);
        ASSERT_TRUE(bf->Decrypt(buf.data(), 8));
        EXPECT_EQ(readLE(buf, 0), plain.left);
        EXPECT_EQ(readLE(buf, 4), plain.right);
    }
    // The byte layout itself, for the all-zero key and buffer.
    TPtr<CBlowfish> bf = keyed("0000000000000000");
    std::string buf(8, '\0');
    ASSERT_TRUE(bf->Encrypt(buf.data(), 8));
    // 4EF99745 and 6198DD78 with the bytes of each word reversed.
    EXPECT_EQ(buf, fromHex("4597F94E78DD9861"));
}

TEST(Blowfish, ChainsBlocksAndDecryptsBack) {
    TPtr<CBlowfish> bf = keyed("0123456789ABCDEFF0E1D2C3B4A59687");
    // Two equal blocks, then assorted ones.
    std::string plain = std::string(16, 'A') + "Now is the time for all  ";
    // The 41 characters are padded with zeros to 48, six whole blocks, because Encrypt refuses
    // other lengths.
    plain.resize(48, '\0');
    std::string buf = plain;
    ASSERT_TRUE(bf->Encrypt(buf.data(), static_cast<uint32_t>(buf.size())));
    EXPECT_EQ(buf, chainedReference(*bf, plain));
    // The first two plain blocks are equal; their cipher blocks differ because the second takes in
    // the first.
    EXPECT_NE(buf.substr(0, 8), buf.substr(8, 8));
    ASSERT_TRUE(bf->Decrypt(buf.data(), static_cast<uint32_t>(buf.size())));
    EXPECT_EQ(buf, plain);
}

TEST(Blowfish, BuffersOf32KAndMoreAreEnciphered) {
    // A length kept in 16 bits would go wrong for these: 32768 turns negative if signed, 65536
    // becomes 0 and 70000 becomes 4464.
    for (uint32_t size : {32768u, 65536u, 70000u}) {
        SCOPED_TRACE(size);
        TPtr<CBlowfish> bf = keyed("FEDCBA9876543210");
        const std::string plain = patterned(size);
        std::string buf = plain;
        ASSERT_TRUE(bf->Encrypt(buf.data(), size));
        EXPECT_EQ(buf, chainedReference(*bf, plain));
        EXPECT_NE(buf.substr(size - 8), plain.substr(size - 8));
        ASSERT_TRUE(bf->Decrypt(buf.data(), size));
        EXPECT_EQ(buf, plain);
    }
}

TEST(Blowfish, EachObjectKeepsItsOwnKey) {
    // Both objects are keyed before either is used; with shared tables the second key would spoil
    // the first object's result.
    TPtr<CBlowfish> zero = keyed("0000000000000000");
    TPtr<CBlowfish> other = keyed("FEDCBA9876543210");
    EXPECT_EQ(encipherBlock(*zero, 0), blockValue("4EF997456198DD78"));
    EXPECT_EQ(encipherBlock(*other, blockValue("0123456789ABCDEF")),
              blockValue("0ACEAB0FC6A0A28D"));

    std::string a(8, '\0');
    std::string b(8, '\0');
    ASSERT_TRUE(zero->Encrypt(a.data(), 8));
    ASSERT_TRUE(other->Encrypt(b.data(), 8));
    EXPECT_EQ(a, fromHex("4597F94E78DD9861"));
    EXPECT_NE(a, b);
    ASSERT_TRUE(other->Decrypt(b.data(), 8));
    EXPECT_EQ(b, std::string(8, '\0'));
}

TEST(Blowfish, RekeyingStartsFromTheInitialTables) {
    TPtr<CBlowfish> bf = keyed("1111111111111111");
    const std::string key = fromHex("FEDCBA9876543210");
    // Mixing the new key into tables already changed by the first one would miss the published
    // value for this key.
    ASSERT_TRUE(bf->initialize(key.data(), 8));
    EXPECT_EQ(encipherBlock(*bf, blockValue("0123456789ABCDEF")), blockValue("0ACEAB0FC6A0A28D"));
}

TEST(Blowfish, RefusesKeysOutsideTheCipherLimits) {
    const std::string tooLong(57, 'k');
    // 57 is one byte over the limit. The last case claims 100000 bytes where the buffer has 57, so
    // the length must be refused before the key is read.
    const struct {
        const char* key;
        uint32_t length;
    } cases[] = {{"", 0}, {nullptr, 0}, {tooLong.data(), 57}, {tooLong.data(), 100000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CBlowfish bf(c.key, c.length);
        EXPECT_EQ(bf.Error(), errBlowfishKey);
        const std::string plain = patterned(16);
        std::string buf = plain;
        EXPECT_FALSE(bf.Encrypt(buf.data(), 16));
        EXPECT_FALSE(bf.Decrypt(buf.data(), 16));
        EXPECT_EQ(buf, plain);
        EXPECT_EQ(bf.Error(), errBlowfishKey);
    }
    // A refused re-key drops the old key rather than keeping it silently.
    TPtr<CBlowfish> bf = keyed("0123456789ABCDEF");
    EXPECT_FALSE(bf->initialize(tooLong.data(), 57));
    std::string buf(8, 'x');
    EXPECT_FALSE(bf->Encrypt(buf.data(), 8));
    EXPECT_EQ(buf, std::string(8, 'x'));
    // And a good key afterwards clears the error.
    EXPECT_TRUE(bf->initialize("k", 1));
    EXPECT_EQ(bf->Error(), 0u);
    EXPECT_TRUE(bf->Encrypt(buf.data(), 8));
}

TEST(Blowfish, RefusesLengthsThatAreNotWholeBlocks) {
    TPtr<CBlowfish> bf = keyed("0123456789ABCDEF");
    // Large enough that 65537, the longest length tried, still lies inside the buffer.
    const std::string plain = patterned(65544);
    for (uint32_t size : {1u, 7u, 9u, 15u, 65537u}) {
        SCOPED_TRACE(size);
        std::string buf = plain;
        EXPECT_FALSE(bf->Encrypt(buf.data(), size));
        EXPECT_EQ(bf->Error(), errBlowfishSize);
        EXPECT_FALSE(bf->Decrypt(buf.data(), size));
        EXPECT_EQ(buf, plain);
    }
    std::string empty;
    // Zero is a whole number of blocks, so it succeeds, and with nothing to touch even a null
    // buffer is accepted.
    EXPECT_TRUE(bf->Encrypt(empty.data(), 0));
    EXPECT_TRUE(bf->Decrypt(nullptr, 0));
}

}  // namespace

/*
 * Expands the opcode list into a table indexed by code, takes inline lengths from it, and packs
 * inline text into words and back.
 */
#include "language/compiler/opcodes.h"

namespace {
constexpr const char* shortMnemonic(const char* mnemonic) { return mnemonic + 1; }
}  // namespace

const anOpInfo kOpInfo[opCount] = {
#define ZINTRA_OP_INFO(code, mnemonic, inlined) {shortMnemonic(mnemonic), mnemonic, inlined},
    ZINTRA_OPCODES(ZINTRA_OP_INFO)
#undef ZINTRA_OP_INFO
};

int InlineCount(anIR ir) {
    if (ir.op >= opCount) return 0;
    switch (kOpInfo[ir.op].inlined) {
        case inNone: return 0;
        case inSkip: return ir.a;
        case inText: return InlineWords(ir.a);
        // The count above the length is masked off: 2 << 11 | 5 leaves 5 bytes, two words.
        case inMethod: return InlineWords(ir.a & kMethodLengthMask);
        case inLiteral: return ir.lvl & kLiteralLong ? 1 : 0;
    }
    return 0;
}

void PackText(const char* text, int length, uint32_t* words) {
    for (int w = 0; w < InlineWords(length); ++w) {
        uint32_t word = 0;
        for (int b = 0; b < 4 && w * 4 + b < length; ++b) {
            // Without uint8_t a negative char would sign-extend over the higher bytes.
            word |= uint32_t(uint8_t(text[w * 4 + b])) << (8 * b);
        }
        words[w] = word;
    }
}

// Writes no terminating zero; byte 5 is bits 8 to 15 of words[1].
void UnpackText(const uint32_t* words, int length, char* text) {
    for (int i = 0; i < length; ++i) text[i] = char(words[i / 4] >> (8 * (i % 4)) & 0xFF);
}

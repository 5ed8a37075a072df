// What the fuzz targets share: the input as the library's own types, and a broken property
// reported as a crash, so that the engine keeps the input that broke it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/core/block.h"
#include "base/core/ptr.h"
#include "tests/support/scratch.h"

namespace tlfuzz {

inline std::string TextOf(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input as a text up to its first NUL, as the readers that take C texts see it.
inline std::string CTextOf(const uint8_t* data, size_t size) {
    const std::string text = TextOf(data, size);
    return text.substr(0, text.find('\0'));
}

inline TPtr<CBlock> BlockOf(const uint8_t* data, size_t size) {
    TPtr<CBlock> block = new CBlock;
    if (size > 0) block->Copy(reinterpret_cast<const char*>(data), uint32_t(size));
    return block;
}

// The block's content as a text (its first NUL ends it, as its readers).
inline std::string TextOf(TPtr<CBlock> block) {
    if (block->Empty()) return {};
    const char* bytes = block->Lock();
    std::string text(bytes, block->GetContentSize());
    block->Unlock();
    return text.substr(0, text.find('\0'));
}

[[noreturn]] inline void Broken(const char* property, std::string_view detail = {}) {
    std::fprintf(stderr, "property broken: %s\n%.*s\n", property, int(detail.size()),
                 detail.data());
    std::abort();
}

// A folder of the process's own for the files a target needs, removed when the process ends.
inline const std::filesystem::path& ScratchFolder() {
    static const tltest::ScratchDir scratch;
    static const std::filesystem::path path = scratch.Path();
    if (path.empty()) Broken("a scratch folder");
    return path;
}

inline void Require(bool holds, const char* property, std::string_view detail = {}) {
    if (!holds) Broken(property, detail);
}

}  // namespace tlfuzz

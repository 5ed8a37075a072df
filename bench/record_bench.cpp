// Field access through CRecord against a plain std::string_view split of the same texts. A
// record finds its delimiters once per text, so reading every field costs one walk of it.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/core/record.h"
#include "bench/ratio.h"

namespace {

constexpr size_t kRecords = 1000000;
// The split of all fields trusts this count, while the record asks Number() for its own, so it
// must match the fields that texts() writes.
constexpr int16_t kFields = 6;

// One million records of six fields, shaped like a book descriptor line.
const std::vector<std::string>& texts() {
    // Built on the first call and shared afterwards. Each benchmark calls texts() before its loop,
    // which keeps this work out of the timing.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        out.reserve(kRecords);
        uint32_t seed = 12345;
        for (size_t i = 0; i < kRecords; ++i) {
            // The fixed seed and the wrapping 32-bit arithmetic give the same texts on each run,
            // so results can be compared between runs.
            seed = seed * 1103515245u + 12345u;
            // For i = 0 the seed becomes 3554416254, which gives
            // "|topic0|16254|2001/01/05|aaaaaaaaaa|true|54236": 3554416254 % 24 is 6, hence ten
            // letters. Titles run from 4 to 27 letters.
            out.push_back("|topic" + std::to_string(i) + "|" + std::to_string(seed % 100000) +
                          "|2001/01/05|" + std::string(seed % 24 + 4, 'a' + char(i % 26)) +
                          "|true|" + std::to_string(seed >> 16));
        }
        return out;
    }();
    return all;
}

// The delimited split the record replaces: no quotes, no copies.
std::string_view splitField(std::string_view text, int16_t n) {
    // The text's first character sets its delimiter, so the text must not be empty.
    const char delimiter = text[0];
    size_t begin = 1;
    // Skips n - 1 delimiters. In "|a|b|c" with n = 2, begin goes from 1 to 3 and the next
    // delimiter is at 4, leaving "b". An n past the last field gives an empty view.
    for (int16_t k = 1; k < n; ++k) {
        begin = text.find(delimiter, begin);
        if (begin == std::string_view::npos) return {};
        ++begin;
    }
    const size_t end = text.find(delimiter, begin);
    return text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

void BM_RecordOneField(benchmark::State& state) {
    const auto& all = texts();
    CRecord record;
    char buffer[sizeString];
    for (auto _ : state) {
        for (const std::string& text : all) {
            // Inside the timed loop, so finding the delimiters is paid for even though one field
            // is read.
            record.NewRecord(text.c_str());
            record.GetField(4, buffer, sizeString);
            benchmark::DoNotOptimize(buffer);
        }
    }
    // Items are texts, not fields, here and in the benchmarks below.
    state.SetItemsProcessed(int64_t(state.iterations() * all.size()));
}

void BM_SplitOneField(benchmark::State& state) {
    const auto& all = texts();
    for (auto _ : state) {
        for (const std::string& text : all) benchmark::DoNotOptimize(splitField(text, 4));
    }
    state.SetItemsProcessed(int64_t(state.iterations() * all.size()));
}

void BM_RecordAllFields(benchmark::State& state) {
    const auto& all = texts();
    CRecord record;
    char buffer[sizeString];
    for (auto _ : state) {
        for (const std::string& text : all) {
            record.NewRecord(text.c_str());
            const int16_t count = record.Number();
            for (int16_t n = 1; n <= count; ++n) {
                record.GetField(n, buffer, sizeString);
                benchmark::DoNotOptimize(buffer);
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * all.size()));
}

void BM_SplitAllFields(benchmark::State& state) {
    const auto& all = texts();
    for (auto _ : state) {
        for (const std::string& text : all) {
            // The view shrinks past each field, so the text is walked once; calling splitField for
            // each n would start over from the front.
            std::string_view rest(text);
            const char delimiter = rest[0];
            rest.remove_prefix(1);
            for (int16_t n = 1; n <= kFields; ++n) {
                const size_t end = rest.find(delimiter);
                benchmark::DoNotOptimize(rest.substr(0, end));
                // The last field has no delimiter after it. There npos + 1 would wrap to 0 and
                // remove nothing, so the whole rest is dropped instead.
                rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * all.size()));
}

void BM_RecordNamedField(benchmark::State& state) {
    const auto& all = texts();
    CRecord record;
    // Set once before the loop and so not timed. Size is the second field, the number below
    // 100000.
    record.SetTemplate("|Name|Size|Date|Title|Open|Key");
    for (auto _ : state) {
        for (const std::string& text : all) {
            record.NewRecord(text.c_str());
            benchmark::DoNotOptimize(record.GetLongField("size"));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * all.size()));
}

BENCHMARK(BM_RecordOneField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitOneField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordAllFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitAllFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordNamedField)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Pairs use the names registered above, so a renamed benchmark must be renamed here too.
    return bench::RunWithRatios(argc, argv,
                                {{"BM_RecordOneField", "BM_SplitOneField"},
                                 {"BM_RecordAllFields", "BM_SplitAllFields"},
                                 {"BM_RecordNamedField", "BM_SplitOneField"}});
}

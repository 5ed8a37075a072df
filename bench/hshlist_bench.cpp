// Inserting and looking up 100,000 text keys in a hashed list and in a string map, against the
// standard library's hashed multimap. The hashed list and the map have a fixed number of
// buckets (at most 32767) that never grows, and compare the keys of a bucket one by one; the
// map also keeps each entry as a delimited text line and reads its fields back on every
// comparison. The argument is the bucket count; the multimap rehashes as it grows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/core/hshlist.h"
#include "base/core/map.h"

namespace {

constexpr int64_t kKeys = 100000;

// Keys in a fixed pseudo-random order, shaped like the names of settings and variables.
const std::vector<std::string>& keys() {
    static const std::vector<std::string> made = [] {
        std::mt19937 draw(42);
        std::vector<std::string> out;
        out.reserve(size_t(kKeys));
        for (int64_t i = 0; i < kKeys; ++i)
            out.push_back("Key_" + std::to_string(draw() % 10000000) + ".name" + std::to_string(i));
        return out;
    }();
    return made;
}

// An item of a hashed list keyed by text, as the dictionaries built on it are.
class CKeyItem : public CItem {
    TL_TYPE(Item, CItem)
public:
    CKeyItem(const std::string& key, const std::string& value) : key_(key), value_(value) {}
    bool match(void* key) override {
        return std::strcmp(key_.c_str(), static_cast<char*>(key)) == 0;
    }
    const std::string& value() const { return value_; }

private:
    std::string key_;
    std::string value_;
};

class CTextTable : public CHshList {
    TL_TYPE(HshList, CHshList)
public:
    explicit CTextTable(int16_t size) : CHshList(size) {}
    int16_t hash(void* key) override {
        return int16_t(TextHash(static_cast<const char*>(key)) % uint32_t(Size()));
    }
};

char* keyText(const std::string& key) { return const_cast<char*>(key.c_str()); }

TPtr<CTextTable> filledTable(int16_t buckets) {
    TPtr<CTextTable> table = new CTextTable(buckets);
    for (const std::string& key : keys())
        table->Insert(keyText(key), new CKeyItem(key, key), atTail);
    return table;
}

TPtr<CMap> filledMap(int16_t buckets) {
    TPtr<CMap> map = new CMap(buckets);
    for (const std::string& key : keys()) map->MapInsert(key.c_str(), key.c_str(), atTail);
    return map;
}

std::unordered_multimap<std::string, std::string> filledMultimap() {
    std::unordered_multimap<std::string, std::string> map;
    for (const std::string& key : keys()) map.emplace(key, key);
    return map;
}

void HshListInsert(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(filledTable(int16_t(state.range(0))).Ptr());
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void HshListLookup(benchmark::State& state) {
    TPtr<CTextTable> table = filledTable(int16_t(state.range(0)));
    for (auto _ : state) {
        for (const std::string& key : keys())
            benchmark::DoNotOptimize(table->GetFirstItem(keyText(key)).Ptr());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void MapInsert(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(filledMap(int16_t(state.range(0))).Ptr());
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void MapLookup(benchmark::State& state) {
    TPtr<CMap> map = filledMap(int16_t(state.range(0)));
    for (auto _ : state) {
        for (const std::string& key : keys())
            benchmark::DoNotOptimize(map->GetFirstMap(key.c_str(), true));
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void MultimapInsert(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(filledMultimap().size());
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void MultimapLookup(benchmark::State& state) {
    const auto map = filledMultimap();
    for (auto _ : state) {
        for (const std::string& key : keys())
            benchmark::DoNotOptimize(map.find(key)->second.size());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

}  // namespace

BENCHMARK(HshListInsert)->Arg(4096)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(HshListLookup)->Arg(4096)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(MapInsert)->Arg(4096)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(MapLookup)->Arg(4096)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(MultimapInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(MultimapLookup)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

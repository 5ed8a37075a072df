// Inserting and looking up 100,000 text keys in a hashed list and in a string map, against the
// standard library's hashed multimap. The hashed list and the map have a fixed number of
// buckets (at most 32767) that never grows. The map, and a hashed list whose items answer to a
// key of their own (keyed), keep the full hash of each item's key beside its bucket and test
// only the items of the wanted hash; a plain hashed list asks every item of the bucket. The
// argument is the bucket count; the multimap rehashes as it grows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/core/hshlist.h"
#include "base/core/map.h"
#include "bench/ratio.h"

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
    const std::string& key() const { return key_; }
    const std::string& value() const { return value_; }

private:
    std::string key_;
    std::string value_;
};

class CPlainTable : public CHshList {
    TL_TYPE(HshList, CHshList)
public:
    explicit CPlainTable(int16_t size) : CHshList(size) {}
    int16_t hash(void* key) override {
        return int16_t(TextHash(static_cast<const char*>(key)) % uint32_t(Size()));
    }
};

// A table whose items answer to their own key only, as the dictionaries built on it do.
class CTextTable : public CPlainTable {
    TL_TYPE(HshList, CPlainTable)
public:
    explicit CTextTable(int16_t size) : CPlainTable(size) {}
    bool keyed() const override { return true; }
    uint32_t keyHash(void* key) override { return TextHash(static_cast<const char*>(key)); }
    void* itemKey(CItem* item) override {
        return const_cast<char*>(static_cast<CKeyItem*>(item)->key().c_str());
    }
};

char* keyText(const std::string& key) { return const_cast<char*>(key.c_str()); }

template <class Table>
TPtr<Table> filledTable(int16_t buckets) {
    TPtr<Table> table = new Table(buckets);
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

template <class Table>
void insertInto(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(filledTable<Table>(int16_t(state.range(0))).Ptr());
    state.SetItemsProcessed(state.iterations() * kKeys);
}

template <class Table>
void lookUpIn(benchmark::State& state) {
    TPtr<Table> table = filledTable<Table>(int16_t(state.range(0)));
    for (auto _ : state) {
        for (const std::string& key : keys())
            benchmark::DoNotOptimize(table->GetFirstItem(keyText(key)).Ptr());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void HshListInsert(benchmark::State& state) { insertInto<CTextTable>(state); }
void HshListLookup(benchmark::State& state) { lookUpIn<CTextTable>(state); }
void PlainHshListInsert(benchmark::State& state) { insertInto<CPlainTable>(state); }
void PlainHshListLookup(benchmark::State& state) { lookUpIn<CPlainTable>(state); }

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

// The buffer form: the value is copied out without a text being made for it.
void MapBufferLookup(benchmark::State& state) {
    TPtr<CMap> map = filledMap(int16_t(state.range(0)));
    char value[64];
    for (auto _ : state) {
        for (const std::string& key : keys()) {
            benchmark::DoNotOptimize(map->GetFirstMap(key.c_str(), value, sizeof value, true));
            benchmark::DoNotOptimize(value[0]);
        }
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
BENCHMARK(PlainHshListInsert)->Arg(4096)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainHshListLookup)->Arg(4096)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(MapInsert)->Arg(4096)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(MapLookup)->Arg(4096)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(MapBufferLookup)->Arg(4096)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(MultimapInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(MultimapLookup)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"HshListInsert/4096", "MultimapInsert"},
                                 {"HshListInsert/32767", "MultimapInsert"},
                                 {"HshListLookup/4096", "MultimapLookup"},
                                 {"HshListLookup/32767", "MultimapLookup"},
                                 {"PlainHshListLookup/4096", "MultimapLookup"},
                                 {"PlainHshListLookup/32767", "MultimapLookup"},
                                 {"MapInsert/4096", "MultimapInsert"},
                                 {"MapInsert/32767", "MultimapInsert"},
                                 {"MapLookup/4096", "MultimapLookup"},
                                 {"MapLookup/32767", "MultimapLookup"},
                                 {"MapBufferLookup/4096", "MultimapLookup"},
                                 {"MapBufferLookup/32767", "MultimapLookup"}});
}

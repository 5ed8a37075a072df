// Reading a 100 MB text file line by line: CFile::ReadString, with its read-ahead bytes and a
// buffer of sizeString, against std::getline on an std::ifstream. The file is made once in a
// fresh temporary folder and removed when the benchmarks end.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/core/file.h"
#include "tests/support/scratch.h"

namespace {

constexpr size_t kFileSize = 100u << 20;

// Lines of 0 to 120 printable characters, ended by CR LF as the system writes them.
std::string makeFile(const std::string& folder) {
    const std::string name = folder + "/lines.txt";
    std::ofstream out(name, std::ios::binary);
    std::mt19937 draw(42);
    std::string line;
    for (size_t written = 0; written < kFileSize; written += line.size()) {
        line.assign(draw() % 121, 'x');
        for (char& c : line) c = char(' ' + draw() % 95);
        line += "\r\n";
        out << line;
    }
    return name;
}

// The folder and the file, made on first use and removed at the end of the program.
struct Fixture {
    Fixture() {
        if (folder.Path().empty()) return;
        name = makeFile(folder.Path());
        size = int64_t(std::filesystem::file_size(name));
    }
    tltest::ScratchDir folder;
    std::string name;
    int64_t size = 0;
};

const Fixture& fixture() {
    static Fixture made;
    return made;
}

void CFileReadString(benchmark::State& state) {
    const std::string& name = fixture().name;
    int64_t lines = 0;
    for (auto _ : state) {
        TPtr<CFile> file = new CFile(name.c_str());
        if (!file->OpenInput()) return state.SkipWithError("cannot open the file");
        char line[sizeString];
        while (file->ReadString(line, sizeString)) ++lines;
        file->Close();
    }
    state.SetBytesProcessed(state.iterations() * fixture().size);
    state.counters["lines"] = double(lines) / double(state.iterations());
}

void StdGetline(benchmark::State& state) {
    const std::string& name = fixture().name;
    int64_t lines = 0;
    for (auto _ : state) {
        std::ifstream in(name, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) ++lines;
    }
    state.SetBytesProcessed(state.iterations() * fixture().size);
    state.counters["lines"] = double(lines) / double(state.iterations());
}

}  // namespace

BENCHMARK(CFileReadString)->Unit(benchmark::kMillisecond);
BENCHMARK(StdGetline)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

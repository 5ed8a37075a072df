// Measuring text with a font: 100,000 CFont::GetTextWide calls on lines of 80 characters and
// on short words, in a 13-pixel sans face, beside the least that measuring can cost through
// cairo: the advance of every character taken from cairo once, then summed per text. Both
// report the pixels of all the texts measured, which must agree.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bench/cairopeer.h"
#include "bench/ratio.h"
#include "platform/gui/dc.h"
#include "window/system/graphics/font.h"

namespace {

constexpr int32_t callCount = 100000;
constexpr size_t lineLength = 80;
constexpr int32_t textCount = 1000;
constexpr uint16_t size = 13;
constexpr const char* face = "DejaVu Sans";

// Lines of 80 characters, or single words.
std::vector<std::string> makeTexts(bool lines) {
    return bench::WordTexts(textCount, lines ? lineLength : 0);
}

void Measure(benchmark::State& state, bool lines) {
    const std::vector<std::string> texts = makeTexts(lines);
    TPtr<CFont> font = new CFont;
    font->Open(nullptr, face, 0, 0, size, false);
    int64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int32_t i = 0; i < callCount; ++i) {
            sum += font->GetTextWide(texts[size_t(i % textCount)].c_str(), -1);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * callCount);
    state.counters["pixels"] = double(sum);
}

// Whole-pixel advances of the Latin-1 characters, as cairo gives them for the face.
std::array<int32_t, 256> cairoAdvances() {
    cairo_scaled_font_t* scaled = bench::ScaledFont(face, size);
    std::array<int32_t, 256> advances{};
    for (int32_t ch = 1; ch < 128; ++ch) {
        const char text[2] = {char(ch), 0};
        cairo_text_extents_t extents;
        cairo_scaled_font_text_extents(scaled, text, &extents);
        advances[size_t(ch)] = int32_t(std::lround(extents.x_advance));
    }
    cairo_scaled_font_destroy(scaled);
    return advances;
}

void CachedAdvances(benchmark::State& state, bool lines) {
    const std::vector<std::string> texts = makeTexts(lines);
    const std::array<int32_t, 256> advances = cairoAdvances();
    int64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int32_t i = 0; i < callCount; ++i) {
            int32_t width = 0;
            for (const char* p = texts[size_t(i % textCount)].c_str(); *p; ++p) {
                width += advances[uint8_t(*p)];
            }
            sum += width;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * callCount);
    state.counters["pixels"] = double(sum);
}

void FontTextWideLines(benchmark::State& state) { Measure(state, true); }
void FontTextWideWords(benchmark::State& state) { Measure(state, false); }
void CairoAdvancesLines(benchmark::State& state) { CachedAdvances(state, true); }
void CairoAdvancesWords(benchmark::State& state) { CachedAdvances(state, false); }

BENCHMARK(FontTextWideLines)->Unit(benchmark::kMillisecond);
BENCHMARK(CairoAdvancesLines)->Unit(benchmark::kMillisecond);
BENCHMARK(FontTextWideWords)->Unit(benchmark::kMillisecond);
BENCHMARK(CairoAdvancesWords)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int result = bench::RunWithRatios(
        argc, argv,
        {{"FontTextWideLines", "CairoAdvancesLines"}, {"FontTextWideWords", "CairoAdvancesWords"}});
    gui::ShutdownDrawing();
    return result;
}

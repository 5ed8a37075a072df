// Measuring text with a font: 100,000 CFont::GetTextWide calls on lines of 80 characters and
// on short words, in a 13-pixel sans face, beside the least that measuring can cost through
// cairo: the advance of every character taken from cairo once, then summed per text. Both
// report the pixels of all the texts measured, which must agree.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "platform/gui/dc.h"
#include "window/system/graphics/font.h"

namespace {

constexpr int32_t callCount = 100000;
constexpr size_t lineLength = 80;
constexpr int32_t textCount = 1000;
constexpr uint16_t size = 13;
constexpr const char* face = "DejaVu Sans";

const char* const words[] = {"the",    "book",   "topic", "window", "canvas", "Zintra",
                             "script", "region", "font",  "print",  "page",   "glyph",
                             "42",     "draw",   "text,", "lines."};
constexpr size_t wordCount = sizeof words / sizeof words[0];

// Texts in a fixed pseudo-random order: lines of words, or single words.
std::vector<std::string> makeTexts(bool lines) {
    std::mt19937 draw(7);
    std::vector<std::string> out;
    for (int32_t i = 0; i < textCount; ++i) {
        if (!lines) {
            out.emplace_back(words[draw() % wordCount]);
            continue;
        }
        std::string line;
        while (line.size() < lineLength) line += std::string(words[draw() % wordCount]) + " ";
        out.push_back(line.substr(0, lineLength));
    }
    return out;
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
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(face));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_pattern(found);
    FcPatternDestroy(pattern);
    FcPatternDestroy(found);
    cairo_matrix_t matrix;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&matrix, size, size);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(fontFace, &matrix, &identity, options);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(fontFace);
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

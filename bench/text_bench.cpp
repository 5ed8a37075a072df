// Text into a 1024 x 768 memory context: 10,000 lines of 80 characters in a 13-pixel sans
// face, beside the same glyphs drawn through cairo alone, once from the text (cairo_show_text,
// which maps characters to glyphs itself) and once from glyphs laid out beforehand
// (cairo_show_glyphs, the least that drawing them can cost).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/cairopeer.h"
#include "bench/ratio.h"
#include "platform/gui/dc.h"
#include "platform/gui/font.h"

namespace {

constexpr int32_t lineCount = 10000;
constexpr size_t lineLength = 80;
constexpr int32_t width = 1024;
constexpr int32_t height = 768;
// Gives 768 / 15 = 51 whole rows; the last starts at 750 and ends at 765, inside the context.
constexpr int32_t lineHeight = 15;
constexpr double size = 13;

// Built on the first call and kept, so the three benchmarks draw the same strings.
const std::vector<std::string>& lines() {
    static const std::vector<std::string> made = bench::WordTexts(lineCount, lineLength);
    return made;
}

int32_t rowOf(int32_t i) { return (i % (height / lineHeight)) * lineHeight; }

void ContextTextOut(benchmark::State& state) {
    gui::HDC dc = gui::CreateMemoryDC(width, height);
    gui::LOGFONT request{};
    // Negative as in Win32, where that asks for the character height rather than the cell height,
    // to match the size given to cairo's font.
    request.lfHeight = -int32_t(size);
    request.lfWeight = gui::FW_NORMAL;
    // std::string::copy writes no terminator; the zeroed request supplies it, as the last byte is
    // left alone.
    std::string("DejaVu Sans").copy(request.lfFaceName, gui::LF_FACESIZE - 1);
    gui::HFONT font = gui::CreateFontIndirect(&request);
    gui::SelectObject(dc, font);
    // Leaves out the background box behind the text, which the cairo peers don't paint either.
    gui::SetBkMode(dc, gui::TRANSPARENT);
    for (auto _ : state) {
        for (int32_t i = 0; i < lineCount; ++i) {
            const std::string& line = lines()[size_t(i)];
            gui::TextOut(dc, 0, rowOf(i), line.data(), int32_t(line.size()));
        }
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
    // The context goes first, because the font is still selected into it.
    gui::DeleteDC(dc);
    gui::DeleteObject(font);
}

struct Cairo {
    cairo_surface_t* surface;
    cairo_t* cr;
    cairo_scaled_font_t* font;
};

Cairo openCairo() {
    Cairo c;
    c.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    c.cr = cairo_create(c.surface);
    c.font = bench::ScaledFont("DejaVu Sans", size);
    cairo_set_scaled_font(c.cr, c.font);
    cairo_set_source_rgb(c.cr, 0, 0, 0);
    return c;
}

void closeCairo(Cairo& c) {
    cairo_scaled_font_destroy(c.font);
    cairo_destroy(c.cr);
    cairo_surface_destroy(c.surface);
}

void CairoShowText(benchmark::State& state) {
    Cairo c = openCairo();
    cairo_font_extents_t e;
    cairo_scaled_font_extents(c.font, &e);
    for (auto _ : state) {
        for (int32_t i = 0; i < lineCount; ++i) {
            // cairo places text by its baseline, so the ascent is added to bring the top of the
            // line to its row.
            cairo_move_to(c.cr, 0, rowOf(i) + e.ascent);
            cairo_show_text(c.cr, lines()[size_t(i)].c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
    closeCairo(c);
}

void CairoShowGlyphs(benchmark::State& state) {
    Cairo c = openCairo();
    cairo_font_extents_t e;
    cairo_scaled_font_extents(c.font, &e);
    std::vector<std::vector<cairo_glyph_t>> laid;
    for (int32_t i = 0; i < lineCount; ++i) {
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        const std::string& line = lines()[size_t(i)];
        // With glyphs null and the count 0, cairo allocates the array itself, hence the copy and
        // the free below. The positions already include the row and baseline, so the timed loop
        // needs no cairo_move_to.
        cairo_scaled_font_text_to_glyphs(c.font, 0, rowOf(i) + e.ascent, line.data(),
                                         int(line.size()), &glyphs, &count, nullptr, nullptr,
                                         nullptr);
        laid.emplace_back(glyphs, glyphs + count);
        cairo_glyph_free(glyphs);
    }
    for (auto _ : state) {
        for (const auto& glyphs : laid) cairo_show_glyphs(c.cr, glyphs.data(), int(glyphs.size()));
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
    closeCairo(c);
}

BENCHMARK(ContextTextOut)->Unit(benchmark::kMillisecond);
BENCHMARK(CairoShowText)->Unit(benchmark::kMillisecond);
BENCHMARK(CairoShowGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The result is held so that drawing is shut down only after the last benchmark has run.
    const int result = bench::RunWithRatios(
        argc, argv, {{"ContextTextOut", "CairoShowText"}, {"ContextTextOut", "CairoShowGlyphs"}});
    gui::ShutdownDrawing();
    return result;
}

// The canvas's two hot paths. Text: 10,000 lines of 80 characters through CCanvas::Text on
// the memory canvas of a window with a 1024 x 768 client area, in a 13-pixel DejaVu Sans,
// beside the same lines drawn through cairo alone (cairo_show_text on an image surface of the
// same size and the same face and size). Tile: a 64 x 64 image tiled over the memory canvas of
// a window with a 1920 x 1080 client area with CCanvas::Tile.
#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/cairopeer.h"
#include "bench/ratio.h"
#include "platform/gui/dc.h"
#include "platform/gui/input.h"
#include "platform/gui/window.h"
#include "tests/support/scratch.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"
#include "window/wendra.h"

namespace {

constexpr int32_t lineCount = 10000;
constexpr size_t lineLength = 80;
constexpr int32_t width = 1024;
constexpr int32_t height = 768;
constexpr int32_t lineHeight = 15;
constexpr int32_t size = 13;
constexpr const char* face = "DejaVu Sans";

// Lines of words in a fixed pseudo-random order.
const std::vector<std::string>& lines() {
    static const std::vector<std::string> made = bench::WordTexts(lineCount, lineLength);
    return made;
}

int32_t rowOf(int32_t i) { return (i % (height / lineHeight)) * lineHeight; }

gui::LRESULT plainWindow(gui::HWND w, uint32_t message, gui::WPARAM wParam, gui::LPARAM lParam) {
    return gui::DefWindowProc(w, message, wParam, lParam);
}

// A shown window without a frame, so that its client area is the size asked for.
gui::HWND window(int32_t w, int32_t h) {
    static const bool registered = [] {
        gui::MarkGuiThread();
        return gui::RegisterClass({0, &plainWindow, 0, 0, 0, "CanvasBench"});
    }();
    (void)registered;
    return gui::CreateWindowEx(0, "CanvasBench", "bench", gui::WS_POPUP | gui::WS_VISIBLE, 0, 0, w,
                               h, 0, 0, 0, nullptr);
}

void CanvasText(benchmark::State& state) {
    const gui::HWND w = window(width, height);
    TPtr<CMemoryCanvas> canvas = new CMemoryCanvas(w, TPtr<CPalette>(), 32);
    TPtr<CFont> font = new CFont;
    font->Open(nullptr, face, 0, 0, size, false);
    canvas->SetFont(font);
    canvas->BeginDraw(TPtr<CPalette>());
    for (auto _ : state) {
        for (int32_t i = 0; i < lineCount; ++i) {
            const std::string& line = lines()[size_t(i)];
            canvas->Text(0, rowOf(i), line.c_str(), int32_t(line.size()), true);
        }
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
    canvas->EndDraw();
    canvas = nullptr;
    gui::DestroyWindow(w);
}

void CairoText(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_scaled_font_t* font = bench::ScaledFont(face, size);
    cairo_set_scaled_font(cr, font);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_font_extents_t e;
    cairo_font_extents(cr, &e);
    for (auto _ : state) {
        for (int32_t i = 0; i < lineCount; ++i) {
            cairo_move_to(cr, 0, rowOf(i) + e.ascent);
            cairo_show_text(cr, lines()[size_t(i)].c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
    cairo_scaled_font_destroy(font);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// A 64 x 64 image of coloured stripes written as a BMP file, and read as the canvas's image.
TPtr<CImage> tileImage() {
    const tltest::ScratchDir folder;
    if (folder.Path().empty()) return new CImage;
    const std::string path = folder / "tile.bmp";
    FIBITMAP* bits = FreeImage_Allocate(64, 64, 24);
    for (unsigned y = 0; y < 64; ++y) {
        for (unsigned x = 0; x < 64; ++x) {
            RGBQUAD pixel{uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2), 0};
            FreeImage_SetPixelColor(bits, x, y, &pixel);
        }
    }
    FreeImage_Save(FIF_BMP, bits, path.c_str(), 0);
    FreeImage_Unload(bits);
    return new CImage(path.c_str(), false);
}

void CanvasTile(benchmark::State& state) {
    const gui::HWND w = window(1920, 1080);
    TPtr<CMemoryCanvas> canvas = new CMemoryCanvas(w, TPtr<CPalette>(), 32);
    TPtr<CImage> image = tileImage();
    if (image->Wide() != 64 || !canvas->BeginDraw(TPtr<CPalette>())) {
        state.SkipWithError("no image or no canvas");
        return;
    }
    for (auto _ : state) canvas->Tile(image, TPtr<CRect>());
    state.SetItemsProcessed(state.iterations());
    canvas->EndDraw();
    canvas = nullptr;
    gui::DestroyWindow(w);
}

BENCHMARK(CanvasText)->Unit(benchmark::kMillisecond);
BENCHMARK(CanvasTile)->Unit(benchmark::kMillisecond);
BENCHMARK(CairoText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int result = bench::RunWithRatios(argc, argv, {{"CanvasText", "CairoText"}});
    gui::ShutdownDrawing();
    return result;
}

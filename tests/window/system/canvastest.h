// Shared pieces of the canvas tests: a canvas over a memory context of its own (the plain
// canvas's drawing without a window), the debugger output caught for checking what was
// logged, and the drawing layer's caches freed at exit.
#pragma once
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/gui/dc.h"
#include "platform/gui/testdriver.h"
#include "tests/platform/gui/drawtest.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"
#include "window/wendra.h"

namespace canvastest {

// Read from the environment once, at the first line written.
inline const bool debugOutputOn = setenv("TOLVANE_DEBUG_OUTPUT", "1", 1) == 0;

// What the debugger output received while the body ran.
inline std::string Logged(const std::function<void()>& body) {
    ::testing::internal::CaptureStderr();
    body();
    return ::testing::internal::GetCapturedStderr();
}

using Colour = std::function<gui::COLORREF(int32_t x, int32_t y)>;

// An image file of the format and size at the path, the colours of its pixels given from the
// top-left, written at 24 bits.
inline void WriteImage(const std::string& path, int32_t wide, int32_t high, const Colour& color,
                       FREE_IMAGE_FORMAT format = FIF_BMP) {
    FIBITMAP* bits = FreeImage_Allocate(wide, high, 24);
    for (int32_t y = 0; y < high; ++y) {
        for (int32_t x = 0; x < wide; ++x) {
            const gui::COLORREF c = color(x, y);
            RGBQUAD pixel{gui::GetBValue(c), gui::GetGValue(c), gui::GetRValue(c), 0};
            FreeImage_SetPixelColor(bits, unsigned(x), unsigned(high - 1 - y), &pixel);
        }
    }
    const bool saved = FreeImage_Save(format, bits, path.c_str(), 0);
    FreeImage_Unload(bits);
    EXPECT_TRUE(saved) << path;
}

// An image written as a BMP file at the path, and read back as the canvas draws it.
inline TPtr<CImage> WrittenImage(const std::string& path, int32_t wide, int32_t high,
                                 const Colour& color) {
    WriteImage(path, wide, high, color);
    return new CImage(path.c_str(), false);
}

// A canvas whose BeginDraw makes a white memory picture of its size and EndDraw frees it.
class PictureCanvas : public CCanvas {
public:
    PictureCanvas(int32_t wide, int32_t high) : CCanvas(0), wide_(wide), high_(high) {}
    ~PictureCanvas() override { EndDraw(); }

    bool BeginDraw(TPtr<CPalette>) override {
        EndDraw();
        picture_ = gui::CreateMemoryDC(wide_, high_);
        dc_ = picture_;
        return dc_ != nullptr;
    }
    bool EndDraw() override {
        if (!picture_) return true;
        CCanvas::EndDraw();
        gui::DeleteDC(picture_);
        picture_ = nullptr;
        dc_ = nullptr;
        return true;
    }
    int32_t Wide() override { return wide_; }
    int32_t High() override { return high_; }

    // The picture as drawn so far.
    gui::test::Pixels Pixels() const { return gui::test::ReadContext(picture_); }

private:
    int32_t wide_;
    int32_t high_;
    gui::HDC picture_ = nullptr;
};

}  // namespace canvastest

// Shared pieces of the drawing tests: memory contexts that free themselves, pixel checks, and
// the drawing layer's caches freed at exit (leak checkers would report them).
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/dc.h"
#include "platform/gui/font.h"
#include "platform/gui/gdi.h"
#include "platform/gui/region.h"
#include "platform/gui/testdriver.h"

namespace drawtest {

using namespace gui;

class DrawingEnvironment : public ::testing::Environment {
public:
    void TearDown() override { ShutdownDrawing(); }
};

inline const bool environmentAdded = [] {
    ::testing::AddGlobalTestEnvironment(new DrawingEnvironment);
    return true;
}();

struct DcFree {
    void operator()(DC* dc) const { DeleteDC(dc); }
};
using Context = std::unique_ptr<DC, DcFree>;

inline Context Memory(int32_t width, int32_t height) {
    return Context(CreateMemoryDC(width, height));
}

// A drawing object deleted with the test.
struct ObjectFree {
    void operator()(GdiObject* object) const { DeleteObject(object); }
};
using Object = std::unique_ptr<GdiObject, ObjectFree>;

// A pixel expected at a place.
struct Expect {
    int32_t x;
    int32_t y;
    COLORREF color;
};

inline void ExpectPixels(const test::Pixels& pixels, const std::vector<Expect>& expected) {
    for (const Expect& e : expected) {
        ASSERT_TRUE(e.x >= 0 && e.y >= 0 && e.x < pixels.width && e.y < pixels.height);
        EXPECT_EQ(pixels.ColorAt(e.x, e.y), e.color) << "at " << e.x << "," << e.y;
    }
}

inline LOGFONT Face(const char* name, int32_t height, int32_t weight = FW_NORMAL) {
    LOGFONT font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    std::string(name).copy(font.lfFaceName, LF_FACESIZE - 1);
    return font;
}

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

}  // namespace drawtest

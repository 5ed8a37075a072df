// The picture a script draws on a window's canvas, and the picture it should give: lines,
// rectangles, ellipses, text in two fonts and an image, headless and in an X window alike.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gui/bitmap.h"
#include "platform/gui/dc.h"
#include "platform/gui/testdriver.h"

namespace zintratest {

// Leaves the window, 240 by 160 at (40, 40), in the global W. The image is read from folder.
inline std::string DrawingScript(const std::string& folder) {
    return "W := CWindow(System.App, CRect(40, 40, 240, 160), 128, 'Drawn')\n"
           "var opened? := W.Open\n"
           "var c : CWindowCanvas := CWindowCanvas(W, nil)\n"
           "var drawing? := c.BeginDraw(nil)\n"
           "c.SetBackColor('#FFFFFF')\nc.Clear\n"
           "c.SetForeColor('#CC0000')\nc.SetLineStyle(0, 3)\nc.Line(10, 10, 230, 10)\n"
           "c.LineToPoint(CPoint(230, 40))\n"
           "c.SetForeColor('#0000CC')\nc.SetLineStyle(0, 1)\nc.SetBackColor('#33CC33')\n"
           "c.Rectangle(10, 20, 60, 40, 11)\n"
           "c.SetBackColor('#FFCC00')\nc.Ellipse(CRect(90, 20, 70, 40), 11)\n"
           "c.RoundRect(CRect(170, 50, 50, 30), 10, 10, 10)\n"
           "var sans : CFont := CFont()\nsans.Open(nil, 'DejaVu Sans', 0, 0, 16, false)\n"
           "var serif : CFont := CFont()\nserif.Open(nil, 'DejaVu Serif', 1, 0, 22, false)\n"
           "c.SetForeColor('#000000')\nc.SetFont(sans)\nc.Text(10, 70, 'Sans text', -1, true)\n"
           "c.SetFont(serif)\nc.Text(10, 95, 'Serif', -1, true)\n"
           "c.Image(CRect(150, 100, 0, 0), 0, 0, CImage('" +
           folder +
           "rgb24.bmp', false), nil, false)\n"
           "c.Image(180, 100, 0, 0, 0, 0, CImage('" +
           folder +
           "rgba.png', false), nil, false)\n"
           "out := string(opened) + string(drawing) + string(c.EndDraw)";
}

// The picture of a PNG file, as the drawing layer reads it back.
inline gui::test::Pixels PictureOf(const std::string& path) {
    std::unique_ptr<gui::Bitmap> bitmap = gui::Bitmap::Load(path.c_str());
    if (!bitmap) return {};
    gui::DC* dc = gui::CreateMemoryDC(bitmap->Width(), bitmap->Height());
    gui::DrawBitmap(dc, *bitmap, 0, 0, bitmap->Width(), bitmap->Height(), 0, 0, false);
    gui::test::Pixels pixels = gui::test::ReadContext(dc);
    gui::DeleteDC(dc);
    return pixels;
}

// The pixels that differ from the expected ones by more than a small step in any channel
// (text may be drawn a shade apart); -1 when the sizes differ.
inline int64_t PixelsApart(const gui::test::Pixels& got, const gui::test::Pixels& expected) {
    if (got.width != expected.width || got.height != expected.height) return -1;
    int64_t apart = 0;
    for (size_t i = 0; i < got.argb.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = int((got.argb[i] >> shift) & 0xFF);
            const int b = int((expected.argb[i] >> shift) & 0xFF);
            if (std::abs(a - b) > 40) {
                ++apart;
                break;
            }
        }
    }
    return apart;
}

}  // namespace zintratest

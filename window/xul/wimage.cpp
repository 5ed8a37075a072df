// Image, spacer and rule widgets.
#include "window/xul/wimage.h"

#include <algorithm>

#include "base/core/strings.h"
#include "window/system/events/helpers.h"

// ---- image ----

CWImage::CWImage(CWindow* window, const char* tag) : CWBox(window, tag, btHorizontal) {
    SetTypeCode(kType);
}

void CWImage::ValidateForm() {
    std::string name = getSrcAttribute();
    // The default name is filled in before the comparison, so a widget without "src" that is
    // validated twice loads its bitmap once.
    if (name.empty()) name = "default.bmp";
    if (!source || !EqualNoCase(*source, name)) {
        source = name;
        image = new CImage(name.c_str(), false);
    }
    CWBox::ValidateForm();
}

int32_t CWImage::getMinWide() {
    // Summed in 64 bits with the edge on both sides: a bitmap 100 wide with an edge of 2 asks for
    // 104, unless the size attribute is larger. Until ValidateForm has made an image the bitmap
    // asks for nothing.
    const int64_t bitmap = image ? int64_t(image->Wide()) + 2 * System::EdgeWide(int32_t(edge)) : 0;
    return clampLength(std::max<int64_t>(getSizeWideAttribute(), bitmap));
}

int32_t CWImage::getMinHigh() {
    const int64_t bitmap = image ? int64_t(image->High()) + 2 * System::EdgeHigh(int32_t(edge)) : 0;
    return clampLength(std::max<int64_t>(getSizeHighAttribute(), bitmap));
}

bool CWImage::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    canvas->PushStyles();
    drawEdge(canvas, 0);
    // The bitmap goes over the edge drawn before it and under what paintBox draws after it, at its
    // own size without scaling.
    if (image)
        canvas->Image(left, top, image->Wide(), image->High(), 0, 0, image, paintRect, false);
    const bool painted = paintBox(canvas);
    canvas->PopStyles();
    return painted;
}

// ---- rule ----

int32_t CWHRule::getMinWide() {
    // The margins count in the rule's height but not in its width.
    return std::max(getSizeWideAttribute(), 2 * System::EdgeWide(int32_t(edge)));
}

int32_t CWHRule::getMinHigh() {
    margins = getMarginsAttribute();
    const int64_t least =
        int64_t(margins->Top()) + margins->High() + 2 * System::EdgeHigh(int32_t(edge));
    return clampLength(std::max<int64_t>(getSizeHighAttribute(), least));
}

bool CWHRule::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    canvas->PushStyles();
    drawEdge(canvas, 0);
    // Read again here, so painting does not depend on getMinHigh having run since the margins last
    // changed.
    margins = getMarginsAttribute();
    const int64_t y = int64_t(top) + margins->Top();
    canvas->Line(clampLength(int64_t(left) + margins->Left()), clampLength(y),
                 clampLength(int64_t(left) + wide - margins->Left() - margins->Wide()),
                 clampLength(y));
    const bool painted = CWidget::paint(canvas);
    canvas->PopStyles();
    return painted;
}

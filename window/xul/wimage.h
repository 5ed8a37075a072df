// Three small widgets:
// - CWImage ("xul:image"): a box that shows the bitmap its "src" names ("default.bmp" when it
//   names none or the file cannot be loaded), its top-left corner at the widget's, inside the
//   widget's edge; it asks for at least the bitmap's size and its edge. The bitmap is loaded at
//   the first validation and again only when "src" names another file (names compared
//   ignoring case).
// - CWSpacer ("xul:spacer"): takes only flexible room; boxes give it no minimum and no gap.
// - CWHRule ("xul:hrule"): a horizontal line in the foreground colour at the top margin, from
//   the left margin to the right end less both margins.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "window/system/graphics/image.h"
#include "window/xul/wbox.h"
#include "window/xul/widget.h"
#include "window/xul/xulcodes.h"

class CWImage : public CWBox {
    TL_TYPE(WImage, CWBox)
public:
    CWImage(CWindow* window, const char* tag);

    void ValidateForm() override;
    bool paint(TPtr<CCanvas> canvas) override;
    int32_t getMinWide() override;
    int32_t getMinHigh() override;

    // The element's own "src", as written.
    std::string getSrcAttribute() const { return ownText("src"); }
    TPtr<CImage> GetImage() const { return image; }

private:
    std::optional<std::string> source;
    TPtr<CImage> image;
};

class CWSpacer : public CWidget {
    TL_TYPE(WSpacer, CWidget)
public:
    CWSpacer(CWindow* window, const char* tag) : CWidget(window, tag) { SetTypeCode(kType); }
};

class CWHRule : public CWidget {
    TL_TYPE(WHRule, CWidget)
public:
    CWHRule(CWindow* window, const char* tag) : CWidget(window, tag) { SetTypeCode(kType); }

    bool paint(TPtr<CCanvas> canvas) override;
    int32_t getMinWide() override;
    int32_t getMinHigh() override;
};

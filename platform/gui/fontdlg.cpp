/*
 * Lets a font be chosen by face, style, size and underline, and returns it as a LOGFONT.
 * ChooseFont lists the installed families, makes the box and then uses a queued answer or runs the
 * box; the caller's LOGFONT is written only at the end, so a cancel or refusal leaves it
 * unchanged. The rows of the three lists match faces_, fontStyles and sizes_ by index. Chosen()
 * reads the controls afresh, for the sample as well as for the result, so the two agree.
 */
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/gui/commdlgdata.h"
#include "platform/gui/controls.h"
#include "platform/gui/dc.h"
#include "platform/gui/drawlib.h"
#include "platform/gui/font.h"
#include "platform/gui/message.h"
#include "platform/gui/syscolor.h"
#include "platform/gui/window.h"

namespace gui {

namespace detail {

// An empty pattern matches every installed font. Only the properties named in the object set come
// back, so one read in the loop has to be added there too.
std::vector<std::string> ListFontFaces(bool outlineOnly) {
    FcPattern* pattern = FcPatternCreate();
    if (outlineOnly) FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* fields = FcObjectSetCreate();
    FcObjectSetAdd(fields, FC_FAMILY);
    FcObjectSetAdd(fields, FC_FONTFORMAT);
    FcFontSet* fonts = FcFontList(nullptr, pattern, fields);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(pattern);
    // A family is listed once for each of its styles; the set drops the repeats and sorts the
    // names.
    std::set<std::string> families;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* format = nullptr;
        // A font that reports no format is kept; only one known to be neither TrueType nor CFF is
        // left out.
        if (outlineOnly &&
            FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch) {
            const std::string kind = reinterpret_cast<const char*>(format);
            if (kind != "TrueType" && kind != "CFF") continue;
        }
        FcChar8* family = nullptr;
        // A font can carry several family names; index 0 takes the first.
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
        const std::string name = reinterpret_cast<const char*>(family);
        // A longer name would not fit the LOGFONT it is chosen into.
        if (!name.empty() && name.size() < LF_FACESIZE) families.insert(name);
    }
    if (fonts) FcFontSetDestroy(fonts);
    return {families.begin(), families.end()};
}

}  // namespace detail

namespace {

constexpr int32_t fontFaceId = 1136;
constexpr int32_t fontStyleId = 1137;
constexpr int32_t fontSizeId = 1138;
constexpr int32_t fontUnderlineId = 1041;
constexpr RECT fontSampleBox{150, 186, 390, 246};
// Sizes offered, in the font's own unit: its height in pixels, the size a program's font
// records and preferences name, so that the dialog shows the size they hold. A font of another
// size is offered too, in its place.
constexpr int32_t fontSizes[] = {8,  9,  10, 11, 12, 13, 14, 16, 18,
                                 20, 22, 24, 26, 28, 36, 48, 72};
// The position is a bit pattern, 1 for italic and 2 for bold, so 3 is both. Init and Chosen
// calculate with it, so the order must not change.
constexpr const char* fontStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
constexpr int32_t fontDefaultSize = 13;

// Ignores case and compares at most the bytes a LOGFONT name can hold.
bool fontSameFace(const std::string& a, const char* b) {
    return strncasecmp(a.c_str(), b, LF_FACESIZE - 1) == 0;
}

// The sizes offered for a font that starts at the height.
std::vector<int32_t> fontSizesWith(int32_t height) {
    std::vector<int32_t> sizes(std::begin(fontSizes), std::end(fontSizes));
    // A height of 15 goes in between 14 and 16, which keeps the list sorted; a height already
    // offered is not repeated.
    if (height > 0 && std::find(sizes.begin(), sizes.end(), height) == sizes.end())
        sizes.insert(std::upper_bound(sizes.begin(), sizes.end(), height), height);
    return sizes;
}

// The font dialog drawn: faces, styles, sizes, underline and a sample of the font.
class FontDialogBox : public detail::CommonDialogBox {
public:
    FontDialogBox(const std::vector<std::string>& faces, const LOGFONT* start)
        : faces_(faces),
          start_(start),
          startSize_(start && start->lfHeight ? std::abs(start->lfHeight) : fontDefaultSize),
          sizes_(fontSizesWith(startSize_)) {}
    ~FontDialogBox() override {
        if (sample_) DeleteObject(sample_);
    }

    LOGFONT Chosen() const {
        LOGFONT font{};
        const LRESULT face = SendMessage(Item(fontFaceId), LB_GETCURSEL, 0, 0);
        // With no row selected the answer is -1, whose bits would read as bold and italic; the
        // maximum turns it into 0, Regular.
        const LRESULT style =
            std::max<LRESULT>(0, SendMessage(Item(fontStyleId), LB_GETCURSEL, 0, 0));
        const LRESULT size = SendMessage(Item(fontSizeId), LB_GETCURSEL, 0, 0);
        // Falls back to the first face, so faces_ must not be empty; ChooseFont returns early when
        // it is.
        const std::string& name =
            faces_[face >= 0 && size_t(face) < faces_.size() ? size_t(face) : 0];
        // The name fits with its closing zero, because ListFontFaces leaves out names of
        // LF_FACESIZE bytes or more.
        std::memcpy(font.lfFaceName, name.c_str(), name.size() + 1);
        font.lfWeight = style & 2 ? FW_BOLD : FW_NORMAL;
        font.lfItalic = style & 1 ? 1 : 0;
        font.lfUnderline = SendMessage(Item(fontUnderlineId), BM_GETCHECK, 0, 0) == BST_CHECKED;
        // Negative, because the sizes are character heights: the row "16" gives -16.
        font.lfHeight = -(size >= 0 && size_t(size) < sizes_.size() ? sizes_[size_t(size)]
                                                                     : startSize_);
        return font;
    }

private:
    void Init() override {
        for (const std::string& face : faces_) add(fontFaceId, face.c_str());
        for (const char* style : fontStyles) add(fontStyleId, style);
        for (int32_t size : sizes_) add(fontSizeId, std::to_string(size).c_str());
        LOGFONT first{};
        // Without a starting font the zeroed LOGFONT matches no face, which selects the first row,
        // Regular and no underline.
        if (start_) first = *start_;
        const auto at = std::find_if(faces_.begin(), faces_.end(), [&](const std::string& face) {
            return fontSameFace(face, first.lfFaceName);
        });
        select(fontFaceId, at == faces_.end() ? 0 : size_t(at - faces_.begin()));
        select(fontStyleId, (first.lfItalic ? 1 : 0) + (first.lfWeight >= FW_BOLD ? 2 : 0));
        // fontSizesWith has added the starting size if it was not among the standard ones, so the
        // search finds it.
        select(fontSizeId, size_t(std::find(sizes_.begin(), sizes_.end(), startSize_) -
                                  sizes_.begin()));
        SendMessage(Item(fontUnderlineId), BM_SETCHECK,
                    first.lfUnderline ? BST_CHECKED : BST_UNCHECKED, 0);
        // Selecting rows by message sends no LBN_SELCHANGE, so the first sample has to be made
        // here.
        changed();
    }

    bool Command(int32_t id, uint32_t code) override {
        if (id == IDOK) {
            End(true);
        } else if ((id == fontFaceId || id == fontStyleId || id == fontSizeId) &&
                   code == LBN_SELCHANGE) {
            changed();
        } else if (id == fontUnderlineId && code == BN_CLICKED) {
            changed();
        } else {
            return false;
        }
        return true;
    }

    void Paint(HDC dc) override {
        detail::CommonDialogLabel(dc, 10, 8, "Font:");
        detail::CommonDialogLabel(dc, 200, 8, "Font style:");
        detail::CommonDialogLabel(dc, 310, 8, "Size:");
        RECT box = fontSampleBox;
        const HBRUSH white = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        FillRect(dc, &box, white);
        DeleteObject(white);
        DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
        // Without a sample font the box stays empty.
        if (!sample_) return;
        // The previous font is put back at the end, so the device context does not hold sample_
        // when changed() deletes it.
        const HGDIOBJ old = SelectObject(dc, sample_);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SIZE extent{};
        constexpr const char* text = "AaBbYyZz";
        GetTextExtentPoint32(dc, text, 8, &extent);
        // Centred both ways: for a box from 150 to 390 and a text 60 wide, x is (540 - 60) / 2 =
        // 240, which leaves 90 on each side.
        TextOut(dc, (box.left + box.right - extent.cx) / 2, (box.top + box.bottom - extent.cy) / 2,
                text, 8);
        SelectObject(dc, old);
    }

    void add(int32_t id, const char* text) { SendMessage(Item(id), LB_ADDSTRING, 0, LPARAM(text)); }
    void select(int32_t id, size_t index) { SendMessage(Item(id), LB_SETCURSEL, index, 0); }

    // The sample follows the choice.
    void changed() {
        // The box owns one sample font at a time: the old one is deleted here, the last in the
        // destructor.
        if (sample_) DeleteObject(sample_);
        const LOGFONT font = Chosen();
        sample_ = CreateFontIndirect(&font);
        InvalidateRect(Handle(), &fontSampleBox, true);
    }

    // The faces and the starting LOGFONT are only referred to, so both must outlive the box.
    const std::vector<std::string>& faces_;
    const LOGFONT* start_;
    // Has to stay declared before sizes_: members are initialized in this order, and sizes_ is
    // built from it.
    const int32_t startSize_;
    const std::vector<int32_t> sizes_;
    HFONT sample_ = nullptr;
};

constexpr uint32_t fontListStyle = WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY;

DialogTemplate fontDialogLayout() {
    // Static because the returned template only points at the items.
    static const DialogItem items[] = {
        {LISTBOX_CLASS, "", fontListStyle, 10, 26, 180, 152, fontFaceId},
        {LISTBOX_CLASS, "", fontListStyle, 200, 26, 100, 152, fontStyleId},
        {LISTBOX_CLASS, "", fontListStyle, 310, 26, 80, 152, fontSizeId},
        {BUTTON_CLASS, "Underline", WS_TABSTOP | BS_AUTOCHECKBOX, 10, 186, 120, 20,
         fontUnderlineId},
        {BUTTON_CLASS, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 220, 256, 80, 24, IDOK},
        {BUTTON_CLASS, "Cancel", WS_TABSTOP, 310, 256, 80, 24, IDCANCEL},
    };
    return {"Font", 400, 290, items, int32_t(std::size(items))};
}

}  // namespace

bool ChooseFont(CHOOSEFONT* dialog) {
    detail::SetCommDlgError(0);
    if (!dialog || !dialog->lpLogFont) {
        detail::SetCommDlgError(CDERR_INITIALIZATION);
        return false;
    }
    if (!detail::HookReady(dialog->Flags, CF_ENABLEHOOK, dialog->lpfnHook)) return false;
    const std::vector<std::string> faces = detail::ListFontFaces(dialog->Flags & CF_TTONLY);
    if (faces.empty()) {
        detail::SetCommDlgError(CFERR_NOFONTS);
        return false;
    }
    const LPCCHOOKPROC hook = dialog->Flags & CF_ENABLEHOOK ? dialog->lpfnHook : nullptr;
    // Without CF_INITTOLOGFONTSTRUCT the caller's LOGFONT serves only as output, and its content
    // is not looked at.
    FontDialogBox box(faces, dialog->Flags & CF_INITTOLOGFONTSTRUCT ? dialog->lpLogFont : nullptr);
    if (!box.Make(dialog->hwndOwner, fontDialogLayout(), hook, LPARAM(dialog))) return false;
    LOGFONT chosen{};
    if (const auto answer = detail::TakeCommonAnswer(CommonDialog::Font)) {
        if (answer->cancel) return false;
        chosen = answer->font;
        // A queued font may fill the whole name array, so a closing zero is forced before the name
        // is compared as a string.
        chosen.lfFaceName[LF_FACESIZE - 1] = '\0';
    } else if (DialogsRunForReal() && box.Run()) {
        chosen = box.Chosen();
    } else {
        // Reached when the user cancels, and also when nobody can answer and no answer was queued.
        return false;
    }
    // A font from the box takes its name from this same list, so the test can fail only for a
    // queued answer.
    const bool known = std::any_of(faces.begin(), faces.end(), [&](const std::string& face) {
        return fontSameFace(face, chosen.lfFaceName);
    });
    if ((dialog->Flags & CF_FORCEFONTEXIST) && !known) {
        detail::CommonDialogMessage(
            box.Handle(), "There is no font with that name. Choose one from the list.", "Font");
        return false;
    }
    *dialog->lpLogFont = chosen;
    return true;
}

}  // namespace gui

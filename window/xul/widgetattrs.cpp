// The widget's attribute getters: where each looks (own attribute, defaults element, parent
// widget, window), how a value is resolved ("$" variable, "?" expression) and converted.
#include <algorithm>
#include <string>
#include <vector>

#include "base/config/prefs.h"
#include "base/core/block.h"
#include "base/core/strings.h"
#include "base/core/var.h"
#include "base/xtext/eval.h"
#include "window/system/events/system.h"
#include "window/system/windows/window.h"
#include "window/xul/widget.h"

namespace {

// The fields of a comma list, each trimmed of blanks at both ends.
std::vector<std::string> attrFields(const std::string& text) {
    // A comma always closes a field, so empty fields are kept and positions hold: "4,,6" gives
    // "4", "", "6", and an empty text gives one empty field rather than none.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        std::string field =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t first = 0;
        while (first < field.size() && IsBlank(field[first])) ++first;
        size_t last = field.size();
        while (last > first && IsBlank(field[last - 1])) --last;
        fields.push_back(field.substr(first, last - first));
        // The field is pushed before this test, so the text after the last comma counts too; "a,"
        // ends with an empty second field.
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// Field n (from 1) of the comma list; empty when absent.
std::string attrField(const std::string& text, size_t n) {
    // Counting from 1 lets callers ask by position: with "120, 40", field 2 is "40" and field 3 is
    // empty. n must be at least 1, since n - 1 is the index.
    const std::vector<std::string> fields = attrFields(text);
    return n <= fields.size() ? fields[n - 1] : std::string();
}

int32_t attrNumber(const std::string& text) { return StrToLong(text.c_str()); }

bool attrIs(const std::string& text, const char* word) { return EqualNoCase(text.c_str(), word); }

}  // namespace

// ---- sources ----

const char* CWidget::own(const char* name) const { return GetAttributePtr(name); }

std::string CWidget::ownText(const char* name) const {
    const char* value = own(name);
    return value ? value : "";
}

std::optional<std::string> CWidget::getDefault(const char* name) const {
    // A widget whose tag has no defaults element holds a null handle here and answers as if the
    // attribute were missing. The text is returned raw; resolving "$" and "?" is left to the
    // getters.
    const char* value = defaults ? defaults->GetAttributePtr(name) : nullptr;
    if (!value) return std::nullopt;
    return std::string(value);
}

std::string CWidget::resolveVar(const char* text) {
    if (StrEmpty(text)) return "";
    CSystem* system = CSystem::GetInstance();
    // Without a system the handle stays empty: a "$" value then comes back as written, while a "?"
    // value is still evaluated, with no variables to draw on.
    TPtr<CVars> variables = system ? system->Variables() : TPtr<CVars>();
    if (text[0] == '$' && variables) {
        TPtr<CVar> variable = variables->Variable(text + 1);
        TPtr<CAtom> value = variable ? variable->Value() : TPtr<CAtom>();
        // Only a block value is turned into text. A variable of another kind falls through to the
        // last return, which gives the text with its "$" still in front.
        if (value && value->Isa(iBlock)) return static_cast<CBlock*>(value.Ptr())->ToString();
    }
    if (text[0] == '?') {
        TPtr<CEval> evaluator = new CEval(variables);
        // The evaluator gets the whole text, including the leading "?". An evaluation that yields
        // no value becomes an empty string.
        return evaluator->Evaluate(text, efInfix).value_or("");
    }
    return text;
}

// ---- layout and look ----

uint32_t CWidget::getAlignAttribute() {
    // The element's own list replaces the default one as a whole; the two are never merged. An own
    // "left" therefore drops a default "top".
    std::optional<std::string> value;
    if (const char* mine = own("align")) {
        value = mine;
    } else {
        value = getDefault("align");
    }
    if (!value) return 0;
    uint32_t bits = 0;
    // Horizontal and vertical words are tested in separate chains and the bits of all fields are
    // joined, so order does not matter: "right, bottom" gives 0x800000 | 0x8000000 = 0x8800000.
    // Unknown words add nothing, and contradictory ones such as "left,right" leave both bits set.
    for (const std::string& field : attrFields(resolveVar(value->c_str()))) {
        if (attrIs(field, "left")) {
            bits |= alignLeft;
        } else if (attrIs(field, "center")) {
            bits |= alignCenter;
        } else if (attrIs(field, "right")) {
            bits |= alignRight;
        }
        if (attrIs(field, "top")) {
            bits |= alignTop;
        } else if (attrIs(field, "vcenter")) {
            bits |= alignVCenter;
        } else if (attrIs(field, "bottom")) {
            bits |= alignBottom;
        }
    }
    return bits;
}

EBoxType CWidget::getBoxTypeAttribute() {
    const char* mine = own("orient");
    const std::optional<std::string> value =
        mine ? std::optional<std::string>(mine) : getDefault("orient");
    // Orientation is not inherited from the parent widget. A missing attribute and an unknown word
    // both end as btNone, the value of a widget that is no container.
    if (!value) return btNone;
    const std::string orient = resolveVar(value->c_str());
    if (attrIs(orient, "vertical")) return btVertical;
    if (attrIs(orient, "horizontal")) return btHorizontal;
    return btNone;
}

EdgeStyle CWidget::getEdgeAttribute() {
    const char* mine = own("edge");
    const std::optional<std::string> value =
        mine ? std::optional<std::string>(mine) : getDefault("edge");
    if (!value) return 0;
    // The whole value must be one of the four words, ignoring case; it is not split at commas.
    // Anything else gives 0, the same as no attribute.
    const std::string style = resolveVar(value->c_str());
    if (attrIs(style, "bump")) return 9;
    if (attrIs(style, "etched")) return 6;
    if (attrIs(style, "raised")) return 5;
    if (attrIs(style, "sunken")) return 10;
    return 0;
}

TPtr<CColor> CWidget::getColorAttribute() {
    // Each level asks its own attribute and then its defaults before going up, so a default colour
    // for this tag wins over a colour written on the parent. The climb ends at the first widget
    // whose parent node is no widget, and that one answers with its window's colour.
    if (const char* mine = own("color")) return new CColor(resolveVar(mine).c_str());
    if (std::optional<std::string> value = getDefault("color")) {
        return new CColor(resolveVar(value->c_str()).c_str());
    }
    if (CWidget* parent = parentWidget()) return parent->getColorAttribute();
    return window->GetForeground();
}

TPtr<CColor> CWidget::getBackColorAttribute() {
    // Same search as for the foreground, but run separately: a widget can take its background from
    // an ancestor while naming its own text colour.
    if (const char* mine = own("bgcolor")) return new CColor(resolveVar(mine).c_str());
    if (std::optional<std::string> value = getDefault("bgcolor")) {
        return new CColor(resolveVar(value->c_str()).c_str());
    }
    if (CWidget* parent = parentWidget()) return parent->getBackColorAttribute();
    return window->GetBackground();
}

TPtr<CRect> CWidget::getMarginsAttribute() {
    const char* mine = own("margins");
    const std::optional<std::string> value =
        mine ? std::optional<std::string>(mine) : getDefault("margins");
    if (!value) return new CRect(0, 0, 0, 0);
    const std::vector<std::string> fields = attrFields(resolveVar(value->c_str()));
    const auto field = [&](size_t n) { return n <= fields.size() ? fields[n - 1] : ""; };
    const int32_t marginLeft = attrNumber(field(1));
    const int32_t marginTop = attrNumber(field(2));
    const std::string third = field(3);
    const std::string fourth = field(4);
    // Right and bottom mirror left and top when left out or negative, while an explicit 0 is kept.
    // "4,2" gives 4, 2, 4, 2; "4,2,0" gives 4, 2, 0, 2; "4,2,-1,6" gives 4, 2, 4, 6.
    const int32_t marginRight =
        third.empty() || attrNumber(third) < 0 ? marginLeft : attrNumber(third);
    const int32_t marginBottom =
        fourth.empty() || attrNumber(fourth) < 0 ? marginTop : attrNumber(fourth);
    return new CRect(marginLeft, marginTop, marginRight, marginBottom);
}

int32_t CWidget::getMinWideAttribute() {
    // An exact own "width" also serves as the minimum and hides "minwidth". Of the defaults only
    // "minwidth" is read here; a default "width" counts in getSizeWideAttribute alone.
    const char* mine = own("width");
    if (!mine) mine = own("minwidth");
    if (mine) return attrNumber(resolveVar(mine));
    if (std::optional<std::string> value = getDefault("minwidth")) {
        return attrNumber(resolveVar(value->c_str()));
    }
    return 0;
}

int32_t CWidget::getMinHighAttribute() {
    const char* mine = own("height");
    if (!mine) mine = own("minheight");
    if (mine) return attrNumber(resolveVar(mine));
    if (std::optional<std::string> value = getDefault("minheight")) {
        return attrNumber(resolveVar(value->c_str()));
    }
    return 0;
}

int32_t CWidget::getSizeWideAttribute() {
    // Both own attributes come before both defaults, so an own "size" beats a default "width". The
    // first source present ends the search, even when its number is 0.
    if (const char* mine = own("width")) return attrNumber(resolveVar(mine));
    if (const char* size = own("size")) return attrNumber(attrField(resolveVar(size), 1));
    if (std::optional<std::string> value = getDefault("width")) {
        return attrNumber(resolveVar(value->c_str()));
    }
    if (std::optional<std::string> size = getDefault("size")) {
        return attrNumber(attrField(*size, 1));
    }
    return 0;
}

int32_t CWidget::getSizeHighAttribute() {
    if (const char* mine = own("height")) return attrNumber(resolveVar(mine));
    // The height is the second field of "size": "120,40" gives 40. An own "size" with only one
    // field still ends the search, so a default height is not consulted.
    if (const char* size = own("size")) return attrNumber(attrField(resolveVar(size), 2));
    if (std::optional<std::string> value = getDefault("height")) {
        return attrNumber(resolveVar(value->c_str()));
    }
    if (std::optional<std::string> size = getDefault("size")) {
        return attrNumber(attrField(*size, 2));
    }
    return 0;
}

int32_t CWidget::textMinWide() {
    // A width of 0 or less counts as not given and falls back to the minimum.
    if (const int32_t sized = getSizeWideAttribute(); sized > 0) return sized;
    CPreferences* preferences = CPreferences::GetInstance();
    // Enter and Leave must stay paired around the read, so a return added between them would leave
    // the preferences locked.
    if (preferences) preferences->Enter();
    const int32_t least = getMinWideAttribute();
    if (preferences) preferences->Leave();
    return least;
}

int32_t CWidget::textMinHigh() {
    // Besides computing a height this refreshes the edge field, which the sum below uses. The font
    // must already be set, as it is dereferenced without a test.
    edge = getEdgeAttribute();
    // Multiplying before dividing keeps the fraction until the end: a text height of 13 gives 65 /
    // 4 = 16, where 13 / 4 * 5 would give 15.
    const int32_t row = font->GetTextHigh() * 5 / 4;
    const char* rows = GetAttributePtr("rows");
    const int32_t count = StrEmpty(rows) ? 1 : StrToLong(rows);
    // The edge height counts twice, for top and bottom. With a text height of 16 and "rows" of 3,
    // the lines take 20 * 3 = 60 plus both edges; a size height of 50 would not shrink that.
    return std::max(getSizeHighAttribute(), row * count + 2 * System::EdgeHigh(int32_t(edge)));
}

int32_t CWidget::getFlexAttribute() {
    // Flex comes from the element alone, neither from defaults nor from the parent; 0 stands for
    // none given.
    const char* mine = own("flex");
    return mine ? attrNumber(resolveVar(mine)) : 0;
}

// ---- flags ----

bool CWidget::getDisabledAttribute() {
    const char* mine = own("disabled");
    return mine && attrIs(resolveVar(mine), "true");
}

bool CWidget::getEditableAttribute() {
    const char* mine = own("editable");
    // Editable unless the attribute resolves to "false"; any other text, such as "no", leaves the
    // widget editable. This is the reverse of the disabled flag, which needs an exact "true".
    return !mine || !attrIs(resolveVar(mine), "false");
}

bool CWidget::getDebugAttribute() {
    const char* mine = own("debug");
    if (!mine) return false;
    const std::string value = resolveVar(mine);
    return attrIs(value, "true") || attrIs(value, "yes");
}

bool CWidget::getFitAttribute() {
    const char* mine = own("fit");
    if (!mine) return false;
    const std::string value = resolveVar(mine);
    return attrIs(value, "true") || attrIs(value, "yes");
}

bool CWidget::Hidden() {
    const char* mine = own("hidden");
    // The attribute is compared as written, so a "$" or "?" value is not resolved and reads as not
    // hidden.
    return mine && attrIs(mine, "true");
}

void CWidget::Hidden(bool hide) {
    // Attribute and flag are set together because they have different readers: Hidden() answers
    // from the attribute and IsHidden() from the flag. Hide and Show, as defined in this class,
    // change the flag alone.
    SetAttribute("hidden", hide ? "true" : "false");
    hidden = hide;
}

// ---- fonts ----

std::optional<std::string> CWidget::getFontNameAttribute() {
    if (const char* mine = own("font-name")) return resolveVar(mine);
    // Face, style and size each climb the parents on their own, so a widget that sets only
    // "font-size" keeps the face and style of its ancestors.
    if (CWidget* parent = parentWidget()) return parent->getFontNameAttribute();
    return std::nullopt;
}

uint32_t CWidget::getFontStyleAttribute() {
    const char* mine = own("font-style");
    if (!mine) {
        CWidget* parent = parentWidget();
        return parent ? parent->getFontStyleAttribute() : 0;
    }
    // An own style replaces the inherited one entirely: "BOLD, UNDERLINE" gives 1 | 4 = 5, and a
    // list without a known word gives 0, which turns an ancestor's bold off.
    uint32_t style = 0;
    for (const std::string& word : attrFields(resolveVar(mine))) {
        if (attrIs(word, "BOLD")) style |= 1;
        if (attrIs(word, "ITALIC") || attrIs(word, "OBLIQUE")) style |= 2;
        if (attrIs(word, "UNDERLINE")) style |= 4;
    }
    return style;
}

int32_t CWidget::getFontSizeAttribute() {
    if (const char* mine = own("font-size")) return attrNumber(resolveVar(mine));
    CWidget* parent = parentWidget();
    return parent ? parent->getFontSizeAttribute() : 0;
}

TPtr<CFont> CWidget::getFont() {
    TL_ASSERT_AS(window, "window");
    const std::optional<std::string> face = getFontNameAttribute();
    // Without a face name the window's font is used as it is, and any style or size attributes go
    // unread.
    if (!face || face->empty()) return window->GetFont();
    TPtr<CFont> named = new CFont;
    const int32_t size = getFontSizeAttribute();
    // The range test comes before the cast because a 16-bit value would wrap: 65546 would turn
    // into 10. Sizes outside 1 to 65535 are passed as 0.
    const uint16_t pixels = size > 0 && size <= 0xFFFF ? uint16_t(size) : 0;
    // Each call with a face name opens a new font. If opening fails, the new object is released
    // with its handle and the window's font is returned instead.
    if (named->Open(window, face->c_str(), getFontStyleAttribute(), 0, pixels, false)) return named;
    return window->GetFont();
}

// ---- texts ----

std::string CWidget::getIDAttribute() { return ownText("id"); }

// own answers null for an absent attribute, and resolveVar turns null into an empty string, so the
// text getters need no test of their own.
std::string CWidget::getLabelAttribute() { return resolveVar(own("label")); }

std::string CWidget::getTitleAttribute() { return resolveVar(own("title")); }

std::string CWidget::getValueAttribute() { return resolveVar(own("value")); }

std::string CWidget::getTextAttribute() {
    // The first attribute present is chosen before it is resolved. An empty label counts as absent
    // and lets "value" through, but a label whose expression evaluates to nothing gives an empty
    // text.
    const char* mine = own("label");
    if (!mine) mine = own("value");
    if (!mine) mine = own("title");
    return resolveVar(mine);
}

std::string CWidget::getTabToAttribute() { return resolveVar(own("tabto")); }

std::string CWidget::getToolTipAttribute() { return resolveVar(own("tooltip")); }

std::string CWidget::getTypeAttribute() { return resolveVar(own("type")); }

std::string CWidget::getXPathAttribute() { return resolveVar(own("path")); }

// The element factory: one row per XUL tag that has a widget class of its own.
#include "base/core/assert.h"
#include "base/core/strings.h"
#include "window/xul/wbox.h"
#include "window/xul/widget.h"
#include "window/xul/wscript.h"

namespace {

using MakeWidget = CWidget* (*)(CWindow* window, const char* tag);

template <EBoxType type>
CWidget* makeBox(CWindow* window, const char* tag) {
    return new CWBox(window, tag, type);
}

template <class W>
CWidget* makeWidget(CWindow* window, const char* tag) {
    return new W(window, tag);
}

struct aWidgetRow {
    const char* tag;
    MakeWidget make;
};

// Tags are compared whole, ignoring case; a tag without a row makes a plain widget.
const aWidgetRow kWidgetRows[] = {
    {"xul:box", &makeBox<btHorizontal>},
    {"xul:hbox", &makeBox<btHorizontal>},
    {"xul:vbox", &makeBox<btVertical>},
    {"xul:groupbox", &makeWidget<CWGroupBox>},
    {"xul:radiogroup", &makeWidget<CWRadioGroup>},
    {"xul:deck", &makeWidget<CWDeck>},
    {"xul:script", &makeWidget<CWScript>},
    {"xul:window", &makeWidget<CWWindow>},
};

}  // namespace

TPtr<CElement> CWidget::NewWidget(CWindow* window, const char* tag) {
    TL_ASSERT_AS(window, "_window");
    const char* name = tag ? tag : "";
    for (const aWidgetRow& row : kWidgetRows) {
        if (EqualNoCase(row.tag, name)) return TPtr<CElement>(row.make(window, name));
    }
    return TPtr<CElement>(new CWidget(window, name));
}

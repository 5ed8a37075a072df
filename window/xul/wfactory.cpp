// The element factory: one row per XUL tag that has a widget class of its own.
#include "base/core/assert.h"
#include "base/core/strings.h"
#include "window/xul/wbox.h"
#include "window/xul/wbutton.h"
#include "window/xul/weditor.h"
#include "window/xul/widget.h"
#include "window/xul/wimage.h"
#include "window/xul/wlabel.h"
#include "window/xul/wlistbox.h"
#include "window/xul/wmenulist.h"
#include "window/xul/wscript.h"
#include "window/xul/wtabs.h"
#include "window/xul/wtemplate.h"
#include "window/xul/wtextbox.h"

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
    {"xul:textbox", &makeWidget<CWTextBox>},
    {"xul:editor", &makeWidget<CWEditor>},
    {"xul:menulist", &makeWidget<CWMenuList>},
    {"xul:menupopup", &makeWidget<CWMenuPopup>},
    {"xul:menuitem", &makeWidget<CWMenuItem>},
    {"xul:menuseparator", &makeWidget<CWMenuSeparator>},
    {"xul:window", &makeWidget<CWWindow>},
    // Labels, captions, images, spacers and rules.
    {"xul:label", &makeWidget<CWText>},
    {"xul:caption", &makeWidget<CWCaption>},
    {"xul:image", &makeWidget<CWImage>},
    {"xul:spacer", &makeWidget<CWSpacer>},
    {"xul:hrule", &makeWidget<CWHRule>},
    // Buttons, check boxes, radios and canvases.
    {"xul:button", &makeWidget<CWButton>},
    {"xul:checkbox", &makeWidget<CWCheckBox>},
    {"xul:radio", &makeWidget<CWRadio>},
    {"xul:canvas", &makeWidget<CWCanvas>},
    // List boxes, their items and the popup button.
    {"xul:listbox", &makeWidget<CWListBox>},
    {"xul:listitem", &makeWidget<CWListItem>},
    {"xul:popupbutton", &makeWidget<CWPopupButton>},
    // Tab boxes and their parts.
    {"xul:tab", &makeWidget<CWTab>},
    {"xul:tabbox", &makeWidget<CWTabBox>},
    {"xul:tabpanel", &makeWidget<CWTabPanel>},
    {"xul:tabpanels", &makeWidget<CWTabPanels>},
    {"xul:tabs", &makeWidget<CWTabs>},
    // The patterns of the template builder.
    {"xul:template", &makeWidget<CWTemplate>},
    {"xul:rule", &makeWidget<CWRule>},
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

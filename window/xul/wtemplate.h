// CWTemplate ("xul:template") and CWRule ("xul:rule"): boxes that take no part in a form's
// layout or painting. A template holds the pattern that the template builder copies into its
// parent box once per datum (wbuilder.h); a rule is accepted and does nothing. Both hide
// themselves at validation, ask for no room and paint nothing; their children are neither
// validated nor opened.
//
// Setting a template's "expr" (the name exactly so) rebuilds its parent box at once, validates
// it and lays the form out again from its root widget.
#pragma once
#include <cstdint>

#include "window/xul/wbox.h"
#include "window/xul/xulcodes.h"

class CWTemplate : public CWBox {
    TL_TYPE(WTemplate, CWBox)
public:
    CWTemplate(CWindow* window, const char* tag);

    bool SetAttribute(const char* name, const char* value) override;
    bool Open() override { return true; }
    bool Close() override { return true; }
    void ValidateForm() override { Hidden(true); }
    int32_t SetMinSize() override { return 0; }
    int32_t GetMinWide() override { return 0; }
    int32_t GetMinHigh() override { return 0; }
    bool paint(TPtr<CCanvas>) override { return true; }
};

class CWRule : public CWBox {
    TL_TYPE(WRule, CWBox)
public:
    CWRule(CWindow* window, const char* tag);

    bool Open() override { return true; }
    bool Close() override { return true; }
    void ValidateForm() override { Hidden(true); }
    int32_t SetMinSize() override { return 0; }
    int32_t GetMinWide() override { return 0; }
    int32_t GetMinHigh() override { return 0; }
    bool paint(TPtr<CCanvas>) override { return true; }
};

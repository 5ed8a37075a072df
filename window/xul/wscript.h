// CWScript: the "xul:script" element, which gives a form its script module. When the widget
// tree opens, the first script element in the system's language either names a module ("src")
// or gathers the text of every script element of the form, in document order, into a module it
// writes into the cache folder ("TL_XUL_" and 32 hexadecimal digits, extension "kiv"); the
// runtime loads it and the form window keeps its name. Later script elements add nothing. A
// script element takes no room and paints nothing.
#pragma once
#include <string>

#include "window/xul/widget.h"

class CWScript : public CWidget {
    TL_TYPE(WScript, CWidget)
public:
    CWScript(CWindow* window, const char* tag);

    // False only when the runtime cannot load the module; never registers listeners.
    bool Open() override;
    int32_t GetMinHigh() override { return 0; }
    int32_t getMinWide() override { return 0; }
    int32_t getMinHigh() override { return 0; }
    bool paint(TPtr<CCanvas>) override { return true; }

    std::string getLanguageAttribute() { return ownText("language"); }
    std::string getSrcAttribute() { return ownText("src"); }

private:
    // Writes the form's inline script as a module into the folder; its file name, empty when
    // it cannot be written.
    std::string writeModule(const std::string& folder);
};

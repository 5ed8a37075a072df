// Shared pieces of the form tests: an application with a 13-pixel font, a folder of forms on the
// XUL path and a cache folder, a runtime that records the script code it is asked to run, form
// documents built from markup, and the message boxes a step showed.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/core/strlist.h"
#include "platform/gui/dc.h"
#include "tests/support/scratch.h"
#include "tests/window/system/apptest.h"
#include "window/wendra.h"

namespace xultest {

// Message boxes write what they showed to the debugger output, which reaches standard error
// only when asked for before its first use.
inline const bool kFormDebugOutput = setenv("TOLVANE_DEBUG_OUTPUT", "1", 1) == 0;

// Opening windows fills the drawing caches, which are let go once all tests have run.
class DrawingEnvironment : public ::testing::Environment {
public:
    void TearDown() override { gui::ShutdownDrawing(); }
};
inline const bool kDrawingEnvironment = [] {
    ::testing::AddGlobalTestEnvironment(new DrawingEnvironment);
    return true;
}();

// Records the code runs of the form window ("module:code") beside what the fake records.
class FormZintra : public wdtest::FakeZintra {
public:
    using FakeZintra::Run;
    bool Run(const char* code, const char* module, bool, bool, void*) override {
        codes.push_back(std::string(module ? module : "") + ":" + (code ? code : ""));
        CSystem* system = CSystem::GetInstance();
        windows.push_back(system ? system->Window() : nullptr);
        if (onRun) onRun(code ? code : "");
        return true;
    }
    bool SetGlobal(const char* name, const char* type, uintptr_t object) override {
        globals.push_back(std::string(name) + ":" + type);
        published.push_back(reinterpret_cast<CAtom*>(object));
        return true;
    }
    void ReleaseGlb(const char* name) override { released.push_back(name); }

    std::vector<std::string> codes;
    std::vector<CReceiver*> windows;
    std::vector<std::string> globals;
    std::vector<CAtom*> published;
    std::vector<std::string> released;
    // Runs inside each code run, as a script would.
    std::function<void(const std::string&)> onRun;
};

// A form's markup: the root window in the XUL namespace around the inner markup.
inline std::string Form(const std::string& inner, const std::string& rootAttributes = "") {
    return std::string("<?xml version=\"1.0\"?>\n<xul:window xmlns:xul=\"") +
           CFormWindow::XULNamespaceURI() + "\"" +
           (rootAttributes.empty() ? "" : " " + rootAttributes) + ">" + inner + "</xul:window>\n";
}

// Markup of any root element in the XUL namespace.
inline std::string Markup(const std::string& root, const std::string& attributes,
                          const std::string& inner) {
    return "<xul:" + root + " xmlns:xul=\"" + CFormWindow::XULNamespaceURI() + "\" " + attributes +
           ">" + inner + "</xul:" + root + ">";
}

class FormTest : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        app->SetCmdShow(gui::SW_SHOW);
        font = new CFont;
        ASSERT_TRUE(font->Open(nullptr, "DejaVu Sans", 0, 0, 13, false));
        app->SetDefaultFont(font);
        system->WindowFont(TPtr<CAtom>(font));
        system->XULPath((forms.Path() + ";" + second.Path()).c_str());
        system->CachePath(cache.Path().c_str());
        zintra = new FormZintra;
        system->Zintra(zintra);
    }
    void TearDown() override {
        for (TPtr<CFormWindow>& window : windows) window = nullptr;
        AppTest::TearDown();
    }

    // Writes the text as the named file of the folder; answers its path.
    static std::string Write(const tltest::ScratchDir& folder, const std::string& name,
                             const std::string& text) {
        tltest::WriteText(folder / name, text);
        return folder / name;
    }

    // A form window for the form name, 400 x 300 at 50, 50; not open. The test keeps it.
    TPtr<CFormWindow> Window(const char* formName) {
        TPtr<CFormWindow> window =
            new CFormWindow(app, new CRect(50, 50, 400, 300), WDW_POPUP, "form", formName);
        windows.push_back(window);
        return window;
    }

    // A form document of the window read from the markup, not opened.
    static TPtr<CFormDocument> Document(CFormWindow* window, const std::string& markup) {
        TPtr<CNamespace> namespaces = new CNamespace;
        namespaces->AddNamespace("xul", CFormWindow::XULNamespaceURI(), false);
        TPtr<CFormWindow::CFormDOMImp> implementation = new CFormWindow::CFormDOMImp(namespaces);
        TPtr<CFormDocument> document = implementation->CreateFormDocument(window);
        document->PreserveWhiteSpace(false);
        TPtr<CStrList> lines = new CStrList;
        lines->StrInsert(markup.c_str(), atTail);
        EXPECT_TRUE(document->LoadEx(lines)) << markup;
        return document;
    }

    // The widget of the id.
    static CWidget* ById(CDocument* document, const char* id) {
        TPtr<CElement> element = document->GetElementById(id);
        EXPECT_TRUE(element && element->Isa(iWidget)) << id;
        return element && element->Isa(iWidget) ? static_cast<CWidget*>(element.Ptr()) : nullptr;
    }

    // The texts of the message boxes shown while the step runs, as "title: text".
    static std::vector<std::string> Messages(const std::function<void()>& step) {
        ::testing::internal::CaptureStderr();
        step();
        const std::string output = ::testing::internal::GetCapturedStderr();
        std::vector<std::string> shown;
        const std::string mark = "MessageBox \"";
        for (size_t at = output.find(mark); at != std::string::npos;
             at = output.find(mark, at + 1)) {
            const size_t titleEnd = output.find("\": ", at + mark.size());
            const size_t textEnd = output.find(" -> ", titleEnd);
            if (titleEnd == std::string::npos || textEnd == std::string::npos) break;
            shown.push_back(output.substr(at + mark.size(), titleEnd - at - mark.size()) + ": " +
                            output.substr(titleEnd + 3, textEnd - titleEnd - 3));
        }
        return shown;
    }

    tltest::ScratchDir forms;
    tltest::ScratchDir second;
    tltest::ScratchDir cache;
    TPtr<CFont> font;
    TPtr<FormZintra> zintra;
    std::vector<TPtr<CFormWindow>> windows;
};

}  // namespace xultest

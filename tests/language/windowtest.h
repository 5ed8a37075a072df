// The fixture of the window modules' tests: scripts run as the modes run them, with the system
// object registered under the global "System" (a script declares "glb System : CSystem"), the
// event queue made as at start-up, and a clock the test moves. The drawing layer's caches are
// freed at exit (drawtest.h), as applications open fonts.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/language/scripttest.h"
#include "tests/platform/gui/drawtest.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"
#include "window/system/events/event.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"
#include "window/system/windows/window.h"

namespace zintratest {

struct aWindowScript {
    const char* name;
    const char* body;
    const char* out;
};

class WindowScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        CEvent::Initialize();
        ASSERT_TRUE(runtime->SetGlobal("System", "CSystem", reinterpret_cast<uintptr_t>(system)));
    }
    void TearDown() override {
        while (CEvent::TakeQueued()) {}
        runtime->ReleaseGlb("SYSTEM");
        ScriptTest::TearDown();
    }

    // Runs the body with the system global and the given globals declared.
    bool RunWith(const std::string& body, const std::string& globals = "") {
        return Run(body, "glb System : CSystem\n" + globals);
    }
    // Each script in turn, with what it leaves in OUT.
    void RunAll(const aWindowScript* scripts, size_t n, const std::string& globals = "") {
        for (size_t k = 0; k < n; ++k) {
            SCOPED_TRACE(scripts[k].name);
            ASSERT_TRUE(RunWith(scripts[k].body, globals)) << errorText;
            EXPECT_EQ(Out(), scripts[k].out);
        }
    }

    tltest::TestClock clock{0};
};

// The same with an application as a mode makes it, and a window of it that runs the procedures
// of module Handler: ok appends "ok", the class of the payload the event carries, and a blank
// to OUT. Scripts reach the window as the global W (kTarget declares it).
class AppScriptTest : public WindowScriptTest {
protected:
    void SetUp() override {
        WindowScriptTest::SetUp();
        app = new CApplication;
        ASSERT_TRUE(app->InitInstance());
    }
    void TearDown() override {
        if (target) DropTarget();
        if (app) app->TermInstance();
        app = nullptr;
        WindowScriptTest::TearDown();
    }

    void MakeTarget() {
        tltest::WriteText(dir / "Handler.kiv",
                          "module Handler\nglb out$\nglb System : CSystem\n"
                          "proc ok?\nout := out + 'ok'\n"
                          "if valid(System.Notify) then out := out + System.Notify.Ima endif\n"
                          "out := out + ' '\nreturn true\nendproc\nendmodule\n");
        target = new CWindow(app, TPtr<CRect>(), 0, "target");
        ASSERT_TRUE(
            runtime->SetGlobal("W", "CReceiver", reinterpret_cast<uintptr_t>(target.Ptr())));
        ASSERT_TRUE(RunWith("W.SetEventModule('Handler')\nW.SetEventProc(W, 34058, 'ok')", kTarget))
            << errorText;
    }
    void DropTarget() {
        runtime->ReleaseGlb("W");
        target = nullptr;
    }

    static constexpr const char* kTarget = "glb W : CReceiver\n";
    TPtr<CApplication> app;
    TPtr<CWindow> target;
};

}  // namespace zintratest

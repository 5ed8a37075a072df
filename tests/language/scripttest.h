// The harness of the built-in modules' tests: the build's language folder (the library symbol
// file and the interface modules) copied into a scratch folder, which is also the module
// search path; a script written there, compiled and run; what it left in its global OUT read.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "language/compiler/bitset.h"
#include "language/runtime/frame.h"
#include "language/runtime/interpreter.h"
#include "language/runtime/moddesc.h"
#include "language/runtime/zintrel.h"
#include "tests/language/vocabtest.h"
#include "tests/support/scratch.h"

namespace zintratest {

class ScriptTest : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        for (const auto& entry : std::filesystem::directory_iterator(TL_KIVS)) {
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string());
        }
        system->KivsPath(dir.Path().c_str());
        system->BookPath(dir.Path().c_str());
        runtime = std::make_unique<CZintrel>();
    }
    void TearDown() override {
        runtime.reset();
        SystemTest::TearDown();
    }

    // Runs start of a module whose body is the given lines, with a text global OUT, empty first.
    // True when it compiled and ran; otherwise errorText says why, and code is the runtime error's.
    // The module's name differs per call, so that a test can run several.
    bool Run(const std::string& body, const std::string& globals = "") {
        const std::string name = "S" + std::to_string(++runs);
        tltest::WriteText(dir / (name + ".kiv"), "module " + name + "\nglb out$\n" + globals +
                                                     "proc start?\nout := ''\n" + body +
                                                     "\nreturn true\nendproc\nendmodule\n");
        errorText.clear();
        code = 0;
        TPtr<CModDesc> pm = runtime->loadMod(name.c_str(), false, false, nullptr);
        if (!pm) {
            errorText = runtime->compiler->errorText;
            return false;
        }
        const modExport* start = nullptr;
        for (const modExport& e : pm->exports) {
            if (e.name == "start") start = &e;
        }
        if (!start) return false;
        aFrame frame(pm, pm->frame.get(), 1, int16_t(start->procNr));
        try {
            runtime->interpreter->Interpret(&frame, CBitset(0), false, false, nullptr);
        } catch (const anExcept& failure) {
            code = failure.code;
            errorText = failure.message;
        }
        runtime->releaseModB(name.c_str());
        return code == 0;
    }
    // The body with each "DIR/" naming the scratch folder.
    std::string InDir(std::string body) const {
        const std::string folder = dir.Path() + "/";
        for (size_t at = body.find("DIR/"); at != std::string::npos;
             at = body.find("DIR/", at + folder.size())) {
            body.replace(at, 4, folder);
        }
        return body;
    }
    std::string Out() { return runtime->Global("OUT")->Str(); }

    tltest::ScratchDir dir;
    std::unique_ptr<CZintrel> runtime;
    std::string errorText;
    int32_t code = 0;
    int runs = 0;
};

}  // namespace zintratest

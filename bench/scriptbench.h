// Benchmarks of scripts: a module given as source, compiled against the language folder the
// build writes (copied into a scratch folder that is also the module search path), and its
// procedures run as a benchmark's iterations. Modules it uses (script classes, which the
// compiler must have met before a module names them) may be given too: loaded first, in order.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "language/runtime/zintrel.h"
#include "tests/support/scratch.h"
#include "window/system/events/system.h"

struct aScriptBench {
    explicit aScriptBench(const char* source,
                          std::initializer_list<std::pair<const char*, const char*>> used = {}) {
        CSystem::CreateInstance();
        for (const auto& entry : std::filesystem::directory_iterator(TL_KIVS)) {
            std::filesystem::copy_file(entry.path(), folder / entry.path().filename().string());
        }
        CSystem::GetInstance()->KivsPath(folder.Path().c_str());
        CSystem::GetInstance()->BookPath(folder.Path().c_str());
        tltest::WriteText(folder / "Bench.kiv", source);
        runtime = std::make_unique<CZintrel>();
        loaded = true;
        for (const auto& [name, text] : used) {
            tltest::WriteText(folder / (std::string(name) + ".kiv"), text);
            loaded = loaded && runtime->LoadEx(name, false, false, nullptr);
        }
        loaded = loaded && runtime->LoadEx("Bench", false, false, nullptr);
        if (!loaded) std::fprintf(stderr, "%s\n", runtime->compiler->errorText.c_str());
    }

    // Runs the module's procedure once per iteration, after the procedure first (when given)
    // once, untimed, to make what the measured one works on.
    void Run(benchmark::State& state, const char* proc, const char* first = nullptr) {
        if (!loaded) {
            state.SkipWithError("the module did not load");
            return;
        }
        if (first && !runtime->Run("Bench", first, "", false, false, nullptr)) {
            state.SkipWithError(first);
            return;
        }
        for (auto _ : state) {
            if (!runtime->Run("Bench", proc, "", false, false, nullptr)) state.SkipWithError("run");
        }
    }

    tltest::ScratchDir folder;
    std::unique_ptr<CZintrel> runtime;
    bool loaded = false;
};

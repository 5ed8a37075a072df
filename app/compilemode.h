// CCompile and CDecompile: the two one-pass modes over single language modules.
//
// Compile mode is a developer's tool: it sets up the paths, the preferences and a language
// runtime, then compiles the one fixed module "index" of the program's language folder
// (<program folder>/kivs/index.kiv) into its compiled module and listing beside it, whatever
// value the named value Compile has. Decompile mode writes the listing of the compiled module
// that the named value Decompile names (a bare name in the program's language folder, or a
// file with its folder), with the module's source lines beside the code where the source
// exists.
//
// Both run without a user: what stops them is told in a message box, which the entry echoes
// to standard error, and Run answers 1 for it (0 when the work was done).
#pragma once
#include <cstdint>
#include <string>

#include "app/modes.h"
#include "window/system/windows/app.h"

class CSystem;
class CZintrel;

class CCompile : public CApplication {
public:
    explicit CCompile(CSystem* system);
    // Drops the preferences (which write themselves back) and the runtime.
    ~CCompile() override;

    // The base start-up, the paths published, the preferences loaded, the runtime made; false
    // (after the message) for a book name that is too long, or when no preferences file is
    // found or it cannot be loaded.
    bool InitInstance() override;
    // Compiles the fixed module: 0 when its compiled module and listing are written, 1 when
    // its source cannot be opened or holds errors (nothing is written then).
    int32_t Run() override;

private:
    // The preferences file of the book, searched in the book's folder, then the program's.
    bool loadPreferences();

    CSystem* system_;
    TPtr<CZintrel> runtime_;
    aBookPaths paths_;
};

class CDecompile : public CApplication {
public:
    explicit CDecompile(CSystem* system);
    ~CDecompile() override;

    // The listing of the module named by Decompile: 0 when it is written, 1 when the
    // compiled module is missing or cannot be read as one (no listing is written then).
    int32_t Run() override;

private:
    std::string kivsPath_;
    TPtr<CZintrel> runtime_;
};

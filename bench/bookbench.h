// What the benchmarks of topics and book sessions share: a book of Root and its children, kept
// in the folder named by TOLVANE_BENCH_DIR (/dev/shm by default), and a session opened on it
// with an application and a font, made once before anything is timed.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "base/book/localbook.h"
#include "base/core/factory.h"
#include "bench/benchfolder.h"
#include "bench/windowbench.h"
#include "window/wendra.h"

namespace bench {

inline std::string BookPath(const char* file) { return BenchFolder() + "/" + file; }

// The topics' module loads; their (empty) Run fields never reach it.
class QuietRuntime : public CZintra {
public:
    bool LoadEx(const char*, bool, bool, void*) override { return true; }
};

// Root and its children, made afresh at the path: child i is named by name(i) and titled by
// title(i).
inline TPtr<CLocalBook> MakeChildBook(const std::string& path, int32_t children,
                                      const std::function<std::string(int32_t)>& name,
                                      const std::function<std::string(int32_t)>& title) {
    RemoveBook(path);
    TPtr<CLocalBook> made = new CLocalBook(path.c_str());
    if (!made->Create(2, 8, 16, 48, 6 * children) || !made->Open()) std::abort();
    TPtr<CStrList> lines = new CStrList;
    for (const char* line :
         {"[Manifest]", "Name=", "Title=", "Source=", "SortOn=", "Events=", "Run=", "ReadKeys="})
        lines->StrInsert(line, atTail);
    made->SetManifestTemplate(lines);
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(made);
    if (!maker->MakeNamedTopic(TPtr<CBook>(), "Root", "Root", "", "")) std::abort();
    TPtr<CTopic> root = maker->ReadNamedTopic(TPtr<CBook>(), "", "Root");
    for (int32_t i = 0; i < children; ++i) {
        if (!root->MakeTopic(TPtr<CBook>(), title(i).c_str(), name(i).c_str(), "", ""))
            std::abort();
    }
    return made;
}

// Titles out of order, so that a sorted insertion has work to do.
inline std::string ShuffledTitle(int32_t i, int32_t children) {
    return "Title " + std::to_string((i * 7919) % children);
}

// The application and a session opened on the book; ok tells whether it opened.
struct SessionScene {
    explicit SessionScene(const std::function<TPtr<CLocalBook>()>& makeBook) {
        CEvent::Initialize();
        CSystem::CreateInstance();
        CFactory::CreateInstance();
        CSystem::GetInstance()->Zintra(runtime.Ptr());
        app = new anApplication;
        font = new CFont;
        if (!app->InitInstance() || !font->Open(nullptr, "DejaVu Sans", 0, 0, 13, false)) return;
        app->SetDefaultFont(font);
        app->SetCmdShow(gui::SW_SHOW);
        book = makeBook();
        session = new CBookSession(app, new CRect, WDW_FRAME, "Bench");
        session->SetBook(book);
        ok = session->Open();
        Pump();
    }
    // Closes the session and its windows while the application they send their last events
    // to still stands: a scene left to the end of the program would close them after it.
    void Close() {
        if (session) session->Close();
        Pump();
        session = TPtr<CBookSession>();
    }
    bool ok = false;
    TPtr<QuietRuntime> runtime = new QuietRuntime;
    TPtr<CApplication> app;
    TPtr<CFont> font;
    TPtr<CLocalBook> book;
    TPtr<CBookSession> session;
};

}  // namespace bench

// Requests of the book server: a client sends the input's bytes (KIV commands on a book,
// file transfers, HTTP requests, one after another on the connection) to the server on
// 127.0.0.1 and closes its side; the server answers or refuses each, and the session ends.
#include <fstream>

#include "app/server/server.h"
#include "base/book/localbook.h"
#include "base/book/manifest.h"
#include "base/book/ref.h"
#include "base/comm/commresult.h"
#include "base/config/prefs.h"
#include "base/core/factory.h"
#include "base/core/strlist.h"
#include "fuzz/client.h"
#include "fuzz/fuzzing.h"
#include "platform/os/socket.h"
#include "window/system/events/system.h"

namespace {

// A book of three topics, one readable by staff only, in the scratch folder.
void makeBook(const std::string& path) {
    TPtr<CLocalBook> book = new CLocalBook(path.c_str());
    if (!book->Create(2, 8, 16, 48, 100) || !book->Open()) tlfuzz::Broken("the book is made");
    for (const char* name : {"Home", "Staff", "Notice"}) {
        TPtr<CManifest> manifest = new CManifest;
        manifest->StrInsert("[Manifest]", atTail);
        manifest->StrInsert((std::string("Name=") + name).c_str(), atTail);
        if (std::string(name) == "Staff") manifest->StrInsert("ReadKeys=|staff", atTail);
        TPtr<CStrList> body = new CStrList;
        body->StrInsert("A page.", atTail);
        TPtr<CRef> ref = new CRef;
        if (!book->CreateNode(ref, TPtr<CAtom>(manifest), TPtr<CAtom>(body), "") ||
            !book->MakeBookKey('N', name, ref, false))
            tlfuzz::Broken("a topic is made", name);
    }
    book->Close();
}

struct Server {
    Server() {
        CFactory::CreateInstance();
        CSystem::CreateInstance();
        const std::filesystem::path& folder = tlfuzz::ScratchFolder();
        makeBook((folder / "demo.tov").string());
        std::ofstream(folder / "tolvane.kpf")
            << "<preferences>\n  <books><demo>" << (folder / "demo.tov").string()
            << "</demo></books>\n  <demo><ann>|staff</ann><anyone>|public</anyone>"
               "<remotesearch>full</remotesearch></demo>\n</preferences>\n";
        CPreferences::CreateInstance();
        CPreferences::GetInstance()->Load((folder / "tolvane.kpf").c_str());
        for (int32_t attempt = 0; attempt < 20 && !comm; ++attempt) {
            os::Socket probe;
            if (!probe.Create() || !probe.Bind(0)) continue;
            port = probe.LocalPort();
            probe.Close();
            TPtr<CCommA> made = new CCommA(TPtr<CAtom>(), "server", "", port, 100, 8);
            made->FileFolder(folder.c_str());
            if (made->OpenComm(new CCommResult(false))) comm = made;
        }
        if (!comm) tlfuzz::Broken("the server listens");
    }
    ~Server() {
        comm->CloseComm(new CCommResult(false));
        comm = nullptr;
        CPreferences::DeleteInstance();
    }

    uint16_t port = 0;
    TPtr<CCommA> comm;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Server server;
    tlfuzz::SendAndRead(server.port, tlfuzz::TextOf(data, size));
    return 0;
}

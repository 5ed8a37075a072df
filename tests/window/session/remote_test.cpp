// A remote book mounted in the session tree from a stub book server: its children's Run fields
// run only once its host is trusted, "kiv:///name" under it names a book of the same server,
// names of any length are taken, and a Source naming a file reaches the server's file, never
// one of this machine.
#include <cctype>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "base/comm/comm.h"
#include "tests/base/book/kivserver.h"
#include "tests/window/session/sessiontest.h"

namespace {

using booktest::KivAck;
using booktest::KivReply;
using booktest::KivRequest;
using sessiontest::BoxesOf;
using sessiontest::ChildNamed;
using sessiontest::ChildTexts;
using sessiontest::SessionTest;
using Texts = std::vector<std::string>;

const std::string longName(600, 'x');

std::string upper(std::string text) {
    for (char& c : text) c = char(toupper(static_cast<unsigned char>(c)));
    return text;
}

// The server's nodes by location: Root and its three children.
const std::vector<std::pair<int32_t, Texts>>& farNodes() {
    static const std::vector<std::pair<int32_t, Texts>> nodes = {
        {1, {"Name=Root", "Title=Far Root"}},
        {2, {"Name=FarOne", "Title=Far One", "Run=farmod|init|x", "Source=kiv:///other"}},
        {3, {"Name=FarTwo", "Title=Far Two", "Source=secret.txt"}},
        {4, {"Name=FarThree", "Title=Far Three", "Source=kiv:///" + longName}},
    };
    return nodes;
}

std::string manifestText(int32_t location) {
    std::string text = "[Manifest]\n";
    for (const auto& [at, fields] : farNodes()) {
        if (at != location) continue;
        for (const std::string& field : fields) text += field + "\n";
    }
    return text;
}

std::string nodeText(int32_t location) {
    return "<node loc='" + std::to_string(location) + "'>\n" + manifestText(location) + "</node>\n";
}

KivReply xmlReply(const std::string& body) {
    return {KivAck("200 OK", body, false, "text/xml"), false};
}

// Every book of the server has the same Root and three children; a body named by a file comes
// back as the server's own text.
KivReply farBook(const KivRequest& request) {
    const std::string command = request.Command();
    if (command == "TC") return {"", false};
    std::smatch found;
    if (command == "FK") {
        std::regex_search(request.body, found, std::regex("mark='(.)' key='([^']*)'"));
        std::string nodes;
        if (found[1] == "N" && upper(found[2]) == "ROOT") nodes = nodeText(1);
        if (found[1] == "A" && found[2] == ":C.ROOT")
            nodes = nodeText(2) + nodeText(3) + nodeText(4);
        return xmlReply("<fkr err='0'>\n" + nodes + "</fkr>");
    }
    if (command == "RP") {
        std::regex_search(request.body, found, std::regex("loc='([0-9]+)' part='([0-9]+)'"));
        // Location 9's manifest comes back as a plain list of lines.
        if (found[2] == "0" && found[1] == "9")
            return xmlReply("<rpr type='49' err='0'/>\n[Manifest]");
        if (found[2] == "0")
            return xmlReply("<rpr type='3' err='0'/>\n" + manifestText(std::stoi(found[1])));
        return xmlReply("<rpr type='49' err='0'/>\nremote body");
    }
    std::string tag;
    for (char c : command) tag += char(tolower(static_cast<unsigned char>(c)));
    return xmlReply("<" + tag + "r err='0' ok='1'/>");
}

class RemoteSession : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_TRUE(comm->OpenComm(new CCommResult(false)));
        system->Comm(comm.Ptr());
        system->Hartbeat(TPtr<CAtom>(beat));
        system->BookPath(dir.Path().c_str());
        Child(root, "Far", {{"Source", address}});
    }
    void TearDown() override {
        if (session) session->Close();
        session = nullptr;
        system->Hartbeat(TPtr<CAtom>());
        system->Comm(nullptr);
        comm->CloseComm(new CCommResult(false));
        SessionTest::TearDown();
    }

    // The requests of a command, each as its body.
    Texts Bodies(const std::string& command) {
        Texts bodies;
        for (const KivRequest& request : server.Requests()) {
            if (request.Command() == command) bodies.push_back(request.body);
        }
        return bodies;
    }

    // A session mounts two books of one server, each keeping its connection open.
    booktest::KivServer server{farBook, tltest::LoopbackListener::kAtOnce};
    std::string address = "kiv://127.0.0.1:" + std::to_string(server.Port()) + "/far";
    TPtr<CComm> comm = new CComm(TPtr<CAtom>(), "u", "", 0, 100, 8);
    TPtr<CHartbeat> beat = new CHartbeat(nullptr);
};

TEST_F(RemoteSession, RunFieldsOfARemoteBookRunOnlyForATrustedHost) {
    session = OpenSession();
    CTopic* top = Tree(*session);
    Toggle(*session, top);
    CTopic* far = ChildNamed(top, "Far");
    ASSERT_TRUE(far);
    const struct {
        const char* name;
        const char* trusted;
        Texts runs;
    } cases[] = {
        {"the list is empty", " ", {}},
        {"another host is listed", "elsewhere.example", {}},
        {"the host is listed", "elsewhere.example; 127.0.0.1", {"farmod.init"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CPreferences::GetInstance()->SetPreference("remote", "trusted", c.trusted));
        runtime->runs.clear();
        Toggle(*session, far);
        ASSERT_TRUE(far->IsBookOwner());
        EXPECT_TRUE(far->GetBook()->Isa(iRemoteBook));
        EXPECT_EQ(ChildTexts(far), (Texts{"Far One", "Far Three", "Far Two"}));
        EXPECT_EQ(runtime->runs, c.runs);
        EXPECT_TRUE(beat->Find(address.c_str()));
        Toggle(*session, far);
        EXPECT_FALSE(far->IsBookOwner());
        EXPECT_FALSE(beat->Find(address.c_str()));
    }
    EXPECT_EQ(Bodies("OB").size(), 3u);
    EXPECT_EQ(Bodies("CB").size(), 3u);
}

// What another machine sends for a manifest may be any kind of part: a list that is no
// manifest reads as a damaged one, and the process goes on.
TEST_F(RemoteSession, APartThatIsNoManifestReadsAsADamagedOne) {
    TPtr<CBook> far = CBook::NewBook(comm, "u", address.c_str());
    ASSERT_TRUE(far->Open());
    TPtr<CTopic> odd = new CTopic(nullptr, "Odd", "Odd", new CRef(9), nullptr);
    odd->SetBook(far);
    TPtr<CManifest> manifest = odd->ReadManifest(far);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->Title(), CTopic::kCorrupt);
    EXPECT_TRUE(far->Close());
}

// "kiv:///name" under a remote book names a book of the same server, however long the name.
TEST_F(RemoteSession, BooksOfTheSameServerAreMountedByName) {
    session = OpenSession();
    CTopic* top = Tree(*session);
    Toggle(*session, top);
    CTopic* far = ChildNamed(top, "Far");
    Toggle(*session, far);
    CTopic* other = ChildNamed(far, "Far One");
    Toggle(*session, other);
    EXPECT_TRUE(other->IsBookOwner());
    EXPECT_EQ(other->GetText(), "kiv://127.0.0.1:" + std::to_string(server.Port()) + "/other");
    CTopic* named = ChildNamed(far, "Far Three");
    Toggle(*session, named);
    EXPECT_TRUE(named->IsBookOwner());
    const Texts opened = Bodies("OB");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_NE(opened[1].find("book='other'"), std::string::npos);
    EXPECT_NE(opened[2].find("book='" + longName + "'"), std::string::npos);

    // Collapsing the remote mount closes the books mounted below it too.
    Toggle(*session, far);
    EXPECT_FALSE(far->IsBookOwner());
    EXPECT_EQ(Bodies("CB").size(), 3u);
}

TEST_F(RemoteSession, ARemoteSourceNamesTheServersFileNeverALocalOne) {
    tltest::WriteText(dir / "secret.txt", "local secret\n");
    session = OpenSession();
    CTopic* top = Tree(*session);
    Toggle(*session, top);
    CTopic* far = ChildNamed(top, "Far");
    Toggle(*session, far);
    TPtr<CTopic> two(ChildNamed(far, "Far Two"));
    TPtr<CBookSessionTextWindow> text = new CBookSessionTextWindow(
        session.Ptr(), new CRect(400, 40, 300, 200), WDW_FRAME, two, "Far Two");
    ASSERT_TRUE(text->Open());
    ASSERT_TRUE(text->IsOpen());
    EXPECT_EQ(sessiontest::LinesOf(text->GetList()), Texts{"remote body"});
    const Texts reads = Bodies("RP");
    ASSERT_FALSE(reads.empty());
    EXPECT_NE(reads.back().find("part='1' name='secret.txt'"), std::string::npos);
    EXPECT_TRUE(text->HoldsLock());

    // Saved, it goes back to the server's file.
    text->Edit("changed ");
    gui::QueueMessageBoxAnswer(gui::IDYES);
    EXPECT_TRUE(text->Close());
    EXPECT_FALSE(text->IsOpen());
    bool written = false;
    for (const std::string& body : Bodies("WP")) {
        if (body.find("part='1'") != std::string::npos &&
            body.find("name='secret.txt'") != std::string::npos &&
            body.find("changed remote body") != std::string::npos) {
            written = true;
        }
    }
    EXPECT_TRUE(written);
    EXPECT_EQ(tltest::ReadText(dir / "secret.txt"), "local secret\n");
    EXPECT_EQ(Bodies("UL").size(), 1u);
}

}  // namespace

// Scripts of a topic of a remote book (from a stub book server) run only once the book's host
// is listed as trusted.
#include <string>
#include <vector>

#include "base/book/remotebook.h"
#include "base/comm/comm.h"
#include "base/config/prefs.h"
#include "tests/base/book/kivserver.h"
#include "tests/support/scratch.h"
#include "tests/window/topics/topictest.h"

namespace {

using booktest::KivAck;
using booktest::KivReply;
using booktest::KivRequest;
using booktest::KivServer;
using topictest::RunRecorder;
using topictest::TopicTest;

// Every command answered as done; part 0 of any node is a manifest with scripts.
KivReply remoteBookReply(const KivRequest& request) {
    const std::string command = request.Command();
    if (command == "TC") return {"", false};
    if (command == "RP") {
        return {KivAck("200 OK",
                       "<rpr type='3' err='0'/>\n[Manifest]\nName=Far\nTitle=Far\n"
                       "Events=onLMBDown=\"x\"\nRun=mod|proc|a",
                       false, "text/xml"),
                false};
    }
    // The element name is the command in lower case plus "r": RP would give "rpr", the same name
    // the manifest reply above spells out. The cast matters because tolower is undefined for
    // negative char values.
    std::string tag;
    for (char c : command) tag += char(tolower(static_cast<unsigned char>(c)));
    return {KivAck("200 OK", "<" + tag + "r err='0' ok='1'/>", false, "text/xml"), false};
}

// Puts a remote book's two ends in one process: comm is the client side, server the stub that
// answers it, and window records the Run commands that reach it.
class RemoteTopics : public TopicTest {
protected:
    void SetUp() override {
        TopicTest::SetUp();
        ASSERT_TRUE(comm->OpenComm(new CCommResult(false)));
        // The file starts with a host other than the stub server's, so nothing loaded here trusts
        // the book by accident.
        tltest::WriteText(prefsFile,
                          "<preferences><remote><trusted>elsewhere.example</trusted>"
                          "</remote></preferences>");
        ASSERT_TRUE(CPreferences::CreateInstance());
        ASSERT_TRUE(CPreferences::GetInstance()->Load(prefsFile.c_str()));
        system->Window(&window);
    }
    // window is a plain member that dies with the fixture, so the system's pointer to it is
    // cleared first.
    void TearDown() override {
        system->Window(nullptr);
        CPreferences::DeleteInstance();
        comm->CloseComm(new CCommResult(false));
        TopicTest::TearDown();
    }

    tltest::ScratchDir prefsDir;
    // Built from prefsDir, so it must stay declared after it: members are initialised in
    // declaration order.
    std::string prefsFile = prefsDir / "prefs.kpf";
    TPtr<CComm> comm = new CComm(TPtr<CAtom>(), "u", "", 0, 100, 8);
    KivServer server{remoteBookReply};
    RunRecorder window;
};

TEST_F(RemoteTopics, ScriptsRunOnlyForATrustedHost) {
    const std::string address = "kiv://127.0.0.1:" + std::to_string(server.Port()) + "/library";
    TPtr<CRemoteBook> remote = new CRemoteBook(comm, "ann", address.c_str());
    ASSERT_TRUE(remote->Open()) << remote->Error();
    // This one topic serves every case, so its answer has to follow the preference as it stands at
    // each call, not as it stood when the topic was read.
    TPtr<CTopic> topic = Maker(remote)->ReadTopic(TPtr<CBook>(), "", new CRef(12));
    ASSERT_TRUE(topic);
    ASSERT_EQ(topic->GetTitle(), "Far");
    TPtr<CNotify> notice = new CNotify(nullptr, TPtr<CPoint>(), nullptr, nullptr, 34101);

    const struct {
        const char* name;
        const char* trusted;
        bool runs;
    } cases[] = {
        {"another host trusted", "elsewhere.example", false},
        {"an empty list", "  ", false},
        {"the book's host among others", "elsewhere.example; 127.0.0.1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CPreferences::GetInstance()->SetPreference("remote", "trusted", c.trusted));
        // Both recorders only append, so without clearing them a case would also count the runs of
        // earlier ones.
        runtime->runs.clear();
        window.scripts.clear();
        EXPECT_EQ(topic->MayRunScripts(), c.runs);
        // Two routes are checked: the event's script from the Events field must reach window as a
        // Run command, while RunZintra below hands the Run field to the language runtime. An
        // untrusted host must stop both.
        CEvent::Send(topic, nullptr, WDE_NSCRIPT, notice,
                     reinterpret_cast<uintptr_t>(notice.Ptr()));
        EXPECT_EQ(window.scripts.size(), c.runs ? 1u : 0u);
        EXPECT_EQ(topic->RunZintra("Run"), c.runs ? 1 : 0);
        EXPECT_EQ(runtime->runs.size(), c.runs ? 1u : 0u);
    }
    EXPECT_TRUE(remote->Close());

    // A local book's scripts always run.
    EXPECT_TRUE(Maker()->MayRunScripts());
}

}  // namespace

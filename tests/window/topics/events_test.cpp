// A topic's events document and script runs: the Run command sent to the current window, named
// events run in the thread's runtime, the event still climbing to the parent, popup fields, and
// manifest fields run as script calls.
#include <string>
#include <thread>
#include <vector>

#include "tests/window/topics/topictest.h"

namespace {

using topictest::RunRecorder;
using topictest::TopicTest;

// Records both forms of a run, and the topic the system object showed meanwhile.
class CallRecorder : public wdtest::FakeZintra {
public:
    // The topic is noted before the base class handles the run, so topics.back() belongs to the
    // latest run.
    bool Run(const char* module, const char* procedure, const char* parameter, bool b1, bool b2,
             void* p) override {
        topics.push_back(CSystem::GetInstance()->Topic());
        return FakeZintra::Run(module, procedure, parameter, b1, b2, p);
    }
    // The direct form is kept as one string: "|doIt" with an empty second argument becomes "call
    // |doIt,". It leaves parameters alone, which is why rows with a direct call expect none.
    bool Run(const char* call, const char* second, bool, bool, void*) override {
        topics.push_back(CSystem::GetInstance()->Topic());
        runs.push_back(std::string("call ") + call + "," + second);
        return true;
    }
    std::vector<CReceiver*> topics;
};

// Puts a recorder at each place a script can end up: calls as the runtime, window as the current
// window, and parent above the topic to see what climbs on. Tests build a topic with Topic(), send
// it an event or run a field, then compare the recorders.
class TopicEvents : public TopicTest {
protected:
    void SetUp() override {
        TopicTest::SetUp();
        calls = new CallRecorder;
        system->Zintra(calls);
        system->Window(&window);
    }
    void TearDown() override {
        // The system object outlives the test, while the window recorder is a member and the menu
        // a local of one test, so neither pointer may stay behind.
        system->Window(nullptr);
        system->Menu(nullptr);
        TopicTest::TearDown();
    }

    // A topic under the parent recorder with a manifest of the fields.
    TPtr<CTopic> Topic(const std::vector<std::pair<const char*, std::string>>& fields) {
        TPtr<CTopic> topic = new CTopic(&parent);
        topic->SetBook(book);
        topic->NewManifest(TPtr<CBook>(), "T", "t", "");
        for (const auto& [name, value] : fields)
            EXPECT_TRUE(topic->GetManifest()->PutManifestField(name, value.c_str())) << name;
        // Comes after the fields are put, so that the topic finds its events in the finished
        // manifest.
        topic->getEvents();
        return topic;
    }
    // The tree's script notification carrying the code.
    static bool Notify(CTopic& topic, uint32_t code) {
        // The notice is held here for the whole send, because the event also carries its bare
        // address as the argument.
        TPtr<CNotify> notice =
            new CNotify(nullptr, TPtr<CPoint>(), nullptr, nullptr, int32_t(code));
        return CEvent::Send(&topic, nullptr, WDE_NSCRIPT, notice,
                            reinterpret_cast<uintptr_t>(notice.Ptr()));
    }

    RunRecorder parent;
    RunRecorder window;
    TPtr<CallRecorder> calls;
};

TEST_F(TopicEvents, AScriptGoesToTheCurrentWindowAndTheEventClimbsOn) {
    // The long row is 11 characters of name, equals sign and quote, 1003 of script and a closing
    // quote: 1015, just past 1013. The script must arrive uncut.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, std::string>> fields;
        uint32_t code;
        std::vector<std::string> scripts;
    } cases[] = {
        {"a mouse notification", {{"Events", "onLMBDown=\"x\""}}, 34101, {"x"}},
        {"names ignore case", {{"Events", "ONLMBDOWN=\"x\""}}, 34101, {"x"}},
        {"Run stands in for empty Events", {{"Run", "onOk=\"y\""}}, 0x850A, {"y"}},
        {"an event without a script", {{"Events", "onLMBDown=\"x\""}}, 34102, {}},
        {"an empty script", {{"Events", "onLMBDown=\"\""}}, 34101, {}},
        {"a code not in the table", {{"Events", "onLMBDown=\"x\""}}, 0x8555, {}},
        {"text that is no attribute list", {{"Events", "onLMBDown=x"}}, 34101, {}},
        {"a field past 1013 characters",
         {{"Events", "onLMBDown=\"" + std::string(1003, 'z') + "\""}},
         34101,
         {std::string(1003, 'z')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.scripts.clear();
        window.topics.clear();
        parent.seen.clear();
        TPtr<CTopic> topic = Topic(c.fields);
        // The answer is false even when a script ran, which lets the event climb to the parent
        // exactly once.
        EXPECT_FALSE(Notify(*topic, c.code));
        EXPECT_EQ(window.scripts, c.scripts);
        if (!c.scripts.empty()) {
            EXPECT_EQ(window.topics.back(), topic.Ptr());
        }
        EXPECT_EQ(parent.seen, std::vector<uint32_t>{WDE_NSCRIPT});
        topic->RemoveThis(atTail);
    }
}

// A named event runs its script in the thread's runtime, sees the event, and climbs on; no
// window takes part.
TEST_F(TopicEvents, ANamedEventRunsItsScriptAsACallInTheThreadsRuntime) {
    // A leading bar is optional when module and procedure are both given. A script without a bar
    // becomes a direct call and gets one in front. A procedure without arguments still records one
    // empty parameter, unlike a direct call, which records none.
    const struct {
        const char* name;
        const char* events;
        const char* sent;
        std::vector<std::string> runs;
        std::vector<std::string> parameters;
    } cases[] = {
        {"a procedure", "onRefresh=\"|pages|refresh|a\"", "onRefresh", {"pages.refresh"}, {"a"}},
        {"names ignore case", "onrefresh=\"pages|refresh\"", "ONREFRESH", {"pages.refresh"}, {""}},
        {"a direct call", "onRefresh=\"doIt\"", "onRefresh", {"call |doIt,"}, {}},
        {"another name", "onRefresh=\"doIt\"", "onReload", {}, {}},
        {"an empty script", "onRefresh=\"\"", "onRefresh", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls->runs.clear();
        calls->parameters.clear();
        calls->seenCodes.clear();
        parent.seen.clear();
        TPtr<CTopic> topic = Topic({{"Events", c.events}});
        std::thread session([&] {
            // The runtime set in SetUp belongs to the main thread, so the session thread sets its
            // own before sending.
            system->Zintra(calls);
            EXPECT_FALSE(CEvent::Send(topic, nullptr, c.sent, nullptr, 7));
        });
        // Joined before the recorders are read, since the session thread fills them.
        session.join();
        EXPECT_EQ(calls->runs, c.runs);
        EXPECT_EQ(calls->parameters, c.parameters);
        // Direct calls record no code, so this holds only for rows that ran a procedure.
        if (!calls->seenCodes.empty()) {
            EXPECT_EQ(calls->seenCodes.back(), CEvent::NamedCode(c.sent));
        }
        EXPECT_TRUE(window.scripts.empty());
        EXPECT_EQ(parent.seen, std::vector<uint32_t>{CEvent::NamedCode(c.sent)});
        topic->RemoveThis(atTail);
    }
}

TEST_F(TopicEvents, PopupFieldsAddItemsAndMayTakeTheRequest) {
    TPtr<CMenu> menu = new CMenu("popup", WDM_POPUP, 0);
    system->Menu(menu.Ptr());
    // The dollar sign decides whether the request counts as handled, and the items are added
    // either way: " $ Close(CO=Cut)" is handled and still adds one item. Blanks before the dollar
    // do not matter.
    const struct {
        const char* name;
        const char* popup;
        bool handled;
        int32_t items;
    } cases[] = {
        {"a dollar alone", "$", true, 0},
        {"an item", "Open(CO=Copy)", false, 1},
        {"an item after a dollar", " $ Close(CO=Cut)", true, 1},
        {"blanks", "   ", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One menu serves all rows, so items of the row before would spoil the count.
        menu->Flush();
        TPtr<CTopic> topic = Topic({{"TreePopup", c.popup}});
        EXPECT_EQ(CEvent::Send(topic, nullptr, WDE_TREEPOPUP, nullptr, 0), c.handled);
        EXPECT_EQ(menu->Number(), c.items);
        topic->RemoveThis(atTail);
    }
}

TEST_F(TopicEvents, FieldsRunAsProcedureOrDirectCalls) {
    // Only the first two parts name the call; the rest stays whole, so "mod|proc|a|b" runs
    // mod.proc with "a|b". A blank module, as in "|  |proc", runs nothing.
    const struct {
        const char* name;
        const char* field;
        std::vector<std::string> runs;
        std::vector<std::string> parameters;
    } cases[] = {
        {"module, procedure, arguments", "mod|proc|a|b", {"mod.proc"}, {"a|b"}},
        {"a leading bar", "|mod|proc", {"mod.proc"}, {""}},
        {"a direct call", "doIt", {"call |doIt,"}, {}},
        {"a bar alone", "|", {}, {}},
        {"nothing", "", {}, {}},
        {"no module", "|  |proc", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls->runs.clear();
        calls->parameters.clear();
        calls->topics.clear();
        TPtr<CTopic> topic = Topic({{"Run", c.field}});
        const int32_t answer = topic->RunZintra("Run");
        // The answer is 1 when a call was made and 0 when the field held nothing to run.
        EXPECT_EQ(answer, c.runs.empty() ? 0 : 1);
        EXPECT_EQ(calls->runs, c.runs);
        EXPECT_EQ(calls->parameters, c.parameters);
        // back() needs a non-empty vector, and rows without a run record no topic.
        if (!c.runs.empty()) {
            EXPECT_EQ(calls->topics.back(), topic.Ptr());
        }
        topic->RemoveThis(atTail);
    }
}

TEST_F(TopicEvents, TheCurrentTopicBelongsToItsThread) {
    TPtr<CTopic> topic = Topic({{"Run", "doIt"}});
    ASSERT_EQ(topic->RunZintra("Run"), 1);
    EXPECT_EQ(system->Topic(), topic.Ptr());
    // Starts as the topic, so the null below can only come from the other thread's own read.
    CReceiver* seen = topic.Ptr();
    std::thread session([&] { seen = system->Topic(); });
    session.join();
    EXPECT_EQ(seen, nullptr);
    topic->RemoveThis(atTail);
}

}  // namespace

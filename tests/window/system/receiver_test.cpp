#include <thread>
#include <vector>

#include "tests/window/system/wdtest.h"

namespace {

using wdtest::Recorder;

class Receivers : public wdtest::WindowTest {};

TEST_F(Receivers, ABoundProcedureRunsInTheReceiversModule) {
    TPtr<Recorder> r(new Recorder);
    r->scripts = true;
    EXPECT_TRUE(r->SetEventProc(r, WDS_LMBDOWN, "forms", "clicked"));
    EXPECT_EQ(runtime->loads, std::vector<std::string>{"forms"});

    TPtr<CNotify> notify(new CNotify(r, TPtr<CPoint>(), nullptr, nullptr, 0));
    EXPECT_TRUE(CEvent::Send(r, nullptr, WDS_LMBDOWN, notify.Ptr(), 0));
    ASSERT_EQ(runtime->runs, std::vector<std::string>{"forms.clicked"});
    EXPECT_EQ(runtime->parameters[0], "");
    // The script saw the event and its payload through the system object.
    EXPECT_EQ(runtime->seenCodes[0], WDS_LMBDOWN);
    EXPECT_EQ(runtime->seenNotify[0], notify.Ptr());
    // After the run the payload is no longer published: the sender keeps it only so long.
    EXPECT_EQ(system->Notify(), nullptr);

    // A procedure that answers false lets the receiver's own handling go on.
    runtime->answer = false;
    EXPECT_FALSE(CEvent::Send(r, nullptr, WDS_LMBDOWN, nullptr, 0));
    EXPECT_EQ(runtime->runs.size(), 2u);
}

TEST_F(Receivers, OnlyScriptCodesReachScripts) {
    TPtr<Recorder> r(new Recorder);
    r->scripts = true;
    const uint32_t named = CEvent::NamedCode("Reload");
    const uint32_t codes[] = {0x8500, 0x8501, 0x856B, 0x856C, 0x10001, named};
    for (uint32_t code : codes) r->SetEventProc(r, code, "mod", "proc");
    r->SetEventModule("mod");
    struct Case {
        uint32_t code;
        bool runs;
    } cases[] = {{0x8500, false}, {0x8501, true},  {0x856B, true},
                 {0x856C, false}, {0x10001, true}, {named, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        runtime->runs.clear();
        EXPECT_EQ(CEvent::Send(r, nullptr, c.code, nullptr, 0), c.runs);
        EXPECT_EQ(runtime->runs.size(), c.runs ? 1u : 0u);
    }
}

TEST_F(Receivers, TheSendersBindingWinsOverTheReceivers) {
    TPtr<Recorder> owner(new Recorder);
    TPtr<Recorder> window(new Recorder);
    TPtr<Recorder> plain(new Recorder);
    window->scripts = true;
    window->SetEventModule("win");
    window->SetEventProc(window, WDS_OK, "onWindow");
    window->SetEventProc(owner, WDS_OK, "onOwner");
    window->SetEventProc(window, WDS_OK, "onWindowLast");

    CEvent::Send(window, owner, WDS_OK, nullptr, 0);
    // A sender without bindings leaves the receiver's own binding.
    CEvent::Send(window, plain, WDS_OK, nullptr, 0);
    EXPECT_EQ(runtime->runs, (std::vector<std::string>{"win.onOwner", "win.onWindowLast"}));
    EXPECT_EQ(window->getProcName(window, WDS_OK), "onWindowLast");

    char small[4];
    EXPECT_FALSE(window->getProcName(window, WDS_CANCEL, small, sizeof small));
    char buffer[32];
    EXPECT_TRUE(window->getProcName(owner, WDS_OK, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "onOwner");
}

TEST_F(Receivers, WithoutAModuleOrABindingNothingRuns) {
    TPtr<Recorder> r(new Recorder);
    r->scripts = true;
    r->SetEventProc(r, WDS_OK, "proc");
    EXPECT_FALSE(CEvent::Send(r, nullptr, WDS_OK, nullptr, 0));
    r->SetEventModule("mod");
    EXPECT_FALSE(CEvent::Send(r, nullptr, WDS_CANCEL, nullptr, 0));
    EXPECT_TRUE(runtime->runs.empty());
    // An empty module name forgets the module after unloading it.
    EXPECT_FALSE(r->SetEventModule(""));
    EXPECT_EQ(runtime->unloads, std::vector<std::string>{"mod"});
    EXPECT_FALSE(CEvent::Send(r, nullptr, WDS_OK, nullptr, 0));
    // Without a runtime nothing is loaded and nothing runs.
    system->Zintra(nullptr);
    EXPECT_FALSE(r->SetEventModule("mod"));
    EXPECT_TRUE(r->EventModule().empty());
    EXPECT_EQ(runtime->loads.size(), 1u);
}

// A receiver gives back only a load it took: a module the runtime refused (one that is not to
// be had, or asked for while a module loads) keeps its name for runs, but is not unloaded, or a
// load another holder took would go.
TEST_F(Receivers, OnlyALoadTheReceiverTookIsGivenBack) {
    TPtr<Recorder> r(new Recorder);
    runtime->loadAnswer = false;
    EXPECT_FALSE(r->SetEventModule("refused"));
    EXPECT_EQ(r->EventModule(), "refused");
    runtime->loadAnswer = true;
    EXPECT_TRUE(r->SetEventModule("loaded"));
    EXPECT_TRUE(runtime->unloads.empty());
    EXPECT_TRUE(r->Close());
    EXPECT_EQ(runtime->unloads, std::vector<std::string>{"loaded"});
    runtime->loadAnswer = false;
    EXPECT_FALSE(r->SetEventModule("refused"));
    r = nullptr;
    EXPECT_EQ(runtime->unloads, std::vector<std::string>{"loaded"});
}

TEST_F(Receivers, ADisabledReceiverDropsMouseInputButNotDoubleClicks) {
    TPtr<Recorder> r(new Recorder(nullptr, false));
    r->takes = {WDE_LMBDOWN, WDE_LMBDBLCLK, WDE_MMBUP, WDE_CONTROL, WDE_OPEN};
    struct Case {
        uint32_t code;
        bool delivered;
    } cases[] = {{WDE_MOUSEENTER, false}, {WDE_LMBDOWN, false}, {WDE_RMBUP, false},
                 {WDE_CONTROL, false},    {WDE_MMBUP, true},    {WDE_LMBDBLCLK, true},
                 {WDE_OPEN, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        r->seen.clear();
        EXPECT_EQ(CEvent::Send(r, nullptr, c.code, nullptr, 0), c.delivered);
        EXPECT_EQ(r->seen.size(), c.delivered ? 1u : 0u);
    }
}

TEST_F(Receivers, UnhandledEventsClimbTheParentChain) {
    TPtr<Recorder> root(new Recorder);
    Recorder* middle = new Recorder(root, true);
    Recorder* leaf = new Recorder(middle, true);
    root->takes = {WDE_CLOSE};
    middle->takes = {WDE_OPEN};

    EXPECT_TRUE(CEvent::Send(leaf, nullptr, WDE_OPEN, nullptr, 0));
    EXPECT_TRUE(CEvent::Send(leaf, nullptr, WDE_CLOSE, nullptr, 0));
    EXPECT_FALSE(CEvent::Send(leaf, nullptr, WDE_SUSPEND, nullptr, 0));
    EXPECT_EQ(leaf->seen, (std::vector<uint32_t>{WDE_OPEN, WDE_CLOSE, WDE_SUSPEND}));
    EXPECT_EQ(middle->seen, (std::vector<uint32_t>{WDE_OPEN, WDE_CLOSE, WDE_SUSPEND}));
    EXPECT_EQ(root->seen, (std::vector<uint32_t>{WDE_CLOSE, WDE_SUSPEND}));

    EXPECT_TRUE(root->IsChild(leaf));
    EXPECT_FALSE(leaf->IsChild(root));
    EXPECT_TRUE(leaf->IsLinked());
}

TEST_F(Receivers, ChildrenLeaveTheirParentAndOutliveIt) {
    TPtr<Recorder> root(new Recorder);
    TPtr<Recorder> child(new Recorder(root, true));
    TPtr<Recorder> other(new Recorder(root, true));
    EXPECT_EQ(root->CList::Number(), 2);
    EXPECT_TRUE(root->RemoveChild(child));
    EXPECT_FALSE(root->RemoveChild(child));
    EXPECT_FALSE(child->IsLinked());
    EXPECT_FALSE(child->GetParent());
    root = nullptr;
    // The child whose parent went is a root now and still usable.
    EXPECT_FALSE(other->IsLinked());
    EXPECT_TRUE(other->IsRoot());
    EXPECT_FALSE(CEvent::Send(other, nullptr, WDE_OPEN, nullptr, 0));
}

// A receiver whose handler lets go of it (a dialog's loop in which its window closes and goes);
// it says whether it was freed meanwhile.
class aLetGoWhileHandling : public CReceiver {
public:
    aLetGoWhileHandling(CReceiver* parent, bool* gone) : CReceiver(parent, true), gone_(gone) {}
    ~aLetGoWhileHandling() override { *gone_ = true; }
    bool OnEvent(CEvent*) override {
        Parent()->RemoveChild(this);
        goneWhileHandling = *gone_;
        return true;
    }
    static inline bool goneWhileHandling = false;

private:
    bool* gone_;
};

// A receiver freed by its own handler, or by the handler of the parent an event climbed to,
// stays until the event is handled, and goes then. A receiver nobody counts (on the stack) is
// left as it is.
TEST_F(Receivers, AReceiverStaysWhileItHandlesAnEvent) {
    const struct {
        const char* name;
        bool viaChild;
    } cases[] = {{"its own handler", false}, {"the parent's handler", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool gone = false;
        aLetGoWhileHandling::goneWhileHandling = true;
        TPtr<Recorder> root(new Recorder);
        auto* handler = new aLetGoWhileHandling(root, &gone);
        CReceiver* target = handler;
        if (c.viaChild) target = new Recorder(handler, true);
        EXPECT_TRUE(CEvent::Send(target, nullptr, WDE_OPEN, nullptr, 0));
        EXPECT_FALSE(aLetGoWhileHandling::goneWhileHandling);
        EXPECT_TRUE(gone);
    }
    Recorder onStack;
    Recorder* child = new Recorder(&onStack, true);
    onStack.takes = {WDE_OPEN};
    EXPECT_TRUE(CEvent::Send(&onStack, nullptr, WDE_OPEN, nullptr, 0));
    EXPECT_TRUE(CEvent::Send(child, nullptr, WDE_OPEN, nullptr, 0));
    EXPECT_EQ(onStack.seen, (std::vector<uint32_t>{WDE_OPEN, WDE_OPEN}));
}

TEST_F(Receivers, CloseRunsTheBoundCloseProcedureAndClosesTheChildren) {
    TPtr<Recorder> root(new Recorder);
    Recorder* child = new Recorder(root, true);
    root->scripts = true;
    child->scripts = true;
    root->SetEventProc(root, WDS_CLOSE, "forms", "closing");
    EXPECT_TRUE(root->Close());
    EXPECT_EQ(runtime->runs, std::vector<std::string>{"forms.closing"});
    ASSERT_EQ(runtime->seenNotifySender.size(), 1u);
    EXPECT_EQ(runtime->seenNotifySender[0], root.Ptr());
    EXPECT_EQ(runtime->unloads, std::vector<std::string>{"forms"});
    EXPECT_TRUE(root->EventModule().empty());
    // A receiver without bindings sends no close event.
    EXPECT_TRUE(child->seen.empty());
}

TEST_F(Receivers, AModalReceiverStaysEnabledWithItsSubtree) {
    TPtr<Recorder> app(new Recorder);
    Recorder* plain = new Recorder(app, true);
    Recorder* modal = new Recorder(app, true);
    Recorder* inModal = new Recorder(modal, true);
    app->EnableReceiver(modal, false);
    EXPECT_FALSE(app->IsEnabled());
    EXPECT_FALSE(plain->IsEnabled());
    EXPECT_TRUE(modal->IsEnabled());
    EXPECT_TRUE(inModal->IsEnabled());
    app->EnableReceiver(modal, true);
    EXPECT_TRUE(plain->IsEnabled());
}

TEST_F(Receivers, AnEventGroupOffersEveryEventToAllSubscribers) {
    TPtr<Recorder> parent(new Recorder);
    TPtr<CEventGroup> group(new CEventGroup(parent));
    TPtr<Recorder> first(new Recorder);
    TPtr<Recorder> second(new Recorder);
    TPtr<Recorder> third(new Recorder);
    second->takes = {WDE_OPEN};
    EXPECT_TRUE(group->Subscribe(first));
    EXPECT_TRUE(group->Subscribe(second));
    EXPECT_TRUE(group->Subscribe(third));
    // Membership is checked over the whole list.
    EXPECT_FALSE(group->Subscribe(first));

    EXPECT_TRUE(CEvent::Send(group, nullptr, WDE_OPEN, nullptr, 0));
    EXPECT_EQ(third->seen.size(), 1u);
    EXPECT_FALSE(CEvent::Send(group, nullptr, WDE_CLOSE, nullptr, 0));

    EXPECT_TRUE(group->UnSubscribe(first));
    EXPECT_FALSE(group->UnSubscribe(first));
    CEvent::Send(group, nullptr, WDE_OPEN, nullptr, 0);
    EXPECT_EQ(first->seen.size(), 2u);
    EXPECT_EQ(third->seen.size(), 3u);
}

// An event that comes back to a group while the group hands it on goes no further: a group
// subscribed to itself, or two subscribed to each other, hand it to each receiver once.
TEST_F(Receivers, AnEventGroupInACycleHandsAnEventOnOnce) {
    TPtr<CEventGroup> a(new CEventGroup(nullptr));
    TPtr<CEventGroup> b(new CEventGroup(nullptr));
    TPtr<Recorder> last(new Recorder);
    last->takes = {WDE_OPEN};
    for (const auto& [group, subscriber] :
         {std::pair{a, TPtr<CReceiver>(a)}, {a, b}, {b, a}, {b, TPtr<CReceiver>(last)}}) {
        ASSERT_TRUE(group->Subscribe(subscriber));
    }
    EXPECT_TRUE(CEvent::Send(a, nullptr, WDE_OPEN, nullptr, 0));
    EXPECT_EQ(last->seen.size(), 1u);
    EXPECT_FALSE(CEvent::Send(b, nullptr, WDE_CLOSE, nullptr, 0));
    EXPECT_EQ(last->seen.size(), 2u);
    // The groups hold each other: the cycle is broken for them to go.
    a->UnSubscribe(a);
    a->UnSubscribe(b);
    b->UnSubscribe(a);
}

TEST_F(Receivers, ANamedEventFromASessionThreadRunsThereWithItsOwnContext) {
    TPtr<Recorder> topic(new Recorder);
    topic->scripts = true;
    const uint32_t code = CEvent::NamedCode("Serve");
    topic->SetEventProc(topic, code, "book", "serve");
    system->Event(TPtr<CEvent>(new CEvent(topic, nullptr, WDE_PAINT, nullptr, 0)));

    bool answered = false;
    uint32_t seenThere = 0;
    std::thread session([&] {
        answered = CEvent::Post(topic, nullptr, "serve", nullptr, 0);
        seenThere = system->Event()->What();
    });
    session.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(seenThere, code);
    EXPECT_EQ(runtime->seenCodes, std::vector<uint32_t>{code});
    // The GUI thread's current event is untouched.
    EXPECT_EQ(system->Event()->What(), uint32_t(WDE_PAINT));
}

TEST_F(Receivers, AReceiverKnowsTheApplicationOfItsTime) {
    TPtr<Recorder> app(new Recorder);
    system->App(app);
    TPtr<Recorder> r(new Recorder);
    EXPECT_EQ(r->Application(), app.Ptr());
    system->App(nullptr);
    r->SetRect(new CRect(1, 2, 3, 4));
    TPtr<CRect> copy = r->GetRect();
    EXPECT_EQ(copy->Wide(), 3);
    EXPECT_FALSE(NullRect);
}

// The rectangle is made on its first setting: before it, and after an empty handle, a receiver
// hands out an all-zero copy; a copy changed by its holder leaves the receiver's as it was.
TEST_F(Receivers, TheRectangleIsZeroUntilSetAndHandedOutAsACopy) {
    TPtr<Recorder> r(new Recorder);
    auto fields = [](const TPtr<CRect>& rect) {
        return std::vector<int32_t>{rect->Left(), rect->Top(), rect->Wide(), rect->High()};
    };
    EXPECT_EQ(fields(r->GetRect()), (std::vector<int32_t>{0, 0, 0, 0}));
    r->SetRect(TPtr<CRect>());
    EXPECT_EQ(fields(r->GetRect()), (std::vector<int32_t>{0, 0, 0, 0}));
    r->SetRect(new CRect(1, 2, 3, 4));
    r->GetRect()->SetRect(9, 9, 9, 9);
    EXPECT_EQ(fields(r->GetRect()), (std::vector<int32_t>{1, 2, 3, 4}));
    r->SetRect(new CRect(5, 6, 7, 8));
    r->SetRect(TPtr<CRect>());
    EXPECT_EQ(fields(r->GetRect()), (std::vector<int32_t>{5, 6, 7, 8}));
}

TEST_F(Receivers, ParentAndChildrenFollowTheTree) {
    TPtr<Recorder> root(new Recorder);
    TPtr<Recorder> child(new Recorder(root, true));
    EXPECT_EQ(child->Parent(), root.Ptr());
    EXPECT_EQ(root->Parent(), nullptr);
    TPtr<CList> children = root->Children();
    EXPECT_EQ(children.Ptr(), static_cast<CList*>(root.Ptr()));
    ASSERT_TRUE(children->GotoHead());
    EXPECT_EQ(children->Item().Ptr(), static_cast<CItem*>(child.Ptr()));
    // A receiver hung under a plain tree node has no receiver parent.
    TPtr<CTree> plain(new CTree);
    TPtr<Recorder> loose(new Recorder);
    plain->InsertChild(loose, atTail);
    EXPECT_EQ(loose->Parent(), nullptr);
}

// Payloads that scripts make empty and then fill from others: the kind stays the receiver's.
TEST_F(Receivers, NotificationsTakeAnothersValuesButKeepTheirKind) {
    TPtr<CNotify> empty(new CNotify);
    EXPECT_EQ(empty->Sender(), nullptr);
    EXPECT_EQ(empty->Point()->X(), 0);
    EXPECT_EQ(empty->Data1(), nullptr);
    EXPECT_EQ(empty->Kind(), CNotify::kindPlain);
    TPtr<Recorder> r(new Recorder);
    int32_t word = 0;
    TPtr<CNotify> plain(new CNotify(r, new CPoint(3, 4), &word, &r, 9));
    plain->Object(r);
    TPtr<CKeyDownNotify> key(new CKeyDownNotify(nullptr, TPtr<CPoint>(), 1, 2, nullptr));
    key->Assign(plain);
    EXPECT_EQ(key->Kind(), CNotify::kindKeyDown);
    EXPECT_EQ(key->Sender(), r.Ptr());
    EXPECT_EQ(key->Point()->Y(), 4);
    EXPECT_NE(key->Point(), plain->Point());
    EXPECT_EQ(key->Data1(), &word);
    EXPECT_EQ(key->Data2(), static_cast<void*>(&r));
    EXPECT_EQ(key->Value(), 9);
    EXPECT_EQ(key->Object(), plain->Object());
    key->Assign(TPtr<CNotify>());
    EXPECT_EQ(key->Value(), 9);

    TPtr<CTreeNotify> tree(new CTreeNotify);
    EXPECT_EQ(tree->Kind(), CNotify::kindTree);
    EXPECT_EQ(tree->Node(), nullptr);
    TPtr<CTree> node(new CTree);
    TPtr<CTree> target(new CTree);
    TPtr<CTreeNotify> other(new CTreeNotify(r, new CPoint(7, 8), node, target, 11));
    tree->Assign(other);
    EXPECT_EQ(tree->Node(), node.Ptr());
    EXPECT_EQ(tree->Node2(), target.Ptr());
    EXPECT_EQ(tree->Point()->X(), 7);
    EXPECT_EQ(tree->Data1(), reinterpret_cast<void*>(uintptr_t(11)));
    tree->Assign(TPtr<CTreeNotify>());
    EXPECT_EQ(tree->Node(), node.Ptr());
}

}  // namespace

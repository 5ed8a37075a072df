/*
 * Sends events through small DOM trees and checks who hears them, in which order and what the
 * event holds afterwards, then checks how event objects are created and initialised. The dispatch
 * tests share one fixture: listeners on four nested nodes write into a common log, a test
 * dispatches a click, and the joined log is compared with the expected text. A log entry reads
 * name:phase:type, with phase 1 for capturing, 2 for the target and 3 for bubbling. Later tests
 * cover silence during loading, mutation events with their old and new values, and the flags,
 * modifiers, coordinates and factory names of single event classes.
 */
#include "tests/support/compiles.h"
#include "tests/support/domtest.h"

namespace {

// The copy-flag getters of other versions: here a text is a copy or the ...Ptr form, and a call
// written with the flag compiles into nothing else.
static_assert(!COMPILES(CNode, NodeName(false)));
static_assert(!COMPILES(CElement, TagName(false)));
static_assert(!COMPILES(CDOMEvent, Type(false)));
static_assert(!COMPILES(CKeyboardEvent, KeyIdentifier(false)));
static_assert(!COMPILES(CTextEvent, Data(false)));
static_assert(!COMPILES(CMutationEvent, PrevValue(false)));
static_assert(!COMPILES(CMutationEvent, NewValue(false)));
static_assert(!COMPILES(CMutationEvent, AttrName(false)));
static_assert(!COMPILES(CMutationNameEvent, PrevNodeName(false)));
// The one positive check shows that COMPILES can succeed for this class, so the refusals above
// come from the argument and not from a macro that is false for everything.
static_assert(COMPILES(CMutationEvent, PrevValue()));

// A document tree root > a > leaf with a capturing and a non-capturing listener on each of
// doc, root, a and leaf, all logging into one list.
class Dispatch : public DomFixture {
protected:
    void SetUp() override {
        // The base fixture has to run first: doc, root and a are used on the next lines and come
        // from it.
        DomFixture::SetUp();
        leaf = doc->CreateElement("leaf");
        a->AppendChild(leaf.Ptr());
        // The casts give the braced list a single element type; with pointers to different classes
        // the loop's type could not be deduced.
        for (CNode* node : {static_cast<CNode*>(doc.Ptr()), static_cast<CNode*>(root.Ptr()),
                            static_cast<CNode*>(a.Ptr()), static_cast<CNode*>(leaf.Ptr())}) {
            // The capturing listener goes in before the plain one, so recorders ends up as doc 0
            // and 1, root 2 and 3, a 4 and 5, leaf 6 and 7.
            // ListenersChangingListenersDuringTheWalk relies on index 7; a change to this order
            // breaks it.
            listen(node, "cap-" + node->NodeName(), true);
            listen(node, node->NodeName(), false);
        }
    }

    // Registers a new Recorder under the given name and also keeps a reference in recorders, so a
    // test can reach it by index or use its raw pointer after the returned reference is gone.
    TPtr<Recorder> listen(CNode* node, const std::string& name, bool capture,
                          const char* type = "click") {
        TPtr<Recorder> r = new Recorder(log, name);
        node->AddEventListener(type, r.Ptr(), capture);
        recorders.push_back(r);
        return r;
    }

    // Builds a fresh event on each call, because an event that has been dispatched keeps its
    // target and is not delivered a second time.
    TPtr<CMouseEvent> click(bool bubbles, bool cancelable) {
        TPtr<CMouseEvent> e = tlCast<CMouseEvent>(doc->CreateEventA("MouseEvent"));
        e->InitMouseEvent("click", bubbles, cancelable, 1, 0, 0, 0, 0, false, false, false, false,
                          0, nullptr);
        return e;
    }

    // Puts one blank between entries and none in front of the first, so the expected strings can
    // be written as plain lists.
    std::string joined() const {
        std::string out;
        for (const std::string& s : log) out += (out.empty() ? "" : " ") + s;
        return out;
    }

    TPtr<CElement> leaf;
    // The recorders append here for as long as they are registered; a test with more than one
    // dispatch clears it in between to see just the later walk.
    std::vector<std::string> log;
    std::vector<TPtr<Recorder>> recorders;
};

TEST_F(Dispatch, CaptureTargetAndBubbleInOrder) {
    TPtr<CMouseEvent> e = click(true, true);
    // The result tells whether the default action may go on, so it is true here although seven
    // listeners ran.
    EXPECT_TRUE(leaf->DispatchEvent(e));
    // A capturing listener on the target is not called.
    EXPECT_EQ(joined(),
              "cap-#document:1:click cap-root:1:click cap-a:1:click leaf:2:click a:3:click "
              "root:3:click #document:3:click");
    EXPECT_EQ(e->Target(), TPtr<CNode>(leaf.Ptr()));
    // The current target is not reset after the walk: it stays at the node visited last, which for
    // a bubbling event is the document.
    EXPECT_EQ(e->CurrentTarget(), TPtr<CNode>(doc.Ptr()));
    // The walk asks for parents without leaving a code behind.
    EXPECT_EQ(code(), 0u);
}

// Capturing runs down from the document as usual; what a non-bubbling event lacks is the way back
// up, phase 3.
TEST_F(Dispatch, NonBubblingEventsStopAtTheTarget) {
    EXPECT_TRUE(leaf->DispatchEvent(click(false, false)));
    EXPECT_EQ(joined(), "cap-#document:1:click cap-root:1:click cap-a:1:click leaf:2:click");
}

TEST_F(Dispatch, StopPropagationLetsTheNodesOtherListenersRun) {
    // Registered after cap-root on the same node and therefore called before it, since newer
    // listeners come first. That makes cap-root the proof that the rest of the node's listeners
    // still run, while a and leaf get nothing.
    TPtr<Recorder> stopper = listen(root, "stopper", true);
    stopper->action = [](CDOMEvent& e) { e.StopPropagation(); };
    // Stopping the propagation is not preventing the default, so the result stays true.
    EXPECT_TRUE(leaf->DispatchEvent(click(true, true)));
    EXPECT_EQ(joined(), "cap-#document:1:click stopper:1:click cap-root:1:click");
}

TEST_F(Dispatch, StopPropagationInTheBubblePhase) {
    // The stopper sits on a and runs in phase 3 ahead of a's own listener, which is still called;
    // root and the document are not reached.
    TPtr<Recorder> stopper = listen(a, "stopper", false);
    stopper->action = [](CDOMEvent& e) { e.StopPropagation(); };
    log.clear();
    EXPECT_TRUE(leaf->DispatchEvent(click(true, true)));
    EXPECT_EQ(joined(),
              "cap-#document:1:click cap-root:1:click cap-a:1:click leaf:2:click stopper:3:click "
              "a:3:click");
}

TEST_F(Dispatch, PreventDefaultOnlyForCancelableEvents) {
    TPtr<Recorder> preventer = listen(leaf, "preventer", false);
    preventer->action = [](CDOMEvent& e) { e.PreventDefault(); };
    TPtr<CMouseEvent> cancelable = click(true, true);
    // False means that a listener prevented the default. The same preventer has no effect on the
    // second event, which is not cancelable, and there the result is true again.
    EXPECT_FALSE(leaf->DispatchEvent(cancelable));
    EXPECT_TRUE(cancelable->DefaultPrevented());
    TPtr<CMouseEvent> fixed = click(true, false);
    EXPECT_TRUE(leaf->DispatchEvent(fixed));
    EXPECT_FALSE(fixed->DefaultPrevented());
}

TEST_F(Dispatch, AnEventIsDispatchedOnce) {
    TPtr<CMouseEvent> e = click(true, true);
    leaf->DispatchEvent(e);
    log.clear();
    // The event still has leaf as its target, so this dispatch calls nobody, yet it reports true
    // as if nothing had been prevented.
    EXPECT_TRUE(a->DispatchEvent(e));
    EXPECT_TRUE(log.empty());
    // Initialising it again clears the target.
    e->InitEvent("click", false, false);
    EXPECT_TRUE(a->DispatchEvent(e));
    EXPECT_FALSE(log.empty());
}

TEST_F(Dispatch, ListenersChangingListenersDuringTheWalk) {
    // Made directly and not through listen, so it is not in recorders and changer stays the last
    // entry there.
    TPtr<Recorder> late = new Recorder(log, "late");
    Recorder* changer = listen(leaf, "changer", false).Ptr();
    // The leaf's own non-capturing listener, registered eighth.
    Recorder* neighbour = recorders[7].Ptr();
    // Removes itself and its neighbour and adds a new listener while it is being called; the
    // list holds the only reference to itself.
    changer->action = [this, changer, neighbour, late](CDOMEvent&) {
        // This drops the last reference to changer while its action is running. The following
        // lines still read values captured in that action, so the walk has to hold its own
        // reference until the call returns.
        leaf->RemoveEventListener("click", changer, false);
        leaf->RemoveEventListener("click", neighbour, false);
        leaf->AddEventListener("click", late.Ptr(), false);
    };
    // Lets go of the reference that listen stored for changer; from here on the leaf's listener
    // list alone keeps it alive.
    recorders.back() = nullptr;
    log.clear();
    EXPECT_TRUE(leaf->DispatchEvent(click(false, false)));
    // The walk goes over the listeners as they stood when it began.
    EXPECT_EQ(joined(),
              "cap-#document:1:click cap-root:1:click cap-a:1:click changer:2:click "
              "leaf:2:click");
    log.clear();
    // The second walk sees the changed list: changer and its neighbour are gone and late is called
    // once.
    EXPECT_TRUE(leaf->DispatchEvent(click(false, false)));
    EXPECT_EQ(joined(), "cap-#document:1:click cap-root:1:click cap-a:1:click late:2:click");
}

TEST_F(Dispatch, RegistrationsAreUniqueAndNewestFirst) {
    log.clear();
    TPtr<CElement> node = doc->CreateElement("n");
    TPtr<Recorder> first = new Recorder(log, "first");
    TPtr<Recorder> second = new Recorder(log, "second");
    node->AddEventListener("click", first.Ptr(), false);
    // The type is compared without regard to case, so this is a repeat of the line above. It adds
    // nothing and does not move first to the front, as the order second, first shows.
    node->AddEventListener("CLICK", first.Ptr(), false);
    node->AddEventListener("click", second.Ptr(), false);
    // With the other capture flag this counts as a registration of its own. It stays silent below
    // because capturing listeners are not called at the target.
    node->AddEventListener("click", first.Ptr(), true);
    node->DispatchEvent(click(false, false));
    EXPECT_EQ(joined(), "second:2:click first:2:click");
    // Removal needs the same listener, type (any case) and capture flag.
    node->RemoveEventListener("Click", first.Ptr(), true);
    // No capturing registration of second exists, so nothing is removed and the next dispatch
    // still calls it.
    node->RemoveEventListener("click", second.Ptr(), true);
    log.clear();
    node->DispatchEvent(click(false, false));
    EXPECT_EQ(joined(), "second:2:click first:2:click");
    node->RemoveEventListener("click", second.Ptr(), false);
    log.clear();
    node->DispatchEvent(click(false, false));
    EXPECT_EQ(joined(), "first:2:click");
}

TEST_F(Dispatch, AttributesHaveNoPath) {
    root->SetAttribute("k", "v");
    TPtr<CAttr> attr = root->GetAttributeNode("k");
    listen(attr, "attr", false);
    log.clear();
    // The event bubbles, but the log has a single entry in phase 2: neither the owner element
    // root, with its two listeners, nor the document is on the way.
    attr->DispatchEvent(click(true, true));
    EXPECT_EQ(joined(), "attr:2:click");
}

TEST_F(Dispatch, AnythingButAnEventIsRefused) {
    TPtr<CText> notAnEvent = doc->CreateTextNode("x");
    log.clear();
    // A node can be passed where an event is expected, so the check is made at run time: the
    // result is false, the mismatch code is set and no listener runs. A null argument is refused
    // with false too.
    EXPECT_FALSE(leaf->DispatchEvent(notAnEvent));
    EXPECT_EQ(code(), TYPE_MISMATCH_ERR);
    EXPECT_FALSE(leaf->DispatchEvent(nullptr));
    EXPECT_TRUE(log.empty());
}

// A document whose loading flag a test can set.
class LoadingDocument : public CDocument {
public:
    void SetLoading(bool loading) { setLoading(loading); }
};

TEST(DispatchWhileLoading, DeliversNothing) {
    TPtr<LoadingDocument> doc = new LoadingDocument;
    TPtr<CElement> e = doc->CreateElement("e");
    doc->AppendChild(e.Ptr());
    std::vector<std::string> log;
    TPtr<Recorder> r = new Recorder(log, "r");
    e->AddEventListener("DOMAttrModified", r.Ptr(), false);
    doc->SetLoading(true);
    // The listener is already registered, so the empty log can only come from the loading flag.
    e->SetAttribute("k", "1");
    EXPECT_TRUE(log.empty());
    doc->SetLoading(false);
    e->SetAttribute("k", "2");
    // One entry, not two: the change made during loading is dropped, not saved up for later.
    EXPECT_EQ(log.size(), 1u);
}

// Nodes made while the flag is up, and a document let go of while it is up, leave nothing
// behind (LeakSanitizer tells of a document link kept alive).
TEST(LoadingFlag, NodesMadeMeanwhileLeaveNothingBehind) {
    TPtr<LoadingDocument> doc = new LoadingDocument;
    doc->SetLoading(true);
    TPtr<CText> text = doc->CreateTextNode("x");
    doc->SetLoading(false);
    // The text node outlives its document. Its link to the document must not keep the document
    // alive and has to read as null once the document is gone.
    doc = nullptr;
    EXPECT_EQ(text->OwnerDocumentPtr(), nullptr);

    TPtr<LoadingDocument> gone = new LoadingDocument;
    gone->SetLoading(true);
    TPtr<CElement> element = gone->CreateElement("e");
    // Here the document goes while its flag is still up, so no later SetLoading(false) can tidy
    // anything up.
    gone = nullptr;
    EXPECT_EQ(element->OwnerDocumentPtr(), nullptr);
}

// Mutation events are built once any node of the document has a listener: changes before
// reach nobody, changes after reach a listener anywhere up the tree, also the document's own.
TEST(MutationEventsHeard, FromTheFirstListenerOn) {
    TPtr<CDocument> doc = new CDocument;
    TPtr<CElement> e = doc->CreateElement("e");
    doc->AppendChild(e.Ptr());
    EXPECT_FALSE(e->Heard());
    // Changes an attribute while nobody listens; the log later holds exactly one entry, so this
    // change is not reported afterwards.
    e->SetAttribute("k", "1");
    std::vector<std::string> log;
    TPtr<Recorder> r = new Recorder(log, "doc");
    // The first listener anywhere in the document is enough: it sits on the document, yet e, which
    // has none of its own, now answers true to Heard.
    doc->AddEventListener("DOMAttrModified", r.Ptr(), false);
    EXPECT_TRUE(e->Heard());
    e->SetAttribute("k", "2");
    ASSERT_EQ(log.size(), 1u);
    // Phase 3 shows that the event started at e and bubbled up to the document.
    EXPECT_EQ(log[0], "doc:3:DOMAttrModified");
    // A node without a document is heard by its own listeners.
    TPtr<CElement> loose = new CElement("loose");
    EXPECT_TRUE(loose->Heard());
}

TEST(EventInit, PermitTableLimitsTheFlags) {
    struct Case {
        const char* type;
        bool bubbles;
        bool cancelable;
    };
    // Each row gives what remains when both flags are asked for. A flag ends up on if the caller
    // gives it and the type permits it: DOMSubTreeModified asked with true, true bubbles but is
    // not cancelable.
    const Case cases[] = {{"focus", false, false},
                          {"click", true, true},
                          {"CLICK", true, true},
                          {"submit", true, true},
                          {"load", false, false},
                          {"DOMSubTreeModified", true, false},
                          {"DOMCharacterDataModifed", true, true},
                          {"custom", true, true}};
    for (const Case& c : cases) {
        TPtr<CDOMEvent> e = new CDOMEvent;
        ASSERT_TRUE(e->InitEvent(c.type, true, true));
        EXPECT_EQ(e->Bubbles(), c.bubbles) << c.type;
        EXPECT_EQ(e->Cancelable(), c.cancelable) << c.type;
        // A flag the caller does not give stays off whatever the table allows.
        ASSERT_TRUE(e->InitEvent(c.type, false, false));
        EXPECT_FALSE(e->Bubbles());
        EXPECT_FALSE(e->Cancelable());
    }
    // The lookup ignores case but returns the entry with the table's own spelling; an unknown or
    // null type gives null.
    EXPECT_STREQ(CDOMEvent::GetEventPermit("domsubtreemodified")->type, "DOMSubTreeModified");
    EXPECT_EQ(CDOMEvent::GetEventPermit("nothing"), nullptr);
    EXPECT_EQ(CDOMEvent::GetEventPermit(nullptr), nullptr);
}

TEST(EventInit, AnEmptyTypeIsRefused) {
    TPtr<CDOMEvent> e = new CDOMEvent;
    EXPECT_FALSE(e->InitEvent("", true, true));
    EXPECT_FALSE(e->InitEvent(nullptr, true, true));
    EXPECT_EQ(e->Error(), errEventType);
    // A refused type leaves the event without any type, which is distinct from an empty one.
    EXPECT_EQ(e->Type(), std::nullopt);
}

TEST(EventInit, KeyboardModifiers) {
    TPtr<CKeyboardEvent> e = new CKeyboardEvent;
    // The modifier list is split at blanks and its names match in any case, as Shift and ctrl
    // show.
    ASSERT_TRUE(e->InitKeyboardEvent("keydown", true, true, "U+0041", 1, "Shift ctrl"));
    EXPECT_TRUE(e->ShiftKey());
    EXPECT_TRUE(e->CtrlKey());
    EXPECT_FALSE(e->AltKey());
    EXPECT_FALSE(e->MetaKey());
    EXPECT_FALSE(e->GetModifierState("Shift"));
    EXPECT_EQ(e->KeyIdentifier(), std::optional<std::string>("U+0041"));
    // Flags are only ever set.
    e->InitKeyboardEvent("keyup", true, true, nullptr, 0, "Alt");
    EXPECT_TRUE(e->ShiftKey());
    EXPECT_TRUE(e->AltKey());
    // A null identifier is stored as an empty string and not as a missing value.
    EXPECT_EQ(e->KeyIdentifier(), std::optional<std::string>(""));
}

TEST(EventInit, ClientCoordinatesAreSetAlone) {
    // Called through the class, so no document is needed to make an event.
    TPtr<CMouseEvent> e = tlCast<CMouseEvent>(CDocument::CreateEventA("MouseEvent"));
    ASSERT_TRUE(e);
    e->InitMouseEvent("click", true, true, 1, 5, 6, 7, 8, false, false, false, false, 0, nullptr);
    e->SetClientX(-30);
    e->SetClientY(40);
    EXPECT_EQ(e->ClientX(), -30);
    EXPECT_EQ(e->ClientY(), 40);
    // Values 5 and 6 from the initialisation must survive the two client setters, and a negative
    // client coordinate is kept as given.
    EXPECT_EQ(e->ScreenX(), 5);
    EXPECT_EQ(e->ScreenY(), 6);
}

TEST(EventInit, FactoryNamesIgnoreCase) {
    TPtr<CDocument> doc = new CDocument;
    EXPECT_TRUE(doc->CreateEventA("mouseevent")->Isa(iMouseEvent));
    EXPECT_TRUE(doc->CreateEventA("UIEVENT")->Isa(iUIEvent));
    EXPECT_TRUE(doc->CreateEventA("CustomEvent")->Isa(iCustomEvent));
    EXPECT_TRUE(doc->CreateEventA("MutationNameEvent")->Isa(iMutationNameEvent));
    // The plain name Event is not one the factory makes; it answers with null, as it does for a
    // null name.
    EXPECT_FALSE(doc->CreateEventA("Event"));
    EXPECT_FALSE(doc->CreateEventA(nullptr));
}

TEST(EventInit, CustomEventsHoldTheirDetail) {
    TPtr<CCustomEvent> e = new CCustomEvent;
    TPtr<CAtom> detail = new CAtom;
    ASSERT_TRUE(e->InitCustomEventNS("formwindow", "menuitem", false, false, detail));
    // The event must hold a reference of its own, for this drops the test's.
    detail = nullptr;
    EXPECT_EQ(e->Detail()->Ima(), iAtom);
    EXPECT_EQ(e->NamespaceURI(), std::optional<std::string>("formwindow"));
}

using MutationEvents = DomFixture;

TEST_F(MutationEvents, AttributeChangesAreReported) {
    std::vector<std::string> log;
    std::vector<std::string> details;
    TPtr<Recorder> r = new Recorder(log, "root");
    // Writes each event as change kind, attribute name, old>new value, @target and related node.
    // Kind 1 is a changed value, 2 an added attribute and 3 a removed one. The cast relies on this
    // recorder being registered for evtAttrModified alone.
    r->action = [&](CDOMEvent& e) {
        auto& m = static_cast<CMutationEvent&>(e);
        details.push_back(std::to_string(m.AttrChange()) + " " + m.AttrNamePtr() + " " +
                          m.PrevValuePtr() + ">" + m.NewValuePtr() + " @" + m.Target()->NodeName() +
                          " " + m.RelatedNode()->NodeName());
    };
    root->AddEventListener(evtAttrModified, r.Ptr(), false);
    a->SetAttribute("k", "1");
    a->SetAttribute("k", "2");
    a->RemoveAttribute("k");
    TPtr<CAttr> attr = doc->CreateAttribute("n");
    // The attribute has no element yet, so this change is not reported; the six details below
    // leave no room for it.
    attr->Value("x");
    a->SetAttributeNode(attr);
    attr->Value("y");
    a->SetAttributeNS("urn:x", "p:q", "3");
    // Must stop the test on failure, since the lines below index into details.
    ASSERT_EQ(details.size(), 6u);
    EXPECT_EQ(details[0], "2 k >1 @a k");
    EXPECT_EQ(details[1], "1 k 1>2 @a k");
    EXPECT_EQ(details[2], "3 k 2> @a k");
    EXPECT_EQ(details[3], "2 n >x @a n");
    EXPECT_EQ(details[4], "1 n x>y @a n");
    EXPECT_EQ(details[5], "2 p:q >3 @a p:q");
    EXPECT_EQ(log[0], "root:3:DOMAttrModified");
}

TEST_F(MutationEvents, Builders) {
    a->SetAttribute("k", "v");
    TPtr<CAttr> attr = a->GetAttributeNode("k");
    // Change kinds run from 1 to 3, so 4 yields no event but null.
    EXPECT_FALSE(attr->initAttrModifiedEvent(4, "x"));
    EXPECT_FALSE(attr->initCharacterDataModifiedEvent(0, "x"));
    TPtr<CMutationEvent> removed = tlCast<CMutationEvent>(attr->initNodeRemovedEvent());
    EXPECT_STREQ(removed->TypePtr(), "DOMNodeRemoved");
    // When an attribute node is removed, its value travels as the previous value and the change
    // kind says removal.
    EXPECT_STREQ(removed->PrevValuePtr(), "v");
    EXPECT_EQ(removed->AttrChange(), attrRemoval);
    EXPECT_TRUE(removed->Bubbles());
    EXPECT_FALSE(removed->Cancelable());
    // An element has no value of its own, so the new value is an empty string, and the attribute
    // name field carries the node's name.
    TPtr<CMutationEvent> inserted = tlCast<CMutationEvent>(a->initNodeInsertIntoDocEvent());
    EXPECT_STREQ(inserted->TypePtr(), "DOMNodeInsertedIntoDocument");
    EXPECT_STREQ(inserted->NewValuePtr(), "");
    EXPECT_STREQ(inserted->AttrNamePtr(), "a");
    // Reading an element's value for the event records nothing.
    EXPECT_EQ(code(), 0u);
}

}  // namespace

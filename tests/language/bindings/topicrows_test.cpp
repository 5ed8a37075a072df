// The rows of the topic, topic path and script receiver modules on a stack of cells made by
// hand: one row of each kind, with what it pops, pushes and lets go; and one table of the values
// and states that would stop the process at a member's assertion, with what each row answers
// instead.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/book/findlist.h"
#include "base/book/refs.h"
#include "base/core/errors.h"
#include "language/bindings/binding.h"
#include "tests/language/bindings/rowtest.h"
#include "tests/language/windowtest.h"
#include "tests/window/topics/topictest.h"
#include "window/editing/wrap.h"
#include "window/session/bookmenus.h"
#include "window/session/booksession.h"
#include "window/system/graphics/hartbeat.h"
#include "window/system/windows/app.h"
#include "window/topics/topic.h"
#include "window/topics/tpath.h"
#include "window/xul/wtimers.h"
#include "window/xul/zhndler.h"

namespace {

using zintratest::aCellStack;
using zintratest::aFaultRow;
using zintratest::ExportedRow;
using zintratest::RunFaultRows;

// The title of the manifest a call pushed; empty for anything else.
std::string topicRowTitle(const aCellStack& stack) {
    // The cell's value is read as a pointer after HoldsAtom has said that it is one, since a cell
    // can also carry a number or a text. The dynamic cast then gives nil for an atom of another
    // class, so a call that answered with something else compares as an empty title and not as the
    // corrupt one.
    auto* manifest = stack.sp->HoldsAtom()
                         ? dynamic_cast<CManifest*>(reinterpret_cast<CAtom*>(stack.sp->val))
                         : nullptr;
    return manifest ? manifest->Title() : std::string();
}

// Fixture of both tables. It keeps an application, one book with a manifest template and a named
// topic in it, and a second book without a template. The two books let a row pick whether building
// a manifest can work.
class TopicRows : public zintratest::WindowScriptTest {
protected:
    // The order matters: the base class goes first, the application is initialised before a book
    // or window is made, and the template is set before the first topic is built. A failed ASSERT
    // here ends the set-up, and gtest then skips the test body.
    void SetUp() override {
        WindowScriptTest::SetUp();
        app = new CApplication;
        ASSERT_TRUE(app->InitInstance());
        book = booktest::MakeBook(dir.Path() + "/rows.tov", 200);
        // Has to come before MakeNamedTopic below. In a book without a template that call answers
        // false, as the row on the bare book shows, and the assertion would fail.
        book->SetManifestTemplate(topictest::Template());
        bare = booktest::MakeBook(dir.Path() + "/bare.tov", 50);
        // The topic is bound to the book here, so the two calls below can pass a nil book and
        // still work on this one.
        TPtr<CTopic> maker = Bound();
        ASSERT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Home", "Root", "", ""));
        // Read back by the name it was just given, so root is a topic that came out of the book,
        // with a manifest the rows can copy and a name they can ask for.
        root = maker->ReadNamedTopic(TPtr<CBook>(), "", "Root");
        ASSERT_TRUE(root);
    }
    // Undoes SetUp in reverse: the topic is let go before its book closes, the books close before
    // the application ends, and the base class comes last. The closes are EXPECT and not ASSERT,
    // so a failed one is reported and the rest still runs.
    void TearDown() override {
        root = nullptr;
        EXPECT_TRUE(book->Close());
        EXPECT_TRUE(bare->Close());
        app->TermInstance();
        app = nullptr;
        WindowScriptTest::TearDown();
    }

    // A new topic of the book.
    TPtr<CTopic> Bound() {
        // A separate object at each call, yet all of them share the one book. That is why an error
        // put into the book's index by IndexFailed can be met through whichever of these topics is
        // used next.
        TPtr<CTopic> topic = new CTopic;
        topic->SetBook(TPtr<CBook>(book));
        return topic;
    }
    // An error an earlier call left in the book's key index.
    void IndexFailed() { book->GetFile()->SetError(errHashSizes); }

    TPtr<CApplication> app;
    TPtr<CLocalBook> book;
    // A book without a manifest template.
    TPtr<CLocalBook> bare;
    // Shared by rows of both tests as a receiver and as an argument.
    TPtr<CTopic> root;
};

// One row of each kind: a constructor pops its arguments and pushes the new object with one
// reference; the others pop their arguments and the receiver and push what the member gives.
// The receiver has the references it had once the row is done, and an object argument once the
// result has gone too.
TEST_F(TopicRows, OneRowOfEachKind) {
    // The table below holds plain pointers to these objects, and its functions capture them by
    // reference. The handles keep the objects alive until the loop is done, so they have to be
    // declared before the table.
    TPtr<CTopic> topic = Bound();
    TPtr<CRef> ref = new CRef(uint32_t(4096));
    TPtr<CTPathItem> number = new CTPathItem(2.5);
    TPtr<CTPath> path = new CTPath(TPtr<CBook>(book));
    TPtr<CZintra> runtime = new CZintra;
    TPtr<CWindow> window = new CWindow(app, TPtr<CRect>(), 0, "rows");
    TPtr<CZReceiver> receiver = new CZReceiver("Rows", runtime.Ptr(), window.Ptr());
    // A row is set up by data alone, and the loop below treats all rows alike. To add one, give
    // the row's exact text, push its arguments in the order the text names them, and state the
    // result in the form that Pushed writes.
    const struct {
        const char* kind;
        const char* module;
        // The member's name, then its argument types after commas: # for a number, $ for a text, ?
        // for a truth value, a class name for an object. So "Evaluate,CTopic,$" takes a topic and
        // then a text. A constructor has the class name as its member name.
        const char* row;
        // Pushed first, nil for a constructor.
        CAtom* self;
        // Called once the receiver is on the stack, so the arguments lie above it with the last
        // one on top. Being a function, it runs when its row does, and an object made inside it
        // does not exist before then.
        std::function<void(aCellStack&)> arguments;
        // An argument whose references are counted before and after.
        CAtom* watched;
        // The result written as its kind and value, such as "int 177" or "text 'Root'", and "none"
        // when nothing was pushed. For an object it says just "object", so such a row does not
        // check which object came back.
        const char* pushed;
    } rows[] = {
        {"new, texts and objects", "CTOPIC", "CTopic,CReceiver,$,$,CRef,$", nullptr,
         [&](aCellStack& s) {
             // Five cells for the five types after the name in "CTopic,CReceiver,$,$,CRef,$". The
             // nil stands for the receiver. The reference is the watched argument, so whatever
             // hold the new topic takes on it must be gone when the topic is released.
             s.Object(nullptr).Text("text").Text("name").Object(ref.Ptr()).Text("sort");
         },
         ref.Ptr(), "object"},
        {"new, a number as a real", "CTPATHITEM", "CTPathItem,#", nullptr,
         [](aCellStack& s) { s.Int(-7); }, nullptr, "object"},
        {"new, a book", "CTPATH", "CTPath,CBook", nullptr,
         [&](aCellStack& s) { s.Object(book.Ptr()); }, book.Ptr(), "object"},
        {"new, a runtime and a window", "CZRECEIVER", "CZReceiver,$,CZintra,CWindow", nullptr,
         [&](aCellStack& s) { s.Text("Rows").Object(runtime.Ptr()).Object(window.Ptr()); }, nullptr,
         "object"},
        {"virtual, the type code", "CTOPIC", "Ima", topic.Ptr(), [](aCellStack&) {}, nullptr,
         "int 177"},
        {"virtual, the error code", "CTPATH", "Error", path.Ptr(), [](aCellStack&) {}, nullptr,
         "int 0"},
        {"virtual, a handler", "CZRECEIVER", "OnEvent,CEvent", receiver.Ptr(),
         [&](aCellStack& s) { s.Object(new CEvent(receiver.Ptr(), nullptr, 1, nullptr, 0)); },
         nullptr, "bool 0"},
        {"call, a text", "CTOPIC", "GetName", root.Ptr(), [](aCellStack&) {}, nullptr,
         "text 'Root'"},
        {"call, the one real", "CTPATHITEM", "Number", number.Ptr(), [](aCellStack&) {}, nullptr,
         "real 2.500000"},
        {"call, a number and a text", "CZRECEIVER", "Register,#,$", receiver.Ptr(),
         [](aCellStack& s) { s.Int(5).Text("five"); }, nullptr, "bool 1"},
        {"call, a topic and a path", "CTPATH", "Evaluate,CTopic,$", path.Ptr(),
         [&](aCellStack& s) { s.Object(root.Ptr()).Text("1 + 1"); }, root.Ptr(), "object"},
        {"inline, a reference copied", "CTOPIC", "CopyRef,CRef", topic.Ptr(),
         [&](aCellStack& s) { s.Object(ref.Ptr()); }, ref.Ptr(), "none"},
        {"inline, a word stored", "CTOPIC", "SetExpand,#", topic.Ptr(),
         [](aCellStack& s) { s.Int(-1); }, nullptr, "none"},
        {"inline, the word", "CTOPIC", "GetExpand", topic.Ptr(), [](aCellStack&) {}, nullptr,
         "int -1"},
        {"inline, a handle", "CTOPIC", "GetBook", topic.Ptr(), [](aCellStack&) {}, book.Ptr(),
         "object"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + ": " + row.module + " " + row.row);
        // Both counts are taken before anything is pushed, so the references held by the cells
        // themselves are part of what has to be given back.
        const uint32_t selfBefore = row.self ? row.self->RefCount() : 0;
        const uint32_t watchedBefore = row.watched ? row.watched->RefCount() : 0;
        aCellStack stack;
        // A cell that belongs to the caller. It shows whether a row pops more than its own
        // arguments and receiver.
        stack.Text("under");
        // The receiver goes under its arguments. A constructor has none, so its arguments start
        // directly above the marker.
        if (row.self) stack.Object(row.self);
        row.arguments(stack);
        // Zero means the row was carried out. A receiver of the wrong class would give
        // kWrongClass, as the second test shows.
        EXPECT_EQ(stack.Call(ExportedRow(row.module, row.row)), 0);
        // The 1 is the depth left by the marker cell, so this looks at what the call put above it.
        // Together with the next line it checks that the arguments and receiver were popped and
        // the result took their place.
        EXPECT_EQ(stack.Pushed(1), row.pushed);
        EXPECT_STREQ(stack.cells[1].Str(), "under");
        // Asked of constructors alone, because an object returned by a member may have other
        // holders. GetBook, for example, pushes the book that the fixture and several topics also
        // hold.
        if (!row.self) {
            EXPECT_EQ(reinterpret_cast<CAtom*>(stack.sp->val)->RefCount(), 1u);
        }
        // Compared while the result is still on the stack, so a result that kept a reference to
        // its receiver would fail here.
        EXPECT_EQ(row.self ? row.self->RefCount() : 0, selfBefore);
        while (stack.Depth() > 1) (stack.sp--)->Release();
        // Compared after the loop above has released the result, because a new object may rightly
        // hold its argument until then. For GetBook the watched book is itself the result: with n
        // references before, it has n + 1 while pushed and n again here.
        EXPECT_EQ(row.watched ? row.watched->RefCount() : 0, watchedBefore);
    }
    // The reference was copied, the word stored as it came.
    EXPECT_NE(topic->GetRef().Ptr(), ref.Ptr());
    // A different object with the same location, 4096, is what tells a copy from a shared handle.
    EXPECT_EQ(topic->GetRef()->Loc(), 4096u);
    // The script's -1 is stored as the 32-bit word 0xFFFFFFFF, and the GetExpand row read the same
    // word back as "int -1". Both directions keep the bits as they are.
    EXPECT_EQ(topic->GetExpand(), 0xFFFFFFFFu);
}

// Values and states that would stop the process at a member's assertion, or read through what
// is gone, and what the row answers instead; and the classes that share the type codes 1000 and
// 1001 with the path value and the path stack, or with each other where no other module's rows
// meet the pair, which the framework's class test tells apart (a receiver of the other class is
// refused as kWrongClass, an argument taken as nil). The process survives every row.
TEST_F(TopicRows, FaultsAnswerInsteadOfStopping) {
    // Has neither book nor manifest. Several rows check afterwards that it still has no manifest,
    // so no row may leave one in it.
    TPtr<CTopic> plain = new CTopic;
    TPtr<CTopic> bound = Bound();
    // Kept apart from the other topics because its row switches book ownership on and off.
    TPtr<CTopic> owner = Bound();
    TPtr<CTopic> copied = Bound();
    // Set beforehand so that the CopyRef row has something to clear. Without it, the check that
    // the topic has no reference would hold even if the call did nothing.
    copied->SetRef(new CRef(uint32_t(4096)));
    TPtr<CStrList> lines = topictest::Lines({"kept"});
    // The SetBody row offers a plain atom and then compares this very pointer, so a refused body
    // must leave the old one in place.
    bound->SetBody(lines);
    // A node whose manifest part was overwritten with a string list.
    TPtr<CRef> overwritten = new CRef;
    // Makes a sound node first, from a copy of root's manifest and an empty string list, which
    // also fills in the reference. The write to part 0 then puts a string list where ReadManifest
    // looks for a manifest.
    ASSERT_TRUE(
        book->CreateNode(overwritten, new CManifest(root->GetManifest()), new CStrList, ""));
    ASSERT_TRUE(book->WritePart(overwritten, 0, lines, ""));
    TPtr<CFindList> odd = new CFindList;
    // A plain item, so that the list is not empty but its entry is no hit. An empty list would not
    // reach the case the row is about.
    odd->Insert(new CItem, atTail);
    TPtr<CTPath> path = new CTPath(TPtr<CBook>(book));
    TPtr<CZintra> runtime = new CZintra;
    TPtr<CWindow> window = new CWindow(app, TPtr<CRect>(), 0, "faults");
    TPtr<CZReceiver> receiver = new CZReceiver("Rows", runtime.Ptr(), window.Ptr());
    // The classes that share the path value's and the path stack's codes.
    TPtr<CWrapCaret> caret = new CWrapCaret(0, 1, 1);
    TPtr<CHartbeatItem> beat = new CHartbeatItem("beat", TPtr<CAtom>(), 0, beatOnce, 1);
    TPtr<CTimerEvent> timerEvent = new CTimerEvent;
    TPtr<CTPathStack> pathStack = new CTPathStack;
    TPtr<CTPathItem> number = new CTPathItem(3.0);
    TPtr<CTPathItem> boolean = new CTPathItem(true);
    TPtr<CTPathItem> text = new CTPathItem("t");
    // The value has the list type although the list itself is nil, so asking it for a hit is a
    // question of type and not of content.
    TPtr<CTPathItem> list = new CTPathItem(TPtr<CFindList>());
    // Made without a value, so it has no type to match a getter. It also serves as the path value
    // that the checks of other classes must refuse.
    TPtr<CTPathItem> untyped = new CTPathItem;
    TPtr<CTopic> failing = Bound();
    // The pairs of other classes sharing those codes that the other modules' rows leave.
    TPtr<CBookMenus> menus = new CBookMenus;
    TPtr<CTopicRef> entry = new CTopicRef(window, "entry");
    TPtr<CWrapItem> line = new CWrapItem("x");
    const CAtom* const sharing1000[] = {beat.Ptr(), timerEvent.Ptr(), menus.Ptr()};
    // The rows on shared codes mean something just as long as the codes are equal. If a class got
    // a code of its own, it would be refused for that reason and the class test would go untried,
    // so the test stops here instead.
    for (const CAtom* shared : sharing1000) ASSERT_EQ(shared->Ima(), caret->Ima());
    const CAtom* const sharing1001[] = {entry.Ptr(), line.Ptr()};
    // The same condition for the second code, measured against the path stack.
    for (const CAtom* shared : sharing1001) ASSERT_EQ(shared->Ima(), pathStack->Ima());
    // Pushes nothing, for members that take no arguments and for rows that run a class check.
    const auto none = [](aCellStack&) {};

    // After the arguments come the code the call must return, the result pushed, and an optional
    // look at the state left behind. A wrong receiver gives kWrongClass and "none"; a wrong
    // argument gives 0, as for the copy of a wrap caret, which answers "nil". Rows with an empty
    // module and no row name call no member: they hand the object to the class check in the last
    // field and expect "refused".
    const aFaultRow rows[] = {
        // Typed getters of a path value asked for another type.
        {"a number's boolean", "CTPATHITEM", "Boolean", number.Ptr(), none, 0, "bool 0", nullptr},
        {"a boolean's number is a real 0", "CTPATHITEM", "Number", boolean.Ptr(), none, 0,
         "real 0.000000", nullptr},
        {"a number's text", "CTPATHITEM", "String", number.Ptr(), none, 0, "text ''", nullptr},
        {"a text's list", "CTPATHITEM", "FindList", text.Ptr(), none, 0, "nil", nullptr},
        {"a list's hit", "CTPATHITEM", "FindItem", list.Ptr(), none, 0, "nil", nullptr},
        {"an untyped value's topic", "CTPATHITEM", "Topic", untyped.Ptr(), none, 0, "nil", nullptr},
        {"a copy of no value", "CTPATHITEM", "CTPathItem,CTPathItem", nullptr,
         [](aCellStack& s) { s.Object(nullptr); }, 0, "nil", nullptr},
        // Topics.
        {"a copy of no reference is none", "CTOPIC", "CopyRef,CRef", copied.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, 0, "none",
         [&](const aCellStack&) { return !copied->GetRef(); }},
        {"a body that is no string list", "CTOPIC", "SetBody,CAtom", bound.Ptr(),
         [](aCellStack& s) { s.Object(new CAtom); }, 0, "none",
         [&](const aCellStack&) { return bound->GetBody(false).Ptr() == lines.Ptr(); }},
        {"the body name without a manifest", "CTOPIC", "GetBodyName", plain.Ptr(), none, 0,
         "text ''", nullptr},
        {"a new manifest without a book", "CTOPIC", "NewManifest,CBook,$,$,$", plain.Ptr(),
         [](aCellStack& s) { s.Object(nullptr).Text("t").Text("n").Text(""); }, 0, "none",
         [&](const aCellStack&) { return !plain->GetManifest(); }},
        {"a new manifest without a template", "CTOPIC", "NewManifest,CBook,$,$,$", plain.Ptr(),
         [&](aCellStack& s) { s.Object(bare.Ptr()).Text("t").Text("n").Text(""); }, 0, "none",
         [&](const aCellStack&) { return !plain->GetManifest(); }},
        {"a topic made of texts in a book without a template", "CTOPIC", "MakeTopic,CBook,$,$,$,$",
         plain.Ptr(),
         [&](aCellStack& s) { s.Object(bare.Ptr()).Text("t").Text("n").Text("").Text(""); }, 0,
         "nil", nullptr},
        {"a named topic made the same way", "CTOPIC", "MakeNamedTopic,CBook,$,$,$,$", plain.Ptr(),
         [&](aCellStack& s) { s.Object(bare.Ptr()).Text("t").Text("n").Text("").Text(""); }, 0,
         "bool 0", nullptr},
        {"the manifest of no node in a book without a template", "CTOPIC",
         "ReadManifest,CBook,CRef", plain.Ptr(),
         [&](aCellStack& s) { s.Object(bare.Ptr()).Object(nullptr); }, 0, "object",
         [](const aCellStack& s) { return topicRowTitle(s) == CTopic::kCorrupt; }},
        {"a manifest part that is no manifest", "CTOPIC", "ReadManifest,CBook,CRef", plain.Ptr(),
         [&](aCellStack& s) { s.Object(book.Ptr()).Object(overwritten.Ptr()); }, 0, "object",
         [](const aCellStack& s) { return topicRowTitle(s) == CTopic::kCorrupt; }},
        {"a topic named by an empty name", "CTOPIC", "ReadNamedTopic,CBook,$,$", bound.Ptr(),
         [](aCellStack& s) { s.Object(nullptr).Text("").Text(""); }, 0, "nil", nullptr},
        {"a topic read from no hit", "CTOPIC", "ReadTopic,CFindItem", bound.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, 0, "nil", nullptr},
        {"a search of no list", "CTOPIC", "ReadSearch,CFindList,$,$,$", bound.Ptr(),
         [](aCellStack& s) { s.Object(nullptr).Text("").Text("").Text(""); }, 0, "bool 0", nullptr},
        {"a search of a list that holds no hit", "CTOPIC", "ReadSearch,CFindList,$,$,$",
         bound.Ptr(), [&](aCellStack& s) { s.Object(odd.Ptr()).Text("").Text("").Text(""); }, 0,
         "bool 0", nullptr},
        {"owning no book", "CTOPIC", "SetBookOwner,?", plain.Ptr(), [](aCellStack& s) { s.Int(1); },
         0, "none", [&](const aCellStack&) { return !plain->IsBookOwner(); }},
        {"an owned book is kept", "CTOPIC", "SetBook,CBook", owner.Ptr(),
         [&](aCellStack& s) {
             // Ownership is given when the row runs and not while the table is built, so the topic
             // owns its book for the length of this row alone. The nil pushed next is the book
             // that would replace the owned one.
             owner->SetBookOwner(true);
             s.Object(nullptr);
         },
         0, "none",
         [&](const aCellStack&) {
             // The answer is taken before ownership is given back, and it is given back whether or
             // not the book was kept. The fixture closes the book itself in TearDown.
             const bool kept = owner->GetBook().Ptr() == book.Ptr();
             owner->SetBookOwner(false);
             return kept;
         }},
        {"an event without a receiver", "CTOPIC", "OnEvent,CEvent", root.Ptr(),
         [](aCellStack& s) { s.Object(new CEvent); }, 0, "bool 0", nullptr},
        {"no event", "CTOPIC", "OnEvent,CEvent", root.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, 0, "bool 0", nullptr},
        {"a book whose index holds an error", "CTOPIC", "GetManifest", failing.Ptr(),
         [&](aCellStack&) { IndexFailed(); }, 0, "nil",
         [&](const aCellStack&) { return book->GetFile()->CAtom::Error() == 0; }},
        {"the error goes into the topic", "CTOPIC", "GetXML", bound.Ptr(),
         [&](aCellStack&) { IndexFailed(); }, 0, "nil",
         [&](const aCellStack&) { return bound->Error() == errHashSizes; }},
        {"a path over a book whose index holds an error", "CTPATH", "Evaluate,CTopic,$", path.Ptr(),
         [&](aCellStack& s) {
             // The error is planted right before the call, so the rows above work on a sound
             // index. Each of the three index rows plants its own, because a call takes the error
             // out of the index: the GetManifest row checks that it reads 0 afterwards, and the
             // other two find it in the topic or in the path.
             IndexFailed();
             s.Object(root.Ptr()).Text("*");
         },
         0, "nil", [&](const aCellStack&) { return path->Error() == errHashSizes; }},
        // Script receivers.
        {"a receiver without a module name", "CZRECEIVER", "CZReceiver,$,CZintra,CWindow", nullptr,
         [&](aCellStack& s) { s.Text("").Object(runtime.Ptr()).Object(window.Ptr()); }, 0, "nil",
         nullptr},
        {"a receiver without a runtime", "CZRECEIVER", "CZReceiver,$,CZintra,CWindow", nullptr,
         [&](aCellStack& s) { s.Text("Rows").Object(nullptr).Object(window.Ptr()); }, 0, "nil",
         nullptr},
        {"a receiver without a window", "CZRECEIVER", "CZReceiver,$,CZintra,CWindow", nullptr,
         [&](aCellStack& s) { s.Text("Rows").Object(runtime.Ptr()).Object(nullptr); }, 0, "nil",
         nullptr},
        {"a receiver given no event", "CZRECEIVER", "OnEvent,CEvent", receiver.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, 0, "bool 0", nullptr},
        // The shared codes: 1000.
        {"a wrap caret is no path value", "CTPATHITEM", "Type", caret.Ptr(), none, kWrongClass,
         "none", nullptr},
        {"a heartbeat item is no path value", "CTPATHITEM", "Type", beat.Ptr(), none, kWrongClass,
         "none", nullptr},
        {"a timer event is no path value", "CTPATHITEM", "Type", timerEvent.Ptr(), none,
         kWrongClass, "none", nullptr},
        {"a copy of a wrap caret", "CTPATHITEM", "CTPathItem,CTPathItem", nullptr,
         [&](aCellStack& s) { s.Object(caret.Ptr()); }, 0, "nil", nullptr},
        {"the path value's check refuses a heartbeat item", "", nullptr, beat.Ptr(), none, 0,
         "refused", nullptr, FindBuiltIn("CTPATHITEM")->table->check},
        {"a wrap caret's check refuses a path value", "", nullptr, untyped.Ptr(), none, 0,
         "refused", nullptr, binding::TypeCheck<CWrapCaret>},
        {"a timer event's check refuses a path value", "", nullptr, untyped.Ptr(), none, 0,
         "refused", nullptr, binding::TypeCheck<CTimerEvent>},
        // 1001.
        {"a wrap text's check refuses a path stack", "", nullptr, pathStack.Ptr(), none, 0,
         "refused", nullptr, binding::TypeCheck<CWrapText>},
        {"a wrap item's check refuses a path stack", "", nullptr, pathStack.Ptr(), none, 0,
         "refused", nullptr, binding::TypeCheck<CWrapItem>},
        {"a path stack is no path value", "CTPATHITEM", "Type", pathStack.Ptr(), none, kWrongClass,
         "none", nullptr},
        // The other pairs of 1000.
        {"the timer event's check refuses a heartbeat item", "", nullptr, beat.Ptr(), none, 0,
         "refused", nullptr, FindBuiltIn("CTIMEREVENT")->table->check},
        {"a heartbeat item's check refuses a timer event", "", nullptr, timerEvent.Ptr(), none, 0,
         "refused", nullptr, binding::TypeCheck<CHartbeatItem>},
        {"a timer event is no wrap caret", "CWRAPCARET", "SetLine,#", timerEvent.Ptr(),
         [](aCellStack& s) { s.Int(1); }, kWrongClass, "none", nullptr},
        {"the timer event's check refuses a wrap caret", "", nullptr, caret.Ptr(), none, 0,
         "refused", nullptr, FindBuiltIn("CTIMEREVENT")->table->check},
        {"a heartbeat item is no book menus", "CBOOKMENUS", "TreeMenus", beat.Ptr(), none,
         kWrongClass, "none", nullptr},
        {"a heartbeat item's check refuses book menus", "", nullptr, menus.Ptr(), none, 0,
         "refused", nullptr, binding::TypeCheck<CHartbeatItem>},
        {"a heartbeat item is no wrap caret", "CWRAPCARET", "SetLine,#", beat.Ptr(),
         [](aCellStack& s) { s.Int(1); }, kWrongClass, "none", nullptr},
        {"a heartbeat item's check refuses a wrap caret", "", nullptr, caret.Ptr(), none, 0,
         "refused", nullptr, binding::TypeCheck<CHartbeatItem>},
        // The other pairs of 1001.
        {"the entry's check refuses a path stack", "", nullptr, pathStack.Ptr(), none, 0, "refused",
         nullptr, FindBuiltIn("CTOPICREF")->table->check},
        {"a path stack's check refuses an entry", "", nullptr, entry.Ptr(), none, 0, "refused",
         nullptr, binding::TypeCheck<CTPathStack>},
        {"an entry is no wrap item", "CWRAPITEM", "SetFlag,?", entry.Ptr(),
         [](aCellStack& s) { s.Int(1); }, kWrongClass, "none", nullptr},
        {"the entry's check refuses a wrap item", "", nullptr, line.Ptr(), none, 0, "refused",
         nullptr, FindBuiltIn("CTOPICREF")->table->check},
    };
    // Has to run inside this function, since the rows point to the locals above and their
    // functions capture them by reference.
    RunFaultRows(rows);
}

}  // namespace

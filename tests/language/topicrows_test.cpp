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
#include "tests/language/cellstack.h"
#include "tests/language/windowtest.h"
#include "tests/window/topics/topictest.h"
#include "window/editing/wrap.h"
#include "window/system/graphics/hartbeat.h"
#include "window/system/windows/app.h"
#include "window/topics/topic.h"
#include "window/topics/tpath.h"
#include "window/xul/wtimers.h"
#include "window/xul/zhndler.h"

namespace {

using zintratest::aCellStack;

// What a call left above cell 0: nothing, or one cell as its type and value; an object as its
// type code, a manifest as its title.
std::string topicRowPushed(const aCellStack& stack) {
    if (stack.Depth() == 0) return "none";
    if (stack.Depth() != 1) return "depth " + std::to_string(stack.Depth());
    const aVar& cell = *stack.sp;
    switch (cell.typ) {
        case tBool: return "bool " + std::to_string(cell.Int());
        case tInt: return "int " + std::to_string(cell.Int());
        case tReal: return "real " + std::to_string(cell.Real());
        case tStr: return cell.val ? "text '" + std::string(cell.Str()) + "'" : "text null";
        case tCom: break;
        default: return "typ " + std::to_string(cell.typ);
    }
    auto* object = reinterpret_cast<CAtom*>(cell.val);
    if (!object) return "nil";
    if (auto* manifest = dynamic_cast<CManifest*>(object)) return "manifest " + manifest->Title();
    return "object " + std::to_string(object->Ima());
}

class TopicRows : public zintratest::WindowScriptTest {
protected:
    void SetUp() override {
        WindowScriptTest::SetUp();
        app = new CApplication;
        ASSERT_TRUE(app->InitInstance());
        book = booktest::MakeBook(dir.Path() + "/rows.tov", 200);
        book->SetManifestTemplate(topictest::Template());
        bare = booktest::MakeBook(dir.Path() + "/bare.tov", 50);
        TPtr<CTopic> maker = Bound();
        ASSERT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Home", "Root", "", ""));
        root = maker->ReadNamedTopic(TPtr<CBook>(), "", "Root");
        ASSERT_TRUE(root);
    }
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
    TPtr<CTopic> root;
};

// One row of each kind: a constructor pops its arguments and pushes the new object with one
// reference; the others pop their arguments and the receiver and push what the member gives.
// The receiver has the references it had once the row is done, and an object argument once the
// result has gone too.
TEST_F(TopicRows, OneRowOfEachKind) {
    TPtr<CTopic> topic = Bound();
    TPtr<CRef> ref = new CRef(uint32_t(4096));
    TPtr<CTPathItem> number = new CTPathItem(2.5);
    TPtr<CTPath> path = new CTPath(TPtr<CBook>(book));
    TPtr<CZintra> runtime = new CZintra;
    TPtr<CWindow> window = new CWindow(app, TPtr<CRect>(), 0, "rows");
    TPtr<CZReceiver> receiver = new CZReceiver("Rows", runtime.Ptr(), window.Ptr());
    const struct {
        const char* kind;
        const char* module;
        int slot;
        // Pushed first, nil for a constructor.
        CAtom* self;
        std::function<void(aCellStack&)> arguments;
        // An argument whose references are counted before and after.
        CAtom* watched;
        const char* pushed;
    } rows[] = {
        {"new, texts and objects", "CTOPIC", 4, nullptr,
         [&](aCellStack& s) {
             s.Object(nullptr).Text("text").Text("name").Object(ref.Ptr()).Text("sort");
         },
         ref.Ptr(), "object 177"},
        {"new, a number as a real", "CTPATHITEM", 3, nullptr, [](aCellStack& s) { s.Int(-7); },
         nullptr, "object 1000"},
        {"new, a book", "CTPATH", 1, nullptr, [&](aCellStack& s) { s.Object(book.Ptr()); },
         book.Ptr(), "object 178"},
        {"new, a runtime and a window", "CZRECEIVER", 1, nullptr,
         [&](aCellStack& s) { s.Text("Rows").Object(runtime.Ptr()).Object(window.Ptr()); }, nullptr,
         "object 135"},
        {"virtual, the type code", "CTOPIC", 5, topic.Ptr(), [](aCellStack&) {}, nullptr,
         "int 177"},
        {"virtual, the error code", "CTPATH", 8, path.Ptr(), [](aCellStack&) {}, nullptr, "int 0"},
        {"virtual, a handler", "CZRECEIVER", 7, receiver.Ptr(),
         [&](aCellStack& s) { s.Object(new CEvent(receiver.Ptr(), nullptr, 1, nullptr, 0)); },
         nullptr, "bool 0"},
        {"call, a text", "CTOPIC", 12, root.Ptr(), [](aCellStack&) {}, nullptr, "text 'Root'"},
        {"call, the one real", "CTPATHITEM", 19, number.Ptr(), [](aCellStack&) {}, nullptr,
         "real 2.500000"},
        {"call, a number and a text", "CZRECEIVER", 5, receiver.Ptr(),
         [](aCellStack& s) { s.Int(5).Text("five"); }, nullptr, "bool 1"},
        {"call, a topic and a path", "CTPATH", 7, path.Ptr(),
         [&](aCellStack& s) { s.Object(root.Ptr()).Text("1 + 1"); }, root.Ptr(), "object 1000"},
        {"inline, a reference copied", "CTOPIC", 22, topic.Ptr(),
         [&](aCellStack& s) { s.Object(ref.Ptr()); }, ref.Ptr(), "none"},
        {"inline, a word stored", "CTOPIC", 26, topic.Ptr(), [](aCellStack& s) { s.Int(-1); },
         nullptr, "none"},
        {"inline, the word", "CTOPIC", 27, topic.Ptr(), [](aCellStack&) {}, nullptr, "int -1"},
        {"inline, a handle", "CTOPIC", 21, topic.Ptr(), [](aCellStack&) {}, book.Ptr(),
         "object 80"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + ": " + row.module + " " + std::to_string(row.slot));
        const uint32_t selfBefore = row.self ? row.self->RefCount() : 0;
        const uint32_t watchedBefore = row.watched ? row.watched->RefCount() : 0;
        aCellStack stack;
        if (row.self) stack.Object(row.self);
        row.arguments(stack);
        EXPECT_EQ(stack.Call(row.module, row.slot), 0);
        EXPECT_EQ(topicRowPushed(stack), row.pushed);
        if (!row.self) {
            EXPECT_EQ(reinterpret_cast<CAtom*>(stack.sp->val)->RefCount(), 1u);
        }
        EXPECT_EQ(row.self ? row.self->RefCount() : 0, selfBefore);
        while (stack.Depth() > 0) (stack.sp--)->Release();
        EXPECT_EQ(row.watched ? row.watched->RefCount() : 0, watchedBefore);
    }
    // The reference was copied, the word stored as it came.
    EXPECT_NE(topic->GetRef().Ptr(), ref.Ptr());
    EXPECT_EQ(topic->GetRef()->Loc(), 4096u);
    EXPECT_EQ(topic->GetExpand(), 0xFFFFFFFFu);
}

// Values and states that would stop the process at a member's assertion, or read through what
// is gone, and what the row answers instead; and the classes that share the type codes 1000 and
// 1001 with the path value and the path stack, which the framework's class test tells apart
// (a receiver of the other class is refused as kWrongClass, an argument taken as nil). The
// process survives every row.
TEST_F(TopicRows, FaultsAnswerInsteadOfStopping) {
    TPtr<CTopic> plain = new CTopic;
    TPtr<CTopic> bound = Bound();
    TPtr<CTopic> owner = Bound();
    TPtr<CTopic> copied = Bound();
    copied->SetRef(new CRef(uint32_t(4096)));
    TPtr<CStrList> lines = topictest::Lines({"kept"});
    bound->SetBody(lines);
    // A node whose manifest part was overwritten with a string list.
    TPtr<CRef> overwritten = new CRef;
    ASSERT_TRUE(
        book->CreateNode(overwritten, new CManifest(root->GetManifest()), new CStrList, ""));
    ASSERT_TRUE(book->WritePart(overwritten, 0, lines, ""));
    TPtr<CFindList> odd = new CFindList;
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
    TPtr<CTPathItem> list = new CTPathItem(TPtr<CFindList>());
    TPtr<CTPathItem> untyped = new CTPathItem;
    TPtr<CTopic> failing = Bound();
    const auto none = [](aCellStack&) {};

    const struct {
        const char* name;
        const char* module;
        // The slot called; 0 runs the type check given below on the top cell instead.
        int slot;
        CAtom* self;
        std::function<void(aCellStack&)> arguments;
        int32_t answer;
        const char* pushed;
        // What holds afterwards; null when the pushed cell says it all.
        std::function<bool()> after;
        aTypeCheck check = nullptr;
    } rows[] = {
        // Typed getters of a path value asked for another type.
        {"a number's boolean", "CTPATHITEM", 18, number.Ptr(), none, 0, "bool 0", nullptr},
        {"a boolean's number is a real 0", "CTPATHITEM", 19, boolean.Ptr(), none, 0,
         "real 0.000000", nullptr},
        {"a number's text", "CTPATHITEM", 20, number.Ptr(), none, 0, "text ''", nullptr},
        {"a text's list", "CTPATHITEM", 21, text.Ptr(), none, 0, "nil", nullptr},
        {"a list's hit", "CTPATHITEM", 22, list.Ptr(), none, 0, "nil", nullptr},
        {"an untyped value's topic", "CTPATHITEM", 23, untyped.Ptr(), none, 0, "nil", nullptr},
        {"a copy of no value", "CTPATHITEM", 7, nullptr, [](aCellStack& s) { s.Object(nullptr); },
         0, "nil", nullptr},
        // Topics.
        {"a copy of no reference is none", "CTOPIC", 22, copied.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, 0, "none", [&] { return !copied->GetRef(); }},
        {"a body that is no string list", "CTOPIC", 38, bound.Ptr(),
         [](aCellStack& s) { s.Object(new CAtom); }, 0, "none",
         [&] { return bound->GetBody(false).Ptr() == lines.Ptr(); }},
        {"the body name without a manifest", "CTOPIC", 15, plain.Ptr(), none, 0, "text ''",
         nullptr},
        {"a new manifest without a book", "CTOPIC", 28, plain.Ptr(),
         [](aCellStack& s) { s.Object(nullptr).Text("t").Text("n").Text(""); }, 0, "none",
         [&] { return !plain->GetManifest(); }},
        {"a new manifest without a template", "CTOPIC", 28, plain.Ptr(),
         [&](aCellStack& s) { s.Object(bare.Ptr()).Text("t").Text("n").Text(""); }, 0, "none",
         [&] { return !plain->GetManifest(); }},
        {"a topic made of texts in a book without a template", "CTOPIC", 58, plain.Ptr(),
         [&](aCellStack& s) { s.Object(bare.Ptr()).Text("t").Text("n").Text("").Text(""); }, 0,
         "nil", nullptr},
        {"a named topic made the same way", "CTOPIC", 56, plain.Ptr(),
         [&](aCellStack& s) { s.Object(bare.Ptr()).Text("t").Text("n").Text("").Text(""); }, 0,
         "bool 0", nullptr},
        {"the manifest of no node in a book without a template", "CTOPIC", 34, plain.Ptr(),
         [&](aCellStack& s) { s.Object(bare.Ptr()).Object(nullptr); }, 0,
         "manifest *** Corrupt ***", nullptr},
        {"a manifest part that is no manifest", "CTOPIC", 34, plain.Ptr(),
         [&](aCellStack& s) { s.Object(book.Ptr()).Object(overwritten.Ptr()); }, 0,
         "manifest *** Corrupt ***", nullptr},
        {"a topic named by an empty name", "CTOPIC", 55, bound.Ptr(),
         [](aCellStack& s) { s.Object(nullptr).Text("").Text(""); }, 0, "nil", nullptr},
        {"a topic read from no hit", "CTOPIC", 51, bound.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, 0, "nil", nullptr},
        {"a search of no list", "CTOPIC", 49, bound.Ptr(),
         [](aCellStack& s) { s.Object(nullptr).Text("").Text("").Text(""); }, 0, "bool 0", nullptr},
        {"a search of a list that holds no hit", "CTOPIC", 49, bound.Ptr(),
         [&](aCellStack& s) { s.Object(odd.Ptr()).Text("").Text("").Text(""); }, 0, "bool 0",
         nullptr},
        {"owning no book", "CTOPIC", 65, plain.Ptr(), [](aCellStack& s) { s.Int(1); }, 0, "none",
         [&] { return !plain->IsBookOwner(); }},
        {"an owned book is kept", "CTOPIC", 20, owner.Ptr(),
         [&](aCellStack& s) {
             owner->SetBookOwner(true);
             s.Object(nullptr);
         },
         0, "none",
         [&] {
             const bool kept = owner->GetBook().Ptr() == book.Ptr();
             owner->SetBookOwner(false);
             return kept;
         }},
        {"an event without a receiver", "CTOPIC", 8, root.Ptr(),
         [](aCellStack& s) { s.Object(new CEvent); }, 0, "bool 0", nullptr},
        {"no event", "CTOPIC", 8, root.Ptr(), [](aCellStack& s) { s.Object(nullptr); }, 0, "bool 0",
         nullptr},
        {"a book whose index holds an error", "CTOPIC", 31, failing.Ptr(),
         [&](aCellStack&) { IndexFailed(); }, 0, "nil",
         [&] { return book->GetFile()->CAtom::Error() == 0; }},
        {"the error goes into the topic", "CTOPIC", 72, bound.Ptr(),
         [&](aCellStack&) { IndexFailed(); }, 0, "nil",
         [&] { return bound->Error() == errHashSizes; }},
        {"a path over a book whose index holds an error", "CTPATH", 7, path.Ptr(),
         [&](aCellStack& s) {
             IndexFailed();
             s.Object(root.Ptr()).Text("*");
         },
         0, "nil", [&] { return path->Error() == errHashSizes; }},
        // Script receivers.
        {"a receiver without a module name", "CZRECEIVER", 1, nullptr,
         [&](aCellStack& s) { s.Text("").Object(runtime.Ptr()).Object(window.Ptr()); }, 0, "nil",
         nullptr},
        {"a receiver without a runtime", "CZRECEIVER", 1, nullptr,
         [&](aCellStack& s) { s.Text("Rows").Object(nullptr).Object(window.Ptr()); }, 0, "nil",
         nullptr},
        {"a receiver without a window", "CZRECEIVER", 1, nullptr,
         [&](aCellStack& s) { s.Text("Rows").Object(runtime.Ptr()).Object(nullptr); }, 0, "nil",
         nullptr},
        {"a receiver given no event", "CZRECEIVER", 7, receiver.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, 0, "bool 0", nullptr},
        // The shared codes: 1000.
        {"a wrap caret is no path value", "CTPATHITEM", 17, caret.Ptr(), none, kWrongClass, "none",
         nullptr},
        {"a heartbeat item is no path value", "CTPATHITEM", 17, beat.Ptr(), none, kWrongClass,
         "none", nullptr},
        {"a timer event is no path value", "CTPATHITEM", 17, timerEvent.Ptr(), none, kWrongClass,
         "none", nullptr},
        {"a copy of a wrap caret", "CTPATHITEM", 7, nullptr,
         [&](aCellStack& s) { s.Object(caret.Ptr()); }, 0, "nil", nullptr},
        {"the path value's check refuses a heartbeat item", "CTPATHITEM", 0, beat.Ptr(), none, 0,
         "refused", nullptr},
        {"a wrap caret's check refuses a path value", "", 0, untyped.Ptr(), none, 0, "refused",
         nullptr, binding::TypeCheck<CWrapCaret>},
        {"a timer event's check refuses a path value", "", 0, untyped.Ptr(), none, 0, "refused",
         nullptr, binding::TypeCheck<CTimerEvent>},
        // 1001.
        {"a wrap text's check refuses a path stack", "", 0, pathStack.Ptr(), none, 0, "refused",
         nullptr, binding::TypeCheck<CWrapText>},
        {"a wrap item's check refuses a path stack", "", 0, pathStack.Ptr(), none, 0, "refused",
         nullptr, binding::TypeCheck<CWrapItem>},
        {"a path stack is no path value", "CTPATHITEM", 17, pathStack.Ptr(), none, kWrongClass,
         "none", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        aCellStack stack;
        if (row.self) stack.Object(row.self);
        row.arguments(stack);
        if (row.slot == 0) {
            const aTypeCheck check = row.check ? row.check : FindBuiltIn(row.module)->table->check;
            EXPECT_FALSE(check(stack.sp));
            EXPECT_STREQ(row.pushed, "refused");
        } else {
            EXPECT_EQ(stack.Call(row.module, row.slot), row.answer);
            EXPECT_EQ(topicRowPushed(stack), row.pushed);
        }
        EXPECT_TRUE(!row.after || row.after());
        while (stack.Depth() > 0) (stack.sp--)->Release();
    }
}

}  // namespace

// The topic, topic path and script receiver modules through scripts, run as a mode runs them
// over a local test book: topics made, read, written, linked and run; paths selecting topics and
// evaluating to values; receivers running a module's procedures for a window's events.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/language/bindings/cellstack.h"
#include "tests/language/windowtest.h"
#include "tests/window/topics/topictest.h"
#include "window/system/windows/app.h"
#include "window/topics/topic.h"

namespace {

using zintratest::aWindowScript;

// The system's runtime, as the modes publish it and hold it counted: topic fields run through
// it, and scripts hand it to receivers.
class HeldRuntimeTest : public zintratest::WindowScriptTest {
protected:
    void SetUp() override {
        WindowScriptTest::SetUp();
        runtime->RegRef();
        system->Zintra(runtime.get());
    }
    void TearDown() override {
        system->Zintra(nullptr);
        runtime->DrgRef();
        WindowScriptTest::TearDown();
    }
};

class TopicBindings : public HeldRuntimeTest {
protected:
    void SetUp() override {
        HeldRuntimeTest::SetUp();
        book = booktest::MakeBook(dir.Path() + "/topics.tov", 500);
        book->SetManifestTemplate(topictest::Template());
        ASSERT_TRUE(runtime->SetGlobal("B", "CLocalBook", reinterpret_cast<uintptr_t>(book.Ptr())));
    }
    void TearDown() override {
        runtime->ReleaseGlb("B");
        book->Close();
        HeldRuntimeTest::TearDown();
    }

    // Root with the children Notes and Web, under the titles "My Notes" and "Web Site".
    void MakeTopics() {
        ASSERT_TRUE(
            RunWith("var maker : CTopic := CTopic()\nmaker.SetBook(B)\n"
                    "maker.MakeNamedTopic(nil, 'Home', 'Root', '', '')\n"
                    "var root : CTopic := maker.ReadNamedTopic(nil, '', 'Root')\n"
                    "root.MakeTopic(nil, 'My Notes', 'Notes', '', '')\n"
                    "root.MakeTopic(nil, 'Web Site', 'Web', '', '')",
                    kBook))
            << errorText;
    }

    static constexpr const char* kBook = "glb B : CLocalBook\n";
    TPtr<CLocalBook> book;
};

// Topics made and read again from the book, their manifests and bodies written and read back,
// linked to each other, and a manifest field run as a script call.
TEST_F(TopicBindings, TopicsAreMadeReadWrittenLinkedAndRun) {
    tltest::WriteText(dir / "Handler.kiv",
                      "module Handler\nglb System : CSystem\n"
                      "proc ran?\nvar t : CTopic := System.Topic : CTopic\n"
                      "t.SetName('ran ' + t.GetTitle)\nreturn true\nendproc\nendmodule\n");
    const aWindowScript scripts[] = {
        {"made",
         "var maker : CTopic := CTopic()\nmaker.SetBook(B)\n"
         "out := string(maker.MakeNamedTopic(nil, 'Home', 'Root', '', '')) + "
         "string(maker.MakeNamedTopic(nil, 'Again', 'Root', '', '')) + ' ' + maker.Error + ' '\n"
         "var root : CTopic := maker.ReadNamedTopic(nil, '', 'Root')\n"
         "var notes : CTopic := root.MakeTopic(nil, 'My Notes', 'Notes', '', '')\n"
         "var web : CTopic := root.MakeTopic(B, 'Web Site', 'Web', '', '')\n"
         "out := out + root.GetTitle + ' ' + notes.GetName + ' ' + web.GetTitle + ' ' + "
         "string(root.HasTargets(nil, '', 'C')) + string(notes.HasTargets(nil, '', 'C')) + ' ' "
         "+ root.Ima + string(root.Isa(156)) + ' ' + string(valid(notes.GetRef))",
         "TrueFalse 2607 Home Notes Web Site TrueFalse 177True True"},
        {"the manifest written and read again",
         "var maker : CTopic := CTopic()\nmaker.SetBook(B)\n"
         "var notes : CTopic := maker.ReadNamedTopic(nil, '', 'Notes')\n"
         "var m : CManifest := notes.GetManifest\n"
         "m.PutManifestField('Note', 'a note')\nm.PutManifestField('Run', 'Handler|ran')\n"
         "out := string(notes.WriteManifest(nil)) + ' '\n"
         "var again : CTopic := maker.ReadNamedTopic(nil, '', 'Notes')\n"
         "out := out + again.GetNote + ' ' + again.GetManifest.GetManifestField('Run') + ' ' + "
         "string(again.Manifest = again.GetManifest) + ' ' + again.ReadManifest(B).Title",
         "True a note Handler|ran True My Notes"},
        {"a body written and read again",
         "var maker : CTopic := CTopic()\nmaker.SetBook(B)\n"
         "var notes : CTopic := maker.ReadNamedTopic(nil, '', 'Notes')\n"
         "var lines : CStrList := CStrList()\nlines.StrInsert('first line', 3)\n"
         "lines.StrInsert('second line', 3)\n"
         "out := string(notes.WriteBody(nil, '', lines)) + ' '\n"
         "var again : CTopic := maker.ReadNamedTopic(nil, '', 'Notes')\n"
         "var body : CStrList := again.GetBody(true)\n"
         "var read : CStrList := again.ReadBody(nil, '') : CStrList\n"
         "out := out + body.Number + ' ' + read.Number + ' ' + "
         "string(again.Body(false) = body) + ' ' + again.GetXML.Number\n"
         "again.SetBody(nil)\nout := out + ' ' + again.Body(false).Number",
         "True 2 2 False 14 0"},
        {"linked, and the links read back",
         "var maker : CTopic := CTopic()\nmaker.SetBook(B)\n"
         "var notes : CTopic := maker.ReadNamedTopic(nil, '', 'Notes')\n"
         "var web : CTopic := maker.ReadNamedTopic(nil, '', 'Web')\n"
         "out := string(notes.AddLink(nil, web, '', 'L', 'I')) + "
         "string(web.IsTarget(nil, '', 'L', notes)) + string(notes.IsTarget(nil, '', 'I', web)) "
         "+ ' '\n"
         "var hits : CFindList := CFindList()\n"
         "out := out + string(notes.FindTargets(hits, nil, '', 'L', 'user', 'keys')) + "
         "hits.Number + string(hits.FindItem(1).GetRef.Loc = web.GetRef.Loc) + ' '\n"
         "var root : CTopic := maker.ReadRootTopic(B)\n"
         "out := out + string(valid(root)) + string(root.ReadTargets(nil, '', 'C', '', '')) + "
         "root.Children.Number + ' ' + root.FindFirstTopic('Web').GetTitle + ' '\n"
         "out := out + string(notes.CutLink(nil, web, '', 'L', 'I')) + "
         "string(web.IsTarget(nil, '', 'L', notes))",
         "TrueTrueTrue True1True TrueTrue2 Web Site TrueFalse"},
        {"a field run as a script call",
         "var maker : CTopic := CTopic()\nmaker.SetBook(B)\n"
         "var notes : CTopic := maker.ReadNamedTopic(nil, '', 'Notes')\n"
         "out := string(notes.RunZintra('Run')) + ' ' + notes.GetName + ' ' + "
         "string(notes.RunZintra('Title'))",
         "True ran My Notes False"},
    };
    RunAll(scripts, std::size(scripts), kBook);
}

// The handles a topic keeps: its book, its node reference with the one before, its expansion
// code and whether it owns its book.
TEST_F(TopicBindings, TheHandlesATopicKeeps) {
    MakeTopics();
    const aWindowScript scripts[] = {
        {"a new topic holds nothing",
         "var t : CTopic := CTopic()\n"
         "out := string(valid(t.GetBook)) + string(valid(t.GetRef)) + "
         "string(valid(t.GetManifest)) + ' ' + t.GetExpand + string(t.IsBookOwner) + ' ' + "
         "t.GetBodyName + '|' + string(t.GetFormA = '') + ' ' + t.MimeType",
         "FalseFalseFalse 0False |False 1"},
        {"a copied reference is another object for the same node; a set one is the same",
         "var maker : CTopic := CTopic()\nmaker.SetBook(B)\n"
         "var r : CRef := maker.ReadNamedTopic(nil, '', 'Notes').GetRef\n"
         "var w : CRef := maker.ReadNamedTopic(nil, '', 'Web').GetRef\n"
         "var t : CTopic := CTopic()\nt.CopyRef(r)\n"
         "out := string(t.GetRef = r) + string(t.GetRef.Loc = r.Loc) + ' '\n"
         "t.SetRef(w)\nout := out + string(t.GetRef = w) + ' '\n"
         "t.RestoreRef\nout := out + string(t.GetRef.Loc = r.Loc) + ' '\n"
         "t.CopyRef(w)\nt.RestoreRef\nout := out + string(t.GetRef.Loc = r.Loc) + ' '\n"
         "t.CopyRef(nil)\nout := out + string(valid(t.GetRef))",
         "FalseTrue True True True False"},
        {"the expansion code and the owned book",
         "var t : CTopic := CTopic()\nt.SetExpand(-5)\nout := '' + t.GetExpand + ' '\n"
         "t.SetBook(B)\nt.SetBookOwner(true)\nout := out + string(t.IsBookOwner) + ' '\n"
         "t.SetBookOwner(false)\nt.SetExpand(7)\nout := out + string(t.IsBookOwner) + t.GetExpand",
         "-5 True False7"},
        {"constructors: under a parent, a copy, a found node",
         "var maker : CTopic := CTopic()\nmaker.SetBook(B)\n"
         "var notes : CTopic := maker.ReadNamedTopic(nil, '', 'Notes')\n"
         "var child : CTopic := CTopic(maker)\nvar copy : CTopic := CTopic(nil, notes)\n"
         "var found : CTopic := CTopic(maker, 'Text', 'Name', notes.GetRef, 'sort')\n"
         "out := string(child.GetBook.Id = B.Id) + string(maker.IsChild(child)) + ' ' + "
         "copy.GetName + string(copy.GetRef = notes.GetRef) + ' ' + found.GetName + "
         "found.GetTitle + string(found.GetBook.Id = B.Id) + ' ' + maker.Children.Number",
         "TrueTrue NotesTrue NameTextTrue 2"},
        {"a form and a source type",
         "var maker : CTopic := CTopic()\nmaker.SetBook(B)\n"
         "var notes : CTopic := maker.ReadNamedTopic(nil, '', 'Notes')\n"
         "notes.SetFormA('form.xul')\nnotes.SetTitle('Renamed')\n"
         "out := notes.GetFormA + ' ' + notes.GetTitle + ' ' + string(notes.SourceType('open') = "
         "'') + ' ' + notes.ImageID(1)",
         "form.xul Renamed False 1"},
    };
    RunAll(scripts, std::size(scripts), kBook);
}

// A script walking the children of search results reads each child's manifest as it comes to
// it: the deferred fill shows the script what ReadSearch shows it.
TEST_F(TopicBindings, AScriptWalksDeferredSearchResultsAsItWalksReadOnes) {
    MakeTopics();
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(book);
    TPtr<CTopic> notes = maker->ReadNamedTopic(TPtr<CBook>(), "", "Notes");
    ASSERT_TRUE(notes);
    notes->GetManifest()->PutManifestField("Note", "kept");
    ASSERT_TRUE(notes->WriteManifest(TPtr<CBook>()));
    TPtr<CFindList> hits = new CFindList;
    ASSERT_TRUE(maker->ReadNamedTopic(TPtr<CBook>(), "", "Root")
                    ->FindTargets(hits, TPtr<CBook>(), "", "C"));
    std::string walked[2];
    for (const bool deferred : {false, true}) {
        TPtr<CTopic> results = new CTopic;
        results->SetBook(book);
        ASSERT_TRUE(deferred ? results->ReadSearchDeferred(hits, "", "", "")
                             : results->ReadSearch(hits, "", "", ""));
        ASSERT_TRUE(runtime->SetGlobal("R", "CTopic", reinterpret_cast<uintptr_t>(results.Ptr())));
        EXPECT_TRUE(
            RunWith("var n : CTree := R.GetChild\nvar c : CTopic\nout := ''\n"
                    "while valid(n) do\n  c := n : CTopic\n"
                    "  out := out + c.GetTitle + '/' + c.GetNote + '/' + c.GetName + '/' + "
                    "c.GetNormalImage + ' '\n  n := n.GetNextSibling\nendwhile",
                    std::string(kBook) + "glb R : CTopic\n"))
            << errorText;
        walked[deferred] = Out();
        runtime->ReleaseGlb("R");
    }
    EXPECT_EQ(walked[0], "My Notes/kept/Notes/1 Web Site//Web/1 ");
    EXPECT_EQ(walked[1], walked[0]);
}

// A path from a topic selects topics of its book and evaluates to a value of any type; a number
// reaches the script as a real.
TEST_F(TopicBindings, APathSelectsTopicsAndEvaluatesToARealNumber) {
    MakeTopics();
    const std::string topics =
        "var root : CTopic := CTopic().ReadNamedTopic(B, '', 'Root')\n"
        "var web : CTopic := CTopic().ReadNamedTopic(B, '', 'Web')\n"
        "var p : CTPath := CTPath(B)\n";
    // The postfix text has code bytes of its own: the script's is the host's.
    const std::string postfix = CTPath(TPtr<CBook>()).Parse("chapter[2]");
    const struct {
        const char* name;
        const char* body;
        std::string out;
    } scripts[] = {
        {"selections",
         "var hits : CFindList := p.SelectTopics(root, '*')\n"
         "var one : CFindItem := p.SelectSingleTopic(root, 'WebSite')\n"
         "out := '' + hits.Number + ' ' + string(one.GetRef.Loc = web.GetRef.Loc) + ' ' + "
         "p.SelectTopics(web, '..').Number + ' ' + p.Error + ' ' + p.Ima + ' ' + "
         "p.Parse('chapter[2]')",
         "2 True 1 0 178 " + postfix},
        {"a real number",
         "var v : CTPathItem := p.Evaluate(root, 'count(*) div 4')\n"
         "var half% := v.Number\n"
         "out := '' + v.Type + ' ' + half + ' ' + string(half = 0.5) + "
         "string(v.Number = v.Number) + ' ' + p.Evaluate(root, 'count(*) * 3 - 7').Number",
         "2 0.5 TrueTrue -1"},
        {"other types",
         "out := string(p.Evaluate(root, 'count(*) = 2').Boolean) + ' ' + "
         "p.Evaluate(root, \"concat('a', 'b')\").String + ' ' + "
         "p.Evaluate(root, '*').FindList.Number + ' ' + p.Evaluate(root, '*').Type",
         "True ab 2 4"},
        {"errors: no topic, nothing found, a syntax error",
         "out := string(valid(p.Evaluate(nil, '*'))) + ' ' + p.Error + ' ' + "
         "string(valid(p.SelectSingleTopic(root, 'Nothing'))) + ' ' + p.Error + ' ' + "
         "string(valid(p.SelectTopics(root, '*['))) + ' ' + string(p.Error > 2849)",
         "False 2901 False 2914 False True"},
    };
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.name);
        ASSERT_TRUE(RunWith(topics + script.body, kBook)) << errorText;
        EXPECT_EQ(Out(), script.out);
    }
}

// Values made and changed by scripts, of each type.
TEST_F(TopicBindings, PathValuesOfEachType) {
    MakeTopics();
    const aWindowScript scripts[] = {
        {"made",
         "var none : CFindItem\n"
         "out := '' + CTPathItem().Type + CTPathItem(true).Type + CTPathItem(7).Type + "
         "CTPathItem('t').Type + CTPathItem(CFindList()).Type + CTPathItem(none).Type + ' ' + "
         "CTPathItem(7).Number + ' ' + CTPathItem(-1).Number + ' ' + "
         "CTPathItem('text').String + string(CTPathItem(true).Boolean) + ' ' + CTPathItem(7).Ima",
         "012344 7 -1 textTrue 1000"},
        {"changed, and copied",
         "var root : CTopic := CTopic().ReadNamedTopic(B, '', 'Root')\n"
         "var hits : CFindList := CTPath(B).SelectTopics(root, '*')\n"
         "var v : CTPathItem := CTPathItem()\n"
         "v.Set(hits)\nout := '' + v.Type + v.FindList.Number + ' '\n"
         "v.Set(hits.FindItem(1))\nout := out + v.Type + string(valid(v.FindItem)) + ' '\n"
         "v.Set(root)\nout := out + v.Type + v.Topic.GetTitle + ' '\n"
         "var c : CTPathItem := CTPathItem(v)\nv.Set(5)\n"
         "out := out + c.Type + c.Topic.GetName + ' ' + v.Type + v.Number + ' ' + "
         "CTPathItem(hits.FindItem(1)).Type + CTPathItem(hits.FindItem(1)).FindList.Number\n"
         "v.Set('x')\nv.Set(false)\nout := out + ' ' + v.Type + string(v.Boolean)",
         "42 5True 6Home 6Root 25 41 1False"},
    };
    RunAll(scripts, std::size(scripts), kBook);
}

// Receivers over the application's windows and the runtime. Scripts cannot hand a window to a
// built-in procedure until the window module is bound: the bindings are called on a stack of
// cells, the receivers' procedures run in the real runtime.
class ZReceiverBindings : public HeldRuntimeTest {
protected:
    void SetUp() override {
        HeldRuntimeTest::SetUp();
        app = new CApplication;
        ASSERT_TRUE(app->InitInstance());
        // The event a procedure runs for is published as "Event": a click is answered, a
        // refusal goes on to the window.
        tltest::WriteText(dir / "Handlers.kiv",
                          "module Handlers\nglb Event : CEvent\n"
                          "proc clicked?\nEvent.SetReply(42)\nreturn true\nendproc\n"
                          "proc refused?\nreturn false\nendproc\nendmodule\n");
    }
    void TearDown() override {
        app->TermInstance();
        app = nullptr;
        HeldRuntimeTest::TearDown();
    }

    // A receiver of the module "Handlers" made by the constructor row.
    TPtr<CZReceiver> Make(CWindow* window) {
        return stack.Text("Handlers")
            .Object(runtime.get())
            .Object(window)
            .Run("CZRECEIVER", 1)
            .Take<CZReceiver>();
    }
    // What the receiver answers for an event of the code, and the event's argument word.
    std::pair<int32_t, uintptr_t> Deliver(const TPtr<CZReceiver>& receiver, uint32_t code) {
        TPtr<CEvent> event = new CEvent(receiver.Ptr(), nullptr, code, nullptr, 0);
        const int32_t handled =
            stack.Object(receiver.Ptr()).Object(event.Ptr()).Run("CZRECEIVER", kOnEvent).Result();
        return {handled, event->GetArg()};
    }
    int32_t Named(const TPtr<CZReceiver>& receiver, int n, uint32_t code, const char* name) {
        return stack.Object(receiver.Ptr())
            .Int(int32_t(code))
            .Text(name)
            .Run("CZRECEIVER", n)
            .Result();
    }

    static constexpr int kRegister = 5;
    static constexpr int kUnRegister = 6;
    static constexpr int kOnEvent = 7;
    static constexpr uint32_t kClick = 34058;
    static constexpr uint32_t kRefusal = 34059;
    zintratest::aCellStack stack;
    TPtr<CApplication> app;
};

// Procedures registered for codes run for the events that reach the receiver, with the event
// published; what none handles goes to the window.
TEST_F(ZReceiverBindings, RegisteredProceduresRunForTheirCodes) {
    TPtr<CWindow> window = new CWindow(app, TPtr<CRect>(), 0, "target");
    TPtr<CZReceiver> receiver = Make(window.Ptr());
    ASSERT_TRUE(receiver);
    EXPECT_EQ(receiver->Ima(), 135);
    EXPECT_EQ(Named(receiver, kRegister, kClick, "clicked"), 1);
    EXPECT_EQ(Named(receiver, kRegister, kClick, "CLICKED"), 0);
    EXPECT_EQ(Named(receiver, kRegister, kRefusal, "refused"), 1);
    EXPECT_EQ(Deliver(receiver, kClick), (std::pair<int32_t, uintptr_t>(1, 42)));
    EXPECT_EQ(Deliver(receiver, kRefusal).first, 0);
    EXPECT_EQ(Named(receiver, kUnRegister, kClick, "Clicked"), 1);
    EXPECT_EQ(Named(receiver, kUnRegister, kClick, "clicked"), 0);
    EXPECT_EQ(Deliver(receiver, kClick), (std::pair<int32_t, uintptr_t>(0, 0)));
    EXPECT_EQ(stack.Depth(), 0);
}

// Each event publishes itself through the global "Event", which takes a load of the event
// module and a reference on its descriptor: both go back after the event, so that neither count
// grows however many events come.
TEST_F(ZReceiverBindings, EventsGiveBackWhatTheirGlobalTook) {
    TPtr<CWindow> window = new CWindow(app, TPtr<CRect>(), 0, "target");
    TPtr<CZReceiver> receiver = Make(window.Ptr());
    ASSERT_EQ(Named(receiver, kRegister, kClick, "clicked"), 1);
    ASSERT_EQ(Deliver(receiver, kClick).first, 1);
    TPtr<CModDesc> module = runtime->findMod("CEvent");
    ASSERT_TRUE(module);
    const int32_t loads = module->refs;
    const uint32_t references = module->RefCount();
    for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(Deliver(receiver, kClick).first, 1);
    EXPECT_EQ(module->refs, loads);
    EXPECT_EQ(module->RefCount(), references);
}

// A receiver works on after the cells that gave it its window and its runtime let them go: it
// holds them, and lets them go when it goes.
TEST_F(ZReceiverBindings, AReceiverHoldsItsWindowAndRuntime) {
    const uint32_t references = runtime->RefCount();
    TPtr<CZReceiver> receiver = Make(new CWindow(nullptr, TPtr<CRect>(), 0, "alone"));
    ASSERT_TRUE(receiver);
    EXPECT_EQ(runtime->RefCount(), references + 1);
    EXPECT_EQ(Named(receiver, kRegister, kRefusal, "refused"), 1);
    EXPECT_EQ(Deliver(receiver, kRefusal).first, 0);
    receiver = nullptr;
    EXPECT_EQ(runtime->RefCount(), references);
}

}  // namespace

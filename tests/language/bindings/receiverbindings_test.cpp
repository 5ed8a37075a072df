// The event, receiver, group and notification modules through scripts, run as a mode runs them:
// events made, read, posted and sent, the loop that takes them, and the procedures receivers
// bind to their codes.
#include <gtest/gtest.h>

#include <string>

#include "tests/language/windowtest.h"
#include "window/system/controls/checkbox.h"
#include "window/system/events/codes.h"
#include "window/system/windows/server.h"

namespace {

using zintratest::aWindowScript;

class ReceiverBindings : public zintratest::AppScriptTest {};

TEST_F(ReceiverBindings, EventsHoldTheirFields) {
    const aWindowScript scripts[] = {
        {"fields read back",
         "var e : CEvent := CEvent()\n"
         "e.SetWhat(33284)\ne.SetKey(65)\ne.SetTime(99)\ne.SetClicks(2)\ne.SetArg(-1)\n"
         "e.SetMods(512 + 4)\n"
         "out := '' + e.What + ' ' + e.Key + ' ' + e.Time + ' ' + e.Clicks + ' ' + e.GetArg + ' ' "
         "+ e.GetMods + ' ' + string(e.IsShift) + string(e.IsCtrl) + string(e.IsLeftButton) + "
         "string(e.IsRightButton) + string(e.IsMiddleButton) + ' ' + e.Ima",
         "33284 65 99 2 -1 516 TrueFalseTrueTrueFalse 127"},
        {"a left-button press is one without its modifier bit",
         "var e : CEvent := CEvent(nil, nil, 33284, nil, 0)\n"
         "out := string(e.IsLeftButton) + string(CEvent(nil, nil, 1, nil, 0).IsLeftButton)",
         "TrueFalse"},
        {"the place: 16-bit values sign-extended, and the event's own rectangle",
         "var e : CEvent := CEvent()\ne.SetWhere(65535, 7)\n"
         "out := '' + e.GetPlace.GetX + ' ' + e.GetPlace.GetY\n"
         "var p : CPoint := CPoint(0, 0)\ne.SetRect(1, 2, 30, 40)\ne.GetWhere(p)\n"
         "out := out + ' ' + p.GetX + p.GetY\ne.SetWhere(CPoint(5, 6))\ne.GetWhere(p)\n"
         "out := out + ' ' + p.GetX + p.GetY",
         "-1 7 12 56"},
        {"objects the script let go are held by the event",
         "var e : CEvent := CEvent(CReceiver(nil, true), CAtom(), 5, CPoint(3, 4), 0)\n"
         "out := '' + e.Receiver.Ima + ' ' + e.Sender.Ima + ' ' + e.Item.Ima\n"
         "e.SetItem(CAtom())\ne.SetSender(nil)\n"
         "out := out + ' ' + e.Item.Ima + ' ' + string(valid(e.Sender)) + ' ' + "
         "CEvent(e).Receiver.Ima",
         "156 2 86 2 False 156"},
        {"a receiver that is none is refused",
         "out := string(valid(CEvent(CAtom(), nil, 5, nil, 0))) + "
         "string(valid(CEvent(CAtom(), nil, 'Named', nil, 0))) + "
         "string(valid(CEvent(nil, nil, 'Named', nil, 0)))",
         "FalseFalseTrue"},
        {"a number replies, a text replies, and an empty text leaves the reply",
         "var e : CEvent := CEvent()\ne.SetReply(42)\nout := '' + e.GetArg + ' ' + e.GetMods\n"
         "e.SetReply('done')\ne.SetReply('')\nout := out + ' ' + e.GetArg + ' ' + e.GetMods\n"
         "e.SetArg(7)\nout := out + ' ' + e.GetArg + ' ' + e.GetMods",
         "42 1073741824 0 -2147483648 7 0"},
        {"the reply bits are the replies' own",
         "var e : CEvent := CEvent()\ne.SetMods(-1)\nout := '' + e.GetMods\n"
         "e.SetReply(3)\ne.SetMods(0)\nout := out + ' ' + e.GetMods",
         "1073741823 1073741824"},
        {"a window word is a window's handle or 0",
         "var e : CEvent := CEvent(CReceiver(nil, true), nil, 5, nil, 0)\n"
         "out := '' + e.Window\ne.SetWindow(12345)\nout := out + ' ' + e.Window",
         "0 0"},
    };
    RunAll(scripts, std::size(scripts));
}

// A procedure a receiver binds to a code runs when the loop delivers a script's post; Quit ends
// the loop the script runs, headless.
TEST_F(ReceiverBindings, APostedEventRunsTheProceduresBoundToItsCode) {
    MakeTarget();
    ASSERT_TRUE(
        RunWith("out := string(CEvent:Post(W, nil, 34058, nil, 1)) + "
                "string(CEvent(W, nil, 34058, CTreeNotify(), 2).Post) + string(CEvent:Quit) + ' '\n"
                "var e : CEvent := CEvent()\n"
                "while e.GetEvent do\n  var ran? := e.OnEvent\n  out := out + string(ran) + ' '\n"
                "endwhile\n"
                "out := out + e.What",
                kTarget))
        << errorText;
    EXPECT_EQ(Out(), "TrueTrueTrue ok True ok180 True 33026");
}

// The tree of receivers, and the application seen from it.
TEST_F(ReceiverBindings, ReceiversMakeATree) {
    const aWindowScript scripts[] = {
        {"a child under its parent",
         "var p : CReceiver := CReceiver(nil, true)\nvar c : CReceiver := CReceiver(p, false)\n"
         "out := string(p.IsChild(c)) + string(c.Parent = p) + string(valid(p.Parent)) + ' ' + "
         "p.Children.Number + ' ' + string(p.RemoveChild(nil)) + string(p.RemoveChild(c)) + "
         "string(p.IsChild(c)) + ' ' + c.Ima + string(c.Isa(156))",
         "TrueTrueFalse 1 FalseTrueFalse 156True"},
        {"the application it was made under, while there is one",
         "var r : CReceiver := CReceiver(nil, true)\n"
         "var a : CApplication := System.App : CApplication\n"
         "out := string(r.Application = CApplication:App) + string(a = r.Application) + ' ' + "
         "a.GetAppName",
         "TrueTrue Tolvane"},
        {"bindings on no receiver do nothing",
         "var r : CReceiver := CReceiver(nil, true)\nr.SetEventProc(nil, 34058, 'ok')\n"
         "r.SetEventProc(nil, 34058, 'Handler', 'ok')\nout := string(r.SetEventModule(''))",
         "False"},
        {"the application's focus is a window, itself or none",
         "var a : CApplication := CApplication:App\n"
         "out := string(valid(a.SetKeyFocus(CReceiver(nil, true)))) + string(valid(a.GetKeyFocus)) "
         "+ string(valid(a.SetMouseFocus(CEventGroup(nil)))) + string(valid(a.GetMouseFocus))\n"
         "a.SetKeyFocus(a)\nout := out + ' ' + string(a.GetKeyFocus.Id = a.Id)",
         "FalseFalseFalseFalse True"},
    };
    RunAll(scripts, std::size(scripts));
    // A receiver made under an application that went is given none.
    ASSERT_TRUE(runtime->SetGlobal("R", "CReceiver",
                                   reinterpret_cast<uintptr_t>(new CReceiver(nullptr, true))));
    app->TermInstance();
    app = nullptr;
    ASSERT_TRUE(RunWith("out := string(valid(R.Application))", "glb R : CReceiver\n")) << errorText;
    EXPECT_EQ(Out(), "False");
    runtime->ReleaseGlb("R");
    app = new CApplication;
}

// Objects the system object and the channel show scripts without counting them are cleared, or
// held, so that no script reaches one that is gone.
TEST_F(ReceiverBindings, WhatScriptsReachIsNeverGone) {
    TPtr<CWindow> window = new CWindow(app, TPtr<CRect>(), 0, "current");
    CEvent::Send(window, nullptr, WDE_ABOUT, nullptr, 0);
    ASSERT_TRUE(RunWith("out := string(valid(System.Window))")) << errorText;
    EXPECT_EQ(Out(), "True");
    app->RemoveChild(window);
    window = nullptr;
    ASSERT_TRUE(RunWith("out := string(valid(System.Window))")) << errorText;
    EXPECT_EQ(Out(), "False");

    // A server a script registers and lets go is held by its entry.
    ASSERT_TRUE(
        RunWith("out := string(CEvent:InitServer(CReceiver(nil, true), 1, 2)) + "
                "string(CEvent:InitServer(CAtom(), 1, 2)) + "
                "string(CEvent:InitServer(CApplication:App, 3, 4)) + ' ' + "
                "CApplication:App.GetServers.Number"))
        << errorText;
    EXPECT_EQ(Out(), "TrueFalseTrue 2");
    auto* entry = static_cast<CServerInfo*>(app->GetServers()->HeadRaw());
    EXPECT_EQ(entry->Server()->Ima(), iReceiver);
    EXPECT_EQ(entry->First(), 1u);
}

// The event a handler reads holds numbers: its window word is a window's handle or 0, never
// the address of the receiver the event was made for, and its argument word reads 0 where the
// system put an address, even one low enough to pass for a number.
TEST_F(ReceiverBindings, TheEventAHandlerReadsHoldsNoAddress) {
    tltest::WriteText(dir / "Reader.kiv",
                      "module Reader\nglb out$\nglb System : CSystem\n"
                      "proc read?\nvar e : CEventInfo := System.Event\n"
                      "out := out + e.Message + ',' + e.Arg + ' '\nreturn true\nendproc\n"
                      "endmodule\n");
    target = new CWindow(app, TPtr<CRect>(), 0, "target");
    ASSERT_TRUE(target->Open());
    ASSERT_TRUE(runtime->SetGlobal("W", "CReceiver", reinterpret_cast<uintptr_t>(target.Ptr())));
    ASSERT_TRUE(RunWith("W.SetEventModule('Reader')\nW.SetEventProc(W, 34058, 'read')", kTarget))
        << errorText;
    EXPECT_TRUE(CEvent::Send(target, nullptr, 34058, nullptr, 7));
    TPtr<CEvent> addressed = new CEvent(target, nullptr, 34058, nullptr, 0);
    addressed->SetArgAddress(reinterpret_cast<const void*>(uintptr_t(0x1234)));
    EXPECT_TRUE(CEvent::Send(addressed));
    TPtr<CEvent> windowed = new CEvent(target, nullptr, 34058, nullptr, 0x1234);
    windowed->SetWindow(target->GetWindowPtr());
    EXPECT_TRUE(CEvent::Send(windowed));
    EXPECT_EQ(Out(), "0,7 0,0 " + std::to_string(target->GetWindowPtr()) + ",4660 ");
}

// A group hands an event to each subscriber once, also when it is among them.
TEST_F(ReceiverBindings, AnEventGroupHandsOnToItsSubscribers) {
    MakeTarget();
    ASSERT_TRUE(
        RunWith("var g : CEventGroup := CEventGroup(nil)\n"
                "out := string(g.Subscribe(W)) + string(g.Subscribe(W)) + string(g.Subscribe(g)) "
                "+ ' '\n"
                "var sent? := CEvent:Send(g, nil, 34058, nil, 0)\n"
                "out := out + string(sent) + ' '\n"
                "out := out + string(g.UnSubscribe(g)) + string(g.UnSubscribe(W)) + "
                "string(g.OnEvent(CEvent(g, nil, 34058, nil, 0))) + ' ' + "
                "CSubscriber(W).Ima",
                kTarget))
        << errorText;
    EXPECT_EQ(Out(), "TrueFalseTrue ok True TrueTrueFalse 165");
}

// A script's notification holds numbers: a window that takes a payload's word for a text
// never reads one of them.
TEST_F(ReceiverBindings, NotificationsOfScriptsHoldNumbers) {
    MakeTarget();
    new CCheckBox(target, TPtr<CRect>(), 0, "linked", "link");
    const aWindowScript scripts[] = {
        {"payloads of each kind",
         "var n : CNotify := CNotify(W, CPoint(1, 2), 12345, 0, 7)\n"
         "var k : CKeyDownNotify := CKeyDownNotify(W, nil, 65, 512, 12345)\n"
         "var t : CTreeNotify := CTreeNotify(W, nil, CTree(), nil, 12345)\n"
         "t.Assign(nil)\nt.Assign(CTreeNotify())\nn.Assign(nil)\nn.Assign(k)\n"
         "out := '' + n.Ima + ' ' + k.Ima + ' ' + t.Ima + ' ' + CNotify().Ima",
         "152 144 180 152"},
        {"a number is no link name",
         "out := string(CEvent:Send(W, nil, 33834, CNotify(W, nil, 12345, 0, 0), 0)) + "
         "string(CEvent:Send(W, nil, 33837, CNotify(W, nil, 1, 12345, 0), 0))",
         "FalseFalse"},
    };
    RunAll(scripts, std::size(scripts), kTarget);
}

}  // namespace

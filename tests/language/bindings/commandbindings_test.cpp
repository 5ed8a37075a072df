// The sound, command, timer and heartbeat modules through scripts, run as a mode runs them:
// timers fire on a clock the test moves, the heartbeat calls back the items nobody touched.
#include <gtest/gtest.h>

#include <string>

#include "tests/language/windowtest.h"

namespace {

using zintratest::aWindowScript;

class CommandBindings : public zintratest::AppScriptTest {};

TEST_F(CommandBindings, CommandsAndTheirNames) {
    const aWindowScript scripts[] = {
        {"names translated to codes, ignoring case and blanks",
         "out := '' + CCommand:Translate(' copy ') + ' ' + CCommand:Translate('FileSaveAs') + ' ' "
         "+ CCommand:Translate('no such command') + ' ' + CCommand:Translate('')",
         "33348 33317 0 0"},
        {"an empty command has no receiver, code 0 and is enabled",
         "var c : CCommand := CCommand()\n"
         "out := string(valid(c.GetReceiver)) + ' ' + c.GetCommand + ' ' + c.GetArg + ' ' + "
         "c.GetEnable + string(c.IsEnabled) + ' ' + c.Ima",
         "False 0 0 1True 119"},
        {"the receiver a script gives is held",
         "var c : CCommand := CCommand(CReceiver(nil, true), 5, -1, 3)\n"
         "var copy : CCommand := CCommand(c)\nc.SetReceiver(CReceiver(nil, false))\n"
         "out := '' + c.GetReceiver.Ima + ' ' + copy.GetReceiver.Ima + ' ' + copy.GetArg + ' ' + "
         "copy.GetEnable + string(copy.IsEnabled) + ' ' + string(valid(CCommand(nil)))",
         "156 156 -1 3False False"},
        {"setters through the command's own class",
         "var c : CCommand := CTimer(nil, 5, 0, 0, 1, 0, 2)\n"
         "c.SetCommand(9)\nc.SetArg(8)\nc.SetEnable(1)\n"
         "out := '' + c.GetCommand + c.GetArg + c.GetEnable + ' ' + c.Ima",
         "981 173"},
    };
    RunAll(scripts, std::size(scripts));
}

// A timer in the system's list fires when the clock reaches it; the loop delivers its command.
TEST_F(CommandBindings, ATimerFiresOnTheClock) {
    MakeTarget();
    const char* globals = "glb W : CReceiver\nglb t : CTimer\n";
    // What the timers fired, delivered: the script's procedure appends "ok" for each.
    const std::string deliver =
        "var fired? := System.Timers.PostTicks\nout := string(fired) + ' '\n"
        "if fired then\n  var e : CEvent := CEvent()\n  var got? := e.GetEvent\n"
        "  var ran? := e.OnEvent\n  out := out + e.GetArg + ' '\nendif\n";
    const struct {
        int64_t advance;
        std::string body;
        const char* out;
    } steps[] = {
        {0,
         "t := CTimer(W, 34058, 30, 5)\n"
         "out := '' + System.Timers.InsertTimer(t).GetInterval + ' ' + t.GetRepeat + ' ' + "
         "string(valid(System.Timers.InsertTimer(t))) + string(System.Timers.PostTicks)",
         "30 -1 FalseFalse"},
        {30, deliver, "True ok 5 "},
        // A new interval counts from the next firing.
        {0, "t.SetInterval(100)\n" + deliver, "False "},
        {30, deliver, "True ok 5 "},
        {40, deliver, "False "},
        // Restart leaves a disabled timer alone; enabling it starts a new interval.
        {0, "t.SetEnable(2)\nt.Restart\nt.SetEnable(1)\n" + deliver, "False "},
        {60, deliver, "False "},
        {40, deliver, "True ok 5 "},
        {0,
         "out := string(System.Timers.RemoveTimer(t, false)) + "
         "string(System.Timers.RemoveTimer(t, false))",
         "TrueFalse"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.body);
        clock.Advance(step.advance);
        ASSERT_TRUE(RunWith(step.body, globals)) << errorText;
        EXPECT_EQ(Out(), step.out);
    }
    runtime->ReleaseGlb("T");
}

// A timer counts down and then posts its final code; one without a receiver posts nothing.
TEST_F(CommandBindings, ACountedTimerAndATimerWithoutReceiver) {
    const aWindowScript scripts[] = {
        {"a count of one, then the final code",
         "var l : CTimers := CTimers()\n"
         "var t : CTimer := CTimer(CReceiver(nil, true), 7, 8, 0, 1, 0, 1)\n"
         "out := '' + l.InsertTimer(t).GetRepeat + string(l.PostTicks) + string(l.PostTicks) + "
         "string(l.PostTicks) + ' ' + string(t.IsEnabled) + ' '\n"
         "var e : CEvent := CEvent()\nvar got? := e.GetEvent\nout := out + e.What\n"
         "got := e.GetEvent\nout := out + ' ' + e.What",
         "1TrueTrueFalse False 7 8"},
        {"no receiver",
         "var l : CTimers := CTimers()\n"
         "var t : CTimer := l.InsertTimer(CTimer(nil, 7, 0, 0))\n"
         "out := string(t.PostTick) + string(l.PostTicks) + ' ' + l.Number",
         "TrueTrue 1"},
    };
    RunAll(scripts, std::size(scripts));
    EXPECT_FALSE(CEvent::Pending());
}

// An item nobody touched within its beats calls back its object; one beat only, it goes.
TEST_F(CommandBindings, TheHeartbeatCallsBackUntouchedItems) {
    const aWindowScript scripts[] = {
        {"items touched and untouched",
         "var h : CHartbeat := CHartbeat(nil)\n"
         "out := string(h.Insert('a', CAtom(), 0, 1, 2)) + string(h.Insert('b', CPoint(1, 1), 0, "
         "1, 2)) + string(h.Insert('a', CAtom(), 0, 1, 2)) + string(h.Insert('', CAtom(), 0, 1, "
         "2)) + string(h.Insert('c', nil, 0, 1, 2)) + ' '\n"
         "var tick : CEvent := CEvent(h, nil, 1, nil, 0)\n"
         "out := out + string(h.OnEvent(tick)) + string(h.Touch('b')) + string(h.OnEvent(tick)) "
         "+ ' ' + string(valid(h.Find('a'))) + h.Find('b').Ima + string(h.Touch('a')) + "
         "string(h.OnEvent(CEvent(h, nil, 2, nil, 0))) + string(h.OnEvent(nil)) + ' ' + "
         "string(h.Remove('b')) + string(h.Remove('b')) + string(valid(h.Find('b')))",
         "TrueTrueFalseFalseFalse TrueTrueTrue False86FalseFalseFalse TrueFalseFalse"},
    };
    RunAll(scripts, std::size(scripts));
}

// The heartbeat's own timer beats every two seconds of the clock.
TEST_F(CommandBindings, TheHeartbeatBeatsOnTheClock) {
    const char* globals = "glb h : CHartbeat\n";
    ASSERT_TRUE(
        RunWith("h := CHartbeat(System.Timers)\n"
                "out := string(h.Insert('once', CAtom(), 0, 1, 1))",
                globals))
        << errorText;
    clock.Advance(2000);
    ASSERT_TRUE(
        RunWith("var fired? := System.Timers.PostTicks\n"
                "var e : CEvent := CEvent()\nvar got? := e.GetEvent\n"
                "out := string(fired) + string(e.OnEvent) + string(valid(h.Find('once')))",
                globals))
        << errorText;
    EXPECT_EQ(Out(), "TrueTrueFalse");
    runtime->ReleaseGlb("H");
}

// Without a sound device the player is quiet: a request fails and nothing plays.
TEST_F(CommandBindings, TheSoundPlayerWithoutADevice) {
    ASSERT_TRUE(
        RunWith("var s : CSound := CSound()\n"
                "out := string(s.PlaySoundA(nil, 'DIR/none.wav', '', 0, 2, 0, 0)) + "
                "string(s.SoundPlaying) + string(s.Pause) + string(s.Resume) + ' ' + "
                "string(s.Error <> 0) + ' ' + s.Ima\n"
                "s.StopSound(true)\ns.FlushSound\ns.SoundEnded(1)\ns.Idle\n"
                "out := out + string(CSound:CanPlaySound = CSound:CanPlaySound)"))
        << errorText;
    EXPECT_EQ(Out(), "FalseFalseFalseFalse True 162True");
}

}  // namespace

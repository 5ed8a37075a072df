// The system and application modules through scripts, as the modes register them: the system
// object under the global "System", the application reached through it.
#include <gtest/gtest.h>

#include <string>

#include "base/core/console.h"
#include "base/core/strlist.h"
#include "tests/language/windowtest.h"
#include "tests/support/pty.h"
#include "window/system/windows/app.h"

namespace {

using zintratest::aWindowScript;

// Lets scripts set and read the system object and the application, and compares the text they
// gather in out with the text expected. Rows of plain script and answer go through RunAll; tests
// that also need the C++ side call RunWith and look at the same objects directly. What a script
// sets stays on those objects, so the order of rows and steps matters. The console test runs in a
// child process with a terminal of its own.
class SystemBindings : public zintratest::WindowScriptTest {};

TEST_F(SystemBindings, PropertiesBeforeAndAfterTheyAreSet) {
    // The row of defaults comes first because later rows set some of the same properties. Its tail
    // "000 6FalseTrue" is the server port and both margins at 0, WheelScroll 6, Debug off and
    // DoEvents on. In the last row 'Title' is inserted after the list was handed over and still
    // shows, so the system keeps the list itself and not a copy.
    const aWindowScript scripts[] = {
        {"texts are empty and objects nil before anything is set",
         "out := '[' + System.BookName + System.Domain + System.UserName + System.ListenURL + "
         "System.Parameter + System.XULPath + ']' + string(valid(System.Book)) + "
         "string(valid(System.Comm)) + string(valid(System.Args)) + string(valid(System.Session)) "
         "+ string(valid(System.CommHeaders)) + string(valid(System.Preferences)) + ' ' + "
         "string(valid(System.App)) + string(valid(System.Window)) + string(valid(System.Topic)) "
         "+ string(valid(System.Notify)) + ' ' + System.ServerPort + System.LeftMargin + "
         "System.RightMargin + ' ' + System.WheelScroll + string(System.Debug) + "
         "string(System.DoEvents)",
         "[]FalseFalseFalseFalseFalseFalse FalseFalseFalseFalse 000 6FalseTrue"},
        {"a margin set from -1 reads back as -1",
         "System.LeftMargin(-1)\nSystem.RightMargin(25)\n"
         "out := '' + System.LeftMargin + ' ' + System.RightMargin",
         "-1 25"},
        {"texts and scalars read back",
         "System.Domain('example.org')\nSystem.XULPath('forms')\nSystem.TemplatePath('')\n"
         "System.WheelScroll(3)\nSystem.Debug(true)\nSystem.DoEvents(false)\n"
         "out := System.Domain + ' ' + System.XULPath + ' [' + System.TemplatePath + '] ' + "
         "System.WheelScroll + string(System.Debug) + string(System.DoEvents)",
         "example.org forms [] 3TrueFalse"},
        {"the manifest template is the list given",
         "var l : CStrList := CStrList()\nl.StrInsert('Name', 3)\nSystem.ManifestTemplate(l)\n"
         "l.StrInsert('Title', 3)\nout := System.ManifestTemplate.ToString",
         "Name\nTitle"},
    };
    RunAll(scripts, std::size(scripts));
}

// Every text property reads in a script as its getter answers it, copied once straight into
// the script's text: empty, short, long, and with bytes past ASCII alike. The book and language
// folders keep the scratch folder, where the scripts are found.
TEST_F(SystemBindings, TextPropertiesReadAsTheirGettersAnswer) {
    using Setter = void (CSystem::*)(const char*);
    using Getter = std::string (CSystem::*)() const;
    // Setter and getter share one name, so &CSystem::BookName alone is ambiguous; the types of the
    // fields set and get choose the overload.
    const struct {
        const char* name;
        Setter set;
        Getter get;
        // The Domain text is written as two literals because a hex escape takes in every hex digit
        // that follows: in one piece, the c of "cher" would become part of \xbc.
        const char* text;  // null: left as it is
    } properties[] = {
        {"BookName", &CSystem::BookName, &CSystem::BookName,
         "/books/library/shelf-seven/the-book-of-names.tov"},
        {"BookPath", &CSystem::BookPath, &CSystem::BookPath, nullptr},
        {"CachePath", &CSystem::CachePath, &CSystem::CachePath, "cache"},
        {"CurrentPath", &CSystem::CurrentPath, &CSystem::CurrentPath, ""},
        {"Domain", &CSystem::Domain, &CSystem::Domain, "b\xc3\xbc" "cher.example"},
        {"ExecPath", &CSystem::ExecPath, &CSystem::ExecPath, "/opt/tolvane/bin"},
        {"KivsPath", &CSystem::KivsPath, &CSystem::KivsPath, nullptr},
        {"ImagesPath", &CSystem::ImagesPath, &CSystem::ImagesPath, "images"},
        {"ListenURL", &CSystem::ListenURL, &CSystem::ListenURL, "http://127.0.0.1:8080/"},
        {"ListenPort", &CSystem::ListenPort, &CSystem::ListenPort, "8080"},
        {"ServerIP", &CSystem::ServerIP, &CSystem::ServerIP, "127.0.0.1"},
        {"TemplatePath", &CSystem::TemplatePath, &CSystem::TemplatePath,
         "templates/a-folder-name-longer-than-any-short-text-kept-inline"},
        {"UserKeys", &CSystem::UserKeys, &CSystem::UserKeys, "k"},
        {"UserName", &CSystem::UserName, &CSystem::UserName, "\xff\xfe"},
        {"XULPath", &CSystem::XULPath, &CSystem::XULPath, "forms"},
    };
    CSystem& object = *CSystem::GetInstance();
    // One script reads all the properties. After the first row it is: out := '' + System.BookName
    // + '|'. The bar closes each text, so an empty one still shows its place.
    std::string body = "out := ''";
    std::string expected;
    for (const auto& property : properties) {
        // Tests the pointer and not the length: the empty text of CurrentPath is set, while the
        // null rows keep the folders the fixture gave.
        if (property.text) (object.*property.set)(property.text);
        body += std::string(" + System.") + property.name + " + '|'";
        // Taken from the getter rather than from the text, which also covers the null rows. It is
        // read before the later setters run and the script reads after all of them, so a setter
        // that disturbed an earlier property would show as a difference.
        expected += (object.*property.get)() + "|";
    }
    ASSERT_TRUE(RunWith(body)) << errorText;
    EXPECT_EQ(Out(), expected);
}

TEST_F(SystemBindings, TheWindowSystemHelpers) {
    // SetAppCursor answers the kind it set, or 0 when it refuses: 9 gives 0 and the kind read next
    // is still 2, hence "02". Putting an empty list on the clipboard answers True but leaves the
    // two lines there; only ClearClipboard brings the count to 0. Each read fills a new list, so
    // the count belongs to that read alone.
    const aWindowScript scripts[] = {
        {"the screen is at least 640 by 480",
         "out := string(System.ScreenWide >= 640) + string(System.ScreenHigh >= 480)", "TrueTrue"},
        {"a cursor kind out of range is refused and the kind stays",
         "out := '' + System.SetAppCursor(2) + System.GetAppCursor + ' ' + System.SetAppCursor(9) "
         "+ "
         "System.GetAppCursor + ' ' + System.SetAppCursor(1)",
         "22 02 1"},
        {"lines go to the clipboard and come back",
         "var l : CStrList := CStrList()\nl.StrInsert('one', 3)\nl.StrInsert('two', 3)\n"
         "out := string(System.PutClipboard(l)) + string(System.ClipboardEmpty)\n"
         "var got : CStrList := CStrList()\nSystem.GetClipboard(got)\n"
         "out := out + ' ' + got.ToString + ' ' + string(System.PutClipboard(CStrList()))\n"
         "got := CStrList()\nSystem.GetClipboard(got)\nout := out + ' ' + got.Number\n"
         "System.ClearClipboard\ngot := CStrList()\nSystem.GetClipboard(got)\n"
         "out := out + string(System.ClipboardEmpty) + got.Number",
         "TrueFalse one\ntwo True 2True0"},
        {"a beep is quiet without a device", "System.Beep(0)\nSystem.InitAppCursor", ""},
        {"DOM events are made by name in either case, and only the known ones",
         "out := string(valid(System.NewEvent('MouseEvent'))) + "
         "string(valid(System.NewEvent('mouseevent'))) + System.NewEvent('MOUSEEVENT').Ima + ' ' + "
         "string(valid(System.NewEvent('CustomEvent'))) + string(valid(System.NewEvent('')))",
         "TrueTrue108 FalseFalse"},
        {"each new file is one of its own, not open",
         "var a : CFile := System.NewFile('DIR/x.txt')\nvar b : CFile := "
         "System.NewFile('DIR/x.txt')\n"
         "out := string(a = b) + string(a.IsOpen)",
         "FalseFalse"},
    };
    RunAll(scripts, std::size(scripts));
}

// The mode makes the application; scripts find it, and make none beside it.
TEST_F(SystemBindings, TheApplicationIsTheModes) {
    // Has to run before the application is made, as it checks that scripts then find none.
    ASSERT_TRUE(RunWith("out := string(valid(CApplication:App))")) << errorText;
    EXPECT_EQ(Out(), "False");
    TPtr<CApplication> app = new CApplication;
    // Setting an empty name keeps 'Books', and constructing a second application gives an object
    // that is not valid. SetIdle answers the state before the call: False when switched on, then
    // True when switched off.
    const aWindowScript scripts[] = {
        {"the mode's application",
         "var a : CApplication := CApplication:App\n"
         "a.SetAppName('Books')\na.SetAppName('')\n"
         "out := a.GetAppName + ' ' + a.GetClientSrvMsg + '|' + a.Ima + string(a.IsDragging) + "
         "string(valid(CApplication()))",
         "Books |105FalseFalse"},
        {"its flags and numbers",
         "var a : CApplication := CApplication:App\n"
         "a.SetDebug(true)\na.SetInstance(-2147483648)\na.SetCmdShow(5)\n"
         "out := string(a.GetDebug) + string(a.SetIdle(true)) + string(a.SetIdle(false))",
         "TrueFalseTrue"},
        {"an object that is none of its windows",
         "out := string(CApplication:App.myWindow(CAtom())) + "
         "string(CApplication:App.myWindow(nil))",
         "FalseFalse"},
    };
    RunAll(scripts, std::size(scripts));
    // The script's -2147483648 has the bits 0x80000000. Extended by sign, it would read
    // 0xFFFFFFFF80000000 in a 64-bit word.
    EXPECT_EQ(app->GetInstance(), uintptr_t(0x80000000u)) << "a 32-bit word, zero-extended";
    EXPECT_EQ(app->GetCmdShow(), 5);
    EXPECT_STREQ(app->GetAppName(), "Books");
}

// The script's text reaches the console as it stands: directives in it are no directives.
TEST_F(SystemBindings, ConWriteWritesTheTextAsItStands) {
    // The body runs in the child, where a failed expectation would not reach this process, so each
    // failing step returns its own number and Finish brings it back.
    tltest::PtyChild child([&] {
        if (!CConsole::CreateInstance()) return 1;
        TPtr<CApplication> app = new CApplication;
        // Read as a format, %s and %n would ask for arguments that were not passed, and the text
        // on the terminal would differ.
        if (!RunWith("CApplication:App.ConWrite('%s%n at 100%|')")) return 2;
        // The application is let go before the console is deleted, the reverse of the order in
        // which they were made.
        app = nullptr;
        CConsole::DeleteInstance();
        return 0;
    });
    ASSERT_TRUE(child.Started());
    // Waits for the text before asking for the exit status, so a failure can show what the
    // terminal held.
    ASSERT_TRUE(child.WaitFor("%s%n at 100%|")) << child.Shown();
    EXPECT_EQ(child.Finish(), 0) << child.Shown();
}

}  // namespace

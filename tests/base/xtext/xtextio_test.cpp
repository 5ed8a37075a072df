/*
 * Drives the commands that reach outside the interpreter with short scripts: reading files and
 * HTTP pages into variables, writing output and variables to files or the screen, and starting
 * programs. The tests prepare files, a local server or a shell script, run the commands, then
 * compare the output, the failure text, the variables and what reached the disk or the server. The
 * variable table lives through the runs of one test, so later scripts and checks rely on what
 * earlier ones stored, and the order of the cases matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/syslog.h"
#include "base/dom/document.h"
#include "tests/base/xtext/commandtest.h"
#include "tests/support/httpserver.h"

namespace {

using tltest::HttpServer;
using tltest::ReadText;
using tltest::WriteText;
using xtexttest::CommandTest;

// The output is compared for failing runs too: text written before the failing command still
// counts, as in the unwritable file case, which expects both "line" and a failure.
struct IoCase {
    const char* name;
    const char* script;
    const char* output;
    const char* failure;  // null: the run succeeds
};

class InputTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        std::filesystem::create_directories(Path("one"));
        std::filesystem::create_directories(Path("two"));
        WriteText(Path("two/notes.txt"), "second\n");
        // Both folders hold a notes.txt. The path that RunHere sets names one before two, so a
        // script that gets "first line" and not "second" shows that the first folder with the file
        // wins.
        WriteText(Path("one/notes.txt"),
                  "first line\r\n$#INCLUDE (two/notes.txt)\r\n$?secret$$\r\n");
        // The p and br tags stay open and the outer tag is in capitals, so this is not well-formed
        // XML. The query /html/body/p can match only once the cleaning has closed the tags and put
        // their names in small letters.
        WriteText(Path("two/page.html"), "<HTML><body><p>Hi<br>there</body></HTML>");
        WriteText(Path("two/data.xml"), "  <list><item n='1'/></list>");
        WriteText(Path("two/broken.xml"), "<list>\n<item>\n</list>");
        WriteText(Path("empty.txt"), "");
    }
    // A run sets "tagsPath" from the environment: the script sets its own.
    xtexttest::Outcome RunHere(const std::string& script) {
        // Defined so that an expansion of the file's own $?secret$$ would show up in the output.
        vars->Variable("secret", "must not appear");
        return Run("$#SET tagsPath(" + Path("one") + ";" + Path("two") + ")\n" + script);
    }
};

TEST_F(InputTest, FilesComeInAsTextOrDocuments) {
    // clang-format off
    const IoCase cases[] = {
        // Data is data: the include line and the expression stay as the file has them.
        {"text along the path", "$#INPUT t(notes.txt)\n$?t$$",
         "first line\n$#INCLUDE (two/notes.txt)\n$?secret$$\n", nullptr},
        {"html cleaned into a document", "$#INPUT p(page.html)\n$#PUSH contextNode($?p$$)\n$!string(/html/body/p)$$",
         "Hithere\n", nullptr},
        {"xml as a document", "$#INPUT d(data.xml)\n$#PUSH contextNode($?d$$)\n$!/list/item/@n$$", "1\n", nullptr},
        {"an empty file", "$#INPUT e(empty.txt)\n[$?e$$]", "[]\n", nullptr},
        // A file on no folder of the path is empty text: templates read optional files so.
        {"a missing file", "$#SET t(old)\n$#INPUT t(nowhere.txt)\n[$?t$$]", "[]\n", nullptr},
        {"a missing file as bytes", "$#INPUTB t(nowhere.txt)\n[$?t$$]", "[]\n", nullptr},
        {"inputp of a missing file", "$#SET r(posted)\n$#INPUTP r(nowhere.txt)\n[$?r$$]", "[]\n", nullptr},
        {"an empty file name", "$#INPUT t()\n[$?t$$]", "[]\n", nullptr},
        {"an empty name", "$#INPUT (notes.txt)", "", "Invalid variable name in Input command"},
        {"a parse error", "$#INPUT d(broken.xml)", "",
         "Input: Failed to load document <mismatched tag> into the DOM.\nError at line 3"},
        {"inputp of an undefined variable", "$#INPUTP nobody(notes.txt)", "",
         "Undefined variable in InputP command"},
        {"in a false branch", "$#IF (no)\n$#INPUT t(nowhere.txt)\n$#INPUTP nobody(x)\n$#END\ndone", "done\n", nullptr},
    };
    // clang-format on
    for (const IoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Variables outlive a case. The missing file case first sets t to "old", so its empty
        // brackets show that INPUT overwrites the variable rather than leaving it alone.
        const xtexttest::Outcome outcome = RunHere(c.script);
        EXPECT_EQ(outcome.failure, c.failure ? c.failure : "");
        EXPECT_EQ(outcome.output, c.output);
    }
    // An earlier case put the document of data.xml into d, and the broken file was the last input
    // to name it, so the old document is replaced and not kept.
    EXPECT_EQ(Text("d"), "") << "a failed parse leaves empty text";
    // INPUTB keeps the bytes as they stand; an absolute name needs no path.
    ASSERT_TRUE(RunHere("$#INPUTB b(" + Path("one/notes.txt") + ")").ok) << xtext->FailureText();
    // The carriage returns are still here, while INPUT gave the same file with bare line feeds in
    // the first case above.
    EXPECT_EQ(Text("b"), "first line\r\n$#INCLUDE (two/notes.txt)\r\n$?secret$$\r\n");
}

TEST_F(InputTest, AFileOffThePathIsLogged) {
    auto log = std::make_unique<SysLog>(Path("system.log").c_str(), "");
    ASSERT_TRUE(log->Create());
    CArgs::SetFArg('Y');  // lines go to the file,
    CArgs::SetFArg('Z');  // each at once
    // A file that is not found does not fail the run: the variable becomes empty, and the log line
    // tells a mistyped name from an empty file.
    const xtexttest::Outcome outcome = RunHere("$#INPUT t(nowhere.txt)");
    // The log object is destroyed before its file is read back below.
    log.reset();
    CArgs::ClrFArg('Y');
    EXPECT_TRUE(outcome.ok) << outcome.failure;
    const std::string logged = ReadText(Path("system.log"));
    EXPECT_NE(logged.find("XText: load file <nowhere.txt> not found along the include path"),
              std::string::npos)
        << logged;
}

TEST_F(InputTest, PagesComeFromAnHttpServer) {
    HttpServer server({{HttpServer::Ok("text/html", "<html><body><p>served</p></body></html>")},
                       {HttpServer::Ok("text/plain", "posted fine")},
                       {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"}});
    const std::string page = server.Url("/page.html");
    // The scheme is in capitals, so the command has to recognise an address whatever the case of
    // its scheme.
    const std::string post = "HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/post";
    // The value brings its own line end. It goes after the standard headers, and the blank line
    // that closes the head follows it, as requests[0] shows.
    vars->Variable("HTTPHeaders", "X-Token: abc\r\n");
    ASSERT_TRUE(RunHere("$#INPUT p(" + page + ")").ok) << xtext->FailureText();
    TPtr<CVar> p = vars->Variable("p");
    // The page arrives as text/html and becomes a document, so its text below starts with an XML
    // declaration that the server never sent.
    ASSERT_TRUE(p->Itsa(iDocument));
    EXPECT_EQ(Text("p"), "<?xml version=\"1.0\"?>\n<html><body><p>served</p></body></html>");

    // INPUTP uses one variable both ways: its value goes out as the request body, and the answer
    // then replaces it.
    vars->Variable("reply", "a=1&b=2");
    ASSERT_TRUE(RunHere("$#INPUTP reply(" + post + ")").ok) << xtext->FailureText();
    EXPECT_EQ(Text("reply"), "posted fine");

    EXPECT_EQ(RunHere("$#INPUT q(" + page + ")").failure, "HTTP Get request failed for " + page);
    vars->Variable("reply", "x");
    // The word Put in the message belongs to InputP, whose request goes out with the method POST,
    // as requests[1] shows.
    EXPECT_EQ(RunHere("$#INPUTP reply(" + page + ")").failure,
              "HTTP Put request failed for " + page);

    const std::vector<std::string> requests = server.Requests();
    // An assertion and not an expectation, because the elements are indexed below.
    ASSERT_EQ(requests.size(), 4u);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
    EXPECT_EQ(requests[0],
              "GET /page.html HTTP/1.1\r\nUser-Agent: Mozilla/4.0\r\n" + host +
                  "Connection: close\r\nAccept-Encoding: identity\r\nX-Token: abc\r\n\r\n");
    // Content-Length is 7, the bytes of a=1&b=2, and stands before the headers taken from the
    // variable.
    EXPECT_EQ(requests[1], "POST /post HTTP/1.1\r\nUser-Agent: Mozilla/4.0\r\n" + host +
                               "Connection: close\r\nAccept-Encoding: identity\r\n"
                               "Content-Length: 7\r\nX-Token: abc\r\n\r\na=1&b=2");

    // A header value that would end the line is refused before anything is sent.
    vars->Variable("HTTPHeaders", "X-A: 1\r\nX-B: 2");
    EXPECT_EQ(RunHere("$#INPUT p(" + page + ")").failure, "HTTP Get request failed for " + page);
    // The failure text is the same as for the 404 answer above, so only the unchanged count shows
    // that no request went out.
    EXPECT_EQ(server.Requests().size(), 4u);
}

// OUT without a variable moves the output gathered so far into the file: "before" lands in
// result.txt and only "after" remains as output. OUT starts a file and OUTA adds to it, so the
// second case needs the first to have run. When the file cannot be opened, the gathered output
// stays where it was. The unwritable file case for a value uses the n that the node case stored;
// without it the command would fail on the unknown variable.
TEST_F(CommandTest, OutWritesLinesAndVariables) {
    vars->Variable("text", "one\ntwo");
    vars->Variable("number", 42);
    // clang-format off
    const IoCase cases[] = {
        {"out", "before\n$#OUT (result.txt)\nafter", "after\n", nullptr},
        {"outa", "more\n$#OUTA (result.txt)\nend", "end\n", nullptr},
        {"a text", "$#OUT text(text.txt)\n$#OUTA number(text.txt)", "", nullptr},
        {"a document", "$#SETXML d(<a><b/></a>)\n$#OUTA d(doc.xml)", "", nullptr},
        {"a node", "$#SETXML d(<a>in</a>)\n$#PUSH contextNode($?d$$)\n$#SET n($!/a{1}$$)\n$#OUT n(node.txt)", "", nullptr},
        {"an unknown variable", "$#OUT nobody(x.txt)", "", "Variable for <nobody> not found"},
        {"an unwritable file", "line\n$#OUT (no/such/folder/x.txt)", "line\n",
         "Could not open no/such/folder/x.txt for output."},
        {"an unwritable file for a value", "$#OUT n(no/such/folder/x.txt)", "",
         "Could not open no/such/folder/x.txt for output."},
        {"in a false branch", "$#IF (0)\n$#OUT (never.txt)\n$#OUT nobody(x)\n$#END", "", nullptr},
    };
    // clang-format on
    for (const IoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const xtexttest::Outcome outcome = Run(c.script);
        EXPECT_EQ(outcome.failure, c.failure ? c.failure : "");
        EXPECT_EQ(outcome.output, c.output);
    }
    // Drops carriage returns so that the comparisons hold for either kind of line end.
    auto lines = [](std::string text) {
        std::erase(text, '\r');
        return text;
    };
    EXPECT_EQ(lines(ReadText("result.txt")), "before\nmore\n");
    // Each text value gets a line end after it, so 42 starts on its own line; the document and the
    // node below are written without one.
    EXPECT_EQ(lines(ReadText("text.txt")), "one\ntwo\n42\n");
    EXPECT_EQ(lines(ReadText("doc.xml")), "<?xml version=\"1.0\"?>\n<a><b/></a>");
    EXPECT_EQ(ReadText("node.txt"), "<a>in</a>");
    EXPECT_FALSE(std::filesystem::exists("never.txt"));

    // The capture has to start before the run. An empty file name sends the gathered output to
    // standard output.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Run("to the screen\n$#OUT ()").ok);
    EXPECT_EQ(lines(testing::internal::GetCapturedStdout()), "to the screen\n");
}

// A program that writes its arguments, one per line in brackets, to the file named by the
// first followed by ".args", and ends with the exit code 7.
class ProgramTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // The blank in the name makes every command line below prove that the program's path stays
        // in one piece.
        program_ = Path("show args.sh");
        // The arguments go to a .part file that is renamed when complete, so once Await sees the
        // .args file its content is whole.
        WriteText(program_,
                  "#!/bin/sh\nout=$1; shift\n"
                  "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out.part\"\n"
                  "mv \"$out.part\" \"$out.args\"\nexit 7\n");
        chmod(program_.c_str(), 0755);
        vars->Variable("program", program_.c_str());
        vars->Variable("blanks", "a value with \"quotes\" and blanks");
    }
    // Waits for a file that a program started without waiting writes.
    static std::string Await(const std::string& path) {
        // Bounds the wait to ten seconds, so that a program that never writes its file cannot hang
        // the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return ReadText(path);
    }
    std::string program_;
};

TEST_F(ProgramTest, ExecRunsAnArgumentVector) {
    ASSERT_TRUE(Run("$#EXEC 1(\"$?program$$\" out1 \"a b\" say\\\"hi\\\" $?blanks$$ ';' *)").ok)
        << xtext->FailureText();
    EXPECT_EQ(Text("error"), "7");
    // No shell reads the line: the single quotes around the semicolon and the star arrive as plain
    // characters, and the blanks and quotes inside an expanded value do not split it. The missing
    // out1 was shifted away as the file name.
    EXPECT_EQ(ReadText("out1.args"),
              "[a b]\n[say\"hi\"]\n[a value with \"quotes\" and blanks]\n[';']\n[*]\n");

    vars->Variable("error", "untouched");
    // The path is not quoted here although it holds a blank, so an expanded value stays one
    // argument by itself.
    ASSERT_TRUE(Run("$#EXEC 0($?program$$ out2 x)").ok) << xtext->FailureText();
    EXPECT_EQ(Await("out2.args"), "[x]\n");
    EXPECT_EQ(Text("error"), "untouched") << "no wait, no exit code";
    ASSERT_TRUE(Run("$#EXEC 00($?program$$ out3)").ok);
    EXPECT_EQ(Text("error"), "7") << "00 is not a false switch here";

    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the message and leaves the rest open.
    EXPECT_EQ(
        Run("$#EXEC 1(" + Path("no such program") + " x)").failure.rfind("Could not start <", 0),
        0u);
    EXPECT_EQ(Run("$#EXEC 1(  )").failure, "No command line in Exec command");
    EXPECT_TRUE(Run("$#IF (0)\n$#EXEC 1()\n$#END").ok);
}

TEST_F(ProgramTest, OpenStartsTheProgramOfTheFileType) {
    // A desktop of the test's own: files ending in .tvtest open with the program.
    const std::string data = Path("data"), config = Path("config");
    std::filesystem::create_directories(data + "/mime");
    std::filesystem::create_directories(data + "/applications");
    std::filesystem::create_directories(config);
    // The lookup goes from the ending .tvtest to the type application/x-tvtest here, from the type
    // to tvtest.desktop in mimeapps.list, and from there to the Exec line, where %f becomes the
    // file.
    WriteText(data + "/mime/globs2", "50:application/x-tvtest:*.tvtest\n");
    WriteText(data + "/applications/tvtest.desktop",
              "[Desktop Entry]\nExec=\"" + program_ + "\" %f\n");
    WriteText(config + "/mimeapps.list",
              "[Default Applications]\napplication/x-tvtest=tvtest.desktop\n");
    const char* names[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
    // Home and system folders both point at the test's own, so the file types installed on the
    // machine play no part.
    const std::string values[] = {data, data, config, config};
    std::string saved[4];
    for (int i = 0; i < 4; ++i) {
        const char* old = getenv(names[i]);
        // Copied at once, because setenv may invalidate the pointer that getenv returned.
        saved[i] = old ? old : "";
        setenv(names[i], values[i].c_str(), 1);
    }

    // The program's one argument is the file, whatever its name holds.
    vars->Variable("name", "new file 'x'.tvtest");
    // Expectations only, so that the environment is put back whatever happens.
    EXPECT_TRUE(Run("$#OPEN yes($?name$$)").ok) << xtext->FailureText();
    EXPECT_EQ(Text("error"), "7");
    // Nothing made this file beforehand: OPEN creates a missing file before it starts the program.
    EXPECT_EQ(ReadText("new file 'x'.tvtest"), "") << "made empty";
    EXPECT_TRUE(std::filesystem::exists("new file 'x'.tvtest.args"));
    vars->Variable("error", "untouched");
    EXPECT_TRUE(Run("$#OPEN no(later.tvtest)").ok) << xtext->FailureText();
    // The file name is the only argument and the script shifts it away, so the list is empty.
    EXPECT_EQ(Await("later.tvtest.args"), "");
    EXPECT_EQ(Text("error"), "untouched");
    EXPECT_EQ(Run("$#OPEN yes(plain.unknownext)").failure, "No program opens plain.unknownext");

    for (int i = 0; i < 4; ++i) {
        // Empty stands for a variable that was not set, so it is removed and not set to empty
        // text.
        if (saved[i].empty())
            unsetenv(names[i]);
        else
            setenv(names[i], saved[i].c_str(), 1);
    }
}

}  // namespace

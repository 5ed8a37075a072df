// The integrated environment as a user starts it, without a display: the program given no
// named value opens (or makes) the book, shows its session and runs the start-up script; its
// log says why it could not start.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/app/apptest.h"

namespace {

using apptest::Program;
using apptest::ProgramTree;

// The log's lines that hold text, in order.
std::vector<std::string> logLines(const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(tltest::ReadText(file));
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The start-up script proves it ran in the log, and ends the program as the user's closing of
// the window would.
const char* const kLogin =
    "module hello\n"
    "glb System : CSystem\n"
    "log('login ran for ' + System.BookName)\n"
    "CEvent:Quit\n"
    "endmodule\n";

TEST(Environment, ANewBookIsMadeShownAndItsLoginScriptRun) {
    ProgramTree tree;
    tltest::WriteText(tree.work + "/newbook.kpf", "<preferences><login>hello</login></preferences>");
    tltest::WriteText(tree.work + "/hello.kiv", kLogin);
    tltest::WriteText(tree.work + "/dump.xml", "mine");
    for (const char* run : {"made", "reopened"}) {
        SCOPED_TRACE(run);
        const std::string before = tltest::ReadText(tree.work + "/newbook.tov");
        Program program(tree, {"-XY", "newbook"});
        EXPECT_EQ(program.Wait(), 0) << program.Errors();
        ASSERT_TRUE(tree.Exists(tree.work + "/newbook.tov"));
        if (std::string(run) == "reopened") {
            EXPECT_EQ(tltest::ReadText(tree.work + "/newbook.tov"), before);
        }
        const std::string log = tltest::ReadText(tree.work + "/tolvane.log");
        EXPECT_TRUE(contains(log, "Opening")) << log;
        EXPECT_TRUE(contains(log, "login ran for newbook.tov")) << log;
        EXPECT_TRUE(contains(log, "Tolvane is terminating"));
        const std::vector<std::string> lines = logLines(tree.work + "/tolvane.log");
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(contains(lines.back(), "End of Tolvane"));
    }
    EXPECT_EQ(tltest::ReadText(tree.work + "/dump.xml"), "mine");
}

TEST(Environment, WithoutPreferencesTheLogSaysWhyAndTheStatusIsOne) {
    ProgramTree tree;
    // The lines of level X only: they are always written.
    Program program(tree, {"-Y", "nobook"});
    EXPECT_EQ(program.Wait(), 1);
    const std::vector<std::string> lines = logLines(tree.work + "/tolvane.log");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(contains(lines[lines.size() - 2],
                         "Tolvane could not initialize <Could not find preferences file>"))
        << lines[lines.size() - 2];
    EXPECT_TRUE(contains(lines.back(), "End of Tolvane"));
    EXPECT_FALSE(tree.Exists(tree.work + "/nobook.tov"));
}

}  // namespace

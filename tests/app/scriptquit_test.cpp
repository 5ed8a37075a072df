// A script of the book server ends Run mode: the handler of an HTTP request answers, then posts
// the quit event from its session's thread, and the program ends with status 0.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/apptest.h"
#include "tests/base/comm/commtest.h"

namespace {

using apptest::Program;
using apptest::ProgramTree;
using apptest::WaitFor;
using commtest::Shell;

TEST(ScriptQuit, AHandlerScriptEndsRunModeWithTheQuitEvent) {
    ProgramTree tree;
    const uint16_t port = commtest::FreePort();
    tltest::WriteText(tree.work + "/demo.kpf",
                      "<preferences><comm><listen><active>yes</active><port>" +
                          std::to_string(port) +
                          "</port></listen><http><get>stop</get></http></comm></preferences>\n");
    tltest::WriteText(tree.work + "/idle.kiv", "module idle\nendmodule\n");
    tltest::WriteText(tree.work + "/stop.kiv",
                      "module stop\n"
                      "glb System : CSystem\n"
                      "var session : CSession := System.Session\n"
                      "System.Comm.SendMessageA(session.CommID, 'ACK', '', '200 OK', "
                      "'text/plain', CBlock('bye', 3), 1, session.GetResult)\n"
                      "CEvent:Quit\n"
                      "endmodule\n");
    Program program(tree, {"demo", "Run=idle"});
    ASSERT_TRUE(WaitFor([&] { return commtest::RawClient(port).Connected(); })) << program.Errors();
    EXPECT_EQ(Shell("curl -s http://127.0.0.1:" + std::to_string(port) + "/"), "bye");
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");
}

}  // namespace

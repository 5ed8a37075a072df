// The X11 clipboard against a real X server: each test process starts its own Xvfb (the server
// picks a free display and reports it through -displayfd), and xclip plays the other program.
// The tests skip when Xvfb or xclip is not installed.
#include <X11/Xatom.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/x11clipboard.h"

namespace {

using gui::XClipboard;
using std::chrono::steady_clock;

// How long a test waits for an owner that answers: a sanitised build on a busy machine moves
// 1 MiB slowly.
constexpr auto kPatience = std::chrono::seconds(10);
// Xvfb refuses a connection now and then while it is busy (the connect fails with EAGAIN): a
// connection, and a run of xclip that could not connect, are tried again.
constexpr int32_t kAttempts = 5;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// A child process with its standard input and output on pipes (-1 where not asked for).
struct Child {
    pid_t pid = -1;
    int input = -1;
    int output = -1;

    Child(std::vector<std::string> args, const std::string& display, bool withInput,
          bool withOutput) {
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        if (withInput && pipe(in) != 0) return;
        if (withOutput && pipe(out) != 0) return;
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(withInput ? in[0] : null, 0);
            dup2(withOutput ? out[1] : null, 1);
            dup2(null, 2);
            for (const int fd : {in[0], in[1], out[0], out[1]}) {
                if (fd > 2) close(fd);
            }
            if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        if (withInput) {
            close(in[0]);
            input = in[1];
        }
        if (withOutput) {
            close(out[1]);
            output = out[0];
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void CloseInput() {
        if (input >= 0) close(input);
        input = -1;
    }
    // The exit status; the child is ended first when asked.
    int Wait(bool end) {
        CloseInput();
        if (output >= 0) close(output);
        output = -1;
        if (pid <= 0) return -1;
        if (end) kill(pid, SIGTERM);
        int status = 0;
        const pid_t done = waitpid(pid, &status, 0);
        pid = -1;
        return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Child() { Wait(true); }
};

void WriteAll(int fd, const std::string& data) {
    for (size_t at = 0; at < data.size();) {
        const ssize_t n = write(fd, data.data() + at, data.size() - at);
        ASSERT_GT(n, 0);
        at += size_t(n);
    }
}

// An X server of the test process's own.
struct Server {
    std::unique_ptr<Child> process;
    std::string display;

    Server() {
        int report[2];
        if (!OnPath("Xvfb") || pipe(report) != 0) return;
        process = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(report[1]), "-nolisten",
                                     "tcp", "-screen", "0", "640x480x24"},
            "", false, false);
        close(report[1]);
        std::string number;
        pollfd wait{report[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 10000) > 0 && read(report[0], &c, 1) == 1 && c != '\n') number += c;
        close(report[0]);
        if (!number.empty()) display = ":" + number;
    }
};

// A connection to the server with a window of its own.
struct Connection {
    Display* display;
    Window window = 0;

    explicit Connection(const std::string& name) : display(nullptr) {
        for (int32_t i = 0; i < kAttempts && !display; ++i) display = XOpenDisplay(name.c_str());
        if (display) {
            window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
            XSync(display, False);
        }
    }
    ~Connection() {
        if (display) XCloseDisplay(display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

// Hands the clipboard every event of its connection that is waiting.
void Serve(Display* display, XClipboard& clipboard) {
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        clipboard.Handle(event);
    }
}

// Serves the clipboard while a child runs, gathering its output, until the output ends or `done`
// (given each event) says so; false when the output ended first or the patience ran out.
bool ServeWhile(Display* display, XClipboard& clipboard, int output, std::string& out,
                const std::function<bool(XEvent&)>& done) {
    const auto deadline = steady_clock::now() + kPatience;
    while (steady_clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            clipboard.Handle(event);
            if (done && done(event)) return true;
        }
        pollfd fds[] = {{output, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
        poll(fds, 2, 100);
        if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
        char buffer[65536];
        const ssize_t n = read(output, buffer, sizeof buffer);
        if (n <= 0) return false;
        out.append(buffer, size_t(n));
    }
    ADD_FAILURE() << "no end in sight";
    return false;
}

// Makes `owner` the clipboard's owner and answers each request it gets on a thread of its own,
// `fill` completing the reply (a property put on the requestor and named in it, or none), while
// `use` runs on our side; the names of the targets asked for, in order.
using Fill = std::function<void(Display*, const XSelectionRequestEvent&, XSelectionEvent&)>;
std::vector<std::string> AnswerWhile(Connection& owner, Display* ours, const Fill& fill,
                                     const std::function<void()>& use) {
    Display* d = owner.display;
    XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), owner.window, CurrentTime);
    XSync(d, False);
    std::vector<std::string> asked;
    std::thread answering([&] {
        for (XEvent event;;) {
            XNextEvent(d, &event);
            if (event.type == ClientMessage) return;
            if (event.type != SelectionRequest) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            char* name = XGetAtomName(d, request.target);
            asked.push_back(name);
            XFree(name);
            XEvent reply{};
            reply.xselection = {
                SelectionNotify, 0,    True,        d, request.requestor, request.selection,
                request.target,  None, request.time};
            fill(d, request, reply.xselection);
            XSendEvent(d, request.requestor, False, NoEventMask, &reply);
            XFlush(d);
        }
    });
    use();
    XEvent stop{};
    stop.xclient = {ClientMessage, 0, True, ours, owner.window, XA_STRING, 8, {}};
    XSendEvent(ours, owner.window, False, NoEventMask, &stop);
    XFlush(ours);
    answering.join();
    return asked;
}

// 1 MiB of text with letters beyond ASCII, far beyond one piece.
std::string LongText() {
    std::string text;
    for (int32_t line = 0; text.size() < (1u << 20); ++line) {
        text += "Grüße æ€ line " + std::to_string(line) + "\n";
    }
    return text;
}

class X11ClipboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new Server; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (server->display.empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
        connection = std::make_unique<Connection>(server->display);
        ASSERT_NE(connection->display, nullptr);
        ours = connection.get();
        owned = std::make_unique<XClipboard>(ours->display, ours->window);
        clipboard = owned.get();
    }
    void NeedXclip() {
        if (!OnPath("xclip")) GTEST_SKIP() << "xclip is not installed";
    }

    // What `xclip -o` with the arguments prints, while our clipboard answers it.
    std::string ReadWithXclip(std::vector<std::string> args) {
        args.insert(args.begin(), {"xclip", "-o"});
        for (int32_t i = 0; i < kAttempts; ++i) {
            Child xclip(args, server->display, false, true);
            std::string out;
            ServeWhile(ours->display, *clipboard, xclip.output, out, nullptr);
            if (xclip.Wait(false) == 0) return out;
        }
        ADD_FAILURE() << "xclip -o failed";
        return "";
    }

    // Starts `xclip -i` with the arguments and text, and waits until it holds CLIPBOARD.
    std::unique_ptr<Child> SetWithXclip(std::vector<std::string> args, const std::string& text) {
        args.insert(args.begin(), {"xclip", "-i", "-quiet", "-selection", "clipboard"});
        const auto lost = [](XEvent& e) {
            return e.type == SelectionClear && e.xselectionclear.selection != XA_PRIMARY;
        };
        for (int32_t i = 0; i < kAttempts; ++i) {
            // xclip's taking the selection shows as our losing it.
            EXPECT_TRUE(clipboard->Own("before"));
            auto xclip = std::make_unique<Child>(args, server->display, true, true);
            WriteAll(xclip->input, text);
            xclip->CloseInput();
            std::string said;
            if (ServeWhile(ours->display, *clipboard, xclip->output, said, lost)) return xclip;
        }
        ADD_FAILURE() << "xclip -i failed";
        return nullptr;
    }

    static inline Server* server = nullptr;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<XClipboard> owned;
    Connection* ours = nullptr;
    XClipboard* clipboard = nullptr;
};

TEST_F(X11ClipboardTest, OtherProgramsReadWhatWeOwn) {
    NeedXclip();
    struct Case {
        const char* name;
        std::string owned;
        std::vector<std::string> args;
        std::string read;
    };
    const std::string longText = LongText();
    const Case cases[] = {
        {"UTF-8 from CLIPBOARD", "Grüße æ€", {"-selection", "clipboard"}, "Grüße æ€"},
        {"UTF-8 from PRIMARY", "Grüße æ€", {"-selection", "primary"}, "Grüße æ€"},
        {"TEXT as UTF-8", "Grüße", {"-selection", "clipboard", "-target", "TEXT"}, "Grüße"},
        {"STRING in Latin-1, '?' beyond",
         "æ€ø",
         {"-selection", "clipboard", "-target", "STRING"},
         "\xe6?\xf8"},
        {"bytes not UTF-8 as their Latin-1 characters",
         "a\xe6\xf8",
         {"-selection", "clipboard"},
         "aæø"},
        {"bytes not UTF-8 as STRING pass unchanged",
         "a\xe6\xf8",
         {"-selection", "primary", "-target", "STRING"},
         "a\xe6\xf8"},
        {"the targets offered",
         "x",
         {"-selection", "clipboard", "-target", "TARGETS"},
         "TARGETS\nUTF8_STRING\nSTRING\nTEXT\ntext/plain;charset=utf-8\ntext/plain\n"},
        {"1 MiB in pieces", longText, {"-selection", "clipboard"}, longText},
        {"1 MiB in pieces from PRIMARY", longText, {"-selection", "primary"}, longText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clipboard->Own(c.owned));
        const std::string read = ReadWithXclip(c.args);
        EXPECT_EQ(read.size(), c.read.size());
        EXPECT_TRUE(read == c.read) << read.substr(0, 200);
    }
}

TEST_F(X11ClipboardTest, WeFetchWhatOtherProgramsSet) {
    NeedXclip();
    struct Case {
        const char* name;
        std::string set;
        std::vector<std::string> args;
        std::string fetched;
    };
    const std::string longText = LongText();
    const Case cases[] = {
        {"UTF8_STRING", "Grüße æ€", {}, "Grüße æ€"},
        {"only STRING, Latin-1 made UTF-8", "a\xe6\xf8 b", {"-target", "STRING"}, "aæø b"},
        {"1 MiB", longText, {}, longText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto xclip = SetWithXclip(c.args, c.set);
        ASSERT_TRUE(xclip);
        const std::string fetched = clipboard->Fetch(kPatience);
        EXPECT_EQ(fetched.size(), c.fetched.size());
        EXPECT_TRUE(fetched == c.fetched) << fetched.substr(0, 200);
    }
}

// Another instance of the program, on a connection of its own, served by a thread.
TEST_F(X11ClipboardTest, AnotherInstanceFetchesWhatOneOwns) {
    struct Case {
        const char* name;
        std::string owned;
        std::string fetched;
    };
    const std::string longText = LongText();
    const Case cases[] = {
        {"UTF-8", "Grüße æ€", "Grüße æ€"},
        {"bytes not UTF-8 arrive as UTF-8", "a\xe6\xf8", "aæø"},
        {"empty", "", ""},
        {"1 MiB in pieces both ways", longText, longText},
    };
    Connection other(server->display);
    XClipboard theirs(other.display, other.window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(theirs.Own(c.owned));
        EXPECT_TRUE(theirs.Fetch() == c.owned) << "the owner answers itself as it holds the text";
        int stop[2];
        ASSERT_EQ(pipe(stop), 0);
        std::thread owner([&] {
            for (;;) {
                Serve(other.display, theirs);
                pollfd fds[] = {{ConnectionNumber(other.display), POLLIN, 0}, {stop[0], POLLIN, 0}};
                poll(fds, 2, -1);
                if (fds[1].revents) return;
            }
        });
        const std::string fetched = clipboard->Fetch(kPatience);
        WriteAll(stop[1], "x");
        owner.join();
        close(stop[0]);
        close(stop[1]);
        EXPECT_EQ(fetched.size(), c.fetched.size());
        EXPECT_TRUE(fetched == c.fetched) << fetched.substr(0, 200);
    }
}

// An owner that refuses UTF8_STRING and answers STRING in Latin-1: asked again, it gives the
// text, which arrives as UTF-8.
TEST_F(X11ClipboardTest, OwnerRefusingUtf8IsAskedForString) {
    Connection plain(server->display);
    std::string fetched;
    const Fill latin1 = [](Display* d, const XSelectionRequestEvent& request,
                           XSelectionEvent& reply) {
        if (request.target != XA_STRING) return;
        XChangeProperty(d, request.requestor, request.property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>("a\xe6"), 2);
        reply.property = request.property;
    };
    const std::vector<std::string> asked =
        AnswerWhile(plain, ours->display, latin1, [&] { fetched = clipboard->Fetch(kPatience); });
    EXPECT_EQ(fetched, "aæ");
    EXPECT_EQ(asked, (std::vector<std::string>{"UTF8_STRING", "STRING"}));
}

// Whether the owner offers text is asked through its TARGETS alone, whatever the size of its
// text: an owner that names a text target offers one, one that refuses TARGETS may.
TEST_F(X11ClipboardTest, TheOwnersTargetsTellWhetherItOffersTextAndNoTextTravels) {
    struct Case {
        const char* name;
        std::vector<const char*> targets;
        bool refuses;
        bool offers;
    };
    const Case cases[] = {
        {"UTF-8 among others", {"TARGETS", "image/png", "UTF8_STRING"}, false, true},
        {"STRING alone", {"STRING"}, false, true},
        {"no text", {"TARGETS", "image/png"}, false, false},
        {"TARGETS refused", {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connection other(server->display);
        std::vector<Atom> offered;
        for (const char* name : c.targets) {
            offered.push_back(XInternAtom(other.display, name, False));
        }
        const Fill targets = [&](Display* d, const XSelectionRequestEvent& request,
                                 XSelectionEvent& reply) {
            if (c.refuses) return;
            XChangeProperty(d, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered.data()),
                            int(offered.size()));
            reply.property = request.property;
        };
        bool offers = false;
        const std::vector<std::string> asked =
            AnswerWhile(other, ours->display, targets, [&] { offers = clipboard->OffersText(kPatience); });
        EXPECT_EQ(offers, c.offers);
        EXPECT_EQ(asked, std::vector<std::string>{"TARGETS"});
    }
    // Without an owner nothing is offered; our own text is.
    Connection gone(server->display);
    XSetSelectionOwner(gone.display, XInternAtom(gone.display, "CLIPBOARD", False), gone.window,
                       CurrentTime);
    XSync(gone.display, False);
    XDestroyWindow(gone.display, gone.window);
    XSync(gone.display, False);
    EXPECT_FALSE(clipboard->OffersText());
    ASSERT_TRUE(clipboard->Own("mine"));
    EXPECT_TRUE(clipboard->OffersText(kPatience));
}

// A real program holding a megabyte names its text among its targets.
TEST_F(X11ClipboardTest, AProgramHoldingALongTextOffersIt) {
    NeedXclip();
    const auto xclip = SetWithXclip({}, LongText());
    ASSERT_TRUE(xclip);
    EXPECT_TRUE(clipboard->OffersText(kPatience));
}

// Another program took both selections, and we took them back before reading of our loss: the
// late loss is older than what we hold, which stays ours to give.
TEST_F(X11ClipboardTest, ALossReadAfterOwningAgainKeepsTheText) {
    ASSERT_TRUE(clipboard->Own("first"));
    Connection other(server->display);
    for (const char* name : {"PRIMARY", "CLIPBOARD"}) {
        XSetSelectionOwner(other.display, XInternAtom(other.display, name, False), other.window,
                           CurrentTime);
    }
    XSync(other.display, False);
    ASSERT_TRUE(clipboard->Own("second"));
    Serve(ours->display, *clipboard);
    EXPECT_EQ(clipboard->Fetch(kPatience), "second");
}

// An owner that never reads its events: the paste gives up after its time, and the wait leaves
// the events it did not ask for in the queue.
TEST_F(X11ClipboardTest, SilentOwnerLeavesFetchEmptyAfterItsTime) {
    Connection silent(server->display);
    XSetSelectionOwner(silent.display, XInternAtom(silent.display, "CLIPBOARD", False),
                       silent.window, CurrentTime);
    XEvent note{};
    note.xclient.type = ClientMessage;
    note.xclient.window = ours->window;
    note.xclient.message_type = XInternAtom(silent.display, "TOLVANE_TEST_NOTE", False);
    note.xclient.format = 32;
    XSendEvent(silent.display, ours->window, False, NoEventMask, &note);
    XSync(silent.display, False);

    const auto start = steady_clock::now();
    EXPECT_EQ(clipboard->Fetch(), "");
    const auto waited = steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(990));
    EXPECT_LT(waited, std::chrono::seconds(3));
    XEvent kept;
    EXPECT_TRUE(XCheckTypedWindowEvent(ours->display, ours->window, ClientMessage, &kept));
}

// A requestor that starts taking a long text in pieces and vanishes: its errors do not end the
// program, and the text still goes whole to the next one.
TEST_F(X11ClipboardTest, RequestorVanishingMidTransferIsDropped) {
    NeedXclip();
    const std::string longText = LongText();
    ASSERT_TRUE(clipboard->Own(longText));
    {
        Connection requestor(server->display);
        Display* d = requestor.display;
        const Atom property = XInternAtom(d, "TOLVANE_TEST_PASTE", False);
        XSelectInput(d, requestor.window, PropertyChangeMask);
        XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False),
                          XInternAtom(d, "UTF8_STRING", False), property, requestor.window,
                          CurrentTime);
        XFlush(d);
        XEvent answer;
        const auto deadline = steady_clock::now() + kPatience;
        while (!XCheckTypedWindowEvent(d, requestor.window, SelectionNotify, &answer)) {
            ASSERT_LT(steady_clock::now(), deadline);
            Serve(ours->display, *clipboard);
            pollfd fds[] = {{ConnectionNumber(ours->display), POLLIN, 0},
                            {ConnectionNumber(d), POLLIN, 0}};
            poll(fds, 2, 100);
        }
        ASSERT_EQ(answer.xselection.property, property);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, requestor.window, property, 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &after, &data);
        EXPECT_EQ(type, XInternAtom(d, "INCR", False));
        if (data) XFree(data);
        // Asks for the first piece and is gone before it comes.
        XDeleteProperty(d, requestor.window, property);
        XDestroyWindow(d, requestor.window);
        XSync(d, False);
    }
    const std::string read = ReadWithXclip({"-selection", "clipboard"});
    EXPECT_EQ(read.size(), longText.size());
    EXPECT_TRUE(read == longText);
}

}  // namespace

// Return on a topic edits its content by the source's type: a text window, a form holding the
// node's lock until it closes, a program started from an argument vector in a working
// directory of the book's folder, an address handed to the opener as one argument, a script
// call, a file in its program; a remote book's sources start nothing and write nothing here.
#include <spawn.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/comm/comm.h"
#include "base/core/process.h"
#include "platform/gui/window.h"
#include "platform/os/syscalls.h"
#include "tests/base/book/kivserver.h"
#include "tests/support/setenv.h"
#include "tests/window/session/sessiontest.h"

namespace {

namespace fs = std::filesystem;
using sessiontest::ChildNamed;
using sessiontest::SessionTest;
using Texts = std::vector<std::string>;

// What the process layer was asked to start, instead of starting it.
struct Spawned {
    Texts arguments;
    std::string directory;
    // Equality covers both the arguments and the directory, so one EXPECT_EQ on a list checks what
    // was started, where and in what order.
    bool operator==(const Spawned&) const = default;
};

// The replacements below are plain function pointers and can carry no state, so what they record
// lives in function statics shared with SpawnRecorder.
std::vector<Spawned>& spawnedList() {
    static std::vector<Spawned> list;
    return list;
}

// The directory set for the spawn still to come; empty when none was asked for.
std::string& nextDirectory() {
    static std::string directory;
    return directory;
}

// Keeps the path until fakeSpawn picks it up, as the directory action is added before the spawn it
// belongs to. Zero reports success.
int fakeChdir(posix_spawn_file_actions_t*, const char* path) {
    nextDirectory() = path;
    return 0;
}

// Copies the argument vector up to its null end and joins it with the directory left by fakeChdir.
// No process is made and the pid is left unwritten.
int fakeSpawn(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
              char* const argv[], char* const[]) {
    Spawned spawned;
    for (char* const* argument = argv; *argument; ++argument) spawned.arguments.push_back(*argument);
    spawned.directory = nextDirectory();
    // Without this, a later start that sets no directory would be recorded with the previous
    // one's: the Mail case expects "" although a case before it ran in the book's folder.
    nextDirectory().clear();
    spawnedList().push_back(spawned);
    // posix_spawnp returns its error number instead of setting errno, so the caller sees a failed
    // start and has no child to wait for.
    return ENOEXEC;
}

// Swaps the spawner for the recorder for its life.
class SpawnRecorder {
public:
    // The initialisers save the real functions before the body replaces them. Clearing both
    // statics drops anything an earlier recorder left behind.
    SpawnRecorder() : spawn_(os::sys.posix_spawnp), chdir_(os::sys.posix_spawn_file_actions_addchdir_np) {
        spawnedList().clear();
        nextDirectory().clear();
        os::sys.posix_spawnp = fakeSpawn;
        os::sys.posix_spawn_file_actions_addchdir_np = fakeChdir;
    }
    // Being a destructor, this puts the real functions back even when a failed ASSERT leaves the
    // test early.
    ~SpawnRecorder() {
        os::sys.posix_spawnp = spawn_;
        os::sys.posix_spawn_file_actions_addchdir_np = chdir_;
    }
    // Hands over the starts since the last call and empties the list, so each case is compared
    // with its own starts only.
    std::vector<Spawned> Take() {
        std::vector<Spawned> taken = spawnedList();
        spawnedList().clear();
        return taken;
    }

private:
    decltype(os::sys.posix_spawnp) spawn_;
    decltype(os::sys.posix_spawn_file_actions_addchdir_np) chdir_;
};

// The source types the tests classify by.
const char* const sourceTypes =
    "<sourcetypes><type open=\"OPEN\">kiv:*</type><type open=\"EDIT\">*.txt</type>"
    "<type open=\"CMMD\">|*</type><type open=\"MAIL\">mailto:*</type>"
    "<type open=\"HTTP\">http*</type><type open=\"RUN\">run*</type>"
    "<type open=\"FILE\">*.tlv*</type></sourcetypes>";

class SessionBodies : public SessionTest {
protected:
    // The base set-up comes first, since the scratch folder and preferences are used here. The
    // preferences text gets its source types swapped for the table above and is loaded again, so
    // the tests don't depend on the types it came with.
    void SetUp() override {
        SessionTest::SetUp();
        std::string text = sessiontest::PreferencesText(dir / "lib.tov");
        const size_t from = text.find("<sourcetypes>");
        // One past the closing tag, so the replacement takes out the whole element, both tags
        // included. The text must contain the element: with no opening tag, replace would throw.
        const size_t to = text.find("</sourcetypes>") + std::string("</sourcetypes>").size();
        text.replace(from, to - from, sourceTypes);
        tltest::WriteText(prefsFile, text);
        ASSERT_TRUE(CPreferences::GetInstance()->Load(prefsFile.c_str()));
        // The desktop opens *.tlv files with sh.
        fs::create_directories(desktop / "data/mime");
        fs::create_directories(desktop / "data/applications");
        fs::create_directories(desktop / "config");
        // The lookup runs in three steps: this glob gives *.tlv a MIME type, mimeapps.list names
        // tlv.desktop as that type's default, and the entry's Exec line names sh, with %f standing
        // for the file.
        tltest::WriteText(desktop / "data/mime/globs2", "50:text/x-tolvane:*.tlv\n");
        tltest::WriteText(desktop / "config/mimeapps.list",
                          "[Default Applications]\ntext/x-tolvane=tlv.desktop;\n");
        tltest::WriteText(desktop / "data/applications/tlv.desktop", "[Desktop Entry]\nExec=sh %f\n");
        // The working directory that the sources ending in "sub" name.
        fs::create_directories(dir / "sub");
    }

    // Return on the topic, as the tree sends it.
    bool Return(CTopic* topic) {
        // The session receives the notice with its tree as sender, and the topic travels inside
        // the notice. The TPtr keeps the notice alive during the send, as the last argument is
        // only its address as a number.
        CBookSessionTreeWindow* tree = session->GetTreeWindow();
        TPtr<CKeyDownNotify> notice = new CKeyDownNotify(tree, new CPoint, WDE_RETURN, 0, topic);
        return CEvent::Send(session.Ptr(), tree, WDE_NKEYDOWN, notice.Ptr(), uintptr_t(notice.Ptr()));
    }

    // The session's open windows of a kind.
    std::vector<CWindow*> Windows(int16_t type) {
        // Walks the session's direct children. A closed window may still be linked there, so
        // IsOpen is checked as well as the type. The pointers returned own nothing.
        std::vector<CWindow*> found;
        for (CItem* child = session->HeadRaw(); child; child = child->NextRaw()) {
            auto* window = static_cast<CWindow*>(child);
            if (window->Isa(type) && window->IsOpen()) found.push_back(window);
        }
        return found;
    }

    // Must stay declared before the variables below: members are initialised in declaration order
    // and each of them takes its path from this folder.
    tltest::ScratchDir desktop;
    tltest::Setenv data{"XDG_DATA_HOME", (desktop / "data").c_str()};
    // No folder "none" is made, so the machine's own MIME and application files can't change which
    // program opens a .tlv file.
    tltest::Setenv dataDirs{"XDG_DATA_DIRS", (desktop / "none").c_str()};
    tltest::Setenv config{"XDG_CONFIG_HOME", (desktop / "config").c_str()};
    tltest::Setenv configDirs{"XDG_CONFIG_DIRS", (desktop / "none").c_str()};
};

TEST_F(SessionBodies, ReturnActsBySourceType) {
    const std::string folder = fs::path(dir.Path()).string() + "/";
    // Asks the same lookup for the expected program instead of spelling out a path, since where sh
    // lies depends on the machine. An empty answer would make the File cases meaningless.
    const std::string sh = TPtr<CProcess>(new CProcess)->FindExecutableA("a.tlv");
    ASSERT_FALSE(sh.empty());
    // Each row gives a source and the starts and script calls it must cause; empty lists mean
    // nothing may happen. In the first row the quotes keep "a b" as one argument, while ";rm" and
    // "*" arrive as plain text because no shell reads them, and "sub" is joined to the book's
    // folder. The rows with "..", and the one that matches http* without being an address, expect
    // no start.
    const struct {
        const char* title;
        const char* source;
        std::vector<Spawned> spawned;
        Texts runs;
    } cases[] = {
        {"Command", "|prog \"a b\" ;rm *|sub", {{{"prog", "a b", ";rm", "*"}, folder + "sub"}}, {}},
        {"Command here", "|prog x|", {{{"prog", "x"}, folder}}, {}},
        {"Command outside", "|prog x|../..", {}, {}},
        {"Mail", "mailto:ada@example.com;x", {{{"xdg-open", "mailto:ada@example.com;x"}, ""}}, {}},
        {"Web", "https://example.com/a b", {{{"xdg-open", "https://example.com/a b"}, ""}}, {}},
        {"Not an address", "http-x; rm *", {}, {}},
        {"Script", "runmod|start|x", {}, {"runmod.start"}},
        {"File", "doc.tlv", {{{sh, folder + "doc.tlv"}, folder}}, {}},
        {"File outside", "../outside.tlv", {}, {}},
        {"File program", "*doc.tlv*sub", {{{sh}, folder + "sub"}}, {}},
    };
    // The topics go into the book before the session opens it; the loop below finds them again by
    // title.
    for (const auto& c : cases) Child(root, c.title, {{"Source", c.source}});
    session = OpenSession();
    CTopic* top = Tree(*session);
    Toggle(*session, top);
    SpawnRecorder recorder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The runtime's list grows over the whole test, so it is emptied for each case, as Take
        // does for the starts.
        runtime->runs.clear();
        CTopic* topic = ChildNamed(top, c.title);
        ASSERT_TRUE(topic);
        Return(topic);
        EXPECT_EQ(recorder.Take(), c.spawned);
        EXPECT_EQ(runtime->runs, c.runs);
    }
    // The file a FILE source names is made in the book's folder, and none outside it.
    EXPECT_TRUE(fs::exists(dir / "doc.tlv"));
    // "../outside.tlv" taken from the book's folder would land in its parent, so that is where to
    // look.
    EXPECT_FALSE(fs::exists(fs::path(dir.Path()).parent_path() / "outside.tlv"));
}

// A text source opens a text window; with a form the form opens and holds the node's lock until
// it closes.
TEST_F(SessionBodies, TextWindowsAndFormsHoldingTheLock) {
    const std::string xul = dir / "topicform.xul";
    tltest::WriteText(xul, std::string("<?xml version=\"1.0\"?>\n<xul:window xmlns:xul=\"") +
                               CFormWindow::XULNamespaceURI() + "\"><xul:label value=\"Hi\"/></xul:window>\n");
    tltest::WriteText(dir / "notes.txt", "a line\n");
    Child(root, "Plain", {{"Source", "notes.txt"}});
    // Both topics share one source and differ only in the Form field, so that field alone decides
    // between text window and form.
    Child(root, "Formed", {{"Source", "notes.txt"}, {"Form", xul}});
    system->XULPath(dir.Path().c_str());
    system->CachePath(dir.Path().c_str());
    session = OpenSession();
    CTopic* top = Tree(*session);
    Toggle(*session, top);
    // Kept to check at the end that opening and closing the windows left the process's working
    // directory as it was.
    const fs::path here = fs::current_path();

    Return(ChildNamed(top, "Plain"));
    EXPECT_EQ(Windows(iBookSessionTextWindow).size(), 1u);

    CTopic* formed = ChildNamed(top, "Formed");
    EXPECT_TRUE(Return(formed));
    const std::vector<CWindow*> forms = Windows(iFormWindow);
    ASSERT_EQ(forms.size(), 1u);
    // A separate handle on the same book file competes for the lock as another user would. With
    // noWait a held lock is refused at once instead of stalling the test.
    TPtr<CLocalBook> other = booktest::OpenBook(dir / "book.tov");
    EXPECT_FALSE(other->Lock(formed->GetRef(), noWait));
    other->Error();
    forms[0]->Close();
    EXPECT_TRUE(other->Lock(formed->GetRef(), noWait));
    // Gives back the lock the line above took just to prove the node free.
    EXPECT_TRUE(other->Unlock(formed->GetRef()));
    other->Close();
    EXPECT_EQ(fs::current_path(), here);
}

// One window edits a topic: Return on a topic whose text is open brings that window forward.
// A second window made over the same book object (as a script may make one) finds the node
// held by the first: it opens read-only, someone else having got there first, and saves
// nothing; the node is free once the first window closes.
TEST_F(SessionBodies, ATopicOpensInOneWindowThatAloneHoldsItsLock) {
    tltest::WriteText(dir / "notes.txt", "a line\n");
    Child(root, "Plain", {{"Source", "notes.txt"}});
    session = OpenSession();
    CTopic* top = Tree(*session);
    Toggle(*session, top);
    CTopic* plain = ChildNamed(top, "Plain");
    Return(plain);
    const std::vector<CWindow*> opened = Windows(iBookSessionTextWindow);
    ASSERT_EQ(opened.size(), 1u);
    auto* first = static_cast<CBookSessionTextWindow*>(opened[0]);
    EXPECT_TRUE(first->HoldsLock());
    // Moves activation to the tree first; otherwise the text window would still be active and the
    // check that Return brings it forward would prove nothing.
    session->GetTreeWindow()->Activate();
    pump();
    ASSERT_NE(gui::GetActiveWindow(), first->GetWindowPtr());
    EXPECT_TRUE(sessiontest::BoxesOf([&] { Return(plain); }).empty());
    pump();
    // Compares the pointers themselves, so both an extra window and a replaced one would fail.
    EXPECT_EQ(Windows(iBookSessionTextWindow), opened);
    EXPECT_EQ(gui::GetActiveWindow(), first->GetWindowPtr());

    // Made directly, because Return would only bring the first window forward.
    TPtr<CBookSessionTextWindow> second = new CBookSessionTextWindow(
        session.Ptr(), new CRect(500, 60, 300, 200), WDW_FRAME, plain, "Plain");
    const auto boxes = sessiontest::BoxesOf([&] { EXPECT_TRUE(second->Open()); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Warning: Your changes will be ignored.\nSomeone else got here first.");
    EXPECT_TRUE(second->IsOpen());
    EXPECT_FALSE(second->IsEditable());
    EXPECT_FALSE(second->HoldsLock());
    EXPECT_TRUE(first->HoldsLock());
    // The edit is tried on a read-only window: closing it must then raise no question about
    // saving, and the file must read as before at the end.
    second->Edit("lost ");
    EXPECT_TRUE(sessiontest::BoxesOf([&] { EXPECT_TRUE(second->Close()); }).empty());
    EXPECT_TRUE(first->Close());
    TPtr<CLocalBook> other = booktest::OpenBook(dir / "book.tov");
    EXPECT_TRUE(other->Lock(plain->GetRef(), noWait));
    EXPECT_TRUE(other->Unlock(plain->GetRef()));
    other->Close();
    EXPECT_EQ(tltest::ReadText(dir / "notes.txt"), "a line\n");
}

// A book of another machine, served by a stub: Root and children whose sources name programs,
// files outside its folder and in, and scripts.
const std::vector<std::pair<int32_t, Texts>>& craftedNodes() {
    // The numbers are the locations the stub serves: 1 is the root and 2 to 7 its children. The
    // loop in craftedBook and the count of topics tried at the end of the test rely on that range.
    static const std::vector<std::pair<int32_t, Texts>> nodes = {
        {1, {"Name=Root", "Title=Crafted Root"}},
        {2, {"Name=C1", "Title=Command", "Source=|sh -c 'touch pwned' ; rm -rf ~|/tmp"}},
        {3, {"Name=C2", "Title=Up", "Source=../../evil.tlv"}},
        {4, {"Name=C3", "Title=Absolute", "Source=/tmp/tolvane-evil.tlv"}},
        {5, {"Name=C4", "Title=Program", "Source=*x.tlv*/tmp"}},
        {6, {"Name=C5", "Title=Script", "Source=runmod|evil|$(touch pwned)"}},
        {7, {"Name=C6", "Title=Not an address", "Source=http-x`touch pwned`"}},
    };
    return nodes;
}

// Location 3, for example, gives the header followed by Name=C2, Title=Up and its Source line. An
// unknown location gives the header alone.
std::string craftedManifest(int32_t location) {
    std::string text = "[Manifest]\n";
    for (const auto& [at, fields] : craftedNodes()) {
        if (at != location) continue;
        for (const std::string& field : fields) text += field + "\n";
    }
    return text;
}

booktest::KivReply craftedReply(const std::string& body) {
    return {booktest::KivAck("200 OK", body, false, "text/xml"), false};
}

// Answers by command: FK looks nodes up by mark and key, RP reads one part of a node, TC gets an
// empty reply and the rest a plain success. A lookup that matches nothing still reports err 0,
// with no nodes inside.
booktest::KivReply craftedBook(const booktest::KivRequest& request) {
    const std::string command = request.Command();
    if (command == "TC") return {"", false};
    // The matches point into request.body, which outlives them; searching a temporary string would
    // leave them dangling.
    std::smatch found;
    if (command == "FK") {
        std::regex_search(request.body, found, std::regex("mark='(.)' key='([^']*)'"));
        std::string nodes;
        auto node = [](int32_t at) {
            return "<node loc='" + std::to_string(at) + "'>\n" + craftedManifest(at) + "</node>\n";
        };
        // Mark N with the root's name, in three spellings, finds the root; mark A with ":C.ROOT"
        // below lists its children.
        if (found[1] == "N" && (found[2] == "ROOT" || found[2] == "root" || found[2] == "Root"))
            nodes = node(1);
        if (found[1] == "A" && found[2] == ":C.ROOT") {
            for (int32_t at = 2; at <= 7; ++at) nodes += node(at);
        }
        return craftedReply("<fkr err='0'>\n" + nodes + "</fkr>");
    }
    if (command == "RP") {
        std::regex_search(request.body, found, std::regex("loc='([0-9]+)' part='([0-9]+)'"));
        // Part 0 is the manifest, other parts a fixed body. If the pattern didn't match, the group
        // is empty and not "0", so stoi only sees digits.
        if (found[2] == "0")
            return craftedReply("<rpr type='3' err='0'/>\n" + craftedManifest(std::stoi(found[1])));
        return craftedReply("<rpr type='49' err='0'/>\nremote body");
    }
    std::string tag;
    // Builds the reply's tag from the command in lower case plus "r", as FK is answered by fkr.
    // The cast is needed because tolower is undefined for negative values.
    for (char c : command) tag += char(std::tolower(static_cast<unsigned char>(c)));
    return craftedReply("<" + tag + "r err='0' ok='1'/>");
}

// Every file under the folder.
std::vector<std::string> filesUnder(const fs::path& folder) {
    // Folders are listed as well as files. Directory iteration has no fixed order, so the paths
    // are sorted to make two listings comparable.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(SessionBodies, ARemoteBooksSourcesStartNothingAndWriteNothing) {
    booktest::KivServer server{craftedBook, tltest::LoopbackListener::kAtOnce};
    const std::string address = "kiv://127.0.0.1:" + std::to_string(server.Port()) + "/crafted";
    TPtr<CComm> comm = new CComm(TPtr<CAtom>(), "u", "", 0, 100, 8);
    ASSERT_TRUE(comm->OpenComm(new CCommResult(false)));
    // The connection has to be in place before the session opens the far topic's book.
    system->Comm(comm.Ptr());
    system->BookPath(dir.Path().c_str());
    Child(root, "Far", {{"Source", address}});
    session = OpenSession();
    CTopic* top = Tree(*session);
    Toggle(*session, top);
    CTopic* far = ChildNamed(top, "Far");
    ASSERT_TRUE(far);
    Toggle(*session, far);
    // Without this check a book that failed to open, or opened as a local one, would make the rest
    // pass or fail for the wrong reason.
    ASSERT_TRUE(far->GetBook() && far->GetBook()->Isa(iRemoteBook));
    const fs::path here = fs::current_path();
    // Taken after the remote book is open, so files written by opening it don't count against its
    // sources.
    const std::vector<std::string> before = filesUnder(dir.Path());
    SpawnRecorder recorder;
    runtime->runs.clear();
    int32_t tried = 0;
    for (CItem* item = far->HeadRaw(); item; item = item->NextRaw()) {
        auto* topic = static_cast<CTopic*>(item);
        SCOPED_TRACE(topic->GetTextPtr());
        Return(topic);
        ++tried;
        EXPECT_TRUE(recorder.Take().empty());
    }
    // Locations 2 to 7 make six topics. An empty child list would skip the loop and pass every
    // other check.
    EXPECT_EQ(tried, 6);
    EXPECT_TRUE(runtime->runs.empty());
    EXPECT_EQ(filesUnder(dir.Path()), before);
    EXPECT_EQ(fs::current_path(), here);
    // The crafted commands touch a relative name, so a shell that ran one here would leave the
    // file in the current directory.
    EXPECT_FALSE(fs::exists(here / "pwned"));
    EXPECT_FALSE(fs::exists("/tmp/tolvane-evil.tlv"));
    // The session goes first, while the connection its remote book uses is still there; then the
    // system lets go of the connection, and only then is it closed.
    session->Close();
    session = nullptr;
    system->Comm(nullptr);
    comm->CloseComm(new CCommResult(false));
}

}  // namespace

// The book modules through scripts: a local book made in a scratch folder and the same script on
// a remote book served by a stub book server; references, key hashes, key indexes, headers and
// hits; calls that would stop the process at the book store's assertions.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/book/findlist.h"
#include "base/book/localbook.h"
#include "base/book/manifest.h"
#include "base/book/remotebook.h"
#include "base/comm/commresult.h"
#include "base/core/errors.h"
#include "base/core/factory.h"
#include "tests/base/book/kivserver.h"
#include "tests/language/scripttest.h"

namespace {

using booktest::KivAck;
using booktest::KivReply;
using booktest::KivRequest;
using booktest::KivServer;
using zintratest::ScriptTest;

// A book server in memory for one book, "library": nodes made by CR, keys by MK, and the
// replies of FK, IK, DK and RP taken from them. Any other book is refused with errBookOpen.
class MemoryBookServer {
public:
    // Answers one request while holding the lock, so the private helpers below rely on it being
    // held. They must not lock again, since std::mutex is not recursive.
    KivReply operator()(const KivRequest& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string command = request.Command();
        // Answered before the first line is parsed, so TC needs no attributes.
        if (command == "TC") return {"", false};
        const std::vector<std::string> lines = request.Lines();
        // Only the first line carries attributes; CR's manifest and body lines follow it and are
        // read by create(). A request without lines gives an empty map, and the at() calls below
        // then throw std::out_of_range for commands that need an attribute.
        const std::map<std::string, std::string> a = attributes(lines.empty() ? "" : lines[0]);
        // The default is success under the command's own lower-case name: MK is answered with <mkr
        // err='0' ok='1'/>. Commands without a branch below keep this reply, which is how locking,
        // writing a part and renaming succeed here without any state being changed.
        std::string reply = "<" + lower(command) + "r err='0' ok='1'/>";
        // Opening "library" matches no later branch either and so keeps the default success.
        if (command == "OB" && a.at("book") != "library") {
            reply = "<obr err='" + std::to_string(errBookOpen) + "' ok='0'/>";
        } else if (command == "CR") {
            reply = create(lines);
        } else if (command == "MK") {
            // The index key is the mark followed by the name in upper case: mark N and key Salt
            // are stored as NSALT, so SALT and salt find the same entry. A key holds one location,
            // and making it again replaces the old one.
            keys_[a.at("mark") + upper(a.at("key"))] = a.at("loc");
        } else if (command == "IK") {
            // An absent key is an answer, not an error: err stays 0 and only ok tells the two
            // cases apart.
            reply = std::string("<ikr err='0' ok='") +
                    (keys_.count(a.at("mark") + upper(a.at("key"))) ? "1" : "0") + "'/>";
        } else if (command == "FK") {
            reply = find(a.at("mark") + upper(a.at("key")));
        } else if (command == "RP") {
            reply = read(a.at("loc"), a.at("part"));
        } else if (command == "SB") {
            // A search succeeds without a hit whatever was asked, so scripts can only check that
            // the call works and that the list stays empty.
            reply = "<sbr err='0'>\n</sbr>";
        } else if (command == "DK") {
            // Erases by mark and name without comparing a location, and keeps the default success
            // even when the key was not there.
            keys_.erase(a.at("mark") + upper(a.at("key")));
        }
        // The status is 200 for refused books and locations too; a failure is told only by the err
        // attribute inside the reply.
        return {KivAck("200 OK", reply, false, "text/xml"), false};
    }

private:
    // The lines of one node as CR sent them, without the section tags. FK and RP part 0 serve the
    // manifest, the other parts serve the body.
    struct Node {
        std::vector<std::string> manifest;
        std::vector<std::string> body;
    };

    static std::string lower(std::string text) {
        // The cast matters: passing a negative char to tolower is undefined behaviour.
        for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    static std::string upper(std::string text) {
        for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }
    // Collects the name='value' pairs of one element, so <x loc='4096' part='0'> gives loc and
    // part. Blanks around the equals sign are accepted, double quotes are not, and a repeated name
    // keeps its last value.
    static std::map<std::string, std::string> attributes(const std::string& element) {
        std::map<std::string, std::string> found;
        // Kept as a named object because the iterators refer to the regex for as long as the loop
        // runs.
        const std::regex pair("(\\w+)\\s*=\\s*'([^']*)'");
        for (std::sregex_iterator it(element.begin(), element.end(), pair), end; it != end; ++it)
            found[(*it)[1]] = (*it)[2];
        return found;
    }
    // Puts the line break before each line, not after it, so the result can be appended straight
    // to a tag. An empty list gives an empty text and leaves no blank line.
    static std::string joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += "\n" + line;
        return text;
    }

    // Sorts the lines of a CR request into manifest and body, stores them as a new node and
    // replies with its location.
    std::string create(const std::vector<std::string>& lines) {
        Node node;
        // Points at the list being filled, or is null between sections. Lines met while it is
        // null, such as the command line itself, are dropped. A section tag counts only when it is
        // the whole line.
        std::vector<std::string>* section = nullptr;
        for (const std::string& line : lines) {
            if (line == "<manifest>") {
                section = &node.manifest;
            } else if (line == "<body>") {
                section = &node.body;
            } else if (line == "</manifest>" || line == "</body>") {
                section = nullptr;
            } else if (section) {
                section->push_back(line);
            }
        }
        // Locations grow with the number of nodes: 4096 for the first, 4160 for the second, 4224
        // for the third. Nodes are never removed, so no location is given twice, and none is 0,
        // which the scripts rely on when they test r.Loc > 0.
        const std::string loc = std::to_string(4096 + 64 * nodes_.size());
        nodes_[loc] = node;
        return "<crr loc='" + loc + "' err='0' ok='1'/>";
    }
    // Replies with at most one node, its manifest included, so the client can name the hit without
    // another request. An unknown key gives an fkr element without a node and still err 0.
    std::string find(const std::string& key) {
        std::string reply = "<fkr err='0'>";
        if (keys_.count(key)) {
            const std::string& loc = keys_[key];
            reply += "\n<node loc='" + loc + "'>" + joined(nodes_[loc].manifest) + "\n</node>";
        }
        return reply + "\n</fkr>";
    }
    std::string read(const std::string& loc, const std::string& part) {
        // Checked before nodes_[loc] is used, because operator[] on a map would add an empty node
        // for an unknown location, and the node count decides the next location in create().
        if (!nodes_.count(loc))
            return "<rpr type='0' err='" + std::to_string(errBookLocation) + "'/>";
        const Node& node = nodes_[loc];
        // The part number is compared as text. Part 0 is the manifest, and any other number gives
        // the body with the type of a string list.
        if (part == "0")
            return "<rpr type='" + std::to_string(iManifest) + "' err='0'/>" +
                   joined(node.manifest);
        return "<rpr type='" + std::to_string(iStrList) + "' err='0'/>" + joined(node.body);
    }

    // Guards both maps; operator() takes it for the whole request.
    std::mutex mutex_;
    // Nodes by location, the location being kept as decimal text just as it travels in the
    // replies.
    std::map<std::string, Node> nodes_;
    // Locations by mark and upper-case name, for example NSALT to 4096.
    std::map<std::string, std::string> keys_;
};

// A script, and what it leaves in out.
struct aBookCase {
    // Shown by SCOPED_TRACE when the case fails.
    const char* name;
    // Passed through InDir before it runs, so DIR stands for the scratch folder.
    const char* body;
    // The exact text expected in out. It passes through InDir as well, so paths can be written
    // with DIR here too.
    const char* out;
};

// Scripts get a manifest named "Salt" and a content from the host, as the globals m and c: their
// classes' own modules are not these. Parts come back through the factory.
class BookBindings : public ScriptTest {
protected:
    // The base fixture comes first because Host() needs its runtime; TearDown() undoes the steps
    // in the opposite order.
    void SetUp() override {
        ScriptTest::SetUp();
        // Remembers whether this call made the factory, so that TearDown() deletes only an
        // instance this fixture owns.
        ownFactory = CFactory::CreateInstance();
        manifest->StrInsert("[Manifest]", atTail);
        manifest->StrInsert("Name=Salt", atTail);
        content->StrInsert("white", atTail);
        content->StrInsert("grains", atTail);
        // Names and modules are registered in upper case although the scripts write m and CAtom.
        // Both objects are offered as plain CAtom, matching the declarations RunBook() puts before
        // each script.
        Host("M", "CATOM", manifest.Ptr());
        Host("C", "CATOM", content.Ptr());
    }
    void TearDown() override {
        // Built-in modules are shared by every runtime of the process: each load that a
        // global's registration made is given back.
        for (const auto& [name, module] : hosted) {
            // The global is released before the module its registration loaded. Both calls are
            // made once per entry in hosted, so the list must match the successful registrations
            // exactly.
            runtime->ReleaseGlb(name.c_str());
            runtime->releaseModB(module.c_str());
        }
        if (ownFactory) CFactory::DeleteInstance();
        // Last, since the releases above still use the runtime.
        ScriptTest::TearDown();
    }
    // Registers a host object as a script global and notes it for TearDown(). The script gets the
    // object's address, so the caller keeps the object in a TPtr while scripts use it. ASSERT_TRUE
    // leaves only this method: the calling test goes on after a failure, and a failed registration
    // is not added to hosted.
    void Host(const char* name, const char* module, CAtom* object) {
        ASSERT_TRUE(runtime->SetGlobal(name, module, reinterpret_cast<uintptr_t>(object)));
        hosted.emplace_back(name, module);
    }

    // Runs a script with m and c declared. A script using a further host object must have its glb
    // line passed in globals, each ending with a line break, as for book and odd.
    bool RunBook(const std::string& body, const std::string& globals = "") {
        return Run(InDir(body), "glb m : CAtom\nglb c : CAtom\n" + globals);
    }
    // Runs the cases in order in one runtime and one scratch folder. Files made by a case are
    // still there for the next, and some cases below depend on that. A script that fails to run
    // ends the loop, while a wrong result is reported and the next case still runs.
    void RunCases(const aBookCase* cases, size_t n) {
        for (size_t k = 0; k < n; ++k) {
            const aBookCase& c = cases[k];
            SCOPED_TRACE(c.name);
            // Clears the result of the previous case, so that a script which sets nothing cannot
            // pass on old text.
            runtime->SetStrGlb("OUT", "");
            ASSERT_TRUE(RunBook(c.body)) << errorText << " " << code;
            EXPECT_EQ(Out(), InDir(c.out));
        }
    }

    bool ownFactory = false;
    TPtr<CManifest> manifest = new CManifest;
    TPtr<CStrList> content = new CStrList;
    // Global name and module name of each successful Host() call, in order of registration.
    std::vector<std::pair<std::string, std::string>> hosted;
};

// What the same script does to a book of either kind, declared as CBook: a node with a
// manifest and a content, its name made and found (one hit, at the node), its parts read back
// and its hit named from its manifest.
constexpr const char* kNodeScript =
    "var r : CRef := CRef()\n"
    "out := string(b.Open) + ' ' + string(b.CreateNode(r, m, c, '')) + ' ' + string(r.Loc > 0)\n"
    "out := out + ' ' + string(b.MakeBookKey('N', 'Salt', r, false))\n"
    "out := out + ' ' + string(b.IfBookKey('N', 'SALT', false))\n"
    "out := out + string(b.HasTargets('N', 'pepper', false))\n"
    "var hits : CFindList := CFindList()\n"
    "out := out + ' ' + string(b.FindBookKey('Name', 'salt', hits, false))\n"
    "var hit : CFindItem := hits.FindItem(1)\n"
    "out := out + ' ' + string(hit.RefEquals(r)) + string(valid(hits.FindItem(2)))\n"
    "out := out + ' ' + string(hit.GetBook.Slow = b.Slow)\n"
    "var p : CAtom := b.ReadPart(r, 0, '')\n"
    "out := out + ' [' + p.ToString + '] [' + b.ReadPart(r, 1, '').ToString + ']'\n"
    "out := out + ' [' + b.GetManifest(r).ToString + ']'\n"
    "out := out + ' ' + string(hits.GetNames(b)) + ' ' + hit.GetName\n"
    "var more : CFindList := CFindList()\n"
    "out := out + ' ' + string(more.FindKey(b, 78, 'salt', false))\n"
    "out := out + string(more.FindItem(1).RefEquals(r)) + more.Error\n";
// In order: open, create and a location above 0; key made; SALT found but pepper not; the search,
// its hit at the node and no second hit; the same Slow as the book. Then part 0, part 1 and the
// manifest in brackets, the hit's name taken from Name=Salt, and a search by the number 78, the
// character code of N, that ends with error 0.
constexpr const char* kNodeOut =
    "True True True True TrueFalse True TrueFalse True [[Manifest]\nName=Salt] [white\ngrains] "
    "[[Manifest]\nName=Salt] True Salt TrueTrue0";

TEST_F(BookBindings, ALocalBookIsMadeWrittenAndSearched) {
    // The shared script starts by assigning out afresh, so the result of Create is saved in made
    // and put back in front afterwards.
    ASSERT_TRUE(RunBook(std::string("var b : CBook := CLocalBook('DIR/lib.tov')\n"
                                    "out := string(b.Create(2, 8, 16, 64, 100)) + ' '\n"
                                    "var made$ := out\n") +
                        kNodeScript + "out := made + out\n" +
                        "out := out + ' ' + b.IAm + ' ' + b.Ima + ' ' + string(b.Slow)\n"
                        "out := out + ' [' + b.GetTLL + '] ' + b.Path\n"
                        "out := out + ' ' + string(b.Close)\n"))
        << errorText;
    // A local book is not slow, has an empty GetTLL, and gives its folder with a closing slash as
    // its path.
    EXPECT_EQ(Out(),
              "True " + std::string(kNodeOut) + " #type 80 False [] " + dir.Path() + "/ True");
}

// The walk of the key hash gives each home bucket, each key with its node (the two root nodes'
// and the name made) and the end; a key found through the book's index is the node's.
TEST_F(BookBindings, TheKeyHashOfALocalBookIsWalked) {
    // The script only appends to out and so needs it empty at the start. It writes one "line;" per
    // step of the walk. The loop ends before the end line is appended, so that line is printed
    // separately after the first blank, followed by the lookup, the key size, the node's location
    // and Close.
    ASSERT_TRUE(
        RunBook("var b : CLocalBook := CLocalBook('DIR/lib.tov')\n"
                "b.Create(2, 8, 16, 64, 100)\n"
                "b.Open\n"
                "var r : CRef := CRef()\n"
                "b.CreateNode(r, m, nil, '')\n"
                "b.MakeBookKey('N', 'Salt', r, false)\n"
                "var h : CRefs := b.GetFile\n"
                "var line : CBookInfo := CBookInfo(512)\n"
                "var walked? := h.GetFirstKey(line)\n"
                "while walked do\n"
                "  out := out + line.ToString + ';'\n"
                "  walked := h.GetNextKey(line)\n"
                "endwhile\n"
                "var at : CRef := CRef()\n"
                "out := out + ' ' + line.ToString + ' ' + string(h.FindKey('NSALT', at)) + ' '\n"
                "out := out + string(at.Loc = r.Loc) + ' ' + h.SizeKey + ' ' + r.Loc + ' ' + "
                "string(b.Close)\n"))
        << errorText;
    const std::string out = Out();
    // The first blank divides the walk from the rest. This works because neither the walk's lines
    // nor the three keys expected in it contain one.
    const std::string end = out.substr(out.find(' '));
    const std::string walk = out.substr(0, out.find(' '));
    std::smatch node;
    // Checks the end line |*|E, the successful lookup at the node's location, the key size 64 and
    // Close, and captures the location. The match refers into end, so end has to stay alive while
    // node is used below.
    ASSERT_TRUE(std::regex_match(end, node, std::regex(" \\|\\*\\|E True True 64 ([0-9]+) True")))
        << out;
    std::set<std::string> keys;
    size_t homes = 0;
    // Splits a line such as |NSALT|4096; into the key and what follows it. Home buckets carry * as
    // their key and a text that starts with H|.
    const std::regex item("\\|([^|;]+)\\|([^;]*);");
    for (std::sregex_iterator it(walk.begin(), walk.end(), item), stop; it != stop; ++it) {
        const std::string key = (*it)[1];
        if (key == "*") {
            // rfind with position 0 can match only at the start, so this adds 1 for a home bucket
            // line and 0 for another line with the key *.
            homes += (*it)[2].str().rfind("H|", 0) == 0;
        } else {
            // Only the location of NSALT is known to the test, through the script. The locations
            // of the root nodes are replaced by the word node, so the comparison does not depend
            // on them.
            keys.insert(key + "=" + (key == "NSALT" ? (*it)[2].str() : "node"));
        }
    }
    // There are only three keys, so at least eight of the eleven home buckets have none of their
    // own: the walk has to report empty buckets as well.
    EXPECT_EQ(homes, 11u) << walk;
    // A set makes the check independent of the order in which the hash stores the keys.
    EXPECT_EQ(keys, (std::set<std::string>{"<Book>=node", "<Home>=node", "NSALT=" + node[1].str()}))
        << walk;
}

// Adds an open comm and a stub server to the book fixture. The tests call Register() first, to
// choose which book on the server the script sees.
class RemoteBookBindings : public BookBindings {
protected:
    void SetUp() override {
        BookBindings::SetUp();
        ASSERT_TRUE(comm->OpenComm(new CCommResult(false)));
    }
    void TearDown() override {
        // Closed before the base fixture takes down the globals and the runtime.
        comm->CloseComm(new CCommResult(false));
        BookBindings::TearDown();
    }
    // The host's remote book of that name, with its comm, as the script's global book.
    void Register(const char* name) {
        // The port is known only once the server exists, so the address is put together here and
        // not in a constant.
        const std::string address = "kiv://127.0.0.1:" + std::to_string(server.Port()) + "/" + name;
        // Held in a member so that the book outlives the script run, as Host() requires.
        book = new CRemoteBook(comm, "ann", address.c_str());
        Host("BOOK", "CREMOTEBOOK", book.Ptr());
    }
    bool RunRemote(const std::string& body) { return RunBook(body, "glb book : CRemoteBook\n"); }

    // Declared before book, which is made with it, so it is destroyed after book.
    TPtr<CComm> comm = new CComm(TPtr<CAtom>(), "u", "", 0, 100, 8);
    MemoryBookServer memory;
    // Passed by reference because the mutex makes the handler uncopyable. The declaration order
    // matters too: members are destroyed in reverse, so the server goes before the memory it
    // answers from.
    KivServer server{std::ref(memory)};
    TPtr<CRemoteBook> book;
};

TEST_F(RemoteBookBindings, TheSameScriptWorksOnARemoteBook) {
    Register("library");
    // No Create here, unlike in the local test: the server already knows the library. The book
    // global is assigned to a variable of type CBook, so the shared script runs unchanged.
    ASSERT_TRUE(RunRemote(std::string("var b : CBook := book\n") + kNodeScript +
                          "out := out + ' ' + b.IAm + ' ' + b.Ima + ' ' + string(b.Slow)\n"
                          "out := out + ' ' + b.GetTLL + ' ' + string(valid(b.GetFile))\n"
                          "out := out + string(valid(b.GetContent(r))) + ' '\n"
                          "out := out + string(book.Touch) + string(book.CallBack(99))\n"
                          "out := out + ' ' + string(b.Close)\n"))
        << errorText;
    // Compared with the local book, Slow is True and GetTLL gives host, port and book name.
    // GetFile and GetContent both return nothing, while Touch and CallBack succeed as long as the
    // book is open.
    EXPECT_EQ(Out(), std::string(kNodeOut) + " #type 81 True 127.0.0.1:" +
                         std::to_string(server.Port()) + "/library FalseFalse TrueTrue True");
}

TEST_F(RemoteBookBindings, AMissingBookDoesNotOpen) {
    Register("none");
    ASSERT_TRUE(RunRemote("out := string(book.Open) + ' ' + book.Error\n")) << errorText;
    // The error number in the server's obr reply arrives unchanged as the book's error.
    EXPECT_EQ(Out(), "False " + std::to_string(errBookOpen));
}

TEST_F(RemoteBookBindings, LocksKeysPartsAndSearches) {
    Register("library");
    // Runs in two halves around Close. Before it, each kind of call is made once on the open book,
    // with a second Open that has to fail. The key is made under A and asked for under Alpha,
    // since only the first character counts. After Close the same object is used again, and each
    // call has to fail.
    ASSERT_TRUE(RunRemote(
        "var r : CRef := CRef()\n"
        "out := string(book.Open) + string(book.Open) + ' ' + book.Error + ' '\n"
        "book.CreateNode(r, m, c, 'p.txt')\n"
        "out := out + string(book.Lock(r, 1)) + string(book.Unlock(r)) + ' '\n"
        "out := out + string(book.MakeBookKey('A', 'salt', r, false))\n"
        "out := out + string(book.HasTargets('Alpha', 'SALT', false))\n"
        "out := out + string(book.DeleteBookKey('A', 'salt', r, false))\n"
        "out := out + string(book.IfBookKey('A', 'salt', false)) + ' '\n"
        "out := out + string(book.WritePart(r, 1, c, '')) + string(book.RenameNode('a', 'b', "
        "false))\n"
        "var hits : CFindList := CFindList()\n"
        "out := out + string(book.Search('', 'salt', true, hits)) + "
        "string(valid(hits.FindItem(1)))\n"
        "out := out + ' ' + string(book.Close) + ' ' + string(book.Lock(r, 0)) + ' ' + book.Error\n"
        "out := out + ' ' + string(book.FindBookKey('N', 'salt', nil, false))\n"
        "out := out + string(book.Search('', 'salt', true, nil)) + string(book.Touch)\n"
        "out := out + string(book.CallBack(0)) + string(valid(book.ReadPart(r, 0, '')))\n"))
        << errorText;
    // The second Open leaves errRemoteOpened and the Lock after Close leaves errRemoteClosed. In
    // the third group the False is the deleted key, in the fourth it is the hit the empty search
    // did not give. The last five are the calls on the closed book.
    EXPECT_EQ(Out(), "TrueFalse " + std::to_string(errRemoteOpened) +
                         " TrueTrue TrueTrueTrueFalse TrueTrueTrueFalse True False " +
                         std::to_string(errRemoteClosed) + " FalseFalseFalseFalseFalse");
    const std::vector<KivRequest> requests = server.Requests();
    // Has to be an ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().Command(), "CB");  // nothing went out for a closed book
}

TEST_F(BookBindings, AMissingLocalBookDoesNotOpen) {
    ASSERT_TRUE(
        RunBook("var b : CLocalBook := CLocalBook('DIR/none.tov')\n"
                "out := string(b.Open) + ' ' + b.Error + ' ' + b.Error\n"))
        << errorText;
    // Reading the error hands it out and clears it, so the second read gives 0.
    EXPECT_EQ(Out(), "False " + std::to_string(errBookOpen) + " 0");
}

TEST_F(BookBindings, References) {
    // The copy c keeps 42 when b moves to 7, so copying takes the value and not a link. Clear sets
    // the location to 0, and a negative location is kept as given.
    const aBookCase cases[] = {
        {"made empty, at a location and as a copy",
         "var a : CRef := CRef()\n"
         "var b : CRef := CRef(42)\n"
         "var c : CRef := CRef(b)\n"
         "b.Loc(7)\n"
         "out := '' + a.Loc + ' ' + b.Loc + ' ' + c.Loc\n"
         "c.Clear\n"
         "out := out + ' ' + c.Loc + ' ' + c.IAm + ' ' + c.Ima + ' ' + string(c.Isa(40))\n"
         "out := out + ' ' + CRef(-1).Loc\n",
         "0 7 42 0 #type 40 True -1"},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(BookBindings, KeyHashesAndKeyIndexes) {
    // Inserting apple again returns True but leaves 77 in place; only UpdateKey changes it to 78.
    // A failed lookup sets the reference to 0. With a key size of 16 only the first 15 characters
    // count, so abcdefghijklmnoXYZ finds abcdefghijklmnopq. InsertRef with 0 starts a chain and
    // returns its location. Adding 300 returns another value, yet the walk from the first location
    // still gives all three, and DeleteRef returns False here although 200 is gone from the walk.
    const aBookCase cases[] = {
        {"a hash without buckets hashes to 0",
         "var h : CHash := CHash(0, 'DIR/k.hsh')\n"
         "out := '' + h.myHash('abc') + ' ' + h.SizeKey\n",
         "0 64"},
        {"keys inserted, found, updated and deleted",
         "var h : CHash := CHash(0, 'DIR/k.hsh')\n"
         "h.SetSizes(4, 16, 10)\n"
         "out := '' + h.SizeKey + ' ' + string(h.Create) + string(h.Open)\n"
         "out := out + ' ' + string(h.InsertKey('apple', CRef(77)))\n"
         "out := out + string(h.InsertKey('apple', CRef(5)))\n"
         "var f : CRef := CRef(9)\n"
         "out := out + ' ' + string(h.FindKey('apple', f)) + f.Loc\n"
         "out := out + ' ' + string(h.FindKey('pear', f)) + f.Loc\n"
         "out := out + ' ' + string(h.UpdateKey('apple', CRef(78)))\n"
         "h.FindKey('apple', f)\n"
         "out := out + f.Loc + ' ' + string(h.DeleteKey('apple', f)) + f.Loc\n"
         "out := out + ' ' + string(h.FindKey('apple', f)) + ' '\n"
         "h.InsertKey('abcdefghijklmnopq', CRef(3))\n"
         "out := out + string(h.FindKey('abcdefghijklmnoXYZ', f)) + f.Loc\n"
         "out := out + ' ' + string(h.Close)\n",
         "16 TrueTrue TrueTrue True77 False0 True78 True78 False True3 True"},
        {"reference chains walked",
         "var x : CRefs := CRefs(512, 'DIR/x.idx')\n"
         "x.SetSizes(2, 4, 16, 10)\n"
         "out := string(x.Create) + string(x.Open)\n"
         "var chain# := x.InsertRef(0, CRef(100))\n"
         "out := out + ' ' + string(chain > 0) + string(x.InsertRef(chain, CRef(200)) = chain)\n"
         "out := out + string(x.InsertRef(chain, CRef(300)) = chain) + ' '\n"
         "var n : CRef := CRef()\n"
         "var walked? := x.GetFirstRef(chain, n)\n"
         "while walked do\n"
         "  out := out + n.Loc + ';'\n"
         "  walked := x.GetNextRef(n)\n"
         "endwhile\n"
         "out := out + ' ' + string(x.DeleteRef(chain, CRef(200))) + ' '\n"
         "walked := x.GetFirstRef(chain, n)\n"
         "while walked do\n"
         "  out := out + n.Loc + ';'\n"
         "  walked := x.GetNextRef(n)\n"
         "endwhile\n"
         "out := out + ' ' + x.IAm + ' ' + x.Ima + string(x.Isa(26)) + string(x.Close)\n",
         "TrueTrue TrueTrueFalse 100;200;300; False 100;300; #type 41TrueTrue"},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(BookBindings, BookHeaders) {
    // An unknown field reads as an empty text. The header is read back into a separate record and
    // compared as text with the book's own. The four False are a record of size 0, a target that
    // is no file, a nil target, and reading after the file was closed.
    const aBookCase cases[] = {
        {"a book's header written to a file and read back",
         "var b : CBook := CBook('DIR/x.tov')\n"
         "out := string(b.PutInfoField('owner', 'ann')) + ' ' + b.GetInfoField('owner')\n"
         "out := out + '[' + b.GetInfoField('none') + '] '\n"
         "var f : CFile := CFile('DIR/h.bin')\n"
         "f.Create\n"
         "f.OpenUpdate\n"
         "out := out + string(b.GetBookInfo.WriteFile(f, true))\n"
         "var i : CBookInfo := CBookInfo(512)\n"
         "out := out + string(i.ReadFile(f, true)) + string(i.ToString = b.GetBookInfo.ToString)\n"
         "out := out + ' ' + string(CBookInfo(0).WriteFile(f, true))\n"
         "out := out + string(i.WriteFile(CAtom(), true)) + string(i.WriteFile(nil, false))\n"
         "f.Close\n"
         "out := out + string(i.ReadFile(f, true)) + ' ' + i.Ima + string(i.Isa(5))\n",
         "True ann[] TrueTrueTrue FalseFalseFalseFalse 5True"},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(BookBindings, HitsAndHitLists) {
    // CFindItem copies the reference it is given, in the constructor and in SetRef: h stays at 12
    // when r becomes 99, and at 99 when r becomes 1. A copied hit shares the reference instead, so
    // setting 50 through k shows in h until SetRef gives h a new one. A copied list has hits of
    // its own, so renaming one leaves the original alone. Positions count from 1, -1 is the last,
    // 0 and 9 give nothing. FindRef moves the current hit, and location 0 or a hit already listed
    // is refused.
    const aBookCase cases[] = {
        {"a hit keeps its own reference; a copy shares it",
         "var b : CBook := CBook('DIR/x.tov')\n"
         "var r : CRef := CRef(12)\n"
         "var h : CFindItem := CFindItem(b, r, 'Salt', 3)\n"
         "r.Loc(99)\n"
         "out := h.GetName + ' ' + h.GetPosition + ' ' + h.GetRef.Loc + ' '\n"
         "out := out + string(h.RefEquals(CRef(12))) + string(h.RefEquals(r)) + ' '\n"
         "var k : CFindItem := CFindItem(h)\n"
         "k.GetRef.Loc(50)\n"
         "out := out + h.GetRef.Loc + ' ' + k.GetName + ' '\n"
         "h.SetRef(r)\n"
         "r.Loc(1)\n"
         "var into : CRef := CRef()\n"
         "k.GetRef(into)\n"
         "out := out + h.GetRef.Loc + ' ' + into.Loc + ' ' + string(h.GetBook.Name = b.Name)\n"
         "h.SetPosition(8)\n"
         "h.SetName('Pepper')\n"
         "out := out + ' ' + h.GetPosition + h.GetName + ' ' + h.Ima + string(h.Isa(24))\n",
         "Salt 3 12 TrueFalse 50 Salt 99 50 True 8Pepper 24True"},
        {"a hit without a name or a book",
         "var e : CFindItem := CFindItem(nil, CRef(1), '', 0)\n"
         "out := '[' + e.GetName + '] ' + string(valid(e.GetBook))\n"
         "e.SetBook(CBook('DIR/y.tov'))\n"
         "out := out + string(valid(e.GetBook)) + ' ' + e.GetBook.Name\n",
         "[] FalseTrue DIR/y.tov"},
        {"hits listed, found and copied",
         "var l : CFindList := CFindList()\n"
         "var b : CBook := CBook('DIR/x.tov')\n"
         "out := string(valid(l.FindItem)) + ' ' + string(l.FindInsert(b, CRef(0), 'zero', 0))\n"
         "out := out + string(l.FindInsert(b, CRef(5), 'five', 1))\n"
         "out := out + string(l.FindInsert(b, CRef(6), 'six', 2))\n"
         "var h : CFindItem := CFindItem(b, CRef(7), 'seven', 3)\n"
         "out := out + ' ' + string(l.FindInsert(h)) + string(l.FindInsert(h))\n"
         "out := out + ' ' + string(l.FindRef(CRef(6))) + l.FindItem.GetName\n"
         "out := out + ' ' + string(l.FindRef(CRef(8))) + ' ' + l.FindItem(-1).GetName\n"
         "out := out + ' ' + l.FindItem(1).GetName + string(valid(l.FindItem(9)))\n"
         "out := out + string(valid(l.FindItem(0))) + ' '\n"
         "var c : CFindList := CFindList(l)\n"
         "c.FindItem(1).SetName('copy')\n"
         "out := out + l.FindItem(1).GetName + ' ' + c.FindItem(1).GetName + ' '\n"
         "out := out + c.FindItem(3).GetName + ' ' + l.Error + ' '\n"
         "l.Error(7)\n"
         "out := out + l.Error + ' ' + l.Ima + string(l.Isa(25)) + ' ' + c.Error\n",
         "False FalseTrueTrue TrueFalse Truesix False seven fiveFalseFalse five copy seven 0 7 "
         "25True 0"},
    };
    RunCases(cases, std::size(cases));
}

// A book made by CBook itself answers every book operation as failed and changes nothing.
TEST_F(BookBindings, AnAbstractBook) {
    // The seventeen False follow the order of the calls, from Slow to CreateNode. What needs no
    // storage still works: the name, the path with its closing slash, and the header, where
    // NrParts and the field nrParts are the same value.
    const aBookCase cases[] = {
        {"book operations",
         "var b : CBook := CBook('DIR/sub/x.tov')\n"
         "var r : CRef := CRef(5)\n"
         "out := b.Name + ' ' + b.Path + ' [' + b.GetTLL + '] ' + string(b.Slow) + string(b.Open)\n"
         "out := out + string(b.Create(2, 8, 16, 64, 100)) + string(b.Lock(r, 0))\n"
         "out := out + string(b.Unlock(r)) + string(b.UpdateInfo) + string(b.Close)\n"
         "out := out + string(valid(b.ReadPart(r, 1, ''))) + string(valid(b.GetFile))\n"
         "out := out + string(valid(b.GetManifest(r))) + string(valid(b.GetContent(r)))\n"
         "out := out + string(b.MakeBookKey('A', 'x', r, false)) + string(b.IfBookKey('A', 'x', "
         "true))\n"
         "out := out + string(b.HasTargets('A', 'x', true)) + string(b.RenameNode('a', 'b', "
         "false))\n"
         "out := out + string(b.WritePart(r, 1, m, '')) + string(b.CreateNode(r, m, c, ''))\n"
         "out := out + ' ' + b.Zero + ' ' + b.IAm + ' ' + b.Ima + string(b.Isa(4))\n",
         "DIR/sub/x.tov DIR/sub/ [] FalseFalseFalseFalseFalseFalseFalseFalseFalseFalseFalseFalse"
         "FalseFalseFalseFalseFalse 0 #type 4True"},
        {"header fields, part count and template",
         "var b : CBook := CBook('DIR/x.tov')\n"
         "b.NrParts(3)\n"
         "out := '' + b.NrParts + ' ' + b.GetInfoField('nrParts') + ' '\n"
         "out := out + string(valid(b.GetBookInfo))\n",
         "3 3 True"},
    };
    RunCases(cases, std::size(cases));
}

// The kinds of keys pass as texts: the first character counts, an empty text is no kind.
TEST_F(BookBindings, ALocalBooksKeysErrorsAndLocks) {
    // Locks are counted: two Lock calls allow two Unlock calls, and the third fails. The node was
    // made with nil as content, so GetContent gives nothing while GetManifest works. The second
    // case depends on the first, which leaves lib.tov in the folder: Create then fails and
    // supplies the error that is read once and is 0 afterwards.
    const aBookCase cases[] = {
        {"kinds, descriptors and locks",
         "var b : CLocalBook := CLocalBook('DIR/lib.tov')\n"
         "out := string(b.Create(2, 8, 16, 64, 100)) + string(b.Open)\n"
         "var r : CRef := CRef()\n"
         "b.CreateNode(r, m, nil, '')\n"
         "out := out + ' ' + string(b.MakeBookKey('Keyword', 'spice', r, false))\n"
         "out := out + string(b.IfBookKey('K', 'SPICE', false)) + string(b.IfBookKey('N', "
         "'spice', false))\n"
         "out := out + ' ' + string(b.IfBookKey('', 'spice', false)) + ' ' + b.Error\n"
         "var hits : CFindList := CFindList()\n"
         "out := out + ' ' + string(b.FindBookKey('Kx', 'spice', hits, false))\n"
         "out := out + string(hits.FindItem(1).RefEquals(r))\n"
         "var line : CBookInfo := CBookInfo(512)\n"
         "out := out + ' ' + string(b.GetDesc(r.Loc, line)) + string(line.ToString <> '')\n"
         "out := out + ' ' + string(b.Lock(r, 0)) + string(b.Lock(r, 1)) + string(b.Unlock(r))\n"
         "out := out + string(b.Unlock(r)) + string(b.Unlock(r)) + ' '\n"
         "out := out + string(valid(b.GetContent(r))) + string(valid(b.GetManifest(r)))\n"
         "out := out + ' ' + string(b.DeleteBookKey('K', 'spice', r, false))\n"
         "out := out + string(b.IfBookKey('K', 'spice', false))\n"
         "out := out + ' ' + string(valid(b.GetFile)) + string(b.UpdateInfo) + string(b.Close)\n",
         "TrueTrue TrueTrueFalse False 2306 TrueTrue TrueTrue TrueTrueTrueTrueFalse FalseTrue "
         "TrueFalse TrueTrueTrue"},
        {"an error is handed out once; both setters store it",
         "var b : CLocalBook := CLocalBook('DIR/lib.tov')\n"
         "out := string(b.Create(2, 8, 16, 64, 100)) + ' ' + b.Error + ' ' + b.Error\n"
         "b.SetError(7)\n"
         "out := out + ' ' + b.Error\n"
         "b.StoreError(8)\n"
         "out := out + ' ' + b.Error + ' ' + b.Error\n",
         "False 2303 0 7 8 0"},
    };
    RunCases(cases, std::size(cases));
}

// Calls that would stop the process at the book store's assertions fail instead, and the
// process goes on.
TEST_F(BookBindings, CallsTheBookStoreCannotServeAreRefused) {
    // Each refusal has to return False, 0 or an invalid object. InsertRef answers 0, because its
    // result is a location. An error left in the key index makes the book's next call fail, Close
    // included; after it was read the same book works again. The case after that finds lib.tov
    // already made, so its Create has no effect and its result is not checked. Copying a nil list
    // gives a valid list, while copying a nil hit does not.
    const aBookCase cases[] = {
        {"a key hash that is not open, has no buckets or has no walk",
         "var h : CHash := CHash(0, 'DIR/k.hsh')\n"
         "var f : CRef := CRef()\n"
         "var line : CBookInfo := CBookInfo(512)\n"
         "out := string(h.FindKey('a', f)) + ' ' + h.Error + ' '\n"
         "h.SetSizes(4, 16, 0)\n"
         "out := out + string(h.Create) + ' ' + h.Error + ' ' + string(h.GetFirstKey(line))\n"
         "out := out + ' ' + line.ToString\n"
         "h.SetSizes(4, 16, 10)\n"
         "h.Create\n"
         "h.Open\n"
         "out := out + ' ' + string(h.Open) + ' ' + h.Error + ' ' + string(h.Create) + ' '\n"
         "out := out + string(h.FindKey('a', nil)) + string(h.InsertKey('a', nil))\n"
         "out := out + string(h.GetFirstKey(nil)) + string(h.GetNextKey(line))\n"
         "h.GetFirstKey(line)\n"
         "h.Close\n"
         "out := out + string(h.GetNextKey(line)) + string(h.DeleteKey('a', f))\n",
         "False 2021 False 2313 False |*|E False 2020 False FalseFalseFalseFalseFalseFalse"},
        {"a key index that is not open",
         "var x : CRefs := CRefs(512, 'DIR/x.idx')\n"
         "var n : CRef := CRef()\n"
         "out := string(x.GetFirstRef(5, n)) + string(x.GetNextRef(n)) + ' '\n"
         "out := out + x.InsertRef(0, CRef(1)) + string(x.DeleteRef(5, n)) + ' ' + x.Error\n"
         "x.SetSizes(2, 4, 16, 10)\n"
         "x.Create\n"
         "x.Open\n"
         "out := out + ' ' + x.InsertRef(0, nil) + string(x.GetFirstRef(5, nil))\n"
         "out := out + string(x.Open) + string(x.Close)\n",
         "FalseFalse 0False 2021 0FalseFalseTrue"},
        {"an error left in a book's key index",
         "var b : CLocalBook := CLocalBook('DIR/lib.tov')\n"
         "b.Create(2, 8, 16, 64, 100)\n"
         "b.Open\n"
         "var h : CRefs := b.GetFile\n"
         "out := string(h.FindKey('', CRef())) + ' ' + string(b.IfBookKey('N', 'x', false))\n"
         "out := out + ' ' + b.Error + ' ' + string(b.IfBookKey('$', '<Book>', false)) + ' '\n"
         "h.FindKey('', CRef())\n"
         "out := out + string(b.Close) + ' ' + b.Error + ' ' + string(b.Close)\n",
         "False False 2306 True False 2306 True"},
        {"lists and records the books cannot fill",
         "var b : CLocalBook := CLocalBook('DIR/lib.tov')\n"
         "b.Create(2, 8, 16, 64, 100)\n"
         "b.Open\n"
         "var a : CBook := b\n"
         "out := string(a.FindBookKey('N', '<Book>', nil, false)) + string(a.GetDesc(1, nil))\n"
         "out := out + string(a.Search('', 'x', true, nil)) + string(a.PutInfoField('', 'x'))\n"
         "out := out + string(b.FindBookKey('N', '<Book>', nil, false)) + string(b.GetDesc(1, "
         "nil))\n"
         "out := out + string(b.CreateNode(nil, m, c, '')) + string(valid(b.ReadPart(nil, 0, "
         "'')))\n"
         "out := out + ' ' + string(b.Close)\n",
         "FalseFalseFalseFalseFalseFalseFalseFalse True"},
        {"hits and lists without what they need",
         "var b : CBook := CBook('DIR/x.tov')\n"
         "out := string(valid(CFindItem(b, nil, 'x', 0))) + string(valid(CFindItem(nil)))\n"
         "var l : CFindList := CFindList()\n"
         "out := out + string(l.FindInsert(nil)) + string(l.FindKey(nil, 78, 'x', false))\n"
         "out := out + string(l.GetNames(nil)) + string(valid(CFindList(nil)))\n",
         "FalseFalseFalseFalseFalseTrue"},
    };
    // The cases have to stay in this order, because two of them use the same book file.
    RunCases(cases, std::size(cases));
}

// A list the host filled with an item that is not a hit: the list's members would stop the
// process at it.
TEST_F(BookBindings, AListHoldingSomethingElseThanHits) {
    // The first item is a proper hit and only the second is not. The script asks for the first hit
    // and for its reference 3, and is refused all the same: one foreign item is enough to make the
    // whole list unusable for searching, copying and naming.
    TPtr<CFindList> odd = new CFindList;
    odd->FindInsert(new CBook("x"), new CRef(3), "three", 0);
    odd->Insert(new CItem, atTail);
    // Registered before the script runs, with its own glb line below, as RunBook() declares only m
    // and c.
    Host("ODD", "CFINDLIST", odd.Ptr());
    ASSERT_TRUE(
        RunBook("out := string(valid(odd.FindItem(1))) + string(valid(odd.FindItem))\n"
                "out := out + string(odd.FindRef(CRef(3))) + string(valid(CFindList(odd)))\n"
                "out := out + string(odd.GetNames(CBook('x')))\n",
                "glb odd : CFindList\n"))
        << errorText;
    EXPECT_EQ(Out(), "FalseFalseFalseFalseFalse");
}

}  // namespace

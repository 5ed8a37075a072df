/*
 * Tests CPreferences, a settings tree read from an XML file, and CRecall, which keeps remembered
 * values as attributes in that tree. The Preferences fixture writes a known document into a
 * scratch directory and loads it, so tests can read, change and reload a real file; the Recall
 * fixture adds the process-wide instance through which CRecall works. Releasing a CPreferences
 * object is what saves it, so the tests about files drop the pointer first and then look at
 * book.kpf and its .bak. The shared instance would outlive a test, so whoever creates it here also
 * deletes it.
 */
#include "base/config/prefs.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/core/record.h"
#include "base/dom/element.h"
#include "base/dom/xpath.h"
#include "tests/support/scratch.h"

namespace {

using tltest::ReadText;
using tltest::WriteText;

// The values cover the edge cases of the getters: mixed case in On and OFF, a hexadecimal number,
// an element without text, and settings held in attributes. Several tests compare files with this
// text byte for byte, and the failed-load test keeps its first 60 characters, so an edit near the
// top moves that cut.
const char* const kPreferences =
    "<?xml version=\"1.0\"?>\n"
    "<preferences>\n"
    "  <comm><pause>250</pause><on>On</on><off>OFF</off><hex>0x20</hex></comm>\n"
    "  <windows><treewindow><place>10,20</place><empty/></treewindow>\n"
    "    <textwindow><colors><text color=\"red\" bgcolor=\"white\"/></colors></textwindow>\n"
    "  </windows>\n"
    "  <mimemaps><mimemap ext=\"txt\" type=\"text/plain\"/></mimemaps>\n"
    "</preferences>\n";

class Preferences : public ::testing::Test {
protected:
    // A failed load is a fatal failure here, which keeps the test body from running, so the tests
    // can use prefs without checking it.
    void SetUp() override {
        WriteText(file, kPreferences);
        prefs = new CPreferences;
        ASSERT_TRUE(prefs->Load(file.c_str()));
    }

    // The order of these members matters. The initializer of file uses dir, so dir comes first;
    // destruction runs backwards, so prefs, which may write its file when released, goes before
    // the path and the directory.
    tltest::ScratchDir dir;
    std::string file = dir / "book.kpf";
    TPtr<CPreferences> prefs;
};

TEST_F(Preferences, ReadsNumbersTextsAndBooleans) {
    // The number expected in a missing row is 0, not the starting value: the getter overwrites its
    // output even when it finds nothing.
    struct Case {
        const char* prefID;
        bool found;
        int32_t number;
    };
    // On and OFF become 1 and 0 whatever their case, and 0x20 is read as hexadecimal: 2 * 16 = 32.
    for (const Case& c : {Case{"pause", true, 250}, Case{"on", true, 1}, Case{"off", true, 0},
                          Case{"hex", true, 32}, Case{"missing", false, 0}}) {
        SCOPED_TRACE(c.prefID);
        // Starts at a value no row expects, so a getter that leaves its output alone is noticed.
        int32_t number = -1;
        EXPECT_EQ(prefs->GetPreference("comm", c.prefID, number), c.found);
        EXPECT_EQ(number, c.number);
    }
    // "10,20" takes 6 bytes with its terminator: it fits the 16 given first, but not the 4 passed
    // below.
    char buffer[16];
    EXPECT_TRUE(prefs->GetPreference("windows/treewindow", "place", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "10,20");
    // A value that does not fit the buffer is not found.
    EXPECT_FALSE(prefs->GetPreference("windows/treewindow", "place", buffer, 4));
    // The text from the earlier read is gone too: a value that is too long empties the buffer
    // instead of being cut to "10,".
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(prefs->GetStringPref("windows/textwindow", "colors/text/@bgcolor"), "white");
    // With an empty path the setting is found by its name alone, though it lies two levels below
    // the root.
    EXPECT_EQ(prefs->GetStringPref("", "place"), "10,20");
    // A null name means that the path itself, here an absolute one, leads to the setting.
    EXPECT_EQ(prefs->GetStringPref("/preferences/comm/pause", nullptr), "250");
    EXPECT_EQ(prefs->GetStringPref("comm", "nothing"), "");
    // "1" is a number to the long form and false to the boolean one.
    EXPECT_TRUE(prefs->GetBoolPref("comm", "on"));
    EXPECT_FALSE(prefs->GetBoolPref("comm", "pause"));
    EXPECT_FALSE(prefs->GetBoolPref("comm", "missing"));
    // An element that exists but holds no text counts as not found.
    EXPECT_FALSE(prefs->GetPreference("windows/treewindow", "empty", buffer, sizeof buffer));
}

// A single read under the document's lock answers as the getter it stands for, and leaves the
// lock free for another thread.
TEST_F(Preferences, LockedReadsAnswerAsTheGetters) {
    // The rows hold no expected values: what counts is that the locked form and the plain getter
    // agree, also for a missing setting, an attribute and an empty element.
    struct Case {
        const char* path;
        const char* prefID;
    };
    for (const Case& c :
         {Case{"comm", "pause"}, Case{"comm", "on"}, Case{"comm", "off"}, Case{"comm", "hex"},
          Case{"comm", "missing"}, Case{"windows/textwindow", "colors/text/@color"},
          Case{"windows/treewindow", "empty"}}) {
        SCOPED_TRACE(std::string(c.path) + " " + c.prefID);
        EXPECT_EQ(prefs->LockedStringPref(c.path, c.prefID),
                  prefs->GetStringPref(c.path, c.prefID));
        EXPECT_EQ(prefs->LockedBoolPref(c.path, c.prefID), prefs->GetBoolPref(c.path, c.prefID));
        EXPECT_EQ(prefs->LockedIntPref(c.path, c.prefID), prefs->GetIntPref(c.path, c.prefID));
    }
    // The change comes from a second thread on purpose. Had one of the locked reads above kept the
    // lock, Enter would block there and the join would never return.
    std::thread writer([this] {
        prefs->Enter();
        prefs->SetPreference("comm", "pause", 300);
        prefs->Leave();
    });
    writer.join();
    EXPECT_EQ(prefs->LockedIntPref("comm", "pause"), 300);
}

TEST_F(Preferences, WritesAndCreatesSettings) {
    EXPECT_TRUE(prefs->SetPreference("windows/treewindow", "place", "1,2"));
    EXPECT_EQ(prefs->GetStringPref("windows/treewindow", "place"), "1,2");
    // An element path that does not exist is made, but holds no value.
    EXPECT_FALSE(prefs->SetPreference("windows/formwindow", "size", "3,4"));
    // The false result above is about the value: the path now exists, but there is no text node at
    // its end to hold "3,4".
    EXPECT_FALSE(prefs->findTextNode("windows/formwindow/size", nullptr, false));
    EXPECT_EQ(prefs->GetStringPref("windows/formwindow", "size"), "");
    // Selects the element itself, since the empty text read above would look the same if nothing
    // had been made.
    TPtr<CXPath> xpath = new CXPath;
    EXPECT_TRUE(xpath->SelectSingleNode(prefs, "/preferences/windows/formwindow/size"));
    // An attribute step is made and filled in one call.
    EXPECT_TRUE(prefs->SetPreference("windows/formwindow", "colors/text/@color", "blue"));
    EXPECT_EQ(prefs->GetStringPref("windows/formwindow", "colors/text/@color"), "blue");
    EXPECT_TRUE(prefs->SetPreference("comm", "@port", 8080));
    EXPECT_EQ(prefs->GetIntPref("comm", "@port"), 8080);
    // The record's text begins with its separator, and fields count from one: in "|10|20|30" field
    // 3 is "30".
    TPtr<CRecord> sizes = new CRecord("|10|20|30");
    EXPECT_TRUE(prefs->SetPreference("books", "config/@sizes", sizes));
    EXPECT_EQ(prefs->GetRecPref("books", "config/@sizes")->GetField(3), "30");
    // A missing record setting comes back as an empty record, not as null, so the result can be
    // used through the pointer at once.
    EXPECT_TRUE(prefs->GetRecPref("books", "config/@none")->Empty());
}

// A name from outside goes into a path as a literal: quotes in it change nothing.
TEST_F(Preferences, NamesFromOutsideStayLiterals) {
    // Pasted between plain quotes this would give [@ext='x' or @ext!=''], a condition that the
    // existing txt entry meets. The empty answer below shows that it was compared as one text.
    const std::string hostile = "x' or @ext!='";
    const std::string path = "mimemap[@ext=" + XPathLiteral(hostile) + "]/@type";
    EXPECT_EQ(prefs->GetStringPref("mimemaps", path.c_str()), "");
    // Makes a second mimemap whose ext is the whole odd text. Reading txt afterwards proves that
    // the setter did not land on the existing entry.
    EXPECT_TRUE(prefs->SetPreference("mimemaps", path.c_str(), "evil/type"));
    const std::string plain = "mimemap[@ext=" + XPathLiteral("txt") + "]/@type";
    EXPECT_EQ(prefs->GetStringPref("mimemaps", plain.c_str()), "text/plain");
    EXPECT_EQ(prefs->GetStringPref("mimemaps", path.c_str()), "evil/type");
    // A text with both quotes becomes concat(), which reads but makes nothing.
    for (const std::string text : {"&lt;", "it's", "say \"hi\"", "a b", "a\"b'c"}) {
        SCOPED_TRACE(text);
        const std::string step = "mimemap[@ext=" + XPathLiteral(text) + "]/@type";
        // Only a"b'c has both kinds of quote. The setter then fails and the read stays empty; with
        // one kind or none, the other kind can enclose the text and the entry is made.
        const bool both = text.find('\'') != text.npos && text.find('"') != text.npos;
        EXPECT_EQ(prefs->SetPreference("mimemaps", step.c_str(), text.c_str()), !both);
        EXPECT_EQ(prefs->GetStringPref("mimemaps", step.c_str()), both ? "" : text);
    }
    // Evaluates the literal alone, without a document lookup, to show that concat() joins back to
    // the same characters and that &amp; in it is not decoded.
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CXPathItem> value = xpath->Evaluate(prefs, XPathLiteral("a\"b'c&amp;").c_str());
    ASSERT_TRUE(value);
    EXPECT_EQ(value->String(), "a\"b'c&amp;");
}

TEST_F(Preferences, BookNamesMatchAsTheyStand) {
    // Loads other contents into the object that SetUp has already filled, so the second load has
    // to replace the first tree.
    WriteText(file, "<preferences><books>"
                    "<book><name>plain</name><filename>plain.tov</filename></book>"
                    "<book><name>it's</name><filename>/books/its.tov</filename></book>"
                    "<book><name>a]/b</name><filename>odd.tov</filename></book>"
                    "</books></preferences>");
    ASSERT_TRUE(prefs->Load(file.c_str()));
    // An empty filename means no match. "Plain" fails because case counts, and the two rows with
    // quotes would select books if their text were taken as part of the expression instead of as a
    // name.
    const struct {
        const char* name;
        const char* filename;
    } cases[] = {
        {"plain", "plain.tov"},
        {"it's", "/books/its.tov"},
        {"a]/b", "odd.tov"},
        {"Plain", ""},
        {"x' or name!='", ""},
        {"plain'] | //book[name='it's", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is tried twice, once ending in the text node below "books/" and once in the
        // element below "books": both ways of writing the path have to reach the same value.
        const std::string text = CPreferences::NamedPrefID("book", c.name, "filename/text()");
        EXPECT_EQ(prefs->GetStringPref("books/", text.c_str()), c.filename);
        const std::string element = CPreferences::NamedPrefID("book", c.name, "filename");
        EXPECT_EQ(prefs->GetStringPref("books", element.c_str()), c.filename);
    }
}

TEST_F(Preferences, SavedWithABackupWhenDestroyed) {
    ASSERT_TRUE(prefs->SetPreference("comm", "pause", "500"));
    // An older backup is put in place to show that saving replaces it rather than keeping the
    // first one.
    WriteText(dir / "book.kpf.bak", "older backup");
    // Drops the fixture's reference, which destroys the object and thereby saves it. The checks on
    // the files have to come after this.
    prefs = nullptr;
    // The backup holds the file as it was loaded, byte for byte; the changed settings are in
    // book.kpf, which a second object reads back.
    EXPECT_EQ(ReadText(dir / "book.kpf.bak"), kPreferences);
    TPtr<CPreferences> again = new CPreferences;
    ASSERT_TRUE(again->Load(file.c_str()));
    EXPECT_EQ(again->GetIntPref("comm", "pause"), 500);
    EXPECT_EQ(again->GetStringPref("windows/textwindow", "colors/text/@color"), "red");
}

// The file is written back, with its backup, only when the settings changed, by whatever
// route; settings as they were loaded leave the file (the same file, not a copy) and an older
// backup as they were.
TEST_F(Preferences, WrittenBackOnlyWhenTheSettingsChanged) {
    // Each change runs on a freshly loaded object, and written tells whether releasing that object
    // should replace the file and its backup.
    const struct {
        const char* name;
        std::function<void(CPreferences&)> change;
        bool written;
    } cases[] = {
        {"nothing done", [](CPreferences&) {}, false},
        {"settings read",
         [](CPreferences& p) {
             p.GetIntPref("comm", "pause");
             p.GetStringPref("windows/textwindow", "colors/text/@color");
         },
         false},
        {"a setting set to the value it holds",
         [](CPreferences& p) { p.SetPreference("comm", "pause", "250"); }, false},
        {"a setting changed and changed back",
         [](CPreferences& p) {
             // 250 becomes 500 and then 250 again, so the end state equals the loaded one. A mark
             // set by every setter call would wrongly cause a save here.
             p.SetPreference("comm", "pause", 500);
             p.SetPreference("comm", "pause", 250);
         },
         false},
        {"a setting changed", [](CPreferences& p) { p.SetPreference("comm", "pause", 500); },
         true},
        {"an element made on the way of a setter",
         [](CPreferences& p) { p.SetPreference("windows/formwindow", "size", "3,4"); }, true},
        {"the tree changed directly",
         [](CPreferences& p) {
             // Goes past the setters through the DOM calls, so a change noticed only inside
             // SetPreference would be lost.
             p.DocumentElementPtr()->AppendChild(TPtr<CNode>(p.CreateElement("recall")));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are put back for every row, since a row that saves leaves a changed file and
        // a new backup behind.
        WriteText(file, kPreferences);
        WriteText(dir / "book.kpf.bak", "older backup");
        // Equal text cannot tell an untouched file from one rewritten with the same contents; the
        // inode number can, when saving puts a new file in place. It is 0 if the file cannot be
        // examined.
        const auto inode = [&] {
            struct stat status {};
            return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
        };
        const auto before = inode();
        TPtr<CPreferences> each = new CPreferences;
        ASSERT_TRUE(each->Load(file.c_str()));
        c.change(*each);
        each = nullptr;
        if (c.written) {
            EXPECT_EQ(ReadText(dir / "book.kpf.bak"), kPreferences);
            EXPECT_NE(ReadText(file), kPreferences);
        } else {
            EXPECT_EQ(ReadText(dir / "book.kpf.bak"), "older backup");
            EXPECT_EQ(ReadText(file), kPreferences);
            EXPECT_EQ(inode(), before);
        }
    }
}

// Two bad starts must not cost the user the settings: a failed load writes nothing back.
TEST_F(Preferences, LeftUntouchedAfterAFailedLoad) {
    // The fixture's object is released while its settings are unchanged, so it writes nothing and
    // cannot interfere with the damaged file made next.
    prefs = nullptr;
    // The first 60 characters end inside the closing tag of pause, at "</paus", so the text is not
    // well-formed XML.
    const std::string damaged = std::string(kPreferences).substr(0, 60);
    WriteText(file, damaged);
    std::filesystem::remove(dir / "book.kpf.bak");
    // One round is not enough: if a failed start did save, the first would move the damaged file
    // into the backup and the second would overwrite that backup as well.
    for (int start = 0; start < 2; ++start) {
        TPtr<CPreferences> bad = new CPreferences;
        EXPECT_FALSE(bad->Load(file.c_str()));
        // The name is kept after the failure, so the object does know a file it could write to;
        // holding back the save cannot depend on an empty name.
        EXPECT_EQ(bad->FileName(), file);
        // Even a setting made after the failed load must not reach the file.
        bad->SetPreference("comm", "pause", "1");
    }
    EXPECT_EQ(ReadText(file), damaged);
    EXPECT_FALSE(std::filesystem::exists(dir / "book.kpf.bak"));
    // Never loaded: nothing to back up or save.
    { TPtr<CPreferences> unused = new CPreferences; }
    EXPECT_EQ(ReadText(file), damaged);
}

TEST_F(Preferences, Singleton) {
    // The instance belongs to the process, so this also relies on earlier tests having deleted
    // theirs. A second create is refused and leaves the first instance in place.
    EXPECT_EQ(CPreferences::GetInstance(), nullptr);
    EXPECT_TRUE(CPreferences::CreateInstance());
    EXPECT_FALSE(CPreferences::CreateInstance());
    EXPECT_NE(CPreferences::GetInstance(), nullptr);
    CPreferences::DeleteInstance();
    EXPECT_EQ(CPreferences::GetInstance(), nullptr);
}

// Two objects have the same file loaded here: prefs from the base fixture and the shared instance.
// Tests change only the shared one; prefs stays as loaded, so its release does not write old
// settings over the new.
class Recall : public Preferences {
protected:
    void SetUp() override {
        Preferences::SetUp();
        ASSERT_TRUE(CPreferences::CreateInstance());
        ASSERT_TRUE(CPreferences::GetInstance()->Load(file.c_str()));
    }
    // Runs before the members are destroyed, so the instance saves while the scratch directory
    // object still exists.
    void TearDown() override { CPreferences::DeleteInstance(); }
};

TEST_F(Recall, KeysAreSqueezedAndValuesEscaped) {
    CRecall recall("find");
    EXPECT_EQ(recall.Path(), "/preferences/recall/find");
    CPreferences* shared = CPreferences::GetInstance();
    TPtr<CXPath> xpath = new CXPath;
    // The element is there before a value has been stored: constructing the CRecall made it.
    EXPECT_TRUE(xpath->SelectSingleNode(shared, recall.Path().c_str()));
    // The key loses its blank and its capitals and becomes the attribute searchtext. The
    // preferences getter shows the stored, escaped text, while reading through CRecall gives the
    // original characters.
    recall.Value("Search Text", "a<b & \"c\"");
    EXPECT_EQ(shared->GetStringPref(recall.Path().c_str(), "@searchtext"),
              "a&lt;b &amp; &quot;c&quot;");
    char buffer[64];
    // "SEARCH text" and "search-text" squeeze to the same attribute as "Search Text", so they all
    // share one value.
    EXPECT_TRUE(recall.Value("SEARCH text", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "a<b & \"c\"");
    EXPECT_EQ(recall.Value("search-text"), "a<b & \"c\"");
    EXPECT_EQ(recall.Value("other"), "");
    // Nothing of the key is kept by the squeeze: it is stored whole, encoded.
    recall.Value("--", "x");
    EXPECT_EQ(recall.Value("--"), "x");
    // Each "-" is byte 2d, so "--" becomes "_x" followed by 2d2d.
    EXPECT_EQ(shared->GetStringPref(recall.Path().c_str(), "@_x2d2d"), "x");
    // Has to be a writable array, as squeezeit shortens the text in place. The digit stays because
    // it is not the first character.
    char name[] = "Last Name 2!";
    CRecall::squeezeit(name);
    EXPECT_STREQ(name, "lastname2");
}

// Every key that names no attribute as it stands is held in a form that does, and reads back
// after the file is saved and loaded again; keys that are names stay as they were.
TEST_F(Recall, EveryKeyRoundTripsThroughTheFile) {
    // Letters and digits are kept in lower case and a leading digit gets "_" in front; when
    // nothing is left, the bytes follow "_x" in hexadecimal. The attributes must differ from row
    // to row, since all values are stored before the first is read back. So the key "_x20" becomes
    // "x20" and does not meet the blank, which is held as "_x20".
    const struct {
        const char* what;
        const char* key;
        const char* attribute;
    } table[] = {
        {"a name", "lastName", "lastname"},
        {"space", "First Name", "firstname"},
        {"colon", "ns:key", "nskey"},
        {"non-ASCII UTF-8 among letters", "caf\xC3\xA9", "caf"},
        {"digit first", "1st", "_1st"},
        {"digits only", "2024", "_2024"},
        {"digit first after a blank", " 3 Tries", "_3tries"},
        {"colon only", ":", "_x3a"},
        {"blank only", " ", "_x20"},
        {"non-ASCII UTF-8 only", "\xE5\x90\x8D\xE5\x89\x8D", "_xe5908de5898d"},
        {"other non-ASCII UTF-8 only", "\xC3\xA9", "_xc3a9"},
        {"looks like an encoded blank", "_x20", "x20"},
        {"looks like an encoded digit", "_4th", "_4th"},
    };
    CRecall recall("dialog");
    CPreferences* shared = CPreferences::GetInstance();
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        // The angle brackets make every value need escaping, so the round trip through the file
        // covers that too.
        const std::string value = std::string("<") + row.what + ">";
        recall.Value(row.key, value.c_str());
        const std::string attribute = std::string("@") + row.attribute;
        EXPECT_FALSE(CNode::invalidChar(row.attribute));
        EXPECT_FALSE(shared->GetStringPref(recall.Path().c_str(), attribute.c_str()).empty());
    }
    // Deleting the instance saves it, and the new one reads the file. The pointer in shared is
    // dangling from here on; recall is used further and has to find the new instance.
    CPreferences::DeleteInstance();
    ASSERT_TRUE(CPreferences::CreateInstance());
    ASSERT_TRUE(CPreferences::GetInstance()->Load(file.c_str()));
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        const std::string value = std::string("<") + row.what + ">";
        EXPECT_EQ(recall.Value(row.key), value);
        char buffer[64];
        EXPECT_TRUE(recall.Value(row.key, buffer, sizeof buffer));
        EXPECT_EQ(buffer, value);
    }
    // The empty key names nothing: nothing stored, nothing read.
    recall.Value("", "x");
    EXPECT_EQ(recall.Value(""), "");
}

// Uses no fixture, so there is no shared instance: storing is silently dropped and reading gives
// an empty text.
TEST(RecallWithoutPreferences, StoresAndReadsNothing) {
    CRecall recall("dialog");
    recall.Value("key", "value");
    EXPECT_EQ(recall.Value("key"), "");
}

// The book server's sessions read the preferences while a user's change writes them.
TEST_F(Preferences, ReadersAndAWriterAtOnce) {
    constexpr int kReaders = 8;
    constexpr int kRounds = 300;
    // The readers only raise this flag, and it is judged once after the joins. It is atomic
    // because several threads may set it.
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                // No thread writes this attribute, so any other answer means that the read was
                // disturbed by the writer's changes elsewhere in the tree.
                if (prefs->GetStringPref("windows/textwindow", "colors/text/@color") != "red")
                    wrong = true;
                int32_t pause = 0;
                // The setting starts at 250 and the writer stores 250 to 549, so a lower number or
                // a miss can't come from a whole value.
                if (!prefs->GetPreference("comm", "pause", pause) || pause < 250) wrong = true;
                prefs->GetBoolPref("comm", "on");
                // The writer creates this attribute during the run, so it may or may not exist
                // yet. The answer is ignored; the read is there to meet the tree while it grows.
                prefs->GetStringPref("windows", "counter/@n");
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            prefs->SetPreference("comm", "pause", 250 + i);
            prefs->SetPreference("windows", "counter/@n", i);
        }
    });
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(wrong);
    // The last round stores 250 + 300 - 1 = 549.
    EXPECT_EQ(prefs->GetIntPref("comm", "pause"), 250 + kRounds - 1);
}

}  // namespace

// A book through power cuts. A workload of book operations runs once on a disk that keeps each
// file's unsynced writes apart (tests/support/powercut.h), marking each operation as it is
// acknowledged; from that record the states a power cut at each point could leave are built and
// opened as the next run of the program would open them (its journal put back or cleared). Each
// must hold every acknowledged operation exactly and the one in flight whole or not at all, take
// a new node, satisfy the independent reader tests/data/book_reader.py and leave no journal set
// aside. A second power cut during or after the recovery of such a state, and a write or sync
// that fails anywhere in an operation, must lose nothing either.
//
// The states are many: the test runs a dense sample of them, chosen by a fixed seed. With
// TOLVANE_POWER_CUTS=all in the environment it runs every one (several minutes in the optimised
// build).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "tests/base/book/bookfiles.h"
#include "tests/support/lcg.h"
#include "tests/support/powercut.h"

namespace {

using booktest::Lines;
using booktest::Manifest;
using booktest::Text;
using tltest::DiskChange;
using tltest::DiskTrace;
using tltest::FolderFiles;
using tltest::Landing;
using tltest::PowerCut;
using tltest::PowerCutDisk;

constexpr char kBook[] = "book.tov";

bool Everything() {
    const char* all = std::getenv("TOLVANE_POWER_CUTS");
    return all && std::string(all) == "all";
}

// ---- the book's workload ----

struct NodeModel {
    std::string manifest;
    std::string content;
    // The content's own file, when it has one.
    std::string file;
};

// What the book holds after some operations: its nodes (in the order made) with their parts,
// node names and tags (kind 'T').
struct PowerBook {
    // What it is the book after.
    std::string after = "nothing";
    bool made = false;
    std::vector<uint32_t> nodes;
    std::map<uint32_t, NodeModel> parts;
    std::map<std::string, uint32_t> names;
    std::map<std::string, std::set<uint32_t>> tags;
};

// Every name and tag the workload ever uses: each is looked up in every state.
struct Universe {
    std::set<std::string> names;
    std::set<std::string> tags;
};

std::string Joined(const std::set<uint32_t>& nodes) {
    std::string text;
    for (const uint32_t node : nodes) text += std::to_string(node) + ",";
    return text;
}

// A part's text on one line, its lines ended by '/'.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = '/';
    }
    return text;
}

std::string Described(const PowerBook& m, const Universe& u) {
    std::string text;
    for (const std::string& name : u.names) {
        const auto found = m.names.find(name);
        text += "name " + name + ": " +
                (found == m.names.end() ? "-" : std::to_string(found->second)) + "\n";
    }
    for (const std::string& tag : u.tags) {
        const auto found = m.tags.find(tag);
        text += "tag " + tag + ": " + (found == m.tags.end() ? "" : Joined(found->second)) + "\n";
    }
    for (const uint32_t node : m.nodes) {
        const NodeModel& parts = m.parts.at(node);
        text += "node " + std::to_string(node) + ": " + OneLine(parts.manifest) + " | " +
                OneLine(parts.content) + "\n";
    }
    return text;
}

// What the book shows: its names and tags, and the nodes of a model read, each as Described
// puts it.
struct BookSight {
    std::string keys;
    std::map<uint32_t, std::string> nodes;

    // As Described puts the model.
    std::string For(const PowerBook& m) const {
        std::string text = keys;
        for (const uint32_t node : m.nodes) text += nodes.at(node);
        return text;
    }
};

BookSight Observe(CLocalBook& book, const PowerBook& m, const Universe& u) {
    BookSight seen;
    for (const std::string& name : u.names) {
        const std::vector<uint32_t> hits = booktest::Hits(book, 'N', name);
        book.Error();
        seen.keys += "name " + name + ": " +
                     (hits.empty()       ? "-"
                      : hits.size() == 1 ? std::to_string(hits[0])
                                         : "several") +
                     "\n";
    }
    for (const std::string& tag : u.tags) {
        const std::vector<uint32_t> hits = booktest::Hits(book, 'T', tag);
        book.Error();
        const std::set<uint32_t> nodes(hits.begin(), hits.end());
        seen.keys +=
            "tag " + tag + ": " + (nodes.size() == hits.size() ? Joined(nodes) : "twice") + "\n";
    }
    for (const uint32_t node : m.nodes) {
        const std::string& file = m.parts.at(node).file;
        TPtr<CRef> ref = new CRef(node);
        const std::string manifest = Text(book.GetManifest(ref));
        book.Error();
        std::string content = Text(book.ReadPart(ref, 1, file.c_str()));
        book.Error();
        // A block saved as text ends its file with a line end, and loaded ends with a NUL.
        while (!file.empty() && !content.empty() &&
               (content.back() == '\0' || content.back() == '\r' || content.back() == '\n')) {
            content.pop_back();
        }
        seen.nodes[node] = "node " + std::to_string(node) + ": " + OneLine(manifest) + " | " +
                           OneLine(content) + "\n";
    }
    return seen;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

// The first lines where the book reads otherwise than it should, cut short.
std::string Difference(const std::string& seen, const std::string& wanted) {
    const std::vector<std::string> a = LinesOf(seen);
    const std::vector<std::string> b = LinesOf(wanted);
    std::string text;
    int shown = 0;
    for (size_t i = 0; i < std::max(a.size(), b.size()) && shown < 3; ++i) {
        const std::string x = i < a.size() ? a[i] : "";
        const std::string y = i < b.size() ? b[i] : "";
        if (x == y) continue;
        size_t from = 0;
        while (from < x.size() && from < y.size() && x[from] == y[from]) ++from;
        from = from > 60 ? from - 40 : 0;
        text += "\n  reads    " + x.substr(from, 100) + "\n  not      " + y.substr(from, 100);
        ++shown;
    }
    return text;
}

// One book operation: its calls, and on success the model it leaves.
struct Operation {
    std::string what;
    std::function<bool(CLocalBook&, PowerBook&)> run;
};

// The calls of a run of writes, kept or dropped whole.
bool InOneRun(CLocalBook& book, const std::function<bool()>& writes) {
    if (!book.BeginWrites()) return false;
    const bool done = writes();
    return book.EndWrites(done) && done;
}

uint32_t NodeOf(const PowerBook& m, size_t k) { return m.nodes.at(k); }

// The place among the nodes of the node the name names.
size_t IndexOf(const PowerBook& m, const std::string& name) {
    const uint32_t node = m.names.at(name);
    return size_t(std::find(m.nodes.begin(), m.nodes.end(), node) - m.nodes.begin());
}

// A file a save or a Create left beside the book under its fresh name; empty when none.
std::string LeftOver(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".new")) return name;
    }
    return "";
}

// The steps the operations are made of; each changes the book and, when it succeeds, the model.
struct Steps {
    static bool Topic(CLocalBook& b, PowerBook& m, const std::string& name, const std::string& tag,
                      TPtr<CAtom> body, const std::string& file) {
        TPtr<CRef> node = new CRef;
        TPtr<CManifest> manifest = Manifest(name);
        if (!b.CreateNode(node, TPtr<CAtom>(manifest), body, file.c_str()) ||
            !b.MakeBookKey('N', name.c_str(), node, false) ||
            (!tag.empty() && !b.MakeNewNodeKey('T', tag.c_str(), node, false))) {
            return false;
        }
        m.nodes.push_back(node->Loc());
        m.parts[node->Loc()] = {Text(TPtr<CAtom>(manifest)), Text(body), file};
        m.names[name] = node->Loc();
        if (!tag.empty()) m.tags[tag].insert(node->Loc());
        return true;
    }
    static bool Content(CLocalBook& b, PowerBook& m, size_t k, TPtr<CAtom> body) {
        const uint32_t node = NodeOf(m, k);
        NodeModel& parts = m.parts[node];
        if (!b.WritePart(new CRef(node), 1, body, parts.file.c_str())) return false;
        parts.content = Text(body);
        return true;
    }
    static bool ManifestPart(CLocalBook& b, PowerBook& m, size_t k, const std::string& name) {
        const uint32_t node = NodeOf(m, k);
        TPtr<CManifest> manifest = Manifest(name);
        manifest->StrInsert(("Title=rewritten as " + name).c_str(), atTail);
        if (!b.WritePart(new CRef(node), 0, TPtr<CAtom>(manifest), "")) return false;
        m.parts[node].manifest = Text(TPtr<CAtom>(manifest));
        return true;
    }
    static bool AddTag(CLocalBook& b, PowerBook& m, size_t k, const std::string& tag) {
        const uint32_t node = NodeOf(m, k);
        if (!b.MakeBookKey('T', tag.c_str(), new CRef(node), false)) return false;
        m.tags[tag].insert(node);
        return true;
    }
    static bool RemoveTag(CLocalBook& b, PowerBook& m, size_t k, const std::string& tag) {
        const uint32_t node = NodeOf(m, k);
        if (!b.DeleteBookKey('T', tag.c_str(), new CRef(node), false)) return false;
        m.tags[tag].erase(node);
        if (m.tags[tag].empty()) m.tags.erase(tag);
        return true;
    }
    static bool Rename(CLocalBook& b, PowerBook& m, const std::string& from,
                       const std::string& to) {
        if (!b.RenameNode(from.c_str(), to.c_str(), false)) return false;
        m.names[to] = m.names.at(from);
        m.names.erase(from);
        return true;
    }
    static bool RemoveName(CLocalBook& b, PowerBook& m, const std::string& name) {
        if (!b.DeleteBookKey('N', name.c_str(), new CRef(m.names.at(name)), false)) return false;
        m.names.erase(name);
        return true;
    }
    static bool AddName(CLocalBook& b, PowerBook& m, size_t k, const std::string& name) {
        const uint32_t node = NodeOf(m, k);
        if (!b.MakeBookKey('N', name.c_str(), new CRef(node), false)) return false;
        m.names[name] = node;
        return true;
    }
};

TPtr<CAtom> Body(int32_t lines, size_t width, char fill) {
    return TPtr<CAtom>(Lines(lines, width, fill));
}

TPtr<CAtom> FileBody(size_t n, char fill) {
    const std::string bytes(n, fill);
    return TPtr<CAtom>(new CBlock(bytes.data(), uint32_t(bytes.size())));
}

std::string TopicName(size_t i) { return "t" + std::to_string(i); }
std::string Colour(size_t i) { return i % 3 == 0 ? "Tred" : i % 3 == 1 ? "Tgreen" : "Tblue"; }

// Made with small buckets (two keys a hash bucket, two nodes a reference bucket) so that
// overflow and reference buckets are appended along the way.
std::vector<Operation> PowerWorkload() {
    std::vector<Operation> ops;
    const auto add = [&ops](std::string what, std::function<bool(CLocalBook&, PowerBook&)> run) {
        ops.push_back({std::move(what), std::move(run)});
    };
    add("Create", [](CLocalBook& b, PowerBook& m) {
        if (!b.Create(2, 2, 2, 24, 8) || !b.Open()) return false;
        m.made = true;
        return true;
    });
    const auto topic = [&](size_t i) {
        add("a node with its name and tag " + TopicName(i), [i](CLocalBook& b, PowerBook& m) {
            return InOneRun(b, [&] {
                return Steps::Topic(b, m, TopicName(i), Colour(i), Body(3, 16, char('a' + i)), "");
            });
        });
    };
    const auto content = [&](const char* what, size_t k, int32_t lines, size_t width, char fill) {
        add(std::string(what) + " of node " + std::to_string(k), [=](CLocalBook& b, PowerBook& m) {
            return Steps::Content(b, m, k, Body(lines, width, fill));
        });
    };
    const auto manifest = [&](size_t k, const std::string& name) {
        add("a manifest rewritten of node " + std::to_string(k),
            [=](CLocalBook& b, PowerBook& m) { return Steps::ManifestPart(b, m, k, name); });
    };
    const auto addTag = [&](size_t k, const std::string& tag) {
        add("tag " + tag + " added to node " + std::to_string(k),
            [=](CLocalBook& b, PowerBook& m) { return Steps::AddTag(b, m, k, tag); });
    };
    const auto removeTag = [&](size_t k, const std::string& tag) {
        add("tag " + tag + " removed from node " + std::to_string(k),
            [=](CLocalBook& b, PowerBook& m) { return Steps::RemoveTag(b, m, k, tag); });
    };
    for (size_t i = 0; i < 8; ++i) topic(i);
    content("a rewrite within the reserve", 0, 3, 16, 'z');
    content("a rewrite beyond the reserve", 1, 9, 40, 'y');
    manifest(2, TopicName(2));
    addTag(0, "Tshape");
    addTag(1, "Tshape");
    addTag(2, "Tshape");
    removeTag(1, Colour(1));
    add("a file of its own for its part", [](CLocalBook& b, PowerBook& m) {
        return InOneRun(b, [&] {
            return Steps::Topic(b, m, "filed", "Tfiled", FileBody(700, 'f'), "filed.part");
        });
    });
    add("t3 renamed",
        [](CLocalBook& b, PowerBook& m) { return Steps::Rename(b, m, TopicName(3), "three"); });
    add("t4's name removed",
        [](CLocalBook& b, PowerBook& m) { return Steps::RemoveName(b, m, TopicName(4)); });
    add("t4 named again",
        [](CLocalBook& b, PowerBook& m) { return Steps::AddName(b, m, 4, "four"); });
    add("several changes in one run", [](CLocalBook& b, PowerBook& m) {
        return InOneRun(b, [&] {
            return Steps::Content(b, m, 5, Body(10, 40, 'x')) &&
                   Steps::ManifestPart(b, m, 6, "six") && Steps::AddTag(b, m, 7, "Tshape") &&
                   Steps::RemoveTag(b, m, 0, Colour(0)) &&
                   Steps::Rename(b, m, TopicName(7), "seven") &&
                   Steps::Topic(b, m, TopicName(8), Colour(8), Body(2, 10, 'i'), "");
        });
    });
    add("the file part rewritten",
        [](CLocalBook& b, PowerBook& m) { return Steps::Content(b, m, 8, FileBody(2000, 'g')); });
    for (size_t i = 9; i < 20; ++i) topic(i);
    for (size_t k = 0; k < 18; k += 3)
        content("a rewrite within the reserve", k, 3, 12, char('k' + k));
    for (size_t k = 10; k < 16; ++k)
        content("a rewrite beyond the reserve", k, 6 + int32_t(k), 30, 'w');
    for (size_t k = 9; k < 15; ++k) addTag(k, "Tshape");
    for (size_t k = 9; k < 15; k += 2) removeTag(k, "Tshape");
    for (size_t k = 12; k < 18; k += 2) manifest(k, TopicName(k + 1));
    add("t15 renamed",
        [](CLocalBook& b, PowerBook& m) { return Steps::Rename(b, m, TopicName(15), "fifteen"); });
    add("t16's name removed",
        [](CLocalBook& b, PowerBook& m) { return Steps::RemoveName(b, m, TopicName(16)); });
    add("the file part rewritten again",
        [](CLocalBook& b, PowerBook& m) { return Steps::Content(b, m, 8, FileBody(300, 'h')); });
    add("several topics in one run", [](CLocalBook& b, PowerBook& m) {
        return InOneRun(b, [&] {
            return Steps::Topic(b, m, TopicName(20), "Tshape", Body(2, 8, 'p'), "") &&
                   Steps::Topic(b, m, TopicName(21), "Tshape", Body(2, 8, 'q'), "") &&
                   Steps::Content(b, m, 2, Body(12, 30, 'r'));
        });
    });
    for (size_t i = 22; i < 26; ++i) topic(i);
    content("a rewrite within the new reserve", 1, 9, 40, 'v');
    removeTag(8, "Tfiled");
    add("t9's name removed",
        [](CLocalBook& b, PowerBook& m) { return Steps::RemoveName(b, m, TopicName(9)); });
    add("t9's name given to t10",
        [](CLocalBook& b, PowerBook& m) { return Steps::AddName(b, m, 11, TopicName(9)); });
    add("several changes in one run, again", [](CLocalBook& b, PowerBook& m) {
        return InOneRun(b, [&] {
            return Steps::RemoveTag(b, m, 21, "Tshape") && Steps::RemoveTag(b, m, 22, "Tshape") &&
                   Steps::AddName(b, m, 22, "twenty-one") &&
                   Steps::Content(b, m, 0, Body(3, 12, 'e')) &&
                   Steps::ManifestPart(b, m, 21, "twenty");
        });
    });
    add("a second file of its own", [](CLocalBook& b, PowerBook& m) {
        return InOneRun(b, [&] {
            return Steps::Topic(b, m, "second", "Tfiled", FileBody(500, 's'), "second.part");
        });
    });
    add("both files rewritten in a run of several changes", [](CLocalBook& b, PowerBook& m) {
        return InOneRun(b, [&] {
            return Steps::Content(b, m, IndexOf(m, "filed"), FileBody(1500, 'm')) &&
                   Steps::AddTag(b, m, IndexOf(m, "second"), "Tshape") &&
                   Steps::Content(b, m, IndexOf(m, "second"), FileBody(40, 'n')) &&
                   Steps::ManifestPart(b, m, 5, "five") && Steps::AddName(b, m, 5, "five");
        });
    });
    add("a file rewritten twice in a run, with a chain key", [](CLocalBook& b, PowerBook& m) {
        return InOneRun(b, [&] {
            const size_t second = IndexOf(m, "second");
            return Steps::Content(b, m, second, FileBody(300, 'o')) &&
                   Steps::RemoveTag(b, m, second, "Tshape") &&
                   Steps::Content(b, m, second, FileBody(900, 'p')) &&
                   Steps::AddTag(b, m, 6, "Tfiled");
        });
    });
    for (size_t i = 26; i < 31; ++i) topic(i);
    add("a file rewritten in a run that makes a node", [](CLocalBook& b, PowerBook& m) {
        return InOneRun(b, [&] {
            return Steps::Content(b, m, IndexOf(m, "filed"), FileBody(3, 'q')) &&
                   Steps::Topic(b, m, TopicName(31), "Tfiled", Body(2, 9, 'r'), "");
        });
    });
    return ops;
}

// ---- the workload recorded ----

struct Recording {
    DiskTrace trace;
    // models[k] and folders[k]: the book and its folder after k operations were acknowledged.
    std::vector<PowerBook> models;
    std::vector<FolderFiles> folders;
    // The writes and syncs each operation made.
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    Universe universe;
    std::string failure;
};

// The name of the node a state takes after a recovery, in the tests of a second power cut.
constexpr char kAgain[] = "again";

const Recording& Recorded() {
    static const Recording recording = [] {
        Recording r;
        CFactory::CreateInstance();
        booktest::ScratchDir dir;
        TPtr<CLocalBook> book = new CLocalBook((dir / kBook).c_str());
        PowerBook model;
        r.models.push_back(model);
        r.folders.push_back({});
        r.universe.names.insert(kAgain);
        {
            PowerCutDisk disk(dir.Path());
            for (const Operation& op : PowerWorkload()) {
                const uint32_t writes = disk.Writes();
                const uint32_t syncs = disk.Syncs();
                if (!op.run(*book, model)) {
                    r.failure = op.what + " failed: " + std::to_string(book->Error());
                    break;
                }
                disk.Mark(r.models.size());
                model.after = std::to_string(r.models.size()) + " operations";
                r.models.push_back(model);
                r.folders.push_back(tltest::ReadFolder(dir.Path()));
                r.calls.emplace_back(disk.Writes() - writes, disk.Syncs() - syncs);
                for (const auto& named : model.names) r.universe.names.insert(named.first);
                for (const auto& tagged : model.tags) r.universe.tags.insert(tagged.first);
            }
            r.trace = disk.Trace();
        }
        book->Close();
        return r;
    }();
    return recording;
}

// The marks of a trace before a cut.
size_t MarksBefore(const DiskTrace& trace, size_t cut) {
    size_t marks = 0;
    for (size_t i = 0; i < cut; ++i) marks += trace.changes[i].kind == DiskChange::mark;
    return marks;
}

size_t FirstFailed(const DiskTrace& trace) {
    for (size_t i = 0; i < trace.changes.size(); ++i) {
        if (trace.changes[i].kind == DiskChange::failed) return i;
    }
    return trace.changes.size();
}

// A state is judged once for what it may be.
size_t StateKey(const FolderFiles& files, size_t may) {
    size_t hash = std::hash<size_t>()(may);
    for (const auto& [name, bytes] : files) {
        hash = hash * 1000003u ^ std::hash<std::string>()(name);
        hash = hash * 1000003u ^ std::hash<std::string>()(bytes);
    }
    return hash;
}

// What a state may be: one of these books (a book not made: no book at all).
using MayBe = std::vector<const PowerBook*>;

size_t KeyOf(const MayBe& may) {
    size_t hash = 0;
    for (const PowerBook* m : may) hash = hash * 31 + std::hash<const void*>()(m);
    return hash;
}

// The states checked, and what they found wrong.
class StateCheck {
public:
    explicit StateCheck(const Recording& r) : r_(r) {}

    // The open book is one of the books it may be (the one found goes to matched); else what it
    // reads otherwise.
    std::string Judge(CLocalBook& book, const MayBe& may, const PowerBook** matched) {
        std::string nearest;
        // The nodes of the last book read: they hold those of the others.
        const BookSight seen = Observe(book, *may.back(), r_.universe);
        for (const PowerBook* m : may) {
            if (!m->made) continue;
            const std::string wanted = Described(*m, r_.universe);
            if (seen.For(*m) == wanted) {
                if (matched) *matched = m;
                return "";
            }
            nearest += "\nas after " + m->after + ":" + Difference(seen.For(*m), wanted);
        }
        return nearest.empty() ? "a book where none should be" : nearest;
    }

    // Opens the folder's book as the next run of the program would: it must be one of the books
    // it may be, take a new node, close with its journal cleared and none set aside, and the
    // independent reader must read it (ReaderVerdict).
    std::string Check(const std::string& folder, const MayBe& may,
                      const PowerBook** matched = nullptr) {
        ++checked_;
        const std::string path = folder + "/" + kBook;
        TPtr<CLocalBook> book = new CLocalBook(path.c_str());
        if (!book->Open()) {
            const uint32_t error = book->Error();
            for (const PowerBook* m : may) {
                if (!m->made) return "";
            }
            return "the book does not open (" + std::to_string(error) + ")";
        }
        // Many states open to the same files: each of those is judged once.
        const FolderFiles opened = tltest::ReadFolder(folder);
        for (const PowerBook* m : may) {
            if (passed_.count(StateKey(opened, KeyOf({m}))) == 0) continue;
            if (matched) *matched = m;
            return "";
        }
        const PowerBook* match = nullptr;
        const std::string wrong = Judge(*book, may, &match);
        if (!wrong.empty()) return wrong;
        if (matched) *matched = match;
        // It takes a node, which reads back.
        TPtr<CRef> node = new CRef;
        if (!book->CreateNode(node, TPtr<CAtom>(Manifest("later")), Body(2, 9, 'l'), "") ||
            !book->MakeBookKey('N', "later", node, false) ||
            booktest::Hits(*book, 'N', "later") != std::vector<uint32_t>{node->Loc()} ||
            Text(book->GetContent(node)) != Text(Body(2, 9, 'l'))) {
            return "a new node cannot be written and read back (" + std::to_string(book->Error()) +
                   ")";
        }
        if (!book->Close()) return "the book does not close";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bak") == 0)
                return "a journal was set aside: " + name;
        }
        if (booktest::JournalHot(path)) return "the journal stays hot";
        if (const std::string left = LeftOver(folder); !left.empty())
            return "a fresh file is left: " + left;
        keepForReader(path);
        passed_.insert(StateKey(opened, KeyOf({match})));
        return "";
    }

    // The independent reader's verdict on every distinct book file checked: empty when it reads
    // them all.
    std::string ReaderVerdict() {
        if (readerFiles_ == 0) return "";
        return tltest::CommandOutput(
            "python3 - '" + readerDir_.Path() +
            "' <<'EOF'\n"
            "import os, sys\n"
            "sys.path.insert(0, '" TL_TEST_DATA
            "')\n"
            "import book_reader\n"
            "for name in sorted(os.listdir(sys.argv[1])):\n"
            "    try:\n"
            "        book_reader.read(os.path.join(sys.argv[1], name), 512, True)\n"
            "    except Exception as e:\n"
            "        print(name, e)\n"
            "EOF\n");
    }

    size_t Checked() const { return checked_; }

private:
    void keepForReader(const std::string& path) {
        const std::string bytes = tltest::ReadWhole(path);
        const size_t hash = std::hash<std::string>()(bytes);
        if (!readerSeen_.insert(hash).second) return;
        tltest::WriteText(readerDir_ / (std::to_string(hash) + ".tov"), bytes);
        ++readerFiles_;
    }

    const Recording& r_;
    size_t checked_ = 0;
    booktest::ScratchDir readerDir_;
    std::unordered_set<size_t> readerSeen_;
    size_t readerFiles_ = 0;
    // The files of the states that passed, as opened, with the book they matched.
    std::unordered_set<size_t> passed_;
};

// The cuts of a trace swept: at each, the landings of the sample (every one with
// TOLVANE_POWER_CUTS=all, else what was synced, and with the odds given from a fixed seed,
// everything landed and each other one) are built, each state once, and checked. Failures are
// counted, the first few reported.
class CutSweep {
public:
    CutSweep(StateCheck& check, uint32_t seed, uint32_t landedOneIn, uint32_t othersOneIn)
        : check_(check), pick_(seed), landedOneIn_(landedOneIn), othersOneIn_(othersOneIn) {}

    // may(marks): what a state may be with that many of the trace's marks before its cut. The
    // cuts before the mark numbered wholeUntil take every landing.
    void Sweep(const DiskTrace& trace, size_t from, const std::string& folder,
               const std::string& where, const std::function<MayBe(size_t marks)>& may,
               size_t wholeUntil = 0) {
        PowerCut power(trace, from);
        for (size_t cut = from; cut <= trace.changes.size(); ++cut) {
            power.MoveTo(cut);
            const size_t marks = MarksBefore(trace, cut);
            const MayBe could = may(marks);
            const bool whole = Everything() || marks < wholeUntil;
            const auto landings = power.Landings(uint32_t(cut), whole ? 8 : 1);
            for (size_t i = 0; i < landings.size(); ++i) {
                const uint32_t oneIn = i == 0 ? 1 : i == 1 ? landedOneIn_ : othersOneIn_;
                if (!whole && pick_.below(oneIn) != 0) continue;
                const FolderFiles files = power.Build(landings[i].second);
                if (!seen_.insert(StateKey(files, KeyOf(could))).second) continue;
                tltest::WriteFolder(folder, files);
                Report(check_.Check(folder, could),
                       where + ", cut at change " + std::to_string(cut) + " of " +
                           std::to_string(trace.changes.size()) + ", " + landings[i].first);
            }
        }
    }

    void Report(const std::string& wrong, const std::string& where) {
        if (wrong.empty() || ++failures_ > 5) return;
        ADD_FAILURE() << where << ": " << wrong;
    }

    size_t Failures() const { return failures_; }

private:
    StateCheck& check_;
    tltest::lcg pick_;
    uint32_t landedOneIn_;
    uint32_t othersOneIn_;
    std::unordered_set<size_t> seen_;
    size_t failures_ = 0;
};

class PowerCuts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Recorded().failure, "");
        ASSERT_EQ(Recorded().models.size(), PowerWorkload().size() + 1);
    }
    // What a state of the workload may be with that many operations acknowledged: the book after
    // them, or after the one in flight.
    MayBe Acked(size_t acked) const {
        MayBe may{&r.models[acked]};
        if (acked + 1 < r.models.size()) may.push_back(&r.models[acked + 1]);
        return may;
    }
    std::string InFlight(size_t acked) const {
        const std::vector<Operation> ops = PowerWorkload();
        return acked < ops.size() ? ops[acked].what : "nothing";
    }

    // The book in dir, which may be any of may, opened with its journal put back, then given a
    // node "again", on a disk that records it; the cuts of that record swept into the folder.
    // False when it could not be recorded (the failure reported).
    bool RecoverAndCut(StateCheck& check, CutSweep& sweep, const std::string& folder,
                       const MayBe& may, const std::string& where) {
        DiskTrace trace;
        const PowerBook* recovered = nullptr;
        PowerBook after;
        {
            PowerCutDisk disk(dir.Path());
            TPtr<CLocalBook> book = new CLocalBook((dir / kBook).c_str());
            if (!book->Open()) {
                sweep.Report("the book does not open", where);
                return false;
            }
            disk.Mark(1);
            const std::string wrong = check.Judge(*book, may, &recovered);
            if (!wrong.empty()) {
                sweep.Report(wrong, where);
                return false;
            }
            after = *recovered;
            after.after = "the recovery and the node \"again\"";
            if (!InOneRun(*book, [&] {
                    return Steps::Topic(*book, after, kAgain, "", Body(2, 7, 'A'), "");
                })) {
                sweep.Report("the next operation fails", where);
                return false;
            }
            disk.Mark(2);
            book->Close();
            trace = disk.Trace();
        }
        sweep.Sweep(trace, 0, folder, where + ", then", [&](size_t marks) {
            return marks == 0 ? may : marks == 1 ? MayBe{recovered, &after} : MayBe{&after};
        });
        return true;
    }

    const Recording& r = Recorded();
    booktest::ScratchDir dir;
};

// Every cut point of the workload's trace; while the book is being made, with every landing.
TEST_F(PowerCuts, EveryStateAPowerCutLeavesHoldsEveryAcknowledgedOperation) {
    StateCheck check(r);
    CutSweep sweep(check, 103, 3, 64);
    sweep.Sweep(
        r.trace, 0, dir.Path(), "the workload", [this](size_t acked) { return Acked(acked); }, 1);
    EXPECT_EQ(sweep.Failures(), 0u)
        << "states that lose or tear an operation, of " << check.Checked();
    EXPECT_EQ(check.ReaderVerdict(), "");
    RecordProperty("states", int(check.Checked()));
}

// States whose journal is put back when the book opens are cut again: while they are put back,
// and while the next operation after that runs. Nothing acknowledged is lost, nor what the
// recovery left.
TEST_F(PowerCuts, ASecondPowerCutDuringOrAfterARecoveryLosesNothing) {
    StateCheck check(r);
    CutSweep sweep(check, 104, 1, 32);
    tltest::lcg pick(105);
    const booktest::ScratchDir second;
    size_t recovered = 0;
    PowerCut power(r.trace, 0);
    for (size_t cut = 0; cut <= r.trace.changes.size(); ++cut) {
        if (!Everything() && pick.below(60) != 0) continue;
        power.MoveTo(cut);
        const size_t acked = MarksBefore(r.trace, cut);
        const auto landings = power.Landings(uint32_t(cut), 1);
        // What was synced and everything landed (as a killed writer leaves it), or one of them all.
        std::vector<size_t> chosen{0, 1};
        if (!Everything()) chosen = {pick.below(uint32_t(landings.size()))};
        for (const size_t i : chosen) {
            if (i >= landings.size()) continue;
            tltest::WriteFolder(dir.Path(), power.Build(landings[i].second));
            if (!booktest::JournalHot(dir / kBook)) continue;
            const std::string where = "a state of a cut at change " + std::to_string(cut) + " (" +
                                      landings[i].first + ", " + InFlight(acked) + " in flight)";
            recovered += RecoverAndCut(check, sweep, second.Path(), Acked(acked), where);
        }
    }
    EXPECT_GT(recovered, 0u);
    EXPECT_EQ(sweep.Failures(), 0u)
        << "states that lose or tear an operation, of " << check.Checked();
    EXPECT_EQ(check.ReaderVerdict(), "");
    RecordProperty("states", int(check.Checked()));
}

// Each write and each sync of each operation fails in turn, as a full (ENOSPC) or failing (EIO)
// disk fails it. The process goes on and opens the book again: the operation is there whole (only
// if it was acknowledged) or not at all; and so it is after a power cut anywhere from the failure
// on, during the put back of the operation included.
TEST_F(PowerCuts, AFailedWriteOrSyncLeavesTheOperationWholeOrAbsent) {
    StateCheck check(r);
    CutSweep sweep(check, 106, 1, 32);
    tltest::lcg pick(107);
    const booktest::ScratchDir second;
    const std::vector<Operation> ops = PowerWorkload();
    size_t faults = 0;
    for (size_t op = 0; op < ops.size(); ++op) {
        for (const bool sync : {false, true}) {
            const uint32_t calls = sync ? r.calls[op].second : r.calls[op].first;
            // The sample: one sync of each operation, and one write of every third one.
            const uint32_t sampled = calls > 0 && (sync || op % 3 == 0) ? 1 + pick.below(calls) : 0;
            for (uint32_t nth = 1; nth <= calls; ++nth) {
                if (!Everything() && nth != sampled) continue;
                const int error = sync || nth % 2 ? EIO : ENOSPC;
                const std::string where = ops[op].what + ", its " + (sync ? "sync " : "write ") +
                                          std::to_string(nth) + " failed";
                tltest::WriteFolder(dir.Path(), r.folders[op]);
                bool done = false;
                DiskTrace trace;
                {
                    PowerCutDisk disk(dir.Path());
                    TPtr<CLocalBook> book = new CLocalBook((dir / kBook).c_str());
                    if (op > 0 && !book->Open()) {
                        sweep.Report("the book does not open", where);
                        continue;
                    }
                    if (sync) {
                        disk.FailSync(nth, error);
                    } else {
                        disk.FailWrite(nth, error);
                    }
                    PowerBook model = r.models[op];
                    done = ops[op].run(*book, model);
                    disk.Mark(1);
                    book->Close();
                    const MayBe may = done ? MayBe{&r.models[op + 1]} : Acked(op);
                    TPtr<CLocalBook> again = new CLocalBook((dir / kBook).c_str());
                    if (again->Open()) {
                        sweep.Report(check.Judge(*again, may, nullptr), where + ", opened again");
                        again->Close();
                        const std::string left = LeftOver(dir.Path());
                        sweep.Report(left.empty() ? "" : "a fresh file is left: " + left,
                                     where + ", opened again");
                    } else {
                        // Only a book whose making failed may be missing.
                        sweep.Report(done || r.models[op].made ? "the book does not open" : "",
                                     where);
                    }
                    disk.Mark(2);
                    trace = disk.Trace();
                }
                ++faults;
                sweep.Sweep(trace, FirstFailed(trace), second.Path(), where, [&](size_t marks) {
                    return done && marks > 0 ? MayBe{&r.models[op + 1]} : Acked(op);
                });
            }
        }
    }
    EXPECT_GT(faults, 0u);
    EXPECT_EQ(sweep.Failures(), 0u)
        << "states that lose or tear an operation, of " << check.Checked();
    EXPECT_EQ(check.ReaderVerdict(), "");
    RecordProperty("states", int(check.Checked()));
}

}  // namespace

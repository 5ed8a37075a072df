// Shared pieces of the topic tests: a fixture with the system object, a recording language
// runtime, the object factory and a fresh local book with a manifest template; the book's keys
// read back as text; a receiver that records the Run commands it is sent.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/book/localbook.h"
#include "base/book/refs.h"
#include "base/core/factory.h"
#include "base/core/record.h"
#include "platform/gui/msgbox.h"
#include "tests/base/book/bookfiles.h"
#include "tests/window/system/wdtest.h"
#include "window/wendra.h"

namespace topictest {

// A receiver that records every code reaching it, and the text of each Run command.
class RunRecorder : public CReceiver {
public:
    explicit RunRecorder(CReceiver* parent = nullptr) : CReceiver(parent, true) {}

    bool OnEvent(CEvent* event) override {
        seen.push_back(event->What());
        if (event->What() == WDE_RUNCMD) {
            scripts.push_back(reinterpret_cast<const char*>(event->GetArg()));
            CSystem* system = CSystem::GetInstance();
            topics.push_back(system->Topic());
            return true;
        }
        return CReceiver::OnEvent(event);
    }

    std::vector<uint32_t> seen;
    std::vector<std::string> scripts;
    std::vector<CReceiver*> topics;
};

inline TPtr<CStrList> Lines(const std::vector<std::string>& lines) {
    TPtr<CStrList> list = new CStrList;
    for (const std::string& line : lines) list->StrInsert(line.c_str(), atTail);
    return list;
}

inline std::vector<std::string> LinesOf(TPtr<CStrList> list) {
    std::vector<std::string> lines;
    if (!list) return lines;
    for (int32_t i = 1; i <= list->Number(); ++i) lines.push_back(list->StrItem(i));
    return lines;
}

// The template every test book gets.
inline TPtr<CStrList> Template() {
    return Lines(
        {"[Manifest]", "Name=", "Title=", "Source=", "SortOn=", "Events=", "Run=", "ReadKeys="});
}

class TopicTest : public wdtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        CFactory::CreateInstance();
        book = MakeBook(dir / "book.tov");
    }
    void TearDown() override {
        book->Close();
        other = TPtr<CLocalBook>();
        WindowTest::TearDown();
    }

    TPtr<CLocalBook> MakeBook(const std::string& path) {
        TPtr<CLocalBook> made = booktest::MakeBook(path, 500);
        made->SetManifestTemplate(Template());
        return made;
    }

    // A topic bound to the book to make and read others with.
    TPtr<CTopic> Maker(TPtr<CBook> in = TPtr<CBook>()) {
        TPtr<CTopic> topic = new CTopic;
        topic->SetBook(in ? in : TPtr<CBook>(book));
        return topic;
    }
    TPtr<CTopic> Named(const char* name, TPtr<CBook> in = TPtr<CBook>()) {
        TPtr<CTopic> maker = Maker(in);
        TPtr<CTopic> topic = maker->ReadNamedTopic(TPtr<CBook>(), "", name);
        EXPECT_TRUE(topic) << name << " " << maker->PeekError();
        return topic;
    }

    // Every key of the book but its own two, as "kind text: names of the nodes it names".
    std::vector<std::string> Keys(CLocalBook& in) {
        TPtr<CRefs> refs = in.GetFile();
        std::vector<std::pair<std::string, uint32_t>> found;
        TPtr<CRecord> record = new CRecord;
        for (bool more = refs->GetFirstKey(record); more; more = refs->GetNextKey(record)) {
            const std::string key = record->GetField(1);
            if (key == "*" || key[0] == '<') continue;
            found.emplace_back(key, StrToLong(record->GetField(2).c_str()));
        }
        std::vector<std::string> lines;
        for (const auto& [key, location] : found) {
            std::string names;
            std::vector<uint32_t> nodes{location};
            if (key[0] != 'N') nodes = booktest::Chain(*refs, location);
            for (uint32_t node : nodes) names += (names.empty() ? "" : ",") + NameAt(in, node);
            lines.push_back(key.substr(0, 1) + " " + key.substr(1) + ": " + names);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    std::string NameAt(CBook& in, uint32_t location) {
        TPtr<CAtom> manifest = in.GetManifest(new CRef(location));
        if (!manifest || !manifest->Isa(iManifest)) return "?";
        return static_cast<CManifest*>(manifest.Ptr())->GetManifestField("Name");
    }

    // Whether a message box has run since the answer was queued: a box takes it.
    static void QueueSentinel() { gui::QueueMessageBoxAnswer(gui::IDNO); }
    static bool SentinelTaken() {
        return gui::MessageBox(0, "probe", "probe", gui::MB_YESNO) != gui::IDNO;
    }

    booktest::ScratchDir dir;
    TPtr<CLocalBook> book;
    TPtr<CLocalBook> other;
};

}  // namespace topictest

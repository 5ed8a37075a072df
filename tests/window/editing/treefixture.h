// A tree window in an owner window that logs every tree notification, with nodes that are
// receivers logging what reaches them, for the label, tip and drag tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/system/simpletest.h"
#include "window/editing/treelabel.h"
#include "window/editing/treewind.h"

namespace treefix {

// What a notification carried when it arrived.
struct Seen {
    uint32_t code = 0;
    CTree* node = nullptr;
    void* data1 = nullptr;
    void* data2 = nullptr;
    // The lines of a dropped string list.
    std::vector<std::string> lines;
};

inline Seen seenOf(CEvent* event) {
    Seen seen;
    seen.code = event->What();
    CAtom* item = event->Item();
    if (item && item->Isa(iTreeNotify)) seen.node = static_cast<CTreeNotify*>(item)->Node();
    if (item && item->Isa(iNotify)) {
        seen.data1 = static_cast<CNotify*>(item)->Data1();
        seen.data2 = static_cast<CNotify*>(item)->Data2();
    }
    auto* data = static_cast<CAtom*>(seen.data1);
    if (seen.code == WDE_NDROPDATA && data && data->Isa(iStrList)) {
        auto* list = static_cast<CStrList*>(data);
        for (int32_t i = 1; i <= list->Number(); ++i) seen.lines.push_back(list->StrItem(i));
    }
    return seen;
}

inline bool treeCode(uint32_t code) { return code >= 0x8403 && code <= 0x8432; }

// Logs and takes the codes listed; for 0x8419 it answers `tip` as a new text, as scripts do.
struct Log {
    bool take(CEvent* event) {
        log.push_back(seenOf(event));
        if (event->What() == WDE_NLABELTIP && !tip.empty()) {
            auto* notice = static_cast<CNotify*>(event->Item());
            char* text = new char[tip.size() + 1];
            tip.copy(text, tip.size());
            text[tip.size()] = 0;
            notice->Assign(TPtr<CNotify>(new CNotify(notice->Sender(), notice->Point(), text,
                                                     notice->Data2(), notice->Value())));
        }
        for (uint32_t code : takes) {
            if (code == event->What()) return true;
        }
        return false;
    }
    std::vector<uint32_t> codes() const {
        std::vector<uint32_t> out;
        for (const Seen& s : log) {
            if (s.code != WDE_NGETDISPINFO && s.code != WDE_NNODEMOUSE) out.push_back(s.code);
        }
        return out;
    }
    const Seen* find(uint32_t code) const {
        for (const Seen& s : log) {
            if (s.code == code) return &s;
        }
        return nullptr;
    }
    std::vector<Seen> log;
    std::vector<uint32_t> takes;
    std::string tip;
};

class Owner : public CWindow {
public:
    explicit Owner(CReceiver* parent)
        : CWindow(parent, new CRect(100, 100, 300, 200), WDW_POPUP, "owner") {}
    bool OnEvent(CEvent* event) override {
        if (!treeCode(event->What())) return CWindow::OnEvent(event);
        return notes.take(event);
    }
    Log notes;
};

class Node : public CReceiver {
public:
    explicit Node(const std::string& text) : CReceiver(nullptr, true) {
        SetText(text.c_str());
        SetState(CTree::kVisible);
    }
    bool OnEvent(CEvent* event) override { return notes.take(event); }
    Log notes;
};

// The window's inner state, open to the tests.
class Tree : public CTreeWindow {
public:
    using CTreeWindow::CTreeWindow;
    CMyEdit* editor() const { return static_cast<CMyEdit*>(lineEdit.Ptr()); }
    CWindow* tip() const { return labelWindow.Ptr(); }
    CTimer* timer() const { return labelTimer.Ptr(); }
    CTree* resting() const { return labelNode.Ptr(); }
    int32_t row() const { return topRow; }
    void scroll(int32_t rows) { scrollVertical(rows); }
    int32_t high() const { return clientHigh; }
};

inline TPtr<CTree> leaf(const std::string& text) { return new CTree(text.c_str(), 0); }

class TreeFixture : public simpletest::PaintingTest {
protected:
    void SetUp() override {
        PaintingTest::SetUp();
        owner = new Owner(app);
        owner->SetColors(simpletest::colorOf(simpletest::black),
                         simpletest::colorOf(simpletest::white), false);
        ASSERT_TRUE(owner->Open());
    }

    void TearDown() override {
        if (tree) tree->Close();
        tree = nullptr;
        owner->Close();
        owner = nullptr;
        PaintingTest::TearDown();
    }

    // A tree window filling the owner under its root, shown as row 0 and open.
    void show(TPtr<CTree> root) {
        root->SetVisible(true);
        root->SetOpen(true);
        tree = new Tree(owner, new CRect(0, 0, 300, 200), WDW_CHILD, root, "tree");
        tree->SetColors(simpletest::colorOf(simpletest::black),
                        simpletest::colorOf(simpletest::white), false);
        ASSERT_TRUE(tree->Open());
        pump();
        ASSERT_GT(tree->GetRowHeight(), 0);
    }

    // The screen point of row r, x pixels into the window.
    TPtr<CPoint> rowPoint(int32_t r, int32_t x = 30) {
        TPtr<CPoint> point = new CPoint(x, r * tree->GetRowHeight() + tree->GetRowHeight() / 2);
        tree->ClientToScreen(point);
        return point;
    }

    void cmdKey(CReceiver* receiver, uint32_t key) {
        TPtr<CEvent> event = new CEvent(receiver, receiver, WDE_CMDKEY, nullptr, 0);
        event->SetKey(key);
        receiver->unEvent(event);
    }

    TPtr<Owner> owner;
    TPtr<Tree> tree;
};

}  // namespace treefix

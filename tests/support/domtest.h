// Helpers shared by the DOM tests: a document fixture and a listener that logs what it gets.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/dom/document.h"
#include "base/dom/events.h"
#include "base/dom/namednodemap.h"

// Logs "name:phase:type" for every event it handles, then runs its action.
class Recorder : public CItem {
public:
    Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}

    std::function<void(CDOMEvent&)> action;

    void HandleEvent(CAtom* atom) override {
        auto* event = static_cast<CDOMEvent*>(atom);
        log_.push_back(name_ + ":" + std::to_string(event->EventPhase()) + ":" + event->TypePtr());
        if (action) action(*event);
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// A document whose element "root" holds the elements "a" and "b".
class DomFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = doc->CreateElement("root");
        a = doc->CreateElement("a");
        b = doc->CreateElement("b");
        doc->AppendChild(root.Ptr());
        root->AppendChild(a.Ptr());
        root->AppendChild(b.Ptr());
    }

    uint32_t code() { return doc->GetError()->Code(); }

    // The node names of a node's children, joined by blanks.
    static std::string children(CNode* node) {
        std::string names;
        for (CNode* c = node->FirstChildPtr(); c; c = c->NextSiblingPtr()) {
            if (!names.empty()) names += ' ';
            names += c->NodeName();
        }
        return names;
    }

    TPtr<CDocument> doc = new CDocument;
    TPtr<CElement> root;
    TPtr<CElement> a;
    TPtr<CElement> b;
};

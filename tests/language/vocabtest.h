// Helpers of the vocabulary tests: a runtime's source lines from texts, and the system object
// for tests that read its paths.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/strlist.h"
#include "window/system/events/system.h"

namespace zintratest {

inline TPtr<CStrList> Lines(const std::vector<std::string>& lines) {
    TPtr<CStrList> list = new CStrList;
    for (const std::string& line : lines) list->StrInsert(line.c_str(), atTail);
    return list;
}

// The system object lives for one test.
class SystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CSystem::CreateInstance());
        system = CSystem::GetInstance();
    }
    void TearDown() override { CSystem::DeleteInstance(); }

    CSystem* system = nullptr;
};

}  // namespace zintratest

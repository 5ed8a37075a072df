// The error rule of base/core/atom.h across classes, through the chief header alone (which
// therefore has to compile on its own).
#include <gtest/gtest.h>

#include <functional>

#include "base/tamsel.h"

namespace {

// Each case makes one object, fails one call on it, then makes a call of the same family
// succeed: the success must leave 0, not the older failure.
TEST(ErrorRule, ALaterSuccessClearsTheCode) {
    const struct {
        const char* name;
        std::function<TPtr<CAtom>()> make;
        std::function<bool(CAtom&)> failing;
        uint32_t code;
        std::function<bool(CAtom&)> succeeding;
    } cases[] = {
        {"record field too long", [] { return TPtr<CAtom>(new CRecord("|a|b|")); },
         [](CAtom& a) {
             return static_cast<CRecord&>(a).PutField(1, std::string(2000, 'x').c_str());
         },
         errFieldTooLong, [](CAtom& a) { return static_cast<CRecord&>(a).PutField(1, "y"); }},
        {"record missing field", [] { return TPtr<CAtom>(new CRecord("|a|")); },
         [](CAtom& a) { return static_cast<CRecord&>(a).DeleteField(5); }, errNoField,
         [](CAtom& a) { return static_cast<CRecord&>(a).AppendField("z"); }},
        {"tree state", [] { return TPtr<CAtom>(new CTree); },
         [](CAtom& a) { return static_cast<CTree&>(a).SetRender(0xFFFF); }, errTreeState,
         [](CAtom& a) { return static_cast<CTree&>(a).SetRender(1); }},
        {"cipher block size", [] { return TPtr<CAtom>(new CBlowfish("key", 3)); },
         [](CAtom& a) {
             char buffer[8] = {};
             return static_cast<CBlowfish&>(a).Encrypt(buffer, 7);
         },
         errBlowfishSize,
         [](CAtom& a) {
             char buffer[8] = {};
             return static_cast<CBlowfish&>(a).Encrypt(buffer, 8);
         }},
        {"map entry", [] { return TPtr<CAtom>(new CMap); },
         [](CAtom& a) {
             return static_cast<CMap&>(a).MapInsert("k", std::string(2000, 'v').c_str(), atTail);
         },
         errFieldTooLong,
         [](CAtom& a) { return static_cast<CMap&>(a).MapInsert("k", "v", atTail); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CAtom> object = c.make();
        EXPECT_FALSE(c.failing(*object));
        EXPECT_EQ(object->Error(), c.code);
        EXPECT_TRUE(c.succeeding(*object));
        EXPECT_EQ(object->Error(), 0u);
    }
}

// The two halves of the one list of type codes agree: the constant and the class's own name.
TEST(ErrorRule, TypeNamesComeFromTheCodeList) {
    EXPECT_STREQ(CAtom::GetTypeName(CFile::kType), "CFile");
    EXPECT_STREQ(CAtom::GetTypeName(CTree::kType), "CTree");
    EXPECT_STREQ(CAtom::GetTypeName(CStrList::kType), "CStrList");
    EXPECT_STREQ(CAtom::GetTypeName(iDocument), "");  // beyond the named range
    EXPECT_EQ(CDocument::kType, 73);
}

}  // namespace

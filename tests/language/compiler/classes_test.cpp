/*
 * Checks the tables a compile looks names up in: the types with their bases and reference marks,
 * the classes and modules with their methods, and the library's symbol file that fills them. Types
 * are found by index, with 0 for none, while the class table works by a cursor: adding or finding
 * a class makes it current, and the getters and method calls after it speak of that class. The
 * order of calls in these tests therefore matters. The last tests load whole symbol files into a
 * runtime and look at its tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/core/file.h"
#include "base/core/strings.h"
#include "language/runtime/registry.h"
#include "language/runtime/zintrel.h"
#include "tests/language/vocabtest.h"
#include "tests/support/scratch.h"

namespace {

using tltest::ReadText;
using tltest::ScratchDir;
using tltest::WriteText;

// A type list with a chain A -> B -> C, pointers and references, a stop mark and a loop.
TPtr<CTypes> sampleTypes() {
    TPtr<CTypes> types = new CTypes;
    // Field 2 is the name, field 3 the base and field 4 the mark. Tests below rely on the order,
    // since an index counts these lines from 1: B is 6, A is 7, X is 8 and Dangling is 14. Nowhere
    // has no line on purpose.
    for (const char* line :
         {"|TYP|?|||?", "|TYP|#|||#", "|TYP|%|||%", "|TYP|$|||$", "|TYP|C|||", "|TYP|B|C||",
          "|TYP|A|B||", "|TYP|X|||", "|TYP|PX|X|*|", "|TYP|RPX|PX|&|", "|TYP|Stop|A|+|",
          "|TYP|Loop1|Loop2||", "|TYP|Loop2|Loop1||", "|TYP|Dangling|Nowhere|*|"}) {
        types->TypInsert(new CRecord(line));
    }
    return types;
}

TEST(Types, CompatibilityFollowsBases) {
    TPtr<CTypes> types = sampleTypes();
    // The given type may climb its bases to the wanted one, never the other way: A reaches C
    // through B, but C does not reach A. PC, pC and RPC have no line in the table, yet count as C
    // here. The final match heeds case, so A is not a. The + mark on Stop does not end the climb,
    // and the climb from Loop1 must end although its bases form a ring.
    const struct {
        const char* given;
        const char* wanted;
        bool compatible;
    } cases[] = {
        {"A", "C", true},      {"A", "B", true},        {"A", "A", true},    {"C", "A", false},
        {"A", "PC", true},     {"A", "pC", true},       {"A", "RPC", true},  {"#", "#", true},
        {"#", "%", false},     {"A", "a", false},       {"", "C", false},    {"A", "", false},
        {"Loop1", "C", false}, {"Unknown", "C", false}, {"Stop", "C", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(types->compatible(c.given, c.wanted), c.compatible) << c.given << " " << c.wanted;
    }
}

// The table reads a type's fields as a record of its line gives them: blanks trimmed, a quoted
// delimiter kept inside its field.
TEST(Types, FieldsAreReadAsTheLinesRecordGivesThem) {
    TPtr<CTypes> types = new CTypes;
    // A line's first character is its delimiter, so the last line is split at the exclamation
    // marks.
    const char* const lines[] = {"|TYP|  Spaced \t|C||", "|TYP|'Quo|ted'|Spaced|*|",
                                 "|TYP|C|||", "!TYP!Bang!C!&!"};
    for (const char* line : lines) types->TypInsert(new CRecord(line));
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const CRecord record(line);
        std::string name = record.GetField(2);
        Trim(name.data(), weBoth);
        // Trim works on the characters in place and leaves the string's own length as it was, so
        // the length is set again from the new end mark.
        name.resize(std::strlen(name.c_str()));
        const int32_t at = types->getTypeIndex(name.c_str(), hdName);
        // Index 0 means not found and would make the reads below pointless, hence the assertion.
        ASSERT_GT(at, 0);
        EXPECT_STREQ(types->StrItemPtr(at), line);
        std::string base = record.GetField(3);
        Trim(base.data(), weBoth);
        // Filled beforehand, so that a lookup that writes nothing cannot pass for one that found
        // the base.
        char found[16] = "junk";
        const bool hasBase = !std::string(base.c_str()).empty();
        EXPECT_EQ(types->getTypeName(at, found, sizeof found, hdBase) != 0, hasBase);
        if (hasBase) {
            EXPECT_STREQ(found, base.c_str());
        }
    }
    // A line given again under the same name, in other case, replaces the first.
    types->TypInsert(new CRecord("|TYP|spaced|||"));
    // Still four lines: the name is compared trimmed and without case, so the new line takes the
    // first one's place at index 1.
    EXPECT_EQ(types->Number(), 4);
    EXPECT_STREQ(types->StrItemPtr(1), "|TYP|spaced|||");
}

TEST(Types, NamesByDepth) {
    TPtr<CTypes> types = sampleTypes();
    const int32_t a = types->getTypeIndex("a", hdName);  // names ignore case
    ASSERT_EQ(a, 7);
    // hdBase goes one step up and hdRoot to the last base, which for C is C itself. hdResolve
    // follows only the * and & marks: RPX goes through PX to X, while A and Stop, which have a
    // base but no such mark, stay themselves. A ring or a base without a line gives not found.
    const struct {
        const char* type;
        howDeep deep;
        const char* name;  // null: not found
    } cases[] = {
        {"A", hdName, "A"},           {"A", hdBase, "B"},         {"A", hdRoot, "C"},
        {"A", hdResolve, "A"},        {"C", hdBase, nullptr},     {"C", hdRoot, "C"},
        {"PX", hdResolve, "X"},       {"RPX", hdResolve, "X"},    {"Stop", hdResolve, "Stop"},
        {"Stop", hdRoot, "C"},        {"Loop1", hdRoot, nullptr}, {"Dangling", hdResolve, nullptr},
        {"Nowhere", hdName, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.deep));
        // The old text must be gone after a failed lookup too: the buffer then holds the empty
        // string and the index is 0.
        char name[8] = "junk";
        const int32_t at =
            types->getTypeName(types->getTypeIndex(c.type, hdName), name, sizeof name, c.deep);
        if (c.name) {
            EXPECT_EQ(at, types->getTypeIndex(c.name, hdName));
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_EQ(at, 0);
            EXPECT_STREQ(name, "");
        }
    }
    // Four bytes take three characters and the end mark. X fits, Dangling becomes Dan, and the
    // index returned is still 14.
    char name[4];
    EXPECT_EQ(types->getRefType(types->getTypeIndex("RPX", hdName), name, sizeof name), 8);
    EXPECT_STREQ(name, "X");
    EXPECT_EQ(types->getRefType(types->getTypeIndex("Dangling", hdName), name, sizeof name), 0);
    // A name longer than the buffer is cut.
    EXPECT_EQ(
        types->getTypeName(types->getTypeIndex("Dangling", hdName), name, sizeof name, hdName), 14);
    EXPECT_STREQ(name, "Dan");
}

TEST(Types, InsertReplacesTheSameName) {
    TPtr<CTypes> types = sampleTypes();
    const int32_t lines = types->Number();
    // b takes the line of B at index 6 instead of adding one. A still names B as its base, and as
    // that lookup ignores case it now leads to X.
    EXPECT_EQ(types->addType("b", "X", ""), 6);
    EXPECT_EQ(types->Number(), lines);
    EXPECT_TRUE(types->compatible("A", "X"));
    // A new name goes to the end, one past the former count.
    EXPECT_EQ(types->addType("New", "A", "+"), lines + 1);
}

TEST(Classes, AddedSortedAndOnce) {
    TPtr<CClasses> classes = new CClasses;
    // Unlike type names, class names heed case: Window and window are two classes, and the second
    // Window is only met again. The blanks around Base are trimmed off, as the getter shows
    // further down.
    for (const char* name : {"Window", "button", "Window", "window", "Zone", "_first"}) {
        EXPECT_TRUE(classes->AddClass(name, " Base ", 'C'));
        EXPECT_STREQ(classes->GetClassNameA(), name);  // the class added or met is current
    }
    EXPECT_TRUE(classes->AddModule("Module", 0));
    EXPECT_TRUE(classes->IsModule());
    EXPECT_EQ(classes->GetBaseName(), "");
    // The order ignores case first, which puts button before Module, and Window comes before
    // window where only case differs.
    EXPECT_EQ(classes->ToString(), "_first\nbutton\nModule\nWindow\nwindow\nZone");
    EXPECT_TRUE(classes->FindClass("window"));
    // Class numbers start at 1 and follow the sorted order, so window is the fifth of six.
    EXPECT_EQ(classes->GetClassNr(), 5);
    EXPECT_EQ(classes->GetBaseName(), "Base");
    EXPECT_EQ(classes->GetClassLang(), 'C');
    EXPECT_FALSE(classes->FindClass("WINDOW"));
    EXPECT_FALSE(classes->FindClass(""));
}

TEST(Classes, TablesAreBounded) {
    TPtr<CClasses> classes = new CClasses;
    for (int n = 0; n < kMaxClasses; ++n) {
        ASSERT_TRUE(classes->AddClass(("C" + std::to_string(n)).c_str(), "", 0));
    }
    EXPECT_FALSE(classes->AddClass("OneTooMany", "", 0));
    EXPECT_EQ(classes->Error(), errClassTable);
    EXPECT_TRUE(classes->AddClass("C7", "", 0));  // meeting a class adds nothing
    EXPECT_TRUE(classes->AddModule("ModulesHaveNoLimit", 0));
    // The module just added is current, so these methods fill its table. Classes and methods have
    // separate limits but report the same error.
    for (int n = 0; n < kMaxMethods; ++n) {
        ASSERT_TRUE(classes->AddMethod(("m" + std::to_string(n)).c_str(), "", false));
    }
    EXPECT_FALSE(classes->AddMethod("oneTooMany", "", false));
    EXPECT_EQ(classes->Error(), errClassTable);
    EXPECT_TRUE(classes->AddMethod("m7", "", false));
}

// Methods added by text are made when the class's methods are first looked at: the list, the
// cursor and the limit must be those of methods made at once, whatever comes between.
TEST(Classes, MethodsAddedByTextAreAsIfMadeAtOnce) {
    TPtr<CClasses> classes = new CClasses;
    classes->AddClass("K", "", 'C');
    ASSERT_TRUE(classes->AddMethod("zoom,#", "#", false));
    ASSERT_TRUE(classes->AddMethod("add,$", "", true));
    // The other return type and the static flag given here are dropped, as the three checks below
    // show.
    ASSERT_TRUE(classes->AddMethod("zoom,#", "$", true));  // a repeat keeps the first
    EXPECT_EQ(classes->GetMethodName(), "zoom,#");           // and is current
    EXPECT_EQ(classes->GetReturnType(), "#");
    EXPECT_FALSE(classes->IsStatic());
    ASSERT_TRUE(classes->AddMethod("back", "K", false));
    ASSERT_TRUE(classes->AddMethod("mid", "", 7u, false));
    EXPECT_EQ(classes->GetMethodNr(), 7u);
    // Meeting add,$ again moves the cursor back to it, and it is still static as first given.
    ASSERT_TRUE(classes->AddMethod("add,$", "", false));
    EXPECT_TRUE(classes->IsStatic());
    TPtr<CMthds> methods = classes->Current()->Methods();
    std::vector<std::string> names;
    // The walk must give the methods sorted by name, not in the order they were added.
    for (bool more = methods->GotoHead(); more; more = methods->GotoNext()) {
        names.push_back(methods->StrItem());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"add,$", "back", "mid", "zoom,#"}));

    // Repeats, waiting or made, take no room.
    classes->FlushMethods();
    EXPECT_EQ(classes->Current()->Methods()->Number(), 0);
    ASSERT_TRUE(classes->AddMethod("made", "", 1u, false));
    // With made already there, n runs from 1, so the loop adds kMaxMethods - 1 more and fills the
    // table exactly. If the two repeats in each turn took room, an addition would be refused
    // before the end.
    for (int n = 1; n < kMaxMethods; ++n) {
        ASSERT_TRUE(classes->AddMethod(("m" + std::to_string(n)).c_str(), "", false));
        ASSERT_TRUE(classes->AddMethod("m1", "", false));
        ASSERT_TRUE(classes->AddMethod("made", "", false));
    }
    EXPECT_FALSE(classes->AddMethod("oneTooMany", "", false));
    EXPECT_EQ(classes->Error(), errClassTable);
    EXPECT_EQ(classes->Current()->Methods()->Number(), kMaxMethods);
    // The refused addition leaves the cursor on the method met last.
    EXPECT_EQ(classes->GetMethodName(), "made");
}

TEST(Classes, MethodLookup) {
    TPtr<CTypes> types = new CTypes;
    for (const char* line :
         {"|TYP|#|||#", "|TYP|%|||%", "|TYP|$|||$", "|TYP|CWindow|||", "|TYP|CButton|CWindow||"}) {
        types->TypInsert(new CRecord(line));
    }
    TPtr<CClasses> classes = new CClasses;
    classes->AddClass("K", "", 'C');
    for (const char* method :
         {"copy,#,#", "pad,#,#", "attach,CWindow", "attach,#", "size,#", "show,CWindow", "ping"}) {
        // The numbers are not unique: copy,#,# and attach,# both have 8 characters and get 0x4008.
        // The cases below therefore compare names.
        ASSERT_TRUE(classes->AddMethod(method, "$", 0x4000 + uint32_t(std::strlen(method)), false));
    }
    // The sign @ fits a class parameter but not a plain one, so attach,@ passes over attach,# and
    // size,@ finds nothing. An argument may be of a class derived from the parameter's, as CButton
    // is from CWindow. The number of arguments and the case of the name must agree.
    const struct {
        const char* call;
        const char* found;  // null: none
    } cases[] = {
        {"copy,#,#", "copy,#,#"}, {"pad,#,%", nullptr},     {"attach,@", "attach,CWindow"},
        {"size,@", nullptr},      {"attach,#", "attach,#"}, {"show,CButton", "show,CWindow"},
        {"show,#", nullptr},      {"ping", "ping"},         {"ping,#", nullptr},
        {"Ping", nullptr},        {"copy,#", nullptr},      {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(classes->FindMethod(c.call, types), c.found != nullptr);
        if (c.found) {
            EXPECT_EQ(classes->GetMethodName(), c.found);
        }
    }
}

TEST(Classes, StackAdjustmentAndTheAutomationClass) {
    TPtr<CClasses> classes = new CClasses;
    classes->AddClass("K", "", 'C');
    classes->AddMethod("move,#,#", "", false);
    classes->AddMethod("make,$", "K", true);
    classes->AddSetter("width", "#");
    // The adjustments agree with a count of the items between commas, the name standing for the
    // receiver: move,#,# gives 3. A static method has no receiver, so make,$ gives 2 - 1 = 1. A
    // method is a function when it was given a return type.
    const struct {
        const char* method;
        int32_t adjustment;
        bool function;
        bool isStatic;
    } cases[] = {
        {"move,#,#", 3, false, false}, {"make,$", 1, true, true}, {"width", 1, false, false}};
    for (const auto& c : cases) {
        // Without a type table these lookups can still succeed, because each asks for the method's
        // exact text.
        ASSERT_TRUE(classes->FindMethod(c.method, TPtr<CTypes>())) << c.method;
        EXPECT_EQ(classes->GetStackAdj(""), c.adjustment) << c.method;
        EXPECT_EQ(classes->IsFunction(), c.function) << c.method;
        EXPECT_EQ(classes->IsStatic(), c.isStatic) << c.method;
    }
    // The loop's last lookup left the setter current, so this is the type of its value.
    EXPECT_EQ(classes->GetParmType(), "#");
    // Text passed in is counted in place of the current method's own: four items, 4.
    EXPECT_EQ(classes->GetStackAdj("a,b,c,d"), 4);
    // Invoke is added with no return type and as not static, yet in CObject it answers as both a
    // function and static. The class decides this, not the arguments of AddMethod.
    classes->AddClass("CObject", "", 'C');
    classes->AddMethod("Invoke,$", "", false);
    ASSERT_TRUE(classes->FindMethod("Invoke,$", TPtr<CTypes>()));
    EXPECT_TRUE(classes->IsFunction());
    EXPECT_TRUE(classes->IsStatic());
    classes->FlushMethods();
    EXPECT_FALSE(classes->FindMethod("Invoke,$", TPtr<CTypes>()));
    // After the flush and the failed lookup no method is current, and the name is empty instead of
    // stale.
    EXPECT_EQ(classes->GetMethodName(), "");
}

TEST(Classes, LongNamesFollowTheBases) {
    TPtr<CClasses> classes = new CClasses;
    classes->AddClass("CReceiver", "", 'C');
    classes->AddMethod("notify,#", "?", false);
    classes->AddClass("CWindow", "CReceiver", 'C');
    classes->AddClass("CButton", "CWindow", 'C');
    // These two are each other's base, so a search for a method neither has must notice the ring
    // and end.
    classes->AddClass("Loop1", "Loop2", 'C');
    classes->AddClass("Loop2", "Loop1", 'C');
    EXPECT_TRUE(classes->FindLongName("CButton.notify,#", TPtr<CTypes>()));
    // The search climbs from CButton through CWindow and leaves the class that has the method
    // current, not the class named before the dot.
    EXPECT_STREQ(classes->GetClassNameA(), "CReceiver");
    EXPECT_EQ(classes->GetReturnType(), "?");
    // The part after the dot must be the method's full text with its parameters, and a name
    // without a dot is refused.
    EXPECT_FALSE(classes->FindLongName("CButton.notify", TPtr<CTypes>()));
    EXPECT_FALSE(classes->FindLongName("Nothing.notify,#", TPtr<CTypes>()));
    EXPECT_FALSE(classes->FindLongName("Loop1.notify,#", TPtr<CTypes>()));
    EXPECT_FALSE(classes->FindLongName("CButton", TPtr<CTypes>()));
}

TEST(Classes, WrittenFormReadsBack) {
    ScratchDir dir;
    TPtr<CClasses> classes = new CClasses;
    classes->AddModule("CStrings", 'C');
    classes->AddMethod("join,$,$", "$", false);
    classes->AddMethod("make", "CStrings", true);
    classes->AddClass("CWindow", "CReceiver", 'C');
    classes->AddMethod("show", "", false);
    // The form has a class line followed by its indented method lines, each ending in a carriage
    // return and a line feed. A module has no base field, and only static methods carry a fourth
    // field.
    const std::string expected =
        "|MOD|CStrings|C\r\n   |MTD|join,$,$|$\r\n   |MTD|make|CStrings|static\r\n"
        "|CLS|CWindow|CReceiver|C\r\n   |MTD|show|\r\n";
    // A failed ASSERT in here leaves only the lambda, and the test goes on. The file is closed
    // before it returns, so the caller reads it complete.
    auto write = [](TPtr<CClasses> list, const std::string& name) {
        TPtr<CFile> file = new CFile(name.c_str());
        ASSERT_TRUE(file->OpenOutput());
        EXPECT_TRUE(list->WriteFile(file, false));
        file->Close();
    };
    write(classes, dir / "first.sym");
    EXPECT_EQ(ReadText(dir / "first.sym"), expected);
    TPtr<CClasses> again = new CClasses;
    EXPECT_EQ(again->Read((dir / "first.sym").c_str()), 0u);
    // Writing what was read and comparing the bytes shows that reading loses nothing the form can
    // hold.
    write(again, dir / "second.sym");
    EXPECT_EQ(ReadText(dir / "second.sym"), expected);
    EXPECT_EQ(again->Read((dir / "missing.sym").c_str()), errFileOpen);
}

TEST(LibrarySymbols, EveryKindIntoTheTables) {
    CZintrel runtime;
    // The runtime starts with symbols of its own, so the library's entries are counted from here.
    const int16_t standard = runtime.symbolCount;
    EXPECT_EQ(runtime.enterLibSymbols(TL_TEST_DATA "/language/symbols.sym"), 0u);

    // Constants: two refused with a message (a boolean, a class type), the others entered.
    const struct {
        const char* name;
        int16_t type;
        // A whole number or a single character stands here itself, 42 or 65. Other text is kept in
        // stringConstants, and the value is its item number negated: -1 for the title in item 1,
        // -2 for the ratio's 0.5 in item 2.
        int32_t value;
        // For the title this is 14 characters and the end mark, 15.
        int16_t size;
    } constants[] = {{"answer", typInt, 42, 4},
                     {"letterA", typStr, 65, 1},
                     {"title", typStr, -1, 15},
                     {"ratio", typReal, -2, 4},
                     {"price", typInt, 12, 4}};
    // Five entries must be there before the loop reads them from the table.
    ASSERT_EQ(runtime.symbolCount, standard + 5);
    for (int16_t i = 0; i < 5; ++i) {
        // The last entry before the library's is at index standard, so the first new one is one
        // past it.
        const anIdent& entry = runtime.table[standard + 1 + i];
        SCOPED_TRACE(constants[i].name);
        EXPECT_STREQ(entry.name, constants[i].name);
        EXPECT_EQ(entry.typ, constants[i].type);
        EXPECT_EQ(entry.knd, objCon);
        EXPECT_EQ(entry.lvl, 0);
        EXPECT_EQ(entry.val, constants[i].value);
        EXPECT_EQ(entry.size, constants[i].size);
    }
    EXPECT_EQ(runtime.stringConstants->StrItem(1), "Library | text");
    EXPECT_EQ(runtime.stringConstants->StrItem(2), "0.5");

    // Types, the lower-case kind too.
    EXPECT_TRUE(runtime.types->compatible("CButton", "CReceiver"));
    // The pointer type resolves to the very line of the class it points to.
    EXPECT_EQ(runtime.types->getTypeIndex("PWindow", hdResolve),
              runtime.types->getTypeIndex("CWindow", hdName));

    // Classes and methods; a method before any class went to the class that was current.
    CClasses& classes = *runtime.classes;
    // Makes CWindow current; the getters and method lookups below depend on it.
    ASSERT_TRUE(classes.FindClass("CWindow"));
    EXPECT_EQ(classes.GetBaseName(), "CReceiver");
    EXPECT_EQ(classes.GetClassLang(), 'C');
    ASSERT_TRUE(classes.FindMethod("create,$", runtime.types));
    EXPECT_TRUE(classes.IsStatic());
    EXPECT_EQ(classes.GetReturnType(), "CWindow");
    EXPECT_EQ(classes.GetMethodNr(), 0u);
    ASSERT_TRUE(classes.FindMethod("show", runtime.types));
    EXPECT_FALSE(classes.IsFunction());
    ASSERT_TRUE(classes.FindClass("CStrings"));
    EXPECT_TRUE(classes.IsModule());
    EXPECT_TRUE(classes.FindMethod("join,$,$", runtime.types));
    ASSERT_TRUE(classes.FindClass("$"));
    EXPECT_TRUE(classes.FindMethod("orphan", runtime.types));
    EXPECT_FALSE(classes.FindClass(""));
    EXPECT_TRUE(runtime.dumpLibSymbols());

    EXPECT_EQ(runtime.enterLibSymbols(TL_TEST_DATA "/language/none.sym"), errFileOpen);
}

class LibrarySymbolFile : public zintratest::SystemTest {};

// The build's own file, found in the language source folder whatever the case of its name.
TEST_F(LibrarySymbolFile, ReadOnceBeforeTheFirstCompile) {
    ScratchDir dir;
    WriteText(dir / "Zintra.Sym", ReadText(TL_ZINTRA_SYM));
    // The path is a list of folders parted by semicolons, and the scratch folder with the copied
    // file comes first.
    system->KivsPath((dir.Path() + ";" + TL_TEST_DATA).c_str());
    CZintrel runtime;
    const int32_t classes = runtime.classes->Number();
    EXPECT_TRUE(runtime.libSymbols());
    EXPECT_TRUE(runtime.symbolsLoaded);
    EXPECT_TRUE(runtime.classes->FindClass("CObject"));
    // The system object's class is a bound class like the others, not a module.
    EXPECT_TRUE(runtime.classes->FindClass("CSystem"));
    EXPECT_FALSE(runtime.classes->IsModule());
    // And a class per bound module.
    ASSERT_TRUE(runtime.classes->FindClass("CAtom"));
    // Each row of the built-in module has become one method of the class, so the two counts agree.
    EXPECT_EQ(runtime.classes->Current()->Methods()->Number(), FindBuiltIn("CATOM")->count);
    const int32_t read = runtime.classes->Number();
    EXPECT_GT(read, classes + 2);
    EXPECT_EQ(runtime.libStringCount, 0);
    // Read once: a second call does nothing.
    EXPECT_TRUE(runtime.libSymbols());
    EXPECT_EQ(runtime.classes->Number(), read);

    system->KivsPath(TL_TEST_DATA);
    // A fresh runtime is needed, since the first one has its symbols and would not look for the
    // file again.
    CZintrel without;
    EXPECT_FALSE(without.libSymbols());
    EXPECT_TRUE(without.libSymbols());  // later compiles go on without the library
}

}  // namespace

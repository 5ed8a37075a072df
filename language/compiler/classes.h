// The compiler's knowledge of the whole system's types and classes: CTypes, the type list, and
// CClasses, the class list, whose CClass items each hold a CMthds list of CMethod items. The
// runtime enters the scalar types and their methods at construction; the library symbol file and
// the compiled modules add the rest.
//
// A type line is the record |TYP|name|base|modifier|char: the name is unique ignoring case, the
// modifier is empty, "+" (a chain walk stops here), "*" (pointer to the base) or "&" (reference to
// it). A type's index is its 1-based line. Class and method lists are sorted by name (ascending,
// case ignored); class names and method texts are compared exactly.
//
// Both lists come partly from a file: a walk along bases stops after as many steps as the list has
// lines, so a chain that loops ends as a type that has no root; limits refuse with false and
// errClassTable. The current class is the class list's cursor, the current method its method
// list's; operations on them are false or empty while there is none.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/core/record.h"
#include "base/core/strlist.h"
#include "language/runtime/typecodes.h"

// How far getTypeName follows a type's bases.
enum howDeep : int32_t {
    hdName = 0,     // the type itself
    hdResolve = 1,  // through modifiers other than "+" to a plain or "+" type
    hdBase = 2,     // its base
    hdRoot = 3,     // the root of its chain
};

constexpr int32_t kMaxClasses = 512;
constexpr int32_t kMaxMethods = 128;

class CTypes : public CStrList {
    TL_TYPE(Types, CStrList)
public:
    CTypes();

    // Replaces the line of the same name (ignoring case), else appends; the cursor is on it.
    bool TypInsert(TPtr<CRecord> record);
    // Inserts |TYP|name|base|modifier and answers its index.
    int32_t addType(const char* name, const char* base, const char* modifier);
    // The index reached from type index by the depth, with its name; 0 (and an empty name) when
    // there is none. The buffer form cuts the name to size - 1.
    int32_t getTypeName(int32_t index, std::string& name, howDeep deep);
    int32_t getTypeName(int32_t index, char* name, int32_t size, howDeep deep);
    // The same starting from the type of that name (ignoring case); 0 when there is none.
    int32_t getTypeIndex(const char* name, howDeep deep);
    // Through "*" and "&" types to the first that is neither; 0 when a link names no type.
    int32_t getRefType(int32_t index, char* name, int32_t size);
    // Whether the wanted type is the given one or one of its bases. A leading "RP", "P" or "p" of
    // the wanted name is dropped first.
    bool compatible(const char* given, const char* wanted);

private:
    struct aType {
        std::string name, base, modifier;
    };
    // The fields of line index; false when there is no such line.
    bool typeAt(int32_t index, aType& type);
    // The line of that name, ignoring case; 0 when there is none.
    int32_t indexOf(const std::string& name);
};

class CMethod : public CStrItem {
    TL_TYPE(Method, CStrItem)
public:
    // text: the name and the types of the parameters after the receiver ("copy,#,#"); result: the
    // result type's name, empty for a procedure.
    CMethod(const char* text, const char* result, bool isStatic);
    CMethod(const char* text, const char* result, uint32_t code, bool isStatic);
    // A setter: no result, one parameter of the type.
    static TPtr<CMethod> Setter(const char* text, const char* parameter);

    bool IsStatic() const { return static_; }
    const std::string& ReturnType() const { return result_; }
    const std::string& ParmType() const { return parameter_; }
    uint32_t Code() const { return code_; }
    // "   |MTD|text|result|", with "static" as a fourth field for a static method.
    bool WriteFile(TPtr<CAtom> target, bool counted) override;

private:
    bool static_ = false;
    std::string result_;
    std::string parameter_;
    uint32_t code_ = 0;
};

class CMthds : public CStrList {
    TL_TYPE(Mthds, CStrList)
public:
    CMthds();
    // Each method's line.
    bool WriteFile(TPtr<CAtom> target, bool counted) override;
};

class CClass : public CStrItem {
    TL_TYPE(Class, CStrItem)
public:
    // A class with its base (trimmed), or a module (no base).
    CClass(const char* name, const char* base, char language);
    CClass(const char* name, char language);

    // Add unless a method of exactly the same text exists (then true); false with errClassTable
    // when the class holds kMaxMethods already. The code is a standard procedure's, or the export
    // number of a compiled module's procedure; a setter needs a parameter type.
    bool AddMethod(const char* text, const char* result, bool isStatic);
    bool AddMethod(const char* text, const char* result, uint32_t code, bool isStatic);
    bool AddSetter(const char* text, const char* parameter);
    // Finds the method for a call text, the name and the argument types ("copy,#,#"; "@" an object
    // of a class not known yet): the exact text, else the first method of that name with as many
    // parameters, each of which takes its argument. It becomes current.
    bool FindMethod(const char* call, TPtr<CTypes> types);
    void FlushMethods();

    // The current method; 0 or empty without one.
    uint32_t GetMethodNr();
    std::string GetMethodName();
    std::string GetReturnType();
    std::string GetParmType();
    bool IsFunction();
    bool IsStatic();
    // With an empty text the current method's stack effect: 1 for a setter, else its fields (name
    // and parameters), one less when static. Otherwise the fields of the text.
    int32_t GetStackAdj(const char* text);

    bool IsModule() const { return module_; }
    const std::string& GetBaseName() const { return base_; }
    char GetClassLang() const { return language_; }
    void SetClassLang(char language) { language_ = language; }
    TPtr<CMthds> Methods() { return &methods(); }

    // The class's line ("|MOD|name|lang" or "|CLS|name|base|lang") and its methods' lines.
    bool WriteFile(TPtr<CAtom> target, bool counted) override;

private:
    // The method list with every waiting method in it, in the order they were added.
    CMthds& methods();
    bool insertMethod(TPtr<CMethod> method);
    // Whether a method of exactly that text is listed or waiting.
    bool hasMethod(const char* text) const;
    CMethod* current();
    bool takes(const std::vector<std::string>& parameters, const std::vector<std::string>& call,
               CTypes* types);

    bool module_ = false;
    std::string base_;
    char language_ = 0;
    TPtr<CMthds> methods_;
    // Methods added by text wait here until the class's methods are first looked at: a symbol
    // file lists thousands, a compile uses few classes, and an object each would cost every
    // compile's start more than compiling a small module. Each is its text, result and "s" for a
    // static one ("" otherwise), every part ended by a null. A repeat waits too (its add moves
    // the cursor) but is not counted.
    std::string waiting_;
    int32_t waitingCount_ = 0;
};

class CClasses : public CStrList {
    TL_TYPE(Classes, CStrList)
public:
    CClasses();

    // Add unless a class of exactly that name exists (then true, and it becomes current); a class
    // beyond kMaxClasses is refused with errClassTable (modules have no limit).
    bool AddClass(const char* name, const char* base, char language);
    bool AddModule(const char* name, char language);
    // A class of exactly that name becomes current.
    bool FindClass(const char* name);
    // "Class.call": the call found in the class or along its bases; class and method current.
    bool FindLongName(const char* text, TPtr<CTypes> types);
    // The CLS, MOD and MTD records of a symbol file; 0, the file's error code, or errFileOpen.
    uint32_t Read(const char* fileName);
    // One record of the symbol file (its kind upper-cased in field 1); other kinds are left.
    bool ReadRecord(CRecord& record);

    // The current class; null when the cursor is on nothing.
    CClass* Current();
    int32_t GetClassNr() const { return Where(); }
    const char* GetClassNameA();

    // Forwarded to the current class; false, 0 or empty without one.
    bool FindMethod(const char* call, TPtr<CTypes> types);
    bool AddMethod(const char* text, const char* result, bool isStatic);
    bool AddMethod(const char* text, const char* result, uint32_t code, bool isStatic);
    bool AddSetter(const char* text, const char* parameter);
    void FlushMethods();
    bool IsModule();
    std::string GetBaseName();
    char GetClassLang();
    void SetClassLang(char language);
    uint32_t GetMethodNr();
    std::string GetMethodName();
    bool IsFunction();
    bool IsStatic();
    std::string GetReturnType();
    std::string GetParmType();
    int32_t GetStackAdj(const char* text);

    // Every class with its methods.
    bool WriteFile(TPtr<CAtom> target, bool counted) override;

private:
    bool insertClass(TPtr<CClass> item);
};

// The text split at commas, fields untrimmed.
std::vector<std::string> SplitCommas(const std::string& text);

// Reads a symbol file line by line: each line trimmed, empty lines and lines that begin with "-" or
// "/" skipped, the rest handed over as a record (its first character the delimiter) with field 1
// upper-cased, beside the trimmed line. Answers 0 at the end of the file, errFileOpen when it
// cannot be opened, else the file's error code.
using aSymbolLine = std::function<void(CRecord& record, const std::string& line)>;
uint32_t ReadSymbolFile(const char* fileName, const aSymbolLine& handle);

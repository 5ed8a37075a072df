// CArgs: the process's command line, parsed once at start-up into positional arguments
// (argument 0 is the program's path), switches (letters A to Z after "-" or "/", or one number)
// and named parameters written name=value.
//
// The state is class-wide: the queries work whether or not the one instance exists. Any thread
// may read and change it (scripts and sessions do): the switch set and the numeric switch are
// atomic words, which the log reads on every line without a lock; the texts are kept under one
// lock and handed out as copies, never as pointers that another thread's change could free.
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "base/core/atom.h"
#include "base/core/strings.h"

class CArgs : public CAtom {
    TL_TYPE(Args, CAtom)
public:
    // Positional arguments kept, the program's path included, and entries of the named table.
    static constexpr int16_t maxArgs = 16;
    static constexpr int16_t maxNamed = 16;

    // One entry of the named table; a null name marks a free entry.
    class aNamedParm {
    public:
        virtual ~aNamedParm() = default;
        void SetName(const char* name);
        const char* GetName() const { return hasName_ ? name_.c_str() : nullptr; }
        // A null value stores an empty text.
        void SetValue(const char* value);
        // Null when no value was ever set.
        const char* GetValue() const { return hasValue_ ? value_.c_str() : nullptr; }
        // The name, ignoring case.
        bool Match(const char* name) const;
        bool AtEnd() const { return !hasName_; }
        void Clear();

    private:
        std::string name_;
        std::string value_;
        bool hasName_ = false;
        bool hasValue_ = false;
    };

    // Parses the command line text (the program's path first); a null text parses the
    // process's own command line.
    explicit CArgs(const char* commandLine);
    // Parses an argument vector; this form knows no named parameters.
    CArgs(int32_t argc, const char* const* argv);
    ~CArgs() override;

    // False when the instance exists already (nothing is parsed again).
    static bool CreateInstance(const char* commandLine);
    static bool CreateInstance(int32_t argc, const char* const* argv);
    static CArgs* GetInstance();
    static void DeleteInstance();

    // Positional arguments after the program's path.
    static int16_t Number();
    // Argument n (0 = the program's path), or for -1 the command line text; an empty text for
    // an n out of range or a text not there.
    static std::string Arg(int16_t n);
    // Replaces positional slot n (0 to 15); the number of arguments does not change.
    static void SetArg(int16_t n, const char* text);

    // Switches: the letter is upper-cased; anything but A to Z has no switch.
    static bool FArg(char letter);
    static void SetFArg(char letter);
    static void ClrFArg(char letter);
    // The switch set as one word, bit (letter - 'A'), and the bit of a letter (0 for others).
    static uint32_t Flags() { return myFlags.load(std::memory_order_relaxed); }
    static constexpr uint32_t SwitchBit(char letter) {
        const char up = AsciiUpper(letter);
        return (up >= 'A' && up <= 'Z') ? uint32_t(1) << (up - 'A') : 0;
    }
    // The numeric switch; 0 when none was given.
    static int32_t IArg() { return myValue.load(std::memory_order_relaxed); }
    static void SetIArg(int32_t value) { myValue.store(value, std::memory_order_relaxed); }

    // Named parameters. A name given without value takes the default. The copy form gives an
    // empty text for a name not given; the buffer form gives false and cuts the value to fit.
    static std::string VArg(const char* name, const char* dflt);
    static bool VArg(const char* name, char* value, uint16_t size, const char* dflt);
    // False when the name is there already; a full table refuses the name and logs it.
    static bool addVName(const char* name);
    static bool setVVal(const char* name, const char* value);
    // Nothing when the name is not in the table or has no value yet.
    static std::optional<std::string> getVVal(const char* name);

    // Parse again from a clean state: an argument vector, or a command tail put after the
    // current program path.
    static bool NewArgs(int32_t argc, const char* const* argv);
    static bool NewArgs(const char* tail);

    // Read by the language bindings; nothing sets it but to zero.
    static int32_t ParentSignature();
    static int32_t GetParentSignature() { return ParentSignature(); }

private:
    // The instance that CreateInstance makes: the caller parses, under the lock it holds.
    CArgs();

    static inline std::atomic<uint32_t> myFlags{0};
    static inline std::atomic<int32_t> myValue{0};
};

// CKey turns a key message into the system's key code: a character for keys that type one, a
// command-key code (WDE_BACKSPACE..WDE_HELP) or a function-key code (WDE_F1..WDE_F24), with
// the modifier bits of the moment. CTranslate holds the editors' key bindings: up to 200 short
// key sequences, each bound to a short string of editor command bytes.
//
// Bindings come from the preferences and from scripts, so CTranslate refuses what does not fit
// an entry (a sequence or a command of more than 7 bytes, an empty sequence) and unknown names
// with false, leaving the table as it was.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/atom.h"
#include "window/system/typecodes.h"

class CEvent;

class CKey {
public:
    // On entry the event's key field holds the virtual-key code. Sets the modifiers from the
    // keyboard state and the key field to the key code; a function key turns a key-down into
    // WDE_FUNKEY and a command key into WDE_CMDKEY (any other event into 0); a key without a
    // code makes the event 0 and keeps the virtual-key code.
    static void TranslateKey(CEvent& event);
    // The editor key byte of a command-key code; 0xA3 for any other code.
    static uint8_t TranslateCmdKey(uint32_t code);
    // A function key's virtual-key code minus 112 (F1 gives 0).
    static uint32_t TranslateFunKey(uint32_t vk) { return vk - 112; }
};

// Whether a binding was made with the navigation mark.
enum NavType : int32_t { ntPlain = 0, ntNavigate = 1 };

// Results of a lookup: a longer binding begins with the keys (wait for more), no binding, or
// a binding (its command bytes replaced the keys).
constexpr int16_t trWait = 0;
constexpr int16_t trNone = 1;
constexpr int16_t trFound = 2;

class CTranslate : public CAtom {
    TL_TYPE(Translate, CAtom)
public:
    static constexpr int16_t entries = 200;
    // Bytes of a key sequence or a command, without the terminating zero.
    static constexpr size_t maxBytes = 7;

    CTranslate();

    void ClearTranslate();
    void ResetTranslate() { ClearTranslate(); }

    // Adds a binding for the written key sequence, with an empty command, in its sorted place;
    // its index, or -1 when the sequence is empty, cannot be encoded, is longer than 7 bytes
    // encoded, or sorts after a full table (a full table otherwise drops its last entry).
    int16_t SetTranslateInput(const char* keys, NavType nav);
    int16_t SetTranslateInput(char key, NavType nav);
    int16_t SetTranslateInput(char key1, char key2, NavType nav);
    // Sets the command of entry n; false for a bad index or an empty or too long command.
    bool SetTranslateOutput(const char* command, int16_t n);
    bool SetTranslateOutput(char c1, int16_t n);
    bool SetTranslateOutput(char c1, char c2, int16_t n);
    bool SetTranslateOutput(char c1, char c2, char c3, int16_t n);
    bool SetTranslateOutput(char c1, char c2, char c3, char c4, int16_t n);
    // The key sequence of the first binding with exactly this command; null when none.
    const char* GetTranslate(const char* command) const;

    // Binds written key names ("^,K,B", "cHome", "~^F5~", ending in "|N" for the navigation
    // mark) to written editor command names ("markBlockBegin,markBlockEnd"). The names "@",
    // "^", "#" and "$" before a key are Alt, Ctrl, Meta and Shift ("$,Left", "^,$,End"). False,
    // with the table unchanged, when a name is unknown or the binding does not fit an entry.
    bool AssignKeys(const char* keys, const char* commands);

    // Translates an editor's key buffer in place: bound sequences become their command bytes.
    // trFound: something to execute; trWait: the buffer ends in an incomplete sequence;
    // trNone: no binding (also when the result would not fit the buffer). 0 for an empty one.
    int16_t TranslateString(char* buffer, int16_t size);
    // Translates one encoded sequence in place (its command must fit the size).
    int16_t TranslateCommand(char* text, int16_t size);

    // The steps of the above.
    int16_t Search(const char* keys, int16_t& index) const;
    static bool EncodeKeys(std::string& keys);
    static bool isFunctionKey(const char* name);
    static bool encodeFunctionKey(std::string& keys);
    void openTable(int16_t n);

    // Entry n, for inspection: its key bytes, command bytes and navigation flag.
    std::string Keys(int16_t n) const;
    std::string Command(int16_t n) const;
    uint8_t NavFlag(int16_t n) const;
    // Bindings in use.
    int16_t Used() const;

private:
    struct Entry {
        uint8_t nav;
        uint16_t keyLength;
        char keys[maxBytes + 1];
        char command[maxBytes + 1];
    };

    int16_t place(const std::string& keys) const;

    Entry table_[entries];
};

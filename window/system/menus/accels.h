// CAccelerator: a key with modifiers bound to a command. Its text is the optional prefixes "$"
// (Shift), "&" (Alt) and "^" (Ctrl), in this order, then the key character; it is stored
// upper-cased. CAccels: the application's table of them.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/list.h"
#include "base/core/ptr.h"
#include "window/system/events/command.h"
#include "window/system/typecodes.h"

class CEvent;

class CAccelerator : public CCommand {
    TL_TYPE(Accelerator, CCommand)
public:
    CAccelerator(uint32_t command, const char* text, uintptr_t arg, EnableFlag enable);
    CAccelerator(CReceiver* receiver, uint32_t command, const char* text, uintptr_t arg,
                 EnableFlag enable);
    explicit CAccelerator(TPtr<CAccelerator> other);

    // The stored text equals the given one (case-sensitive).
    bool match(void* key) override;
    // The command code while enabled, else 0.
    uint32_t GetCommand() const override;

    const std::string& GetText() const { return text_; }

private:
    std::string text_;
};

class CAccels : public CList {
    TL_TYPE(Accels, CList)
public:
    CAccels() { SetTypeCode(kType); }

    // Inserts a copy.
    bool AccelInsert(TPtr<CAccelerator> accelerator, AtWhere where);
    // The accelerator at the 1-based position; false when there is none.
    bool SetEnabled(int16_t position, EnableFlag enable);
    // The text of the event's modifiers and key character, looked up: on a match the event's
    // code, argument and message word become the accelerator's command, argument and receiver,
    // and the answer is whether that code is not 0 (a disabled one gives 0).
    bool GetCommand(CEvent* event);

    // The accelerator text of the event's Shift, Alt, Ctrl and key; empty for a key that is no
    // character.
    static std::string KeyText(const CEvent& event);
};

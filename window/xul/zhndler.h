// CZReceiver: lets a script handle a window's events with procedures of one module. The script
// registers procedure names for event codes; an event that reaches the receiver runs every
// procedure bound to its code, in registration order, with the event published as the script
// global "Event", and counts as handled when any of them answered true. What no procedure
// handles goes to the window, once. A command key (WDE_CMDKEY) runs the procedures bound to
// its key first (WDE_TAB for Tab), then those bound to every command key.
//
// The receiver counts neither its runtime nor its window: both outlive it, or whoever makes it
// over objects that nothing else holds (a script) has it hold them (Hold).
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "base/core/list.h"
#include "base/core/zintra.h"
#include "window/system/events/receiver.h"
#include "window/system/windows/window.h"
#include "window/xul/xulcodes.h"

// One procedure bound to one event code.
class CZHandler : public CItem {
    TL_TYPE(ZHandler, CItem)
public:
    CZHandler(uint32_t code, const char* procedure);

    // The key is the code as a pointer value.
    bool match(void* key) override { return reinterpret_cast<uintptr_t>(key) == code_; }
    uint32_t Code() const { return code_; }
    const std::string& Procedure() const { return procedure_; }

private:
    uint32_t code_;
    std::string procedure_;
};

class CZReceiver : public CReceiver {
    TL_TYPE(ZReceiver, CReceiver)
public:
    // The module name must not be empty; runtime and window must be given.
    CZReceiver(const char* module, CZintra* runtime, CWindow* window);
    ~CZReceiver() override;

    // False when the code has a procedure of that name already (compared ignoring case).
    bool Register(uint32_t code, const char* procedure);
    // False when no such binding exists.
    bool UnRegister(uint32_t code, const char* procedure);
    bool OnEvent(CEvent* event) override;

    // Objects the receiver keeps alive for as long as it lives.
    void Hold(TPtr<CAtom> objects) { hold_ = std::move(objects); }

private:
    // Runs every procedure bound to the event's code; whether one answered true. The global
    // "Event" is released afterwards whatever happened, with the load of its module.
    bool runHandlers(CEvent* event);
    // The handler of the code and name; the list's cursor stays on it.
    bool findHandler(uint32_t code, const char* procedure);

    std::string module_;
    CZintra* runtime_;
    CWindow* window_;
    TPtr<CList> handlers_;
    TPtr<CAtom> hold_;
};

// Events and commands as scripts make and hand them on (internal to the bindings). An event
// keeps its receiver, sender and item as plain pointers, and a command (a timer) its receiver,
// while a script's cell lets its object go after the call: every event a script makes or
// changes holds the objects it names (CEvent::Hold), and so do its copies, the copies it posts
// and the loop event that takes one of them; a command whose receiver a script sets holds it
// (CCommand::Hold). Nothing an event or a command names is gone before it is.
#pragma once
#include <cstdint>

#include "window/system/events/command.h"
#include "window/system/events/event.h"
#include "window/system/events/system.h"

namespace binding {

// The event holds its receiver, sender and item as they are now.
void HoldFields(CEvent& event);

// The command holds its receiver as it is now.
void HoldReceiver(CCommand& command);

// Whether an event may go to a receiver with the object as its receiver: the object is a
// receiver, or there is none and the event is the loop's quit, which is never delivered.
bool CanReceive(CAtom* receiver, uint32_t what);

// Whether a handler may be given the event: there is one, and its receiver is a receiver, as
// the handlers that look script procedures up on it need.
bool Deliverable(const CEvent* event);

// Whether the calling thread may take events and run a loop: the GUI thread, once the
// start-up made the queue (CEvent::Initialize).
bool LoopThread();

// A script's modifier word without the reply bits, which only SetReply sets: with them a
// number in the argument word could be taken for the address of a text.
uint32_t ScriptMods(uint32_t modifiers);

// Numbers cross to scripts, addresses never, not even their low half. What a script reads of
// an argument word is the number it holds: a word that holds an address (ArgIsAddress: the
// system's mark, or the event's own objects), a text reply and a word wider than a script's
// number read as 0. The tests know what the word is, wherever the program is loaded.
uintptr_t ArgNumber(const CEvent& event);
uintptr_t ArgNumber(const CEventInfo& info);
uintptr_t ArgNumber(const CCommand& command);

// What a script reads of a window word: a window's handle; anything else (the address of the
// receiver an event was made for) reads as 0.
uintptr_t WindowWord(uintptr_t word);

}  // namespace binding

// CBugger: the debugger's receiver in its stub form. It adds the break hook to the receiver
// protocol and accepts every break; scripts make one through the language bindings and ask it,
// and a class derived from it decides otherwise.
#pragma once
#include "window/system/events/receiver.h"
#include "window/system/typecodes.h"

class CBugger : public CReceiver {
    TL_TYPE(Bugger, CReceiver)
public:
    // A receiver without a parent, enabled.
    CBugger();

    // Whether execution stops here: always true.
    virtual bool Break() { return true; }
};

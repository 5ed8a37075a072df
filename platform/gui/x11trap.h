// Requests on windows of other clients, which may be gone by the time the server reads them:
// the error that follows must not end the program as Xlib's default handler would. Only X11
// files include this header.
#pragma once
#include <X11/Xlib.h>

#include <functional>

namespace gui {

// Makes the requests and waits for the server to have read them; false when one failed.
bool Trapped(::Display* display, const std::function<void()>& requests);

}  // namespace gui

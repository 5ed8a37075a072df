// Xlib and its shared-memory extension (libXext), opened on their first call
// (platform/os/library.h); the X11 driver's files call their functions by their own names, as
// declared below. Without Xlib the driver cannot open, as without a display; without libXext it
// sends pictures as it does to a display that lacks shared memory.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "platform/os/library.h"

namespace gui {

struct X11Library {
    static constexpr const char* kName = "libX11.so.6";
// clang-format off
#define TL_X11_FUNCTIONS(F) \
    F(XChangeProperty) F(XCheckIfEvent) F(XCloseDisplay) F(XConvertSelection) \
    F(XCreateFontCursor) F(XCreateGC) F(XCreateImage) F(XCreateSimpleWindow) F(XCreateWindow) \
    F(XDefineCursor) F(XDeleteProperty) F(XDestroyWindow) F(XFlush) F(XFree) F(XFreeCursor) \
    F(XFreeGC) F(XFreeModifiermap) F(XGetErrorText) F(XGetModifierMapping) F(XGetSelectionOwner) \
    F(XGetWindowAttributes) F(XGetWindowProperty) F(XGrabPointer) F(XIfEvent) F(XInitThreads) \
    F(XInternAtom) F(XInternAtoms) F(XKeysymToKeycode) F(XListPixmapFormats) F(XLookupKeysym) \
    F(XLookupString) F(XMapWindow) F(XMaxRequestSize) F(XMoveResizeWindow) F(XNextEvent) \
    F(XOpenDisplay) F(XPending) F(XPutImage) F(XQueryExtension) F(XQueryPointer) F(XQueryTree) \
    F(XRaiseWindow) F(XRefreshKeyboardMapping) F(XSelectInput) F(XSendEvent) F(XSetErrorHandler) \
    F(XSetIOErrorHandler) F(XSetSelectionOwner) F(XSetWMNormalHints) F(XSetWMProtocols) F(XSync) \
    F(XTranslateCoordinates) F(XUngrabPointer) F(XUnmapWindow)
    // clang-format on
    TL_X11_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const os::Library& library) { return true TL_X11_FUNCTIONS(TL_LIBRARY_BIND); }
};

struct XextLibrary {
    static constexpr const char* kName = "libXext.so.6";
// clang-format off
#define TL_XEXT_FUNCTIONS(F) \
    F(XShmAttach) F(XShmCreateImage) F(XShmDetach) F(XShmGetEventBase) F(XShmPutImage) \
    F(XShmQueryExtension)
    // clang-format on
    TL_XEXT_FUNCTIONS(TL_LIBRARY_SLOT)
    bool Bind(const os::Library& library) { return true TL_XEXT_FUNCTIONS(TL_LIBRARY_BIND); }
};

#define TL_X11_CALL(name) TL_LIBRARY_CALL(X11Library, name)
#define TL_XEXT_CALL(name) TL_LIBRARY_CALL(XextLibrary, name)
TL_X11_FUNCTIONS(TL_X11_CALL)
TL_XEXT_FUNCTIONS(TL_XEXT_CALL)

}  // namespace gui

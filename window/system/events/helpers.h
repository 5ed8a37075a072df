// System: operations on the window system that convert to the library's own types or follow
// a fixed policy. Window handles pass as opaque values. GUI thread; the cursor state is not
// locked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/point.h"
#include "base/core/ptr.h"
#include "base/core/scopeguard.h"
#include "base/core/strlist.h"
#include "platform/gui/types.h"
#include "window/system/graphics/rect.h"

class System {
public:
    // Application cursor kinds.
    enum : int16_t { cursorArrow = 1, cursorWait = 2, cursorIBeam = 3, cursorNo = 4 };

    // The processor generation (5) and the platform family (4, the NT family) that callers
    // check before using newer window-system features.
    static int16_t IdentProcessor();
    static int32_t IdentOS();
    static void InitOS() {}

    // The screen size, at least 640 x 480.
    static int32_t GetScreenWide();
    static int32_t GetScreenHigh();

    static bool DeleteWindow(gui::HWND window);
    static void SetWindowTitle(gui::HWND window, const char* text);
    // The outer rectangle on the screen, or the client rectangle at 0,0, one pixel wider and
    // higher than the window system's extent; an empty handle (and a debugger line) on failure.
    static TPtr<CRect> GetWindowRect(gui::HWND window);
    static TPtr<CRect> GetClientRect(gui::HWND window);
    // The object attached to a window (its user-data word), not counted.
    static void SetPointer(gui::HWND window, CAtom* object);
    static CAtom* GetPointer(gui::HWND window);

    // A new point at the mouse position in screen coordinates.
    static TPtr<CPoint> GetMousePos();
    static void SetMouseFocus(gui::HWND window);
    static void ReleaseMouseFocus();
    // The keys and buttons down now: WDK_CTRL, WDK_SHIFT, and 0x1, 0x2, 0x4 for the left,
    // middle and right buttons.
    static uint32_t GetKeyModifiers();
    static void SetKeyFocus(gui::HWND window);
    // The object attached to the window under the screen point; null without a point or window.
    static CAtom* GetWindowAtPoint(TPtr<CPoint> point);
    static bool PullWindowToTop(gui::HWND window);

    // The clipboard as lines of text, joined by CR LF. Each answers false (or does nothing)
    // when the clipboard cannot be opened.
    // Empties a clipboard that holds text; answers whether it was closed again.
    static bool ClearClipboard(gui::HWND window);
    // True for an empty handle.
    static bool PutClipboard(gui::HWND window, TPtr<CStrList> lines);
    // Inserts the lines after the list's cursor. A line ends at CR, LF, CR LF or LF CR; from
    // 512 characters on it also ends at a blank (dropped), and it is split after 1023
    // characters, so nothing is lost. Text ending in a line break adds an empty line.
    static void GetClipboard(gui::HWND window, TPtr<CStrList> lines);
    // One line (without breaks) cut as GetClipboard cuts the clipboard's lines: each piece's
    // text with the offset of its first byte in the line. Bytes of the line that no piece
    // holds are the blanks dropped where a piece ended.
    struct aClipPiece {
        size_t offset = 0;
        std::string text;
    };
    static std::vector<aClipPiece> ClipPieces(std::string_view line);
    // True when the clipboard cannot be opened or holds no text.
    static bool ClipboardEmpty(gui::HWND window);

    static void AcceptDropFiles(gui::HWND window, bool accept);
    // The system sound of a message-box icon type.
    static void Beep(uint32_t type);

    // Loads the four application cursors.
    static void InitAppCursor();
    // Shows the cursor of the kind and answers the kind; 0 (and a debugger line) for a kind
    // outside 1-4, which scripts can pass.
    static int16_t SetAppCursor(int16_t kind);
    // The kind last set; the arrow before any.
    static int16_t GetAppCursor();
    // Shows the wait cursor, and the arrow again when the guard goes, whichever way its scope
    // is left.
    static ScopeGuard<void (*)()> WaitCursor();

    static uint32_t GetProcessSignature() { return 0; }
    static void HideMenuBar() {}
    static void ShowMenuBar() {}
    // 2 pixels for any edge style but 0.
    static int32_t EdgeWide(int32_t style) { return style ? 2 : 0; }
    static int32_t EdgeHigh(int32_t style) { return style ? 2 : 0; }

    // The out-of-memory notice, a message box. The program holds no memory reserve to release
    // first, and installs it nowhere.
    static void wendraNew();
};

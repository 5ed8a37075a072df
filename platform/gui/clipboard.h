// The clipboard: one store of data by format, opened by one window at a time. Text (CF_TEXT) is
// bytes ending in a zero. GUI thread.
//
// For now the clipboard lives in the process: what the program puts there it gets back; the
// display driver that comes with a display exchanges it with other programs.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/gui/types.h"

namespace gui {

constexpr uint32_t CF_TEXT = 1;

// False while another window holds it open.
bool OpenClipboard(HWND window);
bool CloseClipboard();
// Drops every format; the clipboard must be open.
bool EmptyClipboard();
// Hands the data to the clipboard, which owns it from then on; the clipboard must be open.
bool SetClipboardData(uint32_t format, std::unique_ptr<char[]> data, uint32_t size);
// The data of the format and its size, or null; good until the clipboard changes or closes.
const char* GetClipboardData(uint32_t format, uint32_t* size);
bool IsClipboardFormatAvailable(uint32_t format);
// A format number for a name of the program's choice ("FileGroupDescriptor"), the same for every
// spelling that differs only in case; formats share their numbers with registered messages
// (0xC000-0xFFFF). 0 for an empty name.
uint32_t RegisterClipboardFormat(const char* name);

// Whether the window takes files dropped on it from the shell (WS_EX_ACCEPTFILES).
constexpr uint32_t WS_EX_ACCEPTFILES = 0x00000010;
void DragAcceptFiles(HWND window, bool accept);

}  // namespace gui

// Fonts: a LOGFONT is matched through fontconfig and drawn with a FreeType face through cairo.
// The face name is read up to its first zero or LF_FACESIZE - 1 bytes; "System" (any case)
// and a face that is not installed give the sans face fontconfig prefers, so every request
// gives a font that draws and measures. Heights: negative lfHeight is the character height in
// pixels, positive the cell height, 0 the default of 13 pixels; sizes beyond 1..4096 pixels
// are taken as the nearer end. lfWeight of FW_BOLD (700) and above asks for a bold face,
// lfItalic an italic one; lfWidth and the escapements are not used.
//
// Metrics come from the face at that size: tmAscent and tmDescent from FreeType's ascender and
// descender, tmInternalLeading what the cell has above the character height, tmExternalLeading
// the line gap the face asks for, tmAveCharWidth the advance of "x".
#pragma once
#include "platform/gui/gdi.h"

namespace gui {

// Null only when no face is installed at all.
HFONT CreateFontIndirect(const LOGFONT* font);
// The LOGFONT a font was made from, as given. With out null: the size it takes. Otherwise it is
// copied when size holds it and its size answered; 0 (nothing copied) for a smaller size, a
// null or deleted handle, or an object that is not a font.
int32_t GetObject(HGDIOBJ object, int32_t size, void* out);

}  // namespace gui

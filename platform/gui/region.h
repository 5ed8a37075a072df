// Regions: sets of pixels made from rectangles, ellipses, rounded rectangles and polygons,
// combined, compared, moved and hit-tested. Rectangles are given by their corners, right and
// bottom excluded; corners given in the wrong order are swapped. Ellipses, rounded rectangles
// and polygons cover the pixels whose centres lie inside the shape; they are worked out over
// at most the rows -65536..65535, far beyond any surface or page, so that a shape near the ends
// of the coordinate range costs no more than one that fits.
//
// Calls that answer a region kind answer ERROR (0), NULLREGION, SIMPLEREGION (one rectangle) or
// COMPLEXREGION. Regions are freed with DeleteObject (dc.h).
#pragma once
#include <cstdint>

#include "platform/gui/gdi.h"
#include "platform/gui/types.h"

namespace gui {

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
HRGN CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
// A rectangle whose corners are quarters of an ellipse of the width and height given.
HRGN CreateRoundRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom,
                        int32_t ellipseWidth, int32_t ellipseHeight);
// ALTERNATE or WINDING; null for fewer than one point, an empty region for one or two.
HRGN CreatePolygonRgn(const POINT* points, int32_t count, int32_t fillMode);

// destination = first (mode) second, with RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF or RGN_COPY (second
// unused); the destination may be one of the others. Answers the kind of the result.
int32_t CombineRgn(HRGN destination, HRGN first, HRGN second, int32_t mode);
// Whether the two cover the same pixels; false when either handle is no region.
bool EqualRgn(HRGN first, HRGN second);
// Moves the region; answers its kind.
int32_t OffsetRgn(HRGN region, int32_t dx, int32_t dy);
bool PtInRegion(HRGN region, int32_t x, int32_t y);
// The bounding rectangle (right and bottom excluded; all 0 for an empty region); answers the
// kind.
int32_t GetRgnBox(HRGN region, RECT* box);

}  // namespace gui

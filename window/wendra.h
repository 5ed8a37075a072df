// wendra: the windowing library. Including this header gives its whole public interface.
#pragma once

#include "window/system/events/codes.h"
#include "window/system/events/command.h"
#include "window/system/events/event.h"
#include "window/system/events/helpers.h"
#include "window/system/events/notify.h"
#include "window/system/events/receiver.h"
#include "window/system/events/system.h"
#include "window/system/events/ticks.h"
#include "window/system/graphics/color.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"
#include "window/system/graphics/keys.h"
#include "window/system/graphics/metrics.h"
#include "window/system/graphics/rect.h"
#include "window/system/graphics/region.h"
#include "window/system/typecodes.h"

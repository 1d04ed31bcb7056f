// The UI model in one include: canvases, rectangles, widgets and touch dispatch.
#pragma once

#include "platform/ui_canvas.h"
#include "platform/ui_rect.h"
#include "platform/ui_system.h"
#include "platform/ui_widgets.h"

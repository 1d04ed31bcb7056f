// The UI model in one include: canvases, rectangles, widgets and touch dispatch.
#pragma once

#include "platform/ui/gui_labels.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_mask.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_widgets.h"

// The status line: a small dark box at the top right naming the last
// recognised gesture or sound, or the camera's recognition stage, while
// "Recognition messages" is on.
#pragma once

#include "overlay/overlay_list.h"

namespace tidemere {

struct StatusLine {
  int last_type = 0;  // InteractionEvent kind 1..11, 0 none
  double time = 0;
  int confidence = -1;  // percent, -1 none
  int octant = 0;       // motion direction, 0 east, clockwise on screen
  int stage = -1;       // camera recognition stage last seen
  double stage_time = -1e9;
};

// Keeps a recognised event (or, with messages off, forgets the last one).
void record_status_event(StatusLine& status, bool messages_on, int type, double time, float confidence, float dx,
                         float dy);

struct StatusContext {
  int width = 0;  // target pixels
  int height = 0;
  double now = 0;
  bool messages_on = false;
  bool camera_running = false;
  int camera_stage = 0;
  bool gesture_mode = false;
  bool bar_visible = false;
  QuadRect bar_rect;  // target fractions
};

// The text a status line shows now (or -1 for nothing).
int status_text(StatusLine& status, const StatusContext& context);

OverlayList layout_status(StatusLine& status, const StatusContext& context, const GlyphTable& glyphs);

}  // namespace tidemere

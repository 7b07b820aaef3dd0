#version 450
// The one program of the overlay. The shape member chooses what a quad is:
//   0  a box: a styled rectangle (fill, ring, pill, disc or soft shadow)
//      measured in panel units so corners keep their size when scaled;
//   1  a label: glyph coverage from the language sheet, tinted by the ink;
//   2  a clock face: the painted plaque with its dial, hour marks, turning
//      hands and an etched ornament band on the plinth;
//   3  a contact shadow: a soft ellipse under a furnishing;
//   4  a picture: the paint's colour shown as it is, faded by the ink's
//      opacity (the frozen previous scene of a cross-fade).

layout(location = 0) in vec2 in_local;
layout(location = 0) out vec4 out_colour;

layout(std140, binding = 1) uniform furnishing_material {
  vec4 _69_uv_rect;   // x, y, width, height of the paint region (0..1)
  vec4 _69_ink;       // colour and opacity
  vec4 _69_shape;     // kind, then per kind: box width, height, style; face pixels
  vec4 _69_dial;      // centre u, v; radius u, v
  vec4 _69_movement;  // hour angle, minute angle, night factor, scene time
  vec4 _69_carving;   // frame width u, hour-mark length, plinth top v, face style
  vec4 _69_cell;      // language index, face index, accent, unused
};

layout(binding = 0) uniform sampler2D furnishing_paint;
layout(binding = 1) uniform sampler2D furnishing_etch;

vec2 paint_uv() { return _69_uv_rect.xy + in_local * _69_uv_rect.zw; }

// Signed distance to a rounded rectangle of half size h and corner radius r,
// centred on the origin.
float rounded_box(vec2 p, vec2 h, float r) {
  vec2 q = abs(p) - h + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// Box looks: x = corner radius in panel units (negative: half the shorter
// side, a pill or disc), y = ring width (0: filled), z = edge softness in
// panel units. Styles without an entry are square and filled.
vec3 box_style(int style) {
  if (style == 1) return vec3(1.5, 0.0, 0.6);    // list marker
  if (style == 3) return vec3(-1.0, 0.0, 0.8);   // level track and bar
  if (style == 4) return vec3(3.0, 0.0, 0.8);    // inner check square
  if (style == 5) return vec3(5.0, 0.0, 0.8);    // check box, link highlight
  if (style == 7) return vec3(8.0, 0.0, 0.8);    // button
  if (style == 8) return vec3(10.0, 0.0, 0.8);   // open list, notice ring
  // Rings are drawn filled: every ring (focus, list frame) lies under the
  // control it surrounds, which covers all of it but the border, and the
  // scene bar's lists use the same style as their filled backing.
  if (style == 9) return vec3(10.0, 0.0, 0.8);   // focus ring, list frame and backing
  if (style == 10) return vec3(-1.0, 0.0, 0.9);  // switch knob
  if (style == 12) return vec3(12.0, 0.0, 0.8);  // guide table
  if (style == 13) return vec3(-1.0, 0.0, 0.8);  // switch track
  if (style == 15) return vec3(-1.0, 0.0, 0.8);  // switch focus ring
  if (style == 16) return vec3(14.0, 0.0, 0.8);  // scene bar
  if (style == 17) return vec3(18.0, 0.0, 0.8);  // panel
  if (style == 19) return vec3(22.0, 0.0, 9.0);  // panel shadow
  return vec3(0.0, 0.0, 0.5);
}

vec4 draw_box() {
  vec2 size = max(_69_shape.yz, vec2(1e-4));
  vec3 look = box_style(int(_69_shape.w + 0.5));
  vec2 half_size = 0.5 * size;
  float radius = look.x < 0.0 ? min(half_size.x, half_size.y) : min(look.x, min(half_size.x, half_size.y));
  vec2 p = (in_local - 0.5) * size;
  float soft = max(look.z, 1e-3);
  // Soft looks spread inwards so a shadow still fits its rectangle.
  float d = rounded_box(p, half_size - vec2(look.z > 2.0 ? soft : 0.0), radius);
  float coverage = 1.0 - smoothstep(-0.5 * soft, 0.5 * soft, look.z > 2.0 ? d - 0.5 * soft : d);
  if (look.y > 0.0) coverage *= smoothstep(-0.5 * soft, 0.5 * soft, d + look.y);
  // Hairlines (dividers, underlines) thinner than the smoothing stay solid.
  if (size.x <= 1.5 || size.y <= 1.5) coverage = 1.0;
  return vec4(_69_ink.rgb, _69_ink.a * coverage);
}

// Labels are drawn anywhere from about a third of their sheet size (a small
// window) to full size. One linear tap skips whole texels once a pixel
// covers more than one, which breaks thin strokes apart; instead the pixel's
// footprint is box-filtered with up to 4 x 4 taps, kept inside the glyph's
// own rectangle so that its neighbours in the sheet never bleed in.
vec4 draw_label() {
  vec2 uv = paint_uv();
  vec2 dx = dFdx(uv);
  vec2 dy = dFdy(uv);
  vec2 texels = (abs(dx) + abs(dy)) * vec2(textureSize(furnishing_paint, 0));
  int taps = int(clamp(ceil(max(texels.x, texels.y)), 1.0, 4.0));
  vec2 lo = _69_uv_rect.xy;
  vec2 hi = _69_uv_rect.xy + _69_uv_rect.zw;
  float sum = 0.0;
  for (int i = 0; i < taps; ++i) {
    for (int j = 0; j < taps; ++j) {
      vec2 o = (vec2(float(i), float(j)) + 0.5) / float(taps) - 0.5;
      sum += texture(furnishing_paint, clamp(uv + o.x * dx + o.y * dy, lo, hi)).r;
    }
  }
  float coverage = sum / float(taps * taps);
  return vec4(_69_ink.rgb, _69_ink.a * coverage);
}

// Distance from p to the segment a-b.
float segment(vec2 p, vec2 a, vec2 b) {
  vec2 ab = b - a;
  float t = clamp(dot(p - a, ab) / max(dot(ab, ab), 1e-8), 0.0, 1.0);
  return length(p - a - ab * t);
}

vec4 draw_clock_face() {
  vec2 uv = paint_uv();
  vec4 face = texture(furnishing_paint, uv);
  vec3 colour = face.rgb;
  float night = clamp(_69_movement.z, 0.0, 1.0);

  // Work in pixels of the face as drawn, so strokes keep their width.
  vec2 pixels = max(_69_shape.yz, vec2(1.0));
  vec2 centre = _69_dial.xy;
  vec2 radius = max(_69_dial.zw, vec2(1e-4));
  vec2 p = (in_local - centre) * pixels;
  float r_px = min(radius.x * pixels.x, radius.y * pixels.y);
  float pixel = 1.0;

  // Hour marks: twelve short strokes inside the dial's rim.
  float mark = clamp(_69_carving.y, 0.05, 0.5);
  float marks = 1e4;
  for (int i = 0; i < 12; ++i) {
    float a = float(i) * 0.5235988;
    vec2 dir = vec2(sin(a), -cos(a));
    float inner = (i % 3 == 0) ? 1.0 - 1.4 * mark : 1.0 - mark;
    marks = min(marks, segment(p, dir * r_px * inner, dir * r_px * 0.93) - ((i % 3 == 0) ? 0.012 : 0.007) * r_px);
  }
  vec3 ink = _69_ink.rgb;
  colour = mix(colour, ink, (1.0 - smoothstep(-pixel, pixel, marks)) * 0.85);

  // Hands, turning clockwise from twelve o'clock (v grows downwards).
  float hour = _69_movement.x;
  float minute = _69_movement.y;
  vec2 hour_dir = vec2(sin(hour), -cos(hour));
  vec2 minute_dir = vec2(sin(minute), -cos(minute));
  float hour_hand = segment(p, -hour_dir * r_px * 0.1, hour_dir * r_px * 0.52) - 0.045 * r_px;
  float minute_hand = segment(p, -minute_dir * r_px * 0.12, minute_dir * r_px * 0.8) - 0.028 * r_px;
  float hands = min(hour_hand, minute_hand);
  // A soft shadow of the hands on the dial, offset down-right.
  vec2 shade_p = p - vec2(0.02, 0.03) * r_px;
  float shade = min(segment(shade_p, -hour_dir * r_px * 0.1, hour_dir * r_px * 0.52) - 0.045 * r_px,
                    segment(shade_p, -minute_dir * r_px * 0.12, minute_dir * r_px * 0.8) - 0.028 * r_px);
  float inside_dial = 1.0 - smoothstep(r_px - pixel, r_px + pixel, length(p));
  colour *= 1.0 - 0.25 * (1.0 - smoothstep(-3.0, 3.0, shade)) * inside_dial;
  colour = mix(colour, ink, 1.0 - smoothstep(-pixel, pixel, hands));
  float hub = length(p) - 0.07 * r_px;
  colour = mix(colour, mix(ink, vec3(0.85, 0.7, 0.35), 0.6), 1.0 - smoothstep(-pixel, pixel, hub));

  // The ornament band etched into the plinth, from the cell of the
  // language and face.
  float plinth = clamp(_69_carving.z, 0.0, 0.999);
  if (in_local.y > plinth) {
    float frame = clamp(_69_carving.x, 0.0, 0.45);
    vec2 band = vec2((in_local.x - frame) / max(1.0 - 2.0 * frame, 1e-3), (in_local.y - plinth) / (1.0 - plinth));
    if (band.x >= 0.0 && band.x <= 1.0) {
      vec2 cell = vec2(clamp(_69_cell.x - 1.0, 0.0, 5.0), clamp(_69_cell.y, 0.0, 6.0));
      vec2 etch_uv = (cell + clamp(band, 0.0, 1.0)) / vec2(6.0, 7.0);
      float etch = texture(furnishing_etch, etch_uv).r;
      colour *= 1.0 - 0.45 * etch;
    }
  }

  // Night dims the face and leaves a faint glow on the accent.
  colour *= mix(1.0, 0.55, night);
  colour += vec3(0.02, 0.05, 0.07) * night * _69_cell.z;
  return vec4(colour, face.a * _69_ink.a);
}

vec4 draw_contact_shadow() {
  vec2 q = (in_local - 0.5) * 2.0;
  float d = length(q);
  float coverage = 1.0 - smoothstep(0.25, 1.0, d);
  return vec4(_69_ink.rgb, _69_ink.a * coverage * coverage);
}

vec4 draw_picture() { return vec4(texture(furnishing_paint, paint_uv()).rgb, _69_ink.a); }

void main() {
  int kind = int(_69_shape.x + 0.5);
  if (kind == 1) {
    out_colour = draw_label();
  } else if (kind == 2) {
    out_colour = draw_clock_face();
  } else if (kind == 3) {
    out_colour = draw_contact_shadow();
  } else if (kind == 4) {
    out_colour = draw_picture();
  } else {
    out_colour = draw_box();
  }
}

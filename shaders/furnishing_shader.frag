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
  vec4 _69_carving;   // engraved band: left u, top v, width u, height v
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
      // The sheet has one level; an explicit level keeps the tap legal
      // inside a loop whose count varies from pixel to pixel.
      sum += textureLod(furnishing_paint, clamp(uv + o.x * dx + o.y * dy, lo, hi), 0.0).r;
    }
  }
  float coverage = sum / float(taps * taps);
  return vec4(_69_ink.rgb, _69_ink.a * coverage);
}

// Distance to a hand from the hub along dir: a tapered blade from a short
// tail behind the hub to its tip.
float hand(vec2 p, vec2 dir, float tail, float tip, float width) {
  float along = dot(p, dir);
  float across = abs(dot(p, vec2(-dir.y, dir.x)));
  float t = clamp((along + tail) / (tip + tail), 0.0, 1.0);
  float half_width = width * mix(1.0, 0.35, t * t);
  return max(max(across - half_width, -along - tail), along - tip);
}

vec4 draw_clock_face() {
  vec4 face = texture(furnishing_paint, paint_uv());
  // Clear texels stay out of the colour and the depth.
  if (face.a < 0.02) discard;
  vec3 colour = face.rgb;
  float night = clamp(_69_movement.z, 0.0, 1.0);

  // Work in pixels of the face as drawn, so strokes keep their width.
  vec2 pixels = max(_69_shape.yz, vec2(1.0));
  vec2 p = (in_local - _69_dial.xy) * pixels;
  float r_px = max(_69_dial.z * pixels.x, 1.0);
  float pixel = 0.8;
  float r = length(p);

  if (r < r_px) {
    // Hands, turning clockwise from twelve o'clock (v grows downwards): dark
    // blades with a luminous core in the face's ink colour, which glows at
    // night, and their soft shadow on the dial.
    vec2 hour_dir = vec2(sin(_69_movement.x), -cos(_69_movement.x));
    vec2 minute_dir = vec2(sin(_69_movement.y), -cos(_69_movement.y));
    float hour_hand = hand(p, hour_dir, 0.14 * r_px, 0.56 * r_px, 0.075 * r_px);
    float minute_hand = hand(p, minute_dir, 0.18 * r_px, 0.86 * r_px, 0.05 * r_px);
    float hands = min(hour_hand, minute_hand);
    vec2 s = p - vec2(0.025, 0.04) * r_px;
    float shade = min(hand(s, hour_dir, 0.14 * r_px, 0.56 * r_px, 0.075 * r_px),
                      hand(s, minute_dir, 0.18 * r_px, 0.86 * r_px, 0.05 * r_px));
    colour *= 1.0 - 0.3 * (1.0 - smoothstep(-2.0, 3.0, shade));
    vec3 blade = mix(vec3(0.1, 0.08, 0.07), _69_ink.rgb, 0.12);
    colour = mix(colour, blade, 1.0 - smoothstep(-pixel, pixel, hands));
    float core = min(hour_hand + 0.045 * r_px, minute_hand + 0.028 * r_px);
    colour = mix(colour, _69_ink.rgb * (0.75 + 0.5 * night), (1.0 - smoothstep(-pixel, pixel, core)) * 0.85);
    float hub = r - 0.065 * r_px;
    colour = mix(colour, mix(blade, _69_ink.rgb, 0.55), 1.0 - smoothstep(-pixel, pixel, hub));
    // The glass over the dial catches the light up and left.
    float glint = dot(p / r_px, vec2(-0.6, -0.8));
    colour += vec3(0.09) * smoothstep(0.55, 0.95, glint) * smoothstep(1.0, 0.85, r / r_px) * (1.0 - night);
    // Luminous marks: at night the dial's ink keeps a faint glow.
    colour += _69_ink.rgb * 0.05 * night;
  }

  // The ornament band engraved into the base, from the cell of the
  // language and face: the cut is darker with a lit lower lip.
  vec2 band = (in_local - _69_carving.xy) / max(_69_carving.zw, vec2(1e-4));
  if (band.x >= 0.0 && band.x <= 1.0 && band.y >= 0.0 && band.y <= 1.0) {
    vec2 cell = vec2(clamp(_69_cell.x - 1.0, 0.0, 5.0), clamp(_69_cell.y, 0.0, 6.0));
    float etch = texture(furnishing_etch, (cell + band) / vec2(6.0, 7.0)).r;
    colour *= 1.0 - 0.42 * etch;
  }

  // Light through the water: slow caustic ripples by day, a cool dim by
  // night with a faint glow on the accent of the face.
  float wave = sin(in_local.x * 17.0 + in_local.y * 6.0 + _69_movement.w * 1.3) *
               sin(in_local.x * 5.0 - in_local.y * 13.0 - _69_movement.w * 0.9);
  colour *= 1.0 + 0.07 * wave * (1.0 - night) * (1.0 - in_local.y * 0.6);
  colour *= mix(vec3(1.0), vec3(0.3, 0.37, 0.5), night);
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

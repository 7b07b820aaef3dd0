/*
 * Draws labelled clips of a person and a moving hand from a seed. A scene and a path of hand poses
 * are drawn first, each frame is painted back to front on a float canvas, and finish turns it into
 * BGRA bytes with light and noise. Scene, path and clip-wide choices share one generator, so an
 * added, removed or reordered draw changes all that follows it for the same seed. Pixel noise has
 * its own generator per frame and leaves that sequence alone.
 */
#include "tools/gesture_net/synthetic_clips.h"

#include <algorithm>
#include <cmath>

namespace tidemere::gesture {
namespace {

constexpr float pi = 3.14159265f;

// A xorshift generator: a zero state would stay zero. next keeps the top 24 bits, which a float
// holds exactly, so the result stays below 1.
struct Random {
  uint32_t s;
  float next() {  // 0..1
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return (s >> 8) * (1.0f / 16777216.0f);
  }
  float range(float a, float b) { return a + (b - a) * next(); }
};

struct Colour {
  float r, g, b;
};

struct Canvas {
  std::vector<float> rgb = std::vector<float>(clip_side * clip_side * 3);
  void put(int x, int y, const Colour& c, float alpha = 1) {
    if (x < 0 || y < 0 || x >= clip_side || y >= clip_side) return;
    float* p = &rgb[(y * clip_side + x) * 3];
    p[0] += (c.r - p[0]) * alpha;
    p[1] += (c.g - p[1]) * alpha;
    p[2] += (c.b - p[2]) * alpha;
  }
  // An ellipse with soft edges, rotated by angle.
  void ellipse(float cx, float cy, float rx, float ry, float angle, const Colour& c) {
    // The box is as wide as the longer radius both ways, so it holds the ellipse at any angle.
    const float reach = std::max(rx, ry) + 2;
    const float ca = std::cos(angle), sa = std::sin(angle);
    for (int y = int(cy - reach); y <= int(cy + reach); ++y)
      for (int x = int(cx - reach); x <= int(cx + reach); ++x) {
        const float dx = x - cx, dy = y - cy;
        // The offset is turned into the ellipse's own axes, which makes d equal 1 on the rim.
        const float u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
        const float d = std::sqrt(u * u + v * v);
        // Roughly the distance inside the rim in pixels, so the edge fades over about one pixel.
        // With both radii 10, a point 9.5 from the centre has d = 0.95 and alpha 0.5.
        const float edge = std::clamp((1 - d) * std::min(rx, ry), 0.0f, 1.0f);
        if (edge > 0) put(x, y, c, edge);
      }
  }
  // A thick segment (a forearm).
  void segment(float x0, float y0, float x1, float y1, float width, const Colour& c) {
    const float len = std::hypot(x1 - x0, y1 - y0);
    // Overlapping discs about two pixels apart form the bar. At least one step keeps t from
    // dividing by zero when the ends meet.
    const int steps = std::max(1, int(len / 2));
    for (int k = 0; k <= steps; ++k) {
      const float t = float(k) / steps;
      ellipse(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, width / 2, 0, c);
    }
  }
};

// Positions and sizes are in pixels, unlike HandPose, whose x and y are fractions of the picture.
struct Scene {
  // Room: two gradient colours, a few shelves or posters, a desk edge.
  Colour wall_a, wall_b, desk, shirt, skin, hair;
  float desk_y;
  struct Box {
    float x, y, w, h;
    Colour c;
  };
  std::vector<Box> boxes;
  float torso_x, head_y, shoulder_width;
  float hand_size;
  int style;
};

// Braced initialisers are evaluated left to right, so the three draws come in a fixed order; plain
// function arguments would not promise that.
Colour random_colour(Random& r, float lo, float hi) { return {r.range(lo, hi), r.range(lo, hi), r.range(lo, hi)}; }

// Builds the room and person for one appearance family. The families differ in skin range and
// number of boxes here, and in hand shape in paint_hand.
Scene make_scene(Random& r, int style) {
  Scene s;
  s.style = style;
  s.wall_a = random_colour(r, 0.25f, 0.85f);
  s.wall_b = random_colour(r, 0.25f, 0.85f);
  s.desk = random_colour(r, 0.15f, 0.6f);
  s.shirt = random_colour(r, 0.05f, 0.9f);
  // Skin tones: family 0 light to medium, family 1 medium to dark.
  const float tone = style == 0 ? r.range(0.65f, 0.95f) : r.range(0.3f, 0.7f);
  // Green and blue are fractions of red, which keeps the hue skin-like at any brightness: a tone
  // of 0.8 gives green between 0.576 and 0.656.
  s.skin = {tone, tone * r.range(0.72f, 0.82f), tone * r.range(0.58f, 0.7f)};
  s.hair = random_colour(r, 0.02f, 0.4f);
  s.desk_y = r.range(0.82f, 0.95f) * clip_side;
  const int boxes = style == 0 ? 3 : 6;
  for (int k = 0; k < boxes; ++k)
    s.boxes.push_back({r.range(0, 200), r.range(0, 120), r.range(10, 70), r.range(8, 60), random_colour(r, 0, 1)});
  s.torso_x = r.range(0.4f, 0.6f) * clip_side;
  s.head_y = r.range(0.12f, 0.24f) * clip_side;
  s.shoulder_width = r.range(0.3f, 0.42f) * clip_side;
  s.hand_size = r.range(0.07f, 0.11f) * clip_side;
  return s;
}

struct HandPose {
  float x, y;        // fractions of the crop
  float scale = 1;   // 1: at arm's length from the camera
  float angle = 0;
};

// Later shapes cover earlier ones, so the order is wall, boxes, torso, neck, head, hair, and the
// desk last to hide the lower body. The shift moves all of these but the wall gradient, which
// stays fixed to the frame.
void paint_room(const Scene& s, float shift_x, float shift_y, Canvas& c) {
  for (int y = 0; y < clip_side; ++y)
    for (int x = 0; x < clip_side; ++x) {
      const float t = float(y) / clip_side;
      c.put(x, y, {s.wall_a.r + (s.wall_b.r - s.wall_a.r) * t, s.wall_a.g + (s.wall_b.g - s.wall_a.g) * t,
                   s.wall_a.b + (s.wall_b.b - s.wall_a.b) * t});
    }
  for (const auto& box : s.boxes)
    for (int y = int(box.y + shift_y); y < int(box.y + box.h + shift_y); ++y)
      for (int x = int(box.x + shift_x); x < int(box.x + box.w + shift_x); ++x) c.put(x, y, box.c);
  // Torso, neck and head.
  const float tx = s.torso_x + shift_x, hy = s.head_y + shift_y;
  c.ellipse(tx, hy + s.shoulder_width * 1.25f, s.shoulder_width * 0.62f, s.shoulder_width * 0.7f, 0, s.shirt);
  c.ellipse(tx, hy + s.shoulder_width * 0.42f, s.shoulder_width * 0.12f, s.shoulder_width * 0.2f, 0, s.skin);
  c.ellipse(tx, hy, s.shoulder_width * 0.24f, s.shoulder_width * 0.3f, 0, s.skin);
  // Hair sits higher than the head and leaves the lower face bare: at shoulder width 80 the head
  // reaches 24 pixels below hy and the hair 6.4.
  c.ellipse(tx, hy - s.shoulder_width * 0.12f, s.shoulder_width * 0.25f, s.shoulder_width * 0.2f, 0, s.hair);
  for (int y = int(s.desk_y + shift_y); y < clip_side; ++y)
    for (int x = 0; x < clip_side; ++x) c.put(x, y, s.desk);
}

// Forearm from the elbow (below the hand, toward the body) and the hand.
void paint_hand(const Scene& s, const HandPose& hand, float shift_x, float shift_y, Canvas& c) {
  const float tx = s.torso_x + shift_x;
  const float hx = hand.x * clip_side + shift_x, hyy = hand.y * clip_side + shift_y;
  const float size = s.hand_size * hand.scale;
  // Halfway between hand and torso, then 20 pixels further out on the hand's side: a hand at 180
  // and a torso at 110 put the elbow at 165. The sleeve is drawn first so that the hand covers its
  // end.
  const float elbow_x = (hx + tx) / 2 + (hx > tx ? 20.0f : -20.0f), elbow_y = hyy + size * 3.2f;
  c.segment(hx, hyy + size * 0.6f, elbow_x, elbow_y, size * 0.75f, s.shirt);
  if (s.style == 0) {
    c.ellipse(hx, hyy, size * 0.55f, size * 0.7f, hand.angle, s.skin);  // a mitten-like palm
  } else {
    c.ellipse(hx, hyy + size * 0.1f, size * 0.5f, size * 0.48f, hand.angle, s.skin);  // palm and four fingers
    // Fingers fan out at -0.33, -0.11, 0.11 and 0.33 radians around the hand's angle. The cosine
    // is subtracted because y grows downward, and each ellipse is turned by the same angle so it
    // points away from the palm.
    for (int f = 0; f < 4; ++f) {
      const float a = hand.angle + (f - 1.5f) * 0.22f;
      c.ellipse(hx + std::sin(a) * size * 0.55f, hyy - std::cos(a) * size * 0.55f, size * 0.11f, size * 0.3f, a, s.skin);
    }
    c.ellipse(hx - size * 0.5f, hyy + size * 0.15f, size * 0.12f, size * 0.26f, hand.angle - 0.9f, s.skin);
  }
}

// A canvas holding a 224 x 224 BGRA frame.
Canvas canvas_of(const std::vector<uint8_t>& bgra) {
  // The reverse of the byte order in finish: channel 0, red, comes from byte 2.
  Canvas c;
  for (int k = 0; k < clip_side * clip_side; ++k)
    for (int ch = 0; ch < 3; ++ch) c.rgb[k * 3 + ch] = bgra[k * 4 + (2 - ch)] / 255.0f;
  return c;
}

// Light scales the colour before the noise, which is in byte steps, is added. The clamp has to
// come before the cast, since converting an out-of-range float to uint8_t is undefined. The fourth
// byte keeps the 255 from assign.
void finish(const Canvas& c, float light, float noise_level, Random& noise, std::vector<uint8_t>& out) {
  out.assign(clip_side * clip_side * 4, 255);
  for (int k = 0; k < clip_side * clip_side; ++k)
    for (int ch = 0; ch < 3; ++ch) {
      const float v = c.rgb[k * 3 + ch] * light * 255 + noise.range(-noise_level, noise_level);
      out[k * 4 + (2 - ch)] = static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
    }
}

void draw_frame(const Scene& s, const HandPose& hand, float shift_x, float shift_y, float light, Random& noise,
                std::vector<uint8_t>& out) {
  Canvas c;
  paint_room(s, shift_x, shift_y, c);
  paint_hand(s, hand, shift_x, shift_y, c);
  finish(c, light, 5, noise, out);
}

// The hand's path over eight frames for one motion.
// When cut from a stream, a swipe, push or beckon may start before the
// window or end after it, as long as most of it lies inside.
std::vector<HandPose> path_of(Motion motion, Random& r, bool cut = false) {
  // All eight poses get a resting default at scale 1 with a slight random tilt; each case then
  // overrides only what its motion changes.
  std::vector<HandPose> path(8);
  const float x0 = r.range(0.3f, 0.7f), y0 = r.range(0.3f, 0.6f);
  const float phase = r.range(0, 2 * pi);
  for (int f = 0; f < 8; ++f) path[f] = {x0, y0, 1, r.range(-0.05f, 0.05f)};
  switch (motion) {
    case Motion::swipe_left:
    case Motion::swipe_right: {
      // start + span is at most 0.85, so the hand's centre stays between 0.15 and 0.85 of the
      // width, mirrored or not.
      const float span = r.range(0.35f, 0.65f), start = r.range(0.15f, 0.85f - span);
      float a = r.range(0, 1.5f), b = r.range(6, 7.5f);  // the swipe may not fill the clip
      if (cut) {
        const float length = r.range(4.5f, 7.5f);
        // Keeps at least 60% of the swipe within frames 0 to 7. At length 5, a runs from -2 to 4:
        // starting at 4, the window still sees 3 of the 5 frame steps.
        a = r.range(-0.4f * length, 7 - 0.6f * length);
        b = a + length;
      }
      for (int f = 0; f < 8; ++f) {
        const float t = std::clamp((f - a) / (b - a), 0.0f, 1.0f);
        // Smoothstep: slow at both ends and fastest in the middle, so t = 0.25 has covered only
        // about 0.16 of the way.
        const float eased = t * t * (3 - 2 * t);
        const float x = start + span * eased;
        // A left swipe moves toward larger x, the picture's right, which is the left of a person
        // facing an unmirrored camera.
        path[f].x = motion == Motion::swipe_left ? x : 1 - x;
        path[f].y = y0 + r.range(-0.02f, 0.02f) + 0.05f * std::sin(pi * eased);
      }
      break;
    }
    case Motion::wave_slow:
    case Motion::wave_fast: {
      // Cycles are counted over eight frames. Slow waves make at most one, fast ones at least 1.6;
      // at 2 the hand is back in place every four frames. Waves move up and down, whereas farewell
      // below moves sideways.
      const float cycles = motion == Motion::wave_slow ? r.range(0.6f, 1.0f) : r.range(1.6f, 2.4f);
      const float amplitude = r.range(0.06f, 0.13f);
      for (int f = 0; f < 8; ++f) {
        path[f].y = y0 - 0.08f + amplitude * std::sin(phase + 2 * pi * cycles * f / 8);
        path[f].angle = 0.3f * std::sin(phase + 2 * pi * cycles * f / 8);
      }
      break;
    }
    case Motion::farewell: {
      const float cycles = r.range(1.0f, 2.2f), amplitude = r.range(0.08f, 0.18f);
      for (int f = 0; f < 8; ++f) {
        path[f].x = x0 + amplitude * std::sin(phase + 2 * pi * cycles * f / 8);
        path[f].y = y0 - 0.1f + r.range(-0.015f, 0.015f);
        path[f].angle = 0.35f * std::sin(phase + 2 * pi * cycles * f / 8);
      }
      break;
    }
    case Motion::push:
    case Motion::beckon: {
      // The hand stays nearly in place and only its size changes, from 1 up to grow for a push and
      // the reverse for a beckon. Uncut, a = 0 and length = 7 make frame 7 the end of the motion.
      const float grow = r.range(1.5f, 2.1f);
      float a = 0, length = 7;
      if (cut) {
        length = r.range(4.5f, 8.0f);
        a = r.range(-0.4f * length, 7 - 0.6f * length);
      }
      for (int f = 0; f < 8; ++f) {
        const float t = std::clamp((f - a) / length, 0.0f, 1.0f);
        const float scale = motion == Motion::push ? 1 + (grow - 1) * t : grow - (grow - 1) * t;
        path[f].scale = scale;
        path[f].x = x0 + r.range(-0.01f, 0.01f);
        path[f].y = y0 + r.range(-0.01f, 0.01f);
      }
      break;
    }
    case Motion::fidget: {
      // A random walk low in the picture: the small steps add up, so the hand drifts without a set
      // direction.
      float x = x0, y = r.range(0.72f, 0.85f);
      for (int f = 0; f < 8; ++f) {
        x += r.range(-0.03f, 0.03f);
        y += r.range(-0.02f, 0.02f);
        path[f] = {x, y, 1, r.range(-0.4f, 0.4f)};
      }
      break;
    }
    case Motion::still:
    case Motion::other:
      // Only path[0] survives the copy below, so the hand rests at y0 or at 0.85 with even odds.
      // The loop still makes eight draws, and making fewer would change every later random choice
      // of the clip. For "other" the movement comes from draw_clip.
      for (int f = 0; f < 8; ++f) path[f].y = r.next() < 0.5f ? y0 : 0.85f;
      for (int f = 1; f < 8; ++f) path[f] = path[0];
      break;
  }
  return path;
}

// Multiplying by an odd number gives neighbouring seeds well separated states, and the style term
// sets the families apart. Zero is replaced because the generator could not leave it.
Random seeded(uint32_t seed, int style) {
  Random r{seed * 2654435761u + 0x9e3779b9u + static_cast<uint32_t>(style) * 7919u};
  if (r.s == 0) r.s = 1;
  r.next();
  return r;
}

}  // namespace

Clip draw_clip(Motion motion, uint32_t seed, int style, bool cut_from_stream) {
  Random r = seeded(seed, style);
  const Scene scene = make_scene(r, style);
  const auto path = path_of(motion, r, cut_from_stream);
  Clip clip;
  clip.frames.resize(8);
  // Whole-picture motion for the "other" clips: camera shake, a body sway,
  // or lights flickering.
  const int kind = static_cast<int>(r.next() * 3);
  const float sway = r.range(4, 10), light_swing = r.range(0.15f, 0.35f);
  for (int f = 0; f < 8; ++f) {
    float sx = 0, sy = 0, light = 1 + r.range(-0.01f, 0.01f);
    // Shifts carry the hand along with the room. In the flicker kind, frames alternate around 1: a
    // swing of 0.3 gives 0.85 and 1.15.
    if (motion == Motion::other) {
      if (kind == 0) sx = r.range(-sway, sway), sy = r.range(-sway, sway);
      else if (kind == 1) sx = sway * std::sin(f * 0.9f);
      else light = 1 + light_swing * ((f % 2) ? 1 : -1) * 0.5f;
    }
    Random noise{seed * 31u + static_cast<uint32_t>(f) * 977u + 1u};
    draw_frame(scene, path[f], sx, sy, light, noise, clip.frames[f]);
  }
  return clip;
}

Clip draw_session(uint32_t seed, int style, int rest_frames, Motion motion, const std::vector<std::vector<uint8_t>>* under) {
  Random r = seeded(seed, style);
  const Scene scene = make_scene(r, style);
  const auto path = path_of(motion, r);
  std::vector<HandPose> poses;
  // Each rest holds the pose at which the neighbouring motion ends or begins, so the hand never
  // jumps. The total is 3 * rest_frames + 16 frames, which play_sessions relies on.
  auto rest = [&](const HandPose& at) { poses.insert(poses.end(), rest_frames, at); };
  rest(path.front());
  poses.insert(poses.end(), path.begin(), path.end());
  rest(path.back());
  poses.insert(poses.end(), path.rbegin(), path.rend());
  rest(path.front());
  Clip clip;
  clip.frames.resize(poses.size());
  for (size_t f = 0; f < poses.size(); ++f) {
    // Every frame its own sensor noise, as a camera gives.
    Random noise{seed * 31u + static_cast<uint32_t>(f) * 977u + 1u};
    // With footage beneath, only the forearm and hand are taken from the scene. The footage
    // repeats when it is shorter than the session, and it must not be empty.
    if (!under) {
      draw_frame(scene, poses[f], 0, 0, 1, noise, clip.frames[f]);
      continue;
    }
    Canvas c = canvas_of((*under)[f % under->size()]);
    paint_hand(scene, poses[f], 0, 0, c);
    finish(c, 1, 2, noise, clip.frames[f]);
  }
  return clip;
}

Clip draw_swipe_session(uint32_t seed, int style, int rest_frames) {
  return draw_session(seed, style, rest_frames, Motion::swipe_left, nullptr);
}

// background must hold at least eight frames of clip_side by clip_side BGRA. For still and other
// no hand is painted, so the result is the background with a little noise.
Clip draw_clip_over(Motion motion, uint32_t seed, int style, const Clip& background, bool cut_from_stream) {
  Random r = seeded(seed, style);
  const Scene scene = make_scene(r, style);
  const auto path = path_of(motion, r, cut_from_stream);
  const bool with_hand = motion != Motion::still && motion != Motion::other;
  Clip clip;
  clip.frames.resize(8);
  for (int f = 0; f < 8; ++f) {
    Canvas c = canvas_of(background.frames[f]);
    if (with_hand) paint_hand(scene, path[f], 0, 0, c);
    Random noise{seed * 31u + static_cast<uint32_t>(f) * 977u + 1u};
    finish(c, 1, 2, noise, clip.frames[f]);
  }
  return clip;
}

Clip draw_body_motion(uint32_t seed, int style) {
  Random r = seeded(seed, style);
  const Scene scene = make_scene(r, style);
  const auto rest = path_of(Motion::still, r);
  // Leaning in or back (the person grows or shrinks over the clip, the room
  // does not), swaying sideways, or nodding; any mix, at varied speeds.
  const float lean = r.next() < 0.6f ? r.range(-0.2f, 0.2f) : 0;
  const float sway = r.next() < 0.5f ? r.range(-12, 12) : 0;
  const float nod = r.next() < 0.5f ? r.range(3, 9) : 0;
  const float cycles = r.range(0.3f, 1.5f), phase = r.range(0, 2 * pi);
  Clip clip;
  clip.frames.resize(8);
  for (int f = 0; f < 8; ++f) {
    const float t = f / 7.0f;
    // A fresh copy per frame, so scale and sway are measured from the original scene and do not
    // build up.
    Scene person = scene;
    const float scale = 1 + lean * t;
    // The pivot is the torso's centre, which lean leaves in place. With head_y 40 and shoulder
    // width 80 it is 140; at scale 1.1 the head rises to 30, and 30 + 88 * 1.25 is 140 again.
    const float pivot_y = scene.head_y + scene.shoulder_width * 1.25f;
    person.shoulder_width *= scale;
    person.hand_size *= scale;
    person.head_y = pivot_y - (pivot_y - scene.head_y) * scale + nod * std::sin(phase + 2 * pi * cycles * t);
    person.torso_x += sway * std::sin(phase + pi * cycles * t);
    Canvas c;
    paint_room(person, 0, 0, c);
    // The hand keeps its place while its size follows the lean and the elbow follows the torso.
    paint_hand(person, rest[f], 0, 0, c);
    Random noise{seed * 31u + static_cast<uint32_t>(f) * 977u + 1u};
    finish(c, 1 + r.range(-0.01f, 0.01f), 5, noise, clip.frames[f]);
  }
  return clip;
}

}  // namespace tidemere::gesture

/*
 * Reads a scripted list of interactions and rejects the whole text at the first fault. load_replay
 * reads the file and hands its text to parse_replay, which cuts it into lines, skips blank ones
 * and passes each remaining line to parse_line with the time of the event before it. Fields walks
 * the words of a line, and read_number converts them strictly. The views point into the caller's
 * text, while the returned events hold plain values.
 */
#include "sensing/replay.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/error.h"

namespace tidemere {

namespace {

constexpr const char* invalid_replay = "Invalid recognition replay";

// kind_of returns the position plus one, so "person" is 1 and "motion" is 11. The order is
// therefore part of the event numbering, and 0 is left for an unknown word.
constexpr std::array<std::string_view, 11> kind_words{"person", "hand",  "wave",   "clap",     "knock", "left",
                                                      "right",  "push", "beckon", "farewell", "motion"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The white-space separated words of one line, read one after another.
struct Fields {
  std::string_view rest;

  // Takes the next word off the front of rest; at the end of the line it returns false with an
  // empty word.
  bool next(std::string_view& word) {
    size_t start = 0;
    while (start < rest.size() && is_space(rest[start])) ++start;
    size_t end = start;
    while (end < rest.size() && !is_space(rest[end])) ++end;
    word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return !word.empty();
  }
  bool empty() const {
    for (char c : rest) {
      if (!is_space(c)) return false;
    }
    return true;
  }
};

// A whole word as a finite decimal number; an optional leading '+' is taken
// as a stream would.
template <typename T>
bool read_number(Fields& fields, T& value) {
  std::string_view word;
  if (!fields.next(word)) return false;
  // std::from_chars does not accept a leading '+', so "+5" is read as "5". "+-5" keeps its sign
  // and fails.
  if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.remove_prefix(1);
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, value, std::chars_format::general);
  // Stopping before the end rejects words such as "1.5x", and the finite test rejects "inf" and
  // "nan", which from_chars accepts.
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

int32_t kind_of(std::string_view word) {
  for (size_t i = 0; i < kind_words.size(); ++i) {
    if (kind_words[i] == word) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

bool unit(float v) { return v >= 0.0f && v <= 1.0f; }

InteractionEvent parse_line(std::string_view line, double previous_time) {
  Fields fields{line};
  InteractionEvent event;
  std::string_view word;
  double time = 0;
  if (!read_number(fields, time) || !fields.next(word) || !read_number(fields, event.x) ||
      !read_number(fields, event.y)) {
    fail(invalid_replay);
  }
  event.kind = kind_of(word);
  // Equal times are allowed, so several events can share one moment; going back in time is not.
  if (event.kind == 0 || time < 0 || time < previous_time || !unit(event.x) || !unit(event.y)) fail(invalid_replay);
  event.time = time;
  // Motion must carry both velocities and has no confidence field; for the other kinds the one
  // extra field is optional.
  if (event.kind == static_cast<int32_t>(InteractionKind::motion)) {
    if (!read_number(fields, event.vx) || !read_number(fields, event.vy) || std::fabs(event.vx) > 2.0f ||
        std::fabs(event.vy) > 2.0f) {
      fail("Invalid motion velocity");
    }
    if (!fields.empty()) fail("Unexpected motion field");
    return event;
  }
  if (!fields.empty()) {
    if (!read_number(fields, event.confidence) || !unit(event.confidence)) fail("Invalid replay confidence");
    if (!fields.empty()) fail("Unexpected replay field");
  }
  return event;
}

}  // namespace

std::vector<InteractionEvent> parse_replay(std::string_view text) {
  std::vector<InteractionEvent> events;
  double previous = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline consumes the remaining text, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (Fields{line}.empty()) continue;
    events.push_back(parse_line(line, previous));
    previous = events.back().time;
  }
  if (events.empty()) fail(invalid_replay);
  return events;
}

std::vector<InteractionEvent> load_replay(const std::filesystem::path& path) {
  // Binary mode leaves line ends as they are; a '\r' before the newline counts as white space in
  // Fields.
  std::ifstream file(path, std::ios::binary);
  if (!file) fail("Cannot open recognition replay");
  std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) fail(invalid_replay);
  return parse_replay(text);
}

}  // namespace tidemere

/*
 * Edits GLSL by plain string search, without parsing it. The functions share no state and return a
 * new string, so one edit's result can be the input of the next. Declarations are placed by
 * walking the opening lines that start with # or are empty; member reads are replaced by scanning
 * the text after the uniform block. A source without the expected shape raises no error: the edit
 * is left out and the text is still returned.
 */
#include "render/program_source.h"

#include <cctype>

namespace tidemere {

// The define goes on the second line because #version must come first and the define must precede
// the code that reads it.
std::string with_constant(const char* source, int id, int value) {
  std::string s = source;
  const size_t at = s.find('\n');
  if (s.rfind("#version", 0) != 0 || at == std::string::npos) return s;
  s.insert(at + 1, "#define SPIRV_CROSS_CONSTANT_ID_" + std::to_string(id) + " " + std::to_string(value) + "\n");
  return s;
}

namespace {

// Inserts a declaration after the directives that open a source.
std::string after_directives(const char* source, const char* declaration) {
  std::string s = source;
  size_t at = 0;
  while (at < s.size() && (s[at] == '#' || s[at] == '\n')) {
    const size_t next = s.find('\n', at);
    if (next == std::string::npos) return s;
    at = next + 1;
  }
  s.insert(at, declaration);
  return s;
}

}  // namespace

// Only a declaration of the form " name;" is found, so an array member leaves the source
// unchanged.
std::string with_member_expression(const std::string& source, const char* member, const std::string& expression) {
  const std::string name = member;
  const size_t declared = source.find(" " + name + ";");
  if (declared == std::string::npos) return source;
  const size_t close = source.find('}', declared);
  const size_t end = close == std::string::npos ? std::string::npos : source.find(';', close);
  if (end == std::string::npos) return source;
  // The block's instance name, if it has one, qualifies every access.
  std::string instance = source.substr(close + 1, end - close - 1);
  // For "} _12;" this leaves "_12"; for "};" it leaves an empty string, and the bare member name
  // is searched for.
  instance.erase(0, instance.find_first_not_of(" \t\n"));
  instance.erase(instance.find_last_not_of(" \t\n") + 1);
  const std::string access = instance.empty() ? name : instance + "." + name;
  std::string replacement;
  for (char c : expression) {
    if (c == '$') replacement += access;
    else replacement += c;
  }
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::string out = source.substr(0, end + 1);
  size_t at = end + 1;
  while (true) {
    const size_t hit = source.find(access, at);
    if (hit == std::string::npos) break;
    const size_t after = hit + access.size();
    // Whole identifiers only: with access "_12.light", neither "_12.light_dir" nor "a_12.light" is
    // replaced.
    const bool whole = !word(source[hit - 1]) && (after >= source.size() || !word(source[after]));
    out += source.substr(at, hit - at);
    // The parentheses let a trailing swizzle or operator apply to the whole expression. Scanning
    // resumes in the source, so a member name brought in by $ is not replaced again.
    out += whole ? "(" + replacement + ")" : access;
    at = after;
  }
  out += source.substr(at);
  return out;
}

std::string with_invariant_position(const char* source) {
  return after_directives(source, "invariant gl_Position;\n");
}

std::string with_early_fragment_tests(const char* source) {
  std::string s = source;
  if (s.rfind("#version", 0) != 0) return s;
  // The extension goes right after the version; the layout after the last
  // directive of the opening block, since directives may not follow code.
  size_t at = s.find('\n');
  if (at == std::string::npos) return s;
  s.insert(at + 1, "#extension GL_ARB_shader_image_load_store : require\n");
  // The scan restarts after #version and so also passes the extension line just inserted.
  at = s.find('\n') + 1;
  while (at < s.size() && (s[at] == '#' || s[at] == '\n')) {
    const size_t next = s.find('\n', at);
    if (next == std::string::npos) return s;
    at = next + 1;
  }
  s.insert(at, "layout(early_fragment_tests) in;\n");
  return s;
}

std::string with_day_light(const std::string& source, const char* light_member) {
  // A read such as "_12.light.w" becomes "(vec4(_12.light.xyz, 0.0)).w", which is the constant 0.
  return with_member_expression(source, light_member, "vec4($.xyz, 0.0)");
}

}  // namespace tidemere

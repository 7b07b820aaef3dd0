#include "platform/screen_saver.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/linux/xscreensaver_prefs.h"
#include "platform/linux/xscreensaver_setup.h"

namespace tidemere {
namespace {

namespace fs = std::filesystem;

constexpr const char* program_name = "tidemere";

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

bool is_executable_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The file XScreenSaver runs for a hack program word: a path as given, or
// the first match in the hack folders.
fs::path resolve_hack(const std::string& word, const XScreenSaverSetup& setup) {
  if (word.empty()) return {};
  if (word.find('/') != std::string::npos) return fs::path(word).is_absolute() ? fs::path(word) : fs::path();
  for (const fs::path& folder : setup.hack_folders) {
    fs::path candidate = folder / word;
    if (is_executable_file(candidate)) return candidate;
  }
  return {};
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return !a.empty() && !b.empty() && fs::equivalent(a, b, error) && !error;
}

// The hack is this program, or another installed copy of it.
bool is_this_program(const XScreenSaverHack& hack, const fs::path& program, const XScreenSaverSetup& setup) {
  const fs::path file = resolve_hack(xscreensaver_hack_program(hack.command), setup);
  if (file.empty()) return false;
  return same_file(file, program) || (file.filename() == program_name && is_executable_file(file));
}

std::string shell_quoted(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                             "0123456789/._-+") == std::string::npos;
  if (plain) return text;
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

// Writes the text beside the target and renames it over the target, so a
// reader sees either the old file or the new one, never a part.
bool replace_file(const fs::path& target, const std::string& text, mode_t mode) {
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0;
  size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

XScreenSaverSetup user_xscreensaver_setup() {
  XScreenSaverSetup setup;
  fs::path home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
    home = entry->pw_dir;
  }
  if (!home.empty()) setup.prefs_file = home / ".xscreensaver";
  setup.app_defaults = "/etc/X11/app-defaults/XScreenSaver";
  // XScreenSaver puts its hack folder in front of the search path.
  setup.hack_folders.push_back("/usr/libexec/xscreensaver");
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest(path);
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string_view folder = rest.substr(0, colon);
      if (!folder.empty()) setup.hack_folders.emplace_back(folder);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return setup;
}

std::string xscreensaver_hack_command(const fs::path& program, const XScreenSaverSetup& setup) {
  const std::string name = program.filename().string();
  const bool found_by_name = same_file(resolve_hack(name, setup), program);
  return (found_by_name ? shell_quoted(name) : shell_quoted(program.string())) + " -root";
}

bool xscreensaver_hack_is_set(const fs::path& program, const XScreenSaverSetup& setup) {
  if (setup.prefs_file.empty()) return false;
  const std::optional<std::string> text = read_file(setup.prefs_file);
  if (!text) return false;
  const std::optional<XScreenSaverPrefs> prefs = parse_xscreensaver_prefs(*text);
  if (!prefs) return false;
  const int index = xscreensaver_single_hack(*prefs);
  if (index < 0) return false;
  const XScreenSaverHack& hack = prefs->hacks[static_cast<size_t>(index)];
  return hack.enabled && is_this_program(hack, program, setup);
}

bool install_xscreensaver_hack(const fs::path& program, const XScreenSaverSetup& setup) {
  std::error_code error;
  if (fs::symlink_status(program, error).type() != fs::file_type::regular || setup.prefs_file.empty()) return false;

  // A preferences file kept as a link (a dotfile collection) is edited where
  // it really lives, so the link stays.
  fs::path target = setup.prefs_file;
  if (fs::is_symlink(target, error)) {
    target = fs::canonical(target, error);
    if (error) return false;
  }
  std::string text;
  mode_t mode = 0644;
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    // A file its owner made read-only is a choice to respect, even for a
    // user (root) whom the permission would not stop.
    if (!S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0) return false;
    mode = info.st_mode & 07777;
    const std::optional<std::string> existing = read_file(target);
    if (!existing) return false;
    text = *existing;
  } else if (errno == ENOENT) {
    // No file yet: XScreenSaver runs on its own defaults, so only a machine
    // that has XScreenSaver can be set.
    if (!fs::is_regular_file(setup.app_defaults, error)) return false;
    text =
        "# XScreenSaver Preferences File\n"
        "# Written by Tidemere when it was set as the screen saver.\n"
        "\n";
  } else {
    return false;
  }

  const std::optional<XScreenSaverPrefs> prefs = parse_xscreensaver_prefs(text);
  if (!prefs) return false;
  int index = -1;
  for (size_t i = 0; i < prefs->hacks.size() && index < 0; ++i) {
    const XScreenSaverHack& hack = prefs->hacks[i];
    if (hack.enabled && is_this_program(hack, program, setup)) index = static_cast<int>(i);
  }
  if (index >= 0 && xscreensaver_single_hack(*prefs) == index) return true;

  std::vector<std::string> defaults;
  if (!find_xscreensaver_resource(*prefs, "programs")) {
    if (const std::optional<std::string> app_defaults = read_file(setup.app_defaults)) {
      defaults = xscreensaver_default_programs(*app_defaults);
    }
  }
  const std::string changed =
      select_xscreensaver_hack(*prefs, index, xscreensaver_hack_command(program, setup), defaults);
  return replace_file(target, changed, mode);
}

bool screen_saver_is_set(const fs::path& screen_saver_file) {
  return xscreensaver_hack_is_set(screen_saver_file, user_xscreensaver_setup());
}

bool install_screen_saver(const fs::path& screen_saver_file, const NativeWindow& /*owner*/) {
  return install_xscreensaver_hack(screen_saver_file, user_xscreensaver_setup());
}

}  // namespace tidemere

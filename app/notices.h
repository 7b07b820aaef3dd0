// The open-source notices: the components the program ships, their licence
// files in the "licenses" folder of the program's data, and the dialog that
// shows them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/notices_window.h"

namespace tidemere {

struct TankApp;

struct NoticeEntry {
  std::string title;               // "name version  ·  licence"
  std::vector<std::string> files;  // relative to the licenses folder
};

// Built on first use and kept for the life of the process.
const std::vector<NoticeEntry>& notice_table();

// The entry's files one after another, each under its path as a heading; a
// file that cannot be read holds the missing text instead. A leading UTF-8
// byte-order mark is skipped and Windows line ends read as plain line feeds.
std::string load_notice(const NoticeEntry& entry, const std::filesystem::path& folder, const std::string& missing_text);

// The licenses folder of the running program.
std::filesystem::path notices_folder();

// What the dialog shows in a display language, with the texts read from
// the given folder.
NoticesWindowContent notices_content(int display_language, const std::filesystem::path& folder);

// The modal dialog over the main window, in the display language; opens on
// the first entry and returns when it is closed.
void show_notices_dialog(TankApp& app);

}  // namespace tidemere

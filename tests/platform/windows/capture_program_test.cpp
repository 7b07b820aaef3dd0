// Tidemere.exe draws a scripted still through the whole Windows path (the
// Win32 window, OpenGL over WGL, the shaders, the data files and their
// readers) and writes it as a PNG: water above, sand below. The output
// folder's name has letters outside every ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace tidemere {
namespace {

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The program's PNGs hold stored deflate blocks and unfiltered RGBA rows;
// anything else fails the decode.
bool decode_stored_png(const std::vector<uint8_t>& file, int* width, int* height, std::vector<uint8_t>* rgba) {
  if (file.size() < 8 || file[1] != 'P' || file[2] != 'N' || file[3] != 'G') return false;
  std::vector<uint8_t> z;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = be32(&file[at]);
    const std::string type(file.begin() + static_cast<long>(at) + 4, file.begin() + static_cast<long>(at) + 8);
    if (at + 12 + length > file.size()) return false;
    const uint8_t* data = &file[at + 8];
    if (type == "IHDR") {
      *width = static_cast<int>(be32(data));
      *height = static_cast<int>(be32(data + 4));
      if (data[8] != 8 || data[9] != 6) return false;
    } else if (type == "IDAT") {
      z.insert(z.end(), data, data + length);
    }
    at += 12 + length;
  }
  std::vector<uint8_t> rows;
  for (size_t at = 2; at + 5 <= z.size();) {
    const uint8_t header = z[at];
    if ((header & 6) != 0) return false;  // not a stored block
    const size_t length = z[at + 1] | (size_t{z[at + 2]} << 8);
    at += 5;
    if (at + length > z.size()) return false;
    rows.insert(rows.end(), z.begin() + static_cast<long>(at), z.begin() + static_cast<long>(at + length));
    at += length;
    if (header & 1) break;
  }
  const size_t row_bytes = static_cast<size_t>(*width) * 4;
  if (*width <= 0 || *height <= 0 || rows.size() != static_cast<size_t>(*height) * (row_bytes + 1)) return false;
  for (int y = 0; y < *height; ++y) {
    const uint8_t* row = &rows[static_cast<size_t>(y) * (row_bytes + 1)];
    if (row[0] != 0) return false;
    rgba->insert(rgba->end(), row + 1, row + 1 + row_bytes);
  }
  return true;
}

TEST(CaptureProgram, StillShowsWaterAboveSand) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::filesystem::path folder =
      std::filesystem::path(temp) / (L"tidemere-capture-\u00e9t\u00e9-\u6d77-" + std::to_wstring(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path png = folder / L"still.png";
  const std::filesystem::path program = std::filesystem::absolute(std::filesystem::path(TIDEMERE_BIN_DIR) / "Tidemere.exe");
  std::wstring command = L"\"" + program.wstring() + L"\" --capture \"" + png.wstring() +
                         L"\" --width 320 --height 180 --time 4";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  // A limit that only keeps a broken run from hanging the suite.
  const DWORD waited = WaitForSingleObject(process.hProcess, 120000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  ASSERT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(code, 0u);

  std::ifstream in(png, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  in.close();
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(decode_stored_png(file, &width, &height, &rgba));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 180);

  // Mean colour of a band of rows; the scene's water is blue, its sand warm.
  const auto band = [&](int first, int last, int channel) {
    double sum = 0;
    for (int y = first; y < last; ++y)
      for (int x = 0; x < width; ++x) sum += rgba[(static_cast<size_t>(y) * width + x) * 4 + channel];
    return sum / ((last - first) * width);
  };
  EXPECT_GT(band(0, height / 8, 2), band(0, height / 8, 0) + 60);            // water: blue over red
  EXPECT_GT(band(height * 7 / 8, height, 0), band(height * 7 / 8, height, 2));  // sand: red over blue
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    colours.insert((uint32_t{rgba[i]} << 16) | (uint32_t{rgba[i + 1]} << 8) | rgba[i + 2]);
    EXPECT_EQ(rgba[i + 3], 255) << "at pixel " << i / 4;
    if (rgba[i + 3] != 255) break;
  }
  EXPECT_GT(colours.size(), 2000u);  // a rendered scene, not a cleared target
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace tidemere

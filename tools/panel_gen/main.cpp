// panel_gen: renders every interface text, each in its own language, into the
// six glyph sheets of the language pack and writes the pack.
//
//   panel_gen OUTPUT CJK_REGULAR CJK_BOLD LATIN_REGULAR LATIN_BOLD SYMBOLS [--preview FOLDER]
//
// The output is a function of the string table and the font files only, so
// every run writes the same bytes. --preview also writes each sheet as a PGM
// image for a look at the typesetting.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui_strings.h"
#include "platform/error.h"
#include "tools/formats/language_pack_writer.h"
#include "tools/panel_gen/language_sheet.h"

namespace tidemere {
namespace {

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // Written beside the target and renamed over it, so an interrupted build
  // never leaves a half-written pack that a later build would take as done.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::filesystem::path temporary = path;
  temporary += ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("Cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, path);
}

void write_preview(const std::filesystem::path& folder, int language, const PackedSheet& sheet) {
  std::filesystem::create_directories(folder);
  const std::string header = "P5\n" + std::to_string(glyph_sheet_width) + " " + std::to_string(sheet.height) + "\n255\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), sheet.coverage.begin(), sheet.coverage.end());
  write_file(folder / ("sheet_" + std::string(ui_language_codes[static_cast<size_t>(language)]) + ".pgm"), bytes);
}

int run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::filesystem::path preview;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--preview" && i + 1 < args.size()) {
      preview = args[i + 1];
      args.erase(args.begin() + static_cast<ptrdiff_t>(i), args.begin() + static_cast<ptrdiff_t>(i) + 2);
      break;
    }
  }
  if (args.size() != 6) {
    std::fprintf(stderr,
                 "usage: panel_gen OUTPUT CJK_REGULAR CJK_BOLD LATIN_REGULAR LATIN_BOLD SYMBOLS [--preview FOLDER]\n");
    return 2;
  }
  const FontFiles fonts{args[1], args[2], args[3], args[4], args[5]};
  const TextRenderer renderer(fonts);

  LanguagePackInput pack;
  for (int language = 0; language < ui_language_count; ++language) {
    const PackedSheet sheet = build_language_sheet(renderer, language);
    if (pack_coverage(sheet.coverage).size() > max_packed_sheet_size) fail("Language sheet packs too large");
    LanguageSheetInput& input = pack.sheets[static_cast<size_t>(language)];
    input.width = glyph_sheet_width;
    input.height = sheet.height;
    input.glyph_count = static_cast<uint32_t>(glyph_table_size);
    input.glyphs = sheet.glyphs;
    input.coverage = sheet.coverage;
    if (!preview.empty()) write_preview(preview, language, sheet);
  }
  write_file(args[0], write_language_pack(pack));
  return 0;
}

}  // namespace
}  // namespace tidemere

int main(int argc, char** argv) {
  try {
    return tidemere::run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "panel_gen: %s\n", error.what());
    return 1;
  }
}

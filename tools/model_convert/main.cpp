// tidemere_model_convert MODEL.json OUT.onnx [--extra-output REF]...
// Converts a TF.js graph model to ONNX; the output is written through a
// temporary file and a rename, so an interrupted build leaves no half model.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/error.h"
#include "tools/model_convert/onnx_export.h"
#include "tools/model_convert/tfjs_model.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tidemere_model_convert MODEL.json OUT.onnx [--extra-output REF]...\n");
    return 2;
  }
  try {
    tidemere::model::ExportOptions options;
    for (int k = 3; k < argc; ++k) {
      const std::string arg = argv[k];
      if (arg == "--extra-output" && k + 1 < argc) options.extra_outputs.push_back(argv[++k]);
      else throw tidemere::Error("Unknown argument " + arg);
    }
    const auto model = tidemere::model::read_tfjs_model(argv[1]);
    const std::string bytes = tidemere::model::export_onnx(model, options);
    const std::filesystem::path out(argv[2]);
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path());
    const std::filesystem::path temporary = out.string() + ".partial";
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!file) throw tidemere::Error("Cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tidemere_model_convert: %s\n", e.what());
    return 1;
  }
  return 0;
}

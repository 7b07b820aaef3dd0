// The converted pose model against the reference evaluator of the TF.js
// graph: the same input through both, compared layer by layer, so a wrong
// padding, layout, resize mode or index decoding in the converter fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/error.h"
#include "sensing/inference_runtime.h"
#include "sensing/pose_session.h"
#include "tools/model_convert/onnx_export.h"
#include "tools/model_convert/tf_reference.h"
#include "tools/model_convert/tfjs_model.h"

namespace tidemere::model {
namespace {

// Path of the runtime that the layer test hands to load_runtime and the session tests to
// load_pose_session, so all of them execute the converted model with the same library.
const std::filesystem::path runtime_library = std::filesystem::path(TIDEMERE_BIN_DIR) / "inference/libonnxruntime.so.1";

// Reads the source model on the first call and hands the same const object to later callers. If
// reading throws, the static stays uninitialised and the next test that calls this tries again.
const TfjsModel& pose_graph() {
  static const TfjsModel model = read_tfjs_model(TIDEMERE_MOVENET_SOURCE);
  return model;
}

// A deterministic picture with structure at several scales: a lit disc on
// a gradient with a striped patch, so every layer sees varied activations.
Tensor test_picture() {
  // Laid out as batch, height, width, channel, so the value for (x, y, channel) sits at (y * 192 +
  // x) * 3 + channel.
  Tensor t = int_tensor({1, 192, 192, 3});
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 192; ++x) {
      const double d = std::hypot(x - 96.0, y - 70.0);
      const int disc = d < 30 ? 120 : 0;
      // Dividing x by 6 in integers makes bars six pixels wide: x = 42 to 47 gives 7, odd, and is
      // lit; 48 to 53 gives 8 and is not.
      const int stripes = (x > 40 && x < 90 && y > 110 && y < 180 && (x / 6) % 2) ? 90 : 0;
      t.i[(y * 192 + x) * 3 + 0] = std::min(255, x + disc);
      t.i[(y * 192 + x) * 3 + 1] = std::min(255, y + stripes);
      // The remainder is taken before the halving, so the first term is at most 125 and the sum at
      // most 185. At (100, 70) 7000 % 251 is 223, halved to 111, and the disc adds 60, giving 171.
      t.i[(y * 192 + x) * 3 + 2] = std::min(255, (x * y) % 251 / 2 + disc / 2);
    }
  return t;
}

// The process id in the name keeps test processes running side by side from overwriting each
// other's files. The stream is a temporary that closes at the end of its statement, so the bytes
// are written out before the path is returned. The caller removes the file.
std::string write_temporary(const std::string& bytes, const std::string& name) {
  const auto path = std::filesystem::temp_directory_path() / ("tidemere-" + std::to_string(::getpid()) + "-" + name);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// The first node of each operation kind the network is made of.
std::vector<std::string> probe_layers(const TfjsModel& model) {
  const std::vector<std::string> kinds = {"_FusedConv2D", "FusedDepthwiseConv2dNative", "DepthwiseConv2dNative",
                                          "AddV2", "ResizeBilinear", "Sigmoid", "GatherNd"};
  std::vector<std::string> names;
  for (const auto& kind : kinds)
    for (const auto& node : model.nodes)
      if (node.op == kind) {
        // One node per kind is enough to probe it. A kind the graph lacks adds no name, which the
        // caller notices by the count of seven.
        names.push_back(node.name);
        break;
      }
  return names;
}

// One run of the converted model returns the final output and seven inner layers together. Each is
// compared with the value the reference computed for the node of the same name, so the first
// failing name points at the kind of operation that went wrong.
TEST(ModelConvert, ConvertedPoseModelMatchesTheReferenceLayerByLayer) {
  const TfjsModel& model = pose_graph();
  ExportOptions options;
  options.extra_outputs = probe_layers(model);
  ASSERT_EQ(options.extra_outputs.size(), 7u);
  const std::string path = write_temporary(export_onnx(model, options), "probe.onnx");

  Tensor input = test_picture();
  const TensorMap reference = evaluate_graph(model, input);

  const InferenceRuntime& runtime = load_runtime(runtime_library);
  OrtSession* session = create_session(runtime, path);
  OrtMemoryInfo* memory = create_cpu_memory_info(runtime);
  std::vector<const char*> names = {"output_0"};
  // These pointers borrow the strings in options.extra_outputs, so that vector must stay alive and
  // unchanged until run_session has returned.
  for (const auto& n : options.extra_outputs) names.push_back(n.c_str());
  // The size is in bytes: 192 * 192 * 3 = 110592 values of four bytes each.
  const auto outputs = run_session(runtime, session, memory, "input", input.i.data(), input.i.size() * 4,
                                   TensorElement::int32, input.shape, names);
  // The results are already held in vectors of floats, so the session and its file can go before
  // the comparison.
  release_memory_info(runtime, memory);
  release_session(runtime, session);
  std::filesystem::remove(path);

  for (size_t k = 0; k < names.size(); ++k) {
    // Outputs come in the order of names. Slot 0 is the exported name output_0, which the
    // reference knows as model.output_node; the probes follow, shifted by one.
    const Tensor& want = reference.at(k == 0 ? model.output_node : options.extra_outputs[k - 1]);
    const std::vector<float>& got = outputs[k];
    // A fatal check, since the loop below indexes got by the reference's count.
    ASSERT_EQ(static_cast<int64_t>(got.size()), want.count()) << names[k];
    // scale becomes the largest reference magnitude in the layer. The allowed difference is 2e-4
    // of it but not less than 2e-4 itself: a layer reaching 50 may differ by 0.01, one reaching
    // 0.3 by 0.0002.
    double worst = 0, scale = 1e-6;
    for (int64_t e = 0; e < want.count(); ++e) {
      worst = std::max(worst, std::abs(double(got[e]) - want.f[e]));
      scale = std::max(scale, std::abs(double(want.f[e])));
    }
    // Summation order differs between the two; anything structural (a
    // shifted pad, swapped axes, another resize rule) is far above this.
    EXPECT_LE(worst, 2e-4 * std::max(1.0, scale)) << names[k] << " largest value " << scale;
  }
}

// Runs the default export through PoseSession rather than the raw runtime, from a grey 64 x 48
// frame of four bytes per pixel. Only the range of the scores is checked, as a flat picture has no
// pose to compare.
TEST(ModelConvert, ConvertedModelKeepsTheProgramsContract) {
  const std::string path = write_temporary(export_onnx(pose_graph(), {}), "pose.onnx");
  PoseSession pose = load_pose_session(path, runtime_library);
  std::vector<uint8_t> frame(64 * 48 * 4, 128);
  const auto points = run_pose(pose, frame.data(), 64 * 4, 64, 48);
  release_pose_session(pose);
  std::filesystem::remove(path);
  for (const auto& p : points) EXPECT_TRUE(p.score >= 0 && p.score <= 1);
}

TEST(ModelConvert, AnOutputOfAnotherSizeIsRefused) {
  ExportOptions options;
  // Points the export at an inner node with 48 * 48 * 17 = 39168 values. Such a model still loads;
  // the refusal is expected from run_pose, which is why only that call stands in the try block.
  options.output_ref = "StatefulPartitionedCall/Sigmoid";  // the 48 x 48 x 17 heat maps
  const std::string path = write_temporary(export_onnx(pose_graph(), options), "heatmap.onnx");
  PoseSession pose = load_pose_session(path, runtime_library);
  std::vector<uint8_t> frame(32 * 32 * 4, 90);
  try {
    run_pose(pose, frame.data(), 32 * 4, 32, 32);
    // Reached only if run_pose returns normally. It records the failure without leaving the test,
    // so the session and file below are still released.
    ADD_FAILURE() << "expected an error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Unexpected pose model output");
  }
  release_pose_session(pose);
  std::filesystem::remove(path);
}

TEST(ModelConvert, BuiltModelIsTheConvertersOutput) {
  // The build's converted file is exactly what the converter makes now, so
  // a stale asset cannot hide a converter change.
  const auto built = std::filesystem::path(TIDEMERE_BIN_DIR) / "assets/sensing/movenet-lightning.onnx";
  std::ifstream in(built, std::ios::binary);
  ASSERT_TRUE(in) << built;
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary models. The
  // check relies on export_onnx giving the same bytes for the same graph.
  EXPECT_TRUE(bytes == export_onnx(pose_graph(), {}));
}

TEST(ModelConvert, DamagedDescriptionsAreRefused) {
  const auto folder = std::filesystem::temp_directory_path() / ("tidemere-model-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // Each row has one defect to meet. The short shard holds 3 bytes where four floats need 16; the
  // quantised one holds exactly the 4 bytes of its single float, so its length cannot be what is
  // refused. In the last row a and b feed each other.
  const struct {
    const char* json;
    const char* bin;
    const char* message;
  } cases[] = {
      {"{", "", "Model description is not JSON"},
      {R"({"format":"layers-model"})", "", "Not a graph model"},
      {R"({"format":"graph-model","modelTopology":{"node":[]},"weightsManifest":[{"paths":["w.bin"],
          "weights":[{"name":"c","shape":[4],"dtype":"float32"}]}]})", "abc", "Weight shards end early: c"},
      {R"({"format":"graph-model","modelTopology":{"node":[]},"weightsManifest":[{"paths":["w.bin"],
          "weights":[{"name":"c","shape":[1],"dtype":"float32","quantization":{"dtype":"uint8"}}]}]})", "abcd",
       "Unsupported weight quantisation: c"},
      {R"({"format":"graph-model","modelTopology":{"node":[{"name":"a","op":"Sigmoid","input":["b"]},
          {"name":"b","op":"Sigmoid","input":["a"]},{"name":"x","op":"Placeholder","attr":{"shape":{"shape":{"dim":[]}}}}]},
          "weightsManifest":[],"signature":{"outputs":{"a":{"name":"a:0"}}}})", "", "Model graph has a cycle at a"},
  };
  for (const auto& c : cases) {
    // Every case overwrites the same two files, and each stream closes at the end of its
    // statement, so the reader sees complete contents.
    std::ofstream(folder / "m.json") << c.json;
    std::ofstream(folder / "w.bin") << c.bin;
    try {
      read_tfjs_model((folder / "m.json").string());
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const Error& e) {
      // rfind with position 0 tests for a prefix, so a message may carry further detail after the
      // expected words.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tidemere::model

/*
 * Loads a TF.js graph model into one in-memory form. read_tfjs_model parses the JSON, decodes the
 * weight shards into a map by node name, collects the nodes and then sorts them so that each
 * follows the nodes it reads. Weights come first because a Const node is accepted only if its
 * value is already in that map. The attribute helpers at the end work later, on demand, over the
 * raw JSON each node keeps.
 */
#include "tools/model_convert/tfjs_model.h"

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/error.h"

namespace tidemere::model {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("Cannot open " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// IEEE half to float, subnormals and infinities included.
float half_to_float(uint16_t h) {
  // Moves the sign from bit 15 to bit 31, so negative zero survives too.
  const uint32_t sign = (h & 0x8000u) << 16;
  uint32_t exponent = (h >> 10) & 0x1f;
  uint32_t mantissa = h & 0x3ffu;
  uint32_t bits;
  if (exponent == 0) {
    if (mantissa == 0) {
      bits = sign;
    } else {
      // A subnormal half has no implicit leading one, so the mantissa is shifted up until bit 10
      // is set and the exponent drops by one per shift. For h = 0x0001 that takes ten shifts, from
      // 113 to 103, which gives 2^(103-127) = 2^-24. The loop ends because the mantissa is nonzero
      // here.
      exponent = 127 - 15 + 1;
      while (!(mantissa & 0x400u)) {
        mantissa <<= 1;
        --exponent;
      }
      bits = sign | (exponent << 23) | ((mantissa & 0x3ffu) << 13);
    }
  } else if (exponent == 31) {
    // A zero mantissa gives infinity; a nonzero one stays nonzero after the shift, so NaN stays
    // NaN.
    bits = sign | 0x7f800000u | (mantissa << 13);
  } else {
    // Rebiases the exponent from 15 to 127: 0x3c00 has exponent 15, which becomes 127, so the
    // result is 1.0.
    bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
  }
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

template <typename T>
T load_le(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);  // the shards are little-endian, as is every target
  return v;
}

std::vector<int64_t> shape_of(const nlohmann::json& shape) {
  std::vector<int64_t> out;
  for (const auto& d : shape) out.push_back(d.get<int64_t>());
  return out;
}

void decode_group(const nlohmann::json& group, const std::filesystem::path& folder,
                  std::map<std::string, Tensor>& weights) {
  std::string bytes;
  // The shards are joined in manifest order before decoding, because a weight may start in one
  // file and end in the next.
  for (const auto& path : group.at("paths")) bytes += read_file(folder / path.get<std::string>());
  size_t offset = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (const auto& w : group.at("weights")) {
    const std::string name = w.at("name").get<std::string>();
    const std::string dtype = w.at("dtype").get<std::string>();
    Tensor t;
    t.shape = shape_of(w.at("shape"));
    const int64_t n = t.count();
    std::string stored = dtype;
    // With quantisation, dtype is the type the weight is used as and stored is the type of its
    // bytes. Only float32 kept as float16 is accepted.
    if (w.contains("quantization")) {
      stored = w["quantization"].at("dtype").get<std::string>();
      if (stored != "float16" || dtype != "float32") throw Error("Unsupported weight quantisation: " + name);
    }
    const size_t element = stored == "float16" ? 2 : 4;
    if (stored != "float16" && stored != "float32" && stored != "int32") throw Error("Unsupported weight type: " + name);
    // Must precede the reads below, which take n elements from p without checks of their own.
    if (offset + element * static_cast<size_t>(n) > bytes.size()) throw Error("Weight shards end early: " + name);
    const unsigned char* p = data + offset;
    if (dtype == "int32") {
      t.type = ElementType::int32;
      t.i.resize(n);
      for (int64_t k = 0; k < n; ++k) t.i[k] = load_le<int32_t>(p + 4 * k);
    } else if (stored == "float16") {
      t.f.resize(n);
      for (int64_t k = 0; k < n; ++k) t.f[k] = half_to_float(load_le<uint16_t>(p + 2 * k));
    } else {
      t.f.resize(n);
      for (int64_t k = 0; k < n; ++k) t.f[k] = load_le<float>(p + 4 * k);
    }
    // Weights lie back to back with no padding, so the manifest order alone locates them: six
    // float16 elements move the offset by 12 bytes.
    offset += element * static_cast<size_t>(n);
    weights[name] = std::move(t);
  }
}

// TF.js files list nodes in no guaranteed order; evaluation and export want
// every node after the nodes it reads.
std::vector<GraphNode> topological_order(std::vector<GraphNode> nodes) {
  std::map<std::string, size_t> index;
  for (size_t k = 0; k < nodes.size(); ++k) index[nodes[k].name] = k;
  std::vector<int> state(nodes.size(), 0);  // 0 new, 1 on the path, 2 placed
  std::vector<GraphNode> out;
  // Depth-first walk that places a node only after all its inputs. If the file lists c, b, a,
  // where c reads b and b reads a, visiting c recurses down to a and the result is a, b, c.
  // Meeting a node in state 1 means the walk has come back to its own path.
  std::function<void(size_t)> visit = [&](size_t k) {
    if (state[k] == 2) return;
    if (state[k] == 1) throw Error("Model graph has a cycle at " + nodes[k].name);
    state[k] = 1;
    for (const auto& ref : nodes[k].inputs) {
      // The output suffix is cut off because "a:1" depends on node a as a whole.
      const auto it = index.find(split_output_ref(ref).first);
      if (it == index.end()) throw Error("Node " + nodes[k].name + " reads unknown " + ref);
      visit(it->second);
    }
    state[k] = 2;
    out.push_back(nodes[k]);
  };
  for (size_t k = 0; k < nodes.size(); ++k) visit(k);
  return out;
}

}  // namespace

std::pair<std::string, int> split_output_ref(const std::string& ref) {
  // Splits at the last colon, so a name may itself contain colons: "a:b:2" gives ("a:b", 2).
  const size_t colon = ref.rfind(':');
  if (colon == std::string::npos) return {ref, 0};
  return {ref.substr(0, colon), std::stoi(ref.substr(colon + 1))};
}

TfjsModel read_tfjs_model(const std::string& json_path) {
  const std::filesystem::path path(json_path);
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(read_file(path));
  } catch (const nlohmann::json::exception&) {
    throw Error("Model description is not JSON: " + json_path);
  }
  if (root.value("format", "") != "graph-model") throw Error("Not a graph model: " + json_path);

  TfjsModel model;
  for (const auto& group : root.at("weightsManifest")) decode_group(group, path.parent_path(), model.weights);
  for (const auto& n : root.at("modelTopology").at("node")) {
    GraphNode node;
    node.name = n.at("name").get<std::string>();
    node.op = n.at("op").get<std::string>();
    if (n.contains("input"))
      for (const auto& in : n["input"]) {
        std::string ref = in.get<std::string>();
        // A leading '^' marks a control input, which orders execution but carries no tensor.
        // Dropping it here also keeps it out of the sort.
        if (!ref.empty() && ref[0] != '^') node.inputs.push_back(ref);
      }
    node.attr = n.value("attr", nlohmann::json::object());
    if (node.op == "Const" && !model.weights.count(node.name)) throw Error("Constant without a weight: " + node.name);
    if (node.op == "Placeholder") {
      // An empty input_name doubles as the sign that no Placeholder has been seen yet.
      if (!model.input_name.empty()) throw Error("More than one model input");
      model.input_name = node.name;
      // Dimension sizes are 64-bit integers, which protobuf's JSON form writes as strings, hence
      // the conversion from text.
      for (const auto& d : node.attr.at("shape").at("shape").at("dim"))
        model.input_shape.push_back(std::stoll(d.at("size").get<std::string>()));
    }
    model.nodes.push_back(std::move(node));
  }
  if (model.input_name.empty()) throw Error("Model has no input");
  // Sorting waits until all nodes are read, since a node may refer to one listed after it.
  model.nodes = topological_order(std::move(model.nodes));
  const auto& outputs = root.at("signature").at("outputs");
  if (outputs.size() != 1) throw Error("Model must have exactly one output");
  // The signature names a tensor such as "Identity:0"; only the node part is kept.
  model.output_node = split_output_ref(outputs.begin().value().at("name").get<std::string>()).first;
  return model;
}

namespace {
const nlohmann::json& attribute(const GraphNode& node, const char* key) {
  // Checked first because operator[] on a const JSON object requires the key to exist. The
  // returned reference points into the node and lives no longer than it does.
  if (!node.attr.contains(key)) throw Error("Node " + node.name + " lacks attribute " + key);
  return node.attr[key];
}

// TF.js stores strings base64-encoded.
std::string base64_decode(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const size_t v = alphabet.find(c);
    if (v == std::string::npos) throw Error("Bad base64 attribute");
    // Each character adds six bits, and a byte is emitted once eight are waiting. For "Tk", the
    // values 19 and 36 make 1252 with 12 bits held; shifting right by 4 gives 78, 'N'. Older bits
    // left in the buffer are masked off, and leftover bits at the end are discarded.
    buffer = (buffer << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xff);
    }
  }
  return out;
}
}  // namespace

bool has_attr(const GraphNode& node, const char* key) { return node.attr.contains(key); }

int64_t attr_int(const GraphNode& node, const char* key) {
  return std::stoll(attribute(node, key).at("i").get<std::string>());
}

std::vector<int64_t> attr_ints(const GraphNode& node, const char* key) {
  std::vector<int64_t> out;
  const auto& list = attribute(node, key).at("list");
  // A list without the "i" key yields an empty vector rather than an error.
  if (list.contains("i"))
    for (const auto& v : list["i"]) out.push_back(std::stoll(v.get<std::string>()));
  return out;
}

std::string attr_string(const GraphNode& node, const char* key) {
  return base64_decode(attribute(node, key).at("s").get<std::string>());
}

std::vector<std::string> attr_strings(const GraphNode& node, const char* key) {
  std::vector<std::string> out;
  const auto& list = attribute(node, key).at("list");
  if (list.contains("s"))
    for (const auto& v : list["s"]) out.push_back(base64_decode(v.get<std::string>()));
  return out;
}

bool attr_bool(const GraphNode& node, const char* key, bool fallback) {
  if (!node.attr.contains(key)) return fallback;
  // The fallback also applies when the attribute exists but holds no "b" field.
  return node.attr[key].value("b", fallback);
}

}  // namespace tidemere::model

// Reads a TensorFlow.js graph model: the topology and weights manifest of
// its model.json and the weight shards beside it. Every weight is decoded to
// plain float32 or int32 (float16-quantised weights are widened), so the
// converter and the reference evaluator see one representation.
#pragma once
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/model_convert/tensor.h"

namespace tidemere::model {

struct GraphNode {
  std::string name;
  std::string op;
  std::vector<std::string> inputs;  // "node" or "node:k"; control inputs dropped
  nlohmann::json attr;              // the node's attribute object as stored
};

struct TfjsModel {
  std::vector<GraphNode> nodes;          // topology order as stored
  std::map<std::string, Tensor> weights;  // the Const nodes' values
  std::string input_name;                 // the one Placeholder
  std::vector<int64_t> input_shape;
  std::string output_node;                // the node the signature's output names
};

// Throws tidemere::Error with a short reason on a file that cannot be read
// or holds what this reader does not know (an unknown weight type or
// quantisation, shards shorter than the manifest).
TfjsModel read_tfjs_model(const std::string& json_path);

// Attribute helpers; each throws when the attribute is missing or of
// another kind, naming the node.
int64_t attr_int(const GraphNode& node, const char* key);
std::vector<int64_t> attr_ints(const GraphNode& node, const char* key);
std::string attr_string(const GraphNode& node, const char* key);
std::vector<std::string> attr_strings(const GraphNode& node, const char* key);
bool attr_bool(const GraphNode& node, const char* key, bool fallback);
bool has_attr(const GraphNode& node, const char* key);

// "node:1" -> ("node", 1); "node" -> ("node", 0).
std::pair<std::string, int> split_output_ref(const std::string& ref);

}  // namespace tidemere::model

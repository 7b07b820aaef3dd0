// A few lines over the ONNX protobuf for graphs written by hand: named
// values, initialisers from plain vectors, nodes with integer, float and
// list attributes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <onnx/onnx_pb.h>

namespace tidemere::gesture {

class OnnxBuilder {
 public:
  explicit OnnxBuilder(const std::string& graph_name);

  void input(const std::string& name, const std::vector<int64_t>& shape);
  void output(const std::string& name, const std::vector<int64_t>& shape);
  std::string floats(const std::string& name, const std::vector<int64_t>& shape, const std::vector<float>& values);
  std::string int64s(const std::string& name, const std::vector<int64_t>& values);

  // Adds a node and returns its (first) output name.
  onnx::NodeProto& node(const std::string& op, const std::vector<std::string>& in, const std::string& out);
  std::string op(const std::string& op, const std::vector<std::string>& in, const std::string& out) {
    node(op, in, out);
    return out;
  }

  static void attr(onnx::NodeProto& n, const char* name, int64_t v);
  static void attr(onnx::NodeProto& n, const char* name, const std::vector<int64_t>& v);

  // Validated, serialised model.
  std::string serialise();

 private:
  onnx::ModelProto model_;
  onnx::GraphProto* graph_;
};

}  // namespace tidemere::gesture

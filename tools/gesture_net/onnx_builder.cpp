/*
 * Assembles an ONNX model as a protobuf message, piece by piece. Each call appends to the one
 * graph inside model_, and the parts are tied together by name alone: the names that floats,
 * int64s and op return are passed as inputs to later nodes. ONNX wants nodes listed after those
 * that produce their inputs, so the order of calls matters. serialise comes last, because it
 * checks the finished graph.
 */
#include "tools/gesture_net/onnx_builder.h"

#include <onnx/checker.h>

#include "platform/error.h"

namespace tidemere::gesture {
namespace {
// With an empty shape the loop never touches mutable_shape, so the shape is left unset rather than
// declared a scalar.
void describe(onnx::ValueInfoProto* info, const std::string& name, const std::vector<int64_t>& shape) {
  info->set_name(name);
  auto* type = info->mutable_type()->mutable_tensor_type();
  type->set_elem_type(onnx::TensorProto::FLOAT);
  for (int64_t d : shape) type->mutable_shape()->add_dim()->set_dim_value(d);
}
}  // namespace

// The operator set version fixes how nodes must be written: from 13 on, for example, ReduceSum
// takes its axes as an input, not an attribute.
OnnxBuilder::OnnxBuilder(const std::string& graph_name) {
  model_.set_ir_version(onnx::IR_VERSION);
  model_.set_producer_name("tidemere-gesture-net");
  auto* opset = model_.add_opset_import();
  opset->set_domain("");
  opset->set_version(13);
  // graph_ points into model_, which owns it.
  graph_ = model_.mutable_graph();
  graph_->set_name(graph_name);
}

void OnnxBuilder::input(const std::string& name, const std::vector<int64_t>& shape) {
  describe(graph_->add_input(), name, shape);
}

void OnnxBuilder::output(const std::string& name, const std::vector<int64_t>& shape) {
  describe(graph_->add_output(), name, shape);
}

// values is in row-major order and its length must equal the product of shape: {32, 24} needs 768
// numbers.
std::string OnnxBuilder::floats(const std::string& name, const std::vector<int64_t>& shape,
                                const std::vector<float>& values) {
  auto* t = graph_->add_initializer();
  t->set_name(name);
  t->set_data_type(onnx::TensorProto::FLOAT);
  for (int64_t d : shape) t->add_dims(d);
  for (float v : values) t->add_float_data(v);
  return name;
}

// The result is a one-dimensional tensor, so a single value has shape [1] and is not a scalar.
std::string OnnxBuilder::int64s(const std::string& name, const std::vector<int64_t>& values) {
  auto* t = graph_->add_initializer();
  t->set_name(name);
  t->set_data_type(onnx::TensorProto::INT64);
  t->add_dims(static_cast<int64_t>(values.size()));
  for (int64_t v : values) t->add_int64_data(v);
  return name;
}

// The output name doubles as the node name and must be unique in the graph. The reference lets the
// caller add attributes afterwards.
onnx::NodeProto& OnnxBuilder::node(const std::string& op, const std::vector<std::string>& in, const std::string& out) {
  auto* n = graph_->add_node();
  n->set_op_type(op);
  n->set_name(out);
  for (const auto& v : in) n->add_input(v);
  n->add_output(out);
  return *n;
}

// The type is set along with the value, since readers use it to choose which field to read.
void OnnxBuilder::attr(onnx::NodeProto& n, const char* name, int64_t v) {
  auto* a = n.add_attribute();
  a->set_name(name);
  a->set_type(onnx::AttributeProto::INT);
  a->set_i(v);
}

void OnnxBuilder::attr(onnx::NodeProto& n, const char* name, const std::vector<int64_t>& v) {
  auto* a = n.add_attribute();
  a->set_name(name);
  a->set_type(onnx::AttributeProto::INTS);
  for (int64_t x : v) a->add_ints(x);
}

std::string OnnxBuilder::serialise() {
  onnx::checker::check_model(model_);
  std::string bytes;
  if (!model_.SerializeToString(&bytes)) throw Error("Cannot serialise the ONNX model");
  return bytes;
}

}  // namespace tidemere::gesture

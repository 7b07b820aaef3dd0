// A plain, slow evaluator of the TensorFlow operations a TF.js pose graph
// uses, with TensorFlow's own semantics (NHWC layout, SAME padding that puts
// the odd pixel at the end, half-pixel bilinear resizing, ...). It is the
// yardstick a converted model is measured against, and it folds the graph's
// constant subexpressions (shapes, sizes, indices) for the converter.
#pragma once
#include <map>
#include <string>

#include "tools/model_convert/tfjs_model.h"

namespace tidemere::model {

// Output tensors by reference: "node" for a node's first output, "node:k"
// for its k-th.
using TensorMap = std::map<std::string, Tensor>;

// Runs one node over its input tensors; throws for an operation it does not
// know. Outputs are returned in order.
std::vector<Tensor> evaluate_node(const GraphNode& node, const std::vector<const Tensor*>& inputs);

// Runs the whole graph on one input; returns every node's outputs.
TensorMap evaluate_graph(const TfjsModel& model, const Tensor& input);

// The node outputs that depend on no input (constants and operations over
// them), evaluated: what a converter can store as initialisers.
TensorMap fold_constants(const TfjsModel& model);

}  // namespace tidemere::model

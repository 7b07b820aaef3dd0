// Turns a TF.js graph model into an ONNX model that computes the same
// function: NHWC tensors throughout, each convolution and resize wrapped in
// the transposes to ONNX's NCHW (the runtime's optimiser cancels the pairs
// between neighbours), constant subexpressions folded into initialisers.
#pragma once
#include <string>
#include <vector>

#include "tools/model_convert/tfjs_model.h"

namespace tidemere::model {

struct ExportOptions {
  std::string input_name = "input";     // name of the graph input
  std::string output_name = "output_0";  // name of the graph output
  std::string output_ref;                // TF reference it holds; empty: the model's own output
  // Further node outputs (TF references) exposed as graph outputs under their
  // own names: used to compare inner layers against the reference.
  std::vector<std::string> extra_outputs;
};

// The serialised ONNX model (deterministic bytes for the same model).
std::string export_onnx(const TfjsModel& model, const ExportOptions& options);

}  // namespace tidemere::model

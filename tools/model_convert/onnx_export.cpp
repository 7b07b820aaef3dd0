/*
 * Builds an ONNX protobuf from a TF.js graph in one pass over its nodes. Constant subexpressions
 * are folded first and the graph is run once on a zero input, so shapes and element types are
 * known before a node is emitted. The remaining nodes are then translated one by one, and a map
 * from TF reference to ONNX value name links producers to consumers. Constants enter the graph
 * when a consumer first asks for them. The node list has to be in dependency order, and graph
 * outputs are added last.
 */
#include "tools/model_convert/onnx_export.h"

#include <set>

#include <onnx/checker.h>
#include <onnx/onnx_pb.h>

#include "platform/error.h"
#include "tools/model_convert/tf_reference.h"

namespace tidemere::model {
namespace {

// Squeeze, Unsqueeze and Split take their axes or sizes as input tensors from this opset on, and
// convert() writes them that way. Another opset means checking those forms again.
constexpr int opset = 13;

class Exporter {
 public:
  // Both arguments are kept by reference and must outlive the exporter. graph_ points into proto_,
  // so a copied or moved exporter would still write to the old graph.
  Exporter(const TfjsModel& model, const ExportOptions& options)
      : model_(model), options_(options), folded_(fold_constants(model)) {
    // Shapes of every value, from one reference run on a zero input.
    Tensor zero = int_tensor(model.input_shape);
    // The element type has to match the placeholder: the reference run throws on mixed types, and
    // its convolutions read the float values.
    if (input_is_float()) zero = float_tensor(model.input_shape);
    shapes_ = evaluate_graph(model, zero);
    proto_.set_ir_version(onnx::IR_VERSION);
    proto_.set_producer_name("tidemere-model-convert");
    auto* op = proto_.add_opset_import();
    op->set_domain("");
    op->set_version(opset);
    graph_ = proto_.mutable_graph();
    graph_->set_name("pose");
  }

  // Good for one call per object, since it appends to proto_ and a second call would declare the
  // input again.
  std::string run() {
    add_value_info(graph_->add_input(), options_.input_name, shapes_.at(model_.input_name));
    names_[model_.input_name] = options_.input_name;
    // Folded nodes are skipped here; value_of() brings in those that a remaining node uses. A
    // consumer listed before its producer fails there with "No value for".
    for (const GraphNode& node : model_.nodes) {
      if (node.op == "Const" || node.op == "Placeholder" || folded_.count(node.name)) continue;
      convert(node);
    }
    // Outputs come after the nodes because add_output() looks up finished values and may append an
    // Identity, which must follow its producer in ONNX's sorted node list.
    add_output(options_.output_ref.empty() ? model_.output_node : options_.output_ref, options_.output_name);
    for (const auto& ref : options_.extra_outputs) add_output(ref, ref);
    // Throws when the graph breaks the ONNX rules, so an invalid model is not serialised.
    onnx::checker::check_model(proto_);
    std::string bytes;
    if (!proto_.SerializeToString(&bytes)) throw Error("Cannot serialise the ONNX model");
    return bytes;
  }

 private:
  // Gives false for a dtype other than DT_FLOAT, and also when no node carries the input's name;
  // the zero input is then int32.
  bool input_is_float() const {
    for (const auto& node : model_.nodes)
      if (node.name == model_.input_name)
        return node.attr.at("dtype").at("type").get<std::string>() == "DT_FLOAT";
    return false;
  }

  static int onnx_type(const Tensor& t) {
    return t.is_float() ? onnx::TensorProto::FLOAT : onnx::TensorProto::INT32;
  }

  // Writes the sizes of the reference run as fixed dimensions. A scalar still gets a shape message
  // without dimensions, which says rank 0 rather than unknown rank.
  void add_value_info(onnx::ValueInfoProto* info, const std::string& name, const Tensor& like) {
    info->set_name(name);
    auto* type = info->mutable_type()->mutable_tensor_type();
    type->set_elem_type(onnx_type(like));
    auto* shape = type->mutable_shape();
    for (int64_t d : like.shape) shape->add_dim()->set_dim_value(d);
  }

  // A graph output is identified by its value name, so a value that has another name is passed
  // through an Identity to rename it.
  void add_output(const std::string& ref, const std::string& name) {
    const std::string value = value_of(ref);
    if (value != name) emit("Identity", {value}, {name});
    add_value_info(graph_->add_output(), name, shapes_.at(key(ref)));
  }

  // Output 0 of a node is filed under the bare node name and later outputs under the full
  // reference, the same keys that the reference evaluator stores its results under.
  static std::string key(const std::string& ref) {
    const auto [node, index] = split_output_ref(ref);
    return index == 0 ? node : ref;
  }

  // The ONNX value holding a TF reference; folded values become
  // initialisers on first use.
  std::string value_of(const std::string& ref) {
    const std::string k = key(ref);
    // Emitted values and constants used before are found here, so a folded tensor becomes an
    // initialiser once however many nodes read it.
    if (const auto it = names_.find(k); it != names_.end()) return it->second;
    const auto folded = folded_.find(k);
    if (folded == folded_.end()) throw Error("No value for " + ref);
    names_[k] = k;
    add_initializer(k, folded->second);
    return k;
  }

  // Does not check for an existing initialiser of that name; callers must pass a fresh one.
  void add_initializer(const std::string& name, const Tensor& t) {
    auto* init = graph_->add_initializer();
    init->set_name(name);
    for (int64_t d : t.shape) init->add_dims(d);
    init->set_data_type(onnx_type(t));
    if (t.is_float()) {
      for (float v : t.f) init->add_float_data(v);
    } else {
      for (int32_t v : t.i) init->add_int32_data(v);
    }
  }

  // A repeated name returns at once and keeps the first values, so a name must stand for one list.
  // Without as_vector no dimension is written, which makes a scalar and calls for exactly one
  // value.
  std::string int64_constant(const std::string& name, const std::vector<int64_t>& values, bool as_vector = true) {
    if (!initialised_.insert(name).second) return name;
    auto* init = graph_->add_initializer();
    init->set_name(name);
    if (as_vector) init->add_dims(static_cast<int64_t>(values.size()));
    init->set_data_type(onnx::TensorProto::INT64);
    for (int64_t v : values) init->add_int64_data(v);
    return name;
  }

  // For inputs whose value is needed during export, such as axes, target sizes and filters.
  // Reading one here does not put it into the ONNX graph.
  const Tensor& folded(const GraphNode& node, size_t input) {
    const auto it = folded_.find(key(node.inputs.at(input)));
    if (it == folded_.end()) throw Error("Input " + std::to_string(input) + " of " + node.name + " is not constant");
    return it->second;
  }

  // Use the dimensions and element type of the result, not its values: those come from the zero
  // input wherever they depend on it.
  const Tensor& shape(const std::string& ref) { return shapes_.at(key(ref)); }

  // The node is named after its first output, so `out` must not be empty. The graph owns the
  // returned node; callers use the pointer to add attributes.
  onnx::NodeProto* emit(const std::string& op, const std::vector<std::string>& in, const std::vector<std::string>& out) {
    auto* n = graph_->add_node();
    n->set_op_type(op);
    n->set_name(out.front());
    for (const auto& v : in) n->add_input(v);
    for (const auto& v : out) n->add_output(v);
    return n;
  }

  // The type tag must be set together with the value, because readers use it to tell which field
  // of the attribute counts. The three setters below follow the same pattern.
  static void set_int(onnx::NodeProto* n, const char* name, int64_t v) {
    auto* a = n->add_attribute();
    a->set_name(name);
    a->set_type(onnx::AttributeProto::INT);
    a->set_i(v);
  }
  static void set_ints(onnx::NodeProto* n, const char* name, const std::vector<int64_t>& v) {
    auto* a = n->add_attribute();
    a->set_name(name);
    a->set_type(onnx::AttributeProto::INTS);
    for (int64_t x : v) a->add_ints(x);
  }
  static void set_string(onnx::NodeProto* n, const char* name, const std::string& v) {
    auto* a = n->add_attribute();
    a->set_name(name);
    a->set_type(onnx::AttributeProto::STRING);
    a->set_s(v);
  }
  static void set_float(onnx::NodeProto* n, const char* name, float v) {
    auto* a = n->add_attribute();
    a->set_name(name);
    a->set_type(onnx::AttributeProto::FLOAT);
    a->set_f(v);
  }

  // Output axis k takes input axis perm[k]: {0, 3, 1, 2} turns [1, 192, 160, 3] into [1, 3, 192,
  // 160], and {0, 2, 3, 1} turns it back.
  std::string transpose(const std::string& value, const std::vector<int64_t>& perm, const std::string& out) {
    set_ints(emit("Transpose", {value}, {out}), "perm", perm);
    return out;
  }

  // Emits Transpose, Conv, the fused activations and a Transpose back to NHWC. Bias and filter
  // travel as inputs of the Conv itself.
  void convolution(const GraphNode& node, bool depthwise) {
    const std::string& name = node.name;
    const Tensor& x = shape(node.inputs[0]);
    const Tensor& w = folded(node, 1);
    const int64_t kh = w.shape[0], kw = w.shape[1], c = w.shape[2], m = w.shape[3];
    // [kh, kw, C, O] -> [O, C, kh, kw]; depthwise [kh, kw, C, M] -> [C*M, 1, kh, kw].
    Tensor filter = float_tensor(depthwise ? std::vector<int64_t>{c * m, 1, kh, kw} : std::vector<int64_t>{m, c, kh, kw});
    // Example for a depthwise 3x3 filter with C = 2 and M = 1: row 1, column 2, channel 1 is read
    // from ((1*3+2)*2+1)*1+0 = 11 and written to ((1*1+0)*3+1)*3+2 = 14.
    for (int64_t y = 0; y < kh; ++y)
      for (int64_t xk = 0; xk < kw; ++xk)
        for (int64_t ci = 0; ci < c; ++ci)
          for (int64_t o = 0; o < m; ++o) {
            const float v = w.f[((y * kw + xk) * c + ci) * m + o];
            if (depthwise) filter.f[((ci * m + o) * kh + y) * kw + xk] = v;
            else filter.f[((o * c + ci) * kh + y) * kw + xk] = v;
          }
    add_initializer(name + "/filter_oihw", filter);

    // Strides are listed in NHWC order, so entry 1 is the vertical and entry 2 the horizontal one.
    const auto strides = attr_ints(node, "strides");
    const std::string padding = attr_string(node, "padding");
    std::vector<int64_t> pads(4, 0);
    // SAME padding is worked back from the output size of the reference run. With input 192,
    // output 96, stride 2 and kernel 3 the total is 95*2+3-192 = 1, split into 0 before and 1
    // after. The maximum with 0 covers kernels smaller than the stride. ONNX wants the order top,
    // left, bottom, right.
    if (padding == "SAME") {
      const Tensor& y = shape(name);
      const int64_t total_y = std::max<int64_t>((y.shape[1] - 1) * strides[1] + kh - x.shape[1], 0);
      const int64_t total_x = std::max<int64_t>((y.shape[2] - 1) * strides[2] + kw - x.shape[2], 0);
      pads = {total_y / 2, total_x / 2, total_y - total_y / 2, total_x - total_x / 2};
    } else if (padding != "VALID") {
      throw Error("Unsupported padding at " + name);
    }

    std::vector<std::string> conv_in = {transpose(value_of(node.inputs[0]), {0, 3, 1, 2}, name + "/nchw"),
                                        name + "/filter_oihw"};
    const auto fused = has_attr(node, "fused_ops") ? attr_strings(node, "fused_ops") : std::vector<std::string>{};
    // Inputs 0 and 1 are image and filter; arguments of fused operations follow in the order of
    // fused_ops.
    size_t arg = 2;
    std::vector<std::string> after;
    for (const auto& op : fused) {
      if (op == "BiasAdd") {
        // Conv has a single bias slot, its third input, so a second BiasAdd cannot be expressed.
        if (conv_in.size() != 2) throw Error("Second bias at " + name);
        conv_in.push_back(value_of(node.inputs.at(arg++)));
      } else if (op == "Relu" || op == "Relu6") {
        after.push_back(op);
      } else {
        throw Error("Unsupported fused operation " + op + " at " + name);
      }
    }
    std::string v = name + "/conv";
    auto* conv = emit("Conv", conv_in, {v});
    set_ints(conv, "kernel_shape", {kh, kw});
    set_ints(conv, "strides", {strides[1], strides[2]});
    set_ints(conv, "pads", pads);
    // Fixed at 1 because the reference run in the constructor has already thrown on any other
    // dilation.
    set_ints(conv, "dilations", {1, 1});
    // With one group per input channel, M filters act on each channel, and output ci*M+o matches
    // the layout of the rearranged filter.
    set_int(conv, "group", depthwise ? c : 1);
    // Activations work per element, so they can run before the transpose back to NHWC.
    for (const auto& op : after) {
      const std::string out = name + "/" + op;
      if (op == "Relu") {
        emit("Relu", {v}, {out});
      } else {
        const std::string lo = float_scalar(name + "/clip_lo", 0.0f), hi = float_scalar(name + "/clip_hi", 6.0f);
        emit("Clip", {v, lo, hi}, {out});
      }
      v = out;
    }
    // The last transpose takes the node's own name, which is what consumers and graph outputs look
    // up.
    names_[name] = transpose(v, {0, 2, 3, 1}, name);
  }

  // The empty shape makes a true scalar, as Clip requires for its bounds.
  std::string float_scalar(const std::string& name, float value) {
    Tensor t;
    t.f = {value};
    add_initializer(name, t);
    return name;
  }

  // Emits the ONNX nodes for one TF node and records its result in names_, or throws if the
  // operation is unknown. Calling in(k) may add an initialiser, so inputs that are only read at
  // export time go through folded() instead.
  void convert(const GraphNode& node) {
    const std::string& op = node.op;
    const std::string& name = node.name;
    auto in = [&](size_t k) { return value_of(node.inputs.at(k)); };
    auto done = [&](const std::string& value) { names_[name] = value; };

    static const std::map<std::string, std::string> element_wise = {
        {"AddV2", "Add"}, {"Add", "Add"}, {"Sub", "Sub"}, {"Mul", "Mul"}, {"RealDiv", "Div"}};
    if (const auto it = element_wise.find(op); it != element_wise.end()) {
      emit(it->second, {in(0), in(1)}, {name});
      return done(name);
    }
    if (op == "Sqrt" || op == "Sigmoid" || op == "Identity") {
      emit(op, {in(0)}, {name});
      return done(name);
    }
    if (op == "Cast") {
      const std::string to = node.attr.at("DstT").at("type").get<std::string>();
      if (to != "DT_FLOAT" && to != "DT_INT32") throw Error("Unsupported cast at " + name);
      set_int(emit("Cast", {in(0)}, {name}), "to", to == "DT_FLOAT" ? onnx::TensorProto::FLOAT : onnx::TensorProto::INT32);
      return done(name);
    }
    if (op == "SquaredDifference") {
      emit("Sub", {in(0), in(1)}, {name + "/difference"});
      emit("Mul", {name + "/difference", name + "/difference"}, {name});
      return done(name);
    }
    if (op == "FloorDiv") {
      // Integer division that rounds down (ONNX Div on integers truncates);
      // exact in float for the small index values of these graphs.
      const bool integer = !shape(node.inputs[0]).is_float();
      std::string a = in(0), b = in(1);
      if (integer) {
        // For -7 and 2 the quotient is -3.5 and Floor gives -4, where integer Div would give -3.
        // The final cast restores int32 for the consumers.
        set_int(emit("Cast", {a}, {name + "/a"}), "to", onnx::TensorProto::FLOAT);
        set_int(emit("Cast", {b}, {name + "/b"}), "to", onnx::TensorProto::FLOAT);
        a = name + "/a";
        b = name + "/b";
      }
      emit("Div", {a, b}, {name + "/quotient"});
      if (integer) {
        emit("Floor", {name + "/quotient"}, {name + "/floor"});
        set_int(emit("Cast", {name + "/floor"}, {name}), "to", onnx::TensorProto::INT32);
      } else {
        emit("Floor", {name + "/quotient"}, {name});
      }
      return done(name);
    }
    if (op == "_FusedConv2D") return convolution(node, false);
    if (op == "FusedDepthwiseConv2dNative" || op == "DepthwiseConv2dNative") return convolution(node, true);
    if (op == "Conv2D") return convolution(node, false);
    if (op == "ResizeBilinear") {
      const Tensor& size = folded(node, 1);
      const Tensor& x = shape(node.inputs[0]);
      const bool half_pixel = attr_bool(node, "half_pixel_centers", false);
      const bool align = attr_bool(node, "align_corners", false);
      // Sizes cover the whole NCHW tensor: an input of [1, 12, 10, 32] resized to (24, 20) gives
      // {1, 32, 24, 20}.
      const std::string sizes = int64_constant(name + "/sizes", {x.shape[0], x.shape[3], static_cast<int64_t>(size.at(0)),
                                                                 static_cast<int64_t>(size.at(1))});
      auto* r = emit("Resize", {transpose(in(0), {0, 3, 1, 2}, name + "/nchw"), "", "", sizes}, {name + "/resized"});
      set_string(r, "mode", "linear");
      // "asymmetric" maps output pixel k to k * in / out, as the reference does when neither flag
      // is set.
      set_string(r, "coordinate_transformation_mode", align ? "align_corners" : half_pixel ? "half_pixel" : "asymmetric");
      set_float(r, "cubic_coeff_a", -0.75f);
      done(transpose(name + "/resized", {0, 2, 3, 1}, name));
      return;
    }
    if (op == "Reshape") {
      // ONNX takes the target shape as int64, hence a new constant instead of the int32 original.
      emit("Reshape", {in(0), int64_constant(name + "/shape", as_int64(folded(node, 1)))}, {name});
      return done(name);
    }
    if (op == "ArgMax") {
      // ONNX returns int64 indices and keeps the reduced axis by default; keepdims 0 and the cast
      // give the int32 result without that axis.
      auto* a = emit("ArgMax", {in(0)}, {name + "/int64"});
      set_int(a, "axis", static_cast<int64_t>(folded(node, 1).at(0)));
      set_int(a, "keepdims", 0);
      set_int(emit("Cast", {name + "/int64"}, {name}), "to", onnx::TensorProto::INT32);
      return done(name);
    }
    if (op == "ExpandDims") {
      emit("Unsqueeze", {in(0), int64_constant(name + "/axes", {static_cast<int64_t>(folded(node, 1).at(0))})}, {name});
      return done(name);
    }
    if (op == "Squeeze") {
      auto dims = attr_ints(node, "squeeze_dims");
      // No listed dimensions means dropping those of size 1: [1, 17, 1, 2] gives the axes {0, 2}.
      if (dims.empty()) {
        const Tensor& x = shape(node.inputs[0]);
        for (size_t k = 0; k < x.shape.size(); ++k)
          if (x.shape[k] == 1) dims.push_back(static_cast<int64_t>(k));
      }
      emit("Squeeze", {in(0), int64_constant(name + "/axes", dims)}, {name});
      return done(name);
    }
    // Stacking becomes an Unsqueeze per input and one Concat: three inputs of [4] with axis 1 turn
    // into [4, 1] each and join to [4, 3]. The axes constant is shared by them.
    if (op == "Pack") {
      const int64_t axis = attr_int(node, "axis");
      const std::string axes = int64_constant(name + "/axes", {axis});
      std::vector<std::string> parts;
      for (size_t k = 0; k < node.inputs.size(); ++k) {
        parts.push_back(name + "/part" + std::to_string(k));
        emit("Unsqueeze", {in(k), axes}, {parts.back()});
      }
      set_int(emit("Concat", parts, {name}), "axis", axis);
      return done(name);
    }
    if (op == "ConcatV2") {
      std::vector<std::string> parts;
      // The last input holds the axis, which ONNX wants as an attribute, so it is left out of the
      // parts.
      for (size_t k = 0; k + 1 < node.inputs.size(); ++k) parts.push_back(in(k));
      set_int(emit("Concat", parts, {name}), "axis", static_cast<int64_t>(folded(node, node.inputs.size() - 1).at(0)));
      return done(name);
    }
    if (op == "Unpack") {
      const int64_t axis = attr_int(node, "axis"), num = attr_int(node, "num");
      const std::string axes = int64_constant(name + "/axes", {axis});
      std::vector<std::string> pieces;
      // A single piece needs no Split; the Squeeze alone removes the axis.
      if (num == 1) {
        pieces.push_back(in(0));
      } else {
        for (int64_t k = 0; k < num; ++k) pieces.push_back(name + "/piece" + std::to_string(k));
        auto* s = emit("Split", {in(0), int64_constant(name + "/split", std::vector<int64_t>(num, 1))}, pieces);
        set_int(s, "axis", axis);
      }
      for (int64_t k = 0; k < num; ++k) {
        // Outputs are named as key() forms them: the node name for the first, then name:1, name:2
        // and so on.
        const std::string out = k == 0 ? name : name + ":" + std::to_string(k);
        emit("Squeeze", {pieces[k], axes}, {out});
        names_[out] = out;
      }
      return;
    }
    if (op == "GatherNd") {
      // GatherND accepts int64 indices only.
      set_int(emit("Cast", {in(1)}, {name + "/indices"}), "to", onnx::TensorProto::INT64);
      emit("GatherND", {in(0), name + "/indices"}, {name});
      return done(name);
    }
    throw Error("Unsupported operation " + op + " at " + name);
  }

  const TfjsModel& model_;
  const ExportOptions& options_;
  TensorMap folded_;
  // Whole result tensors of the reference run, not just their shapes.
  TensorMap shapes_;
  onnx::ModelProto proto_;
  onnx::GraphProto* graph_ = nullptr;
  std::map<std::string, std::string> names_;  // TF reference -> ONNX value
  // Names issued by int64_constant(); other initialisers are not tracked here.
  std::set<std::string> initialised_;
};

}  // namespace

std::string export_onnx(const TfjsModel& model, const ExportOptions& options) {
  return Exporter(model, options).run();
}

}  // namespace tidemere::model

// The source edits that make program variants: a member read as an
// expression, a specialisation constant set, early fragment tests and an
// invariant position declared where GLSL allows them; and the variants
// compile on the device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gpu/gpu.h"
#include "platform/gl_context.h"
#include "render/pipelines.h"
#include "render/program_source.h"

namespace tidemere {
namespace {

const char* const named_block =
    "#version 410\n"
    "layout(std140) uniform surface_frame\n{\n    vec4 _621_optics;\n    vec4 _621_optics_more;\n} _183;\n"
    "void main() { float a = _183._621_optics.x; float b = _183._621_optics_more.x; float c = x_183._621_optics.y; }\n";

TEST(ProgramVariants, MemberReadsBecomeTheExpressionAfterTheBlock) {
  const std::string out = with_member_expression(named_block, "_621_optics", "vec4(1.0, $.yzw)");
  // The declaration stays; whole reads through the instance are replaced,
  // longer names and other identifiers that merely contain it are not.
  EXPECT_NE(out.find("    vec4 _621_optics;\n"), std::string::npos);
  EXPECT_NE(out.find("float a = (vec4(1.0, _183._621_optics.yzw)).x;"), std::string::npos);
  EXPECT_NE(out.find("float b = _183._621_optics_more.x;"), std::string::npos);
  EXPECT_NE(out.find("float c = x_183._621_optics.y;"), std::string::npos);

  const std::string bare = "uniform b {\n  vec4 m;\n};\nvoid main() { vec4 v = m + mm + m; }\n";
  EXPECT_EQ(with_member_expression(bare, "m", "$ * 2.0"),
            "uniform b {\n  vec4 m;\n};\nvoid main() { vec4 v = (m * 2.0) + mm + (m * 2.0); }\n");
  // A member the source does not declare leaves it alone.
  EXPECT_EQ(with_member_expression(bare, "q", "1.0"), bare);
}

TEST(ProgramVariants, DeclarationsGoWhereGlslAllowsThem) {
  const char* source = "#version 410\n#ifdef X\n#extension X : require\n#endif\n\nlayout(location = 0) out vec4 c;\n";
  EXPECT_EQ(with_constant(source, 3, 5),
            "#version 410\n#define SPIRV_CROSS_CONSTANT_ID_3 5\n#ifdef X\n#extension X : require\n#endif\n\n"
            "layout(location = 0) out vec4 c;\n");
  EXPECT_EQ(with_early_fragment_tests(source),
            "#version 410\n#extension GL_ARB_shader_image_load_store : require\n#ifdef X\n#extension X : require\n"
            "#endif\n\nlayout(early_fragment_tests) in;\nlayout(location = 0) out vec4 c;\n");
  EXPECT_EQ(with_invariant_position(source),
            "#version 410\n#ifdef X\n#extension X : require\n#endif\n\ninvariant gl_Position;\n"
            "layout(location = 0) out vec4 c;\n");
}

TEST(ProgramVariants, EveryKindOfSurfaceCompilesOnTheDevice) {
  // The context lives to the end of the program: destroying it unloads the
  // driver, whose own allocations would then count as leaks.
  unsetenv("DISPLAY");
  static GlContext context = create_gl_context(GlContextRequest{});
  gpu::Desc desc;
  gpu::setup(desc);
  ReefPipelines p;
  create_reef_pipelines(p, gpu::Environment{}, true);
  EXPECT_TRUE(p.layered_opaque);
  EXPECT_TRUE(p.coarse_meshes);
  {
    // Any other device draws one layer of the full meshes.
    ReefPipelines general;
    create_reef_pipelines(general, gpu::Environment{}, false);
    EXPECT_FALSE(general.layered_opaque);
    EXPECT_FALSE(general.coarse_meshes);
    EXPECT_FALSE(general.cull_closed);
    release_reef_pipelines(general);
  }
  struct Kind {
    int object_class, mode, coverage;
    bool blended, may_discard;
  };
  for (const Kind k : {Kind{0, 0, 1, false, true}, Kind{0, 7, 1, false, true}, Kind{0, 8, 1, false, true},
                       Kind{1, 9, 1, false, false}, Kind{1, 0, 1, true, true}, Kind{3, 0, 1, false, false},
                       Kind{3, 0, 0, false, true}}) {
    const SurfaceVariant& v = surface_variant(p, k.object_class, k.mode, k.coverage, k.blended);
    EXPECT_EQ(gpu::query_pipeline_state(v.pipeline), gpu::ResourceState::Valid) << k.object_class << " " << k.mode;
    EXPECT_EQ(v.may_discard, k.may_discard) << k.object_class << " " << k.mode;
  }
  // Draws above the bed's band and draws that keep their rest places have
  // their own programs; floor tiles always reach the bed.
  for (const Kind k : {Kind{0, 5, 1, false, true}, Kind{0, 7, 1, false, true}, Kind{1, 9, 1, false, false},
                       Kind{1, 0, 1, true, true}}) {
    for (int facts = 0; facts < 4; ++facts) {
      const bool reaches_bed = (facts & 1) != 0, rests = (facts & 2) != 0;
      const SurfaceVariant& v =
          surface_variant(p, k.object_class, k.mode, k.coverage, k.blended, false, false, reaches_bed, rests);
      EXPECT_EQ(gpu::query_pipeline_state(v.pipeline), gpu::ResourceState::Valid) << k.object_class << " " << k.mode;
      EXPECT_EQ(v.reaches_bed, reaches_bed);
      EXPECT_EQ(v.rests, rests);
    }
  }
  const SurfaceVariant& tile = surface_variant(p, 3, 0, 1, false, false, false, false, true);
  EXPECT_TRUE(tile.reaches_bed);
  const size_t made = p.surface_variants.size();
  surface_variant(p, 0, 0, 1, false);  // asked again: the same one
  surface_variant(p, 0, 5, 1, false, false, false, false, true);
  EXPECT_EQ(p.surface_variants.size(), made);
  release_reef_pipelines(p);
  EXPECT_TRUE(p.surface_variants.empty());
  gpu::shutdown();
}

}  // namespace
}  // namespace tidemere

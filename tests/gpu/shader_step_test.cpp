// The shader build step on scratch projects: good programs become embedded
// GLSL 4.10 strings (and checked HLSL), a broken stage fails the build, and the vertex-stage
// naming rule pairs stages as documented.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace tidemere {
namespace {

namespace fs = std::filesystem;

// Runs the real shader build step on small throwaway CMake projects. The constants are stage
// sources, which build_project writes to disk under the file names a test picks before it
// configures and builds with Ninja. Each test then looks at whether the build succeeded and, where
// it should have, at the generated files.
const char* const good_vertex =
    "#version 450\n"
    "layout(location = 0) out vec2 uv;\n"
    "void main() { uv = vec2(0.0); gl_Position = vec4(0.0, 0.0, 0.5, 1.0); }\n";
// Names no vertex stage, so as lens.frag it is paired by file name with lens.vert.
const char* const good_fragment =
    "#version 450\n"
    "layout(location = 0) in vec2 uv;\n"
    "layout(location = 0) out vec4 color;\n"
    "void main() { color = vec4(uv, 0.0, 1.0); }\n";
// The comment in its second line asks for the vertex stage corner, whatever this file is called.
// The constant blue of 1.0 tells its output from that of good_fragment.
const char* const shared_fragment =
    "#version 450\n"
    "// vertex: corner\n"
    "layout(location = 0) in vec2 uv;\n"
    "layout(location = 0) out vec4 color;\n"
    "void main() { color = vec4(uv, 1.0, 1.0); }\n";
// Lacks the semicolon after the assignment. That is a syntax error in any stage, so it also serves
// as a broken vertex stage.
const char* const broken_fragment =
    "#version 450\n"
    "layout(location = 0) out vec4 color;\n"
    "void main() { color = vec4(1.0) }\n";

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// text search.
std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns the exit code with all output discarded, or -1 if the command did not exit normally, so
// 0 alone means success.
int run(const std::string& command) {
  const int status = std::system((command + " > /dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// generated is filled in even when the build fails; its files mean something only if built is
// true.
struct Outcome {
  bool built = false;
  fs::path generated;
};

// Configures and builds a project holding only the given shader files.
Outcome build_project(const std::string& name, const std::map<std::string, std::string>& files) {
  // Each call needs a name of its own, because the directory of that name is wiped first. Without
  // the wipe, outputs of an earlier run could satisfy the checks.
  const fs::path root = fs::path(TIDEMERE_BINARY_DIR) / "shader_step_test" / name;
  fs::remove_all(root);
  fs::create_directories(root / "shaders");
  // The temporary stream closes at the end of the statement, so the text is on disk before CMake
  // runs.
  for (const auto& [file, text] : files) std::ofstream(root / "shaders" / file) << text;
  std::ofstream(root / "CMakeLists.txt")
      << "cmake_minimum_required(VERSION 3.25)\n"
      << "project(shader_step LANGUAGES CXX)\n"
      << "include(" << TIDEMERE_SOURCE_DIR << "/cmake/Shaders.cmake)\n"
      << "tidemere_shader_programs(step_shaders SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/shaders)\n";
  const fs::path build = root / "build";
  Outcome outcome;
  outcome.generated = build / "generated" / "shaders";
  // A failed configure returns here with built still false, just like a failed build.
  if (run("cmake -S " + root.string() + " -B " + build.string() + " -G Ninja") != 0) return outcome;
  outcome.built = run("cmake --build " + build.string()) == 0;
  return outcome;
}

TEST(ShaderStepTest, ProgramsBecomeEmbeddedGlsl410) {
  // Four stages make two programs: lens by its shared name, and tint with the vertex stage from
  // corner.vert.
  const Outcome outcome = build_project("good", {{"lens.vert", good_vertex},
                                                 {"lens.frag", good_fragment},
                                                 {"corner.vert", good_vertex},
                                                 {"tint.frag", shared_fragment}});
  ASSERT_TRUE(outcome.built);
  for (const char* program : {"lens", "tint"}) {
    const std::string header = read_text(outcome.generated / (std::string(program) + ".h"));
    EXPECT_NE(header.find(std::string("extern const char* const ") + program + "_vertex;"), std::string::npos);
    EXPECT_NE(header.find(std::string("extern const char* const ") + program + "_fragment;"), std::string::npos);
  }
  // Two levels up from generated/shaders is the build directory, where the step keeps its
  // shader_step folder.
  const std::string tint = read_text(outcome.generated.parent_path().parent_path() / "shader_step" / "tint.cpp");
  // The source says version 450, so finding 410 shows that the shader was translated and not
  // copied.
  EXPECT_NE(tint.find("#version 410"), std::string::npos);
  EXPECT_NE(tint.find("vec4(uv, 1.0, 1.0)"), std::string::npos);
  // The vertex stage embedded is corner.vert's.
  EXPECT_NE(tint.find("gl_Position"), std::string::npos);
  // Every stage also becomes checked shader model 5 HLSL, for Direct3D 11.
  const fs::path step = outcome.generated.parent_path().parent_path() / "shader_step";
  const std::string fragment_hlsl = read_text(step / "tint.frag.hlsl");
  EXPECT_NE(fragment_hlsl.find("SV_Target0"), std::string::npos);
  EXPECT_NE(fragment_hlsl.find("main(SPIRV_Cross_Input"), std::string::npos);
  // The HLSL files are named after the stage file, not after the program that uses it.
  EXPECT_NE(read_text(step / "corner.vert.hlsl").find("SV_Position"), std::string::npos);
  EXPECT_FALSE(fs::exists(step / "tint.frag.hlsl.unchecked"));
}

TEST(ShaderStepTest, BrokenStagesFailTheBuild) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
  };
  // In the second row lens is sound and spare.vert belongs to no program, yet its error must still
  // stop the build.
  const Case cases[] = {
      {"broken fragment", {{"lens.vert", good_vertex}, {"lens.frag", broken_fragment}}},
      {"broken vertex stage no program uses",
       {{"lens.vert", good_vertex}, {"lens.frag", good_fragment}, {"spare.vert", broken_fragment}}},
  };
  int index = 0;
  // The index gives each case its own directory, broken0 and broken1.
  for (const Case& c : cases) EXPECT_FALSE(build_project("broken" + std::to_string(index++), c.files).built) << c.what;
}

// A fragment stage whose vertex stage is missing is left out, not guessed.
TEST(ShaderStepTest, ProgramWithoutItsVertexStageIsLeftOut) {
  // tint.frag asks for corner, which is not supplied. The lens.vert beside it must not be taken
  // instead.
  const Outcome outcome = build_project("orphan", {{"lens.vert", good_vertex},
                                                   {"lens.frag", good_fragment},
                                                   {"tint.frag", shared_fragment}});
  ASSERT_TRUE(outcome.built);
  // Shows that the step did produce output, so the missing tint.h is a program left out and not a
  // step that never ran.
  EXPECT_TRUE(fs::exists(outcome.generated / "lens.h"));
  EXPECT_FALSE(fs::exists(outcome.generated / "tint.h"));
}

}  // namespace
}  // namespace tidemere

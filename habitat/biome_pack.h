// Habitat packs (G.tdb .. L.tdb): every mesh of one habitat with one texture
// per mesh, and the habitat's water colours. read_biome_pack parses and
// checks a pack, handing each model to a sink as soon as it is decoded (the
// upload in biome_pack_upload.h creates its GPU objects there, so decoded
// bytes never outlive their model).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "gpu/gpu.h"
#include "render/asset_pack.h"
#include "render/read_buffer.h"

namespace tidemere {

inline constexpr uint32_t max_biome_models = 32;
inline constexpr uint32_t min_biome_vertices = 3;
inline constexpr uint32_t max_biome_vertices = 65535;
inline constexpr uint32_t max_biome_indices = 400'000;
inline constexpr uint32_t max_biome_texture_extent = 2048;
inline constexpr uint32_t max_biome_mips = 12;
inline constexpr uint32_t biome_vertex_size = 24;
inline constexpr int habitat_count = 6;

// Upper, middle and lower water colour, then the day brightness that the
// day/night blend moves toward 0.57.
struct WaterPalette {
  std::array<float, 3> upper{};
  std::array<float, 3> middle{};
  std::array<float, 3> lower{};
  float light_base = 0;
};

struct HabitatVertex {
  std::array<float, 3> position{};
  std::array<float, 2> uv{};
  float weight = 0;  // third input of the habitat vertex stage
};
static_assert(sizeof(HabitatVertex) == biome_vertex_size);

// Pack generation from the magic: 1..4 for "TDB1".."TDB4", 0 otherwise.
uint32_t biome_version_from_magic(const uint8_t magic[4]);

struct BiomeVersion {
  uint32_t version = 0;
  bool lane_coded() const { return version == 4; }
  bool extended_kinds() const { return version >= 3; }
  bool version_2_or_later() const { return version >= 2; }
  uint32_t kind_limit() const { return extended_kinds() ? 19 : version_2_or_later() ? 16 : 12; }
};

// Kinds 0, 2, 3, 4, 10 and 12 stand still; every other kind is an animal.
bool is_scenery_kind(uint32_t kind);

// Number of animal models habitat index 0..5 must hold in this version.
size_t expected_roster_size(int habitat_index, const BiomeVersion& version);

// One model as decoded from the file.
struct BiomeModelData {
  uint32_t kind = 0;
  float depth = 0;
  float length = 0;
  float height = 0;
  uint32_t vertex_count = 0;
  uint32_t index_count = 0;
  std::vector<uint8_t> vertices;  // vertex_count x 24 bytes
  std::vector<uint8_t> indices;   // index_count uint32
  DecodedTexture texture;         // BC3 or RGBA8 chain
};

struct BiomeSinks {
  // Called once a model's vertices are read (its fields are set), and once
  // its indices are read: the upload creates each buffer there and may
  // clear the bytes.
  std::function<void(BiomeModelData& model)> vertices;
  std::function<void(BiomeModelData& model)> indices;
  // Called once the model's texture is decoded.
  std::function<void(BiomeModelData& model)> texture;
};

// The optional section after the last model: coarser triangle lists over
// the models' own vertices, drawn by the software rasteriser while a model
// is small on screen. The generator makes it; a pack without it, or with
// one that fails a check, draws its full meshes everywhere.
//   "TDCB", u32 model count (the pack's), u32 entry count, u32 index count,
//   entries of { u32 model, f32 unit pixels, u32 first index, u32 index count },
//   then the indices (lane coded in 12-byte triangles when the pack is).
// A model's entries go finest first (unit pixels falling), at most
// max_biome_coarse_levels of them; each is a non-empty triangle list no
// longer than the model's own, over its vertices.
inline constexpr char biome_coarse_magic[4] = {'T', 'D', 'C', 'B'};
inline constexpr uint32_t max_biome_coarse_levels = 6;
inline constexpr uint32_t biome_coarse_entry_size = 16;

struct BiomeCoarseEntry {
  uint32_t model = 0;
  // The most pixels a model unit may cover on screen for this list to
  // stand in for the full mesh.
  float unit_pixels = 0;
  uint32_t first_index = 0;
  uint32_t index_count = 0;
};
struct BiomeCoarseMeshes {
  std::vector<BiomeCoarseEntry> entries;
  std::vector<uint32_t> indices;
};

// The header part of a pack and the roster of animals.
struct BiomePackInfo {
  BiomeVersion version;
  WaterPalette palette;
  std::vector<uint32_t> kinds;   // per model, file order
  std::vector<uint64_t> roster;  // model positions of the animals
  BiomeCoarseMeshes coarse;      // empty without a valid coarse section
};

// Reads habitat index habitat_index's pack, and its coarse section when
// one follows; fails with "Incomplete biome
// asset", "Invalid biome pack", "Invalid biome mesh", "Invalid biome
// material", "Incomplete habitat animal roster" or a payload message.
BiomePackInfo read_biome_pack(InputStream& in, int habitat_index, const BiomeSinks& sinks);

// "G.tdb" .. "L.tdb".
const char* biome_file_name(int habitat_index);

// ---------------------------------------------------------------- on the GPU
// (defined in biome_pack_upload.cpp)

// A coarser list in the model's coarse index buffer (see BiomeCoarseEntry).
struct HabitatCoarseLevel {
  float unit_pixels = 0;
  uint32_t first_index = 0;
  uint32_t index_count = 0;
};

// A triangle list without its second windings: the triangles that never
// had one (lone), then those whose second winding was left out (sheets),
// each part in the list's order.
struct OneSidedList {
  IndexRange lone, sheets;  // adjacent, lone first
  IndexRange span() const { return {lone.first_index, lone.index_count + sheets.index_count}; }
};

struct HabitatModel {
  uint32_t kind = 0;
  uint32_t index_count = 0;
  float depth = 0;
  float length = 0;
  float height = 0;
  gpu::Buffer vertex_buffer;  // immutable, 24-byte vertices
  gpu::Buffer index_buffer;   // immutable uint32 indices; none when index_count is 0
  // The coarse levels, finest first, all in one immutable index buffer.
  std::vector<HabitatCoarseLevel> coarse;
  gpu::Buffer coarse_index_buffer;
  // Double-sided sheets hold every triangle in both windings; passes that
  // only store depth or a cast need one. Each list without its second
  // windings, in one immutable index buffer: the full mesh first, then
  // each coarse level in order. Empty when no list has a second winding.
  std::vector<OneSidedList> one_sided;
  gpu::Buffer one_sided_index_buffer;
  gpu::Image image;
  gpu::View view;
  // A flat sheet parallel to the screen that never moves (the backdrop)
  // draws in layered frames by the rectangles, for the level of its texture
  // its size on screen reads (sheet_level), that cover every texel that
  // level, the one below and the one above may show; its own vertices, one
  // list a level. Empty for every other model.
  std::vector<IndexRange> by_level;
  gpu::Buffer by_level_vertex_buffer, by_level_index_buffer;
  float texels_per_unit = 0;  // level-0 texels a model unit spans on screen, along the denser axis
  // Whether any texel of the image may be fully opaque (false: every texel
  // lets what lies behind show through).
  bool opaque_texels = true;
  // Whether every texel of every level is fully opaque (nothing is ever discarded).
  bool whole_coverage = false;
};

// The pack's part of the habitat renderer's state.
struct HabitatPack {
  bool version_2_or_later = false;
  std::vector<HabitatModel> models;  // file order
  std::vector<uint64_t> roster;      // positions in models of the animals
  WaterPalette palette;
};

// The triangles of a triangle list, each once: a triangle whose reverse
// winding came earlier in the list is left out. The triangles that never
// had a reverse come first (lone_index_count indices), then those whose
// reverse was left out, each part in the list's order: an order that
// passes storing depth or a cast do not see, and that lets a colour pass
// draw each part with one program.
struct OnceATriangle {
  std::vector<uint32_t> indices;
  uint32_t lone_index_count = 0;
};
OnceATriangle without_second_windings(const uint32_t* indices, size_t count);

// The texels of each level of a texture that a habitat program may show:
// alpha above 5 of 255, below every program's cut-off (the lowest is 0.02).
class ShowingTexels {
 public:
  explicit ShowingTexels(const DecodedTexture& texture);
  int levels() const { return int(levels_.size()); }
  // Whether a filtered read of a level anywhere in the texture rectangle
  // [u0, u1] x [v0, v1] may touch one. A texel of margin all round covers
  // the reads a pixel's centre takes just outside its triangle.
  bool may_show(int level, float u0, float v0, float u1, float v1) const;

 private:
  struct Level {
    int width = 0, height = 0;
    std::vector<uint32_t> sums;  // showing texels above and left of each corner
  };
  std::vector<Level> levels_;
};

// A still sheet's rectangles (see HabitatModel::by_level): vertices and one
// triangle list a texture level. Empty unless the model is scenery that
// never moves, every vertex at one depth, its texture coordinates one
// affine function of its position, its triangles tiling their bounds.
struct SheetLevels {
  std::vector<HabitatVertex> vertices;
  std::vector<std::vector<uint32_t>> lists;
  float texels_per_unit = 0;
};
SheetLevels still_sheet_levels(uint32_t kind, const std::vector<HabitatVertex>& vertices,
                               const std::vector<uint32_t>& indices, const DecodedTexture& texture);

// The index of the by_level list for a sheet whose texels_per_unit span
// unit_pixels pixels: the level it reads, rounded down; -1 when none.
int sheet_level(const HabitatModel& model, float unit_pixels);

// Whether a decoded image may hold a texel of alpha 255: an RGBA8 texel of
// that alpha, or a BC3 block that can decode to it (an end point of 255 or
// the opaque code of the six-value mode). Erring toward true costs only time.
bool may_have_opaque_texel(const DecodedTexture& texture);

// Reads folder/<letter>.tdb of habitat_index (0..5) and uploads its models
// into pack, which must be empty. Models already uploaded stay in pack when
// a later step fails, so release_habitat_pack frees them. Failures are those
// of read_biome_pack plus "Biome mesh upload failed" and "Biome image upload
// failed"; a missing file reads as empty ("Incomplete biome asset").
void load_habitat_pack(const std::filesystem::path& folder, int habitat_index, HabitatPack& pack);
void load_habitat_pack(InputStream& in, int habitat_index, HabitatPack& pack);

// Destroys each model's view, image, vertex buffer and index buffers, in
// model order, and empties the pack.
void release_habitat_pack(HabitatPack& pack);

}  // namespace tidemere

// The aquarium asset pack (aquarium.tdp): textures, the shared vertex and
// index buffers, the draw batches that cut them into meshes, a centre per
// batch and the six reef layouts.
//
// Reading is split from uploading so the format can be checked without a
// GPU: read_asset_pack parses and validates the whole file front to back and
// hands each decoded texture and buffer to the caller's sinks the moment it
// is complete (so decoded bytes live only until the sink is done with them),
// and returns the tables. asset_pack_upload.h turns that into GPU objects.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "gpu/gpu.h"
#include "life/reef_layout.h"
#include "render/batch_extent.h"
#include "render/read_buffer.h"

namespace tidemere {

inline constexpr uint32_t min_pack_textures = 7;
inline constexpr uint32_t max_pack_textures = 96;
inline constexpr uint32_t max_pack_batches = 128;
inline constexpr uint32_t max_pack_vertices = 1'500'000;
inline constexpr uint32_t max_pack_indices = 6'000'000;
inline constexpr uint32_t max_pack_texture_extent = 8192;
inline constexpr uint32_t max_pack_mips = 14;
inline constexpr uint32_t max_layout_modules = 256;
inline constexpr uint32_t min_batches_from_version_10 = 14;
inline constexpr uint32_t pack_vertex_size = 36;
inline constexpr uint32_t pack_header_size = 20;
inline constexpr uint32_t texture_desc_size = 20;
inline constexpr uint32_t draw_batch_size = 40;
inline constexpr uint32_t batch_centre_size = 12;
inline constexpr uint32_t reef_module_size = 104;
// The optional section after the sixth layout that holds the coarse meshes.
inline constexpr char coarse_section_magic[4] = {'T', 'D', 'C', 'R'};
inline constexpr uint32_t coarse_range_size = 8;

// One vertex of the shared buffer, as stored and as the vertex stage reads it.
struct PackVertex {
  std::array<float, 3> position{};  // model space
  std::array<int8_t, 4> normal{};   // signed normalised xyz, w unused
  std::array<int8_t, 4> tangent{};  // signed normalised xyz, handedness in w
  std::array<float, 2> uv{};
  std::array<uint8_t, 4> colour{};  // rgb multiplies the surface; w < 1 pulses reef vertices
  std::array<uint8_t, 4> motion{};  // z sway weight (fin marker for fish), w phase
};
static_assert(sizeof(PackVertex) == pack_vertex_size);

struct DrawBatch {
  uint32_t first_index = 0;
  uint32_t index_count = 0;  // a multiple of 3
  uint32_t pigment_texture = 0;
  uint32_t response_texture = 0;
  uint32_t kind = 0;     // 1 and 30+ fish, 3 sand floor, 10..23 reef modules
  uint32_t blended = 0;  // 0 opaque; fish 1..3 also grade fin translucency
  std::array<float, 4> material_factor{};  // a: fish shadow strength, > 0.5 switches the surface shader
};
static_assert(sizeof(DrawBatch) == draw_batch_size);

struct BatchCentre {
  std::array<float, 3> centre{};  // model space, sorts blended fish back to front
};

// A run of the index buffer: a triangle list.
struct IndexRange {
  uint32_t first_index = 0;
  uint32_t index_count = 0;
};

// Coarser meshes of some batches, for the software rasteriser, which pays
// per triangle far more than per pixel. Each coarse mesh is a triangle list
// over the vertices its batch's full mesh uses. ranges holds one entry per
// batch (index_count 0: the batch has none) into indices; both are empty
// when the pack has no valid coarse section.
//
// The section follows the sixth layout, where older readers stop:
//   "TDCR", uint32 batch_count (the header's), uint32 index_count
//   (<= 6,000,000, whole triangles), batch_count x (uint32 first_index,
//   uint32 index_count) into the section's own indices, then the indices,
//   lane coded (12-byte triangles) in a version-16 pack, plain otherwise.
// A range must lie inside the section's indices, hold whole triangles and
// no more than its batch's full mesh; every index must fall between the
// least and greatest index of its batch's full mesh.
struct CoarseMeshes {
  std::vector<IndexRange> ranges;
  std::vector<uint32_t> indices;
};

// Pack version 8..16. The renderer's version flags are at_least(8) ..
// at_least(15); version 16 only changes how the mesh data is stored.
struct PackVersion {
  uint32_t version = 0;
  bool at_least(uint32_t v) const { return version >= v; }
  bool lane_coded() const { return version == 16; }
};

// Returns the version for one of the nine accepted magics, 0 otherwise.
uint32_t pack_version_from_magic(const uint8_t magic[4]);

struct PackHeader {
  PackVersion version;
  uint32_t texture_count = 0;
  uint32_t batch_count = 0;
  uint32_t vertex_count = 0;
  uint32_t index_count = 0;
};

// A decoded texture: all mip levels, largest first, tightly packed.
struct DecodedTexture {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mip_count = 0;
  uint32_t format = 0;  // TextureFormat as stored
  bool bc3 = false;     // BC3 blocks, otherwise RGBA8 texels
  std::vector<uint8_t> bytes;
};

// Where decoded data goes while the pack is read. A sink may throw (an
// upload failure) and the read stops there. Sinks left empty drop the data.
struct AssetPackSinks {
  std::function<void(uint32_t index, DecodedTexture& texture)> texture;
  std::function<void(std::vector<uint8_t>& vertices)> vertices;  // vertex_count x 36 bytes
  std::function<void(std::vector<uint8_t>& indices)> indices;    // index_count uint32
};

// The tables of a pack, everything but textures and buffer contents.
struct AssetPackTables {
  PackHeader header;
  std::vector<DrawBatch> batches;
  std::vector<BatchCentre> centres;
  std::array<ReefLayout, reef_layout_count> layouts;
  CoarseMeshes coarse;  // empty without a valid coarse section
};

// Reads and checks a whole pack in file order; every failure is a
// tidemere::Error with the pack's fixed message. After the sixth layout
// only the coarse section is read: when it is missing, short or fails any
// check the pack still loads, with no coarse meshes, and nothing after it
// is read.
AssetPackTables read_asset_pack(InputStream& in, const AssetPackSinks& sinks);

// Batch numbers with all opaque batches first and all blended after, each
// group in file order.
std::vector<uint32_t> build_draw_order(const std::vector<DrawBatch>& batches);

// Textures the renderer binds by position, resolved for the pack's version
// (an older pack falls back to the textures it has).
struct PackTextureRoles {
  uint32_t column_map = 0;
  uint32_t ripple_map = 1;
  uint32_t grain_map = 2;
  uint32_t caustic_map = 3;  // also light_map
  uint32_t stone_map = 0;    // default for surfaces
  uint32_t detail_map = 0;   // water_detail_map and detail_map
  uint32_t grain_response = 0;
  uint32_t night_ripples = 0;
  uint32_t sand_plate = 0;
  uint32_t sand_relief = 0;
  uint32_t bed_irradiance = 0;
  uint32_t tissue_map = 0;
};
PackTextureRoles resolve_texture_roles(const PackVersion& version, uint32_t texture_count,
                                       const std::vector<DrawBatch>& batches);

// ---------------------------------------------------------------- on the GPU
// (defined in asset_pack_upload.cpp)

struct PackTexture {
  gpu::Image image;
  gpu::View view;  // sampled view of all levels
  float lowest_alpha = 0;  // the least alpha any texel of any level decodes to, 0..1
};

// The least alpha any texel of a decoded chain holds (BC3 blocks: the
// least value their used indices decode to), 0..1; 0 for an empty chain.
// Filtering mixes texels of one level, so no sample falls below it.
float lowest_alpha(const DecodedTexture& texture);

// The alpha (0..255) that texel 0..15 of a 16-byte BC3 block decodes to.
int bc3_alpha(const uint8_t* block, int texel);

// The pack's part of the aquarium's GPU scene.
struct PackObjects {
  std::vector<PackTexture> textures;  // by texture number, file order
  std::vector<DrawBatch> batches;
  std::vector<BatchCentre> centres;
  std::array<ReefLayout, reef_layout_count> layouts;
  gpu::Buffer vertex_buffer;  // immutable, 36-byte vertices
  gpu::Buffer index_buffer;   // immutable, 32-bit indices
  PackVersion version;        // at_least(8..15) are the renderer's version flags
  std::vector<uint32_t> draw_order;  // opaque batches first, then blended, each in file order
  PackTextureRoles roles;
  // Per batch, 1 when its triangles close around their inside but for a
  // few openings (cull_back_faces in closed_surface.h).
  std::vector<uint8_t> closed;
  // Per batch, where its vertices rest and whether they stay there.
  std::vector<BatchExtent> extents;
  // Per batch, its coarse mesh in index_buffer (after the full meshes) and
  // whether that closes as closed says of the full one; empty when the pack
  // has none, index_count 0 for a batch without one.
  std::vector<IndexRange> coarse;
  std::vector<uint8_t> coarse_closed;
};

// The range a draw of the batch uses: its coarse mesh when coarse is asked
// for and the batch has one, else its full mesh.
IndexRange batch_range(const PackObjects& objects, uint32_t batch, bool coarse);
// Whether that range may be drawn with its back faces culled.
bool range_closed(const PackObjects& objects, uint32_t batch, bool coarse);

inline constexpr const char* cannot_open_pack_message =
    "Cannot open assets/aquarium/aquarium.tdp next to the application";

// Reads the pack at path and creates its images, views and buffers, filling
// objects as it goes (so whatever was created before a failure can still be
// released). The graphics layer must be set up. This is the part of loading
// the aquarium that belongs to the pack; the loader around it runs, in order:
//   1. gpu::setup with the display's environment and the logger;
//   2. load_pack_objects (opening, header, textures, batches, buffers,
//      centres, layouts, and the draw order);
//   3. the clock pack and the language pack from path's folder
//      (load_clock_pack, load_language_pack) and the habitat renderer with
//      the folder "biomes" beside the pack;
//   4. NightBlend 960 when the scene starts at night, else 0, and load_scene;
//   5. the shaders, pipelines, fish shadow targets and samplers.
// Failures are tidemere::Error with the fixed messages of the reader plus
// "Cannot open assets/aquarium/aquarium.tdp next to the application",
// "GPU cannot sample the aquarium texture format", "Failed to upload
// aquarium texture" and "GPU buffer allocation failed".
void load_pack_objects(const std::filesystem::path& path, PackObjects& objects);

// The same from a stream already open at the start of the pack.
void load_pack_objects(InputStream& in, PackObjects& objects);

// Destroys every GPU object of the pack (views before images) and empties it.
void release_pack_objects(PackObjects& objects);

}  // namespace tidemere

// The GPU half of a habitat pack: buffers and images are made as soon as
// the reader has decoded them.
#include "habitat/biome_pack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include "platform/error.h"
#include "render/pack_upload.h"
#include "render/texture_payload.h"

namespace tidemere {

// RGBA8 is scanned at every fourth byte, starting with byte 3, the first texel's alpha. In BC3 the
// first 8 bytes of each 16-byte block hold alpha: two end points, then 48 bits of texel codes.
bool may_have_opaque_texel(const DecodedTexture& texture) {
  const std::vector<uint8_t>& b = texture.bytes;
  if (!texture.bc3) {
    for (size_t i = 3; i < b.size(); i += 4)
      if (b[i] == 255) return true;
    return false;
  }
  for (size_t block = 0; block + 16 <= b.size(); block += 16) {
    const int a0 = b[block], a1 = b[block + 1];
    if (a0 == 255 || a1 == 255) return true;
    // With the first end point larger, the codes only blend between the two, and neither is 255
    // here, so no texel can reach it. Otherwise codes 6 and 7 stand for the constants 0 and 255,
    // and the codes must be searched.
    if (a0 > a1) continue;
    uint64_t bits = 0;
    // The six code bytes join low byte first, which puts texel n's 3-bit code at bit 3n.
    for (int i = 0; i < 6; ++i) bits |= uint64_t(b[block + 2 + i]) << (8 * i);
    for (int texel = 0; texel < 16; ++texel)
      if (((bits >> (3 * texel)) & 7) == 7) return true;
  }
  return false;
}

// Each level becomes a summed-area table, so may_show can count the showing texels of a rectangle
// with four lookups, whatever its size. The levels are walked in storage order, since each one's
// offset is the sum of the sizes before it.
ShowingTexels::ShowingTexels(const DecodedTexture& t) {
  const uint32_t mips = storable_mip_count(t.width, t.height, t.mip_count);
  const gpu::PixelFormat format = t.bc3 ? gpu::PixelFormat::BC3 : gpu::PixelFormat::RGBA8;
  size_t offset = 0;
  for (uint32_t level = 0; level < mips; ++level) {
    Level l;
    l.width = int(mip_extent(t.width, level));
    l.height = int(mip_extent(t.height, level));
    const size_t size = gpu::mip_level_size(format, l.width, l.height);
    // A level whose bytes are cut short ends the chain. levels() then counts only the complete
    // ones, and may_show answers true for the rest.
    if (offset + size > t.bytes.size()) break;
    const uint8_t* bytes = t.bytes.data() + offset;
    offset += size;
    // Blocks cover 4 x 4 texels and a partial block is stored whole, so a row 10 texels wide takes
    // 3 blocks.
    const size_t blocks_across = size_t(l.width + 3) / 4;
    auto alpha = [&](int x, int y) {
      if (!t.bc3) return int(bytes[(size_t(y) * size_t(l.width) + size_t(x)) * 4 + 3]);
      return bc3_alpha(bytes + (size_t(y / 4) * blocks_across + size_t(x / 4)) * 16, (y % 4) * 4 + x % 4);
    };
    // The table has one more row and column than the level. Row 0 and column 0 stay zero, so
    // neither the recurrence below nor a rectangle at the texture's edge needs a special case.
    const size_t stride = size_t(l.width) + 1;
    l.sums.assign(stride * (size_t(l.height) + 1), 0);
    // Each entry is the count above plus the count to the left, minus their overlap, plus this
    // texel. The left and upper entries must therefore be filled first, which row-by-row order
    // ensures.
    for (size_t y = 0; y < size_t(l.height); ++y)
      for (size_t x = 0; x < size_t(l.width); ++x)
        l.sums[(y + 1) * stride + x + 1] = l.sums[y * stride + x + 1] + l.sums[(y + 1) * stride + x] -
                                           l.sums[y * stride + x] + (alpha(int(x), int(y)) > 5 ? 1u : 0u);
    levels_.push_back(std::move(l));
  }
}

bool ShowingTexels::may_show(int level, float u0, float v0, float u1, float v1) const {
  // Where nothing can be looked up the answer is true: a wrong true only draws more, while a wrong
  // false would cut a visible part out of the sheet.
  if (level < 0 || level >= levels() || !std::isfinite(u0 + v0 + u1 + v1)) return true;
  const Level& l = levels_[size_t(level)];
  // A bilinear read at u takes the texel floor(u * size - 0.5) and the
  // next; the edges clamp.
  auto texel = [](float c, int size, int step) {
    // The inner clamp keeps the conversion to int in range for far-off coordinates. On a level 8
    // wide, u0 = 0.5 gives floor(3.5) - 1 = 2 and u1 = 0.75 gives floor(5.5) + 2 = 7, so columns 2
    // to 7 are counted.
    return std::clamp(int(std::floor(std::clamp(c, -1.0f, 2.0f) * float(size) - 0.5f)) + step, 0, size - 1);
  };
  const size_t x0 = size_t(texel(u0, l.width, -1)), x1 = size_t(texel(u1, l.width, 2)) + 1;
  const size_t y0 = size_t(texel(v0, l.height, -1)), y1 = size_t(texel(v1, l.height, 2)) + 1;
  const size_t stride = size_t(l.width) + 1;
  // The count is positive exactly when the two corners that are added exceed the two that are
  // subtracted. Comparing the sums avoids an unsigned subtraction.
  return l.sums[y1 * stride + x1] + l.sums[y0 * stride + x0] > l.sums[y0 * stride + x1] + l.sums[y1 * stride + x0];
}

namespace {

// u = a[0] + a[1] x + a[2] y, v = b[0] + b[1] x + b[2] y.
struct SheetMap {
  float a[3], b[3];
};

// The map comes from the first triangle with a usable area, and no other vertex is consulted, so
// the caller has to test the rest against it. Indices are used unchecked and must already be known
// to lie within v.
std::optional<SheetMap> sheet_map(const std::vector<HabitatVertex>& v, const std::vector<uint32_t>& idx) {
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    const HabitatVertex &p = v[idx[i]], &q = v[idx[i + 1]], &r = v[idx[i + 2]];
    const float dx1 = q.position[0] - p.position[0], dy1 = q.position[1] - p.position[1];
    const float dx2 = r.position[0] - p.position[0], dy2 = r.position[1] - p.position[1];
    const float det = dx1 * dy2 - dx2 * dy1;
    // det is twice the triangle's signed area. Near zero the corners lie on a line, which does not
    // fix a map, and the divisions below would blow up.
    if (std::fabs(det) < 1e-6f) continue;
    SheetMap m;
    for (int c = 0; c < 2; ++c) {
      float* f = c == 0 ? m.a : m.b;
      const float d1 = q.uv[size_t(c)] - p.uv[size_t(c)], d2 = r.uv[size_t(c)] - p.uv[size_t(c)];
      // Cramer's rule on the two edges. With edges (2, 0) and (0, 4), det is 8; if u rises by 1
      // along the first and 0 along the second, the slopes are 4 / 8 = 0.5 in x and 0 in y.
      f[1] = (d1 * dy2 - d2 * dy1) / det;
      f[2] = (d2 * dx1 - d1 * dx2) / det;
      f[0] = p.uv[size_t(c)] - f[1] * p.position[0] - f[2] * p.position[1];
    }
    return m;
  }
  return std::nullopt;
}

}  // namespace

// The sheet must first pass every shape test, and a failed one returns with no lists, which
// upload_sheet_levels takes as "not a sheet". After that the texture is cut into cells, and for
// each level the showing cells are merged into rectangles and mapped back to positions.
SheetLevels still_sheet_levels(uint32_t kind, const std::vector<HabitatVertex>& v, const std::vector<uint32_t>& idx,
                               const DecodedTexture& t) {
  SheetLevels out;
  // The light shafts stretch with the frame's shape.
  if (!is_scenery_kind(kind) || kind == 10 || v.empty() || idx.size() < 3 || t.width == 0 || t.height == 0)
    return out;
  const float z = v[0].position[2];
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (const HabitatVertex& p : v) {
    // The rectangles built below carry weight 0 and this single depth, so a vertex that differs in
    // either could not be reproduced by them.
    if (p.weight != 0 || p.position[2] != z) return out;
    for (size_t c = 0; c < 2; ++c) {
      lo[c] = std::min(lo[c], p.position[c]);
      hi[c] = std::max(hi[c], p.position[c]);
    }
  }
  // This has to come before sheet_map and the area loop, which both index the vertices without a
  // check.
  for (uint32_t i : idx)
    if (i >= v.size()) return out;
  const std::optional<SheetMap> map = sheet_map(v, idx);
  // Rectangles in texture space must be rectangles on the sheet: u follows
  // x alone and v y alone, the same way at every vertex.
  if (!map || map->a[1] == 0 || map->b[2] == 0 || std::fabs(map->a[2]) > 1e-7f || std::fabs(map->b[1]) > 1e-7f)
    return out;
  for (const HabitatVertex& p : v)
    if (std::fabs(map->a[0] + map->a[1] * p.position[0] - p.uv[0]) > 1e-5f ||
        std::fabs(map->b[0] + map->b[2] * p.position[1] - p.uv[1]) > 1e-5f)
      return out;
  // The triangles must tile their bounds, once over and without holes.
  double area = 0, signed_area = 0;
  // Total area must equal the bounds, and the signed total must match it in size, so all triangles
  // wind one way. Two triangles over a 2 x 1 sheet sum to 2 and pass; the same sheet in both
  // windings sums to 4 with a signed total of 0 and is refused.
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    const HabitatVertex &p = v[idx[i]], &q = v[idx[i + 1]], &r = v[idx[i + 2]];
    const double a = 0.5 * ((double(q.position[0]) - p.position[0]) * (double(r.position[1]) - p.position[1]) -
                            (double(r.position[0]) - p.position[0]) * (double(q.position[1]) - p.position[1]));
    area += std::fabs(a);
    signed_area += a;
  }
  const double bounds = (double(hi[0]) - lo[0]) * (double(hi[1]) - lo[1]);
  if (bounds <= 0 || std::fabs(area - bounds) > 1e-4 * bounds || std::fabs(std::fabs(signed_area) - area) > 1e-6 * area)
    return out;

  const float width = float(t.width), height = float(t.height);
  // This is what sheet_level divides by the pixels per unit. Taking the denser axis leads to the
  // coarser level when the two differ.
  out.texels_per_unit = std::max(std::fabs(map->a[1]) * width, std::fabs(map->b[2]) * height);
  const float u_at[2] = {map->a[0] + map->a[1] * lo[0], map->a[0] + map->a[1] * hi[0]};
  const float v_at[2] = {map->b[0] + map->b[2] * lo[1], map->b[0] + map->b[2] * hi[1]};
  // A slope may be negative, so the ends are sorted to let cells count upward in u and v. The emit
  // step undoes this through the signed slopes.
  const float u0 = std::min(u_at[0], u_at[1]), u1 = std::max(u_at[0], u_at[1]);
  const float v0 = std::min(v_at[0], v_at[1]), v1 = std::max(v_at[0], v_at[1]);
  // Cells of 4 x 4 texels of level 0.
  constexpr float cell = 4;
  // Rounding up covers the remainder, and cell_u and cell_v cut the last cell at the edge. For u
  // from 0 to 1 on a texture 10 wide, 2.5 becomes 3 cells with borders at 0, 0.4, 0.8 and 1.
  const int across = std::max(1, int(std::ceil((u1 - u0) * width / cell)));
  const int down = std::max(1, int(std::ceil((v1 - v0) * height / cell)));
  auto cell_u = [&](int i) { return std::min(u1, u0 + float(i) * cell / width); };
  auto cell_v = [&](int j) { return std::min(v1, v0 + float(j) * cell / height); };
  const bool counter_clockwise = signed_area > 0;

  const ShowingTexels showing(t);
  // A list is added for every level, even when nothing shows there, because by_level is indexed by
  // level. All lists share out.vertices.
  for (int level = 0; level < showing.levels(); ++level) {
    std::vector<uint32_t>& list = out.lists.emplace_back();
    // Runs of showing cells along each row, merged with the same run of
    // the rows above into rectangles.
    struct Run {
      // Cells first up to but not including end, open since row top. A first of -1 marks a run
      // that the next row has taken over.
      int first, end, top;
    };
    std::vector<Run> open;
    // Inverts the sheet map to turn cell borders into positions, then appends four vertices and
    // two triangles. bottom is the row just past the rectangle.
    auto emit = [&](const Run& run, int bottom) {
      const float x[2] = {(cell_u(run.first) - map->a[0]) / map->a[1], (cell_u(run.end) - map->a[0]) / map->a[1]};
      const float y[2] = {(cell_v(run.top) - map->b[0]) / map->b[2], (cell_v(bottom) - map->b[0]) / map->b[2]};
      const uint32_t base = uint32_t(out.vertices.size());
      for (int corner = 0; corner < 4; ++corner) {
        HabitatVertex p;
        const int cx = corner == 1 || corner == 2 ? 1 : 0, cy = corner >= 2 ? 1 : 0;
        // Going through the map and back can round to just outside the sheet, so the positions are
        // held to its original bounds.
        p.position = {std::clamp(x[cx], lo[0], hi[0]), std::clamp(y[cy], lo[1], hi[1]), z};
        p.uv = {cell_u(cx ? run.end : run.first), cell_v(cy ? bottom : run.top)};
        out.vertices.push_back(p);
      }
      // Keep the sheet's own winding.
      const float turn = (x[1] - x[0]) * (y[1] - y[0]);
      // Corners 0, 1, 2 run counter-clockwise when x and y both rise or both fall with u and v. If
      // only one falls, turn is negative, and a counter-clockwise sheet needs the flipped order.
      const bool ccw = (turn > 0) == counter_clockwise;
      const uint32_t quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
      const uint32_t flipped[6] = {base, base + 2, base + 1, base, base + 3, base + 2};
      list.insert(list.end(), ccw ? quad : flipped, (ccw ? quad : flipped) + 6);
    };
    // The extra pass at j == down visits no cells. Its empty row matches nothing, so every
    // rectangle still open at the last row gets emitted.
    for (int j = 0; j <= down; ++j) {
      std::vector<Run> row;
      for (int i = 0; j < down && i < across; ++i) {
        bool shows = false;
        // Levels outside the chain are skipped here, because may_show answers true for them and
        // would make every cell of the first and last lists show.
        for (int read = level - 1; read <= level + 1 && !shows; ++read)
          shows = read >= 0 && read < showing.levels() &&
                  showing.may_show(read, cell_u(i), cell_v(j), cell_u(i + 1), cell_v(j + 1));
        if (!shows) continue;
        if (!row.empty() && row.back().end == i)
          ++row.back().end;
        else
          row.push_back({i, i + 1, j});
      }
      std::vector<Run> next;
      for (Run& run : row) {
        // Only a run with exactly the same span continues a rectangle; it inherits the top and the
        // old entry is marked as taken. Cells 2 to 5 showing in rows 3 and 4 alone thus give one
        // rectangle, emitted at j = 5 with top 3.
        const auto same = std::find_if(open.begin(), open.end(),
                                       [&](const Run& o) { return o.first == run.first && o.end == run.end; });
        if (same != open.end()) {
          run.top = same->top;
          same->first = -1;
        }
        next.push_back(run);
      }
      for (const Run& o : open)
        if (o.first >= 0) emit(o, j);
      open = std::move(next);
    }
  }
  return out;
}

// The level is log2 of the texels that fall on one pixel: 128 texels a unit over 32 pixels is 4,
// so level 2. Magnified sheets give a negative value and clamp to level 0, and a size of zero or
// less takes the last level.
int sheet_level(const HabitatModel& model, float unit_pixels) {
  if (model.by_level.empty()) return -1;
  const float lod = unit_pixels > 0 ? std::log2(model.texels_per_unit / unit_pixels) : 1e9f;
  return int(std::clamp(std::floor(lod), 0.0f, float(model.by_level.size() - 1)));
}

OnceATriangle without_second_windings(const uint32_t* indices, size_t count) {
  using Triangle = std::array<uint32_t, 3>;
  // Rotating the smallest index to the front makes the three spellings of one winding equal while
  // keeping the winding: {7, 2, 5} becomes {2, 5, 7}, and its reverse becomes {2, 7, 5}.
  auto canonical = [](Triangle t) {
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
  };
  // Each kept triangle's place, to mark it a sheet once its reverse turns up.
  std::map<Triangle, size_t> kept;
  std::vector<Triangle> order;
  std::vector<bool> sheet;
  for (size_t i = 0; i + 2 < count; i += 3) {
    const Triangle t{indices[i], indices[i + 1], indices[i + 2]};
    if (const auto reverse = kept.find(canonical({t[0], t[2], t[1]})); reverse != kept.end()) {
      sheet[reverse->second] = true;
      continue;
    }
    kept.emplace(canonical(t), order.size());
    order.push_back(t);
    sheet.push_back(false);
  }
  OnceATriangle out;
  // Two passes split the kept triangles, and the lone count is taken after the first. A, B,
  // reverse of A, C comes out as B, C, A with a lone count of 6.
  for (bool sheets : {false, true}) {
    for (size_t i = 0; i < order.size(); ++i)
      if (sheet[i] == sheets) out.indices.insert(out.indices.end(), order[i].begin(), order[i].end());
    if (!sheets) out.lone_index_count = uint32_t(out.indices.size());
  }
  return out;
}

namespace {

void append_indices(std::vector<uint8_t>& bytes, const uint32_t* indices, size_t count) {
  const auto* first = reinterpret_cast<const uint8_t*>(indices);
  bytes.insert(bytes.end(), first, first + count * 4);
}

void upload_sheet_levels(const std::vector<HabitatVertex>& vertices, const std::vector<uint32_t>& indices,
                         const DecodedTexture& t, HabitatModel& model) {
  SheetLevels sheet = still_sheet_levels(model.kind, vertices, indices, t);
  if (sheet.lists.empty()) return;
  std::vector<uint8_t> index_bytes;
  for (const std::vector<uint32_t>& list : sheet.lists) {
    // Ranges count indices, not bytes, and are taken before the list is appended, so each starts
    // where the previous one ended.
    model.by_level.push_back({uint32_t(index_bytes.size() / 4), uint32_t(list.size())});
    append_indices(index_bytes, list.data(), list.size());
  }
  // The graphics layer has no empty buffers: a sheet that shows nothing
  // at any level keeps one unused point.
  if (sheet.vertices.empty()) sheet.vertices.emplace_back();
  // Three zero indices all name vertex 0. The recorded ranges keep a count of 0, so no level's
  // range includes them.
  if (index_bytes.empty()) index_bytes.assign(12, 0);
  // The raw copy relies on HabitatVertex being exactly 24 bytes without padding, which the
  // static_assert in the header holds.
  std::vector<uint8_t> vertex_bytes(sheet.vertices.size() * biome_vertex_size);
  std::memcpy(vertex_bytes.data(), sheet.vertices.data(), vertex_bytes.size());
  make_immutable_buffer(vertex_bytes, false, "Biome mesh upload failed", model.by_level_vertex_buffer);
  make_immutable_buffer(index_bytes, true, "Biome mesh upload failed", model.by_level_index_buffer);
  model.texels_per_unit = sheet.texels_per_unit;
}

// Each model's coarse lists go into an index buffer of its own, finest
// first, and every list once more without its second windings into
// another, when any has them. full_lists holds each model's full list.
void upload_index_lists(const BiomeCoarseMeshes& coarse, const std::vector<std::vector<uint32_t>>& full_lists,
                        HabitatPack& pack) {
  // For each model one_sided[0] describes the full mesh and one_sided[i + 1] describes coarse[i],
  // so both must be filled in the same order.
  for (size_t m = 0; m < pack.models.size(); ++m) {
    HabitatModel& model = pack.models[m];
    std::vector<uint8_t> bytes, one_sided;
    bool second_windings = false;
    auto add_one_sided = [&](const uint32_t* indices, size_t count) {
      const OnceATriangle once = without_second_windings(indices, count);
      // A shorter result means that at least one reverse was left out. One such list is enough to
      // keep the one-sided buffer for the whole model.
      second_windings = second_windings || once.indices.size() < count;
      const uint32_t first = uint32_t(one_sided.size() / 4), lone = once.lone_index_count;
      model.one_sided.push_back({{first, lone}, {first + lone, uint32_t(once.indices.size()) - lone}});
      append_indices(one_sided, once.indices.data(), once.indices.size());
    };
    if (m < full_lists.size()) add_one_sided(full_lists[m].data(), full_lists[m].size());
    for (const BiomeCoarseEntry& e : coarse.entries) {
      if (e.model != m) continue;
      // The first index is rebased, since this buffer holds only this model's lists: an entry at
      // 900 in the pack starts at 0 if it is the model's first.
      model.coarse.push_back({e.unit_pixels, uint32_t(bytes.size() / 4), e.index_count});
      append_indices(bytes, coarse.indices.data() + e.first_index, e.index_count);
      add_one_sided(coarse.indices.data() + e.first_index, e.index_count);
    }
    if (!bytes.empty()) make_immutable_buffer(bytes, true, "Biome mesh upload failed", model.coarse_index_buffer);
    // Without second windings the copy would save nothing, so the ranges are dropped too. A filled
    // one_sided therefore implies that its buffer was made.
    if (second_windings && !one_sided.empty())
      make_immutable_buffer(one_sided, true, "Biome mesh upload failed", model.one_sided_index_buffer);
    else
      model.one_sided.clear();
  }
}

}  // namespace

// The sinks run for one model at a time and depend on their order: vertices adds the model, then
// indices and texture work on the last one. The CPU copies in vertices and full_lists outlive the
// decoded bytes because the sheet and one-sided lists are built later.
void load_habitat_pack(InputStream& in, int habitat_index, HabitatPack& pack) {
  std::vector<std::vector<uint32_t>> full_lists;
  std::vector<HabitatVertex> vertices;  // the model being read, until its texture
  BiomeSinks sinks;
  sinks.vertices = [&](BiomeModelData& data) {
    // The model joins the pack before any of its buffers exist, so whatever was made before a
    // failure can still be reached by release_habitat_pack.
    HabitatModel& model = pack.models.emplace_back();
    model.kind = data.kind;
    model.index_count = data.index_count;
    model.depth = data.depth;
    model.length = data.length;
    model.height = data.height;
    make_immutable_buffer(data.vertices, false, "Biome mesh upload failed", model.vertex_buffer);
    vertices.resize(data.vertices.size() / biome_vertex_size);
    if (!vertices.empty()) std::memcpy(vertices.data(), data.vertices.data(), vertices.size() * biome_vertex_size);
    data.vertices = {};
  };
  sinks.indices = [&](BiomeModelData& data) {
    // A model without triangles is valid and simply draws nothing; the
    // graphics layer has no empty buffers, so it gets none.
    if (!data.indices.empty())
      make_immutable_buffer(data.indices, true, "Biome mesh upload failed", pack.models.back().index_buffer);
    // An empty list is stored as well, which keeps positions in full_lists equal to positions in
    // pack.models.
    std::vector<uint32_t>& list = full_lists.emplace_back(data.indices.size() / 4);
    if (!list.empty()) std::memcpy(list.data(), data.indices.data(), list.size() * 4);
    data.indices = {};
  };
  sinks.texture = [&](BiomeModelData& data) {
    HabitatModel& model = pack.models.back();
    const DecodedTexture& t = data.texture;
    ImageUpload upload{t.width, t.height, t.mip_count, t.bc3 ? gpu::PixelFormat::BC3 : gpu::PixelFormat::RGBA8,
                       &t.bytes, "habitat texture"};
    if (!make_texture(upload, model.image, model.view)) fail("Biome image upload failed");
    model.opaque_texels = may_have_opaque_texel(t);
    model.whole_coverage = !t.bytes.empty() && lowest_alpha(t) >= 1.0f;
    // With whole coverage every cell would show and nothing could be trimmed. This must run before
    // the vertices and texture bytes are dropped below.
    if (!model.whole_coverage && !full_lists.empty()) upload_sheet_levels(vertices, full_lists.back(), t, model);
    vertices = {};
    data.texture.bytes = {};
  };
  // The coarse section follows the last model, so its lists can only be uploaded once reading has
  // finished. The roster and palette are likewise set only after a complete read.
  BiomePackInfo info = read_biome_pack(in, habitat_index, sinks);
  upload_index_lists(info.coarse, full_lists, pack);
  pack.version_2_or_later = info.version.version_2_or_later();
  pack.roster = std::move(info.roster);
  pack.palette = info.palette;
}

void load_habitat_pack(const std::filesystem::path& folder, int habitat_index, HabitatPack& pack) {
  InputStream in = InputStream::open_file(folder / biome_file_name(habitat_index));
  load_habitat_pack(in, habitat_index, pack);
}

// Objects with id 0 were never made, as after a load that stopped midway or for models without
// triangles or coarse lists, and are skipped. Clearing the fields afterwards leaves the pack
// empty, as load_habitat_pack requires.
void release_habitat_pack(HabitatPack& pack) {
  for (HabitatModel& m : pack.models) {
    if (m.view.id) gpu::destroy_view(m.view);
    if (m.image.id) gpu::destroy_image(m.image);
    if (m.vertex_buffer.id) gpu::destroy_buffer(m.vertex_buffer);
    if (m.index_buffer.id) gpu::destroy_buffer(m.index_buffer);
    if (m.coarse_index_buffer.id) gpu::destroy_buffer(m.coarse_index_buffer);
    if (m.one_sided_index_buffer.id) gpu::destroy_buffer(m.one_sided_index_buffer);
    if (m.by_level_vertex_buffer.id) gpu::destroy_buffer(m.by_level_vertex_buffer);
    if (m.by_level_index_buffer.id) gpu::destroy_buffer(m.by_level_index_buffer);
  }
  pack.models.clear();
  pack.roster.clear();
  pack.version_2_or_later = false;
  pack.palette = {};
}

}  // namespace tidemere

// Which model and body size a spawned fish gets, by its index modulo 12.
#pragma once

#include <array>
#include <cstdint>

namespace tidemere {

struct FishKind {
  int32_t mesh_kind;
  float size;
};

inline constexpr std::array<FishKind, 12> fish_kinds{{
    {1, 0.66f}, {30, 0.65f}, {31, 0.67f}, {32, 0.40f}, {33, 0.44f}, {34, 0.54f},
    {33, 0.30f}, {32, 0.32f}, {34, 0.39f}, {30, 0.48f}, {31, 0.48f}, {1, 0.49f},
}};

}  // namespace tidemere

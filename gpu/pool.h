// A fixed-capacity pool of records addressed by 32-bit ids, shared by the
// backends. An id carries the slot index (plus one, so 0 stays "none") in its
// low 16 bits and the slot's generation in the high 16 bits, so a handle kept
// after its resource was destroyed no longer finds anything, even when the
// slot is reused.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/gpu.h"

namespace gpu {

template <typename T>
class Pool {
 public:
  struct Slot {
    uint16_t generation = 0;
    bool used = false;
    ResourceState state = ResourceState::Initial;
    T item{};
  };

  static constexpr int max_capacity = 0xFFFF;

  void reset(int capacity) {
    if (capacity > max_capacity) capacity = max_capacity;
    slots_.assign(static_cast<size_t>(capacity), Slot{});
    free_.clear();
    for (int i = capacity - 1; i >= 0; --i) free_.push_back(static_cast<uint32_t>(i));
  }

  // A new slot in state Alloc, or 0 when the pool is full.
  uint32_t allocate() {
    if (free_.empty()) return 0;
    const uint32_t index = free_.back();
    free_.pop_back();
    Slot& slot = slots_[index];
    slot.generation = static_cast<uint16_t>(slot.generation + 1);
    if (slot.generation == 0) slot.generation = 1;
    slot.used = true;
    slot.state = ResourceState::Alloc;
    slot.item = T{};
    return (static_cast<uint32_t>(slot.generation) << 16) | (index + 1);
  }

  Slot* slot(uint32_t id) {
    const uint32_t index = (id & 0xFFFF);
    if (index == 0 || index > slots_.size()) return nullptr;
    Slot& slot = slots_[index - 1];
    if (!slot.used || slot.generation != (id >> 16)) return nullptr;
    return &slot;
  }

  // The record of a live, valid resource, or null.
  T* valid(uint32_t id) {
    Slot* s = slot(id);
    return s && s->state == ResourceState::Valid ? &s->item : nullptr;
  }

  ResourceState state(uint32_t id) {
    Slot* s = slot(id);
    return s ? s->state : ResourceState::Invalid;
  }

  void release(uint32_t id) {
    Slot* s = slot(id);
    if (!s) return;
    s->used = false;
    s->state = ResourceState::Initial;
    s->item = T{};
    free_.push_back((id & 0xFFFF) - 1);
  }

  // Visits every live record (for shutdown).
  template <typename F>
  void for_each(F&& visit) {
    for (Slot& s : slots_)
      if (s.used) visit(s.item);
  }

 private:
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

}  // namespace gpu

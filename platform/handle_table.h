// Owning slot table behind the kit's integer handles.
//
// A handle is (kind << 24 | generation << 16 | slot + 1) for a table with a
// kind, (generation << 16 | slot + 1) for one without, where the generation
// then takes the bits the kind would. Handles are always positive (never 0,
// -1 or -2), a handle of another kind never resolves, and a handle kept after
// its object went fails even once the slot is reused: the slot's generation
// has moved on. Not thread-safe: callers that share a table lock round it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace kit {

template <class T>
class HandleTable {
 public:
  // kind 0 (no kind) or 1..127.
  explicit HandleTable(int kind = 0)
      : kind_(kind), generationBits_(kind ? 8 : 14), maxGeneration_((1u << generationBits_) - 1) {}

  // The new object's handle; -1 when every slot is taken.
  int Add(std::unique_ptr<T> object) {
    std::size_t slot = firstFree_;
    while (slot < slots_.size() && slots_[slot].object) ++slot;
    if (slot == slots_.size()) {
      if (slots_.size() >= kMaxSlots) return -1;
      slots_.emplace_back();
    }
    firstFree_ = slot + 1;
    Slot& s = slots_[slot];
    s.generation = s.generation % maxGeneration_ + 1;
    s.object = std::move(object);
    const std::uint32_t handle = (static_cast<std::uint32_t>(kind_) << (16 + generationBits_)) |
                                 (s.generation << 16) | static_cast<std::uint32_t>(slot + 1);
    return static_cast<int>(handle);
  }

  // The object, or nullptr when the handle is not a live one of this table.
  T* Get(int handle) const {
    const std::ptrdiff_t slot = SlotOf(handle);
    return slot < 0 ? nullptr : slots_[slot].object.get();
  }

  // Takes the object out of the table (the caller decides when it dies);
  // nullptr when the handle is not live.
  std::unique_ptr<T> Take(int handle) {
    const std::ptrdiff_t slot = SlotOf(handle);
    if (slot < 0) return nullptr;
    firstFree_ = std::min(firstFree_, static_cast<std::size_t>(slot));
    return std::move(slots_[slot].object);
  }

  bool Remove(int handle) { return Take(handle) != nullptr; }

  // Releases every object, last slot first. Generations stay, so handles
  // from before still fail.
  void Clear() {
    for (std::size_t i = slots_.size(); i-- > 0;) {
      std::unique_ptr<T> gone = std::move(slots_[i].object);
    }
    firstFree_ = 0;
  }

  // Calls f(T&) for every live object in slot order.
  template <class F>
  void ForEach(F&& f) {
    for (Slot& s : slots_)
      if (s.object) f(*s.object);
  }

 private:
  static constexpr std::size_t kMaxSlots = 0xFFFF;

  struct Slot {
    std::unique_ptr<T> object;
    std::uint32_t generation = 0;
  };

  // The live slot a handle names, or -1.
  std::ptrdiff_t SlotOf(int handle) const {
    if (handle <= 0) return -1;
    const auto h = static_cast<std::uint32_t>(handle);
    if ((h >> (16 + generationBits_)) != static_cast<std::uint32_t>(kind_)) return -1;
    const std::uint32_t index = h & 0xFFFFu;
    if (index == 0 || index > slots_.size()) return -1;
    const Slot& s = slots_[index - 1];
    if (!s.object || s.generation != ((h >> 16) & maxGeneration_)) return -1;
    return static_cast<std::ptrdiff_t>(index - 1);
  }

  int kind_;
  int generationBits_;
  std::uint32_t maxGeneration_;
  std::vector<Slot> slots_;
  std::size_t firstFree_ = 0;  // no free slot below this one
};

}  // namespace kit

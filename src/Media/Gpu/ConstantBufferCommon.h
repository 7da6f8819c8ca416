#pragma once
// One uniform buffer used as a constant buffer (b# register = uniform buffer binding #).
#include <cstddef>
#include <cstdint>

namespace Media {

struct ConstantBufferCommon {
  std::uint32_t buffer = 0;
  std::size_t size = 0;
  ConstantBufferCommon() = default;
  ~ConstantBufferCommon();
  ConstantBufferCommon(const ConstantBufferCommon&) = delete;
  ConstantBufferCommon& operator=(const ConstantBufferCommon&) = delete;

  static void create(ConstantBufferCommon& holder, const void* data, std::size_t bytes);
  // Whole-buffer update.
  void update(const void* data);
  void bind(std::uint32_t slot) const;
  void release();
};

} // namespace Media

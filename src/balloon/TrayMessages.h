#pragma once

#include <cstdint>

namespace tipball {

constexpr std::uint32_t kNimAdd = 0;     // NIM_ADD
constexpr std::uint32_t kNimDelete = 2;  // NIM_DELETE

}  // namespace tipball

#pragma once

#include <cstdint>

namespace tipball {

constexpr std::uint32_t kStartWaitLimit = 2600;  // ms a new copy waits for older ones
constexpr std::uint32_t kStartWaitPoll = 60;     // ms between its censuses
constexpr std::uint32_t kHoldPass = 30;          // ms slept in each pass of a balloon's hold
constexpr int kGiveWayCount = 2;                 // a census this high means another copy runs

}  // namespace tipball

// A seeded source of 32-bit values for tests that make many cases: the same sequence on every
// machine, handed out in the width that offsets and counts of the formats have.
#pragma once

#include <cstdint>
#include <random>

namespace zda::test {

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  std::uint32_t operator()() { return static_cast<std::uint32_t>(engine_()); }

 private:
  std::mt19937 engine_;
};

}  // namespace zda::test

#pragma once
// Eight doubles as one value (GCC and Clang vector extension) for the
// engine's element-wise loops: the compiler's own packing of them comes and
// goes with the surrounding code, these always run packed. Every lane does
// the scalar expression's operations in the same order, so the results are
// the scalar ones to the bit. A scalar operand stands for eight copies.
#include <cstring>

namespace korvel {

using Block = double __attribute__((vector_size(64)));
inline constexpr long kBlockLanes = 8;
inline constexpr Block kBlockSteps = {0, 1, 2, 3, 4, 5, 6, 7};

inline Block LoadBlock(const double* p) {
  Block b;
  std::memcpy(&b, p, sizeof b);
  return b;
}

inline void StoreBlock(double* p, const Block& b) { std::memcpy(p, &b, sizeof b); }

}  // namespace korvel

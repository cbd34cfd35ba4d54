#include "grid/foundation/extent_sums.h"

#include <algorithm>

namespace grid {

void TExtentSums::Build(const std::vector<std::int32_t>& Array, int Default) {
  FCount = Array.empty() ? 0 : Array[0];
  FDefault = Default;
  FTree.assign(static_cast<std::size_t>(FCount) + 1, 0);
  for (int i = 1; i <= FCount; ++i) {
    FTree[i] += std::int64_t{Array[i]} - Default;
    const int up = i + (i & -i);
    if (up <= FCount) FTree[up] += FTree[i];
  }
  FValid = true;
}

std::int64_t TExtentSums::Excess(const std::vector<std::int32_t>& Array, int Default, int N) {
  if (Array.empty() || N <= 0) return 0;
  if (!FValid || FDefault != Default || FCount != Array[0]) Build(Array, Default);
  std::int64_t s = 0;
  for (int i = std::min(N, FCount); i > 0; i -= i & -i) s += FTree[i];
  return s;
}

void TExtentSums::Adjust(int Index, std::int64_t Delta) {
  if (!FValid || Index < 0 || Index >= FCount) return;
  for (int i = Index + 1; i <= FCount; i += i & -i) FTree[i] += Delta;
}

}  // namespace grid

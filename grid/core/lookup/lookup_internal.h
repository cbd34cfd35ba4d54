// Helpers shared by the source files of this library and by no one else:
// its public headers never include this one.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ui/ui.h"

namespace grid::lookup_detail {

ui::String JoinWithSemicolons(const std::vector<ui::String>& Parts);

// Tick of the last search character typed into any lookup grid: a pause of
// more than two seconds in any of them starts a new search text.
std::uint32_t& LastSearchTick();

// Sets a flag for the length of a scope and clears it again, also when the scope is left by an exception.
// A flag of a grid whose handlers run inside the scope names the grid: a
// grid they freed is not written to.
class FlagScope {
 public:
  explicit FlagScope(bool& Flag, ui::TLifeMark Owner = {}) : FFlag(Flag), FOwner(std::move(Owner)) {
    FFlag = true;
  }
  ~FlagScope() {
    if (!FOwner || *FOwner) FFlag = false;
  }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& FFlag;
  ui::TLifeMark FOwner;
};

}  // namespace grid::lookup_detail

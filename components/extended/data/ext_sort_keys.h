// The values of one sort key, read out of the records once so that a sort
// or a search compares them without touching a record or a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/data/fields.h"

namespace ext {

// How a sort reads a field's values: integers (and dates, times, booleans)
// as 64-bit, floats as doubles, packed decimals as they are, texts folded,
// GUIDs; kNone for a type no sort reads.
enum class TSortKind { kInt, kFloat, kBcd, kText, kGuid, kNone };

// One key's values by index (a sort's by record, the sorted key's by order
// block): a flag for each (clear: no value) and the table of the key's kind.
// Texts are kept by each user in the shape its comparisons want.
struct TSortKeys {
  using enum TSortKind;
  TSortKind kind = kNone;
  std::vector<std::uint8_t> has;
  std::vector<std::int64_t> ints;
  std::vector<double> floats;
  std::vector<db::TBcd> bcds;

  // N flags and N values in the kind's table. Resizing to the same length
  // writes nothing: what a table held stays until it is written again.
  void Resize(std::size_t N) {
    has.resize(N);
    switch (kind) {
      case kInt:
        ints.resize(N);
        break;
      case kFloat:
        floats.resize(N);
        break;
      case kBcd:
        bcds.resize(N);
        break;
      case kText:
      case kGuid:
      case kNone:
        break;
    }
  }
};

}  // namespace ext

// What the source files of the memory table share and no other code uses:
// the record layout's helpers and the scratch buffers of a scan.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/runtime/codepage.h"
#include "components/extended/data/ext_memory_data.h"

namespace ext::detail {

using namespace db;

inline constexpr std::int32_t kNoID = INT32_MIN;

inline std::int32_t ReadID(const std::uint8_t* p) {
  std::int32_t id;
  std::memcpy(&id, p, 4);
  return id;
}

// Bytes of a field value in its slot (without the flag byte); -1 for types
// without a slot (blobs, unsupported). Variants live out of line.
// Sizes are counted wide and capped: a size near the integer limit must not
// wrap round to a small or negative count (a slot too small, or none).
inline constexpr std::int64_t kLargestValue = INT32_MAX / 2;
inline int CappedBytes(std::int64_t Bytes) { return static_cast<int>(std::min(Bytes, kLargestValue + 1)); }

inline int TableValueBytes(TFieldType Type, int n) {
  switch (Type) {
    case ftString:
    case ftFixedChar:
      return CappedBytes(std::int64_t(n) + 1);
    case ftWideString:
      return CappedBytes(2 * std::int64_t(n) + 2);
    case ftSmallint:
    case ftWord:
    case ftBoolean:
      return 2;
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc:
      return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftLargeint:
      return 8;
    case ftBCD:
    case ftFMTBcd:
      return 34;
    case ftVarBytes:
      return CappedBytes(std::int64_t(n) + 2);
    case ftVariant:
      return 0;
    case ftGuid:
      return 39;
    case ftADT:
      return 0;
    case ftBytes:
    case ftTimeStamp:
    case ftFixedWideChar:
    case ftOraTimeStamp:
    case ftLongWord:
    case ftShortint:
    case ftByte:
    case ftExtended:
      return CappedBytes(n);
    default:
      return -1;
  }
}

// The text of a slot, up to its terminating zero or Bytes.
inline String SlotText(const std::uint8_t* Value, TFieldType Type, int Bytes) {
  if (Type == ftWideString) {
    std::size_t chars = 0, limit = static_cast<std::size_t>(Bytes / 2);
    while (chars < limit && (Value[2 * chars] | Value[2 * chars + 1]) != 0) ++chars;
    String s(chars, u'\0');
    std::memcpy(s.data(), Value, chars * 2);
    return s;
  }
  std::size_t len = ::strnlen(reinterpret_cast<const char*>(Value), static_cast<std::size_t>(Bytes));
  return rtl::AnsiToString(std::string_view(reinterpret_cast<const char*>(Value), len));
}

template <class T>
inline int Sign3(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

template <class T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

inline std::int64_t IntOf(const std::uint8_t* v, TFieldType t) {
  switch (t) {
    case ftSmallint:
      return Load<std::int16_t>(v);
    case ftWord:
      return Load<std::uint16_t>(v);
    case ftBoolean:
      return Load<std::int16_t>(v) != 0;
    case ftLargeint:
      return Load<std::int64_t>(v);
    default:
      return Load<std::int32_t>(v);
  }
}

}  // namespace ext::detail

namespace ext {

class TExtMemoryData::TScratchBuffer {
 public:
  explicit TScratchBuffer(TExtMemoryData& Data) : data_(Data), buffer_(Data.TakeScratchBuffer()) {}
  ~TScratchBuffer() { --data_.scansRunning_; }
  TScratchBuffer(const TScratchBuffer&) = delete;
  TScratchBuffer& operator=(const TScratchBuffer&) = delete;
  db::TRecordBuffer Get() const { return buffer_; }

 private:
  TExtMemoryData& data_;
  db::TRecordBuffer buffer_;
};

}  // namespace ext

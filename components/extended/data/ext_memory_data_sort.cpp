// The memory table's sorting and the sorted key that lets a locate search
// the storage order instead of scanning it.
#include "components/extended/data/ext_memory_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <typeinfo>
#include <utility>

#include "platform/classes/scoped_change.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/convert.h"
#include "components/extended/data/ext_db_utils.h"
#include "components/extended/data/ext_memory_data_internal.h"

namespace ext {

using namespace db;
using namespace detail;

// ---------------------------------------------------------------- the sorted key

namespace {

// The kind a sort reads a field of type t as.
TSortKind KindOf(TFieldType t) {
  switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc:
    case ftWord:
    case ftBoolean:
    case ftLargeint:
      return TSortKind::kInt;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
      return TSortKind::kFloat;
    case ftBCD:
    case ftFMTBcd:
      return TSortKind::kBcd;
    case ftString:
    case ftFixedChar:
    case ftWideString:
      return TSortKind::kText;
    case ftGuid:
      return TSortKind::kGuid;
    default:
      return TSortKind::kNone;
  }
}

// A value of the sort field in the terms of its order: integers and floats
// as they are, texts folded (no value reads as the empty text).
struct SortedValue {
  using Kind = TSortKind;
  using enum TSortKind;
  Kind kind = kInt;
  bool has = false;
  std::int64_t i = 0;
  double f = 0;
  String text;
};

// The types whose sorted key a lookup may search: for these a key compares
// as the record-by-record test compares it.
bool SortedKindOf(TFieldType t, SortedValue::Kind& Kind) {
  switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftString:
    case ftWideString:
      Kind = KindOf(t);
      return true;
    default:
      return false;
  }
}

String Folded(String s) {
  for (char16_t& c : s) c = rtl::LowCaseChar(c);
  return s;
}

int CompareSorted(const SortedValue& a, const SortedValue& b, std::size_t TextLimit) {
  if (a.kind == SortedValue::kText) {
    std::u16string_view x(a.text), y(b.text);
    if (x.size() > TextLimit) x = x.substr(0, TextLimit);
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (!a.has || !b.has) return a.has ? 1 : (b.has ? -1 : 0);
  return a.kind == SortedValue::kInt ? Sign3(a.i, b.i) : Sign3(a.f, b.f);
}

}  // namespace

static SortedValue SortedValueOf(const std::uint8_t* Slot, TFieldType Type, int Bytes,
                                 SortedValue::Kind Kind) {
  SortedValue v;
  v.kind = Kind;
  v.has = Slot[0] != 0;
  if (!v.has) return v;
  switch (Kind) {
    case SortedValue::kInt:
      v.i = IntOf(Slot + 1, Type);
      break;
    case SortedValue::kFloat:
      v.f = Load<double>(Slot + 1);
      break;
    case SortedValue::kText:
      v.text = Folded(SlotText(Slot + 1, Type, Bytes));
      break;
    default:
      break;
  }
  return v;
}

int TExtMemoryData::CompareSortedKeyAt(int A, int B) const {
  SortedValue::Kind kind = SortedValue::kInt;
  SortedKindOf(sortedField_->DataType(), kind);
  const std::size_t def = static_cast<std::size_t>(sortedField_->FieldNo() - 1);
  const int ofs = offsets_[def];
  const TFieldType t = defTypes_[def];
  const int bytes = TableValueBytes(t, sortedField_->Size());
  SortedValue a = SortedValueOf(DataOf(order_.At(A)) + ofs, t, bytes, kind);
  SortedValue b = SortedValueOf(DataOf(order_.At(B)) + ofs, t, bytes, kind);
  return CompareSorted(a, b, SIZE_MAX);
}

void TExtMemoryData::SetSortedField(TField* Field) {
  sortedField_ = Field;
  blockKeys_ = TBlockKeys();
  order_.ForgetFirsts();
}

void TExtMemoryData::CheckSortedAround(int Pos) {
  if (!sortedField_) return;
  const int n = RecordCount();
  const int sign = descendingSort_ ? -1 : 1;
  if ((Pos > 0 && sign * CompareSortedKeyAt(Pos - 1, Pos) > 0) ||
      (Pos + 1 < n && sign * CompareSortedKeyAt(Pos, Pos + 1) > 0))
    SetSortedField(nullptr);
}

bool TExtMemoryData::SortedKeyRange(const std::vector<TField*>& Fields, const Variant& KeyValues,
                                    TLocateOptions Options, bool ForLookup, int& From, int& To) {
  if (!sortedField_) return false;
  auto at = std::find(Fields.begin(), Fields.end(), sortedField_);
  if (at == Fields.end()) return false;
  Variant key;
  if (Fields.size() == 1) {
    key = KeyValues;
  } else {
    if (!KeyValues.IsArray()) return false;
    const int index = KeyValues.LowBound() + static_cast<int>(at - Fields.begin());
    if (index > KeyValues.HighBound()) return false;
    key = KeyValues[index];
  }
  SortedValue::Kind kind;
  const TFieldType t = sortedField_->DataType();
  if (!SortedKindOf(t, kind) || key.IsNull() || key.IsEmpty() || key.IsArray()) return false;
  // The key must mean exactly what the record-by-record test makes of it.
  SortedValue probe;
  probe.kind = kind;
  probe.has = true;
  std::size_t limit = SIZE_MAX;
  const rtl::TVarType vt = key.VarType();
  const bool integral = vt == rtl::varSmallint || vt == rtl::varInteger || vt == rtl::varInt64;
  switch (kind) {
    case SortedValue::kInt:
      if (integral) {
        probe.i = key.AsInt64();
      } else if (vt == rtl::varDouble) {
        const double d = key.AsDouble();
        if (!(d >= -9.2e18 && d <= 9.2e18) || d != static_cast<double>(static_cast<std::int64_t>(d)))
          return false;
        probe.i = static_cast<std::int64_t>(d);
      } else {
        return false;
      }
      break;
    case SortedValue::kFloat:
      if (!integral && vt != rtl::varDouble) return false;
      probe.f = key.AsDouble();
      if (std::isnan(probe.f)) {
        // Equal to nothing: no record can match.
        From = To = 0;
        return true;
      }
      break;
    case SortedValue::kText:
      if (ForLookup && t == ftWideString && !key.IsText()) return false;
      probe.text = Folded(rtl::VarToStr(key));
      if (!ForLookup && (Options & loPartialKey)) limit = probe.text.size();
      break;
    default:
      return false;
  }
  const std::size_t def = static_cast<std::size_t>(sortedField_->FieldNo() - 1);
  const int ofs = offsets_[def];
  if (ofs < 0) return false;
  const int bytes = TableValueBytes(defTypes_[def], sortedField_->Size());
  const int sign = descendingSort_ ? -1 : 1;
  // Sign of a record against the key, in storage-order terms.
  auto order = [&](std::uint32_t No) {
    SortedValue v = SortedValueOf(DataOf(No) + ofs, defTypes_[def], bytes, kind);
    return sign * CompareSorted(v, probe, limit);
  };
  // The blocks are searched by their keys, read again where the order
  // cannot vouch for them.
  TBlockKeys& keys = blockKeys_;
  const std::size_t ids = order_.BlockIds();
  if (keys.has.size() < ids) {
    keys.kind = kind;
    keys.Resize(ids);
    if (kind == TSortKind::kText) keys.texts.resize(ids);
  }
  auto blockBefore = [&](std::uint32_t Id, std::uint32_t Stale) {
    if (Stale != TExtRecordOrder::kKeyKnown) {
      SortedValue v = SortedValueOf(DataOf(Stale) + ofs, defTypes_[def], bytes, kind);
      keys.has[Id] = v.has;
      switch (kind) {
        case SortedValue::kInt:
          keys.ints[Id] = v.i;
          break;
        case SortedValue::kFloat:
          keys.floats[Id] = v.f;
          break;
        case SortedValue::kText:
          keys.texts[Id] = std::move(v.text);
          break;
        default:
          break;
      }
    }
    int c;
    switch (kind) {
      case SortedValue::kText: {
        std::u16string_view x(keys.texts[Id]);
        if (x.size() > limit) x = x.substr(0, limit);
        c = x.compare(probe.text);
        break;
      }
      case SortedValue::kInt:
        c = keys.has[Id] ? Sign3(keys.ints[Id], probe.i) : -1;
        break;
      default:
        c = keys.has[Id] ? Sign3(keys.floats[Id], probe.f) : -1;
        break;
    }
    return sign * c < 0;
  };
  // Within a block searched again: its every 32nd key, in one short array,
  // leaves five records to read instead of ten.
  constexpr std::size_t kFenceStep = 32;
  auto inBlock = [&](std::uint32_t Id, const std::vector<std::uint32_t>& Nos, bool Known, std::size_t& A,
                     std::size_t& B) {
    if (kind == SortedValue::kText) return;
    if (keys.fences.size() < ids) keys.fences.resize(ids);
    std::vector<TBlockKeys::TFence>& fences = keys.fences[Id];
    if (!Known) {
      fences.clear();
      for (std::size_t k = 0; k < Nos.size(); k += kFenceStep) {
        const SortedValue v = SortedValueOf(DataOf(Nos[k]) + ofs, defTypes_[def], bytes, kind);
        fences.push_back({v.has, v.i, v.f});
      }
    }
    // Fence 0 is the block's first record, which comes before.
    std::size_t lo = 1, hi = fences.size();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      const TBlockKeys::TFence& x = fences[mid];
      const int c = !x.has ? -1 : (kind == SortedValue::kInt ? Sign3(x.i, probe.i) : Sign3(x.f, probe.f));
      if (sign * c < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    A = std::max(A, (lo - 1) * kFenceStep + 1);
    if (lo < fences.size()) B = std::min(B, lo * kFenceStep);
  };
  From = order_.PartitionPoint(
      blockBefore, [&](std::uint32_t No) { return order(No) < 0; }, inBlock);
  // The equal records follow From, usually few: gallop over them from there
  // rather than search the whole order again (each step of a search across
  // a large table reads a record the cache does not hold).
  const int n = order_.Size();
  int lo = From, hi = From, step = 1;
  while (hi < n && order(order_.At(hi)) <= 0) {
    lo = hi + 1;
    hi = std::min(n, hi + step);
    step *= 2;
  }
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (order(order_.At(mid)) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  To = lo;
  return true;
}

// ---------------------------------------------------------------- sorting

bool TExtMemoryData::InIndexList(TField* Field) const {
  return std::find(indexList_.begin(), indexList_.end(), Field) != indexList_.end();
}

void TExtMemoryData::BuildSortFieldList(const String& Names) {
  indexList_.clear();
  std::size_t pos = 0;
  while (pos < Names.size()) {
    String name = NextFieldName(Names, pos);
    if (name.empty()) continue;
    TField* f = FieldByName(name);
    TFieldType t = f->DataType();
    if (TableValueBytes(t, f->Size()) < 0 || t == ftADT) {
      indexList_.clear();
      DatabaseError(rtl::Format(u"Type mismatch for field '%s', expecting: %s actual: %s",
                                {f->DisplayName(), String(u"a sortable type"), String(FieldTypeName(t))}));
    }
    indexList_.push_back(f);
  }
}

void TExtMemoryData::SortOnFields(const String& FieldNames, bool CaseInsensitive, bool Descending) {
  CheckNotReadingRecord();
  if (IsEditMode(State())) Post();
  String names = FieldNames.empty() ? keyFieldNames_ : FieldNames;
  if (names.empty()) return;
  caseInsensitiveSort_ = CaseInsensitive;
  descendingSort_ = Descending;
  BuildSortFieldList(names);
  try {
    SortStoredRecords();
  } catch (...) {
    DropSortFieldList();
    throw;
  }
  SortedValue::Kind kind;
  TField* first = indexList_.empty() ? nullptr : indexList_[0];
  SetSortedField(first && first->FieldKind() == fkData && SortedKindOf(first->DataType(), kind) ? first
                                                                                                : nullptr);
}

namespace {

// One sort field's values for every record, read once before sorting so
// the comparisons touch neither records nor fields: integers (and dates,
// times, booleans) as 64-bit, floats as doubles, texts decoded (and folded
// for a case-insensitive order), packed decimals as they are.
struct SortColumn : TSortKeys {
  bool calculated = false;  // then a missing value compares equal to anything
  // Every record's folded text one after another (record i's from start[i]
  // to start[i + 1]), the unfolded ones beside them where the order looks
  // at case: no allocation per record, and neighbours in memory.
  std::vector<char16_t> folded, texts;
  std::vector<std::size_t> start;
  // The first folded characters, packed so that integer order is text
  // order: sixteen when every character of the column fits a byte, else
  // eight. Most comparisons end here without touching the texts.
  std::vector<std::array<std::uint64_t, 2>> prefix;

  // Every folded character so far is below 0x100, so the prefixes made
  // as the texts arrive (sixteen characters) hold.
  bool narrow = true;

  // Readies the column for the next sort, keeping what it has allocated.
  // The value columns keep their old contents too (resizing them to the
  // same length writes nothing): every flag is written again, and a value
  // is read only where its flag is set, so it is always this sort's.
  void Reset(TSortKind K) {
    kind = K;
    calculated = false;
    narrow = true;
    folded.clear();
    texts.clear();
    start.clear();
    prefix.clear();
  }
  std::u16string_view Folded(std::size_t i) const {
    return {folded.data() + start[i], start[i + 1] - start[i]};
  }
  std::u16string_view Text(std::size_t i) const { return {texts.data() + start[i], start[i + 1] - start[i]}; }
  void AddEmpty() {
    start.push_back(folded.size());
    prefix.push_back({0, 0});
  }
  void AddText(std::u16string_view Raw, bool KeepRaw, bool Upper) {
    if (KeepRaw) texts.insert(texts.end(), Raw.begin(), Raw.end());
    const std::size_t from = folded.size();
    for (char16_t ch : Raw) {
      const char16_t f = Upper ? rtl::UpCaseChar(ch) : rtl::LowCaseChar(ch);
      narrow = narrow && f < 0x100;
      folded.push_back(f);
    }
    start.push_back(folded.size());
    prefix.push_back(NarrowPrefix(folded.data() + from, folded.size() - from));
  }
  // A narrow text stored as plain ASCII, lower-cased in place: the same
  // characters the code page and LowCaseChar give, without a call per
  // character. False (and nothing added) when a byte is not ASCII.
  bool AddAscii(const std::uint8_t* Value, std::size_t Bytes, bool KeepRaw) {
    const std::size_t len = ::strnlen(reinterpret_cast<const char*>(Value), Bytes);
    std::uint8_t any = 0;
    for (std::size_t k = 0; k < len; ++k) any |= Value[k];
    if (any >= 0x80) return false;
    const std::size_t from = folded.size();
    folded.resize(from + len);
    char16_t* f = folded.data() + from;
    for (std::size_t k = 0; k < len; ++k) {
      const std::uint8_t ch = Value[k];
      f[k] = static_cast<char16_t>(static_cast<unsigned>(ch - 'A') < 26u ? ch + 32 : ch);
    }
    if (KeepRaw) {
      const std::size_t raw = texts.size();
      texts.resize(raw + len);
      std::copy(Value, Value + len, texts.begin() + static_cast<std::ptrdiff_t>(raw));
    }
    start.push_back(folded.size());
    prefix.push_back(NarrowPrefix(f, len));
    return true;
  }
  static std::array<std::uint64_t, 2> NarrowPrefix(const char16_t* F, std::size_t Len) {
    std::array<std::uint64_t, 2> p{0, 0};
    const std::size_t k = std::min<std::size_t>(Len, 16);
    for (std::size_t j = 0; j < k; ++j) p[j / 8] |= std::uint64_t(F[j] & 0xFF) << ((7 - j % 8) * 8);
    return p;
  }
  // Once a character above 0xFF turned up, the prefixes hold eight
  // characters of sixteen bits instead.
  void FinishPrefixes() {
    if (narrow) return;
    const std::size_t n = start.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
      std::u16string_view f = Folded(i);
      std::array<std::uint64_t, 2> p{0, 0};
      for (std::size_t k = 0; k < 8 && k < f.size(); ++k)
        p[k / 4] |= std::uint64_t(f[k]) << ((3 - k % 4) * 16);
      prefix[i] = p;
    }
  }
};

struct SortPlan {
  std::vector<SortColumn> columns;
  std::vector<std::int32_t> ids;
  bool caseInsensitive = false, descending = false;

  // Same order as comparing the records field by field: a value sorts
  // after no value, ties fall to creation order, descending reverses all.
  int Compare(std::size_t a, std::size_t b) const {
    for (const SortColumn& c : columns) {
      int r = 0;
      if (!c.has[a] || !c.has[b]) {
        r = c.calculated ? 0 : (c.has[a] ? 1 : (c.has[b] ? -1 : 0));
      } else {
        switch (c.kind) {
          case SortColumn::kInt:
            r = Sign3(c.ints[a], c.ints[b]);
            break;
          case SortColumn::kFloat:
            r = Sign3(c.floats[a], c.floats[b]);
            break;
          case SortColumn::kBcd:
            r = BcdCompare(c.bcds[a], c.bcds[b]);
            break;
          case SortColumn::kGuid:
          case SortColumn::kText:
            // Folded texts in code-unit order are exactly the locale order
            // of the user interface; case decides only between equals.
            if (c.prefix[a] != c.prefix[b]) {
              r = c.prefix[a] < c.prefix[b] ? -1 : 1;
              break;
            }
            r = c.Folded(a).compare(c.Folded(b));
            if (c.kind == SortColumn::kGuid) break;
            if (r == 0 && !caseInsensitive) r = rtl::AnsiCompareStr(c.Text(a), c.Text(b));
            break;
          case SortColumn::kNone:
            break;
        }
        r = r < 0 ? -1 : (r > 0 ? 1 : 0);
      }
      if (r != 0) return descending ? -r : r;
    }
    int r = Sign3(ids[a], ids[b]);
    return descending ? -r : r;
  }
};

// Sorts positions by 64-bit keys, least significant byte first, skipping
// the bytes every key shares.
struct KeyedPos {
  std::uint64_t key;
  std::uint32_t pos;
};

void RadixSort(std::vector<KeyedPos>& Items) {
  const std::size_t n = Items.size();
  if (n < 2) return;
  std::vector<std::array<std::uint32_t, 256>> counts(8);
  for (auto& c : counts) c.fill(0);
  for (const KeyedPos& e : Items)
    for (int b = 0; b < 8; ++b) ++counts[static_cast<std::size_t>(b)][(e.key >> (8 * b)) & 0xFF];
  std::vector<KeyedPos> spare(n);
  for (int b = 0; b < 8; ++b) {
    std::array<std::uint32_t, 256>& c = counts[static_cast<std::size_t>(b)];
    if (c[(Items[0].key >> (8 * b)) & 0xFF] == n) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& k : c) {
      const std::uint32_t here = k;
      k = sum;
      sum += here;
    }
    for (const KeyedPos& e : Items) spare[c[(e.key >> (8 * b)) & 0xFF]++] = e;
    Items.swap(spare);
  }
}

// Sorts 64-bit keys in passes of 11 bits, least significant first.
void RadixSort11(std::vector<std::uint64_t>& Keys, int Bits) {
  std::vector<std::uint64_t> spare(Keys.size());
  std::vector<std::uint32_t> count(2048);
  for (int shift = 0; shift < Bits; shift += 11) {
    std::fill(count.begin(), count.end(), 0);
    for (std::uint64_t k : Keys) ++count[(k >> shift) & 2047];
    if (count[(Keys[0] >> shift) & 2047] == Keys.size()) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& c : count) {
      const std::uint32_t here = c;
      c = sum;
      sum += here;
    }
    for (std::uint64_t k : Keys) spare[count[(k >> shift) & 2047]++] = k;
    Keys.swap(spare);
  }
}

// The same order from keys of 8 bytes instead of 16, where value and ID
// offset fit 64 bits together: the position comes back through the ID,
// which no two records share. Fewer, smaller passes than the general keys.
bool RadixSortPacked(const SortPlan& Plan, std::vector<std::uint32_t>& Order, std::int64_t Lo,
                     std::int64_t Hi) {
  const SortColumn& c = Plan.columns[0];
  const std::size_t n = Order.size();
  std::int32_t idLo = INT32_MAX, idHi = INT32_MIN;
  for (std::int32_t id : Plan.ids) {
    idLo = std::min(idLo, id);
    idHi = std::max(idHi, id);
  }
  const std::uint64_t idSpan = static_cast<std::uint64_t>(std::int64_t(idHi) - idLo) + 1;
  // A few times the records at most, or the table back from IDs costs more
  // than the passes save.
  if (idSpan > 4 * n + 1024) return false;
  const int idBits = 64 - __builtin_clzll(idSpan);
  // One more value than the span: no value sorts below every value.
  const std::uint64_t valueSpan =
      Lo <= Hi ? static_cast<std::uint64_t>(Hi) - static_cast<std::uint64_t>(Lo) + 2 : 1;
  const int valueBits = 64 - __builtin_clzll(valueSpan);
  if (idBits + valueBits > 64) return false;
  std::vector<std::uint32_t> posOfId(idSpan);
  std::vector<std::uint64_t> keys(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t id = static_cast<std::uint64_t>(std::int64_t(Plan.ids[i]) - idLo);
    posOfId[id] = static_cast<std::uint32_t>(i);
    const std::uint64_t value =
        c.has[i] ? static_cast<std::uint64_t>(c.ints[i]) - static_cast<std::uint64_t>(Lo) + 1 : 0;
    std::uint64_t key = (value << idBits) | id;
    // Descending reverses values and ties alike.
    if (Plan.descending)
      key = ~key &
            (idBits + valueBits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << (idBits + valueBits)) - 1);
    keys[i] = key;
  }
  RadixSort11(keys, idBits + valueBits);
  const std::uint64_t idMask = (std::uint64_t(1) << idBits) - 1;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t key = keys[i];
    if (Plan.descending) key = ~key;
    Order[i] = posOfId[key & idMask];
  }
  return true;
}

// One stored integer field whose values span less than 2^32: value and ID
// packed into one key, so the order (ties by creation, no value first,
// descending reversing all) comes from a radix sort.
bool RadixSortByOneInteger(const SortPlan& Plan, std::vector<std::uint32_t>& Order) {
  const SortColumn& c = Plan.columns[0];
  const std::size_t n = Order.size();
  std::int64_t lo = INT64_MAX, hi = INT64_MIN;
  for (std::size_t i = 0; i < n; ++i)
    if (c.has[i]) {
      lo = std::min(lo, c.ints[i]);
      hi = std::max(hi, c.ints[i]);
    }
  if (lo <= hi && static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) > UINT32_MAX) return false;
  if (RadixSortPacked(Plan, Order, lo, hi)) return true;
  std::vector<KeyedPos> with, without;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t id = static_cast<std::uint32_t>(Plan.ids[i]) ^ 0x80000000u;
    std::uint64_t key =
        c.has[i] ? ((static_cast<std::uint64_t>(c.ints[i]) - static_cast<std::uint64_t>(lo)) << 32) | id : id;
    if (Plan.descending) key = ~key;
    (c.has[i] ? with : without).push_back(KeyedPos{key, static_cast<std::uint32_t>(i)});
  }
  RadixSort(with);
  RadixSort(without);
  const std::vector<KeyedPos>& first = Plan.descending ? with : without;
  const std::vector<KeyedPos>& second = Plan.descending ? without : with;
  std::size_t k = 0;
  for (const KeyedPos& e : first) Order[k++] = e.pos;
  for (const KeyedPos& e : second) Order[k++] = e.pos;
  return true;
}

// The commonest sort, one stored integer field: the keys are sorted with
// their ties and positions packed beside them, so each comparison reads one
// small entry instead of three columns. Same order as SortPlan::Compare.
void SortByOneInteger(const SortPlan& Plan, std::vector<std::uint32_t>& Order) {
  if (RadixSortByOneInteger(Plan, Order)) return;
  struct Entry {
    std::int64_t value;
    std::int32_t id;
    std::uint8_t has;
    std::uint32_t pos;
  };
  const SortColumn& c = Plan.columns[0];
  const std::size_t n = Order.size();
  std::vector<Entry> e(n);
  for (std::size_t i = 0; i < n; ++i)
    e[i] = Entry{c.has[i] ? c.ints[i] : 0, Plan.ids[i], c.has[i], static_cast<std::uint32_t>(i)};
  auto less = [](const Entry& a, const Entry& b) {
    if (a.has != b.has) return a.has < b.has;
    if (a.value != b.value) return a.value < b.value;
    return a.id < b.id;
  };
  if (Plan.descending)
    std::sort(e.begin(), e.end(), [&less](const Entry& a, const Entry& b) { return less(b, a); });
  else
    std::sort(e.begin(), e.end(), less);
  for (std::size_t i = 0; i < n; ++i) Order[i] = e[i].pos;
}

// Sorts entries that carry the first field's order in two integers beside
// the position, so most comparisons read one small entry in place; equal
// entries fall to the full comparison. The first field must be stored
// (a calculated one's missing value equals anything, which no key can say)
// and not a float column holding NaN, which equals anything too.
struct FirstKeyEntry {
  std::uint64_t hi, lo;
  std::uint32_t pos;
};

bool SortByFirstKey(const SortPlan& Plan, std::vector<std::uint32_t>& Order, std::vector<FirstKeyEntry>& e) {
  using Entry = FirstKeyEntry;
  const SortColumn& c = Plan.columns[0];
  if (c.calculated) return false;
  const std::size_t n = Order.size();
  e.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    Entry& x = e[i];
    x.pos = static_cast<std::uint32_t>(i);
    switch (c.kind) {
      case SortColumn::kText:
      case SortColumn::kGuid:
        // No value and an empty text share the zero key; the full
        // comparison puts them in order.
        x.hi = c.prefix[i][0];
        x.lo = c.prefix[i][1];
        break;
      case SortColumn::kInt:
        x.hi = c.has[i];
        x.lo = c.has[i] ? static_cast<std::uint64_t>(c.ints[i]) ^ (std::uint64_t(1) << 63) : 0;
        break;
      case SortColumn::kFloat: {
        x.hi = c.has[i];
        x.lo = 0;
        if (!c.has[i]) break;
        double f = c.floats[i];
        if (f != f) return false;
        if (f == 0) f = 0;  // -0 equals 0
        std::uint64_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        x.lo = bits >> 63 ? ~bits : bits | (std::uint64_t(1) << 63);
        break;
      }
      default:
        return false;
    }
  }
  const bool down = Plan.descending;
  std::sort(e.begin(), e.end(), [&Plan, down](const Entry& a, const Entry& b) {
    if (a.hi != b.hi) return down ? a.hi > b.hi : a.hi < b.hi;
    if (a.lo != b.lo) return down ? a.lo > b.lo : a.lo < b.lo;
    return Plan.Compare(a.pos, b.pos) < 0;
  });
  for (std::size_t i = 0; i < n; ++i) Order[i] = e[i].pos;
  return true;
}

// Set while one sort runs; records keep their pre-sort Index until it ends.
thread_local const SortPlan* activePlan = nullptr;

// A sort's working vectors. The thread keeps one set from sort to sort, so
// sorting a table again neither allocates nor zero-fills its columns; a
// table larger than kKeptRecords gives them back afterwards.
struct SortSpace {
  SortPlan plan;
  std::vector<std::uint32_t> nos, order, sorted;
  std::vector<FirstKeyEntry> entries;
  bool busy = false;
};
constexpr std::size_t kKeptRecords = 1 << 16;
thread_local SortSpace keptSpace;

// The kept set, or a fresh one for a sort started while another runs (a
// calculated field sorting some table while this sort computes it).
class SortSpaceLease {
 public:
  explicit SortSpaceLease(std::size_t Records) : records_(Records) {
    if (keptSpace.busy) {
      own_ = std::make_unique<SortSpace>();
      space_ = own_.get();
    }
    space_->busy = true;
  }
  ~SortSpaceLease() {
    if (own_) return;
    if (records_ > kKeptRecords)
      keptSpace = SortSpace();
    else
      keptSpace.busy = false;
  }
  SortSpaceLease(const SortSpaceLease&) = delete;
  SortSpaceLease& operator=(const SortSpaceLease&) = delete;
  SortSpace& operator*() const { return *space_; }

 private:
  std::size_t records_;
  std::unique_ptr<SortSpace> own_;
  SortSpace* space_ = &keptSpace;
};

}  // namespace

int TExtMemoryData::CompareFieldValues(const void* Data1, const void* Data2, TFieldType DataType,
                                       bool CaseInsensitive) {
  const auto* a = static_cast<const std::uint8_t*>(Data1);
  const auto* b = static_cast<const std::uint8_t*>(Data2);
  switch (DataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString: {
      // Raw values carry their terminating zero.
      const int bytes = INT32_MAX / 4;
      String x = SlotText(a, DataType, bytes), y = SlotText(b, DataType, bytes);
      int c = CaseInsensitive ? rtl::AnsiCompareText(x, y) : rtl::AnsiCompareStr(x, y);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case ftGuid: {
      int c = rtl::CompareText(SlotText(a, DataType, 39), SlotText(b, DataType, 39));
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case ftSmallint:
      return Sign3(Load<std::int16_t>(a), Load<std::int16_t>(b));
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc:
      return Sign3(Load<std::int32_t>(a), Load<std::int32_t>(b));
    case ftWord:
      return Sign3(Load<std::uint16_t>(a), Load<std::uint16_t>(b));
    case ftBoolean:
      return Sign3(Load<std::int16_t>(a) != 0, Load<std::int16_t>(b) != 0);
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
      return Sign3(Load<double>(a), Load<double>(b));
    case ftBCD:
    case ftFMTBcd: {
      int c = BcdCompare(Load<TBcd>(a), Load<TBcd>(b));
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case ftLargeint:
      return Sign3(Load<std::int64_t>(a), Load<std::int64_t>(b));
    default:
      return 0;
  }
}

int TExtMemoryData::CompareRecords(const TExtMemoryRecord& R1, const TExtMemoryRecord& R2) {
  if (activePlan)
    return activePlan->Compare(static_cast<std::size_t>(R1.Index()), static_cast<std::size_t>(R2.Index()));
  // Outside a sort: data fields only (calculated values are not at hand).
  for (TField* f : indexList_) {
    if (f->FieldKind() != fkData) continue;
    int ofs = offsets_[static_cast<std::size_t>(f->FieldNo() - 1)];
    const std::uint8_t* s1 = R1.Data() + ofs;
    const std::uint8_t* s2 = R2.Data() + ofs;
    int c = (!s1[0] || !s2[0]) ? (s1[0] ? 1 : (s2[0] ? -1 : 0))
                               : CompareFieldValues(s1 + 1, s2 + 1, f->DataType(), caseInsensitiveSort_);
    if (c != 0) return descendingSort_ ? -c : c;
  }
  int c = Sign3(R1.ID(), R2.ID());
  return descendingSort_ ? -c : c;
}

void TExtMemoryData::SortStoredRecords() {
  if (!Active() || order_.Size() == 0) return;
  TBookmark here = GetBookmark();
  const std::size_t n = static_cast<std::size_t>(order_.Size());
  SortSpaceLease lease(n);
  SortSpace& space = *lease;
  std::vector<std::uint32_t>& nos = space.nos;
  nos.resize(n);
  order_.Walk(0, [&nos](int pos, std::uint32_t no) {
    nos[static_cast<std::size_t>(pos)] = no;
    return true;
  });
  SortPlan& plan = space.plan;
  plan.caseInsensitive = caseInsensitiveSort_;
  plan.descending = descendingSort_;
  plan.ids.resize(n);
  for (std::size_t i = 0; i < n; ++i) plan.ids[i] = IdOf(nos[i]);
  bool anyCalc = false;
  for (TField* f : indexList_)
    anyCalc = anyCalc || f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup;
  // Calculated values are computed once per record, into areas exactly as
  // large as the calculated part of a buffer.
  std::vector<std::vector<std::uint8_t>> calcAreas;
  if (anyCalc) {
    TScratchBuffer scratch(*this);
    TRecordBuffer b = scratch.Get();
    calcAreas.resize(n);
    TDataSetState old = SetTempState(dsCalcFields);
    ui::TScopeExit restore([this, old] { RestoreState(old); });
    for (std::size_t i = 0; i < n; ++i) {
      FillBufferFromRecord(nos[i], b);
      calcAreas[i].assign(b + recordSize_, b + recordSize_ + CalcFieldsSize());
    }
  }
  plan.columns.resize(indexList_.size());
  for (std::size_t fi = 0; fi < indexList_.size(); ++fi) {
    TField* f = indexList_[fi];
    SortColumn& c = plan.columns[fi];
    TFieldType t = f->DataType();
    c.Reset(KindOf(t));
    bool calculated = f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup;
    int ofs = calculated ? f->Offset() : offsets_[static_cast<std::size_t>(f->FieldNo() - 1)];
    int bytes = calculated ? f->DataSize() : (t == ftGuid ? 39 : TableValueBytes(t, f->Size()));
    c.Resize(n);
    if (c.kind == SortColumn::kText || c.kind == SortColumn::kGuid) {
      c.start.reserve(n + 1);
      c.prefix.reserve(n);
      c.start.push_back(0);
    }
    // Case-insensitive orders never look at the unfolded texts.
    const bool keepRaw = c.kind == SortColumn::kText && !caseInsensitiveSort_;
    const std::size_t textBytes = static_cast<std::size_t>(std::max(bytes, 0));
    if (c.kind == SortColumn::kText) {
      // Room for the texts up front: growing by copies would write every
      // character several times, and pages never written cost nothing.
      const std::size_t room = n * std::min<std::size_t>(textBytes, 32);
      c.folded.reserve(room);
      if (keepRaw) c.texts.reserve(room);
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* slot = calculated ? calcAreas[i].data() + ofs : DataOf(nos[i]) + ofs;
      c.has[i] = slot[0] ? 1 : 0;
      const std::uint8_t* v = slot + 1;
      switch (c.kind) {
        case SortColumn::kInt:
          if (slot[0]) c.ints[i] = IntOf(v, t);
          break;
        case SortColumn::kFloat:
          if (slot[0]) c.floats[i] = Load<double>(v);
          break;
        case SortColumn::kBcd:
          if (slot[0]) c.bcds[i] = Load<TBcd>(v);
          break;
        case SortColumn::kText:
          if (!slot[0])
            c.AddEmpty();
          else if (t == ftWideString || !c.AddAscii(v, textBytes, keepRaw))
            c.AddText(SlotText(v, t, static_cast<int>(textBytes)), keepRaw, false);
          break;
        case SortColumn::kGuid:
          if (slot[0])
            c.AddText(SlotText(v, t, 39), false, true);
          else
            c.AddEmpty();
          break;
        case SortColumn::kNone:
          break;
      }
    }
    if (c.kind == SortColumn::kText || c.kind == SortColumn::kGuid) c.FinishPrefixes();
    c.calculated = calculated;
  }
  std::vector<std::uint32_t>& order = space.order;
  order.resize(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  activePlan = &plan;
  {
    ui::TScopeExit done([] { activePlan = nullptr; });
    if (plan.columns.size() == 1 && plan.columns[0].kind == SortColumn::kInt && !plan.columns[0].calculated)
      SortByOneInteger(plan, order);
    else if (!SortByFirstKey(plan, order, space.entries))
      std::sort(order.begin(), order.end(),
                [&plan](std::uint32_t a, std::uint32_t b) { return plan.Compare(a, b) < 0; });
  }
  std::vector<std::uint32_t>& sorted = space.sorted;
  sorted.resize(n);
  for (std::size_t i = 0; i < n; ++i) sorted[i] = nos[order[i]];
  RelayoutRecords(sorted);
  InvalidateFilterView();
  RebuildBuffers();
  if (!Active()) return;
  if (BookmarkValid(here)) {
    GotoBookmarkRecord(here.data());
    Resync(0);
  } else {
    First();
  }
}

}  // namespace ext

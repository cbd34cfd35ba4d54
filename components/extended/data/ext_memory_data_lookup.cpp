// The memory table's bookmarks, locate and lookup: the services a grid and a
// lookup field ask of a dataset.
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

// ---------------------------------------------------------------- bookmarks

bool TExtMemoryData::BookmarkValid(const TBookmark& Bookmark) const {
  if (Bookmark.size() != 4 || !active_) return false;
  std::int32_t id = ReadID(Bookmark.data());
  return id > kNoID && id <= lastID_ && static_cast<bool>(RecordById(id));
}

int TExtMemoryData::CompareBookmarks(const TBookmark& A, const TBookmark& B) const {
  if (A.empty() && B.empty()) return 0;
  if (B.empty()) return 1;
  if (A.empty()) return -1;
  if (A.size() < 4 || B.size() < 4) return TDataSet::CompareBookmarks(A, B);
  return Sign3(ReadID(A.data()), ReadID(B.data()));
}

int TExtMemoryData::RecNoOfBookmark(const TBookmark& Bookmark) {
  if (!BookmarkValid(Bookmark)) return 0;
  const int pos = order_.PositionOf(RecordById(ReadID(Bookmark.data())).Number(), recordPos_);
  return pos >= 0 && PassesFilter(pos) ? pos + 1 : 0;
}

void TExtMemoryData::GotoBookmarkRecord(const std::uint8_t* Bookmark) {
  TExtMemoryRecord r = RecordById(ReadID(Bookmark));
  if (!r) return;
  const int pos = order_.PositionOf(r.Number(), recordPos_);
  // A record being inserted goes before the record it began at, even when
  // the filter has dropped that one since: wherever a reader left the
  // cursor meanwhile says nothing about where the user inserted.
  if (State() == dsInsert || PassesFilter(pos)) recordPos_ = pos;
}

int TExtMemoryData::BufferPosition(TRecordBuffer Buffer) const {
  // The framework asks for the records of its window, next to the cursor
  // and just read: the slot number the buffer was filled from finds the
  // record there without the ID table. The slot may have been freed or
  // reused since; its ID and its place in the order tell.
  std::uint32_t no;
  std::memcpy(&no, Buffer + numberOfs_, 4);
  if (no < pool_.Limit() && IdOf(no) == ReadID(Buffer + bookmarkOfs_)) {
    const int pos = order_.PositionOf(no, recordPos_);
    if (pos >= 0) return pos;
  }
  TExtMemoryRecord r = RecordById(ReadID(Buffer + bookmarkOfs_));
  return r ? order_.PositionOf(r.Number(), recordPos_) : -1;
}

bool TExtMemoryData::WindowInOrder() {
  const bool filtered = FilterActive();
  int prior = -1;
  for (int i = 0; i < WindowRecordCount(); ++i) {
    TRecordBuffer b = Buffer(i);
    if (ReadBufferBookmarkFlag(b) != bfCurrent) return false;
    const int at = BufferPosition(b);
    if (at < 0 || (i > 0 && at != (filtered ? NextPassing(prior) : prior + 1))) return false;
    prior = at;
  }
  return true;
}

void TExtMemoryData::GotoBufferRecord(TRecordBuffer Buffer) {
  const int pos = BufferPosition(Buffer);
  if (pos >= 0 && PassesFilter(pos)) recordPos_ = pos;
}

// ---------------------------------------------------------------- locate and lookup

bool TextBytesMatchAsDecoded(std::uint32_t CodePage) {
  switch (CodePage == rtl::CP_ACP ? rtl::SystemCodePage() : CodePage) {
    case 936:
    case 1252:
    case 437:
    case 28591:
    case 20127:
      return true;
    default:
      return false;
  }
}

namespace {

// A lookup matches a text field by its exact text, and only a field with a
// value; other types compare as values.
bool LookupFieldEquals(TField* Field, const Variant& Key) {
  if (Field->DataType() == ftString) {
    if (Key.IsNull()) return Field->IsNull();
    return !Field->IsNull() && Field->AsString() == rtl::VarToStr(Key);
  }
  return Field->Value() == Key;
}

// A key of a text field prepared once per scan, tested against a stored
// slot without decoding it or building a string, with the answer the
// field's text would give. In the pages TextBytesMatchAsDecoded names, a
// byte < 0x80 is its own character and every other character has one byte
// sequence, so for an exact comparison the key's bytes decide; otherwise a
// record of plain ASCII is compared unit by unit and only the rest decoded.
class TStoredTextKey {
 public:
  // Offset: the field's slot in a data area; Units: the most characters
  // (wide) or bytes (8-bit) its text can take.
  TStoredTextKey(int Offset, bool Wide, std::size_t Units, const Variant& Key, TLocateOptions Options,
                 bool ValueRequired)
      : offset_(static_cast<std::size_t>(Offset)),
        wide_(Wide),
        units_(Units),
        nullKey_(Key.IsNull()),
        valueRequired_(ValueRequired),
        partial_(Options & loPartialKey),
        caseInsensitive_(Options & loCaseInsensitive) {
    if (nullKey_) return;
    key_ = rtl::VarToStr(Key);
    if (caseInsensitive_) {
      for (char16_t& c : key_) c = rtl::LowCaseChar(c);
    } else if (!wide_ && TextBytesMatchAsDecoded(rtl::CP_ACP) && key_.find(u'\uFFFD') == String::npos) {
      bytes_ = rtl::StringToAnsi(key_);
      bytesDecide_ = rtl::AnsiToString(bytes_) == key_;
    }
  }
  bool Matches(const std::uint8_t* Data) const {
    const std::uint8_t* slot = Data + offset_;
    const std::uint8_t* v = slot + 1;
    const bool null = !slot[0] || (v[0] == 0 && (!wide_ || v[1] == 0));
    if (nullKey_) return null;
    if (null && valueRequired_) return false;
    if (wide_) {
      std::size_t len = 0;
      if (!null)
        while (len < units_ && (v[2 * len] | v[2 * len + 1]) != 0) ++len;
      return SameUnits(len,
                       [v](std::size_t i) { return static_cast<char16_t>(v[2 * i] | v[2 * i + 1] << 8); });
    }
    const char* text = reinterpret_cast<const char*>(v);
    const std::size_t len = null ? 0 : ::strnlen(text, units_);
    if (bytesDecide_) {
      if (len < bytes_.size() || (!partial_ && len != bytes_.size())) return false;
      return std::memcmp(text, bytes_.data(), bytes_.size()) == 0;
    }
    if (std::all_of(text, text + len, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      return SameUnits(len, [v](std::size_t i) { return static_cast<char16_t>(v[i]); });
    const String decoded = rtl::AnsiToString(std::string_view(text, len));
    return SameUnits(decoded.size(), [&decoded](std::size_t i) { return decoded[i]; });
  }

 private:
  // The field's text (Len units, UnitAt(i)) cut to the key when partial,
  // against the key, folded when case-insensitive.
  template <class UnitAt>
  bool SameUnits(std::size_t Len, UnitAt At) const {
    if (partial_ && Len > key_.size()) Len = key_.size();
    if (Len != key_.size()) return false;
    for (std::size_t i = 0; i < Len; ++i) {
      const char16_t c = caseInsensitive_ ? rtl::LowCaseChar(At(i)) : At(i);
      if (c != key_[i]) return false;
    }
    return true;
  }

  std::size_t offset_;
  bool wide_;
  std::size_t units_;
  bool nullKey_, valueRequired_, partial_, caseInsensitive_;
  bool bytesDecide_ = false;
  String key_;
  AnsiString bytes_;
};

}  // namespace

int TExtMemoryData::ScanForMatch(const std::vector<TField*>& Fields, const Variant& KeyValues,
                                 TLocateOptions Options, bool ForLookup, TRecordBuffer Scratch) {
  int from = 0, to = 0;
  const bool narrowed = SortedKeyRange(Fields, KeyValues, Options, ForLookup, from, to);
  TRecordBuffer oldCalc = CalcBuffer();
  TDataSetState old = SetTempState(dsCalcFields);
  ui::TScopeExit restore([this, oldCalc, old] {
    SetCalcBuffer(oldCalc);
    RestoreState(old);
  });
  int found = -1;
  // Plain data keys are read straight from the stored data area (a data
  // area is the front of a buffer); anything else needs a filled buffer,
  // and only calculated keys need the calculated fields.
  const bool direct = std::all_of(Fields.begin(), Fields.end(), [](TField* f) {
    return f->FieldKind() == fkData && !f->IsBlob() && f->DataType() != ftVariant;
  });
  const bool calcKeys = std::any_of(Fields.begin(), Fields.end(), [](TField* f) {
    return f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup;
  });
  // Each field with its own key, paired as the record-by-record test pairs
  // them; text keys of data fields are tested on the stored bytes.
  struct TKeyTest {
    TField* field;
    Variant key;
    std::optional<TStoredTextKey> text;
  };
  std::vector<TKeyTest> keys;
  bool paired = Fields.size() == 1 || KeyValues.IsArray();
  for (std::size_t i = 0; paired && i < Fields.size(); ++i) {
    const int index = Fields.size() == 1 ? 0 : KeyValues.LowBound() + static_cast<int>(i);
    if (Fields.size() > 1 && index > KeyValues.HighBound()) paired = false;
    if (!paired) break;
    TKeyTest k{Fields[i], Fields.size() == 1 ? KeyValues : KeyValues[index], std::nullopt};
    TField* f = Fields[i];
    const std::size_t def = static_cast<std::size_t>(f->FieldNo() - 1);
    const TFieldType t = f->DataType();
    if (f->FieldKind() == fkData && f->FieldNo() > 0 && def < defTypes_.size() && defTypes_[def] == t &&
        offsets_[def] >= 0 && (t == ftString || (t == ftWideString && !ForLookup))) {
      const bool wide = t == ftWideString;
      const std::size_t units = wide ? std::min<std::size_t>(static_cast<std::size_t>(f->DataSize()) / 2,
                                                             static_cast<std::size_t>(f->Size()) + 1)
                                     : static_cast<std::size_t>(f->DataSize());
      k.text.emplace(offsets_[def], wide, units, k.key, ForLookup ? 0 : Options, ForLookup);
    }
    keys.push_back(std::move(k));
  }
  const bool allText =
      paired && std::all_of(keys.begin(), keys.end(), [](const TKeyTest& k) { return k.text; });
  auto test = [&](std::uint32_t no) {
    const std::uint8_t* data = DataOf(no);
    if (allText)
      return std::all_of(keys.begin(), keys.end(),
                         [data](const TKeyTest& k) { return k.text->Matches(data); });
    if (direct) {
      SetCalcBuffer(DataOf(no));
    } else {
      FillBufferFromRecord(no, Scratch, calcKeys);
      SetCalcBuffer(Scratch);
    }
    if (!paired) return false;
    for (const TKeyTest& k : keys) {
      const bool same = k.text      ? k.text->Matches(data)
                        : ForLookup ? LookupFieldEquals(k.field, k.key)
                                    : FieldMatchesKey(k.field, k.key, Options);
      if (!same) return false;
    }
    return true;
  };
  const bool filtered = !ForLookup && FilterActive();
  // A filter that may have changed its mind is asked only about the
  // records that match the keys.
  const bool askAgain = filtered && FilterReadsOutside();
  const bool kept = filtered && !askAgain;
  if (kept) EnsureFilterView();
  if (!narrowed) {
    from = 0;
    to = order_.Size();
  }
  if (kept && !narrowed) {
    for (int pos = order_.NextFlagged(-1); pos >= 0; pos = order_.NextFlagged(pos))
      if (test(order_.At(pos))) {
        found = pos;
        break;
      }
  } else {
    order_.Walk(from, [&](int pos, std::uint32_t no) {
      if (pos >= to) return false;
      if (kept && !order_.Flag(pos)) return true;
      if (!test(no)) return true;
      if (askAgain && !PassesFilter(pos)) return true;
      found = pos;
      return false;
    });
  }
  return found;
}

bool TExtMemoryData::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  // Moving the cursor while a record is being fetched, calculated or
  // filtered would refill the window under the record being read.
  if (State() == dsCalcFields || State() == dsFilter)
    DatabaseError(u"Cannot locate a record while records are being read");
  // Posting the edited record and the scroll run handlers that may free
  // the dataset: nothing is found then.
  const ui::TLifeMark alive = LifeMark();
  CheckBrowseMode();
  if (!*alive || IsEmpty()) return false;
  std::vector<TField*> fields;
  GetFieldList(fields, KeyFields);
  // The current record is found only while the filter still lets it through.
  const bool here = CurrentRecordMatches(fields, KeyValues, Options) &&
                    (!FilterActive() || PassesFilter(BufferPosition(ActiveBuffer())));
  if (!here) {
    int pos = -1;
    {
      TScratchBuffer scratch(*this);
      pos = ScanForMatch(fields, KeyValues, Options, false, scratch.Get());
    }
    if (pos < 0 || !DoBeforeScroll()) return false;
    recordPos_ = pos;
    Resync(rmExact | rmCenter);
  }
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
  return true;
}

bool TExtMemoryData::FindValues(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options,
                                const String& ResultFields, Variant& Results) {
  CheckActive();
  if (order_.Size() == 0) return false;
  std::vector<TField*> keys, results;
  GetFieldList(keys, KeyFields);
  GetFieldList(results, ResultFields);
  // As Locate: the current record first, while browsing it and the filter
  // still lets it through; an edited record is found as it is stored.
  if (State() == dsBrowse && !IsEmpty() && CurrentRecordMatches(keys, KeyValues, Options) &&
      (!FilterActive() || PassesFilter(BufferPosition(ActiveBuffer())))) {
    Results = ResultValues(results);
    return true;
  }
  TScratchBuffer scratch(*this);
  const int pos = ScanForMatch(keys, KeyValues, Options, false, scratch.Get());
  if (pos < 0) return false;
  Results = FoundRecordValues(pos, results, scratch.Get());
  return true;
}

bool TExtMemoryData::LookupKeysEqual(const std::vector<TField*>& Fields, const Variant& KeyValues) const {
  auto match = LookupFieldEquals;
  if (Fields.size() == 1) return match(Fields[0], KeyValues);
  if (!KeyValues.IsArray()) return false;
  int low = KeyValues.LowBound();
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    int index = low + static_cast<int>(i);
    if (index > KeyValues.HighBound() || !match(Fields[i], KeyValues[index])) return false;
  }
  return true;
}

Variant TExtMemoryData::ResultValues(const std::vector<TField*>& Results) {
  if (Results.size() == 1) return Results[0]->Value();
  Variant out = rtl::VarArrayCreate(0, static_cast<int>(Results.size()) - 1);
  for (std::size_t i = 0; i < Results.size(); ++i) out[static_cast<int>(i)] = Results[i]->Value();
  return out;
}

Variant TExtMemoryData::FoundRecordValues(int Pos, const std::vector<TField*>& Results,
                                          TRecordBuffer Scratch) {
  // The found record's calculated fields are computed only when a result is
  // one: a lookup of stored values never reaches other records' lookups.
  const bool calc = std::any_of(Results.begin(), Results.end(), [](TField* f) {
    return f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup;
  });
  FillBufferFromRecord(order_.At(Pos), Scratch, calc);
  TRecordBuffer oldCalc = CalcBuffer();
  TDataSetState old = SetTempState(dsCalcFields);
  ui::TScopeExit restore([this, oldCalc, old] {
    SetCalcBuffer(oldCalc);
    RestoreState(old);
  });
  SetCalcBuffer(Scratch);
  return ResultValues(Results);
}

Variant TExtMemoryData::Lookup(const String& KeyFields, const Variant& KeyValues,
                               const String& ResultFields) {
  // From inside a calculation or a filter test there is no edit of the
  // caller's to finish, and the links must not be asked to post one.
  if (State() == dsCalcFields || State() == dsFilter)
    CheckActive();
  else
    CheckBrowseMode();
  if (order_.Size() == 0) return Variant::Null();
  std::vector<TField*> keys, results;
  GetFieldList(keys, KeyFields);
  GetFieldList(results, ResultFields);
  // Only while browsing do the fields read the current record; while a
  // record is calculated or filtered they read that record.
  if (State() == dsBrowse && !IsEmpty() && LookupKeysEqual(keys, KeyValues)) return ResultValues(results);
  constexpr std::size_t kMaxNestedLookups = 64;
  for (const TRunningLookup& r : lookupsRunning_)
    if (rtl::SameText(*r.keyFields, KeyFields) && rtl::SameText(*r.resultFields, ResultFields) &&
        *r.keyValues == KeyValues)
      DatabaseErrorFmt(u"Circular lookup: field '%s' depends on itself", ResultFields);
  if (lookupsRunning_.size() >= kMaxNestedLookups)
    DatabaseErrorFmt(u"Lookups of field '%s' are nested too deeply", ResultFields);
  lookupsRunning_.push_back({&KeyFields, &KeyValues, &ResultFields});
  ui::TScopeExit done([this] { lookupsRunning_.pop_back(); });
  TScratchBuffer scratch(*this);
  const int pos = ScanForMatch(keys, KeyValues, 0, true, scratch.Get());
  if (pos < 0) return Variant::Null();
  return FoundRecordValues(pos, results, scratch.Get());
}

}  // namespace ext

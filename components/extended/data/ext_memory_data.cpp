// The memory table's storage: records and their slots, opening, buffers,
// field data, posting and deleting, blobs.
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
#include "platform/runtime/exceptions.h"
#include "components/extended/data/ext_db_utils.h"
#include "components/extended/data/ext_memory_data_internal.h"

namespace ext {

using namespace db;
using namespace detail;

namespace {

// Natural value size: the larger of the layout table and what the field
// class reads and writes, so no field ever copies past its slot.
int ValueBytesFor(TFieldDef* Def) {
  int bytes = TableValueBytes(Def->DataType(), Def->Size());
  if (bytes < 0 || Def->DataType() == ftVariant || Def->DataType() == ftADT) return bytes;
  if (bytes > kLargestValue) DatabaseError(u"Record too large");
  std::unique_ptr<TField> probe(CreateFieldForType(nullptr, Def->DataType(), Def->Size()));
  if (probe) bytes = std::max(bytes, probe->DataSize());
  return bytes;
}

}  // namespace

std::function<void(std::exception_ptr)> TExtMemoryData::ApplicationErrorHandler;

// ---------------------------------------------------------------- records

std::int32_t TExtMemoryRecord::ID() const { return memoryData_->IdOf(number_); }

int TExtMemoryRecord::Index() const { return memoryData_ ? memoryData_->order_.PositionOf(number_) : -1; }

void TExtMemoryRecord::SetIndex(int Value) {
  if (memoryData_) memoryData_->MoveRecord(*this, Value);
}

std::uint8_t* TExtMemoryRecord::Data() const { return memoryData_->DataOf(number_); }

TExtMemoryExtras& TExtMemoryRecord::Extras() const { return memoryData_->StoredExtrasFor(number_); }

// ---------------------------------------------------------------- construction

TExtMemoryData::TExtMemoryData(ui::TComponent* AOwner) : TDataSet(AOwner) {}

TExtMemoryData::~TExtMemoryData() {
  DetachBlobStreams(nullptr);
  try {
    Close();
  } catch (...) {
  }
  FreeAllRecords();
  FreeScratchBuffers();
}

void TExtMemoryData::SetCapacity(int Value) {
  if (Value > order_.Size()) order_.Reserve(static_cast<std::size_t>(Value));
}

// ---------------------------------------------------------------- opening and layout

void TExtMemoryData::OpenStorage(bool InfoQuery) {
  if (source_) {
    try {
      if (loadStructure_) {
        CopyStructure(source_, autoIncAsInteger_);
      } else if (Tracking()) {
        EnsureStatusFieldDef();
        HideStatusFieldColumn();
      }
    } catch (...) {
      rtl::Abort();
    }
  }
  if (!InfoQuery) {
    // Persistent fields decide the structure: definitions follow them.
    if (FieldCount() > 0) {
      FieldDefs().Clear();
      for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields(i);
        if (f->FieldKind() != fkData) continue;
        TFieldDef* d = FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        if (f->DataType() == ftBCD || f->DataType() == ftFMTBcd) d->SetPrecision(f->Size());
      }
    }
    BuildFieldOffsets();
    active_ = true;
  }
  TDataSet::OpenStorage(InfoQuery);
}

void TExtMemoryData::BuildFieldOffsets() {
  if (FieldDefs().Count() == 0) {
    for (int i = 0; i < FieldCount(); ++i) {
      TField* f = Fields(i);
      if (f->FieldKind() == fkData && TableValueBytes(f->DataType(), f->Size()) < 0 &&
          !IsBlobType(f->DataType()))
        DatabaseErrorFmt(u"Field '%s' is of an unknown type", f->DisplayName());
    }
  }
  DropSortFieldList();
  std::vector<TFieldDef*> defs = FieldDefList();
  offsets_.assign(defs.size(), -1);
  blobIndex_.assign(defs.size(), -1);
  variantIndex_.assign(defs.size(), -1);
  defTypes_.assign(defs.size(), ftUnknown);
  blobCount_ = variantCount_ = 0;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < defs.size(); ++i) {
    defTypes_[i] = defs[i]->DataType();
    if (IsBlobType(defs[i]->DataType())) {
      blobIndex_[i] = blobCount_++;
      continue;
    }
    int bytes = ValueBytesFor(defs[i]);
    if (bytes < 0) continue;
    if (defs[i]->DataType() == ftVariant) variantIndex_[i] = variantCount_++;
    offsets_[i] = static_cast<std::int32_t>(total);
    total += bytes + 1;
    if (total > INT32_MAX / 2) DatabaseError(u"Record too large");
  }
  recordSize_ = static_cast<int>(total);
}

int TExtMemoryData::FieldDataTotal() const {
  std::int64_t total = 0;
  for (TFieldDef* d : FieldDefList()) {
    if (IsBlobType(d->DataType())) continue;
    int bytes = ValueBytesFor(d);
    if (bytes >= 0) total += bytes + 1;
  }
  return static_cast<int>(total);
}

void TExtMemoryData::ComputeBufferLayout(bool Recompute) {
  if (Recompute) recordSize_ = FieldDataTotal();
  bookmarkOfs_ = recordSize_ + CalcFieldsSize();
  // Aligned, so that leak checkers scanning the buffer see the pointer.
  constexpr int align = static_cast<int>(alignof(TExtMemoryExtras*));
  extrasOfs_ = (bookmarkOfs_ + 8 + align - 1) / align * align;
  numberOfs_ = extrasOfs_ + static_cast<int>(sizeof(TExtMemoryExtras*));
  recBufSize_ = numberOfs_ + 4;
}

void TExtMemoryData::PrepareOpen() {
  SetBookmarkSize(4);
  TDataSet::PrepareOpen();
  calcVariantIndex_.clear();
  calcVariantCount_ = 0;
  for (int i = 0; i < FieldCount(); ++i) {
    TField* f = Fields(i);
    if ((f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup) && f->DataType() == ftVariant)
      calcVariantIndex_[f->Offset()] = calcVariantCount_++;
  }
  ComputeBufferLayout(false);
  MoveBeforeFirst();
}

void TExtMemoryData::LoadAfterOpen() {
  if (source_ && loadRecords_) {
    bool wasActive = source_->Active();
    try {
      if (!wasActive) source_->Open();
      rowsOriginal_ = LoadSourceRecords();
      if (rowsOriginal_ > 0) {
        if (!keyFieldNames_.empty()) SortOnFields(keyFieldNames_, true, false);
        if (applyMode_ == amAppend)
          Last();
        else
          First();
      }
    } catch (...) {
      rowsOriginal_ = 0;
    }
    if (datasetClosed_ && source_->Active()) source_->Close();
  } else if (order_.Size() > 0 && !keyFieldNames_.empty()) {
    SortOnFields(keyFieldNames_, true, false);
  }
  TDataSet::LoadAfterOpen();
}

void TExtMemoryData::CloseStorage() {
  CheckNotReadingRecord();
  DetachBlobStreams(nullptr);
  FreeAllRecords();
  FreeScratchBuffers();
  autoInc_ = 1;
  DropSortFieldList();
  filterFields_.clear();
  boundFilter_.state = TBoundComparison::kUnbound;
  filterProgram_.Clear();
  InvalidateFilterView();
  active_ = false;
}

// ---------------------------------------------------------------- record list

std::int32_t TExtMemoryData::NextID() {
  // IDs are bookmarks: handing one out twice would let an old bookmark land
  // on a different record. So they go on rising while the table is open,
  // also after it was emptied (a grid's selected rows, say, would otherwise
  // name the records added afterwards); closing lets every bookmark go.
  if (lastID_ == INT32_MAX) DatabaseError(u"No record identifiers left; close the table to reuse them");
  return lastID_ + 1;
}

std::int32_t TExtMemoryData::IdOf(std::uint32_t No) const { return ReadID(SlotOf(No)); }

TExtMemoryExtras* TExtMemoryData::StoredExtras(std::uint32_t No) const {
  return No < extras_.size() ? extras_[No].get() : nullptr;
}

TExtMemoryExtras& TExtMemoryData::StoredExtrasFor(std::uint32_t No) {
  if (No >= extras_.size()) extras_.resize(std::size_t(No) + 1);
  if (!extras_[No]) extras_[No] = std::make_unique<TExtMemoryExtras>();
  return *extras_[No];
}

// A cleared slot under the next ID, not yet in the order.
std::uint32_t TExtMemoryData::NewStoredRecord() {
  std::int32_t id = NextID();
  if (order_.Size() == 0 && pool_.Limit() == 0)
    pool_.Reset(kSlotHeader + static_cast<std::size_t>(recordSize_));
  if (order_.Size() == 0) {
    // An empty table's ID table starts again at the next ID.
    idTable_.clear();
    idFirst_ = id;
    deadIds_ = 0;
  }
  GrowForRecords(idTable_, idTable_.size() + 1);
  idTable_.push_back(0);
  std::uint32_t no;
  try {
    no = pool_.Take();
    if (blobCount_ > 0 || variantCount_ > 0) {
      TExtMemoryExtras& e = StoredExtrasFor(no);
      e.Blobs.assign(static_cast<std::size_t>(blobCount_), AnsiString());
      e.Variants.assign(static_cast<std::size_t>(variantCount_), Variant());
    } else if (no < extras_.size()) {
      extras_[no].reset();
    }
  } catch (...) {
    idTable_.pop_back();
    throw;
  }
  std::uint8_t* slot = SlotOf(no);
  std::memcpy(slot, &id, 4);
  std::memset(slot + kSlotHeader, 0, static_cast<std::size_t>(recordSize_));
  idTable_.back() = no + 1;
  lastID_ = id;
  return no;
}

TExtMemoryRecord TExtMemoryData::AppendNewRecord() { return InsertNewRecordAt(order_.Size()); }

TExtMemoryRecord TExtMemoryData::InsertNewRecordAt(int Index) {
  std::uint32_t no = NewStoredRecord();
  try {
    order_.Insert(std::clamp(Index, 0, order_.Size()), no);
  } catch (...) {
    DestroyRecord(no);
    throw;
  }
  return TExtMemoryRecord(this, no);
}

void TExtMemoryData::RelayoutRecords(const std::vector<std::uint32_t>& Order) {
  // Scans and windows walk the storage order; after a sort that order is
  // scattered over memory. The records are permuted through the slots they
  // already occupy (in number order), so a walk over a million records
  // moves forward through memory instead of missing the cache at each step.
  const std::vector<std::uint32_t>& order = Order;
  if (order.size() < 2) {
    order_.Assign(order);
    return;
  }
  // The occupied slot numbers in ascending order, and the rank of each.
  std::vector<std::uint32_t> rank(pool_.Limit(), UINT32_MAX);
  for (std::uint32_t no : order) rank[no] = 0;
  std::vector<std::uint32_t> slots;
  slots.reserve(order.size());
  for (std::uint32_t no = 0; no < rank.size(); ++no)
    if (rank[no] == 0) {
      rank[no] = static_cast<std::uint32_t>(slots.size());
      slots.push_back(no);
    }
  const std::size_t size = pool_.SlotSize();
  const bool extras = !extras_.empty();
  if (extras) extras_.resize(pool_.Limit());
  std::unique_ptr<std::uint8_t[]> carry(new std::uint8_t[size]);
  std::vector<std::uint8_t> done(order.size(), 0);
  // The record at position k belongs in slots[k]. Each cycle of that
  // permutation is followed from a hole: the record lifted out of it is
  // carried until the hole it belongs in opens.
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (done[k]) continue;
    done[k] = 1;
    if (order[k] == slots[k]) continue;
    std::memcpy(carry.get(), SlotOf(order[k]), size);
    std::unique_ptr<TExtMemoryExtras> carried;
    if (extras) carried = std::move(extras_[order[k]]);
    std::uint32_t hole = order[k];
    for (;;) {
      // The position whose record belongs in the hole.
      const std::size_t j = rank[hole];
      if (j == k) {
        std::memcpy(SlotOf(hole), carry.get(), size);
        if (extras) extras_[hole] = std::move(carried);
        break;
      }
      done[j] = 1;
      std::memcpy(SlotOf(hole), SlotOf(order[j]), size);
      if (extras) extras_[hole] = std::move(extras_[order[j]]);
      hole = order[j];
    }
  }
  for (std::size_t k = 0; k < order.size(); ++k)
    idTable_[static_cast<std::size_t>(std::int64_t(IdOf(slots[k])) - idFirst_)] = slots[k] + 1;
  order_.Assign(slots);
}

void TExtMemoryData::DestroyRecord(std::uint32_t No) {
  std::int64_t at = std::int64_t(IdOf(No)) - idFirst_;
  if (at >= 0 && at < static_cast<std::int64_t>(idTable_.size())) {
    idTable_[static_cast<std::size_t>(at)] = 0;
    ++deadIds_;
  }
  // Mostly the oldest records go first: drop the dead front of the table.
  if (deadIds_ > 1024 && deadIds_ > idTable_.size() / 2) {
    std::size_t k = 0;
    while (k < idTable_.size() && !idTable_[k]) ++k;
    idTable_.erase(idTable_.begin(), idTable_.begin() + static_cast<std::ptrdiff_t>(k));
    idFirst_ += static_cast<std::int64_t>(k);
    deadIds_ -= k;
  }
  if (No < extras_.size()) extras_[No].reset();
  pool_.Give(No);
}

void TExtMemoryData::MoveRecord(const TExtMemoryRecord& Record, int NewIndex) {
  if (Record.MemoryData() != this) return;
  const int from = Record.Index();
  const int n = order_.Size();
  if (from < 0) return;
  NewIndex = std::clamp(NewIndex, 0, n - 1);
  if (NewIndex == from) return;
  order_.Erase(from);
  order_.Insert(NewIndex, Record.Number());
  SetSortedField(nullptr);
  InvalidateFilterView();
}

TExtMemoryRecord TExtMemoryData::RecordAtIndex(int Index) const {
  if (Index < 0 || Index >= order_.Size()) return TExtMemoryRecord();
  return TExtMemoryRecord(const_cast<TExtMemoryData*>(this), order_.At(Index));
}

TExtMemoryRecord TExtMemoryData::RecordById(std::int32_t ID) const {
  std::int64_t at = std::int64_t(ID) - idFirst_;
  if (at < 0 || at >= static_cast<std::int64_t>(idTable_.size())) return TExtMemoryRecord();
  std::uint32_t no = idTable_[static_cast<std::size_t>(at)];
  return no ? TExtMemoryRecord(const_cast<TExtMemoryData*>(this), no - 1) : TExtMemoryRecord();
}

void TExtMemoryData::FreeAllRecords() {
  order_.Clear();
  idTable_.clear();
  idFirst_ = std::int64_t(INT32_MIN) + 1;
  deadIds_ = 0;
  pool_.Reset(0);
  extras_.clear();
  lastID_ = kNoID;
  recordPos_ = -1;
}

int TExtMemoryData::RecordCount() const { return order_.Size(); }

int TExtMemoryData::RecNo() const {
  CheckActive();
  // A grid asks every row it draws for its number: the answer is read from
  // the active buffer, and the storage cursor stays where an insert or a
  // post relies on it.
  int pos = recordPos_;
  if (WindowRecordCount() > 0) {
    TRecordBuffer b = ActiveBuffer();
    switch (ReadBufferBookmarkFlag(b)) {
      case bfCurrent: {
        const int at = BufferPosition(b);
        if (at >= 0) pos = at;
        break;
      }
      case bfBOF:
        pos = -1;
        break;
      case bfEOF:
        pos = order_.Size();
        break;
      case bfInserted:
        break;
    }
  }
  return pos < 0 && order_.Size() > 0 ? 1 : pos + 1;
}

void TExtMemoryData::SetRecNo(int Value) {
  if (Value < 1 || Value > order_.Size()) return;
  // Posting the edited record runs handlers that may free the dataset.
  const ui::TLifeMark alive = LifeMark();
  CheckBrowseMode();
  if (!*alive) return;
  // A jump near the window moves it (a click on a grid's row, a short hop):
  // the records it keeps are not read again. A filter whose answers may
  // change since the window was read goes through the full resync.
  // Without a filter the window lies within its length of the storage
  // cursor, which is on one of its records: a jump farther is told at once,
  // before the window's places are looked up.
  const bool mayBeNear =
      FilterActive() ? !FilterReadsOutside() : std::abs(Value - 1 - recordPos_) <= 2 * BufferCount() + 1;
  const bool near =
      mayBeNear && WindowInOrder() &&
      MoveWindowTo(Value - 1, BufferCount(), [this](TRecordBuffer b) { return BufferPosition(b); });
  if (!near) {
    recordPos_ = Value - 1;
    Resync(0);
  }
  DoAfterScroll();
}

int TExtMemoryData::FilteredRecordCount() {
  if (!FilterActive()) return order_.Size();
  EnsureFilterView();
  return order_.FlagCount();
}

// ---------------------------------------------------------------- buffers

TExtMemoryExtras& TExtMemoryData::ExtrasOf(TRecordBuffer Buffer) const {
  TExtMemoryExtras* e;
  std::memcpy(&e, Buffer + extrasOfs_, sizeof e);
  return *e;
}

TRecordBuffer TExtMemoryData::TakeScratchBuffer() {
  if (scansRunning_ == scratchBuffers_.size()) scratchBuffers_.push_back(nullptr);
  TRecordBuffer& b = scratchBuffers_[scansRunning_];
  if (!b) b = NewRecordBuffer();
  ++scansRunning_;
  return b;
}

void TExtMemoryData::FreeScratchBuffers() {
  for (TRecordBuffer& b : scratchBuffers_) DisposeRecordBuffer(b);
  scratchBuffers_.clear();
}

TRecordBuffer TExtMemoryData::NewRecordBuffer() {
  auto b = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(recBufSize_));
  auto e = std::make_unique<TExtMemoryExtras>();
  e->Blobs.resize(static_cast<std::size_t>(blobCount_));
  e->Variants.resize(static_cast<std::size_t>(variantCount_));
  e->CalcVariants.resize(static_cast<std::size_t>(calcVariantCount_));
  TExtMemoryExtras* raw = e.release();
  std::memcpy(b.get() + extrasOfs_, &raw, sizeof raw);
  return b.release();
}

void TExtMemoryData::DisposeRecordBuffer(TRecordBuffer& Buffer) {
  if (!Buffer) return;
  DetachBlobStreams(Buffer);
  delete &ExtrasOf(Buffer);
  delete[] Buffer;
  Buffer = nullptr;
}

void TExtMemoryData::ClearRecordBuffer(TRecordBuffer Buffer) {
  std::memset(Buffer, 0, static_cast<std::size_t>(extrasOfs_));
  TExtMemoryExtras& e = ExtrasOf(Buffer);
  for (AnsiString& s : e.Blobs) s.clear();
  for (Variant& v : e.Variants) v = Variant();
  for (Variant& v : e.CalcVariants) v = Variant();
}

void TExtMemoryData::StartNewRecord(TRecordBuffer Buffer) {
  TDataSet::StartNewRecord(Buffer);
  std::int32_t none = kNoID;
  WriteBufferBookmark(Buffer, &none);
  WriteBufferBookmarkFlag(Buffer, bfInserted);
}

void TExtMemoryData::BlankCalcArea(TRecordBuffer Buffer) {
  std::memset(Buffer + recordSize_, 0, static_cast<std::size_t>(CalcFieldsSize()));
  for (Variant& v : ExtrasOf(Buffer).CalcVariants) v = Variant();
}

void TExtMemoryData::ReadBufferBookmark(TRecordBuffer Buffer, void* Data) const {
  std::memcpy(Data, Buffer + bookmarkOfs_, 4);
}
void TExtMemoryData::WriteBufferBookmark(TRecordBuffer Buffer, const void* Data) {
  std::memcpy(Buffer + bookmarkOfs_, Data, 4);
}
TBookmarkFlag TExtMemoryData::ReadBufferBookmarkFlag(TRecordBuffer Buffer) const {
  return static_cast<TBookmarkFlag>(Buffer[bookmarkOfs_ + 4]);
}
void TExtMemoryData::WriteBufferBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Flag) {
  Buffer[bookmarkOfs_ + 4] = static_cast<std::uint8_t>(Flag);
}

void TExtMemoryData::FillBufferFromRecord(std::uint32_t No, TRecordBuffer Buffer, bool Calc) {
  const std::uint8_t* slot = SlotOf(No);
  std::memcpy(Buffer, slot + kSlotHeader, static_cast<std::size_t>(recordSize_));
  std::memcpy(Buffer + bookmarkOfs_, slot, 4);
  Buffer[bookmarkOfs_ + 4] = bfCurrent;
  std::memcpy(Buffer + numberOfs_, &No, 4);
  // Blobs and variants live apart; a table without them has nothing there
  // to copy (nor a buffer anything to clear).
  if (!extras_.empty() || blobCount_ != 0 || variantCount_ != 0) {
    TExtMemoryExtras& e = ExtrasOf(Buffer);
    if (const TExtMemoryExtras* stored = StoredExtras(No)) {
      e.Blobs = stored->Blobs;
      e.Variants = stored->Variants;
    } else if (!e.Blobs.empty() || !e.Variants.empty()) {
      e.Blobs.clear();
      e.Variants.clear();
    }
  }
  if (Calc) GetCalcFields(Buffer);
}

void TExtMemoryData::FillRecordFromBuffer(std::uint32_t No, TRecordBuffer Buffer) {
  std::memcpy(DataOf(No), Buffer, static_cast<std::size_t>(recordSize_));
  order_.ForgetFirst(No);
  const TExtMemoryExtras& e = ExtrasOf(Buffer);
  if (!StoredExtras(No) && e.Blobs.empty() && e.Variants.empty()) return;
  TExtMemoryExtras& stored = StoredExtrasFor(No);
  stored.Blobs = e.Blobs;
  stored.Variants = e.Variants;
}

bool TExtMemoryData::GetCurrentRecord(TRecordBuffer Buffer) {
  if (WindowRecordCount() == 0 || ReadBufferBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  UpdateCursorPos();
  TExtMemoryRecord r = RecordAtIndex(recordPos_);
  if (!r) return false;
  std::memcpy(Buffer, r.Data(), static_cast<std::size_t>(recordSize_));
  return true;
}

// ---------------------------------------------------------------- field data

bool TExtMemoryData::ActiveRecordBuffer(TRecordBuffer& Buffer) const {
  switch (State()) {
    case dsBrowse:
      Buffer = IsEmpty() ? nullptr : ActiveBuffer();
      break;
    case dsEdit:
    case dsInsert:
      Buffer = ActiveBuffer();
      break;
    case dsCalcFields:
      Buffer = CalcBuffer();
      break;
    case dsFilter:
      Buffer = filterBuffer_ ? filterBuffer_ : SpareBuffer();
      break;
    default:
      Buffer = nullptr;
      break;
  }
  return Buffer != nullptr;
}

std::uint8_t* TExtMemoryData::FieldSlotOf(TRecordBuffer Buffer, TField* Field) const {
  int no = Field->FieldNo();
  if (!Buffer || no <= 0 || no > static_cast<int>(offsets_.size())) return nullptr;
  std::int32_t ofs = offsets_[static_cast<std::size_t>(no - 1)];
  return ofs < 0 ? nullptr : Buffer + ofs;
}

bool TExtMemoryData::GetFieldData(TField* Field, void* Dest) {
  TRecordBuffer b;
  if (!ActiveRecordBuffer(b)) return false;
  if (Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup) {
    TDataSetState s = State();
    if (s != dsBrowse && s != dsEdit && s != dsInsert && s != dsCalcFields && s != dsFilter) return false;
    const std::uint8_t* slot = b + recordSize_ + Field->Offset();
    if (!slot[0]) return false;
    if (Dest) {
      if (Field->DataType() == ftVariant)
        *static_cast<Variant*>(Dest) =
            ExtrasOf(b).CalcVariants.at(static_cast<std::size_t>(calcVariantIndex_.at(Field->Offset())));
      else
        std::memcpy(Dest, slot + 1, static_cast<std::size_t>(Field->DataSize()));
    }
    return true;
  }
  std::uint8_t* slot = FieldSlotOf(b, Field);
  if (!slot || !slot[0]) return false;
  std::size_t def = static_cast<std::size_t>(Field->FieldNo() - 1);
  TFieldType t = defTypes_[def];
  if ((t == ftString || t == ftFixedChar || t == ftGuid) && slot[1] == 0) return false;
  if (t == ftWideString && slot[1] == 0 && slot[2] == 0) return false;
  if (t == ftVariant) {
    const Variant& v = ExtrasOf(b).Variants.at(static_cast<std::size_t>(variantIndex_[def]));
    if (Dest) *static_cast<Variant*>(Dest) = v;
    return true;
  }
  if (Dest) std::memcpy(Dest, slot + 1, static_cast<std::size_t>(Field->DataSize()));
  return true;
}

void TExtMemoryData::PutFieldData(TField* Field, const void* Src) {
  const TDataSetState s = State();
  if (!(IsEditMode(s) || s == dsCalcFields || s == dsFilter || s == dsNewValue || s == dsInternalCalc))
    DatabaseError(u"Dataset not in edit or insert mode");
  TRecordBuffer b;
  if (!ActiveRecordBuffer(b)) DatabaseError(u"Dataset not in edit or insert mode");
  if (Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup) {
    std::uint8_t* slot = b + recordSize_ + Field->Offset();
    slot[0] = Src ? 1 : 0;
    if (Field->DataType() == ftVariant) {
      Variant& v =
          ExtrasOf(b).CalcVariants.at(static_cast<std::size_t>(calcVariantIndex_.at(Field->Offset())));
      v = Src ? *static_cast<const Variant*>(Src) : Variant();
    } else if (Src) {
      std::memcpy(slot + 1, Src, static_cast<std::size_t>(Field->DataSize()));
    } else {
      std::memset(slot + 1, 0, static_cast<std::size_t>(Field->DataSize()));
    }
  } else {
    if (s == dsCalcFields || s == dsFilter) DatabaseError(u"Dataset not in edit or insert mode");
    if (Field->ReadOnly() && s != dsSetKey && s != dsFilter)
      DatabaseErrorFmt(u"Field '%s' cannot be modified", Field->DisplayName());
    {
      // The validate handler may close the dataset (freeing the record
      // buffer and the field with it), free the dataset, or end the edit:
      // the value has no record left to go to.
      const ui::TLifeMark alive = LifeMark(), fieldAlive = Field->LifeMark();
      Field->Validate(Src);
      if (!*alive || !*fieldAlive || State() != s || !ActiveRecordBuffer(b)) rtl::Abort();
    }
    if (Field->FieldKind() == fkInternalCalc) return;
    if (Field->IsBlob()) {
      // A blob is cleared by writing Null; its bytes travel through streams.
      if (!Src) StoreBlobSlotText(Field, b, AnsiString());
    } else {
      std::uint8_t* slot = FieldSlotOf(b, Field);
      if (!slot) DatabaseErrorFmt(u"Field '%s' is of an unknown type", Field->DisplayName());
      std::size_t def = static_cast<std::size_t>(Field->FieldNo() - 1);
      if (defTypes_[def] == ftVariant) {
        const Variant* v = static_cast<const Variant*>(Src);
        bool has = v && !v->IsNull() && !v->IsEmpty();
        slot[0] = has ? 1 : 0;
        ExtrasOf(b).Variants.at(static_cast<std::size_t>(variantIndex_[def])) = has ? *v : Variant();
      } else {
        slot[0] = Src ? 1 : 0;
        if (Src)
          std::memcpy(slot + 1, Src, static_cast<std::size_t>(Field->DataSize()));
        else
          std::memset(slot + 1, 0, static_cast<std::size_t>(Field->DataSize()));
      }
    }
  }
  if (s != dsCalcFields && s != dsFilter && s != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(Field));
}

// ---------------------------------------------------------------- posting and deleting

void TExtMemoryData::AssignAutoIncValues(TRecordBuffer Buffer) {
  bool any = false;
  for (std::size_t i = 0; i < defTypes_.size(); ++i) {
    if (defTypes_[i] != ftAutoInc || offsets_[i] < 0) continue;
    std::uint8_t* slot = Buffer + offsets_[i];
    slot[0] = 1;
    std::memcpy(slot + 1, &autoInc_, 4);
    any = true;
  }
  if (any) ++autoInc_;
}

void TExtMemoryData::WriteRecordData(TRecordBuffer Buffer, int Index) {
  if (State() == dsFilter) DatabaseError(u"Dataset not in edit or insert mode");
  TExtMemoryRecord r = RecordAtIndex(Index);
  if (!r) DatabaseError(u"No data found");
  FillRecordFromBuffer(r.Number(), Buffer);
}

bool TExtMemoryData::TrackInsert(TRecordBuffer Buffer) {
  if (!Tracking() || IsLoading() || !StatusField()) return false;
  int index;
  if (IsDeleted(index)) {
    // Deleted and put back under the same key: an update, not a change more.
    deletedValues_.erase(deletedValues_.begin() + index);
    SetBufferStatus(Buffer, applyMode_ == amAppend ? rsInserted : rsUpdated);
    return false;
  }
  SetBufferStatus(Buffer, rsInserted);
  return true;
}

void TExtMemoryData::AddRecordFromBuffer(TRecordBuffer Buffer, bool Append) {
  // InsertRecord and AppendRecord add records as a post does: tracked.
  const bool counted = TrackInsert(Buffer);
  recordPos_ = Append ? order_.Size() : std::clamp(recordPos_, 0, order_.Size());
  TExtMemoryRecord r = InsertNewRecordAt(recordPos_);
  try {
    AssignAutoIncValues(Buffer);
    WriteRecordData(Buffer, recordPos_);
  } catch (...) {
    order_.Erase(recordPos_);
    DestroyRecord(r.Number());
    throw;
  }
  CheckSortedAround(recordPos_);
  ViewUpdated(recordPos_);
  if (counted) ++rowsChanged_;
}

void TExtMemoryData::PostRecordBuffer() {
  TDataSet::PostRecordBuffer();
  TRecordBuffer b = ActiveBuffer();
  bool counted = false;
  if (Tracking() && !IsLoading() && StatusField()) {
    if (State() == dsEdit) {
      if (CurrentStatus() == rsOriginal) {
        // Appending only: a loaded record stays as it was loaded.
        if (applyMode_ == amAppend) return;
        SetBufferStatus(b, rsUpdated);
        counted = true;
      }
    } else {
      counted = TrackInsert(b);
    }
  }
  if (State() == dsEdit) {
    UpdateCursorPos();
    WriteRecordData(b, recordPos_);
    CheckSortedAround(recordPos_);
    ViewUpdated(recordPos_);
    if (counted) ++rowsChanged_;
    return;
  }
  const int n = order_.Size();
  // Number the new record only once it is sure to be stored.
  NextID();
  AssignAutoIncValues(b);
  recordPos_ = recordPos_ < n ? std::max(recordPos_, 0) : n;
  TExtMemoryRecord r = InsertNewRecordAt(recordPos_);
  FillRecordFromBuffer(r.Number(), b);
  CheckSortedAround(recordPos_);
  ViewUpdated(recordPos_);
  if (counted) ++rowsChanged_;
}

void TExtMemoryData::DeleteCurrentRecord() {
  CheckNotReadingRecord();
  TExtMemoryRecord r = RecordAtIndex(recordPos_);
  if (!r) DatabaseError(u"No data found");
  int status = -1;
  Variant keys;
  if (Tracking() && !IsLoading() && StatusField()) {
    status = StoredStatus(r);
    if (status != rsInserted) {
      if (applyMode_ == amAppend) return;  // appending only: nothing loaded goes away
      keys = GetValues(keyFieldNames_);
    }
  }
  order_.Erase(recordPos_);
  DestroyRecord(r.Number());
  const int n = order_.Size();
  if (recordPos_ >= n) recordPos_ = n - 1;
  if (recordPos_ >= 0 && !PassesFilter(recordPos_)) recordPos_ = PriorPassing(recordPos_);
  if (status == rsInserted) {
    --rowsChanged_;
  } else if (status >= 0) {
    deletedValues_.push_back(keys);
    if (status == rsOriginal) ++rowsChanged_;
  }
}

void TExtMemoryData::CheckNotReadingRecord() const {
  if (ReadingRecord()) DatabaseError(u"Dataset not in edit or insert mode");
}

void TExtMemoryData::EmptyTable() {
  if (!Active()) return;
  CheckNotReadingRecord();
  CheckBrowseMode();
  const std::int32_t last = lastID_;
  FreeAllRecords();
  lastID_ = last;
  InvalidateFilterView();
  ClearBuffers();
  DataEvent(deDataSetChange, 0);
}

// ---------------------------------------------------------------- blobs

const AnsiString& TExtMemoryData::BlobSlotText(TField* Field, TRecordBuffer Buffer) const {
  int def = Field->FieldNo() - 1;
  return ExtrasOf(Buffer).Blobs.at(static_cast<std::size_t>(blobIndex_.at(static_cast<std::size_t>(def))));
}

void TExtMemoryData::StoreBlobSlotText(TField* Field, TRecordBuffer Buffer, const AnsiString& Text) {
  if (State() == dsFilter) DatabaseError(u"Dataset not in edit or insert mode");
  if (Buffer != ActiveBuffer()) return;
  int def = Field->FieldNo() - 1;
  ExtrasOf(Buffer).Blobs.at(static_cast<std::size_t>(blobIndex_.at(static_cast<std::size_t>(def)))) = Text;
}

void TExtMemoryData::RestoreBlobSlot(TField* Field) {
  TRecordBuffer b = ActiveBuffer();
  if (!b || Field->FieldNo() <= 0 || blobIndex_.at(static_cast<std::size_t>(Field->FieldNo() - 1)) < 0)
    return;
  const std::size_t blob =
      static_cast<std::size_t>(blobIndex_[static_cast<std::size_t>(Field->FieldNo() - 1)]);
  AnsiString& slot = ExtrasOf(b).Blobs.at(blob);
  TExtMemoryRecord r = RecordAtIndex(recordPos_);
  if (State() == dsEdit && r)
    slot = r.Extras().Blobs.at(blob);
  else
    slot.clear();
}

std::unique_ptr<rtl::TStream> TExtMemoryData::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  if (!Field->IsBlob() || Field->FieldNo() <= 0 ||
      blobIndex_.at(static_cast<std::size_t>(Field->FieldNo() - 1)) < 0)
    DatabaseErrorFmt(u"Field '%s' is not a blob field", Field->DisplayName());
  return std::make_unique<TExtMemBlobStream>(Field, Mode);
}

TExtMemBlobStream::TExtMemBlobStream(TField* Field, TBlobStreamMode Mode)
    : field_(Field), dataSet_(static_cast<TExtMemoryData*>(Field->DataSet())), mode_(Mode) {
  TRecordBuffer b;
  if (!dataSet_->ActiveRecordBuffer(b)) return;
  if (Mode != bmRead) {
    if (!(field_->Modified() && b == dataSet_->ActiveBuffer())) {
      if (field_->ReadOnly()) DatabaseErrorFmt(u"Field '%s' cannot be modified", field_->DisplayName());
      if (!IsEditMode(dataSet_->State())) DatabaseError(u"Dataset not in edit or insert mode");
    }
    cached_ = field_->Modified();
  }
  // Reading works on whatever buffer the state reads (a filter or lookup
  // tests its own record there, not the cursor's).
  buffer_ = b;
  opened_ = true;
  if (mode_ == bmWrite) Truncate();
  dataSet_->blobStreams_.push_back(this);
}

void TExtMemoryData::DetachBlobStreams(TRecordBuffer Buffer) {
  if (blobStreams_.empty()) return;
  auto keep = std::remove_if(blobStreams_.begin(), blobStreams_.end(), [Buffer](TExtMemBlobStream* s) {
    if (Buffer && s->buffer_ != Buffer) return false;
    s->Detach();
    return true;
  });
  blobStreams_.erase(keep, blobStreams_.end());
}

void TExtMemBlobStream::Detach() {
  opened_ = modified_ = false;
  buffer_ = nullptr;
  dataSet_ = nullptr;
}

TExtMemBlobStream::~TExtMemBlobStream() {
  if (dataSet_) {
    auto& open = dataSet_->blobStreams_;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
  }
  if (!modified_) return;
  try {
    field_->SetModified(true);
    dataSet_->DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field_));
  } catch (...) {
    dataSet_->PassStorageError(std::current_exception());
  }
}

const AnsiString* TExtMemBlobStream::StoredBlobText() const {
  if (buffer_) return &dataSet_->BlobSlotText(field_, buffer_);
  const int n = dataSet_->order_.Size();
  if (n == 0) return nullptr;
  int pos = std::clamp(dataSet_->recordPos_, 0, n - 1);
  int def = field_->FieldNo() - 1;
  return &dataSet_->RecordAtIndex(pos).Extras().Blobs.at(
      static_cast<std::size_t>(dataSet_->blobIndex_.at(static_cast<std::size_t>(def))));
}

std::int64_t TExtMemBlobStream::BlobTextLength() const {
  if (!opened_) return 0;
  const AnsiString* s = StoredBlobText();
  return s ? static_cast<std::int64_t>(s->size()) : 0;
}

std::int64_t TExtMemBlobStream::Read(void* Buffer, std::int64_t Count) {
  if (!opened_ || Count <= 0) return 0;
  const AnsiString* s = StoredBlobText();
  if (!s) return 0;
  std::int64_t size = static_cast<std::int64_t>(s->size());
  if (position_ >= size) return 0;
  Count = std::min(Count, size - position_);
  std::memcpy(Buffer, s->data() + position_, static_cast<std::size_t>(Count));
  position_ += Count;
  return Count;
}

std::int64_t TExtMemBlobStream::Write(const void* Buffer, std::int64_t Count) {
  if (!opened_ || !buffer_ || mode_ == bmRead || Count <= 0) return 0;
  AnsiString text = dataSet_->BlobSlotText(field_, buffer_);
  if (static_cast<std::int64_t>(text.size()) < position_ + Count)
    text.resize(static_cast<std::size_t>(position_ + Count));
  std::memcpy(text.data() + position_, Buffer, static_cast<std::size_t>(Count));
  dataSet_->StoreBlobSlotText(field_, buffer_, text);
  position_ += Count;
  modified_ = true;
  return Count;
}

std::int64_t TExtMemBlobStream::Seek(std::int64_t Offset, rtl::TSeekOrigin Origin) {
  std::int64_t target = Offset;
  if (Origin == rtl::TSeekOrigin::soCurrent)
    target = position_ + Offset;
  else if (Origin == rtl::TSeekOrigin::soEnd)
    target = BlobTextLength() + Offset;
  if (target < 0) throw rtl::EStreamError(u"Invalid blob position");
  position_ = target;
  return position_;
}

void TExtMemBlobStream::SetSize(std::int64_t NewSize) {
  if (!opened_ || !buffer_ || mode_ == bmRead) return;
  if (NewSize < 0) throw rtl::EStreamError(u"Invalid blob size");
  AnsiString text = dataSet_->BlobSlotText(field_, buffer_);
  text.resize(static_cast<std::size_t>(NewSize));
  dataSet_->StoreBlobSlotText(field_, buffer_, text);
  modified_ = true;
}

void TExtMemBlobStream::Truncate() {
  if (!opened_ || !buffer_ || mode_ == bmRead) return;
  dataSet_->StoreBlobSlotText(field_, buffer_, AnsiString());
  modified_ = true;
}

}  // namespace ext

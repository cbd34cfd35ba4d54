// The memory table's fetching and its filter: the records a cursor steps
// through, the filter's expression and handler, the view of passing records.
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

// ---------------------------------------------------------------- fetching and the filter

bool TExtMemoryData::FilterActive() const {
  return !filterSuspended_ && Filtered() && (filterParser_ || OnFilterRecord());
}

bool TExtMemoryData::FilterReadsOutside() const {
  if (OnFilterRecord()) return true;
  return std::any_of(filterFields_.begin(), filterFields_.end(),
                     [](const auto& e) { return e.second && e.second->FieldKind() != fkData; });
}

void TExtMemoryData::ForgetOutsideFilterAnswers() {
  if (FilterActive() && FilterReadsOutside()) InvalidateFilterView();
}

void TExtMemoryData::MoveBeforeFirst() {
  recordPos_ = -1;
  ForgetOutsideFilterAnswers();
}

void TExtMemoryData::MoveAfterLast() {
  recordPos_ = order_.Size();
  ForgetOutsideFilterAnswers();
}

void TExtMemoryData::RefreshStorage() { ForgetOutsideFilterAnswers(); }

TGetResult TExtMemoryData::FetchRecord(TRecordBuffer Buffer, TGetMode Mode, bool Report) {
  const int n = order_.Size();
  const bool filtered = FilterActive();
  TGetResult result = grOK;
  switch (Mode) {
    case gmCurrent:
      if (recordPos_ < 0 || recordPos_ >= n || (filtered && !PassesFilter(recordPos_))) result = grError;
      break;
    case gmNext:
      if (recordPos_ >= n - 1) {
        result = grEOF;
      } else if (!filtered) {
        ++recordPos_;
      } else {
        const int next = NextPassing(recordPos_);
        if (next < 0) {
          recordPos_ = n - 1;
          result = grEOF;
        } else {
          recordPos_ = next;
        }
      }
      break;
    case gmPrior:
      if (recordPos_ <= 0) {
        recordPos_ = -1;
        result = grBOF;
      } else if (!filtered) {
        recordPos_ = std::min(recordPos_, n) - 1;
        if (recordPos_ < 0) result = grBOF;
      } else {
        recordPos_ = PriorPassing(recordPos_);
        if (recordPos_ < 0) result = grBOF;
      }
      break;
  }
  if (result == grOK)
    FillBufferFromRecord(order_.At(recordPos_), Buffer);
  else if (result == grError && Report)
    DatabaseError(u"No data found");
  return result;
}

void TExtMemoryData::FetchRecords(const TRecordBuffer* Buffers, int Count, TGetMode Mode, int& Fetched) {
  if (FilterActive() || Mode == gmCurrent) {
    TDataSet::FetchRecords(Buffers, Count, Mode, Fetched);
    return;
  }
  // Without a filter the records are the neighbours in the order: the cursor
  // ends where fetching them one at a time would leave it.
  const int n = order_.Size();
  if (Mode == gmNext) {
    for (; Fetched < Count && recordPos_ < n - 1; ++Fetched)
      FillBufferFromRecord(order_.At(++recordPos_), Buffers[Fetched]);
    return;
  }
  recordPos_ = std::min(recordPos_, n);
  for (; Fetched < Count && recordPos_ > 0; ++Fetched)
    FillBufferFromRecord(order_.At(--recordPos_), Buffers[Fetched]);
  if (Fetched < Count) recordPos_ = -1;
}

bool TExtMemoryData::PassesFilter(int Pos) {
  if (!FilterActive()) return true;
  if (Pos < 0 || Pos >= order_.Size()) return false;
  if (!FilterReadsOutside()) {
    EnsureFilterView();
    return order_.Flag(Pos);
  }
  // A kept answer may be out of date: ask again, and keep the new one for
  // the filtered count.
  const bool pass = EvaluateFilter(order_.At(Pos));
  order_.SetFlag(Pos, pass);
  return pass;
}

int TExtMemoryData::NextPassing(int Pos) {
  if (!FilterReadsOutside()) {
    EnsureFilterView();
    return order_.NextFlagged(Pos);
  }
  for (int p = std::max(Pos + 1, 0); p < order_.Size(); ++p)
    if (PassesFilter(p)) return p;
  return -1;
}

int TExtMemoryData::PriorPassing(int Pos) {
  if (!FilterReadsOutside()) {
    EnsureFilterView();
    return order_.PriorFlagged(Pos);
  }
  for (int p = std::min(Pos, order_.Size()) - 1; p >= 0; --p)
    if (PassesFilter(p)) return p;
  return -1;
}

void TExtMemoryData::BindFilterComparison() {
  TBoundComparison& b = boundFilter_;
  b.state = TBoundComparison::kNone;
  CompileFilterProgram();
  // Subclasses may answer field names their own way.
  if (!filterParser_ || !active_ || typeid(*this) != typeid(TExtMemoryData)) return;
  TScan scan;
  if (!scan.Parse(Filter()) || scan.Count() != 4 || scan[0].Token() != tkIdentifier ||
      scan[1].Token() != tkOperator || scan[2].Token() != tkInteger || scan[3].Token() != tkEOF)
    return;
  const char16_t op = scan[1].Chr();
  if (op != u'<' && op != u'>' && op != u'=') return;
  std::int32_t constant;
  if (!rtl::TryStrToInt(scan[2].Str(), constant)) return;
  TField* f = FindField(scan[0].Str());
  if (!f || f->FieldKind() != fkData || f->FieldNo() <= 0 || f->FieldNo() > static_cast<int>(offsets_.size()))
    return;
  const std::size_t def = static_cast<std::size_t>(f->FieldNo() - 1);
  const TFieldType t = defTypes_[def];
  if (offsets_[def] < 0 || f->DataType() != t) return;
  switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      break;
    default:
      return;
  }
  b.offset = offsets_[def];
  b.type = t;
  b.op = op;
  b.constant = constant;
  b.state = TBoundComparison::kBound;
}

void TExtMemoryData::CompileFilterProgram() {
  filterProgram_.Clear();
  // As for the comparison: subclasses may answer field names their own way.
  if (!filterParser_ || !active_ || typeid(*this) != typeid(TExtMemoryData)) return;
  filterProgram_.Compile(filterParser_->Tree(), filterParser_->EnableWildcardMatching(),
                         [this](const String& Name, TExtFilterProgram::TFieldSlot& Slot) {
                           TField* f = FindField(Name);
                           if (!f || f->FieldKind() != fkData || f->FieldNo() <= 0 ||
                               f->FieldNo() > static_cast<int>(offsets_.size()))
                             return false;
                           const std::size_t def = static_cast<std::size_t>(f->FieldNo() - 1);
                           if (offsets_[def] < 0 || f->DataType() != defTypes_[def]) return false;
                           Slot.field = f;
                           Slot.offset = offsets_[def];
                           return true;
                         });
}

bool TExtMemoryData::EvaluateFilter(std::uint32_t No) {
  if (boundFilter_.state == TBoundComparison::kUnbound) BindFilterComparison();
  if (boundFilter_.state == TBoundComparison::kBound && !OnFilterRecord()) {
    // The parser's reading: an empty field is less than anything and
    // equal to nothing but another empty value.
    const std::uint8_t* slot = DataOf(No) + boundFilter_.offset;
    if (!slot[0]) return boundFilter_.op == u'<';
    const std::int64_t v = IntOf(slot + 1, boundFilter_.type);
    switch (boundFilter_.op) {
      case u'<':
        return v < boundFilter_.constant;
      case u'>':
        return v > boundFilter_.constant;
      default:
        return v == boundFilter_.constant;
    }
  }
  if (!filterProgram_.Empty() && !OnFilterRecord() && filterProgram_.Ready())
    return filterProgram_.Passes(DataOf(No));
  bool accept = true;
  TDataSetState old = SetTempState(dsFilter);
  // Without calculated fields, blobs or variants the whole record is its
  // data area: the filter reads it in place.
  const bool direct = CalcFieldsSize() == 0 && blobCount_ == 0 && variantCount_ == 0;
  try {
    const ui::TScopeExit restore([&] {
      filterBuffer_ = nullptr;
      RestoreState(old);
    });
    if (direct)
      filterBuffer_ = DataOf(No);
    else
      FillBufferFromRecord(No, SpareBuffer());
    if (filterParser_ && filterParser_->Eval()) {
      const Variant& v = filterParser_->Value();
      accept = !v.IsNull() && !v.IsEmpty() && v.AsBoolean();
    }
    if (OnFilterRecord()) OnFilterRecord()(this, accept);
  } catch (...) {
    PassStorageError(std::current_exception());
  }
  return accept;
}

void TExtMemoryData::EnsureFilterView() {
  if (order_.FlagsValid()) return;
  if (boundFilter_.state == TBoundComparison::kUnbound) BindFilterComparison();
  // Nothing else runs while the program tests every record: readied once,
  // it stays ready for the whole pass.
  if (boundFilter_.state != TBoundComparison::kBound && !filterProgram_.Empty() && !OnFilterRecord() &&
      filterProgram_.Ready()) {
    order_.EvaluateFlags([this](std::uint32_t No) { return filterProgram_.Passes(DataOf(No)); });
    return;
  }
  order_.EvaluateFlags([this](std::uint32_t No) { return EvaluateFilter(No); });
}

void TExtMemoryData::ViewUpdated(int Pos) {
  if (order_.FlagsValid()) order_.SetFlag(Pos, EvaluateFilter(order_.At(Pos)));
}

void TExtMemoryData::FilterChanged() {
  InvalidateFilterView();
  if (Active() && Filtered()) First();
}

void TExtMemoryData::SetFiltered(bool Value) {
  if (Active()) {
    CheckBrowseMode();
    TDataSet::SetFiltered(Value);
    InvalidateFilterView();
    First();
  } else {
    TDataSet::SetFiltered(Value);
    InvalidateFilterView();
  }
}

void TExtMemoryData::SetFilter(const String& Value) {
  if (Active()) CheckBrowseMode();
  TDataSet::SetFilter(Value);
  RebuildFilterParser();
  FilterChanged();
}

void TExtMemoryData::SetOnFilterRecord(TFilterRecordEvent Value) {
  if (Active()) CheckBrowseMode();
  TDataSet::SetOnFilterRecord(std::move(Value));
  FilterChanged();
}

void TExtMemoryData::RebuildFilterParser() {
  filterParser_.reset();
  filterFields_.clear();
  boundFilter_.state = TBoundComparison::kUnbound;
  filterProgram_.Clear();
  if (Filter().empty()) return;
  filterParser_ = std::make_unique<TExprParser>();
  // On from the first record: switching it on after the first evaluation
  // would judge that record alone without masks.
  filterParser_->SetEnableWildcardMatching(true);
  filterParser_->OnGetVariable = [this](TExprParser*, const String& Name, Variant& Value) {
    return FieldValueByName(Name, Value);
  };
  filterParser_->SetExpression(Filter());
}

bool TExtMemoryData::FieldValueByName(const String& Name, Variant& Value) {
  // The parser asks by name for every record; each name is resolved once.
  TField* f = nullptr;
  auto it = std::find_if(filterFields_.begin(), filterFields_.end(),
                         [&](const auto& e) { return e.first == Name; });
  if (it != filterFields_.end()) {
    f = it->second;
  } else {
    f = FindField(Name);
    if (Active()) filterFields_.emplace_back(Name, f);
  }
  if (!f) return false;
  Value = f->Value();
  return true;
}

void TExtMemoryData::PassStorageError(std::exception_ptr Error) {
  if (ApplicationErrorHandler) ApplicationErrorHandler(Error);
}

}  // namespace ext

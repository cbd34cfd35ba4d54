#include "grid/sums/db_sum_list.h"

#include <cmath>
#include <memory>

#include "platform/classes/scoped_change.h"
#include "grid/sums/sums_internal.h"
#include "platform/classes/typinfo.h"

namespace grid {

using namespace ui;
using namespace sums_detail;

// --- one aggregate ------------------------------------------------------------------

const TClassInfo& TDBSum::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TDBSum>("TDBSum", &TCollectionItem::StaticClassInfo())
                                     .Str("FieldName", &TDBSum::FieldName, &TDBSum::SetFieldName)
                                     .Enum("GroupOperation", "TGroupOperation", {"goSum", "goAvg", "goCount"},
                                           &TDBSum::GroupOperation, &TDBSum::SetGroupOperation, goSum)
                                     .Unit("DBSumLst")
                                     .Build();
  return info;
}

void TDBSum::SetFieldName(const String& Value) {
  FFieldName = Value;
  Changed(false);
}

void TDBSum::SetGroupOperation(TGroupOperation Value) {
  FGroupOperation = Value;
  Changed(false);
}

void TDBSum::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TDBSum*>(Source);
  if (!src) {
    TCollectionItem::Assign(Source);
    return;
  }
  FFieldName = src->FFieldName;
  FGroupOperation = src->FGroupOperation;
  Changed(false);
}

TDBSum::~TDBSum() {
  if (!FBinding) return;
  *FBinding = nullptr;
  // Null while the collection itself is being torn down: nobody to rebind then.
  if (auto* sums = dynamic_cast<TDBSumCollection*>(Collection())) sums->FBindingLost = true;
}

rtl::Variant TDBSum::SumVariant() const {
  if (!SumValid) return rtl::Variant::Null();
  return rtl::Variant(rtl::Currency{SumValue});
}

TDBSumCollection::TDBSumCollection(TDBSumListProducer* Owner)
    : TCollection(
          [this](TCollection* C) -> TCollectionItem* {
            // An item announces itself before it is whole: no scan until it is.
            ++FMaking;
            ui::TScopeExit made([this] { --FMaking; });
            TDBSum* sum = nullptr;
            sum = new TDBSum(C);
            return sum;
          },
          Owner),
      FOwner(Owner) {}

TDBSum* TDBSumCollection::Add() {
  auto* sum = static_cast<TDBSum*>(TCollection::Add());
  Changed();
  return sum;
}

TDBSum* TDBSumCollection::GetSumByOpAndFName(TGroupOperation AGroupOperation,
                                             const String& AFieldName) const {
  for (int i = 0; i < Count(); ++i) {
    TDBSum* sum = SumAt(i);
    if (sum->GroupOperation() == AGroupOperation && rtl::AnsiSameText(sum->FieldName(), AFieldName))
      return sum;
  }
  return nullptr;
}

void TDBSumCollection::Update(TCollectionItem*) {
  if (FMaking != 0) return;
  if (FBindingLost && !FRebinding) {
    FBindingLost = false;
    FRebinding = true;
    ui::TUpdateLock lock(*this);  // one scan for the rebound items and the change that freed them
    ui::TScopeExit rebound([this] { FRebinding = false; });
    FOwner->RebindSums();
    return;
  }
  FOwner->SumItemsChanged();
}

db::TDataSet* TSLBookmarkListEx::DataSet() const { return FSumListProducer->DataSet(); }

// --- the producer ---------------------------------------------------------------------

const TClassInfo& TDBSumListProducer::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TDBSumListProducer>("TDBSumListProducer", &TPersistent::StaticClassInfo())
          .Unit("DBSumLst")
          .Build();
  return info;
}

TDBSumListProducer::TDBSumListProducer(TComponent* Owner) : FOwner(Owner) {
  FSumCollection = std::make_unique<TDBSumCollection>(this);
  FVirtualRecList = std::make_unique<TSLBookmarkListEx>(this);
}

TDBSumListProducer::~TDBSumListProducer() {
  Deactivate(false);
  FSumCollection.reset();
  FVirtualRecList.reset();
}

void TDBSumListProducer::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TDBSumListProducer*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  SetActive(src->Active());
  SetDataSet(src->DataSet());
  SetExternalRecalc(src->ExternalRecalc());
  SetSumCollection(src->SumCollection());
  SumListChanged = src->SumListChanged;
  SetVirtualRecords(src->VirtualRecords());
  OnAfterRecalcAll = src->OnAfterRecalcAll;
  OnRecalcAll = src->OnRecalcAll;
}

bool TDBSumListProducer::Idle() const {
  if (!FOwner) return false;
  TComponentState state = FOwner->ComponentState();
  return state.Contains(csLoading) || (state.Contains(csDesigning) && !FDesignTimeWork);
}

bool TDBSumListProducer::VirtualRecordsInUse() const {
  return FDataSet && !FDataSet->IsSequenced() && FVirtualRecords && FActive;
}

void TDBSumListProducer::FireChanged() {
  if (SumListChanged) SumListChanged(this);
}

void TDBSumListProducer::Activate(bool ARecalcAll) {
  FActive = true;
  if (Idle()) return;
  SetDataSetEvents();
  if (ARecalcAll) RecalcAll();
}

void TDBSumListProducer::Deactivate(bool AClearSumValues) {
  FActive = false;
  if (Idle()) return;
  RestoreDataSetEvents();
  if (AClearSumValues) ClearSumValues();
}

void TDBSumListProducer::SetActive(bool Value) {
  if (Value == FActive) return;
  if (Value)
    Activate(true);
  else
    Deactivate(true);
}

void TDBSumListProducer::SetDataSet(db::TDataSet* Value) {
  if (Value && Value == FDataSet && Value->IsDestroying()) {
    RestoreDataSetEvents();
    FDataSet = nullptr;
    return;
  }
  if (Value == FDataSet) return;
  if (Idle()) {
    FDataSet = Value;
    return;
  }
  bool wasActive = FActive;
  Deactivate(true);
  FDataSet = Value;
  if (wasActive) Activate(true);
}

void TDBSumListProducer::ActivateAfterLoad() {
  if (FDataSet && FActive) Activate(true);
}

void TDBSumListProducer::SetExternalRecalc(bool Value) {
  if (Value == FExternalRecalc) return;
  FExternalRecalc = Value;
  RecalcAll();
}

void TDBSumListProducer::SetVirtualRecords(bool Value) {
  if (Value == FVirtualRecords) return;
  FVirtualRecords = Value;
  if (Value) RecalcAll();
}

void TDBSumListProducer::SumItemsChanged() { RecalcAll(); }

void TDBSumListProducer::ClearSumValues() {
  for (int i = 0; i < FSumCollection->Count(); ++i) {
    TDBSum* sum = FSumCollection->SumAt(i);
    sum->SumValue = 0;
    sum->SumValid = true;
    sum->Value = 0;
    sum->FSumValueAsSum = 0;
    sum->FNotNullRecordCount = 0;
  }
  FireChanged();
}

// --- record numbers ----------------------------------------------------------------------

int TDBSumListProducer::StartPosition() const {
  return (FOldRecNo < 0 || FOldRecNo >= FVirtualRecList->Count()) ? 0 : FOldRecNo;
}

int TDBSumListProducer::IndexOfBookmark(const db::TBookmark& Bookmark) {
  int count = FVirtualRecList->Count();
  if (count == 0 || Bookmark.empty()) return -1;
  int i = StartPosition();
  int cmp = FDataSet->CompareBookmarks(FVirtualRecList->ItemAt(i), Bookmark);
  int step = cmp > 0 ? -1 : 1;
  while (cmp != 0) {
    i += step;
    if (i < 0 || i >= count) return -1;
    cmp = FDataSet->CompareBookmarks(FVirtualRecList->ItemAt(i), Bookmark);
  }
  FOldRecNo = i;
  return i;
}

void TDBSumListProducer::InsertLateBookmark(const db::TBookmark& Bookmark) {
  int count = FVirtualRecList->Count();
  int i = StartPosition();
  if (count > 0) {
    if (FDataSet->CompareBookmarks(FVirtualRecList->ItemAt(i), Bookmark) < 0) {
      while (i < count && FDataSet->CompareBookmarks(FVirtualRecList->ItemAt(i), Bookmark) < 0) ++i;
    } else {
      while (i > 0 && FDataSet->CompareBookmarks(FVirtualRecList->ItemAt(i - 1), Bookmark) > 0) --i;
    }
  }
  FVirtualRecList->InsertItem(i, Bookmark);
  FOldRecNo = i;
}

int TDBSumListProducer::RecNo() {
  if (VirtualRecordsInUse()) return 1 + IndexOfBookmark(FDataSet->GetBookmark());
  return FDataSet ? FDataSet->RecNo() : -1;
}

void TDBSumListProducer::SetRecNo(int Value) {
  if (!FDataSet) return;
  if (VirtualRecordsInUse()) {
    if (Value >= 1 && Value <= FVirtualRecList->Count())
      FDataSet->GotoBookmark(FVirtualRecList->ItemAt(Value - 1));
  } else {
    FDataSet->SetRecNo(Value);
  }
}

int TDBSumListProducer::RecordCount() {
  if (!FDataSet) return 0;
  if (VirtualRecordsInUse()) return FVirtualRecList->Count();
  return FDataSet->RecordCount();
}

bool TDBSumListProducer::IsSequenced() {
  if (FDataSet && FDataSet->IsSequenced()) return true;
  if (!FDataSet || !FVirtualRecords || !FActive) return false;
  return FVirtualRecList->Count() > 0 || (FDataSet->Bof() && FDataSet->Eof());
}

// --- hooking ------------------------------------------------------------------------------

void TDBSumListProducer::SetDataSetEvents() {
  if (!FDataSet || FEventsOverloaded) return;
  FMasterDataset = nullptr;
  if (IsPublishedProp(FDataSet, "MasterSource") && PropType(FDataSet, "MasterSource") == tkClass)
    if (auto* source = dynamic_cast<db::TDataSource*>(GetObjectProp(FDataSet, "MasterSource")))
      FMasterDataset = source->DataSet();
  using P = TDBSumListProducer;
  Hook(FDataSet->AfterEdit, &P::HandleAfterEdit, &P::OldAfterEdit);
  Hook(FDataSet->AfterInsert, &P::HandleAfterInsert, &P::OldAfterInsert);
  Hook(FDataSet->AfterOpen, &P::HandleAfterOpen, &P::OldAfterOpen);
  Hook(FDataSet->AfterPost, &P::HandleAfterPost, &P::OldAfterPost);
  Hook(FDataSet->AfterScroll, &P::HandleAfterScroll, &P::OldAfterScroll);
  Hook(FDataSet->BeforeDelete, &P::HandleBeforeDelete, &P::OldBeforeDelete);
  Hook(FDataSet->AfterClose, &P::HandleAfterClose, &P::OldAfterClose);
  Hook(FDataSet->AfterCancel, &P::HandleAfterCancel, &P::OldAfterCancel);
  if (FMasterDataset)
    Hook(FMasterDataset->AfterScroll, &P::HandleMasterAfterScroll, &P::OldMasterAfterScroll);
  FEventsOverloaded = true;
}

namespace {

// A replaced handler as the producer keeps it: called where it is kept, so
// what it remembers between calls stays, and kept alive by each call, so one
// that unhooks or frees the producer runs to its end.
struct TKeptHandler {
  std::shared_ptr<db::TDataSetNotifyEvent> Handler;
  // Empty when the producer it stood for let go and had none to give back.
  void operator()(db::TDataSet* DataSet) const {
    if (*Handler) (*Handler)(DataSet);
  }
};

db::TDataSetNotifyEvent Kept(db::TDataSetNotifyEvent Event) {
  if (!Event) return {};
  return TKeptHandler{std::make_shared<db::TDataSetNotifyEvent>(std::move(Event))};
}

// The handler as it was given: copied, as it may be running now.
db::TDataSetNotifyEvent Released(const db::TDataSetNotifyEvent& Event) {
  if (const auto* kept = Event.target<TKeptHandler>()) return *kept->Handler;
  return Event;
}

}  // namespace

void TDBSumListProducer::Hook(db::TDataSetNotifyEvent& Event,
                              void (TDBSumListProducer::*Handler)(db::TDataSet*),
                              db::TDataSetNotifyEvent TDBSumListProducer::*Saved) {
  this->*Saved = Kept(std::move(Event));
  Event = THook{this, Handler, Saved};
}

void TDBSumListProducer::Unhook(db::TDataSetNotifyEvent& Event,
                                db::TDataSetNotifyEvent TDBSumListProducer::*Saved) {
  // Walks the chain of producers from the event: the slot that calls this
  // producer takes what this one called, wherever it stands.
  db::TDataSetNotifyEvent* slot = &Event;
  for (;;) {
    if (auto* kept = slot->target<TKeptHandler>()) slot = kept->Handler.get();
    const THook* hook = slot->target<THook>();
    if (!hook) return;
    if (hook->Producer == this) {
      *slot = Released(this->*Saved);
      return;
    }
    slot = &(hook->Producer->*(hook->Saved));
  }
}

void TDBSumListProducer::RestoreDataSetEvents() {
  if (!FEventsOverloaded) return;
  if (FDataSet) {
    using P = TDBSumListProducer;
    Unhook(FDataSet->AfterEdit, &P::OldAfterEdit);
    Unhook(FDataSet->AfterInsert, &P::OldAfterInsert);
    Unhook(FDataSet->AfterOpen, &P::OldAfterOpen);
    Unhook(FDataSet->AfterPost, &P::OldAfterPost);
    Unhook(FDataSet->AfterScroll, &P::OldAfterScroll);
    Unhook(FDataSet->BeforeDelete, &P::OldBeforeDelete);
    Unhook(FDataSet->AfterClose, &P::OldAfterClose);
    Unhook(FDataSet->AfterCancel, &P::OldAfterCancel);
  }
  if (FMasterDataset) Unhook(FMasterDataset->AfterScroll, &TDBSumListProducer::OldMasterAfterScroll);
  OldAfterEdit = OldAfterInsert = OldAfterOpen = OldAfterPost = OldAfterScroll = OldBeforeDelete =
      OldAfterClose = OldAfterCancel = OldMasterAfterScroll = nullptr;
  FMasterDataset = nullptr;
  FEventsOverloaded = false;
  FVirtualRecList->Clear();
}

// --- handlers --------------------------------------------------------------------------------

namespace {

// The items a handler works on: counts, and aggregates of a named field.
bool Works(const TDBSum* Sum) { return Sum->GroupOperation() == goCount || !Sum->FieldName().empty(); }

}  // namespace

void TDBSumListProducer::HandleAfterEdit(db::TDataSet* DataSet) {
  // Taken first: the work below may free this producer or unhook it.
  const db::TDataSetNotifyEvent saved = OldAfterEdit;
  if (FActive) {
    for (int i = 0; i < FSumCollection->Count(); ++i) {
      TDBSum* sum = FSumCollection->SumAt(i);
      if (!Works(sum)) continue;
      db::TField* f = sum->FieldName().empty() ? nullptr : FDataSet->FieldByName(sum->FieldName());
      if (sum->GroupOperation() == goCount) {
        sum->Value = (f && f->IsNull()) ? 0 : 1;
      } else {
        sum->Value = f->IsNull() ? 0 : FieldUnits(f, sum->SumValid);
        sum->VarValue = f->Value();
      }
    }
  }
  if (saved) saved(DataSet);
}

void TDBSumListProducer::HandleAfterInsert(db::TDataSet* DataSet) {
  // Taken first: the work below may free this producer or unhook it.
  const db::TDataSetNotifyEvent saved = OldAfterInsert;
  if (FActive) {
    for (int i = 0; i < FSumCollection->Count(); ++i) {
      TDBSum* sum = FSumCollection->SumAt(i);
      if (!Works(sum)) continue;
      // A new record counts nothing yet, whatever values it was given on
      // insert: posting adds all it holds.
      sum->Value = 0;
      sum->VarValue = rtl::Variant::Null();
    }
    if (VirtualRecordsInUse()) {
      db::TBookmark bookmark = FDataSet->GetBookmark();
      if (bookmark.empty())
        FTryedInsert = true;
      else
        FVirtualRecList->AppendItem(bookmark);
    }
  }
  if (saved) saved(DataSet);
}

bool TDBSumListProducer::AnyInvalid() const {
  for (int i = 0; i < FSumCollection->Count(); ++i)
    if (!FSumCollection->SumAt(i)->SumValid) return true;
  return false;
}

void TDBSumListProducer::HandleAfterPost(db::TDataSet* DataSet) {
  // Taken first: the work below may free this producer or unhook it.
  const db::TDataSetNotifyEvent saved = OldAfterPost;
  if (FActive && (AnyInvalid() || FDataSet->Filtered())) {
    // A difference cannot bring back a result that lost count: the record
    // just changed may have been what spoilt it. Under a filter the record
    // posted may have left it, and the cursor stands on another record
    // then: a difference would count the one left and add the other's
    // value. The scan lists every record's bookmark afresh, a new one's
    // included.
    FTryedInsert = false;
    RecalcAll();
  } else if (FActive) {
    for (int i = 0; i < FSumCollection->Count(); ++i) {
      TDBSum* sum = FSumCollection->SumAt(i);
      if (!Works(sum)) continue;
      db::TField* f = sum->FieldName().empty() ? nullptr : FDataSet->FieldByName(sum->FieldName());
      switch (sum->GroupOperation()) {
        case goSum: {
          std::int64_t now = f->IsNull() ? 0 : FieldUnits(f, sum->SumValid);
          AddUnits(sum->SumValue, now, sum->SumValid);
          AddUnits(sum->SumValue, -sum->Value, sum->SumValid);
          break;
        }
        case goAvg:
          if (f->IsNull()) {
            AddUnits(sum->FSumValueAsSum, -sum->Value, sum->SumValid);
            if (!sum->VarValue.IsNull()) --sum->FNotNullRecordCount;
          } else {
            AddUnits(sum->FSumValueAsSum, FieldUnits(f, sum->SumValid), sum->SumValid);
            AddUnits(sum->FSumValueAsSum, -sum->Value, sum->SumValid);
            if (sum->VarValue.IsNull()) ++sum->FNotNullRecordCount;
          }
          sum->SumValue = AverageUnits(sum->FSumValueAsSum, sum->FNotNullRecordCount);
          break;
        case goCount:
          sum->SumValue += ((f && f->IsNull()) ? 0 : 1) * kUnit - sum->Value * kUnit;
          break;
      }
    }
    if (VirtualRecordsInUse() && FTryedInsert) {
      InsertLateBookmark(FDataSet->GetBookmark());
      FTryedInsert = false;
    }
    FireChanged();
  }
  if (saved) saved(DataSet);
}

void TDBSumListProducer::HandleBeforeDelete(db::TDataSet* DataSet) {
  if (!ui::Fire(this, OldBeforeDelete, DataSet) || !FActive) return;
  if (AnyInvalid()) FRecountAfterDelete = true;
  for (int i = 0; i < FSumCollection->Count(); ++i) {
    TDBSum* sum = FSumCollection->SumAt(i);
    if (!Works(sum)) continue;
    db::TField* f = sum->FieldName().empty() ? nullptr : FDataSet->FieldByName(sum->FieldName());
    switch (sum->GroupOperation()) {
      case goSum:
        if (!f->IsNull()) AddUnits(sum->SumValue, -FieldUnits(f, sum->SumValid), sum->SumValid);
        break;
      case goAvg:
        if (!f->IsNull()) {
          AddUnits(sum->FSumValueAsSum, -FieldUnits(f, sum->SumValid), sum->SumValid);
          --sum->FNotNullRecordCount;
        }
        sum->SumValue = AverageUnits(sum->FSumValueAsSum, sum->FNotNullRecordCount);
        break;
      case goCount:
        if (!(f && f->IsNull())) sum->SumValue -= kUnit;
        break;
    }
  }
  if (VirtualRecordsInUse()) {
    int index = IndexOfBookmark(FDataSet->GetBookmark());
    if (index >= 0) FVirtualRecList->DeleteItem(index);
  }
  FireChanged();
}

void TDBSumListProducer::HandleAfterScroll(db::TDataSet* DataSet) {
  if (!ui::Fire(this, OldAfterScroll, DataSet) || !FActive || Changing || !FDataSet) return;
  // A delete ends with this scroll.
  if (FRecountAfterDelete) {
    FRecountAfterDelete = false;
    RecalcAll();
    return;
  }
  bool filterChanged = FDataSet->Filtered() && FDataSet->Filter() != Filter;
  if (filterChanged || FDataSet->Filtered() != Filtered) RecalcAll();
}

void TDBSumListProducer::HandleMasterAfterScroll(db::TDataSet* DataSet) {
  if (ui::Fire(this, OldMasterAfterScroll, DataSet) && FActive && !Changing) RecalcAll();
}

void TDBSumListProducer::HandleAfterOpen(db::TDataSet* DataSet) {
  // Taken first: the work below may free this producer or unhook it.
  const db::TDataSetNotifyEvent saved = OldAfterOpen;
  if (FActive) RecalcAll();
  if (saved) saved(DataSet);
}

void TDBSumListProducer::HandleAfterClose(db::TDataSet* DataSet) {
  // Taken first: the work below may free this producer or unhook it.
  const db::TDataSetNotifyEvent saved = OldAfterClose;
  if (FActive) {
    ClearSumValues();
    Changing = false;
  }
  FVirtualRecList->Clear();
  if (saved) saved(DataSet);
}

void TDBSumListProducer::HandleAfterCancel(db::TDataSet* DataSet) {
  if (ui::Fire(this, OldAfterCancel, DataSet)) FTryedInsert = false;
}

// --- the full scan ----------------------------------------------------------------------------

void TDBSumListProducer::RecalcAll() {
  if (Idle() || !FActive || !FDataSet || !FDataSet->Active() || !FEventsOverloaded) return;
  const unsigned run = ++FRecalcRuns;
  ClearSumValues();
  FOldRecNo = -1;
  // The handlers may free this producer with the grid that owns it.
  const ui::TLifeMark alive = LifeMark();
  if (!ui::Fire(this, OnRecalcAll, this)) return;
  auto finish = [this, alive] {
    if (!*alive) return;
    if (FDataSet) {
      Filtered = FDataSet->Filtered();
      Filter = FDataSet->Filter();
    }
    Changing = false;
    FireChanged();
  };
  // The handler may have let the dataset go, closed it or switched this
  // producer off; a scan of its own may have run meanwhile.
  if (FExternalRecalc || run != FRecalcRuns || !FActive || !FDataSet || !FDataSet->Active()) {
    finish();
    return;
  }
  db::TDataSet* ds = FDataSet;
  bool virtualList = !ds->IsSequenced() && FVirtualRecords;
  bool scan = virtualList;
  for (int i = 0; i < FSumCollection->Count() && !scan; ++i) scan = Works(FSumCollection->SumAt(i));
  ui::TScopeExit done(finish);
  if (scan) {
    std::vector<db::TField*> fields(static_cast<std::size_t>(FSumCollection->Count()), nullptr);
    for (int i = 0; i < FSumCollection->Count(); ++i) {
      TDBSum* sum = FSumCollection->SumAt(i);
      if (!sum->FieldName().empty()) fields[static_cast<std::size_t>(i)] = ds->FieldByName(sum->FieldName());
    }
    // The dataset's own scroll handlers run at every step and may change the
    // items, the dataset or its state; a scan they start does the whole work.
    // They may also free this producer (with the grid that owns it) or the
    // dataset: the walk then ends, and a dataset left returns to its record.
    const ui::TLifeMark dataAlive = ds->LifeMark();
    auto superseded = [&] {
      return !*alive || !*dataAlive || run != FRecalcRuns || FDataSet != ds || !ds->Active() ||
             FSumCollection->Count() != static_cast<int>(fields.size());
    };
    db::TBookmark saved = ds->GetBookmark();
    {
      // The controls come back and the cursor returns also when a value
      // does not convert.
      // Enabled again only while the dataset lives.
      const ui::TCallPair<db::TDataSet, &db::TDataSet::DisableControls, &db::TDataSet::EnableControls> off(
          ds);
      ui::TScopeExit back([&] {
        if (!*dataAlive || !ds->Active()) return;
        if (superseded()) {
          if (!saved.empty() && ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
        } else if (!saved.empty()) {
          ds->GotoBookmark(saved);
        } else {
          ds->First();
        }
      });
      FVirtualRecList->Clear();
      Changing = true;
      ds->First();
      while (!superseded() && !ds->Eof()) {
        for (int i = 0; i < FSumCollection->Count(); ++i) {
          TDBSum* sum = FSumCollection->SumAt(i);
          db::TField* f = fields[static_cast<std::size_t>(i)];
          if (!Works(sum)) continue;
          switch (sum->GroupOperation()) {
            case goSum:
              if (!f->IsNull()) AddUnits(sum->SumValue, FieldUnits(f, sum->SumValid), sum->SumValid);
              break;
            case goAvg:
              if (!f->IsNull()) {
                AddUnits(sum->FSumValueAsSum, FieldUnits(f, sum->SumValid), sum->SumValid);
                ++sum->FNotNullRecordCount;
              }
              break;
            case goCount:
              if (!(f && f->IsNull())) sum->SumValue += kUnit;
              break;
          }
        }
        if (virtualList) FVirtualRecList->AppendItem(ds->GetBookmark());
        ds->Next();
      }
    }
    if (superseded()) return;
    for (int i = 0; i < FSumCollection->Count(); ++i) {
      TDBSum* sum = FSumCollection->SumAt(i);
      if (sum->GroupOperation() == goAvg)
        sum->SumValue = AverageUnits(sum->FSumValueAsSum, sum->FNotNullRecordCount);
    }
  }
  ui::Fire(this, OnAfterRecalcAll, this);
}

}  // namespace grid

#include "grid/editor_support/bm_list.h"

#include "platform/classes/scoped_change.h"

#include <string>

namespace grid {

TBMListEx::~TBMListEx() {
  try {
    list_.clear();
    NotifyChanged();
  } catch (...) {
  }
}

void TBMListEx::IndexError(int Index) {
  throw rtl::EListError(u"List index out of bounds (" + rtl::Utf8ToString(std::to_string(Index)) + u")");
}

void TBMListEx::RaiseListError(const rtl::String& Msg) { throw rtl::Exception(Msg); }

void TBMListEx::ListItemChanged(const TBytes&) {
  cache_.clear();
  cacheIndex_ = -1;
}

int TBMListEx::CompareItems(const TBytes& A, const TBytes& B) const {
  db::TDataSet* ds = DataSet();
  if (ds) return ds->CompareBookmarks(A, B);
  return A < B ? -1 : (B < A ? 1 : 0);
}

bool TBMListEx::Find(const TBytes& Item, int& Index) {
  // The cache answers for the same bookmark bytes; bookmarks are values here,
  // so an equal one stands for the same record.
  if (cacheIndex_ >= 0 && Item == cache_) {
    Index = cacheIndex_;
    return cacheFind_;
  }
  int L = 0, H = Count() - 1;
  bool found = false;
  while (L <= H) {
    int M = (L + H) / 2;
    int C = CompareItems(list_[static_cast<std::size_t>(M)], Item);
    if (C < 0) {
      L = M + 1;
    } else {
      H = M - 1;
      if (C == 0) {
        L = M;
        found = true;
      }
    }
  }
  Index = L;
  cache_ = Item;
  cacheIndex_ = Index;
  cacheFind_ = found;
  return found;
}

int TBMListEx::IndexOf(const TBytes& Item) {
  int i = -1;
  return Find(Item, i) ? i : -1;
}

TBytes TBMListEx::CurrentBookmark() {
  if (!linkActive_ || !DataSet()) RaiseListError(u"Cannot perform this operation on a closed dataset");
  return DataSet()->GetBookmark();
}

bool TBMListEx::CurrentRowSelected() {
  int i = 0;
  return Find(CurrentBookmark(), i);
}

void TBMListEx::SetCurrentRowSelected(bool Value) {
  TBytes bm = CurrentBookmark();
  int index = 0;
  if (Find(bm, index) == Value) return;
  if (Value)
    InsertItem(index, bm);
  else
    DeleteItem(index);
}

void TBMListEx::InsertItem(int Index, const TBytes& Item) {
  if (Index < 0 || Index > Count()) IndexError(Index);
  list_.insert(list_.begin() + Index, Item);
  ListItemChanged(Item);
}

void TBMListEx::DeleteItem(int Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  TBytes removed = std::move(list_[static_cast<std::size_t>(Index)]);
  list_.erase(list_.begin() + Index);
  ListItemChanged(removed);
}

void TBMListEx::Clear() {
  if (list_.empty()) return;
  list_.clear();
  ListItemChanged({});
  NotifyChanged();
  InvalidateOwner();
}

// Clearing tells the owner's handler, which may free the owner and this
// list with it: it goes last.
void TBMListEx::ChangeLinkActive(bool Value) {
  linkActive_ = Value;
  NotifyChanged();
  Clear();
}

namespace {

// Whether a walk of the list's dataset may go on: its scrolls and deletes
// run handlers, and one may free the list's holder (and the list with it)
// or the dataset, or give the holder another dataset.
struct TListWalk {
  ui::TLifeMark held;
  ui::TLifeMark data;
  bool Stands(const TBMListEx& List, db::TDataSet* DataSet) const {
    return *held && *data && List.DataSet() == DataSet && DataSet->Active();
  }
};

}  // namespace

ui::TLifeMark TBMListEx::HolderLife() const {
  const ui::TObject* holder = Holder();
  return holder ? holder->LifeMark() : std::make_shared<const bool>(true);
}

void TBMListEx::Delete() {
  db::TDataSet* ds = DataSet();
  if (!ds) return;
  const TListWalk walk{HolderLife(), ds->LifeMark()};
  ui::TScopeExit notify([this, held = walk.held] {
    if (*held) NotifyChanged();
  });
  ui::TControlsDisabled off(ds);
  // A record a filter has hidden since it was picked stays: going to it
  // leaves some datasets on the record they were on, which would go instead.
  std::vector<bool> shown(list_.size(), false);
  ds->First();
  if (!walk.Stands(*this, ds)) return;
  while (!ds->Eof()) {
    int index = 0;
    if (Find(ds->GetBookmark(), index)) shown[static_cast<std::size_t>(index)] = true;
    ds->Next();
    if (!walk.Stands(*this, ds)) return;
  }
  for (int i = Count() - 1; i >= 0; --i) {
    if (!shown[static_cast<std::size_t>(i)]) continue;
    ds->GotoBookmark(list_[static_cast<std::size_t>(i)]);
    if (!walk.Stands(*this, ds)) return;
    ds->Delete();
    if (!walk.Stands(*this, ds)) return;
    DeleteItem(i);
  }
}

bool TBMListEx::Refresh() {
  db::TDataSet* ds = DataSet();
  if (!ds) return false;
  bool removed = false;
  auto finish = [&] {
    NotifyChanged();
    ds->UpdateCursorPos();
    if (removed) InvalidateOwner();
  };
  ui::TScopeExit done(finish);
  ds->CheckBrowseMode();
  for (int i = Count() - 1; i >= 0; --i)
    if (!ds->BookmarkValid(list_[static_cast<std::size_t>(i)])) {
      DeleteItem(i);
      removed = true;
    }
  return removed;
}

void TBMListEx::SelectAll() {
  db::TDataSet* ds = DataSet();
  if (!linkActive_ || !ds) return;
  // As Delete: a handler run by the walk may end it.
  const TListWalk walk{HolderLife(), ds->LifeMark()};
  ui::TControlsDisabled off(ds);
  TBytes keep = ds->GetBookmark();
  ds->First();
  while (walk.Stands(*this, ds) && !ds->Eof()) {
    SetCurrentRowSelected(true);
    if (!walk.Stands(*this, ds)) return;
    ds->Next();
  }
  // An empty dataset has no record to return to.
  if (!keep.empty() && walk.Stands(*this, ds)) ds->GotoBookmark(keep);
}

void TBMListEx::CustomSort(db::TDataSet* DataSet, const TCompare& Compare) {
  if (Count() > 1) SortRange(0, Count() - 1, DataSet, Compare);
  ListItemChanged({});
}

void TBMListEx::SortRange(int L, int R, db::TDataSet* DataSet, const TCompare& Compare) {
  int I, J;
  do {
    I = L;
    J = R;
    int P = (L + R) / 2;
    do {
      while (Compare(*this, DataSet, I, P) < 0) ++I;
      while (Compare(*this, DataSet, J, P) > 0) --J;
      if (I <= J) {
        if (I != J) {
          std::swap(list_[static_cast<std::size_t>(I)], list_[static_cast<std::size_t>(J)]);
          if (P == I)
            P = J;
          else if (P == J)
            P = I;
        }
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J) SortRange(L, J, DataSet, Compare);
    L = I;
  } while (I < R);
}

}  // namespace grid

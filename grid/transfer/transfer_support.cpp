#include "grid/core/columns/column_ex.h"
#include "platform/classes/scoped_change.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/selection/bookmark_list_ex.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/transfer/transfer_internal.h"
#include "grid/transfer/transfer_walk.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/grid_data_link_ex.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/exceptions.h"
#include "platform/data/fields.h"

namespace grid::transfer_detail {

db::TDataSet* GridDataSet(TCustomDBGridEx* Grid) {
  if (!Grid || !Grid->DataSource()) return nullptr;
  return Grid->DataSource()->DataSet();
}

TDBGridExSelectionType SelectionTypeOf(TCustomDBGridEx* Grid) {
  return Grid && Grid->Selection() ? Grid->Selection()->SelectionType() : gstNon;
}

std::vector<db::TBookmark> SelectedRows(TCustomDBGridEx* Grid) {
  std::vector<db::TBookmark> rows;
  TBookmarkListEx* list = Grid ? Grid->Bookmarks() : nullptr;
  db::TDataSet* ds = GridDataSet(Grid);
  if (!list || list->Count() == 0 || !ds || !ds->Active()) return rows;
  // A filter set since the records were picked may hide some of them: going
  // to one of those fails, and the user no longer sees it. They stay in the
  // selection, for when the filter goes, but are left out here; which are
  // shown only a walk of the dataset can tell.
  std::vector<bool> shown(static_cast<std::size_t>(list->Count()), false);
  // The walk's scrolls run handlers: one that freed the grid (and its list
  // with it) or the dataset, or moved the dataset, ends the walk with no
  // record named.
  TTransferWalk walk;
  walk.Begin(Grid);
  {
    const TSavedPosition saved = SavePosition(Grid);
    ui::TControlsDisabled quiet(ds);
    ui::TScopeExit back([&] {
      if (walk.Stands()) RestorePosition(Grid, saved);
    });
    walk.Resume();
    int found = 0;
    if (!walk.Step([&] { ds->First(); })) return rows;
    while (!ds->Eof() && found < list->Count()) {
      int index = 0;
      if (list->Find(ds->GetBookmark(), index) && !shown[static_cast<std::size_t>(index)]) {
        shown[static_cast<std::size_t>(index)] = true;
        ++found;
      }
      if (!walk.Step([&] { ds->Next(); })) return rows;
    }
  }
  for (int i = 0; i < list->Count(); ++i)
    if (shown[static_cast<std::size_t>(i)]) rows.push_back(list->ItemAt(i));
  return rows;
}

TSelectedRect SelectedRect(TCustomDBGridEx* Grid) {
  TSelectedRect r;
  if (SelectionTypeOf(Grid) != gstRectangle) return r;
  TDBGridExSelectionRect* rect = Grid->Selection()->Rect();
  r.TopRow = rect->TopRow();
  r.BottomRow = rect->BottomRow();
  r.LeftCol = rect->LeftCol();
  r.RightCol = rect->RightCol();
  return r;
}

std::vector<db::TBookmark> SelectedRectRows(TCustomDBGridEx* Grid, const TSelectedRect& Rect) {
  std::vector<db::TBookmark> rows;
  db::TDataSet* ds = GridDataSet(Grid);
  if (!ds || !ds->Active() || Rect.TopRow.empty() || Rect.BottomRow.empty()) return rows;
  if (Grid->Selection()->Rect()->RowsShown(rows)) return rows;
  // The corners are ordered by their bookmarks, which need not be the order
  // the records are shown in, and a filter set since may hide either. The
  // rows are those shown from one corner to the other; with a corner hidden
  // nobody can say where the rectangle ends, and walking on from the other
  // corner would reach records the user never selected.
  bool inside = false, closed = false;
  // As above: a handler that ends the walk leaves no rows.
  TTransferWalk walk;
  walk.Begin(Grid);
  {
    const TSavedPosition saved = SavePosition(Grid);
    ui::TControlsDisabled quiet(ds);
    ui::TScopeExit back([&] {
      if (walk.Stands()) RestorePosition(Grid, saved);
    });
    walk.Resume();
    // Keeping the grid's window moved the dataset, and its handlers may
    // have freed the grid or the dataset.
    if (!walk.Stands()) return {};
    const bool single = ds->CompareBookmarks(Rect.TopRow, Rect.BottomRow) == 0;
    if (!walk.Step([&] { ds->First(); })) return {};
    while (!ds->Eof()) {
      db::TBookmark here = ds->GetBookmark();
      const bool corner =
          ds->CompareBookmarks(here, Rect.TopRow) == 0 || ds->CompareBookmarks(here, Rect.BottomRow) == 0;
      if (corner && inside) {
        rows.push_back(std::move(here));
        closed = true;
        break;
      }
      if (corner) inside = true;
      if (inside) rows.push_back(std::move(here));
      if (corner && single) {
        closed = true;
        break;
      }
      if (!walk.Step([&] { ds->Next(); })) return {};
    }
  }
  if (!closed) rows.clear();
  return rows;
}

std::vector<TColumnEx*> SelectedColumns(TCustomDBGridEx* Grid) {
  std::vector<TColumnEx*> out;
  if (!Grid || !Grid->Selection()) return out;
  TDBGridExSelectionCols* cols = Grid->Selection()->Columns();
  for (int i = 0; i < cols->Count(); ++i) out.push_back(cols->Items(i));
  return out;
}

void ClearSelection(TCustomDBGridEx* Grid) {
  if (Grid && Grid->Selection()) Grid->Selection()->Clear();
}

std::vector<TColumnEx*> VisibleColumnsBetween(TCustomDBGridEx* Grid, int From, int To) {
  std::vector<TColumnEx*> out;
  TDBGridColumnsEx* columns = Grid->Columns();
  const int last = std::min(To, columns->Count() - 1);
  for (int i = std::max(From, 0); i <= last; ++i)
    if (columns->ColumnAt(i)->Visible()) out.push_back(columns->ColumnAt(i));
  return out;
}

bool ColumnInGrid(TCustomDBGridEx* Grid, const TColumnEx* Column) {
  if (!Column) return false;
  TDBGridColumnsEx* columns = Grid->Columns();
  for (int i = 0; i < columns->Count(); ++i)
    if (columns->ColumnAt(i) == Column) return true;
  return false;
}

TSavedPosition SavePosition(TCustomDBGridEx* Grid) {
  TSavedPosition saved;
  db::TDataSet* ds = GridDataSet(Grid);
  if (!ds || !ds->Active() || ds->IsEmpty() || ds->State() == db::dsInsert) return saved;
  if (ds->State() == db::dsBrowse && Grid->DataLink()->Active()) {
    // The grid keeps which records fill its window as well as the current one.
    Grid->SaveBookmark();
    saved.ByGrid = true;
    saved.Saved = true;
    return saved;
  }
  // Moving the window to measure it would post the record being edited.
  saved.Bookmark = ds->GetBookmark();
  saved.Saved = !saved.Bookmark.empty();
  return saved;
}

void RestorePosition(TCustomDBGridEx* Grid, const TSavedPosition& Saved) {
  db::TDataSet* ds = GridDataSet(Grid);
  if (!Saved.Saved || !ds || !ds->Active()) return;
  // Posting the record being edited runs handlers that may free the grid
  // or the dataset, or give the grid another: nothing is put back then.
  const ui::TLifeMark alive = Grid->LifeMark(), data = ds->LifeMark();
  ds->CheckBrowseMode();
  if (!*alive || !*data || GridDataSet(Grid) != ds || !ds->Active()) return;
  if (Saved.ByGrid) {
    Grid->RestoreBookmark();
    return;
  }
  if (ds->BookmarkValid(Saved.Bookmark)) ds->GotoBookmark(Saved.Bookmark);
}

void CheckTextFitsField(db::TField* Field, const std::u16string& Text) {
  if (!Field || Field->Size() <= 0 || Field->IsBlob()) return;
  std::size_t size = Text.size();
  if (!dynamic_cast<db::TWideStringField*>(Field)) {
    if (!dynamic_cast<db::TStringField*>(Field)) return;
    const std::string bytes = rtl::StringToAnsi(Text);
    if (rtl::AnsiToString(bytes) != Text)
      throw rtl::EDatabaseError(u"Field '" + Field->DisplayName() + u"' cannot hold the value '" + Text +
                                u"'");
    size = bytes.size();
  }
  if (size > static_cast<std::size_t>(Field->Size()))
    throw rtl::EDatabaseError(u"Value '" + Text + u"' is too long for field '" + Field->DisplayName() + u"'");
}

std::string ToAnsi(std::u16string_view Text) {
  bool ascii = true;
  for (char16_t c : Text)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (!ascii) return rtl::EncodeText(Text, rtl::CP_ACP);
  std::string out(Text.size(), '\0');
  for (std::size_t i = 0; i < Text.size(); ++i) out[i] = static_cast<char>(Text[i]);
  return out;
}

void WriteAnsi(rtl::TStream& Stream, std::u16string_view Text) {
  if (Text.empty()) return;
  const std::string bytes = ToAnsi(Text);
  Stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void WriteWide(rtl::TStream& Stream, std::u16string_view Text) {
  if (Text.empty()) return;
  std::string bytes(Text.size() * 2, '\0');
  for (std::size_t i = 0; i < Text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(Text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(Text[i] >> 8);
  }
  Stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

}  // namespace grid::transfer_detail

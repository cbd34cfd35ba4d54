#include "grid/transfer/db_grid_ex_import.h"

#include "platform/classes/scoped_change.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/transfer/transfer_internal.h"
#include "grid/core/custom_db_grid_ex.h"
#include "platform/runtime/exceptions.h"
#include "platform/ui/core/dialogs.h"

namespace grid {

using namespace transfer_detail;

void TDBGridExImport::ImportFromFile(const String& FileName, bool IsImportAll) {
  // Read whole: the readers take the source a character at a time.
  rtl::TMemoryStream source;
  source.LoadFromFile(FileName);
  source.SetPosition(0);
  ImportFromStream(source, IsImportAll);
}

void TDBGridExImport::ReadRecord(const std::vector<TColumnEx*>& ColumnsList) {
  for (TColumnEx* column : ColumnsList) ReadDataCell(column);
}

void TDBGridExImport::OverwriteRecord() {
  db::TDataSet* ds = GridDataSet(FDBGridEx);
  // A line refused and answered No leaves the record the import put into
  // edit as it was: the next move or the return to the saved position
  // would post it half written. A source that fails to parse keeps what
  // its line assigned, and a record already in edit holds what someone
  // else wrote: both stay.
  const bool fromBrowse = ds && ds->State() == db::dsBrowse;
  try {
    ReadRecord(FImpCols);
  } catch (const rtl::EAbort&) {
    // A handler that moved, closed or freed the dataset took the record
    // out of the import's hands.
    if (fromBrowse && FWalk.OnTrack() && ds->State() == db::dsEdit) ds->Cancel();
    throw;
  }
}

void TDBGridExImport::AppendRecords() {
  db::TDataSet* ds = GridDataSet(FDBGridEx);
  while (!Eos && FWalk.OnTrack()) {
    if (FAppendMode)
      ds->Append();
    else
      ds->Insert();
    if (!FWalk.OnTrack()) return;
    // The next move would post the record half-made; those read before stay.
    db::TRecordEdit record(ds);
    ReadRecord(FImpCols);
    if (!FWalk.OnTrack()) {
      // What was read stays, as before any move; a record a handler posted,
      // cancelled or closed away is left as the handler left it.
      if (FWalk.DataSetLives() && (ds->State() == db::dsInsert || ds->State() == db::dsEdit))
        record.Commit();
      else
        record.Release();
      return;
    }
    record.Commit();
    if (!FWalk.OnTrack()) return;
    if (!FAppendMode && !FWalk.Step([&] { ds->Next(); })) return;
  }
}

bool TDBGridExImport::ImportColumnStands(const TColumnEx* Column) const {
  if (!FWalk.OnTrack()) return false;
  TDBGridColumnsEx* columns = FDBGridEx->Columns();
  for (int i = 0; i < columns->Count(); ++i)
    if (columns->ColumnAt(i) == Column) return true;
  return false;
}

void TDBGridExImport::AskIgnoreError(const String& Message, bool& IgnoreAll) {
  if (IgnoreAll) return;
  const int answer = ui::MessageDlg(u"Error during insert value:\n" + Message + u"\n\nIgnore error?",
                                    ui::mtError, {ui::mbYes, ui::mbNo, ui::mbAll});
  if (answer == ui::mrAll)
    IgnoreAll = true;
  else if (answer != ui::mrYes)
    rtl::Abort();
}

void TDBGridExImport::ImportFromStream(rtl::TStream& AStream, bool IsImportAll) {
  FStream = &AStream;
  Eos = false;
  TCustomDBGridEx* grid = FDBGridEx;
  FWalk.Begin(grid);
  db::TDataSet* ds = GridDataSet(grid);
  if (!ds || !ds->Active()) return;
  if (IsImportAll) {
    ClearSelection(grid);
    if (!FWalk.Step([&] { ds->First(); })) return;
    if (!grid->VisibleColumns().empty()) grid->SetSelectedIndex(grid->VisibleColumns().front()->Index());
    FWalk.Resume();
    if (!FWalk.Stands()) return;
  }
  bool appendMode = ds->Eof();
  bool inserting = ds->State() == db::dsInsert;
  TSavedPosition saved;
  if (!inserting) saved = SavePosition(grid);
  // Keeping the grid's window moves the dataset, and its scroll handlers may
  // free the grid or the dataset.
  if (!FWalk.Stands()) return;
  FWalk.Resume();
  {
    ui::TControlsDisabled quiet(ds);
    // Put back only where the grid still shows the dataset: a handler that
    // freed either or gave the grid another one leaves nothing to go back to.
    ui::TScopeExit restore([&] {
      if (!inserting && FWalk.Stands()) RestorePosition(grid, saved);
    });
    Fill(appendMode, inserting, [&] {
      if (!FWalk.Stands()) return;
      RestorePosition(grid, saved);
      FWalk.Resume();
    });
  }
  ReadSuffix();
}

void TDBGridExImport::Fill(bool& AppendMode, bool& Inserting, const std::function<void()>& ReturnToSaved) {
  TCustomDBGridEx* grid = FDBGridEx;
  db::TDataSet* ds = GridDataSet(grid);
  FAppendMode = AppendMode;
  // Each record is written where the walk put the dataset, and only there.
  auto each = [&] {
    while (!ds->Eof()) {
      OverwriteRecord();
      if (!FWalk.Step([&] { ds->Next(); })) return;
    }
  };
  // The selection's records are found by walks of their own.
  auto rows = [&](std::vector<db::TBookmark> Rows) {
    FWalk.Resume();
    return Rows;
  };
  auto selected = [&](const std::vector<db::TBookmark>& Rows) {
    for (const db::TBookmark& b : Rows) {
      if (!FWalk.Step([&] { ds->GotoBookmark(b); })) return;
      OverwriteRecord();
    }
  };
  switch (SelectionTypeOf(grid)) {
    case gstRecordBookmarks:
      FImpCols = grid->VisibleColumns();
      ReadPrefix();
      if (Inserting)
        AppendRecords();
      else
        selected(rows(SelectedRows(grid)));
      break;
    case gstRectangle: {
      const TSelectedRect r = SelectedRect(grid);
      FImpCols = VisibleColumnsBetween(grid, r.LeftCol, r.RightCol);
      ReadPrefix();
      if (Inserting)
        AppendRecords();
      else
        selected(rows(SelectedRectRows(grid, r)));
      break;
    }
    case gstColumns:
    case gstAll:
      if (SelectionTypeOf(grid) == gstColumns)
        FImpCols = SelectedColumns(grid);
      else
        FImpCols = grid->VisibleColumns();
      ReadPrefix();
      if (Inserting) {
        AppendRecords();
      } else if (FWalk.Step([&] { ds->First(); })) {
        each();
      }
      break;
    case gstNon:
      FImpCols = VisibleColumnsBetween(grid, grid->SelectedIndex(), grid->Columns()->Count() - 1);
      ReadPrefix();
      if (Inserting) {
        AppendRecords();
      } else {
        ReturnToSaved();
        while (FWalk.OnTrack() && !ds->Eof() && !Eos) {
          OverwriteRecord();
          if (!FWalk.Step([&] { ds->Next(); })) return;
        }
        if (!FWalk.OnTrack()) return;
        // Only lines left over are appended, and only then does the grid
        // stay on the last of them; a paste that only overwrote goes back
        // to where it began, not to the record after the last it wrote.
        if (!Eos && grid->AllowedOperations().Contains(alopAppendEx)) {
          AppendMode = Inserting = FAppendMode = true;
          AppendRecords();
        }
      }
      break;
  }
}

void ImportGridFromStream(TDBGridExImportClass ImportClass, TCustomDBGridEx* Grid, rtl::TStream& Stream,
                          bool IsImportAll) {
  std::unique_ptr<TDBGridExImport> importer = ImportClass();
  importer->SetDBGridEx(Grid);
  importer->ImportFromStream(Stream, IsImportAll);
}

}  // namespace grid

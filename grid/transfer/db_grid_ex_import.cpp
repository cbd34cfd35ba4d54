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

void TDBGridExImport::AppendRecords() {
  db::TDataSet* ds = GridDataSet(FDBGridEx);
  while (!Eos) {
    if (FAppendMode)
      ds->Append();
    else
      ds->Insert();
    // The next move would post the record half-made; those read before stay.
    db::TRecordEdit record(ds);
    ReadRecord(FImpCols);
    record.Commit();
    if (!FAppendMode) ds->Next();
  }
}

bool TDBGridExImport::ImportColumnStands(const TColumnEx* Column) const {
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
  db::TDataSet* ds = GridDataSet(grid);
  if (!ds || !ds->Active()) return;
  if (IsImportAll) {
    ClearSelection(grid);
    ds->First();
    if (!grid->VisibleColumns().empty()) grid->SetSelectedIndex(grid->VisibleColumns().front()->Index());
  }
  bool appendMode = ds->Eof();
  bool inserting = ds->State() == db::dsInsert;
  TSavedPosition saved;
  if (!inserting) saved = SavePosition(grid);
  {
    ui::TControlsDisabled quiet(ds);
    ui::TScopeExit restore([&] {
      if (!inserting) RestorePosition(grid, saved);
    });
    Fill(appendMode, inserting, [&] { RestorePosition(grid, saved); });
  }
  ReadSuffix();
}

void TDBGridExImport::Fill(bool& AppendMode, bool& Inserting, const std::function<void()>& ReturnToSaved) {
  TCustomDBGridEx* grid = FDBGridEx;
  db::TDataSet* ds = GridDataSet(grid);
  FAppendMode = AppendMode;
  auto each = [&] {
    while (!ds->Eof()) {
      ReadRecord(FImpCols);
      ds->Next();
    }
  };
  switch (SelectionTypeOf(grid)) {
    case gstRecordBookmarks:
      FImpCols = grid->VisibleColumns();
      ReadPrefix();
      if (Inserting) {
        AppendRecords();
      } else {
        for (const db::TBookmark& b : SelectedRows(grid)) {
          ds->GotoBookmark(b);
          ReadRecord(FImpCols);
        }
      }
      break;
    case gstRectangle: {
      const TSelectedRect r = SelectedRect(grid);
      FImpCols = VisibleColumnsBetween(grid, r.LeftCol, r.RightCol);
      ReadPrefix();
      if (Inserting) {
        AppendRecords();
      } else {
        for (const db::TBookmark& b : SelectedRectRows(grid, r)) {
          ds->GotoBookmark(b);
          ReadRecord(FImpCols);
        }
      }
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
      } else {
        ds->First();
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
        while (!ds->Eof() && !Eos) {
          ReadRecord(FImpCols);
          ds->Next();
        }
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

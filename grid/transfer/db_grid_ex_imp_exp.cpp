#include "grid/transfer/db_grid_ex_imp_exp.h"

#include <cstring>

#include "platform/classes/scoped_change.h"
#include "grid/transfer/db_grid_ex_export_as_rtf.h"
#include "grid/transfer/db_grid_ex_export_as_text.h"
#include "grid/transfer/db_grid_ex_import_as_text.h"
#include "grid/transfer/db_grid_ex_vcldbif.h"
#include "grid/transfer/transfer_internal.h"
#include "grid/transfer/transfer_walk.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/editor_support/tool_routines.h"
#include "grid/foundation/memory_stream_ex.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/exceptions.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/dialogs.h"

namespace grid {

using namespace transfer_detail;

namespace {

// Closes the clipboard when it goes, also on failure.
struct TClipboardOpen {
  TClipboardOpen() { ui::Clipboard()->Open(); }
  ~TClipboardOpen() { ui::Clipboard()->Close(); }
  TClipboardOpen(const TClipboardOpen&) = delete;
  TClipboardOpen& operator=(const TClipboardOpen&) = delete;
};

bool ConfirmGridDelete(TCustomDBGridEx* Grid, TDBGridExSelectionType Kind) {
  if (!Grid->Options().Contains(dgConfirmDelete)) return true;
  String question;
  if (Kind == gstRecordBookmarks)
    question = SelectedRows(Grid).size() < 2 ? u"Delete record?" : u"Delete all selected records?";
  else if (Kind == gstRectangle)
    question = u"Clear selected cells?";
  else
    return true;
  return ui::MessageDlg(question, ui::mtConfirmation, {ui::mbOK, ui::mbCancel}) != ui::mrCancel;
}

void ClearField(db::TField* Field) {
  db::TDataSet* ds = Field->DataSet();
  if (!ds || !ds->CanModify()) return;
  ds->Edit();
  if (ds->State() == db::dsEdit || ds->State() == db::dsInsert) Field->Clear();
}

// The columns of a walk by their IDs: a field or dataset handler run by the
// walk's edits and posts may clear or rebuild the grid's columns, and a
// column gone since is skipped rather than read freed.
std::vector<int> ColumnIds(const std::vector<TColumnEx*>& Columns) {
  std::vector<int> ids;
  for (TColumnEx* column : Columns) ids.push_back(column->ID());
  return ids;
}

void ClearCellsOfRecord(TCustomDBGridEx* Grid, const std::vector<int>& ColumnIds, const TTransferWalk& Walk) {
  for (int id : ColumnIds) {
    // A cell's handlers may free the grid or its dataset, or move it on.
    if (!Walk.OnTrack()) return;
    auto* column = static_cast<TColumnEx*>(Grid->Columns()->FindItemID(id));
    if (!column || !column->CanModify(false)) continue;
    db::TField* field = column->Field();
    if (!field) continue;
    if (field->Lookup()) {
      for (db::TField* key : FieldsArrayFromNames(field->DataSet(), field, field->KeyFields()))
        if (Walk.OnTrack()) ClearField(key);
    } else {
      ClearField(field);
    }
  }
}

// The CSV export as UTF-16: what other programs read as text/csv, with
// every character of the cells, not only those of the system code page.
class TCsvTextExport : public TDBGridExExportAsCSV {
 protected:
  void PutText(std::u16string_view Text) override { WriteWide(*Stream(), Text); }
  void PutSeparator() override {
    const char separator = Separator();
    WriteWide(*Stream(), rtl::DecodeText(std::string_view(&separator, 1), rtl::CP_ACP));
  }
};

// False when a handler ended the export part way.
bool CsvText(TCustomDBGridEx* Grid, bool ForWholeGrid, String& Text) {
  rtl::TMemoryStream stream;
  if (!ExportGridToStream(ExportClassOf<TCsvTextExport>, Grid, stream, ForWholeGrid)) return false;
  const std::string bytes = stream.ToBytes();
  Text.assign(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < Text.size(); ++i)
    Text[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                    static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
  return true;
}

// The procedures handed to every grid at start-up.
void CopySelection(TCustomDBGridEx* Grid, bool ForWholeGrid);
bool CopyWhole(TCustomDBGridEx* Grid, bool ForWholeGrid);
void CutSelection(TCustomDBGridEx* Grid, bool ForWholeGrid);
void PasteSelection(TCustomDBGridEx* Grid, bool ForWholeGrid);
void DeleteSelection(TCustomDBGridEx* Grid, bool ForWholeGrid);

}  // namespace

unsigned ClipboardFormatCsv() {
  static const unsigned format = ui::RegisterClipboardFormat(u"Csv");
  return format;
}

unsigned ClipboardFormatRichText() {
  static const unsigned format = ui::RegisterClipboardFormat(u"Rich Text Format");
  return format;
}

void InitDBGridExImpExp() {
  ClipboardFormatVCLDBIF();
  ClipboardFormatCsv();
  ClipboardFormatRichText();
  SetGridClipboardProcs({CopySelection, CutSelection, PasteSelection, DeleteSelection});
}

void PutStreamOnClipboard(unsigned Format, rtl::TStream& Stream) {
  TClipboardOpen open;
  const std::int64_t size = Stream.Size();
  ui::HGLOBAL block = ui::GlobalAlloc(ui::GMEM_MOVEABLE | ui::GMEM_DDESHARE, static_cast<std::size_t>(size));
  if (!block) throw rtl::Exception(u"Not enough memory for the clipboard");
  // The block is ours to free until the clipboard has taken it.
  ui::HGLOBAL owned = block;
  ui::TScopeExit release([&owned] {
    if (owned) ui::GlobalFree(owned);
  });
  {
    void* bytes = ui::GlobalLock(block);
    ui::TScopeExit unlock([block] { ui::GlobalUnlock(block); });
    Stream.SetPosition(0);
    Stream.ReadBuffer(bytes, size);
  }
  ui::Clipboard()->SetAsHandle(Format, block);
  owned = nullptr;
}

void ReadClipboardToStream(unsigned Format, rtl::TStream& Stream) {
  ui::HGLOBAL block = ui::Clipboard()->GetAsHandle(Format);
  if (!block) return;
  const void* bytes = ui::GlobalLock(block);
  if (!bytes) return;
  ui::TScopeExit unlock([block] { ui::GlobalUnlock(block); });
  Stream.WriteBuffer(bytes, static_cast<std::int64_t>(ui::GlobalSize(block)));
}

namespace {

void CopySelection(TCustomDBGridEx* Grid, bool ForWholeGrid) { CopyWhole(Grid, ForWholeGrid); }

// Answers whether every format went on the clipboard whole. A handler run
// by an export that freed the grid or its dataset, or took the dataset
// elsewhere, ends the copy: what that export gathered stays off the
// clipboard, and nothing of the grid is read again.
bool CopyWhole(TCustomDBGridEx* Grid, bool ForWholeGrid) {
  struct TFormat {
    TDBGridExExportClass Exporter;
    int Terminator;
    unsigned Format;
  };
  const TFormat formats[] = {
      {ExportClassOf<TDBGridExExportAsText>, 1, ui::CF_TEXT},
      {ExportClassOf<TDBGridExExportAsUnicodeText>, 2, ui::CF_UNICODETEXT},
      {ExportClassOf<TDBGridExExportAsCSV>, 1, ClipboardFormatCsv()},
      {ExportClassOf<TDBGridExExportAsRTF>, 1, ClipboardFormatRichText()},
      {ExportClassOf<TDBGridExExportAsVCLDBIF>, 0, ClipboardFormatVCLDBIF()},
  };
  TClipboardOpen open;
  ui::TControlsDisabled quiet(GridDataSet(Grid));
  TMemoryStreamEx stream(65536);
  for (const TFormat& f : formats) {
    if (!ExportGridToStream(f.Exporter, Grid, stream, ForWholeGrid)) return false;
    const char zeros[2] = {0, 0};
    stream.WriteBuffer(zeros, f.Terminator);
    PutStreamOnClipboard(f.Format, stream);
    stream.Clear();
    if (f.Format == ClipboardFormatCsv()) {
      String csv;
      if (!CsvText(Grid, ForWholeGrid, csv)) return false;
      ui::Clipboard()->SetCommonText(f.Format, csv);
    }
  }
  return true;
}

void CutSelection(TCustomDBGridEx* Grid, bool ForWholeGrid) {
  // Nothing goes that did not reach the clipboard whole.
  if (CopyWhole(Grid, ForWholeGrid)) DeleteSelection(Grid, ForWholeGrid);
}

void PasteSelection(TCustomDBGridEx* Grid, bool ForWholeGrid) {
  TClipboardOpen open;
  ui::TClipboard* clipboard = ui::Clipboard();
  rtl::TMemoryStream stream;
  TDBGridExImportClass importer = nullptr;
  unsigned format = 0;
  if (clipboard->HasFormat(ClipboardFormatVCLDBIF())) {
    importer = ImportClassOf<TDBGridExImportAsVCLDBIF>;
    format = ClipboardFormatVCLDBIF();
  } else if (clipboard->HasFormat(ui::CF_UNICODETEXT)) {
    importer = ImportClassOf<TDBGridExImportAsUnicodeText>;
    format = ui::CF_UNICODETEXT;
  } else if (clipboard->HasFormat(ui::CF_TEXT)) {
    importer = ImportClassOf<TDBGridExImportAsText>;
    format = ui::CF_TEXT;
  } else {
    return;
  }
  ReadClipboardToStream(format, stream);
  stream.SetPosition(0);
  ImportGridFromStream(importer, Grid, stream, ForWholeGrid);
}

void DeleteSelection(TCustomDBGridEx* Grid, bool ForWholeGrid) {
  const TDBGridExSelectionType kind = ForWholeGrid ? gstAll : SelectionTypeOf(Grid);
  db::TDataSet* ds = GridDataSet(Grid);
  if (kind == gstNon || !ds) return;
  // The question, the deletes and the clears run handlers; one that frees
  // the grid or its dataset, or moves the dataset, ends the delete there.
  TTransferWalk walk;
  walk.Begin(Grid);
  if (!ConfirmGridDelete(Grid, kind) || !walk.Stands()) return;
  const TSavedPosition saved = SavePosition(Grid);
  // Keeping the grid's window moves the dataset, and its scroll handlers may
  // free the grid or the dataset.
  if (!walk.Stands()) return;
  ui::TControlsDisabled quiet(ds);
  walk.Resume();
  switch (kind) {
    case gstRecordBookmarks: {
      const std::vector<db::TBookmark> rows = SelectedRows(Grid);
      // Finding the picked rows walks the dataset too, and may have ended
      // the same way.
      if (!walk.Stands()) return;
      walk.Resume();
      for (const db::TBookmark& b : rows) {
        if (!walk.Step([&] { ds->GotoBookmark(b); }) || !walk.Step([&] { ds->Delete(); }, false)) return;
      }
      ClearSelection(Grid);
      break;
    }
    case gstRectangle: {
      const TSelectedRect r = SelectedRect(Grid);
      const std::vector<int> columns = ColumnIds(VisibleColumnsBetween(Grid, r.LeftCol, r.RightCol));
      const std::vector<db::TBookmark> rows = SelectedRectRows(Grid, r);
      walk.Resume();
      for (const db::TBookmark& b : rows) {
        if (!walk.Step([&] { ds->GotoBookmark(b); })) break;
        ClearCellsOfRecord(Grid, columns, walk);
      }
      if (walk.Stands()) RestorePosition(Grid, saved);
      break;
    }
    case gstColumns: {
      const std::vector<int> columns = ColumnIds(SelectedColumns(Grid));
      if (walk.Step([&] { ds->First(); })) {
        while (!ds->Eof()) {
          ClearCellsOfRecord(Grid, columns, walk);
          if (!walk.Step([&] { ds->Next(); })) break;
        }
      }
      if (walk.Stands()) RestorePosition(Grid, saved);
      break;
    }
    case gstAll:
      if (!walk.Step([&] { ds->First(); })) return;
      while (!ds->Eof())
        if (!walk.Step([&] { ds->Delete(); }, false)) return;
      break;
    case gstNon:
      break;
  }
}

}  // namespace

}  // namespace grid

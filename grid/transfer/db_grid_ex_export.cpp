#include "grid/transfer/db_grid_ex_export.h"

#include "platform/classes/scoped_change.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/columns/column_footer_ex.h"
#include "grid/transfer/transfer_internal.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/foundation/memory_stream_ex.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/files.h"

namespace grid {

using namespace transfer_detail;

namespace {

// The field a footer of the column sums or counts: the footer's own field
// name when set, else the column's.
db::TField* FooterField(db::TDataSet* DataSet, TColumnEx* Column, TColumnFooterEx* Footer) {
  if (!DataSet || !Footer) return nullptr;
  const String& name = Footer->FieldName().empty() ? Column->FieldName() : Footer->FieldName();
  return DataSet->FindField(name);
}

String IntegerSumText(db::TField* Field, std::int64_t Total) {
  if (!Field->DisplayFormat().empty())
    return rtl::FormatFloat(Field->DisplayFormat(), double(Total) / 10000.0);
  return rtl::IntToStr(Total / 10000);
}

String FloatSumText(const String& DisplayFormat, bool Currency, int Precision, double Value) {
  if (!DisplayFormat.empty()) return rtl::FormatFloat(DisplayFormat, Value);
  if (Currency)
    return rtl::FloatToStrF(Value, rtl::TFloatFormat::ffCurrency, Precision,
                            rtl::FormatSettings().CurrencyDecimals);
  return rtl::FloatToStrF(Value, rtl::TFloatFormat::ffGeneral, Precision, 0);
}

// A BCD sum is money: written from its exact units, not through a double.
String BcdSumText(const String& DisplayFormat, bool Currency, std::int64_t Total) {
  if (!DisplayFormat.empty()) return rtl::FormatFloat(DisplayFormat, double(Total) / 10000.0);
  if (Currency)
    return rtl::CurrToStrF(Total, rtl::TFloatFormat::ffCurrency, rtl::FormatSettings().CurrencyDecimals);
  return rtl::CurrToStrF(Total, rtl::TFloatFormat::ffGeneral, 0);
}

}  // namespace

TDBGridExExport::TDBGridExExport() : FColCellParamsEx(std::make_unique<TColCellParamsEx>()) {}
TDBGridExExport::~TDBGridExExport() = default;

void TDBGridExExport::ExportToFile(const String& FileName, bool IsExportAll) {
  // Gathered in memory first, then put in place through a temporary file and
  // a rename: a failing export or write leaves the old file whole, and so
  // does one a handler ended part way.
  TMemoryStreamEx body;
  ExportToStream(body, IsExportAll);
  if (!Whole()) rtl::Abort();
  rtl::AtomicWriteFile(FileName, std::string_view(static_cast<const char*>(body.Memory()),
                                                  static_cast<std::size_t>(body.Size())));
}

void TDBGridExExport::ResetFooterValues() {
  const int rows = FDBGridEx->FooterRowCount();
  FooterValues.assign(static_cast<std::size_t>(std::max(rows, 0)) * FExpCols.size(), 0);
}

void TDBGridExExport::ExportToStream(rtl::TStream& AStream, bool IsExportAll) {
  FStream = &AStream;
  FWalk.Begin(FDBGridEx);
  db::TDataSet* ds = GridDataSet(FDBGridEx);
  if (!ds || !ds->Active()) return;
  TSavedPosition saved;
  {
    ui::TControlsDisabled quiet(ds);
    saved = SavePosition(FDBGridEx);
    // Keeping the grid's window moves the dataset: its scroll handlers may
    // have freed the grid or the dataset already.
    if (!FWalk.Stands()) return;
    FWalk.Resume();
    // Put back only where the grid still shows the dataset: a handler that
    // freed either or gave the grid another one leaves nothing to go back to.
    ui::TScopeExit restore([this, &saved] {
      if (FWalk.Stands()) RestorePosition(FDBGridEx, saved);
    });
    Walk(IsExportAll);
  }
  WriteSuffix();
}

void TDBGridExExport::Walk(bool IsExportAll) {
  TCustomDBGridEx* grid = FDBGridEx;
  db::TDataSet* ds = GridDataSet(grid);
  const TDBGridExSelectionType kind = IsExportAll ? gstAll : SelectionTypeOf(grid);
  auto begin = [&](std::vector<TColumnEx*> Columns) {
    FExpCols = std::move(Columns);
    ResetFooterValues();
    WriteStreamPrefix();
    if (grid->Options().Contains(dgTitles)) WriteTitle(FExpCols);
  };
  auto record = [&] {
    WriteRecord(FExpCols);
    if (FWalk.OnTrack()) AccumulateFooterValues();
  };
  auto allRecords = [&] {
    if (!FWalk.Step([&] { ds->First(); })) return;
    while (!ds->Eof()) {
      record();
      if (!FWalk.OnTrack() || !FWalk.Step([&] { ds->Next(); })) return;
    }
  };
  // The selection's records are found by walks of their own.
  auto rows = [&](std::vector<db::TBookmark> Rows) {
    FWalk.Resume();
    return Rows;
  };
  switch (kind) {
    case gstRecordBookmarks: {
      const std::vector<db::TBookmark> selected = rows(SelectedRows(grid));
      if (!FWalk.OnTrack()) return;
      begin(grid->VisibleColumns());
      for (const db::TBookmark& b : selected) {
        if (!FWalk.Step([&] { ds->GotoBookmark(b); })) return;
        AccumulateFooterValues();
        WriteRecord(FExpCols);
        if (!FWalk.OnTrack()) return;
      }
      break;
    }
    case gstRectangle: {
      const TSelectedRect r = SelectedRect(grid);
      const std::vector<db::TBookmark> selected = rows(SelectedRectRows(grid, r));
      if (!FWalk.OnTrack()) return;
      begin(VisibleColumnsBetween(grid, r.LeftCol, r.RightCol));
      for (const db::TBookmark& b : selected) {
        if (!FWalk.Step([&] { ds->GotoBookmark(b); })) return;
        record();
        if (!FWalk.OnTrack()) return;
      }
      break;
    }
    case gstColumns:
      begin(SelectedColumns(grid));
      allRecords();
      break;
    case gstAll:
      begin(grid->VisibleColumns());
      allRecords();
      break;
    case gstNon: {
      FExpCols.clear();
      TColumnEx* current = grid->Columns()->ColumnAt(grid->SelectedIndex());
      if (current) FExpCols.push_back(current);
      WriteStreamPrefix();
      // No record, no cell: an empty cell written here would paste over one.
      if (current && !ds->IsEmpty()) WriteRecord(FExpCols);
      return;
    }
  }
  for (int row = 0; FWalk.OnTrack() && row < grid->FooterRowCount(); ++row) WriteFooter(FExpCols, row);
}

void TDBGridExExport::WriteTitle(const std::vector<TColumnEx*>&) {}

void TDBGridExExport::WriteRecord(const std::vector<TColumnEx*>& ColumnsList) {
  TCustomDBGridEx* grid = FDBGridEx;
  TColCellParamsEx& params = *FColCellParamsEx;
  ui::TFont* font = grid->SpareFont();
  const bool textOnly = !UsesCellLook() && !grid->OnGetCellParams;
  for (TColumnEx* column : ColumnsList) {
    // A cell's handlers (a field's text, the column's and the grid's cell
    // events) may free the grid, and its spare font with it.
    if (!FWalk.OnTrack()) return;
    // A handler run for an earlier cell, or a calculated field between two
    // records, may have freed a column of the list: it gives an empty cell,
    // so that the other cells keep their places.
    if (!ColumnInGrid(grid, column)) {
      params.SetText(String());
      WriteDataCell(nullptr, params);
      continue;
    }
    if (textOnly && !column->OnGetCellParams) {
      // A field's text handler that takes the grid, a column or the table
      // away ends the cell there (an abort): the walk sees what is left.
      try {
        params.SetText(column->DisplayText());
      } catch (const rtl::EAbort&) {
        if (!FWalk.OnTrack()) return;
        if (ColumnInGrid(grid, column)) throw;
        params.SetText(String());
      }
      if (!FWalk.OnTrack()) return;
      WriteDataCell(ColumnInGrid(grid, column) ? column : nullptr, params);
      continue;
    }
    font->Assign(column->Font());
    try {
      column->FillColCellParams(params);
    } catch (const rtl::EAbort&) {
      if (!FWalk.OnTrack()) return;
      if (ColumnInGrid(grid, column)) throw;
      params.SetText(String());
      WriteDataCell(nullptr, params);
      continue;
    }
    if (!FWalk.OnTrack()) return;
    params.SetFont(font);
    ui::TColor background = column->Color();
    params.SetBackground(background);
    if (!ui::Fire(grid, grid->OnGetCellParams, grid, column, font, background, TGridDrawState()) ||
        !FWalk.OnTrack())
      return;
    const bool stands = ColumnInGrid(grid, column);
    if (stands) column->GetColCellParams(false, params);
    if (!FWalk.OnTrack()) return;
    params.SetBackground(background);
    WriteDataCell(stands && ColumnInGrid(grid, column) ? column : nullptr, params);
  }
}

void TDBGridExExport::WriteDataCell(TColumnEx*, TColCellParamsEx&) {}

void TDBGridExExport::FooterParams(TColumnEx* Column, int Row, int DataCol, ui::TFont* Font,
                                   ui::TColor& Color, ui::TAlignment& Alignment, String& Text) {
  TCustomDBGridEx* grid = FDBGridEx;
  TColumnFooterEx* footer = Column->UsedFooter(Row);
  if (footer) {
    Font->Assign(footer->Font());
    Color = footer->Color();
    Alignment = footer->Alignment();
  }
  if (footer && (footer->ValueType() == fvtSum || footer->ValueType() == fvtCount))
    Text = FooterValueText(Row, DataCol);
  else
    Text = grid->GetFooterValue(Row, Column);
  ui::Fire(grid, grid->OnGetFooterParams, grid, Column->Index(), Row, Column, Font, Color, Alignment,
           TGridDrawState(), Text);
}

void TDBGridExExport::WriteFooter(const std::vector<TColumnEx*>& ColumnsList, int FooterNo) {
  ui::TFont font;
  for (std::size_t i = 0; i < ColumnsList.size(); ++i) {
    // A footer handler may free the grid or take its dataset away.
    if (!FWalk.OnTrack()) return;
    TColumnEx* column = ColumnsList[i];
    ui::TColor color = FDBGridEx->FooterColor();
    ui::TAlignment alignment = ui::taLeftJustify;
    String text;
    // A column an earlier footer handler freed gives an empty cell.
    if (ColumnInGrid(FDBGridEx, column))
      FooterParams(column, FooterNo, static_cast<int>(i), &font, color, alignment, text);
    if (!FWalk.OnTrack()) return;
    WriteFooterCell(static_cast<int>(i), FooterNo, text, alignment, color, &font,
                    ColumnInGrid(FDBGridEx, column) ? column : nullptr);
  }
}

void TDBGridExExport::WriteFooterCell(int, int, const String&, ui::TAlignment, ui::TColor, ui::TFont*,
                                      TColumnEx*) {}

void TDBGridExExport::AccumulateFooterValues() {
  if (!FWalk.OnTrack()) return;
  const int rows = FDBGridEx->FooterRowCount();
  if (rows <= 0 || FExpCols.empty()) return;
  db::TDataSet* ds = GridDataSet(FDBGridEx);
  const std::size_t count = FExpCols.size();
  for (int r = 0; r < rows; ++r) {
    for (std::size_t i = 0; i < count; ++i) {
      TColumnEx* column = FExpCols[i];
      if (!ColumnInGrid(FDBGridEx, column)) continue;
      TColumnFooterEx* footer = column->UsedFooter(r);
      if (!footer || (footer->ValueType() != fvtSum && footer->ValueType() != fvtCount)) continue;
      db::TField* field = FooterField(ds, column, footer);
      if (!field) continue;
      std::int64_t& total = FooterValues[i + static_cast<std::size_t>(r) * count];
      if (footer->ValueType() == fvtSum) {
        if (!field->IsNull()) total = rtl::Round(field->AsFloat() * 10000.0 + double(total));
      } else {
        total += 10000;
      }
    }
  }
}

String TDBGridExExport::FooterValueText(int Row, int DataCol) {
  const std::size_t count = FExpCols.size();
  const std::size_t at = static_cast<std::size_t>(DataCol) + static_cast<std::size_t>(Row) * count;
  if (DataCol < 0 || static_cast<std::size_t>(DataCol) >= count || at >= FooterValues.size()) return String();
  const std::int64_t total = FooterValues[at];
  TColumnEx* column = FExpCols[static_cast<std::size_t>(DataCol)];
  if (!ColumnInGrid(FDBGridEx, column)) return String();
  TColumnFooterEx* footer = column->UsedFooter(Row);
  if (!footer) return String();
  if (footer->ValueType() == fvtCount) return rtl::FloatToStr(double(total) / 10000.0);
  if (footer->ValueType() != fvtSum) return String();
  db::TField* field = FooterField(GridDataSet(FDBGridEx), column, footer);
  if (!field) return String();
  const double value = double(total) / 10000.0;
  switch (field->DataType()) {
    case db::ftSmallint:
    case db::ftInteger:
    case db::ftWord:
    case db::ftAutoInc:
      return IntegerSumText(field, total);
    case db::ftFloat:
    case db::ftCurrency: {
      auto* f = dynamic_cast<db::TFloatField*>(field);
      return FloatSumText(field->DisplayFormat(), f && f->Currency(), f ? f->Precision() : 15, value);
    }
    case db::ftBCD:
    case db::ftFMTBcd: {
      auto* f = dynamic_cast<db::TBCDField*>(field);
      return BcdSumText(field->DisplayFormat(), f && f->Currency(), total);
    }
    default:
      return String();
  }
}

bool ExportGridToStream(TDBGridExExportClass ExportClass, TCustomDBGridEx* Grid, rtl::TStream& Stream,
                        bool IsExportAll) {
  std::unique_ptr<TDBGridExExport> exporter = ExportClass();
  exporter->SetDBGridEx(Grid);
  exporter->ExportToStream(Stream, IsExportAll);
  return exporter->Whole();
}

}  // namespace grid

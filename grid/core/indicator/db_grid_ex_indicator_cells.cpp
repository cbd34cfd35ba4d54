// The indicator column: the sign of the current record (browsing, editing,
// inserting, selected, searching), the record numbers and, in the first
// footer row, the record count.
#include <algorithm>
#include <cstdint>

#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"

#include "grid/core/indicator/db_grid_ex_indicator_title.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/grid_core_internal.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/core/painting/grid_images.h"
#include "platform/data/dataset.h"
#include "platform/runtime/convert.h"
#include "platform/ui/paint/themes.h"

namespace grid {

using namespace ui;

namespace {

// Indicator sign kinds and their pictures in the glyph list.
constexpr int kGlyphImage[] = {0, 5, 1, 2, 6};

// The grid font one point smaller and the height of one line of digits in
// it, kept while the grid font's settings stay: the indicator writes a number
// in every row.
struct SmallerFont {
  std::uint64_t revision = 0;
  TFont source;  // the grid font it was made from
  TFont font;
  bool made = false;
  int digitLineHeight = -1;
};

SmallerFont& SmallerFontOf(const TFont* GridFont) {
  // Never freed: its face must not outlive the toolkit's fonts at exit.
  static SmallerFont& cache = *new SmallerFont;
  if (cache.revision != GridFont->Revision()) {
    // Grids painted in turn mostly share their font's settings.
    if (!cache.made || !cache.source.SameAs(*GridFont)) {
      cache.source.Assign(GridFont);
      cache.font.Assign(GridFont);
      cache.font.SetSize(cache.font.Size() - 1);
      cache.digitLineHeight = -1;
      cache.made = true;
    }
    cache.revision = GridFont->Revision();
  }
  return cache;
}

bool AllDigits(const String& Text) {
  return std::all_of(Text.begin(), Text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// A record number or count, centred in the grid font one point smaller, in
// the colour the canvas font has (white on a selected cell).
void WriteIndicatorNumber(TCanvas* Canvas, const TFont* GridFont, const TRect& R, const String& Text) {
  if (Text.empty() || R.Right <= R.Left) return;
  SmallerFont& small = SmallerFontOf(GridFont);
  const TColor color = Canvas->Font()->Color();
  core_detail::FontScope scope(Canvas, &small.font);
  Canvas->Font()->SetColor(color);
  const unsigned flags = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
  int h;
  // Digits offer no place to break: when they fit, they make one line, as
  // high as any other line of digits.
  const int width = AllDigits(Text) ? Canvas->DrawnTextWidth(Text) : -1;
  if (width >= 0 && width + 1 < R.Right - R.Left) {
    if (small.digitLineHeight < 0) {
      TRect calc = R;
      Canvas->DrawText(u"0", calc, flags | DT_CALCRECT);
      small.digitLineHeight = calc.Bottom - calc.Top;
    }
    h = small.digitLineHeight;
    // One centred line: drawn from its kept glyphs, as a column's text is,
    // instead of being laid out again on every paint.
    const int top = h < R.Bottom - R.Top ? R.Top + (R.Bottom - R.Top - h) / 2 : R.Top;
    const TBrushStyle style = Canvas->Brush()->Style();
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->TextOut(R.Left + (R.Right - R.Left - width) / 2, top, Text);
    Canvas->Brush()->SetStyle(style);
    return;
  } else {
    TRect calc = R;
    Canvas->DrawText(Text, calc, flags | DT_CALCRECT);
    h = calc.Bottom - calc.Top;
  }
  TRect r = R;
  if (h < R.Bottom - R.Top) r.Top = R.Top + (R.Bottom - R.Top - h) / 2;
  const TBrushStyle style = Canvas->Brush()->Style();
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->DrawText(Text, r, flags);
  Canvas->Brush()->SetStyle(style);
}

}  // namespace

void TCustomDBGridEx::DrawIndicatorCell(int ACol, int ARow, TCellAreaTypeEx AreaType, TGridDrawState State,
                                        TRect ARect, int DataRow, int) {
  TCanvas* cv = Canvas();
  TColor back = FixedColor();
  const bool is3D = IsCell3D(ACol, ARow, State, ARect);
  const bool themed = UsesThemedFixedCell(is3D);
  const TRect rect = core_detail::Adjust3DRect(ARect, is3D, themed, Flat());
  int glyphWidth = FOptions.Contains(dgIndicator) ? 11 : 0;
  int glyphOffset = 1;
  if (FOptionsEx.Contains(dghShowRecNo)) {
    if (glyphWidth > 0) glyphWidth -= 2;
    glyphOffset = 0;
  }
  TRect lineRect = rect;
  // An open detail panel lies under the current record's own line: the
  // arrow and the number point at the record, not into the panel.
  if (AreaType.Vert == 2 && ARow == Row() && RowDetailPanelExtraHeight() > 0)
    lineRect.Bottom = std::max(lineRect.Top, lineRect.Bottom - RowDetailPanelExtraHeight());
  const TRect numberRect{rect.Left, rect.Top, rect.Right - glyphWidth, lineRect.Bottom};
  cv->SetFont(Font());
  const bool allSelected = FPrivate->FSelection && FPrivate->FSelection->SelectionType() == gstAll;
  bool highlighted = false;
  db::TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
  if (AreaType.Vert == 0) {
    if (allSelected)
      highlighted =
          HighlightNonDataCellColor(ACol, ARow, cv->Font(), back, true, State, AreaType, DataRow, ACol);
    DrawThemedCellBackground(rect, back, allSelected);
    if (FPrivate->FIndicatorTitle->ShowDropDownSign()) {
      TRect sign{rect.Right - 12, rect.Top, rect.Right, rect.Bottom};
      if (FPrivate->FIndicatorTitle->Down())
        sign = TRect{sign.Left + 2, sign.Top + 2, sign.Right + 2, sign.Bottom + 2};
      DrawDropDownSign(highlighted, sign);
    }
  } else if (AreaType.Vert == 2 && ds) {
    const bool current = DataRow == CurrentDataRow();
    int recNo = 0;
    bool rowSelected = false;
    if (FPrivate->FIntMemTable) {
      // Record views count from 0; a group row shows no number.
      if (DataGroupingWorks()) {
        TGroupDataTreeNodeEx* node = FPrivate->FGrouping->GroupNodeOfDataRow(DataRow);
        recNo = node && node->NodeType() == dntDataSetRecordEx ? node->DataSetRecordViewNo() + 1 : 0;
      } else if (DataRow >= 0 && DataRow < FPrivate->FIntMemTable->RecordViewCount()) {
        recNo = DataRow + 1;
      }
      if (FOptions.Contains(dgMultiSelect) && FPrivate->FSelection) {
        // A group row counts as selected only when everything is.
        if (FPrivate->FSelection->SelectionType() == gstAll)
          rowSelected = true;
        else if (FPrivate->FSelection->SelectionType() == gstRecordBookmarks &&
                 (recNo > 0 || !DataGroupingWorks()))
          rowSelected = IsCellSelected(ACol, ARow, -1);
      }
    } else if (DataRow >= 0 && DataRow < FDataLink->RecordCount()) {
      TDrawRecordScope record(this, DataRow);
      recNo = ds->RecNo();
      if (FOptions.Contains(dgMultiSelect) && FPrivate->FSelection &&
          (FPrivate->FSelection->SelectionType() == gstRecordBookmarks ||
           FPrivate->FSelection->SelectionType() == gstAll))
        rowSelected = FPrivate->FSelection->DataCellSelected(-1, ds->GetBookmark());
    }
    if (current && ThemesEnabled()) back = BlendColorsPercent(back, clBlack, 10);
    if (rowSelected)
      highlighted =
          HighlightNonDataCellColor(ACol, ARow, cv->Font(), back, true, State, AreaType, DataRow, ACol);
    DrawThemedCellBackground(rect, back, rowSelected);
    if (FOptions.Contains(dgIndicator) && current) {
      int kind = 0;
      switch (ds->State()) {
        case db::dsBrowse:
          kind = rowSelected ? 1 : FPrivate->FInplaceSearching ? 4 : 0;
          break;
        case db::dsEdit:
          kind = 2;
          break;
        case db::dsInsert:
          kind = 3;
          break;
        default:
          kind = 0;
      }
      DrawIndicatorGlyph(kind, 0, glyphOffset,
                         {rect.Right - glyphWidth, rect.Top, rect.Right, lineRect.Bottom});
      FPrivate->FSelRow = ARow;
    }
    if (FOptionsEx.Contains(dghShowRecNo)) {
      const bool inserting = ds->State() == db::dsInsert && current;
      WriteIndicatorNumber(cv, Font(), numberRect, recNo < 1 || inserting ? String() : rtl::IntToStr(recNo));
    }
  } else {
    if (allSelected)
      highlighted =
          HighlightNonDataCellColor(ACol, ARow, cv->Font(), back, true, State, AreaType, DataRow, ACol);
    DrawThemedCellBackground(rect, back, allSelected);
    if (FOptionsEx.Contains(dghShowRecNo) && AreaType.Vert == 4 && DataRow == 0 && ds) {
      const int count = ds->RecordCount();
      const bool inserting = ds->State() == db::dsInsert;
      WriteIndicatorNumber(cv, Font(), numberRect, count < 1 || inserting ? String() : rtl::IntToStr(count));
    }
  }
  if (is3D && !themed) {
    cv->Brush()->SetColor(back);
    Draw3DCellEdge(cv, ARect, true, true, highlighted, false);
  }
}

void TCustomDBGridEx::DrawIndicatorGlyph(int Kind, int OffsetY, int OffsetX, TRect ARect) {
  if (Kind < 0 || Kind > 4) return;
  TCanvas* cv = Canvas();
  const int cx = (ARect.Left + ARect.Right) / 2 + OffsetX, cy = (ARect.Top + ARect.Bottom) / 2 + OffsetY;
  if (ThemesEnabled() && (Kind == 0 || Kind == 1 || Kind == 4)) {
    // A right-pointing arrow of one-pixel rows, shaded from its base.
    TColor c = cl3DDkShadow;
    int percent = 30;
    if (Kind == 1) c = clWhite, percent = 7;
    if (Kind == 4) c = InplaceSearchHighlightColor, percent = 0;
    std::vector<TGradientSegment> segments;
    for (int row = -4; row <= 4; ++row) segments.push_back({row, 0, 5 - std::abs(row)});
    DrawGradientLines(cv, {cx - 2, cy}, segments, BlendColorsPercent(c, clBlack, percent), c);
    return;
  }
  if (!GridIndicatorImages) return;
  const int w = GridIndicatorImages->Width(), h = GridIndicatorImages->Height();
  GridIndicatorImages->Draw(cv, cx - w / 2, cy - h / 2, kGlyphImage[Kind]);
}

void TCustomDBGridEx::DrawDropDownSign(bool Highlighted, TRect ARect) {
  TCanvas* cv = Canvas();
  const int cx = (ARect.Left + ARect.Right) / 2, cy = (ARect.Top + ARect.Bottom) / 2;
  if (!ThemesEnabled()) {
    if (!GridSortMarkerImages) return;
    GridSortMarkerImages->Draw(cv, cx - GridSortMarkerImages->Width() / 2,
                               cy - GridSortMarkerImages->Height() / 2, 2);
    return;
  }
  const TColor c = Highlighted ? clWhite : cl3DDkShadow;
  std::vector<TGradientSegment> segments;
  for (int row = 0; row < 4; ++row) segments.push_back({row, row - 3, 4 - row});
  DrawGradientLines(cv, {cx + 1, cy - 2}, segments, BlendColorsPercent(c, clBlack, Highlighted ? 7 : 30), c);
}

}  // namespace grid

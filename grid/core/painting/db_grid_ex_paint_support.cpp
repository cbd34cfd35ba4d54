// What the data grid's cell painters stand on: buffered painting, which
// cells look three-dimensional and how their edges are drawn, the borders
// the base grid leaves to the header tree, the flat window border and the
// right-to-left handling of button faces.
#include <algorithm>
#include <memory>

#include "platform/classes/scoped_change.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/scrolling/db_grid_ex_scroll_bar.h"
#include "grid/core/grid_core_internal.h"
#include "platform/ui/paint/bitmap.h"
#include "platform/ui/paint/canvas.h"
#include "platform/ui/paint/themes.h"

namespace grid {

using namespace ui;

bool TCustomDBGridEx::IsCell3D(int ACol, int ARow, TGridDrawState State, const TRect&) {
  const int dataCol = ACol - FIndicatorOffset;
  const int dataRow = ARow - TopDataOffset();
  // A cell the filter row draws itself is flat whatever the options say; a
  // column without a filter cell there keeps the fixed cells' look.
  if (STFilterRowCount() > 0 && dataRow == -1 && ColumnHasFilterCell(dataCol)) return false;
  const bool fixed = State.Contains(gdFixed);
  if (fixed && FOptionsEx.Contains(dghFixed3D) && (dataCol < 0 || dataRow < 0)) return true;
  const bool footer = FPrivate->FFooterRowCount > 0 && ARow >= RowCount();
  if (footer && FOptionsEx.Contains(dghFooter3D)) return true;
  if (FOptionsEx.Contains(dghData3D) && !fixed && !footer) return true;
  return FOptionsEx.Contains(dghFrozen3D) && dataCol >= 0 && dataRow >= 0 && ARow < RowCount() &&
         dataCol < FPrivate->FFrozenCols;
}

bool TCustomDBGridEx::NeedsFullRowRepaint() {
  // Themed fixed cells are drawn over their neighbours' lines.
  if (ThemesEnabled() && !Flat() && FOptionsEx.Contains(dghFixed3D)) return true;
  if (FPrivate->FIntMemTable && FPrivate->FIntMemTable->RecordViewsAreTree() && FOptions.Contains(dgRowLines))
    return true;
  if (RowPanelActive()) return true;
  return IsUseMultiTitle();
}

void TCustomDBGridEx::Draw3DCellEdge(TCanvas* ACanvas, TRect ARect, bool DrawTrailing, bool DrawLeading,
                                     bool Pressed, bool Down) {
  const unsigned edge = Pressed || Down ? BDR_SUNKENINNER : BDR_RAISEDINNER;
  // Mirrored, the edge is drawn on the cell's surface rectangle with the
  // mapping off, so that its light keeps coming from above; the leading
  // side is then the right one.
  const bool mirrored = ACanvas->Mirrored();
  int width = 0, height = 0;
  if (mirrored) {
    DrawAreaSize(width, height);
    ARect = ACanvas->MirrorRect(ARect);
    ACanvas->SetMirroring(false, 0);
  }
  const unsigned leading = mirrored ? BF_RIGHT : BF_LEFT;
  const unsigned trailing = mirrored ? BF_LEFT : BF_RIGHT;
  TRect r = ARect;
  if (!Flat()) {
    if (DrawTrailing && DrawLeading) {
      ACanvas->DrawEdge(r, edge, BF_RECT);
    } else {
      ACanvas->DrawEdge(r, edge, BF_TOP | (DrawLeading ? leading : 0));
      r = ARect;
      ACanvas->DrawEdge(r, edge, BF_BOTTOM | (DrawTrailing ? trailing : 0));
    }
  } else {
    // Flat: only the light half (top and left on the screen), the dark
    // lines painted over in the cell's colour.
    ACanvas->Pen()->SetColor(ACanvas->Brush()->Color());
    ACanvas->MoveTo(ARect.Left, ARect.Bottom - 1);
    ACanvas->LineTo(ARect.Right, ARect.Bottom - 1);
    if (!mirrored) {
      if (DrawTrailing) {
        ACanvas->MoveTo(ARect.Right - 1, ARect.Top);
        ACanvas->LineTo(ARect.Right - 1, ARect.Bottom);
      }
      ACanvas->DrawEdge(r, edge, BF_TOP | (DrawLeading ? BF_LEFT : 0));
    } else {
      ACanvas->DrawEdge(r, edge, BF_TOP | (DrawTrailing ? BF_LEFT : 0));
      if (DrawLeading) {
        ACanvas->MoveTo(ARect.Right - 1, ARect.Top);
        ACanvas->LineTo(ARect.Right - 1, ARect.Bottom);
      }
    }
  }
  if (mirrored) ACanvas->SetMirroring(true, width);
}

void TCustomDBGridEx::SetGridCanvasMirroring(bool Mirrored) {
  int width = 0, height = 0;
  DrawAreaSize(width, height);
  Canvas()->SetMirroring(Mirrored, width);
}

void TCustomDBGridEx::PaintCellButton(TCanvas* ACanvas, TRect ARect, TColor ParentColor,
                                      TDrawButtonControlStyleEx Style, int DownButton, bool AFlat,
                                      bool Active, bool Enabled, ui::TCheckBoxState CheckState) {
  if (!ACanvas->Mirrored()) {
    DrawEditButtonFace(ACanvas, ARect, ParentColor, Style, DownButton, AFlat, Active, Enabled, CheckState);
    return;
  }
  int width = 0, height = 0;
  DrawAreaSize(width, height);
  ARect = ACanvas->MirrorRect(ARect);
  ACanvas->SetMirroring(false, 0);
  ui::TScopeExit mirror([ACanvas, width] { ACanvas->SetMirroring(true, width); });
  DrawEditButtonFace(ACanvas, ARect, ParentColor, Style, DownButton, AFlat, Active, Enabled, CheckState);
}

// The window layer's controls always have the 3D look, so only Flat and the
// border style decide.
void TCustomDBGridEx::PaintFlatBorder(TCanvas* WindowCanvas) {
  if (!Flat() || BorderStyle() != bsSingle) return;
  const int w = Width(), h = Height();
  TRect r{0, 0, w, h};
  WindowCanvas->DrawEdge(r, BDR_SUNKENOUTER, BF_RECT);
  const bool horz =
      ScrollBarVisible(SB_HORZ) && !(FPrivate->FHorzScrollBar && HorzScrollBar()->ExtScrollBar());
  const bool vert =
      ScrollBarVisible(SB_VERT) && !(FPrivate->FVertScrollBar && VertScrollBar()->ExtScrollBar());
  if (!horz || !vert) return;
  // The box between the two bars gets the bars' face colour on its left
  // and top edges, so it does not show the sunken look of the border.
  const TEditorSystemMetrics& m = EditorSystemMetrics();
  const int left = w - 1 - m.VScrollWidth, top = h - 1 - m.HScrollHeight;
  WindowCanvas->Pen()->SetColor(clBtnFace);
  WindowCanvas->MoveTo(left, h - 1);
  WindowCanvas->LineTo(left, top);
  WindowCanvas->LineTo(w - 1, top);
}

void TCustomDBGridEx::CellBorderVisibility(int ACol, int ARow, TGridCellBorderTypeEx Side, bool& Draw,
                                           TColor& Color, bool& Extend) {
  TCustomGridEx::CellBorderVisibility(ACol, ARow, Side, Draw, Color, Extend);
  // The header tree draws the vertical lines of the title rows itself.
  if (FPrivate->FUseMultiTitle && ARow < TitleRowCount() && ACol >= FIndicatorOffset &&
      (Side == cbtLeftEx || Side == cbtRightEx))
    Draw = false;
  // Group rows and the indent draw their own lines.
  if (Side != cbtTopEx && DataGroupingWorks() && ARow >= TopDataOffset() && ACol >= FIndicatorOffset &&
      ARow < RowCount() - ContraRowCount()) {
    TGroupDataTreeNodeEx* node = FPrivate->FGrouping->GroupNodeOfDataRow(ARow - TopDataOffset());
    const bool firstVisible = !FPrivate->FVisibleColumns.empty() &&
                              ACol == DataColToGridCol(FPrivate->FVisibleColumns.front()->Index());
    if (node && node->NodeType() == dntDataGroupEx) {
      if (Side == cbtLeftEx || Side == cbtBottomEx ||
          (Side == cbtRightEx && ACol != FPrivate->FLastVisibleCol))
        Draw = false;
    } else if (Side == cbtBottomEx && firstVisible) {
      Draw = false;
    }
  }
}

void TCustomDBGridEx::Paint() {
  if (PaintLocked()) return;
  // A handler asked during the paint may free the grid, take its columns or
  // close its dataset; the paint then stops where it is (the outermost one
  // quietly), and the layout and the repaint follow once it is over.
  const ui::TLifeMark alive = LifeMark();
  const bool outermost = FPrivate->FPaintDepth == 0;
  ++FPrivate->FPaintDepth;
  ui::TScopeExit painted([this, &alive] {
    if (!*alive || --FPrivate->FPaintDepth > 0 || !FPrivate->FMovedInPaint) return;
    FPrivate->FMovedInPaint = false;
    FollowCursorMovedInPaint();
  });
  try {
    PaintCells();
  } catch (const EPaintAbandoned&) {
    if (!outermost) throw;
  }
}

void TCustomDBGridEx::PaintCells() {
  FPrivate->FGrouping->PaintStarts();
  for (int i = 0; i < FColumns->Count(); ++i) FColumns->ColumnAt(i)->ErasedRowLines().clear();
  FPrivate->FHeadTree->DoForAllNode([](THeadTreeNode* Node) { Node->Drawed = false; });
  // Once the grid draws rows in several passes it stays buffered.
  if (NeedsFullRowRepaint()) FPrivate->FBufferedPaint = true;
  TCanvas* cv = Canvas();
  auto* window = cv->AttachedPainter();
  int width = 0, height = 0;
  DrawAreaSize(width, height);
  if (!FPrivate->FBufferedPaint || !window || width <= 0 || height <= 0) {
    TCustomGridEx::Paint();
    return;
  }
  TRect area;
  if (!IntersectRect(area, cv->ClipRect(), {0, 0, width, height})) return;
  // The buffer is shared by every grid and only grows: a grid stored beyond
  // any screen, painted where it reaches past a screen's size, is drawn
  // straight to the window rather than grow the buffer to its whole size.
  if (area.Right > core_detail::kMaxPaintBufferExtent || area.Bottom > core_detail::kMaxPaintBufferExtent) {
    TCustomGridEx::Paint();
    return;
  }
  // One buffer serves every paint: only the area being painted is filled,
  // drawn and copied, so a scrolled band costs what the band does, and the
  // buffer need reach no further than that area.
  TBitmap* buffer = core_detail::TakePaintBuffer();
  std::unique_ptr<TBitmap> own;
  if (!buffer) {
    own = std::make_unique<TBitmap>();
    buffer = own.get();
  }
  struct GiveBack {
    TBitmap* b;
    ~GiveBack() { core_detail::GivePaintBufferBack(b); }
  } giveBack{buffer};
  if (buffer->Width() < area.Right || buffer->Height() < area.Bottom)
    buffer->SetSize(std::max(area.Right, buffer->Width()), std::max(area.Bottom, buffer->Height()));
  TCanvas* bc = buffer->Canvas();
  bc->Brush()->SetStyle(bsSolid);
  bc->Brush()->SetColor(Color());
  bc->FillRect(area);
  // The grid's canvas draws through the bitmap's painter for the paint.
  const ui::TLifeMark alive = LifeMark();
  auto restore = [&] {
    if (!*alive) return;
    cv->Detach();
    cv->Attach(window);
  };
  cv->Detach();
  cv->Attach(bc->AttachedPainter());
  cv->IntersectClipRect(area);
  {
    ui::TScopeExit done(restore);
    TCustomGridEx::Paint();
  }
  const std::uint32_t mode = cv->CopyMode();
  cv->SetCopyMode(cmSrcCopy);
  cv->CopyRect(area, bc, area);
  cv->SetCopyMode(mode);
}

}  // namespace grid

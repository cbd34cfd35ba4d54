#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/panels/grid_row_panel_ex.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/foundation/inplace_edit.h"
#include "platform/classes/component_stream.h"
#include "platform/data/data_source.h"
#include "platform/ui/widgets/buttons.h"
#include "tests/grid/core/grid_on_form.h"
#include "tests/grid/core/layout_bytes.h"

namespace {

using gridtest::GridOnForm;
using gridtest::ShownGrid;

// Three customized columns on lines (0, 0, 1) of heights (1, 2, 1).
struct RowPanel : GridOnForm {
  void AddColumns() {
    const int lines[3][3] = {{0, 1, 50}, {0, 2, 60}, {1, 1, 70}};
    for (const auto& l : lines) {
      grid::TColumnEx* c = grid->Columns()->Add();
      c->SetWidth(l[2]);
      c->SetInRowLinePos(l[0]);
      c->SetInRowLineHeight(l[1]);
    }
  }
};

// The line height the placement starts from (the title font's).
struct FixedLineGrid : grid::TDBGridEx {
  using grid::TDBGridEx::TDBGridEx;
  int InRowPanelLineHeight() override { return 20; }
};

// Three columns, each {line, line count, width}, placed on a grid with
// one-pixel lines.
void PlaceLines(FixedLineGrid& g, ui::TWinControl* Parent, const std::array<std::array<int, 3>, 3>& Lines) {
  g.SetParent(Parent);
  g.SetGridLineWidth(1);
  for (const auto& l : Lines) {
    grid::TColumnEx* c = g.Columns()->Add();
    c->SetWidth(l[2]);
    c->SetInRowLinePos(l[0]);
    c->SetInRowLineHeight(l[1]);
  }
  g.Columns()->RelayoutCellsInRowPanel();
}

TEST_F(RowPanel, PlacesColumnsOnTheirLines) {
  FixedLineGrid g(form);
  PlaceLines(g, form, {{{0, 1, 50}, {0, 2, 60}, {1, 1, 70}}});
  struct Expect {
    int left, top, width, height;
  };
  const Expect want[3] = {{0, 0, 50, 20}, {51, 0, 60, 41}, {112, 21, 70, 20}};
  for (int i = 0; i < 3; ++i) {
    const auto& p = g.Columns()->ColumnAt(i)->RowPlacement();
    EXPECT_EQ(p.Left, want[i].left) << i;
    EXPECT_EQ(p.Top, want[i].top) << i;
    EXPECT_EQ(p.Width, want[i].width) << i;
    EXPECT_EQ(p.Height, want[i].height) << i;
  }
  EXPECT_EQ(g.GridMasterCellWidth(), 182);
  EXPECT_EQ(g.GridMasterCellHeight(), 41);

  // A hidden column keeps a place of width 0 and adds nothing to its lines.
  g.Columns()->ColumnAt(1)->SetVisible(false);
  g.Columns()->RelayoutCellsInRowPanel();
  EXPECT_EQ(g.Columns()->ColumnAt(1)->RowPlacement().Width, 0);
  EXPECT_EQ(g.Columns()->ColumnAt(2)->RowPlacement().Left, 51);
  EXPECT_EQ(g.GridMasterCellWidth(), 121);

  // The hit test finds cells by position inside the master cell.
  g.Columns()->ColumnAt(1)->SetVisible(true);
  g.Columns()->RelayoutCellsInRowPanel();
  EXPECT_EQ(g.GetColumnInRowPanelAtPos({120, 30}, true), g.Columns()->ColumnAt(2));
  EXPECT_EQ(g.GetColumnInRowPanelAtPos({55, 35}, true), g.Columns()->ColumnAt(1));
  EXPECT_EQ(g.GetColumnInRowPanelAtPos({300, 5}, true), nullptr);
  // Navigation follows the placements.
  EXPECT_EQ(g.Columns()->GetNextHorzColumn(g.Columns()->ColumnAt(0), true, false, false),
            g.Columns()->ColumnAt(1));
  EXPECT_EQ(g.Columns()->GetNextVertColumn(g.Columns()->ColumnAt(1), true), g.Columns()->ColumnAt(1));
}

// A stored layout may name any line: a far one is placed without overflow
// and without room being made for the lines above it.
TEST_F(RowPanel, AFarLineIsPlacedSafely) {
  FixedLineGrid g(form);
  PlaceLines(g, form, {{{0, 1, 50}, {2000000000, 2000000000, 60}, {0, 1, 70}}});
  const auto& far = g.Columns()->ColumnAt(1)->RowPlacement();
  EXPECT_EQ(far.Left, 0);
  EXPECT_GT(far.Top, 0);
  EXPECT_GT(far.Height, 0);
  EXPECT_EQ(g.Columns()->ColumnAt(2)->RowPlacement().Left, 51);
  EXPECT_GE(g.GridMasterCellHeight(), far.Top);
}

TEST_F(RowPanel, LinePlacementReadsSafely) {
  AddColumns();
  grid::TColumnEx* c = grid->Columns()->ColumnAt(0);
  c->SetInRowLinePos(-3);
  c->SetInRowLineHeight(0);
  EXPECT_EQ(c->InRowLinePos(), 0);
  EXPECT_EQ(c->InRowLineHeight(), 1);
}

TEST_F(RowPanel, ScalingWithoutRoomKeepsWidths) {
  AddColumns();
  grid->Columns()->RelayoutCellsInRowPanel();
  grid->Columns()->ScaleWidths(0, 300);
  EXPECT_EQ(grid->Columns()->ColumnAt(0)->Width(), 50);
  EXPECT_EQ(grid->Columns()->ColumnAt(2)->Width(), 70);
  grid->Columns()->ScaleWidths(183, 366);
  EXPECT_EQ(grid->Columns()->ColumnAt(0)->Width(), 101);
}

// A grid's layout keeps the panel settings that differ from their defaults,
// and a grid read from it gets them back.
TEST_F(RowPanel, TheLayoutKeepsChangedPanelSettings) {
  form->SetName(u"Form1");
  grid->SetName(u"Grid1");
  auto* target = new ui::TButton(form);
  target->SetName(u"Target");
  auto bytes = [&] { return gridtest::LayoutBytes(form, grid); };
  auto has = gridtest::LayoutHas;
  const std::string plain = bytes();
  for (const char* name :
       {"RowDetailPanel.BevelEdges", "RowDetailPanel.BevelKind", "RowDetailPanel.BorderStyle",
        "RowDetailPanel.Height", "RowDetailPanel.ActiveControl", "RowPanel.Active",
        "RowPanel.TabNavigationType", "IndicatorTitle.UseGlobalMenu"})
    EXPECT_FALSE(has(plain, name)) << name;

  grid::TRowDetailPanelEx* panel = grid->RowDetailPanel();
  panel->SetBevelEdges(grid::TBevelEdges{grid::beTop});
  panel->SetBevelKind(grid::bkFlat);
  panel->SetBevelInner(ui::bvNone);
  panel->SetBorderStyle(ui::bsNone);
  panel->SetHeight(90);
  panel->SetActiveControl(target);
  grid->RowPanel()->SetTabNavigationType(grid::rpntLeftToRightPriorityEx);
  const std::string changed = bytes();
  for (const char* name : {"RowDetailPanel.BevelEdges", "RowDetailPanel.BevelKind",
                           "RowDetailPanel.BevelInner", "RowDetailPanel.BorderStyle", "RowDetailPanel.Height",
                           "RowDetailPanel.ActiveControl", "RowPanel.TabNavigationType"})
    EXPECT_TRUE(has(changed, name)) << name;

  grid::TDBGridEx* other = gridtest::ReadIntoSecondGrid(form, grid, changed);
  grid::TRowDetailPanelEx* read = other->RowDetailPanel();
  EXPECT_EQ(read->BevelEdges(), grid::TBevelEdges{grid::beTop});
  EXPECT_EQ(read->BevelKind(), grid::bkFlat);
  EXPECT_EQ(read->BevelInner(), ui::bvNone);
  EXPECT_EQ(read->BevelOuter(), ui::bvLowered);
  EXPECT_EQ(read->BorderStyle(), ui::bsNone);
  EXPECT_EQ(read->Height(), 90);
  EXPECT_EQ(read->ActiveControl(), target);
  EXPECT_EQ(other->RowPanel()->TabNavigationType(), grid::rpntLeftToRightPriorityEx);
  // A removed active control is forgotten.
  delete target;
  EXPECT_EQ(panel->ActiveControl(), nullptr);
  delete other;

  // The grid places its detail control, which therefore stores no bounds.
  grid::TRowDetailPanelControlEx* control = grid->RowDetailPanelControl();
  control->SetName(u"Detail");
  control->SetBounds(5, 6, 70, 80);
  const std::string controlBytes = gridtest::LayoutBytes(form, control);
  for (const char* name : {"Left", "Top", "Width", "Height"}) EXPECT_FALSE(has(controlBytes, name)) << name;
}

TEST_F(RowPanel, SwitchingOnSelectsTheFirstDataColumn) {
  AddColumns();
  grid->SetCol(2);
  grid->RowPanel()->SetActive(true);
  EXPECT_EQ(grid->Col(), grid->IndicatorOffset());
  EXPECT_FALSE(grid->IsUseMultiTitle());
}

// The drop-down button of a cell lies at its right end, at most half the
// cell wide, inside the 3D edge when the fixed cells have one.
TEST_F(RowPanel, TheCellButtonTakesTheRightEndAndAtMostHalfTheCell) {
  grid->SetOptionsEx(grid->OptionsEx() - grid::dghFixed3D);
  ui::TRect button;
  const ui::TRect wide{10, 5, 210, 25};
  ASSERT_TRUE(grid->PointInCellButton({209, 15}, wide, button));
  const int w = button.Width();
  EXPECT_GT(w, 0);
  EXPECT_LT(w, 100);
  EXPECT_EQ(button.Right, wide.Right);
  EXPECT_FALSE(grid->PointInCellButton({wide.Right - w - 1, 15}, wide, button));
  struct Case {
    const char* name;
    bool fixed3D;
    ui::TRect cell;
    int width, right;
  };
  const ui::TRect narrow{10, 5, 10 + 2 * w - 2, 25};
  for (const Case& k :
       {Case{"narrow", false, narrow, w - 1, narrow.Right}, Case{"3D edge", true, wide, w, wide.Right - 1}}) {
    grid->SetOptionsEx(k.fixed3D ? grid->OptionsEx() + grid::dghFixed3D
                                 : grid->OptionsEx() - grid::dghFixed3D);
    EXPECT_TRUE(grid->PointInCellButton({k.right - 1, 15}, k.cell, button)) << k.name;
    EXPECT_EQ(button.Width(), k.width) << k.name;
    EXPECT_EQ(button.Right, k.right) << k.name;
  }
}

// A record with its detail panel open under it.
struct DetailPanel : ShownGrid {
  ext::TExtMemoryData ds;
  db::TDataSource src{nullptr};
  void Prepare() override {
    ds.FieldDefs().Add(u"N", db::ftInteger);
    ds.Open();
    src.SetDataSet(&ds);
  }
  void Bind(int Records) {
    gridtest::AppendNumbered(ds, Records);
    grid->SetDataSource(&src);
    h.ProcessEvents();
  }
};

TEST_F(DetailPanel, ShowingNeedsARecordAndMayBeRefused) {
  grid->SetDataSource(&src);
  grid->RowDetailPanel()->SetActive(true);
  grid->RowDetailPanel()->SetVisible(true);
  EXPECT_FALSE(grid->RowDetailPanel()->Visible());
  gridtest::AppendNumbered(ds, 5);
  grid->RowDetailPanel()->SetVisible(true);
  EXPECT_TRUE(grid->RowDetailPanel()->Visible());
  grid->OnRowDetailPanelHide = [](grid::TCustomDBGridEx*, bool& CanHide) { CanHide = false; };
  EXPECT_EQ(grid->MoveBy(1), 0);
  EXPECT_EQ(ds.RecNo(), 1);
  grid->OnRowDetailPanelHide = nullptr;
  EXPECT_EQ(grid->MoveBy(1), 1);
  EXPECT_FALSE(grid->RowDetailPanel()->Visible());
}

TEST_F(DetailPanel, ThePanelFitsTheRoomUnderTheRecord) {
  Bind(3);
  grid::TRowDetailPanelEx* panel = grid->RowDetailPanel();
  panel->SetActive(true);
  panel->SetVisible(true);
  grid::TRowDetailPanelControlEx* control = grid->RowDetailPanelControl();
  ASSERT_TRUE(control->Visible());
  // A grid that leaves 250 pixels right of the panel's left edge and 80
  // under the current record.
  const int x = control->Left(), top = control->Top();
  grid->SetBounds(0, 0, x + 250 + grid->Width() - grid->ClientWidth(),
                  top + 80 + grid->Height() - grid->ClientHeight());
  h.ProcessEvents();
  panel->SetWidth(300);
  panel->SetHeight(120);
  EXPECT_EQ(control->Left(), x);
  EXPECT_EQ(control->Width(), 250);
  EXPECT_EQ(control->Height(), 80);
  panel->SetWidth(100);
  panel->SetHeight(60);
  EXPECT_EQ(control->Width(), 100);
  EXPECT_EQ(control->Height(), 60);
  // The current row makes room for it.
  EXPECT_EQ(grid->RowHeights(grid->Row()), grid->StdDefaultRowHeight() + 60);
}

// Mirrored, the panel hangs from the record's right end, leaving the sign free.
TEST_F(DetailPanel, MirroredThePanelStartsAtTheRecordsRightEnd) {
  Bind(3);
  grid->SetBiDiMode(ui::bdRightToLeft);
  h.ProcessEvents();
  grid->RowDetailPanel()->SetActive(true);
  grid->RowDetailPanel()->SetVisible(true);
  h.ProcessEvents();
  grid::TRowDetailPanelControlEx* control = grid->RowDetailPanelControl();
  ASSERT_TRUE(control->Visible());
  const ui::TRect cell = grid->CellBounds(grid->IndicatorOffset(), grid->Row());
  EXPECT_EQ(control->Left() + control->Width(), cell.Right - 18);
  EXPECT_EQ(control->Top(), cell.Top + grid->StdDefaultRowHeight());
}

// The cell editor leaves the detail sign free, at the mirrored end too, and
// stays above the open panel.
TEST_F(DetailPanel, TheEditorLeavesTheSignFreeOnEitherSide) {
  Bind(3);
  grid->SetOptions(grid->Options() + grid::dgAlwaysShowEditor);
  grid->RowDetailPanel()->SetActive(true);
  grid->RowDetailPanel()->SetVisible(true);
  for (bool rtl : {false, true}) {
    grid->SetBiDiMode(rtl ? ui::bdRightToLeft : ui::bdLeftToRight);
    h.ProcessEvents();
    grid->SetEditorMode(true);
    h.ProcessEvents();
    grid::TInplaceEdit* editor = grid->InplaceEditor();
    ASSERT_TRUE(editor && editor->Visible()) << rtl;
    const ui::TRect cell = grid->CellBounds(grid->Col(), grid->Row());
    if (rtl) {
      EXPECT_EQ(editor->Left(), cell.Left) << rtl;
      EXPECT_EQ(editor->Left() + editor->Width(), cell.Right - 18) << rtl;
    } else {
      EXPECT_EQ(editor->Left(), cell.Left + 18) << rtl;
      EXPECT_EQ(editor->Left() + editor->Width(), cell.Right) << rtl;
    }
    EXPECT_EQ(editor->Height(), grid->StdDefaultRowHeight()) << rtl;
  }
}

// The panel closes when another record becomes current behind the grid's
// back, whether the dataset scrolls or changes; a change that keeps the
// record keeps the panel.
TEST_F(DetailPanel, AnotherCurrentRecordClosesThePanel) {
  Bind(10);
  grid::TRowDetailPanelEx* panel = grid->RowDetailPanel();
  panel->SetActive(true);
  panel->SetHeight(60);
  struct Case {
    const char* name;
    std::function<void(ext::TExtMemoryData&)> change;
    bool stays;
    int recNo;  // the current record afterwards
  };
  const Case cases[] = {
      {"current record edited",
       [](ext::TExtMemoryData& D) {
         D.Edit();
         D.Fields(0)->SetAsInteger(D.Fields(0)->AsInteger() + 100);
         D.Post();
       },
       true, 103},
      {"scrolled to the next record", [](ext::TExtMemoryData& D) { D.Next(); }, false, 4},
      {"current record deleted", [](ext::TExtMemoryData& D) { D.Delete(); }, false, 4},
  };
  for (const Case& c : cases) {
    ds.First();
    ds.MoveBy(2);
    h.ProcessEvents();
    panel->SetVisible(true);
    ASSERT_TRUE(panel->Visible()) << c.name;
    c.change(ds);
    h.ProcessEvents();
    EXPECT_EQ(panel->Visible(), c.stays) << c.name;
    EXPECT_EQ(grid->RowDetailPanelControl()->Visible(), c.stays) << c.name;
    EXPECT_EQ(ds.Fields(0)->AsInteger(), c.recNo) << c.name;
    const int rowHeight = grid->RowHeights(grid->Row());
    EXPECT_EQ(rowHeight, grid->StdDefaultRowHeight() + (c.stays ? 60 : 0)) << c.name;
    EXPECT_LE(grid->CellBounds(1, grid->Row()).Bottom, grid->ClientHeight()) << c.name;
    panel->SetVisible(false);
  }
}

// Opened on the last record in view, the panel gets its whole height: the
// grid scrolls up so that the record and the panel fit.
TEST_F(DetailPanel, OpenedOnTheLastRecordInViewTheGridMakesRoom) {
  Bind(30);
  grid::TRowDetailPanelEx* panel = grid->RowDetailPanel();
  panel->SetActive(true);
  panel->SetHeight(80);
  grid->MoveBy(grid->VisibleDataRowCount() - 1);
  h.ProcessEvents();
  const int recNo = ds.Fields(0)->AsInteger();
  ASSERT_GT(recNo, 3) << grid->VisibleDataRowCount() << " " << grid->RowCount() << " "
                      << grid->ClientHeight();
  panel->SetVisible(true);
  h.ProcessEvents();
  grid::TRowDetailPanelControlEx* control = grid->RowDetailPanelControl();
  ASSERT_TRUE(control->Visible());
  EXPECT_EQ(control->Height(), 80);
  const ui::TRect cell = grid->CellBounds(1, grid->Row());
  EXPECT_GE(cell.Top, grid->RowHeights(0));
  EXPECT_EQ(control->Top(), cell.Top + grid->StdDefaultRowHeight());
  EXPECT_LE(control->Top() + control->Height(), grid->ClientHeight());
  EXPECT_EQ(ds.Fields(0)->AsInteger(), recNo);
}

// The indicator's arrow points at the current record's own line, not at the
// middle of the line and its open detail panel together.
TEST_F(DetailPanel, TheIndicatorArrowPointsAtTheRecordAboveItsPanel) {
  Bind(3);
  grid::TRowDetailPanelEx* panel = grid->RowDetailPanel();
  panel->SetActive(true);
  panel->SetHeight(60);
  panel->SetVisible(true);
  grid->Repaint();
  h.ProcessEvents();
  const QImage img = grid->Widget()->grab().toImage();
  const ui::TRect cell = grid->CellBounds(0, grid->Row());
  int first = -1, last = -1;
  for (int y = cell.Top; y < cell.Bottom; ++y)
    for (int x = cell.Left; x < cell.Right; ++x)
      if (qGray(img.pixel(x, y)) < 60) {
        if (first < 0) first = y;
        last = y;
      }
  ASSERT_GE(first, 0);
  EXPECT_GE(first, cell.Top);
  EXPECT_LT(last, cell.Top + grid->StdDefaultRowHeight());
}

TEST_F(DetailPanel, RecordWithItsDetailPanelScreenshot) {
  Bind(6);
  grid::TRowDetailPanelEx* panel = grid->RowDetailPanel();
  panel->SetActive(true);
  panel->SetHeight(60);
  grid->MoveBy(1);
  panel->SetVisible(true);
  auto* button = new ui::TButton(grid->RowDetailPanelControl());
  button->SetParent(grid->RowDetailPanelControl());
  button->SetCaption(u"Detail");
  button->SetBounds(8, 8, 80, 24);
  grid->Repaint();
  h.ProcessEvents();
  const std::string file = h.SaveScreenshot(form, "record_with_detail_panel");
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(grid->RowDetailPanelControl()->Visible());
  EXPECT_EQ(grid->RowDetailPanelControl()->Top(),
            grid->CellBounds(1, grid->Row()).Top + grid->StdDefaultRowHeight());
}

// In a row panel the whole record is one grid cell: the detail sign in front
// of the first shown column opens the panel whichever column that is.
TEST_F(DetailPanel, TheSignOpensThePanelInARowPanelWhoseFirstColumnIsHidden) {
  ds.Close();
  ds.FieldDefs().Add(u"B", db::ftInteger);
  ds.Open();
  Bind(3);
  grid->Columns()->SetState(grid::csCustomized);
  grid->RowPanel()->SetActive(true);
  grid->RowDetailPanel()->SetActive(true);
  for (bool hideFirst : {false, true}) {
    grid->Columns()->ColumnAt(0)->SetVisible(!hideFirst);
    h.ProcessEvents();
    const ui::TRect sign = grid->RowPanelDetailSignRect(grid->Row());
    ASSERT_FALSE(sign.IsEmpty()) << hideFirst;
    h.Click(grid, ui::TPoint{sign.Left + 5, sign.Top + 5});
    h.ProcessEvents();
    EXPECT_TRUE(grid->RowDetailPanel()->Visible()) << hideFirst;
    grid->RowDetailPanel()->SetVisible(false);
  }
}

}  // namespace

namespace {

// Each column of a row panel lives in the panel's one grid column: selecting
// a column's field selects it there, and a column repainted for a new colour
// leaves the master cell and the folded columns as wide as they were.
TEST_F(DetailPanel, EveryColumnOfARowPanelLivesInItsOneGridColumn) {
  ds.Close();
  ds.FieldDefs().Add(u"B", db::ftInteger);
  ds.FieldDefs().Add(u"C", db::ftInteger);
  ds.Open();
  Bind(3);
  grid->Columns()->SetState(grid::csCustomized);
  grid->RowPanel()->SetActive(true);
  h.ProcessEvents();
  const int master = grid->IndicatorOffset();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(grid->DataColToGridCol(i), master) << i;
  const int masterWidth = grid->ColWidths(master);
  const int foldedWidth = grid->ColWidths(master + 1);
  ASSERT_LE(foldedWidth, 0);

  grid->SetSelectedField(ds.FieldByName(u"C"));
  EXPECT_EQ(grid->SelectedIndex(), 2);
  EXPECT_EQ(grid->Col(), master);

  grid->Columns()->ColumnAt(1)->SetColor(ui::clYellow);
  h.ProcessEvents();
  EXPECT_EQ(grid->ColWidths(master), masterWidth);
  EXPECT_EQ(grid->ColWidths(master + 1), foldedWidth);
  EXPECT_EQ(grid->Col(), master);
}

}  // namespace

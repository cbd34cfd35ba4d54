#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <array>
#include <vector>

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "grid/foundation/grid_drag_windows.h"
#include "grid/foundation/inplace_edit.h"
#include "platform/ui/core/keys.h"
#include "platform/data/data_source.h"
#include "tests/grid/core/grid_on_form.h"
#include "tests/grid/core/mem_table_data_set.h"
#include "tests/platform/ui/user_input.h"

namespace {

// A memory table whose records form a tree: A(B, C), D.
struct TreeArea : gridtest::ShownGrid {
  gridtest::TMemTableDataSet ds;
  db::TDataSource src{nullptr};

  void Prepare() override {
    gridtest::OpenSmallTree(ds, true);
    src.SetDataSet(&ds);
    grid->SetDataSource(&src);
    grid->SetOptionsEx(grid->OptionsEx() + grid::TDBGridExOptions{grid::dghRecordMoving});
  }
  int Level(int DataRow) {
    grid::TDrawRecordScope record(grid, DataRow);
    return grid->GetCellTreeElmentsAreaWidth() / 18;
  }
  ui::TRect Cell(int DataRow) {
    return grid->CellBounds(grid->IndicatorOffset(), grid->TopDataOffset() + DataRow);
  }
};

TEST_F(TreeArea, BandsFollowTheRecordLevels) {
  EXPECT_EQ(Level(0), 1);
  EXPECT_EQ(Level(1), 2);
  EXPECT_EQ(Level(3), 1);
  EXPECT_TRUE(grid->NeedsFullRowRepaint());
}

// Fitted to its data, the first column leaves each record's text the room
// its tree lines take: the deepest record of the widest need decides.
TEST_F(TreeArea, FittingTheFirstColumnCountsTheTreeLines) {
  grid::TColumnEx* column = grid->Columns()->ColumnAt(0);
  ui::TCanvas* canvas = grid->Canvas();
  canvas->SetFont(column->Font());
  int expected = 0;
  const char16_t* names[] = {u"A", u"B", u"C", u"D"};
  for (int i = 0; i < 4; ++i)
    expected = std::max(expected, 18 * ds.levels[i] + canvas->TextWidth(names[i]) + 4);
  column->Title()->SetCaption(u"N");
  column->OptimizeWidth();
  EXPECT_EQ(column->Width(), expected);
  EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(TreeArea, APressOnTheOwnButtonTogglesOnlyThatNode) {
  const ui::TRect b = Cell(1);
  const int y = (b.Top + b.Bottom) / 2;
  // Right of the tree area: an ordinary cell press.
  EXPECT_FALSE(grid->TreeElementMouseDown(b.Left + 40, y, false));
  // The outer band answers but toggles nothing.
  EXPECT_TRUE(grid->TreeElementMouseDown(b.Left + 5, y, false));
  EXPECT_FALSE(ds.expanded[1]);
  EXPECT_TRUE(grid->TreeElementMouseDown(b.Left + 25, y, true));
  EXPECT_FALSE(ds.expanded[1]);
  EXPECT_TRUE(grid->TreeElementMouseDown(b.Left + 25, y, false));
  EXPECT_TRUE(ds.expanded[1]);
  EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(TreeArea, LandingLevelDeepensIn18PixelStepsUnderTheRecordAbove) {
  const ui::TRect c = Cell(2);  // C, level 2, below A(level 1) and B(level 2)
  const int row = grid->TopDataOffset() + 2;
  ASSERT_TRUE(grid->CheckStartRowMoving(2, (Cell(0).Top + Cell(0).Bottom) / 2, false));
  int level = 0;
  struct Case {
    int dx, level;
  };
  // Below the source the records land after C: the next record's level,
  // deepened by moving right, at most one below C.
  for (const Case& k : {Case{2, 1}, Case{20, 1}, Case{38, 2}, Case{56, 3}, Case{90, 3}}) {
    const int x = grid->CalcRowMoveTreeLevel(row, {c.Left + k.dx, c.Top + 2}, level);
    EXPECT_EQ(level, k.level) << k.dx;
    EXPECT_EQ(x, c.Left + 18 * k.level) << k.dx;
  }
  grid->EndRowMoving(0, 0, false);
}

// Above the source the records land before the target row: at the row's
// own level until the mouse lies right of it, then deeper, at most one below
// the record above. A shallower level would put the row under them.
TEST_F(TreeArea, LandingAboveTheSourceKeepsTheRowsLevelUntilRightOfIt) {
  const ui::TRect c = Cell(2);  // C, level 2, between B (level 2) and D (level 1)
  const int row = grid->TopDataOffset() + 2;
  ASSERT_TRUE(grid->CheckStartRowMoving(2, (Cell(3).Top + Cell(3).Bottom) / 2, false));
  int level = 0;
  struct Case {
    int dx, level;
  };
  for (const Case& k : {Case{2, 2}, Case{20, 2}, Case{40, 2}, Case{56, 3}, Case{90, 3}}) {
    const int x = grid->CalcRowMoveTreeLevel(row, {c.Left + k.dx, c.Top + 2}, level);
    EXPECT_EQ(level, k.level) << k.dx;
    EXPECT_EQ(x, c.Left + 18 * k.level) << k.dx;
  }
  grid->EndRowMoving(0, 0, false);
}

TEST_F(TreeArea, DroppingOnTheOwnRowMovesNothing) {
  const ui::TRect r = Cell(1);
  const int y = (r.Top + r.Bottom) / 2;
  ASSERT_TRUE(grid->CheckStartRowMoving(2, y, false));
  EXPECT_EQ(grid->DBGridExState(), grid::dgsRowMoving);
  grid->EndRowMoving(2, y, true);
  EXPECT_EQ(grid->DBGridExState(), grid::dgsNormal);
  EXPECT_TRUE(ds.moves.empty());

  ASSERT_TRUE(grid->CheckStartRowMoving(2, y, false));
  const ui::TRect d = Cell(3);
  grid->CalcRowMoveTarget((d.Top + d.Bottom) / 2, grid->TopDataOffset() + 3, {d.Left + 2, d.Top + 2});
  EXPECT_EQ(grid->MoveRowDest(), grid->TopDataOffset() + 3);
  grid->EndRowMoving(2, d.Top + 2, true);
  ASSERT_EQ(ds.moves.size(), 1u);
  EXPECT_EQ(ds.moves[0].first, 4);
  EXPECT_EQ(ds.moves[0].second, 1);
}

// In a memory table whose records are no tree, a plain click on a record's
// indicator starts and ends a drag on its own row: nothing moves, whether or
// not the table accepts moves.
TEST_F(TreeArea, AClickOnTheIndicatorOfAFlatTableMovesNothing) {
  ds.levels.clear();
  grid->SetFocus();
  h.ProcessEvents();
  for (bool accepts : {true, false}) {
    SCOPED_TRACE(accepts ? "the table accepts moves" : "the table refuses every move");
    ds.acceptMoves = accepts;
    const ui::TRect ind = grid->CellBounds(0, grid->TopDataOffset() + 1);
    h.Click(grid, ui::TPoint{ind.Left + 3, (ind.Top + ind.Bottom) / 2});
    h.ProcessEvents();
    EXPECT_TRUE(ds.moves.empty());
    EXPECT_EQ(grid->DBGridExState(), grid::dgsNormal);
  }
}

// A record selected by its indicator shows its tree lines on the colour its
// text is highlighted with, as the current record does.
TEST_F(TreeArea, SelectedRecordsHighlightTheirTreeArea) {
  grid->SetOptions(grid->Options() + grid::TDBGridOptions{grid::dgMultiSelect});
  grid->SetFocus();
  h.ProcessEvents();
  for (int row : {2, 3}) {  // C and D selected, D current
    const ui::TRect ind = grid->CellBounds(0, grid->TopDataOffset() + row);
    h.Click(grid, ui::TPoint{ind.Left + 3, (ind.Top + ind.Bottom) / 2}, ui::mbLeft,
            ui::TShiftState{ui::ssCtrl});
    h.ProcessEvents();
  }
  ASSERT_EQ(ds.RecNo(), 4);
  grid->Repaint();
  h.ProcessEvents();
  const QImage img = grid->Widget()->grab().toImage();
  // A corner of the record's band (no line there) and a point of the text
  // cell right of the tree, on the selected, the current and a plain record.
  auto band = [&](int DataRow) {
    const ui::TRect c = Cell(DataRow);
    return img.pixel(c.Left + 1, c.Top + 1);
  };
  auto text = [&](int DataRow) {
    const ui::TRect c = Cell(DataRow);
    return img.pixel(c.Right - 3, c.Top + 1);
  };
  EXPECT_NE(text(2), text(1));
  EXPECT_EQ(band(2), text(2));
  EXPECT_EQ(band(3), text(3));
  EXPECT_EQ(band(1), text(1));
}

// The tree lines take the highlight of a selected record only: the current
// cell's own focus colour stays in its text, and the lines beside it lie on
// the grid's colour as on any other record.
TEST_F(TreeArea, TheCurrentRecordUnselectedKeepsItsTreeAreaPlain) {
  grid->SetFocus();
  h.ProcessEvents();
  ASSERT_EQ(ds.RecNo(), 1);
  grid->Repaint();
  h.ProcessEvents();
  const QImage img = grid->Widget()->grab().toImage();
  const ui::TRect current = Cell(0), plain = Cell(1);
  EXPECT_NE(img.pixel(current.Right - 3, current.Top + 1), img.pixel(plain.Right - 3, plain.Top + 1));
  EXPECT_EQ(img.pixel(current.Left + 1, current.Top + 1), img.pixel(plain.Left + 1, plain.Top + 1));
}

TEST_F(TreeArea, RecordMovingNeedsTheOption) {
  grid->SetOptionsEx(grid->OptionsEx() - grid::TDBGridExOptions{grid::dghRecordMoving});
  EXPECT_FALSE(grid->CheckStartRowMoving(2, (Cell(0).Top + Cell(0).Bottom) / 2, false));
  EXPECT_EQ(grid->DataRowToRecNo(2), 3);
}

TEST_F(TreeArea, KeypadKeysFoldTheCurrentNodeAndTheirCharactersOpenNoEditor) {
  grid->SetFocus();
  h.ProcessEvents();
  struct Case {
    std::uint16_t key;
    bool expanded;  // A, which starts expanded
  };
  for (const Case& c : {Case{ui::VK_SUBTRACT, false}, Case{ui::VK_ADD, true}, Case{ui::VK_MULTIPLY, false},
                        Case{ui::VK_MULTIPLY, true}}) {
    h.Key(grid, c.key);
    h.ProcessEvents();
    EXPECT_EQ(ds.expanded[0], c.expanded) << c.key;
    EXPECT_EQ(ds.Fields(0)->AsString(), u"A") << c.key;
  }
  h.Type(grid, u"-");
  EXPECT_FALSE(grid->InplaceEditor() && grid->InplaceEditor()->Visible());
  EXPECT_EQ(ds.State(), db::dsBrowse);
}

TEST_F(TreeArea, EscapeCancelsRecordMovingAndTakesTheMarkerAway) {
  grid->SetFocus();
  h.ProcessEvents();
  const ui::TRect ind = grid->CellBounds(0, grid->TopDataOffset() + 1);
  ASSERT_TRUE(grid->CheckStartRowMoving(ind.Left + 2, (ind.Top + ind.Bottom) / 2, false));
  ASSERT_EQ(grid->DBGridExState(), grid::dgsRowMoving);
  ASSERT_TRUE(grid::ExistingGridMoveLine() && grid::ExistingGridMoveLine()->Visible());
  h.Key(grid, ui::VK_ESCAPE);
  h.ProcessEvents();
  EXPECT_EQ(grid->DBGridExState(), grid::dgsNormal);
  EXPECT_FALSE(grid::ExistingGridMoveLine()->Visible());
  EXPECT_TRUE(ds.moves.empty());
}

// The table closing under a drag ends the drag: no record is moved, and the
// timer does not go on scrolling a dataset that is not there.
TEST_F(TreeArea, ClosingTheTableEndsRecordMoving) {
  ui::TPoint cursor{0, 0};
  grid->FCursorPos = [&] { return grid->ClientToScreen(cursor); };
  grid->SetFocus();
  h.ProcessEvents();
  const ui::TRect ind = grid->CellBounds(0, grid->TopDataOffset() + 1);
  const ui::TPoint press{ind.Left + 2, (ind.Top + ind.Bottom) / 2};
  h.MouseDown(grid, press);
  ASSERT_EQ(grid->DBGridExState(), grid::dgsRowMoving);
  cursor = {press.X + 30, grid->ClientHeight() + 10};
  h.MouseMove(grid, cursor, ui::TShiftState{ui::ssLeft});
  ds.Close();
  EXPECT_EQ(grid->DBGridExState(), grid::dgsNormal);
  EXPECT_FALSE(grid::ExistingGridMoveLine() && grid::ExistingGridMoveLine()->Visible());
  for (int i = 0; i < 3; ++i) {
    h.Advance(60);
    h.ProcessEvents();
  }
  h.MouseUp(grid, cursor);
  EXPECT_TRUE(h.TakeMessageBoxes().empty());
  EXPECT_TRUE(ds.moves.empty());
}

// In the first column of a tree the cell editor leaves the tree lines and
// the expand button where the grid draws them, writes its text after them,
// and a press on the button folds the node.
// Under a record's open detail panel, with the tree's column frozen, the
// tree line that goes on to the record's next sibling (A's, to D) is drawn
// down to the next row.
TEST_F(TreeArea, TheTreeLineRunsOnBesideAnOpenDetailPanel) {
  grid->RowDetailPanel()->SetActive(true);
  grid->RowDetailPanel()->SetHeight(60);
  for (int frozen : {1, 0}) {
    grid->SetFrozenCols(frozen);
    h.ProcessEvents();
    grid->RowDetailPanel()->SetVisible(true);
    h.ProcessEvents();
    ASSERT_TRUE(grid->RowDetailPanel()->Visible()) << frozen;
    const ui::TRect cell = grid->CellBounds(grid->IndicatorOffset(), grid->Row());
    const int below = cell.Top + grid->StdDefaultRowHeight();
    ASSERT_GT(cell.Bottom - below, 40) << frozen;
    const QImage img = grid->Widget()->grab().toImage();
    int ink = 0;
    for (int y = below + 2; y < cell.Bottom - 2; ++y)
      for (int x = cell.Left + 1; x < cell.Left + 17; ++x)
        if (qGray(img.pixel(x, y)) < 200) ++ink;
    EXPECT_EQ(ink > 10, frozen == 1) << frozen << " " << ink;
  }
}

TEST_F(TreeArea, TheCellEditorShowsTheTreeAndItsButtonFolds) {
  grid->SetOptions(grid->Options() + grid::TDBGridOptions{grid::dgEditing});
  grid->SetFocus();
  h.ProcessEvents();
  const QImage plain = grid->Widget()->grab().toImage();

  h.Key(grid, ui::VK_F2);
  h.ProcessEvents();
  grid::TInplaceEdit* editor = grid->InplaceEditor();
  ASSERT_TRUE(editor && editor->Visible());
  EXPECT_EQ(editor->Text(), u"A");
  ui::TRect text;
  editor->Perform(ui::EM_GETRECT, 0, reinterpret_cast<ui::LPARAM>(&text));
  EXPECT_GE(text.Left, 18 + 1);
  h.SaveScreenshot(form, "tree_cell_editor");
  const QImage shown = h.ShownImage(editor);
  ASSERT_FALSE(shown.isNull());
  // The band shows the grey lines and button box where the grid draws them
  // without the editor (the backgrounds differ: the grid's current cell is
  // highlighted).
  auto grey = [](QRgb p) {
    return std::abs(qRed(p) - qGreen(p)) < 12 && std::abs(qGreen(p) - qBlue(p)) < 12 && qGray(p) >= 100 &&
           qGray(p) <= 200;
  };
  // The box's top and bottom edges: grey runs of 7 pixels or more, as
  // (row, first, last) inside the band.
  auto edges = [&](const QImage& Img, int Left, int Top, int Height) {
    std::vector<std::array<int, 3>> runs;
    for (int y = 0; y < Height; ++y) {
      int x = 0;
      while (x < 18) {
        int end = x;
        while (end < 18 && grey(Img.pixel(Left + end, Top + y))) ++end;
        if (end - x >= 7) runs.push_back({y, x, end - 1});
        x = end + 1;
      }
    }
    return runs;
  };
  // The editor centres the button in its own height, a line less than the
  // row's: the box may stand one pixel higher.
  const auto inEditor = edges(shown, 0, 0, shown.height());
  const auto inGrid = edges(plain, editor->Left(), editor->Top(), editor->Height() + 1);
  ASSERT_EQ(inEditor.size(), 2u) << "no button box in the editor";
  ASSERT_EQ(inGrid.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(inEditor[i][1], inGrid[i][1]);
    EXPECT_EQ(inEditor[i][2], inGrid[i][2]);
    EXPECT_LE(std::abs(inEditor[i][0] - inGrid[i][0]), 1);
  }
  // A press in the text keeps the node; on the button it folds it.
  h.Click(editor, ui::TPoint{text.Left + 4, editor->Height() / 2});
  EXPECT_TRUE(ds.expanded[0]);
  h.Click(editor, ui::TPoint{9, editor->Height() / 2});
  EXPECT_FALSE(ds.expanded[0]);
  EXPECT_EQ(ds.Fields(0)->AsString(), u"A");
}

}  // namespace

namespace {

// The test memory table itself: records appended under a bound grid leave
// it as many data rows as records, each append, no empty row behind.
struct TestMemTableRows : gridtest::ShownGrid {
  gridtest::TMemTableDataSet ds;
  db::TDataSource src{nullptr};
  void Prepare() override {
    ds.FieldDefs().Add(u"Name", db::ftString, 8);
    ds.Open();
    src.SetDataSet(&ds);
    grid->SetDataSource(&src);
  }
};

TEST_F(TestMemTableRows, EachPostedAppendAddsOneRow) {
  for (int n = 1; n <= 3; ++n) {
    ds.Append();
    ds.Fields(0)->SetAsString(u"x");
    EXPECT_EQ(ds.RecordViewCount(), n);
    ds.Post();
    h.ProcessEvents();
    EXPECT_EQ(ds.RecordViewCount(), n);
    EXPECT_EQ(grid->RowCount() - grid->TopDataOffset(), n);
  }
}

// The grid's own wheel handler runs before a memory table's rows scroll; one
// that closes the table leaves the turn nothing to scroll: no error, no
// read of the table it no longer shows, whatever keys are held.
TEST_F(TestMemTableRows, AWheelHandlerThatClosesTheTableEndsTheTurnQuietly) {
  for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ShiftModifier},
                                     Qt::KeyboardModifiers{Qt::ControlModifier}}) {
    SCOPED_TRACE(static_cast<int>(mods));
    for (int n = 0; n < 30; ++n) {
      ds.Append();
      ds.Fields(0)->SetAsString(u"x");
      ds.Post();
    }
    ds.First();
    h.ProcessEvents();
    grid->OnMouseWheelDown = [&](ui::TObject*, ui::TShiftState, ui::TPoint, bool&) { ds.Close(); };
    QWidget* w = grid->Widget();
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, mods, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
    h.ProcessEvents();
    grid->OnMouseWheelDown = nullptr;
    EXPECT_TRUE(h.TakeMessageBoxes().empty());
    EXPECT_FALSE(ds.Active());
    ds.Open();
    h.ProcessEvents();
  }
}

}  // namespace

namespace {

// A descendant that sees the rows and the point a drag starts with, and
// answers with rows of its own or a refusal.
struct RowMoveGrid : grid::TDBGridEx {
  using grid::TDBGridEx::TDBGridEx;
  int seenSour = -1, seenDest = -1;
  ui::TPoint seenPoint{-1, -1};
  bool allow = true;
  int newDest = -1;
  bool CanMoveDataRows(int& SourceRow, int& DestRow, ui::TPoint Point) override {
    seenSour = SourceRow;
    seenDest = DestRow;
    seenPoint = Point;
    if (newDest >= 0) DestRow = newDest;
    return allow;
  }
};

struct DescendantRowMoving : TreeArea {
  RowMoveGrid* own = nullptr;
  void Prepare() override {
    delete grid;
    grid = own = new RowMoveGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 300, 200);
    TreeArea::Prepare();
  }
};

TEST_F(DescendantRowMoving, TheHookSeesThePressAndMayRefuseOrRetarget) {
  const ui::TRect r = Cell(1);
  const int y = (r.Top + r.Bottom) / 2;
  const int row = grid->TopDataOffset() + 1;

  own->allow = false;
  EXPECT_TRUE(grid->CheckStartRowMoving(2, y, false));
  EXPECT_EQ(own->seenSour, row);
  EXPECT_EQ(own->seenDest, row);
  EXPECT_EQ(own->seenPoint, (ui::TPoint{2, y}));
  EXPECT_EQ(grid->DBGridExState(), grid::dgsNormal);

  // A target the descendant gives is where a release without moving drops.
  own->allow = true;
  own->newDest = grid->TopDataOffset() + 3;
  ASSERT_TRUE(grid->CheckStartRowMoving(2, y, false));
  EXPECT_EQ(grid->DBGridExState(), grid::dgsRowMoving);
  EXPECT_EQ(grid->MoveRowDest(), own->newDest);
  grid->EndRowMoving(2, y, true);
  ASSERT_EQ(ds.moves.size(), 1u);
  EXPECT_EQ(ds.moves[0].first, 4);

  // A row off the data is not dragged to.
  ds.moves.clear();
  own->newDest = grid->RowCount() + 5;
  EXPECT_TRUE(grid->CheckStartRowMoving(2, y, false));
  EXPECT_EQ(grid->DBGridExState(), grid::dgsNormal);
  EXPECT_EQ(grid->MoveRowDest(), row);
}

}  // namespace

namespace {

// Folding a node runs the table's node event, and a node closed over the
// current record brings the table to the node's record, which runs the
// dataset's scroll handlers. Either handler that frees the grid ends the
// fold quietly, whichever way the user folded: a press on the node's button
// in the grid or in the cell editor, or a keypad key. A node event that
// closes the table leaves no record to go back to: no error either.
TEST_F(TreeArea, AHandlerOfAFoldThatFreesTheGridEndsTheFold) {
  grid->SetDataSource(nullptr);
  enum Way { Button, EditorButton, KeypadMinus, KeypadStar };
  enum Handler { NodeEvent, Scroll, Closes };
  const struct {
    const char* name;
    Way way;
    Handler handler;
  } cases[] = {{"button, node event", Button, NodeEvent},
               {"button, scroll to the node", Button, Scroll},
               {"editor's button, node event", EditorButton, NodeEvent},
               {"keypad -, node event", KeypadMinus, NodeEvent},
               {"keypad *, node event", KeypadStar, NodeEvent},
               {"button, node event closes the table", Button, Closes},
               {"keypad -, node event closes the table", KeypadMinus, Closes}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!ds.Active()) {
      ds.Open();
      for (const char16_t* name : {u"A", u"B", u"C", u"D"}) {
        ds.Append();
        ds.Fields(0)->SetAsString(name);
        ds.Post();
      }
    }
    ds.expanded = {true, false, false, false};
    // The press folds A from its child B; the keys fold A itself.
    ds.SetRecNo(c.way == Button ? 2 : 1);
    auto* g = new grid::TDBGridEx(form);
    g->SetParent(form);
    g->SetBounds(0, 0, 300, 200);
    g->SetOptions(g->Options() + grid::TDBGridOptions{grid::dgEditing});
    g->SetDataSource(&src);
    h.ProcessEvents();
    g->SetFocus();
    h.ProcessEvents();
    const ui::TLifeMark alive = g->LifeMark();
    int scrolls = 0;
    if (c.handler == NodeEvent) {
      ds.onTreeNodeExpanded = [&alive, g](int, bool) {
        if (*alive) ui::Free(g);
        return 0;
      };
    } else if (c.handler == Closes) {
      ds.onTreeNodeExpanded = [this](int View, bool) {
        ds.Close();
        return View + 1;
      };
    } else {
      ds.onTreeNodeExpanded = [](int View, bool) { return View + 1; };
      ds.AfterScroll = [&](db::TDataSet*) {
        ++scrolls;
        if (*alive) ui::Free(g);
      };
    }
    if (c.way == Button) {
      const ui::TRect a = g->CellBounds(g->IndicatorOffset(), g->TopDataOffset());
      const ui::TPoint at{a.Left + 9, (a.Top + a.Bottom) / 2};
      const ui::TPoint onForm{at.X + g->Left(), at.Y + g->Top()};
      uitest::MousePress(g, at, ui::mbLeft, {});
      uitest::MouseRelease(form, onForm, ui::mbLeft, {});
    } else if (c.way == EditorButton) {
      uitest::PressKey(g, {ui::VK_F2, {}, 0});
      h.ProcessEvents();
      grid::TInplaceEdit* editor = g->InplaceEditor();
      ASSERT_TRUE(editor && editor->Visible());
      const ui::TPoint at{9, editor->Height() / 2};
      const ui::TPoint onForm{at.X + editor->Left() + g->Left(), at.Y + editor->Top() + g->Top()};
      uitest::MousePress(editor, at, ui::mbLeft, {});
      uitest::MouseRelease(form, onForm, ui::mbLeft, {});
    } else {
      uitest::PressKey(g, {c.way == KeypadMinus ? ui::VK_SUBTRACT : ui::VK_MULTIPLY, {}, 0});
    }
    h.ProcessEvents();
    ds.onTreeNodeExpanded = nullptr;
    ds.AfterScroll = nullptr;
    EXPECT_FALSE(ds.expanded[0]) << "A was not folded";
    if (c.handler == Scroll) {
      EXPECT_GE(scrolls, 1) << "the fold moved no record";
    }
    if (c.handler == Closes) {
      EXPECT_TRUE(h.TakeMessageBoxes().empty());
      EXPECT_FALSE(ds.Active());
      EXPECT_TRUE(*alive);
    } else {
      EXPECT_FALSE(*alive);
      EXPECT_TRUE(ds.Active());
    }
    if (*alive) ui::Free(g);
    if (ds.Active() && ds.State() != db::dsBrowse) ds.Cancel();
  }
}

}  // namespace

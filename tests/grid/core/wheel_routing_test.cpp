// The mouse wheel over a shown grid: what is open (the cell editor's
// drop-down list, the filter row's editor, the list under a title's filter
// button) takes the turn, and the current record stays where it is.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/filters/filter_popup_items.h"
#include "grid/core/filters/inplace_filter_edit_ex.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "grid/editor_support/popup_listbox.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/core/grid_on_form.h"

namespace {

using namespace grid;
using ui::TPoint;
using ui::TRect;

// Columns: N (the record's number) and S (text with a long pick list).
struct WheelTarget : gridtest::ShownNumberedGrid {
  void Prepare() override {
    ds.FieldDefs().Add(u"N", db::ftInteger);
    ds.FieldDefs().Add(u"S", db::ftString, 20);
    src.SetDataSet(&ds);
    ds.Open();
    gridtest::AppendNumbered(ds, 20);
    for (const char16_t* name : {u"N", u"S"}) {
      TColumnEx* c = grid->Columns()->Add();
      c->SetFieldName(name);
      c->SetWidth(80);
    }
    ui::String picks;
    for (int i = 1; i <= 30; ++i) picks += u"item " + rtl::IntToStr(i) + u"\n";
    grid->Columns()->ColumnAt(1)->PickList()->SetText(picks);
    // Thirty values under every filter, so that a list has rows to scroll.
    grid->OnFillSTFilterListValues = [](TCustomDBGridEx*, TColumnEx*, ui::TStrings* Items, bool& Processed) {
      for (int i = 1; i <= 30; ++i)
        Items->AddObject(u"value " + rtl::IntToStr(i), static_cast<ui::TObject*>(PopupListboxItemData()));
      Processed = true;
    };
    grid->SetDataSource(&src);
  }
  void TearDown() override {
    if (grid->InplaceEditor()) grid->SetEditorMode(false);
    ds.Cancel();
    ShownNumberedGrid::TearDown();
  }
  TRect Cell(int DataCol, int Row) { return grid->CellBounds(grid->DataColToGridCol(DataCol), Row); }
  // One notch down, the pointer over the grid's fourth data row.
  void WheelDownOverData() {
    const TRect c = Cell(0, grid->TopDataOffset() + 3);
    const QPointF at((c.Left + c.Right) / 2.0, (c.Top + c.Bottom) / 2.0);
    QWidget* w = grid->Widget();
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    h.ProcessEvents();
  }
};

TEST_F(WheelTarget, WhatIsOpenTakesTheTurnAndTheRecordStays) {
  struct Case {
    const char* name;
    std::function<ui::TCustomListBox*()> open;  // the list the turn must scroll, if any
    std::function<bool()> stillOpen;
  };
  const Case cases[] = {
      {"cell editor's list",
       [&]() -> ui::TCustomListBox* {
         grid->SetFocus();
         grid->SetCol(grid->DataColToGridCol(1));
         grid->SetEditorMode(true);
         h.ProcessEvents();
         auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
         h.Key(editor, ui::VK_DOWN, {ui::ssAlt});
         h.ProcessEvents();
         EXPECT_TRUE(editor->ListVisible());
         return editor->PickList();
       },
       [&] {
         auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
         return editor && editor->ListVisible();
       }},
      {"filter row's editor",
       [&]() -> ui::TCustomListBox* {
         grid->STFilter()->SetVisible(true);
         h.ProcessEvents();
         const TRect cell = Cell(1, grid->TopDataOffset() - 1);
         h.Click(grid, TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2});
         EXPECT_TRUE(grid->FilterEditMode());
         return nullptr;
       },
       [&] { return grid->FilterEditMode() && grid->FilterEdit()->Visible(); }},
      {"title's filter list",
       [&]() -> ui::TCustomListBox* {
         grid->STFilter()->SetVisible(true);
         grid->STFilter()->SetLocation(stflInTitleFilterEx);
         h.ProcessEvents();
         const TRect title = Cell(1, 0);
         h.Click(grid, TPoint{title.Right - 8, (title.Top + title.Bottom) / 2});
         EXPECT_TRUE(grid->InTitleFilterListboxVisible());
         return grid->InTitleFilterListbox();
       },
       [&] { return grid->InTitleFilterListboxVisible(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ds.First();
    h.ProcessEvents();
    ui::TCustomListBox* list = c.open();
    ASSERT_EQ(RecNo(), 1);
    const int topIndex = list ? list->TopIndex() : 0;
    WheelDownOverData();
    EXPECT_EQ(RecNo(), 1);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_TRUE(c.stillOpen());
    if (list) {
      EXPECT_GT(list->TopIndex(), topIndex);
    }
    grid->SetEditorMode(false);
    grid->CloseTitleFilterListbox(false);
    grid->STFilter()->SetVisible(false);
    grid->STFilter()->SetLocation(stflUnderTitleFilterEx);
    grid->SetFocus();
    h.ProcessEvents();
  }
  // With nothing open the turn moves the current record by one.
  ds.First();
  h.ProcessEvents();
  WheelDownOverData();
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(ds.RecNo(), 2);
}

}  // namespace

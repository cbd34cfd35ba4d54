// A filter drop-down whose chosen value runs an application handler that
// takes the columns away: the list reads nothing of the freed column or its
// filter afterwards (run under ASan).
#include <gtest/gtest.h>

#include <string>

#include "grid/core/filters/filter_popup_items.h"
#include "grid/core/filters/inplace_filter_edit_ex.h"
#include "grid/core/filters/simple_filter_dialog.h"
#include "grid/editor_support/popup_listbox.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/core/filter_table.h"

namespace {

using namespace grid;

struct FilterListHandlers : filtertest::FilterTable {
  void SetUp() override {
    FilterTable::SetUp();
    grid->SetBounds(0, 0, 380, 200);
    grid->STFilter()->SetVisible(true);
    grid->STFilter()->SetInstantApply(true);
    h.Show(form);
    grid->OnFillSTFilterListValues = [](TCustomDBGridEx*, TColumnEx*, ui::TStrings* Items, bool& Processed) {
      for (const char16_t* v : {u"Smith", u"Jones"})
        Items->AddObject(v, static_cast<ui::TObject*>(PopupListboxItemData()));
      Processed = true;
    };
  }
  static ui::TPoint ItemCentre(TPopupListboxEx* List, int Index) {
    const ui::TRect r = List->ItemRect(Index);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
};

TEST_F(FilterListHandlers, AClickedValueWhoseApplyClearsTheColumns) {
  int applied = 0;
  grid->OnApplyFilter = [&](ui::TObject*) {
    ++applied;
    grid->Columns()->Clear();
  };
  grid->StartFilterEditing(0);
  ASSERT_NE(grid->FilterEdit(), nullptr);
  grid->FilterEdit()->DropDown();
  TPopupListboxEx* list = grid->FilterEdit()->PopupListbox();
  ASSERT_TRUE(list->Visible());
  h.MouseDown(list, ItemCentre(list, 0));
  h.MouseUp(list, ItemCentre(list, 0));
  h.ProcessEvents();
  EXPECT_EQ(applied, 1);
}

// "(Custom...)" in the filter row's drop-down first applies the text typed
// in the row; a filter handler that clears the columns then leaves the
// dialog nothing to open for, and nothing of the column is read.
TEST_F(FilterListHandlers, CustomAfterAnApplyThatClearsTheColumnsOpensNoDialog) {
  grid->OnFillSTFilterListValues = nullptr;
  int applied = 0;
  bool armed = false;
  grid->StartFilterEditing(0);
  h.ProcessEvents();
  ASSERT_NE(grid->FilterEdit(), nullptr);
  // The applied text comes back into the row's editor, whose change
  // handler runs: it clears the columns.
  grid->FilterEdit()->OnChange = [&](ui::TObject*) {
    if (!armed) return;
    armed = false;
    ++applied;
    grid->Columns()->Clear();
  };
  h.Type(grid->FilterEdit(), u"Sm");
  h.ProcessEvents();
  ASSERT_NE(grid->FilterEdit(), nullptr);
  EXPECT_EQ(grid->FilterEdit()->Text(), u"Sm");
  EXPECT_TRUE(grid->FilterEdit()->Visible());
  if (!grid->FilterEdit()->ListVisible()) h.Key(grid->FilterEdit(), ui::VK_DOWN, {ui::ssAlt});
  h.ProcessEvents();
  ASSERT_TRUE(grid->FilterEdit()->ListVisible());
  TPopupListboxEx* list = grid->FilterEdit()->PopupListbox();
  const ui::TLifeMark columnAlive = grid->Columns()->ColumnAt(0)->LifeMark();
  armed = true;
  const int custom = list->Items()->IndexOf(u"(Custom...)");
  ASSERT_GE(custom, 0);
  // Should the dialog open anyway, it is closed, not left waiting.
  bool dialogShown = false;
  h.Post([&] {
    if (TDBGridExSimpleFilterDialog* d = grid::SimpleFilterDialog(); d && d->Visible()) {
      dialogShown = true;
      d->bCancel->Click();
    }
  });
  list->SetItemIndex(custom);
  h.Key(grid->FilterEdit(), ui::VK_RETURN);
  h.ProcessEvents();
  EXPECT_EQ(applied, 1);
  EXPECT_FALSE(*columnAlive);
  EXPECT_FALSE(dialogShown);
}

// A choice in either filter list applies at once; the grid's OnApplyFilter
// that frees the grid takes the list, the filter row and the column away,
// and nothing of them is read afterwards.
struct FreedByApply {
  const char* name;
  bool titleList;  // the in-title list, else the filter row's drop-down
  bool values;     // the handler's data values, else the default commands
  int pick;
  enum { kEnter, kClick, kSpace } how;
};

struct FilterListApplyFreesGrid : FilterListHandlers, ::testing::WithParamInterface<FreedByApply> {
  void TearDown() override {
    if (!grid) grid = new TDBGridEx(form);
    FilterListHandlers::TearDown();
  }
  TPopupListboxEx* OpenTitleList() {
    grid->STFilter()->SetLocation(stflInTitleFilterEx);
    h.ProcessEvents();
    const int c = grid->DataColToGridCol(0);
    const ui::TRect title = grid->CellBounds(c, 0);
    ui::TRect button;
    grid->TitleFilterButtonHitTest(
        TGridCoord{c, 0}, ui::TPoint{title.Right - 4, (title.Top + title.Bottom) / 2}, button, title);
    h.Click(grid, ui::TPoint{(button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2});
    h.ProcessEvents();
    EXPECT_TRUE(grid->InTitleFilterListboxVisible());
    return grid->InTitleFilterListbox();
  }
  TPopupListboxEx* OpenRowList() {
    grid->StartFilterEditing(0);
    h.ProcessEvents();
    h.Key(grid->FilterEdit(), ui::VK_DOWN, {ui::ssAlt});
    h.ProcessEvents();
    EXPECT_TRUE(grid->FilterEdit()->ListVisible());
    return grid->FilterEdit()->PopupListbox();
  }
};

TEST_P(FilterListApplyFreesGrid, NothingOfTheListIsReadAfterwards) {
  const FreedByApply& c = GetParam();
  if (!c.values) grid->OnFillSTFilterListValues = nullptr;
  TPopupListboxEx* list = c.titleList ? OpenTitleList() : OpenRowList();
  ASSERT_NE(list, nullptr);
  ASSERT_LT(c.pick, list->Items()->Count());
  int runs = 0;
  grid->OnApplyFilter = [&](ui::TObject*) {
    if (runs++ > 0) return;
    delete grid;
    grid = nullptr;
  };
  list->SetItemIndex(c.pick);
  if (c.how == FreedByApply::kSpace) {
    h.Type(list, u" ");
  } else if (c.how == FreedByApply::kClick) {
    h.Click(list, ItemCentre(list, c.pick));
  } else {
    h.Key(c.titleList ? static_cast<ui::TWinControl*>(list) : grid->FilterEdit(), ui::VK_RETURN);
  }
  h.ProcessEvents();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(grid, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, FilterListApplyFreesGrid,
    ::testing::Values(FreedByApply{"RowClearFilter", false, false, 0, FreedByApply::kEnter},
                      FreedByApply{"RowAll", false, false, 2, FreedByApply::kEnter},
                      FreedByApply{"RowNotEmpty", false, false, 3, FreedByApply::kEnter},
                      FreedByApply{"RowValue", false, true, 0, FreedByApply::kEnter},
                      FreedByApply{"TitleNotEmpty", true, false, 3, FreedByApply::kEnter},
                      FreedByApply{"TitleValueEnter", true, true, 0, FreedByApply::kEnter},
                      FreedByApply{"TitleValueClick", true, true, 0, FreedByApply::kClick},
                      FreedByApply{"TitleValueSpace", true, true, 0, FreedByApply::kSpace}),
    [](const ::testing::TestParamInfo<FreedByApply>& I) { return std::string(I.param.name); });

}  // namespace

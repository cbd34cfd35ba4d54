// A filter drop-down whose chosen value runs an application handler that
// takes the columns away: the list reads nothing of the freed column or its
// filter afterwards (run under ASan).
#include <gtest/gtest.h>

#include "grid/core/filters/filter_popup_items.h"
#include "grid/core/filters/inplace_filter_edit_ex.h"
#include "grid/editor_support/popup_listbox.h"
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

}  // namespace

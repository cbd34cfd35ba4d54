// The filter row: starting and ending filter editing, moving between filter
// cells with the keys, Enter applying once, the drop-down's value items
// clicked and chosen with Enter, and a picture of the row with its list open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <functional>
#include <string>

#include "grid/core/columns/column_footer_ex.h"
#include "grid/core/columns/db_grid_ex_sum_list.h"
#include "grid/core/filters/filter_popup_items.h"
#include "grid/editor_support/button_faces.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/core/filters/inplace_filter_edit_ex.h"
#include "grid/core/panels/grid_row_panel_ex.h"
#include "grid/core/db_grid_ex_center.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/foundation/inplace_edit.h"
#include "platform/ui/core/application.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/core/filter_table.h"
#include "tests/platform/ui/user_input.h"

namespace {

using namespace grid;
using filtertest::FilterTable;

// Every line of an open filter list with a text, chosen as the mouse does:
// the chosen line's text stands readable on the selection colour (the check
// box or command box before it keeps the list's colour).
void ExpectChosenLinesReadable(uitest::Harness& h, TPopupListboxEx* List, const char* Which) {
  const std::uint32_t highlight = ui::ColorToRGB(ui::clHighlight);
  int checked = 0;
  for (int i = 0; i < List->Items()->Count(); ++i) {
    if (List->Items()->Strings(i).empty()) continue;
    const ui::TRect r = List->ItemRect(i);
    h.MouseMove(List, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    h.ProcessEvents();
    ASSERT_EQ(List->ItemIndex(), i) << Which;
    const QImage shown = h.ShownImage(List);
    auto rgb = [&](int x, int y) {
      const QColor c = shown.pixelColor(x, y);
      return static_cast<std::uint32_t>(c.red() | c.green() << 8 | c.blue() << 16);
    };
    const int textLeft = r.Left + CheckBoxWidth + 2, textRight = r.Right - 4;
    EXPECT_EQ(rgb(textRight - 1, r.Top + r.Height() / 2), highlight) << Which << " line " << i;
    int ink = 0;
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
      for (int x = textLeft; x < textRight; ++x) ink += rgb(x, y) != highlight;
    EXPECT_GT(ink, 10) << Which << " line " << i << ": its text does not show";
    ++checked;
  }
  EXPECT_GE(checked, 5) << Which;
}

struct FilterRow : FilterTable {
  void SetUp() override {
    FilterTable::SetUp();
    grid->SetBounds(0, 0, 380, 200);
    grid->STFilter()->SetVisible(true);
    h.Show(form);
  }
  TInplaceFilterEditEx* Editor() { return grid->FilterEdit(); }
  // The values of the Name column as the drop-down's value lines.
  void OfferNames() {
    grid->OnFillSTFilterListValues = [](TCustomDBGridEx*, TColumnEx*, ui::TStrings* Items, bool& Processed) {
      for (const char16_t* v : {u"Smith", u"O'Brien", u"Jones", u"Brown"})
        Items->AddObject(v, static_cast<ui::TObject*>(PopupListboxItemData()));
      Processed = true;
    };
  }
  ui::TPoint ItemCentre(TPopupListboxEx* List, int Index) {
    const TRect r = List->ItemRect(Index);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
};

TEST_F(FilterRow, APressOnAFilterCellOpensTheEditorThere) {
  const TRect cell = grid->CellBounds(grid->DataColToGridCol(1), grid->TopDataOffset() - 1);
  h.Click(grid, ui::TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2});
  ASSERT_NE(Editor(), nullptr);
  EXPECT_TRUE(Editor()->Visible());
  EXPECT_EQ(grid->FilterCol(), 1);
  EXPECT_TRUE(grid->FilterEditMode());
  EXPECT_EQ(Editor()->Left(), cell.Left + 1);
  EXPECT_EQ(Editor()->Top(), cell.Top);
  // Mirrored, the free pixel is at the cell's right.
  grid->SetBiDiMode(ui::bdRightToLeft);
  h.ProcessEvents();
  const TRect mirrored = grid->CellBounds(grid->DataColToGridCol(1), grid->TopDataOffset() - 1);
  h.Click(grid, ui::TPoint{(mirrored.Left + mirrored.Right) / 2, (mirrored.Top + mirrored.Bottom) / 2});
  ASSERT_TRUE(Editor()->Visible());
  EXPECT_EQ(grid->FilterCol(), 1);
  EXPECT_EQ(Editor()->Left(), mirrored.Left);
  EXPECT_EQ(Editor()->Left() + Editor()->Width(), mirrored.Right - 1);
}

// A layout that moves the filter cell takes the open editor along: without
// the indicator it moves left, under taller titles down.
TEST_F(FilterRow, TheLayoutCarriesTheOpenEditorWithItsCell) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"indicator off", [&] { grid->SetOptions(grid->Options() - dgIndicator); }},
      {"three title lines", [&] { grid->SetTitleLines(3); }},
  };
  for (const Case& c : cases) {
    grid->StartFilterEditing(1);
    ASSERT_TRUE(Editor()->Visible()) << c.name;
    const TRect before = grid->CellBounds(grid->DataColToGridCol(1), grid->TopDataOffset() - 1);
    c.change();
    const TRect cell = grid->CellBounds(grid->DataColToGridCol(1), grid->TopDataOffset() - 1);
    ASSERT_NE(cell, before) << c.name;
    EXPECT_TRUE(Editor()->Visible()) << c.name;
    EXPECT_EQ(Editor()->Left(), cell.Left + 1) << c.name;
    EXPECT_EQ(Editor()->Top(), cell.Top) << c.name;
    EXPECT_EQ(Editor()->Width(), cell.Width() - 1) << c.name;
  }
}

TEST_F(FilterRow, APressOnTheDataEndsFilterEditingAndASelectionSetsItAside) {
  const TRect cell = grid->CellBounds(grid->DataColToGridCol(1), grid->TopDataOffset() - 1);
  h.Click(grid, ui::TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2});
  ASSERT_TRUE(grid->FilterEditorActive());
  // While something is selected the editor is not the active part.
  grid->SetOptions(grid->Options() + dgMultiSelect);
  grid->Selection()->Columns()->Select(Column(0), false);
  EXPECT_TRUE(grid->FilterEditMode());
  EXPECT_FALSE(grid->FilterEditorActive());
  grid->ClearSelection();
  EXPECT_TRUE(grid->FilterEditorActive());
  // A press on a filter cell clears a selection where the options ask for it.
  for (bool asked : {false, true}) {
    grid->SetOptionsEx(asked ? grid->OptionsEx() + dghClearSelection : grid->OptionsEx() - dghClearSelection);
    grid->Selection()->Columns()->Select(Column(0), false);
    h.Click(grid, ui::TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2});
    EXPECT_EQ(grid->Selection()->SelectionType() == gstNon, asked) << asked;
    EXPECT_EQ(grid->FilterEditorActive(), asked) << asked;
    EXPECT_EQ(Editor()->Visible(), asked) << asked;
  }
  const TRect data = grid->CellBounds(grid->DataColToGridCol(0), grid->TopDataOffset() + 2);
  h.Click(grid, ui::TPoint{(data.Left + data.Right) / 2, (data.Top + data.Bottom) / 2});
  EXPECT_FALSE(grid->FilterEditMode());
  EXPECT_FALSE(Editor()->Visible());
  EXPECT_EQ(ds.RecNo(), 3);
}

TEST_F(FilterRow, KeysMoveBetweenFilterCellsSkippingHiddenFilters) {
  Filter(1)->SetVisible(false);
  grid->StartFilterEditing(0);
  ASSERT_TRUE(Editor()->Visible());
  struct Step {
    std::uint16_t key;
    ui::TShiftState shift;
    int col;
  };
  const Step steps[] = {
      {ui::VK_TAB, {}, 2},             // the hidden filter is passed over
      {ui::VK_TAB, {}, 0},             // and the search wraps
      {ui::VK_TAB, {ui::ssShift}, 2},  // backwards too
      {ui::VK_HOME, {ui::ssCtrl}, 0},
      {ui::VK_END, {ui::ssCtrl}, 2},
      {ui::VK_LEFT, {ui::ssCtrl}, 0},
      {ui::VK_UP, {}, 0},  // swallowed: the row above is the title
  };
  for (const Step& s : steps) {
    h.Key(Editor(), s.key, s.shift);
    EXPECT_EQ(grid->FilterCol(), s.col) << s.key;
    EXPECT_TRUE(grid->FilterEditMode());
  }
  // Typing opens the list, and the keys are the list's until it closes.
  h.Type(Editor(), u"ab");
  EXPECT_TRUE(Editor()->ListVisible());
  h.Key(Editor(), ui::VK_TAB);
  EXPECT_EQ(grid->FilterCol(), 0);
  h.Key(Editor(), ui::VK_ESCAPE);
  // The caret in the middle of a text keeps Left for the text.
  h.Key(Editor(), ui::VK_LEFT);
  EXPECT_EQ(grid->FilterCol(), 0);
  h.Key(Editor(), ui::VK_RIGHT);
  h.Key(Editor(), ui::VK_RIGHT);
  EXPECT_EQ(grid->FilterCol(), 2);
  // The text typed went into the filter it was typed in.
  EXPECT_EQ(Filter(0)->ExpressionStr(), u"ab");
}

// The grid answers a column's filter text: what was typed into its cell, and
// nothing for a column bound to no field or a column it does not have.
TEST_F(FilterRow, TheGridAnswersTheFilterTextOfEachColumn) {
  const TRect cell = grid->CellBounds(grid->DataColToGridCol(0), grid->TopDataOffset() - 1);
  h.Click(grid, ui::TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2});
  ASSERT_TRUE(grid->FilterEditMode());
  h.Type(Editor(), u"ab");
  EXPECT_EQ(grid->ColumnFilterText(0), u"ab");
  Filter(1)->SetExpressionStr(u">= 2");
  EXPECT_EQ(grid->ColumnFilterText(1), u">= 2");
  grid->Columns()->ColumnAt(1)->SetFieldName(u"");
  EXPECT_EQ(grid->ColumnFilterText(1), u"");
  EXPECT_EQ(grid->ColumnFilterText(-1), u"");
  EXPECT_EQ(grid->ColumnFilterText(grid->Columns()->Count()), u"");
}

// The caret is the selection's end, where a filter cell opens with its text
// selected: Right there goes on to the next cell; Left only from the start.
TEST_F(FilterRow, ArrowsLeaveTheCellOnlyFromTheCaretsEnd) {
  Filter(1)->SetExpressionStr(u">= 2");
  struct Case {
    std::uint16_t key;
    int selStart, selLength;
    int col;
  };
  const Case cases[] = {
      {ui::VK_RIGHT, 0, 4, 2},  // the whole text selected
      {ui::VK_RIGHT, 4, 0, 2}, {ui::VK_RIGHT, 1, 3, 2}, {ui::VK_RIGHT, 0, 3, 1},
      {ui::VK_RIGHT, 1, 0, 1}, {ui::VK_LEFT, 0, 0, 0},  {ui::VK_LEFT, 0, 4, 1},  // the caret is at the end
      {ui::VK_LEFT, 1, 0, 1},
  };
  for (const Case& c : cases) {
    grid->StartFilterEditing(1);
    ASSERT_EQ(Editor()->Text(), u">= 2");
    Editor()->SetSelStart(c.selStart);
    Editor()->SetSelLength(c.selLength);
    h.Key(Editor(), c.key);
    EXPECT_EQ(grid->FilterCol(), c.col) << c.key << " " << c.selStart << "+" << c.selLength;
  }
  // A cell opens with its text selected, so Right passes straight on.
  grid->StartFilterEditing(1);
  h.Key(Editor(), ui::VK_RIGHT);
  EXPECT_EQ(grid->FilterCol(), 2);
  // Selected backwards from the end, the text has the caret at its start:
  // Right stays in the cell, and what is typed next goes into its filter;
  // Left leaves it.
  for (std::uint16_t key : {ui::VK_RIGHT, ui::VK_LEFT}) {
    grid->StartFilterEditing(1);
    Editor()->SetSelStart(4);
    h.Key(Editor(), ui::VK_HOME, {ui::ssShift});
    ASSERT_EQ(Editor()->SelLength(), 4);
    h.Key(Editor(), key);
    EXPECT_EQ(grid->FilterCol(), key == ui::VK_RIGHT ? 1 : 0) << key;
  }
  grid->StartFilterEditing(1);
  Editor()->SetSelStart(4);
  h.Key(Editor(), ui::VK_HOME, {ui::ssShift});
  h.Key(Editor(), ui::VK_RIGHT);
  h.Type(Editor(), u"5");
  EXPECT_EQ(grid->FilterCol(), 1);
  EXPECT_NE(Editor()->Text().find(u'5'), ui::String::npos);
}

TEST_F(FilterRow, DownLeavesTheRowForTheDataOfThatColumn) {
  ds.Last();
  grid->StartFilterEditing(2);
  h.Key(Editor(), ui::VK_DOWN);
  EXPECT_FALSE(grid->FilterEditMode());
  EXPECT_FALSE(Editor()->Visible());
  EXPECT_EQ(grid->SelectedIndex(), 2);
  EXPECT_EQ(grid->DataLink()->ActiveRecord(), 0);
}

// Down moves the table to the first record shown, and entering the filter
// row posts the record in edit: the scroll or post handlers may free the
// grid, which then ends what the key or the press asked, quietly.
TEST_F(FilterRow, AHandlerOfTheMoveOrPostOfEnteringOrLeavingTheRowThatFreesTheGridEndsQuietly) {
  enum Way { Down, CtrlUp, PressOnAFilterCell };
  enum Handler { AfterScroll, BeforePost, AfterPost };
  const struct {
    Way way;
    Handler handler;
  } cases[] = {{Down, AfterScroll},
               {CtrlUp, BeforePost},
               {CtrlUp, AfterPost},
               {PressOnAFilterCell, AfterPost},
               {PressOnAFilterCell, BeforePost}};
  for (const auto& c : cases) {
    SCOPED_TRACE("way " + std::to_string(c.way) + ", handler " + std::to_string(c.handler));
    if (!grid) {
      grid = new TDBGridEx(form);
      grid->SetParent(form);
      grid->SetBounds(0, 0, 380, 200);
      grid->SetDataSource(&src);
      grid->STFilter()->SetVisible(true);
      h.ProcessEvents();
    }
    grid->SetFocus();
    h.ProcessEvents();
    int fired = 0;
    auto strike = [this, &fired](db::TDataSet*) {
      if (fired++ != 0) return;
      delete grid;
      grid = nullptr;
    };
    if (c.way == Down) {
      ds.Last();
      grid->StartFilterEditing(0);
      h.ProcessEvents();
      ds.AfterScroll = strike;
      h.Key(Editor(), ui::VK_DOWN);
    } else {
      ds.First();
      grid->SetSelectedIndex(0);
      h.ProcessEvents();
      uitest::PressKey(form, {0, {}, u'Z'});
      h.ProcessEvents();
      ASSERT_EQ(ds.State(), db::dsEdit);
      (c.handler == BeforePost ? ds.BeforePost : ds.AfterPost) = strike;
      if (c.way == CtrlUp) {
        uitest::PressKey(form, {ui::VK_UP, {ui::ssCtrl}, 0});
      } else {
        const TRect r = grid->CellBounds(grid->DataColToGridCol(1), grid->TopDataOffset() - 1);
        uitest::MousePress(grid, {r.Left + 5, r.Top + 3}, ui::mbLeft, {});
        if (grid) uitest::MouseRelease(form, {r.Left + 5, r.Top + 3}, ui::mbLeft, {});
      }
    }
    h.ProcessEvents();
    ds.AfterScroll = nullptr;
    ds.BeforePost = nullptr;
    ds.AfterPost = nullptr;
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(grid, nullptr);
    if (ds.State() != db::dsBrowse) ds.Cancel();
  }
  grid = new TDBGridEx(form);
}

// In a row panel every filter cell lies in its column's title place of the
// filter row: a press there edits that column, and Down selects it in the panel.
TEST_F(FilterRow, InARowPanelEachFilterCellLiesInItsColumnsPlace) {
  grid->Columns()->SetState(csCustomized);
  Column(2)->SetInRowLinePos(1);
  grid->RowPanel()->SetActive(true);
  h.ProcessEvents();
  auto named = [&](const char16_t* Name) {
    for (int i = 0; i < grid->Columns()->Count(); ++i)
      if (Column(i)->FieldName() == Name) return Column(i);
    return static_cast<TColumnEx*>(nullptr);
  };
  const int filterRow = grid->TopDataOffset() - 1;
  for (const char16_t* name : {u"Number", u"Note", u"Name"}) {
    SCOPED_TRACE(rtl::StringToUtf8(name));
    TColumnEx* column = named(name);
    ASSERT_TRUE(column);
    const auto& p = column->RowPlacement();
    const TRect r =
        grid->RowPanelCellClientRect(filterRow, TRect{p.Left, p.Top, p.Left + p.Width, p.Top + p.Height});
    h.Click(grid, ui::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    ASSERT_TRUE(Editor() && Editor()->Visible());
    EXPECT_EQ(grid->FilterCol(), column->Index());
    EXPECT_EQ(Editor()->Left(), r.Left + 1);
    EXPECT_EQ(Editor()->Top(), r.Top);
    EXPECT_EQ(Editor()->Width(), r.Width() - 1);
    EXPECT_EQ(Editor()->Height(), r.Height());
    h.Key(Editor(), ui::VK_DOWN);
    EXPECT_FALSE(grid->FilterEditMode());
    EXPECT_EQ(grid->InRowPanelCol(), column->Index());
  }
  // The filter texts stand in their cells.
  Filter(0)->SetExpressionStr(u"~ Sm");
  named(u"Number")->STFilter()->SetExpressionStr(u">2");
  grid->Repaint();
  h.ProcessEvents();
  EXPECT_FALSE(h.SaveScreenshot(form, "filter_row_in_row_panel").empty());
}

// The edited filter cell going away ends filter editing and keeps the typed text.
TEST_F(FilterRow, TheEditedCellGoingAwayEndsFilterEditingAndKeepsTheText) {
  const char* ways[] = {"filters into the titles", "filter row hidden", "column filter hidden"};
  for (const char* way : ways) {
    grid->STFilter()->SetLocation(stflUnderTitleFilterEx);
    grid->STFilter()->SetVisible(true);
    Filter(1)->SetVisible(true);
    Filter(1)->Clear();
    grid->StartFilterEditing(1);
    ASSERT_TRUE(Editor()->Visible()) << way;
    Editor()->SetText(u">2");
    if (way == ways[0])
      grid->STFilter()->SetLocation(stflInTitleFilterEx);
    else if (way == ways[1])
      grid->STFilter()->SetVisible(false);
    else
      Filter(1)->SetVisible(false);
    h.ProcessEvents();
    EXPECT_FALSE(grid->FilterEditMode()) << way;
    EXPECT_FALSE(Editor()->Visible()) << way;
    EXPECT_EQ(Filter(1)->ExpressionStr(), u">2") << way;
  }
}

TEST_F(FilterRow, EnterAppliesOnceAndKeepsTheEditorOnItsColumn) {
  grid->StartFilterEditing(0);
  const int left = grid->LeftCol();
  h.Type(Editor(), u"=Jones");
  // The first Enter closes the list typing opened, the second applies.
  ASSERT_TRUE(Editor()->ListVisible());
  h.Key(Editor(), ui::VK_RETURN);
  EXPECT_FALSE(Editor()->ListVisible());
  EXPECT_EQ(applied, 0);
  h.Key(Editor(), ui::VK_RETURN);
  EXPECT_EQ(applied, 1);
  ASSERT_EQ(appliedTexts.size(), 1u);
  EXPECT_EQ(appliedTexts[0], u"=Jones");
  EXPECT_EQ(grid->FilterCol(), 0);
  EXPECT_TRUE(Editor()->Visible());
  EXPECT_EQ(grid->LeftCol(), left);
}

// The grid sets its focused filter editor aside (to place it afresh after
// Enter, or for a selection) by giving the grid the keyboard first: hidden
// with it, the editor would hand it to the next control on the form, and the
// grid's exit handler, which may free the grid, would run in the middle of
// the placing.
// The column's filter follows the editor as the user types; the Escape that
// puts the text back takes the filter back with it, to what it held when the
// cell opened or was last applied, however often the user types and escapes.
// An empty filter comes back empty, not as a line of the list.
TEST_F(FilterRow, EscapeTakesTheFilterBackWithTheText) {
  for (const char16_t* start : {u">= 2", u""}) {
    SCOPED_TRACE(testing::Message() << "from '" << rtl::StringToUtf8(start) << "'");
    Filter(1)->SetExpressionStr(start);
    grid->StartFilterEditing(1);
    ASSERT_TRUE(Editor()->Visible());
    auto typeAndEscape = [&](const char16_t* Text, const char16_t* Back) {
      h.Type(Editor(), Text);
      EXPECT_EQ(Filter(1)->ExpressionStr(), Text);
      h.Key(Editor(), ui::VK_ESCAPE);  // closes the list the typing dropped
      EXPECT_FALSE(Editor()->ListVisible());
      EXPECT_EQ(Editor()->Text(), Text);
      h.Key(Editor(), ui::VK_ESCAPE);
      EXPECT_EQ(Editor()->Text(), Back);
      EXPECT_EQ(Filter(1)->ExpressionStr(), Back);
    };
    for (const char16_t* typed : {u"5", u"7"}) {
      SCOPED_TRACE(rtl::StringToUtf8(typed));
      typeAndEscape(typed, start);
    }
    // Enter applies what the escapes brought back.
    h.Key(Editor(), ui::VK_RETURN);
    EXPECT_EQ(Editor()->Text(), start);
    EXPECT_EQ(Filter(1)->ExpressionStr(), start);
    h.Type(Editor(), u"1");
    h.Key(Editor(), ui::VK_ESCAPE);
    h.Key(Editor(), ui::VK_RETURN);
    EXPECT_EQ(Filter(1)->ExpressionStr(), u"1");
    typeAndEscape(u"3", u"1");
    EXPECT_TRUE(grid->FilterEditMode());
    grid->ResetSTFilterEditing();
  }
}

TEST_F(FilterRow, SettingTheFocusedEditorAsideKeepsTheKeyboardInTheGrid) {
  auto* other = new ui::TEdit(form);
  other->SetParent(form);
  other->SetBounds(0, 210, 100, 21);
  grid->SetOptions(grid->Options() + dgMultiSelect);
  const TRect cell = grid->CellBounds(grid->DataColToGridCol(0), grid->TopDataOffset() - 1);
  struct Way {
    const char* name;
    std::function<void()> act;
    bool shownAfter;
  };
  const Way ways[] = {
      {"Enter applies", [&] { h.Key(Editor(), ui::VK_RETURN); }, true},
      {"a column selected", [&] { grid->Selection()->Columns()->Select(Column(1), false); }, false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    h.Click(grid, ui::TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2});
    ASSERT_TRUE(Editor()->Focused());
    int exits = 0;
    grid->OnExit = [&](ui::TObject*) {
      ++exits;
      delete grid;
      grid = nullptr;
    };
    way.act();
    h.ProcessEvents();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(Editor()->Visible(), way.shownAfter);
    EXPECT_TRUE(uitest::FocusWithin(grid));
    EXPECT_FALSE(other->Focused());
    grid->OnExit = nullptr;
    grid->ClearSelection();
  }
}

// For the user the filter editor is part of the grid, as the cell editor
// is: the grid enters as the focus comes into either from outside and exits
// as it goes out, never as it moves between them.
TEST_F(FilterRow, TheFocusMovingBetweenTheGridAndItsEditorsNeitherEntersNorExitsTheGrid) {
  auto* other = new ui::TEdit(form);
  other->SetParent(form);
  other->SetBounds(0, 210, 100, 21);
  grid->SetOptions(grid->Options() + dgEditing);
  grid->SetFocus();
  h.ProcessEvents();
  int exits = 0, enters = 0;
  grid->OnExit = [&](ui::TObject*) { ++exits; };
  grid->OnEnter = [&](ui::TObject*) { ++enters; };
  auto centre = [](const TRect& R) { return ui::TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; };
  const TRect filterCell = grid->CellBounds(grid->DataColToGridCol(0), grid->TopDataOffset() - 1);
  const TRect dataCell = grid->CellBounds(grid->DataColToGridCol(1), grid->TopDataOffset() + 1);
  struct Move {
    const char* name;
    std::function<void()> act;
    int exits, enters;
  };
  const Move moves[] = {
      {"a click into the filter cell", [&] { h.Click(grid, centre(filterCell)); }, 0, 0},
      {"Enter applying the filter", [&] { h.Key(Editor(), ui::VK_RETURN); }, 0, 0},
      {"a click back into the data", [&] { h.Click(grid, centre(dataCell)); }, 0, 0},
      {"the cell editor opened", [&] { grid->SetEditorMode(true); }, 0, 0},
      {"a click from the cell editor into the filter cell", [&] { h.Click(grid, centre(filterCell)); }, 0, 0},
      {"a click from the filter editor on the other edit",
       [&] {
         h.Click(other, ui::TPoint{4, 4});
       },
       1, 0},
      {"a click from outside into the filter editor",
       [&] {
         h.Click(Editor(), ui::TPoint{4, 4});
       },
       0, 1},
      {"a click from the filter editor into the data", [&] { h.Click(grid, centre(dataCell)); }, 0, 0},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.name);
    exits = enters = 0;
    move.act();
    h.ProcessEvents();
    EXPECT_EQ(exits, move.exits);
    EXPECT_EQ(enters, move.enters);
  }
  EXPECT_FALSE(Editor()->Visible() && Editor()->Focused());
  EXPECT_TRUE(grid->Focused());
  grid->OnExit = nullptr;
  grid->OnEnter = nullptr;
}

TEST_F(FilterRow, AFailingApplyStillLaysTheGridOutAndPassesOn) {
  grid->OnApplyFilter = [](ui::TObject*) { throw rtl::Exception(u"no filter here"); };
  grid->StartFilterEditing(1);
  EXPECT_THROW(grid->ExecuteApplyFilter(), rtl::Exception);
  EXPECT_TRUE(Editor()->Visible());
  EXPECT_EQ(grid->FilterCol(), 1);
}

TEST_F(FilterRow, ClearFilterEmptiesEveryCellWithoutApplying) {
  Filter(0)->SetExpressionStr(u"=Smith");
  Filter(1)->SetExpressionStr(u">2");
  grid->StartFilterEditing(0);
  grid->ClearFilter();
  EXPECT_EQ(Filter(0)->ExpressionStr(), u"");
  EXPECT_EQ(Filter(1)->ExpressionStr(), u"");
  EXPECT_EQ(applied, 0);
  EXPECT_FALSE(grid->FilterEditMode());
}

TEST_F(FilterRow, ClickedValuesAddUpAndEnterChoosesOneAlone) {
  OfferNames();
  grid->StartFilterEditing(0);
  Editor()->DropDown();
  TPopupListboxEx* list = Editor()->PopupListbox();
  ASSERT_TRUE(list->Visible());
  ASSERT_EQ(list->Items()->Count(), 4);
  for (int i = 0; i < 3; ++i) {
    h.MouseDown(list, ItemCentre(list, i));
    h.MouseUp(list, ItemCentre(list, i));
  }
  EXPECT_TRUE(list->Visible());
  EXPECT_EQ(Filter(0)->ExpressionStr(), u"in ('Smith','O''Brien','Jones')");
  EXPECT_EQ(Filter(0)->ListValuesCheckingState(), (std::vector<std::uint8_t>{1, 1, 1, 0}));
  EXPECT_EQ(Editor()->Text(), u"in ('Smith','O''Brien','Jones')");

  // A click on a checked value takes it out again.
  h.MouseDown(list, ItemCentre(list, 1));
  h.MouseUp(list, ItemCentre(list, 1));
  EXPECT_EQ(Filter(0)->ExpressionStr(), u"in ('Smith','Jones')");

  list->SetItemIndex(3);
  h.Key(Editor(), ui::VK_RETURN);
  EXPECT_FALSE(list->Visible());
  EXPECT_EQ(Filter(0)->ExpressionStr(), u"='Brown'");
  EXPECT_EQ(Filter(0)->ListValuesCheckingState(), (std::vector<std::uint8_t>{0, 0, 0, 1}));
}

// The dataset closing under the open list (a refresh, a handler) frees the
// columns: the list closes with its editor and forgets the column, so a
// click where a line was, or Down or Enter, reads nothing freed (run under ASan).
TEST_F(FilterRow, TheOpenListClosesWithItsEditorWhenTheColumnsGo) {
  OfferNames();
  for (int way = 0; way < 3; ++way) {
    grid->StartFilterEditing(0);
    Editor()->DropDown();
    TPopupListboxEx* list = Editor()->PopupListbox();
    ASSERT_TRUE(list->Visible()) << way;
    ds.Close();
    h.ProcessEvents();
    EXPECT_FALSE(Editor()->Visible()) << way;
    EXPECT_FALSE(list->Visible()) << way;
    EXPECT_EQ(Editor()->Column(), nullptr) << way;
    if (way == 0) {
      h.MouseDown(list, ItemCentre(list, 1));
      h.MouseUp(list, ItemCentre(list, 1));
    } else {
      h.Key(grid, way == 1 ? ui::VK_DOWN : ui::VK_RETURN);
    }
    h.ProcessEvents();
    ds.Open();
    h.ProcessEvents();
    EXPECT_EQ(Filter(0)->ExpressionStr(), u"") << way;
    EXPECT_EQ(applied, 0) << way;
  }
}

// A handler filling a filter list that closes the dataset (a refresh) takes
// the default columns and their filters away: the list is not filled further
// and shows nowhere, neither under the filter editor nor in the titles.
TEST_F(FilterRow, AListFillHandlerThatClosesTheDataShowsNoList) {
  for (const bool inTitles : {false, true}) {
    if (!ds.Active()) ds.Open();
    grid->STFilter()->SetLocation(inTitles ? grid::stflInTitleFilterEx : grid::stflUnderTitleFilterEx);
    h.ProcessEvents();
    int calls = 0;
    grid->OnFillSTFilterListValues = [this, &calls](TCustomDBGridEx*, TColumnEx*, ui::TStrings* Items,
                                                    bool&) {
      ++calls;
      ds.Close();
      ds.Open();
      Items->Add(u"Smith");
    };
    if (inTitles) {
      grid->ShowTitleFilterListbox(Column(1));
      h.ProcessEvents();
      EXPECT_FALSE(grid->InTitleFilterListboxVisible());
      EXPECT_FALSE(grid->InTitleFilterListbox()->Visible());
      EXPECT_EQ(grid->InTitleFilterListboxColumn(), nullptr);
      grid->CloseTitleFilterListbox(true);
    } else {
      grid->StartFilterEditing(0);
      ASSERT_TRUE(Editor()->Visible());
      Editor()->DropDown();
      h.ProcessEvents();
      EXPECT_FALSE(Editor()->Visible());
      EXPECT_FALSE(Editor()->ListVisible());
      EXPECT_FALSE(Editor()->PopupListbox()->Visible());
      EXPECT_EQ(grid->FilterCol(), -1);
    }
    EXPECT_EQ(calls, 1) << inTitles;
    grid->OnFillSTFilterListValues = nullptr;
  }
}

// With row selection, a filter cell right of the view is scrolled in as
// far as needed and no further: the largest left column that still shows
// it whole, not the column just before it.
TEST_F(FilterRow, ACellRightOfTheViewScrollsInJustEnough) {
  grid->SetOptions(grid->Options() + dgRowSelect);
  grid->Columns()->SetState(csCustomized);
  for (const char16_t* name : {u"Name", u"Number", u"Note"}) grid->Columns()->Add()->SetFieldName(name);
  ASSERT_EQ(grid->Columns()->Count(), 6);
  for (int i = 0; i < 6; ++i) Column(i)->SetWidth(100);
  h.ProcessEvents();
  ASSERT_LT(grid->LeftCol() + grid->VisibleColCount(), grid->DataColToGridCol(5));
  grid->StartFilterEditing(5);
  EXPECT_EQ(grid->LeftCol(), grid->DataColToGridCol(3));
  EXPECT_EQ(grid->LeftCol() + grid->VisibleColCount() - 1, grid->DataColToGridCol(5));
  EXPECT_TRUE(Editor()->Visible());
}

TEST_F(FilterRow, APressReleasedOverAnotherValueChecksNothing) {
  OfferNames();
  grid->StartFilterEditing(0);
  Editor()->DropDown();
  TPopupListboxEx* list = Editor()->PopupListbox();
  h.MouseDown(list, ItemCentre(list, 0));
  h.MouseMove(list, ItemCentre(list, 2), {ui::ssLeft});
  h.MouseUp(list, ItemCentre(list, 2));
  EXPECT_EQ(Filter(0)->ExpressionStr(), u"");
  EXPECT_EQ(Filter(0)->ListValuesCheckingState(), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(Filter(0)->PopupListboxDownIndex(), -1);
}

// An applying handler that takes the columns away (clears them, or reopens the
// dataset under default columns) frees the filter a clicked value acts on.
TEST_F(FilterRow, AnApplyThatFreesTheColumnsUnderAClickedValue) {
  for (bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "reopened" : "cleared");
    if (reopen) grid->Columns()->SetState(csDefault);
    OfferNames();
    grid->STFilter()->SetInstantApply(true);
    int runs = 0;
    grid->OnApplyFilter = [&](ui::TObject*) {
      ++runs;
      if (reopen) {
        ds.Close();
        ds.Open();
      } else {
        grid->Columns()->Clear();
      }
    };
    grid->StartFilterEditing(0);
    Editor()->DropDown();
    TPopupListboxEx* list = Editor()->PopupListbox();
    ASSERT_TRUE(list->Visible());
    h.MouseDown(list, ItemCentre(list, 1));
    h.MouseUp(list, ItemCentre(list, 1));
    h.ProcessEvents();
    EXPECT_EQ(runs, 1);
    grid->OnApplyFilter = nullptr;
    grid->Columns()->SetState(csDefault);
  }
}

TEST_F(FilterRow, TheDefaultListHoldsTheCommandsAndTheEmptiesCommandApplies) {
  grid->STFilter()->SetInstantApply(true);
  grid->StartFilterEditing(0);
  Editor()->DropDown();
  TPopupListboxEx* list = Editor()->PopupListbox();
  std::vector<String> texts;
  for (int i = 0; i < list->Items()->Count(); ++i) texts.push_back(list->Items()->Strings(i));
  EXPECT_EQ(texts,
            (std::vector<String>{u"(Clear filter)", u"(Custom...)", u"(All)", u"(Not empty)", u"(Empty)"}));
  list->SetItemIndex(4);
  h.Key(Editor(), ui::VK_RETURN);
  EXPECT_EQ(Filter(0)->ExpressionStr(), u"=Null");
  EXPECT_GE(applied, 1);
  EXPECT_EQ(appliedTexts.back(), u"=Null");
}

TEST_F(FilterRow, TheChosenLineOfTheEditorsListIsReadable) {
  grid->StartFilterEditing(0);
  Editor()->DropDown();
  TPopupListboxEx* list = Editor()->PopupListbox();
  ASSERT_TRUE(list->Visible());
  ExpectChosenLinesReadable(h, list, "editor's list");
  h.SaveScreenshot({form, list}, "filter_row_chosen_line");
}

TEST_F(FilterRow, ScreenshotOfTheRowWithItsListOpen) {
  OfferNames();
  Filter(1)->SetExpressionStr(u">= 2 AND < 4");
  grid->StartFilterEditing(0);
  Editor()->DropDown();
  TPopupListboxEx* list = Editor()->PopupListbox();
  h.MouseDown(list, ItemCentre(list, 1));
  h.MouseUp(list, ItemCentre(list, 1));
  h.ProcessEvents();
  const std::string path = h.SaveScreenshot({form, list}, "filter_row_open");
  EXPECT_FALSE(path.empty());
}

TEST_F(FilterRow, UpFromTheFirstRecordOrCtrlUpEntersTheFilterRow) {
  struct Case {
    const char* name;
    int moveBy;  // from the first record
    ui::TShiftState shift;
    bool enters;
  };
  for (const Case& c : {Case{"Up on the first record", 0, {}, true}, Case{"Up on the third", 2, {}, false},
                        Case{"Ctrl+Up on the third", 2, {ui::ssCtrl}, true}}) {
    grid->ResetSTFilterEditing();
    grid->SetFocus();
    ds.First();
    ds.MoveBy(c.moveBy);
    grid->SetSelectedIndex(1);
    h.Key(grid, ui::VK_UP, c.shift);
    EXPECT_EQ(grid->FilterEditMode(), c.enters) << c.name;
    if (c.enters) {
      EXPECT_EQ(grid->FilterCol(), 1) << c.name;
    }
    if (c.enters) {
      EXPECT_TRUE(Editor()->Visible()) << c.name;
    }
  }
}

TEST_F(FilterRow, CharactersTypedAtTheGridGoIntoTheFilterEditor) {
  for (auto way : {uitest::Harness::Entry::kTyped, uitest::Harness::Entry::kCommitted}) {
    SCOPED_TRACE(way == uitest::Harness::Entry::kTyped ? "typed" : "committed by an input method");
    grid->SetFocus();
    grid->StartFilterEditing(0);
    h.ProcessEvents();
    ASSERT_TRUE(Editor()->Focused());
    Editor()->SetText(u"");
    grid->SetFocus();  // from the editor: filtering goes on
    h.ProcessEvents();
    ASSERT_TRUE(grid->Focused());
    h.Enter(grid, way, u"S\u65AF");
    h.ProcessEvents();
    EXPECT_TRUE(grid->FilterEditMode());
    EXPECT_EQ(Editor()->Text(), u"S\u65AF");
    EXPECT_FALSE(grid->InplaceEditor() && grid->InplaceEditor()->Visible());
  }
}

// A descendant that keeps "=" out of sight: its editor shows a filter
// without the operator and gives the typed text the operator back. It makes
// the editor itself and offers its own list in place of the default one.
class EqualsGrid : public TDBGridEx {
 public:
  using TDBGridEx::TDBGridEx;
  int editorsMade = 0;
  TInplaceFilterEditEx* CreateFilterEditor() override {
    ++editorsMade;
    return TDBGridEx::CreateFilterEditor();
  }
  void ShowFilterEditorValue(int DataCol) override {
    TDBGridEx::ShowFilterEditorValue(DataCol);
    const String text = FilterEdit()->Text();
    if (!text.empty() && text[0] == u'=') FilterEdit()->SetText(text.substr(1));
  }
  void ApplyFilterEditText(int DataCol) override {
    Columns()->ColumnAt(DataCol)->STFilter()->SetExpressionStr(u"=" + FilterEdit()->Text());
  }
  void DefaultFillSTFilterListValues(TColumnEx*, ui::TStrings* Items) override {
    Items->AddObject(u"Jones", static_cast<ui::TObject*>(PopupListboxItemData()));
  }
};

TEST_F(FilterRow, ADescendantMakesShowsTakesAndFillsTheFilterCellItsOwnWay) {
  grid->SetVisible(false);
  auto* own = new EqualsGrid(form);
  own->SetParent(form);
  own->SetBounds(0, 0, 380, 200);
  own->SetDataSource(&src);
  own->STFilter()->SetVisible(true);
  TSTColumnFilterEx* filter = own->Columns()->ColumnAt(0)->STFilter();
  filter->SetExpressionStr(u"=Smith");
  own->StartFilterEditing(0);
  ASSERT_NE(own->FilterEdit(), nullptr);
  EXPECT_EQ(own->editorsMade, 1);
  EXPECT_EQ(own->FilterEdit()->Text(), u"Smith");

  own->FilterEdit()->SetText(u"Brown");
  own->ExecuteApplyFilter();
  EXPECT_EQ(filter->ExpressionStr(), u"=Brown");
  EXPECT_EQ(own->FilterEdit()->Text(), u"Brown");

  own->FilterEdit()->DropDown();
  TPopupListboxEx* list = own->FilterEdit()->PopupListbox();
  ASSERT_EQ(list->Items()->Count(), 1);
  EXPECT_EQ(list->Items()->Strings(0), u"Jones");
  own->FilterEdit()->CloseUp(false);
  own->SetDataSource(nullptr);
  delete own;
}

}  // namespace

namespace {

struct TitleFilterList : filtertest::FilterTable {
  void SetUp() override {
    FilterTable::SetUp();
    grid->STFilter()->SetVisible(true);
    grid->STFilter()->SetLocation(grid::stflInTitleFilterEx);
    h.Show(form);
  }
  ui::TPoint ItemCentre(grid::TPopupListboxEx* List, int Index) {
    const ui::TRect r = List->ItemRect(Index);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
};

TEST_F(TitleFilterList, InTitleFiltersHaveNoRowAndNoEditor) {
  EXPECT_EQ(grid->STFilterRowCount(), 0);
  grid->StartFilterEditing(0);
  EXPECT_EQ(grid->FilterEdit(), nullptr);
  EXPECT_FALSE(grid->FilterEditMode());
}

TEST_F(TitleFilterList, ThePressedTitleButtonOpensAndClosesItsColumnsList) {
  int titleClicks = 0;
  grid->OnTitleClick = [&](grid::TColumnEx*) { ++titleClicks; };
  const TRect title = grid->CellBounds(grid->DataColToGridCol(1), 0);
  TRect button;
  const ui::TPoint centre{(title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2};
  ASSERT_EQ(grid->TitleFilterButtonHitTest({title.Left, 0}, centre, button, title), 0);
  // Clear of the sizing edge at the title's right.
  const ui::TPoint onButton{title.Right - 8, centre.Y};
  ASSERT_EQ(grid->TitleFilterButtonHitTest({grid->DataColToGridCol(1), 0}, onButton, button, title), 8);
  EXPECT_GE(button.Right, title.Right - 1);
  EXPECT_GT(button.Left, centre.X);
  EXPECT_EQ(grid->EditButtonAtPos(grid->DataColToGridCol(1), 0, onButton.Y - title.Top,
                                  onButton.X - title.Left, Column(1)),
            0);
  struct Case {
    ui::TPoint at;
    bool open;
  };
  for (const Case& c : {Case{onButton, true}, Case{onButton, false}, Case{centre, false}}) {
    const int before = titleClicks;
    h.Click(grid, c.at);
    EXPECT_EQ(grid->InTitleFilterListboxVisible(), c.open) << c.at.X;
    if (c.open) {
      EXPECT_EQ(grid->InTitleFilterListboxColumn(), Column(1));
    }
    if (c.at.X == centre.X) {
      EXPECT_EQ(titleClicks, before + 1);
    }
  }
  // Without the filter in the titles there is no button.
  grid->STFilter()->SetLocation(grid::stflUnderTitleFilterEx);
  EXPECT_EQ(grid->TitleFilterButtonHitTest({grid->DataColToGridCol(1), 0}, onButton, button, title), 0);
}

// The filter button lies at the cell's outer end as painted: in the panel
// cell of a row panel, at the left end of a mirrored title.
// The list dropped from a title closes, choosing nothing, when its grid is
// hidden; shown again, the grid's button opens it again.
TEST_F(TitleFilterList, TheListClosesWhenItsGridIsHidden) {
  const TRect title = grid->CellBounds(grid->DataColToGridCol(1), 0);
  const ui::TPoint onButton{title.Right - 8, (title.Top + title.Bottom) / 2};
  grid->SetFocus();
  h.Click(grid, onButton);
  ASSERT_TRUE(grid->InTitleFilterListboxVisible());
  grid::TPopupListboxEx* list = grid->InTitleFilterListbox();
  grid->SetVisible(false);
  h.ProcessEvents();
  EXPECT_FALSE(grid->InTitleFilterListboxVisible());
  EXPECT_FALSE(list->Visible());
  EXPECT_EQ(Filter(1)->ExpressionStr(), u"");
  EXPECT_EQ(applied, 0);
  grid->SetVisible(true);
  h.ProcessEvents();
  h.Click(grid, onButton);
  EXPECT_TRUE(grid->InTitleFilterListboxVisible());
  grid->CloseTitleFilterListbox(false);
}

TEST_F(TitleFilterList, TheButtonFollowsRowPanelCellsAndMirroring) {
  TRect button;
  {
    SCOPED_TRACE("right to left");
    grid->SetBiDiMode(ui::bdRightToLeft);
    h.ProcessEvents();
    const TRect title = grid->CellBounds(grid->DataColToGridCol(1), 0);
    const int y = (title.Top + title.Bottom) / 2;
    EXPECT_EQ(
        grid->TitleFilterButtonHitTest({grid->DataColToGridCol(1), 0}, {title.Left + 8, y}, button, title),
        8);
    EXPECT_NEAR(button.Left, title.Left, 1);
    EXPECT_EQ(
        grid->TitleFilterButtonHitTest({grid->DataColToGridCol(1), 0}, {title.Right - 8, y}, button, title),
        0);
    // The list drops down aligned with the title's right end.
    h.Click(grid, ui::TPoint{title.Left + 8, y});
    ASSERT_TRUE(grid->InTitleFilterListboxVisible());
    const ui::TPoint corner = grid->ClientToScreen(ui::TPoint{title.Right, title.Bottom});
    EXPECT_EQ(grid->InTitleFilterListbox()->Left() + grid->InTitleFilterListbox()->Width(), corner.X);
    grid->CloseTitleFilterListbox(false);
    grid->SetBiDiMode(ui::bdLeftToRight);
    h.ProcessEvents();
  }
  grid->Columns()->SetState(csCustomized);
  Column(2)->SetInRowLinePos(1);
  grid->RowPanel()->SetActive(true);
  h.ProcessEvents();
  TColumnEx* note = nullptr;
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (Column(i)->FieldName() == u"Note") note = Column(i);
  ASSERT_TRUE(note);
  const auto& p = note->RowPlacement();
  const TRect cell =
      grid->RowPanelCellClientRect(0, TRect{p.Left, p.Top, p.Left + p.Width, p.Top + p.Height});
  const TRect master = grid->CellBounds(grid->IndicatorOffset(), 0);
  const ui::TPoint onButton{cell.Right - 4, (cell.Top + cell.Bottom) / 2};
  ASSERT_EQ(grid->TitleFilterButtonHitTest({grid->IndicatorOffset(), 0}, onButton, button, master), 8);
  EXPECT_NEAR(button.Right, cell.Right, 1);
  EXPECT_NEAR(button.Bottom, cell.Bottom, 1);
  // The list drops down under the panel cell, not under the whole master cell.
  h.Click(grid, onButton);
  ASSERT_TRUE(grid->InTitleFilterListboxVisible());
  EXPECT_EQ(grid->InTitleFilterListboxColumn(), note);
  const ui::TPoint under = grid->ClientToScreen(ui::TPoint{cell.Left, cell.Bottom + 1});
  EXPECT_EQ(grid->InTitleFilterListbox()->Left(), under.X);
  EXPECT_EQ(grid->InTitleFilterListbox()->Top(), under.Y);
}

TEST_F(TitleFilterList, KeysReachTheListAndEscapeClosesIt) {
  grid->SetFocus();
  grid->ShowTitleFilterListbox(Column(0));
  grid::TPopupListboxEx* list = grid->InTitleFilterListbox();
  ASSERT_TRUE(grid->InTitleFilterListboxVisible());
  EXPECT_EQ(grid->InTitleFilterListboxColumn(), Column(0));
  EXPECT_TRUE(list->Visible());
  h.Key(grid, ui::VK_ESCAPE);
  EXPECT_FALSE(grid->InTitleFilterListboxVisible());
  EXPECT_FALSE(list->Visible());
  EXPECT_EQ(Filter(0)->ExpressionStr(), u"");
}

// A press held in the list that loses the mouse (Escape closing the list,
// cancel mode, the list hidden) ends without a choice: neither the item
// under the press nor one under the point the ended press reports is run.
TEST_F(TitleFilterList, AHeldPressThatLosesTheMouseChoosesNothing) {
  grid->STFilter()->SetInstantApply(true);
  for (const char* how : {"escape", "cancel mode", "list hidden"}) {
    SCOPED_TRACE(how);
    const std::string loss = how;
    grid->SetFocus();
    grid->ShowTitleFilterListbox(Column(0));
    grid::TPopupListboxEx* list = grid->InTitleFilterListbox();
    ASSERT_TRUE(grid->InTitleFilterListboxVisible());
    const int notEmpty = list->Items()->IndexOf(u"(Not empty)");
    ASSERT_GE(notEmpty, 0);
    h.MouseDown(list, ItemCentre(list, notEmpty));
    if (loss == "escape") h.Key(grid, ui::VK_ESCAPE);
    if (loss == "cancel mode") list->Perform(ui::WM_CANCELMODE);
    if (loss == "list hidden") list->SetVisible(false);
    h.ProcessEvents();
    EXPECT_EQ(Filter(0)->ExpressionStr(), u"");
    EXPECT_EQ(applied, 0);
    h.MouseUp(list, ItemCentre(list, notEmpty));
    h.ProcessEvents();
    EXPECT_EQ(Filter(0)->ExpressionStr(), u"");
    EXPECT_EQ(applied, 0);
    grid->CloseTitleFilterListbox(false);
    h.ProcessEvents();
  }
}

TEST_F(TitleFilterList, TheChosenLineOfTheTitlesListIsReadable) {
  grid->ShowTitleFilterListbox(Column(0));
  grid::TPopupListboxEx* list = grid->InTitleFilterListbox();
  ASSERT_TRUE(grid->InTitleFilterListboxVisible());
  ExpectChosenLinesReadable(h, list, "title's list");
}

TEST_F(TitleFilterList, EnterRunsTheChosenCommand) {
  grid->STFilter()->SetInstantApply(true);
  grid->SetFocus();
  grid->ShowTitleFilterListbox(Column(0));
  grid::TPopupListboxEx* list = grid->InTitleFilterListbox();
  list->SetItemIndex(list->Items()->IndexOf(u"(Not empty)"));
  h.Key(grid, ui::VK_RETURN);
  EXPECT_FALSE(grid->InTitleFilterListboxVisible());
  EXPECT_EQ(Filter(0)->ExpressionStr(), u"<>Null");
  EXPECT_EQ(applied, 1);
}

TEST_F(TitleFilterList, AListResizedWithItsGripOpensAgainAtThatSize) {
  grid->ShowTitleFilterListbox(Column(1));
  grid::TPopupListboxEx* list = grid->InTitleFilterListbox();
  list->SetRowCount(3);
  list->SetBounds(list->Left(), list->Top(), 260, list->Height());
  list->SetSizeGripResized(true);
  grid->CloseTitleFilterListbox(false);
  EXPECT_EQ(Filter(1)->DropDownListRows(), 3);
  EXPECT_EQ(Filter(1)->DropDownListWidth(), 260);
  grid->ShowTitleFilterListbox(Column(1));
  EXPECT_EQ(list->RowCount(), 3);
  EXPECT_EQ(list->Width(), 260);
  grid->CloseTitleFilterListbox(false);
}

// Stored sizes far beyond a screen or below zero still open a list that
// fits the screen, with at least one row.
TEST_F(TitleFilterList, ExtremeStoredListSizesOpenAListThatFits) {
  const int screenHeight = ui::Screen->Height();
  for (const int v : {2147483647, -2147483647 - 1, 0}) {
    Filter(1)->SetDropDownListRows(v);
    Filter(1)->SetDropDownListWidth(v);
    grid->ShowTitleFilterListbox(Column(1));
    grid::TPopupListboxEx* list = grid->InTitleFilterListbox();
    ASSERT_TRUE(list->Visible()) << v;
    EXPECT_GE(list->RowCount(), 1) << v;
    EXPECT_GT(list->Height(), 0) << v;
    EXPECT_LE(list->Height(), screenHeight) << v;
    EXPECT_GE(list->Width(), Column(1)->Width()) << v;
    grid->CloseTitleFilterListbox(false);
  }
}

TEST_F(TitleFilterList, CtrlTDropsTheSelectedColumnsList) {
  grid->SetFocus();
  grid->SetSelectedIndex(1);
  h.Key(grid, 'T', {ui::ssCtrl});
  ASSERT_TRUE(grid->InTitleFilterListboxVisible());
  EXPECT_EQ(grid->InTitleFilterListboxColumn(), Column(1));
  h.Key(grid, ui::VK_ESCAPE);
  EXPECT_FALSE(grid->InTitleFilterListboxVisible());
  Filter(1)->SetVisible(false);
  h.Key(grid, 'T', {ui::ssCtrl});
  EXPECT_FALSE(grid->InTitleFilterListboxVisible()) << "a column without a filter has no list";
}

// The focus going straight from the cell editor to another window: the grid
// repaints its selection for the lost focus and closes the title's list.
TEST_F(TitleFilterList, TheFocusLeavingTheCellEditorClosesTheListAndRepaintsTheSelection) {
  ui::TEdit other(form);
  other.SetParent(form);
  other.SetBounds(0, 210, 80, 20);
  grid->SetOptions(grid->Options() + TDBGridOptions{dgEditing});
  grid->SetFocus();
  h.ProcessEvents();
  h.Key(grid, ui::VK_F2);
  h.ProcessEvents();
  ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->Focused());
  ASSERT_TRUE(grid->SelectionActive());
  grid->ShowTitleFilterListbox(Column(0));
  ASSERT_TRUE(grid->InTitleFilterListboxVisible());
  ASSERT_TRUE(grid->InplaceEditor()->Focused());
  other.SetFocus();
  h.ProcessEvents();
  EXPECT_FALSE(grid->InTitleFilterListboxVisible());
  EXPECT_FALSE(grid->SelectionActive());
  other.SetParent(nullptr);
}

TEST_F(TitleFilterList, CancelModeAndLosingTheFocusCloseTheList) {
  ui::TEdit other(form);
  other.SetParent(form);
  other.SetBounds(0, 210, 80, 20);
  for (const char* how : {"cancel mode", "focus elsewhere"}) {
    grid->SetFocus();
    h.ProcessEvents();
    grid->ShowTitleFilterListbox(Column(0));
    ASSERT_TRUE(grid->InTitleFilterListboxVisible()) << how;
    if (std::string(how) == "cancel mode")
      grid->Perform(ui::WM_CANCELMODE);
    else
      other.SetFocus();
    h.ProcessEvents();
    EXPECT_FALSE(grid->InTitleFilterListboxVisible()) << how;
    EXPECT_EQ(Filter(0)->ExpressionStr(), u"") << how;
  }
  other.SetParent(nullptr);
}

// The footer's sums count the records the filter leaves, however the filter
// comes and goes: typed into the filter row and applied with Enter, a second
// filter over the first (the dataset stays filtered, only its test
// changes), the row cleared and applied, and the dataset's own filter
// switched on and off.
TEST_F(FilterRow, FooterSumsFollowTheFilterAsItIsAppliedChangedAndLifted) {
  grid->SetFooterRowCount(1);
  Column(1)->Footer()->SetValueType(fvtSum);
  grid->SumList()->SetActive(true);
  ASSERT_EQ(grid->GetFooterValue(0, Column(1)), u"10");
  // The application filters by the name the row holds.
  grid->OnApplyFilter = [this](ui::TObject*) {
    ++applied;
    rtl::String text = Filter(0)->ExpressionStr();
    if (!text.empty() && text[0] == u'=') text = text.substr(1);
    if (text.empty()) {
      ds.SetFiltered(false);
      return;
    }
    ds.SetOnFilterRecord(
        [text](db::TDataSet* D, bool& Accept) { Accept = D->FieldByName(u"Name")->AsString() == text; });
    ds.SetFiltered(true);
  };
  const auto typeAndApply = [this](const rtl::String& Text) {
    grid->StartFilterEditing(0);
    Editor()->SelectAll();
    h.Type(Editor(), Text);
    // The first Enter closes the list typing opened, the second applies.
    for (int i = 0; i < 2; ++i) h.Key(Editor(), ui::VK_RETURN);
    h.ProcessEvents();
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    const char16_t* sum;
  };
  const Case cases[] = {
      {"Jones typed and applied", [&] { typeAndApply(u"=Jones"); }, u"3"},
      {"Brown typed over it and applied", [&] { typeAndApply(u"=Brown"); }, u"4"},
      {"the row cleared and applied",
       [&] {
         grid->ClearFilter();
         grid->ExecuteApplyFilter();
       },
       u"10"},
      {"the dataset filtered for Smith",
       [&] {
         ds.SetOnFilterRecord(
             [](db::TDataSet* D, bool& Accept) { Accept = D->FieldByName(u"Name")->AsString() == u"Smith"; });
         ds.SetFiltered(true);
       },
       u"1"},
      {"the dataset's filter lifted", [&] { ds.SetFiltered(false); }, u"10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    EXPECT_EQ(grid->GetFooterValue(0, Column(1)), c.sum);
  }
}

}  // namespace

// The focus leaves the grid while a filter cell is being edited and comes
// back: the filter editor takes it again, so Enter applies the filter.
TEST(FilterRowFocus, TheEditorTakesTheFocusBackHoweverItReturns) {
  struct Case {
    const char* name;
    std::function<void(uitest::Harness&, ui::TForm*, grid::TCustomDBGridEx*, ui::TEdit*)> leaveAndReturn;
  };
  const Case cases[] = {
      {"SetFocus",
       [](uitest::Harness& h, ui::TForm*, grid::TCustomDBGridEx* g, ui::TEdit* other) {
         other->SetFocus();
         h.ProcessEvents();
         g->SetFocus();
       }},
      {"Tab",
       [](uitest::Harness& h, ui::TForm*, grid::TCustomDBGridEx*, ui::TEdit* other) {
         other->SetFocus();
         h.ProcessEvents();
         h.Key(other, ui::VK_TAB);
       }},
      {"the form shown again",
       [](uitest::Harness& h, ui::TForm* f, grid::TCustomDBGridEx*, ui::TEdit*) {
         f->Hide();
         h.ProcessEvents();
         h.Show(f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Table : FilterTable {
      void TestBody() override {}
    } t;
    t.SetUp();
    grid::TCustomDBGridEx* g = t.grid;
    auto* other = new ui::TEdit(t.form);
    other->SetParent(t.form);
    other->SetBounds(0, 210, 100, 24);
    g->SetTabOrder(0);
    g->STFilter()->SetVisible(true);
    t.h.Show(t.form);
    g->SetFocus();
    g->StartFilterEditing(0);
    t.h.ProcessEvents();
    ASSERT_TRUE(t.grid->FilterEdit() && t.grid->FilterEdit()->Focused());
    t.grid->FilterEdit()->SetText(u"=Jones");
    c.leaveAndReturn(t.h, t.form, g, other);
    t.h.ProcessEvents();
    EXPECT_TRUE(g->FilterEditMode());
    EXPECT_TRUE(t.grid->FilterEdit()->Focused());
    auto* focused = dynamic_cast<ui::TWinControl*>(ui::FindControl(QApplication::focusWidget()));
    ASSERT_NE(focused, nullptr);
    t.h.Key(focused, ui::VK_RETURN);
    t.h.ProcessEvents();
    EXPECT_EQ(t.applied, 1);
    EXPECT_EQ(t.Filter(0)->ExpressionStr(), u"=Jones");
    EXPECT_TRUE(g->FilterEditMode());
    EXPECT_FALSE(g->InplaceEditor() && g->InplaceEditor()->Visible()) << "Enter opened the cell editor";
    t.TearDown();
  }
}

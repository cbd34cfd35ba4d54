// The cell editor of a lookup column: its drop-down data grid opening on
// the edited key, following typed text, choosing by keys and mouse, handing
// the choice to the grid, keeping a resized size, and a picture of it open.
#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/lookup/popup_data_grid_ex.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/grid_data_link_ex.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/core/grid_on_form.h"
#include "tests/grid/core/lookup_field.h"

namespace {

using namespace grid;
using rtl::Variant;

const char16_t* const kFruits[] = {u"Apple", u"Banana", u"Cherry", u"Damson", u"Elder"};

// A list of five fruits (ID 1..5) and an order table whose ITEM takes a
// fruit's ID, shown through the lookup field FRUIT.
// A second grid showing the fruits, as another window of the program would.
struct FruitView {
  FruitView(ui::TForm* Form, db::TDataSet& Fruits) : grid(new TDBGridEx(Form)) {
    source.SetDataSet(&Fruits);
    grid->SetParent(Form);
    grid->SetBounds(0, 210, 300, 80);
    grid->SetDataSource(&source);
  }
  ~FruitView() {
    grid->SetDataSource(nullptr);
    delete grid;
  }
  db::TDataSource source{nullptr};
  TDBGridEx* grid;
};

struct LookupCellEditor : gridtest::ShownGrid {
  ext::TExtMemoryData fruits{nullptr};
  ext::TExtMemoryData orders{nullptr};
  db::TDataSource src{nullptr};

  void Prepare() override {
    fruits.FieldDefs().Add(u"ID", db::ftInteger);
    fruits.FieldDefs().Add(u"NAME", db::ftString, 20);
    fruits.Open();
    for (int i = 0; i < 5; ++i) {
      fruits.Append();
      fruits.Fields(0)->SetAsInteger(i + 1);
      fruits.Fields(1)->SetAsString(kFruits[i]);
      fruits.Post();
    }
    fruits.First();
    orders.FieldDefs().Add(u"ITEM", db::ftInteger);
    for (db::TFieldDef* d : orders.FieldDefList()) d->CreateField(&orders);
    gridtest::AddLookupField(orders, u"FRUIT", 20, fruits, u"ITEM", u"ID", u"NAME");
    orders.Open();
    orders.Append();
    orders.FieldByName(u"ITEM")->SetAsInteger(2);
    orders.Post();
    src.SetDataSet(&orders);
    for (const char16_t* name : {u"ITEM", u"FRUIT"}) {
      TColumnEx* c = grid->Columns()->Add();
      c->SetFieldName(name);
      c->SetWidth(name == std::u16string(u"ITEM") ? 40 : 90);
    }
    grid->SetDataSource(&src);
  }
  void TearDown() override {
    if (grid->InplaceEditor()) grid->SetEditorMode(false);
    orders.Cancel();
    ShownGrid::TearDown();
  }
  TColumnEx* FruitColumn() { return grid->Columns()->ColumnAt(1); }
  // What a hostile handler does: frees the grid, or clears its columns.
  void TakeGridAway(bool FreeGrid) {
    if (FreeGrid) {
      delete grid;
      grid = nullptr;
    } else {
      grid->Columns()->Clear();
    }
  }
  TDBGridInplaceEdit* Edit() {
    grid->SetFocus();
    h.ProcessEvents();
    grid->SetCol(grid->DataColToGridCol(1));
    grid->SetEditorMode(true);
    h.ProcessEvents();
    auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
    EXPECT_NE(editor, nullptr);
    return editor;
  }
  TDBGridInplaceEdit* EditWithListOpen() {
    TDBGridInplaceEdit* e = Edit();
    h.Key(e, ui::VK_DOWN, {ui::ssAlt});
    h.ProcessEvents();
    EXPECT_TRUE(e->ListVisible());
    return e;
  }
  static int KeyOf(const TDBLookupGridEx* List) {
    return List->KeyValue().IsNull() ? -1 : List->KeyValue().AsInteger();
  }
  static int KeyOf(const Variant& V) { return V.IsNull() ? -1 : V.AsInteger(); }
  // The middle of the list's row that shows the list window's record Index.
  static ui::TPoint ListRow(TPopupDataGridEx* List, int Index) {
    const int row = List->TopDataOffset() + Index;
    const TRect r = List->CellRangeRect(0, row, 0, row);
    return {r.Left + 5, (r.Top + r.Bottom) / 2};
  }
};

TEST_F(LookupCellEditor, AltDownOpensTheColumnsListOnTheEditedKey) {
  TDBGridInplaceEdit* e = Edit();
  ASSERT_EQ(e->EditStyle(), esDataList);
  EXPECT_EQ(e->Text(), u"Banana");
  TPopupDataGridEx* list = e->DataList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(static_cast<TCustomDBGridEx*>(list), FruitColumn()->DataList());
  EXPECT_EQ(e->ActiveList(), list);
  EXPECT_FALSE(list->Visible());

  h.Key(e, ui::VK_DOWN, {ui::ssAlt});
  h.ProcessEvents();
  ASSERT_TRUE(e->ListVisible());
  EXPECT_TRUE(list->Visible());
  EXPECT_TRUE(list->HandleAllocated() && list->Widget()->isVisible());
  EXPECT_TRUE(e->EditButtonControls()[0].EditButtonControl->AlwaysDown());
  EXPECT_TRUE(list->ListActive());
  EXPECT_EQ(list->ListField(), u"NAME");
  EXPECT_EQ(KeyOf(list), 2);
  EXPECT_EQ(list->SelectedItem(), u"Banana");
  // Five records under seven drop-down rows: the list is as high as the records.
  EXPECT_EQ(list->RowCount(), 5);
  EXPECT_GE(list->Width(), e->Width());
  // The editor keeps the focus; the list never takes it.
  EXPECT_TRUE(e->Focused());

  // Keys move the choice in the list and show it in the text.
  h.Key(e, ui::VK_DOWN);
  h.Key(e, ui::VK_DOWN);
  EXPECT_EQ(KeyOf(list), 4);
  EXPECT_EQ(e->Text(), u"Damson");
  // Esc closes without taking it: the text and the grid's key stay as they were.
  h.Key(e, ui::VK_ESCAPE);
  EXPECT_FALSE(e->ListVisible());
  EXPECT_FALSE(list->Visible());
  EXPECT_EQ(e->Text(), u"Banana");
  EXPECT_EQ(list->ListSource(), nullptr);
  EXPECT_FALSE(grid->DataLink()->IsModified());
  EXPECT_TRUE(grid->EditorMode());
}

TEST_F(LookupCellEditor, AcceptedChoiceGoesToTheGridAsKeyAndText) {
  TDBGridInplaceEdit* e = EditWithListOpen();
  h.Key(e, ui::VK_DOWN);
  h.Key(e, ui::VK_UP, {ui::ssAlt});
  EXPECT_FALSE(e->ListVisible());
  EXPECT_EQ(e->Text(), u"Cherry");
  EXPECT_EQ(e->SelLength(), 6);
  EXPECT_EQ(KeyOf(grid->EditKeyValue()), 3);
  EXPECT_EQ(grid->EditText(), u"Cherry");
  EXPECT_EQ(orders.State(), db::dsEdit);
  EXPECT_TRUE(grid->DataLink()->IsModified());

  // A click on a row chooses it and closes the list accepting.
  h.Key(e, ui::VK_DOWN, {ui::ssAlt});
  h.ProcessEvents();
  TPopupDataGridEx* list = e->DataList();
  ASSERT_TRUE(list->Visible());
  EXPECT_EQ(KeyOf(list), 3);
  h.MouseMove(list, ListRow(list, 4));  // the choice follows the mouse
  EXPECT_EQ(KeyOf(list), 5);
  h.Click(list, ListRow(list, 0));
  EXPECT_FALSE(e->ListVisible());
  EXPECT_FALSE(list->Visible());
  EXPECT_EQ(e->Text(), u"Apple");
  EXPECT_EQ(KeyOf(grid->EditKeyValue()), 1);
  EXPECT_EQ(grid->EditText(), u"Apple");

  // Posting the record writes the chosen key into the key field.
  orders.Post();
  EXPECT_EQ(orders.FieldByName(u"ITEM")->AsInteger(), 1);
  EXPECT_EQ(orders.FieldByName(u"FRUIT")->AsString(), u"Apple");
}

TEST_F(LookupCellEditor, TypedLetterCompletesAndTheOpenListFollows) {
  TDBGridInplaceEdit* e = EditWithListOpen();
  e->SelectAll();
  h.Type(e, u"e");
  EXPECT_EQ(e->Text(), u"Elder");
  EXPECT_EQ(e->SelStart(), 1);
  EXPECT_EQ(e->SelLength(), 4);
  EXPECT_EQ(KeyOf(grid->EditKeyValue()), 5);
  EXPECT_EQ(KeyOf(e->DataList()), 5);
  // Delete with everything selected empties the key; the list follows.
  e->SelectAll();
  h.Key(e, ui::VK_DELETE);
  EXPECT_EQ(e->Text(), u"");
  EXPECT_TRUE(grid->EditKeyValue().IsNull());
  EXPECT_TRUE(e->DataList()->KeyValue().IsNull());
}

TEST_F(LookupCellEditor, ListResizedByItsGripOpensAgainAtThatSize) {
  FruitColumn()->SetDropDownSizing(true);
  FruitColumn()->SetDropDownRows(3);
  TDBGridInplaceEdit* e = EditWithListOpen();
  TPopupDataGridEx* list = e->DataList();
  EXPECT_EQ(list->RowCount(), 3);
  EXPECT_TRUE(list->SizeGrip()->Visible());
  EXPECT_FALSE(list->SizeGripResized());
  // What dragging the grip does to the list.
  list->SetBounds(list->Left(), list->Top(), e->Width() + 40, list->Height() + 2 * list->GetDataRowHeight());
  ASSERT_TRUE(list->SizeGripResized());
  const int rows = list->RowCount();
  const int width = list->Width();
  EXPECT_EQ(rows, 5);
  h.Key(e, ui::VK_ESCAPE);
  EXPECT_EQ(FruitColumn()->DropDownRows(), static_cast<unsigned>(rows));
  EXPECT_EQ(FruitColumn()->DropDownWidth(), width);

  h.Key(e, ui::VK_DOWN, {ui::ssAlt});
  EXPECT_EQ(list->RowCount(), rows);
  EXPECT_EQ(list->Width(), width);
  h.Key(e, ui::VK_ESCAPE);
}

TEST_F(LookupCellEditor, PictureOfTheOpenList) {
  TDBGridInplaceEdit* e = EditWithListOpen();
  TPopupDataGridEx* list = e->DataList();
  h.Key(e, ui::VK_DOWN);
  list->Invalidate();
  h.ProcessEvents();
  const std::string path =
      h.SaveScreenshot(std::vector<ui::TWinControl*>{form, list}, "cell_editor_lookup_list");
  EXPECT_FALSE(path.empty());

  // The list hangs under the cell, left edges together.
  const QPoint editorAt = e->Widget()->mapToGlobal(QPoint(0, 0));
  const QPoint listAt = list->Widget()->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(listAt.x(), editorAt.x());
  EXPECT_EQ(listAt.y(), editorAt.y() + e->Height());

  // The chosen row (Cherry) is highlighted, the others are not.
  const QImage img = list->Widget()->grab().toImage();
  const std::uint32_t bgr = ui::ColorToRGB(ui::clHighlight);
  const QRgb highlight = qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  auto rowColour = [&](int Index) {
    const ui::TPoint p = ListRow(list, Index);
    const int row = list->TopDataOffset() + Index;
    const TRect r = list->CellRangeRect(0, row, 0, row);
    return img.pixel(r.Right - 3, p.Y);
  };
  ASSERT_TRUE(list->KeyRowVisible());
  const int chosen = list->Row() - list->TopDataOffset();
  EXPECT_EQ(rowColour(chosen), highlight);
  for (int i = 0; i < list->RowCount(); ++i)
    if (i != chosen) {
      EXPECT_NE(rowColour(i), highlight) << i;
    }
  EXPECT_EQ(e->Text(), u"Cherry");
}

TEST_F(LookupCellEditor, SearchShortCutInTheEditorStartsTheGridsSearch) {
  TDBGridInplaceEdit* e = Edit();
  h.Key(e, 'F', {ui::ssCtrl});
  EXPECT_FALSE(grid->InplaceSearching());
  grid->SetOptionsEx(grid->OptionsEx() + dghIncSearch);
  e = Edit();
  h.Key(e, 'F', {ui::ssCtrl});
  EXPECT_TRUE(grid->InplaceSearching());
  EXPECT_EQ(grid->InplaceSearchTimeOut(), -1);
  EXPECT_FALSE(grid->EditorMode());
  grid->StopInplaceSearch();
}

// Without a way to take a text that is not in the list, Backspace in a
// lookup cell moves the caret back and deletes nothing.
TEST_F(LookupCellEditor, BackspaceWithoutNotInListOnlyMovesTheCaret) {
  TDBGridInplaceEdit* e = Edit();
  ASSERT_EQ(e->Text(), u"Banana");
  e->SetSelStart(6);
  e->SetSelLength(0);
  h.Key(e, ui::VK_BACK);
  EXPECT_EQ(e->Text(), u"Banana");
  EXPECT_EQ(e->SelStart(), 5);
  EXPECT_EQ(KeyOf(grid->EditKeyValue()), 2);
}

// A key in a lookup cell starts the edit first: the dataset's AfterEdit
// handler that frees the grid, or clears its columns, ends the key, and the
// editor and the column it was for are not touched afterwards (run under
// ASan); a freed grid wrote nothing into the record.
struct LookupKeyHostile : LookupCellEditor, ::testing::WithParamInterface<std::tuple<int, bool>> {
  void TearDown() override {
    orders.AfterEdit = nullptr;
    if (!grid) grid = new TDBGridEx(form);
    LookupCellEditor::TearDown();
  }
};

TEST_P(LookupKeyHostile, AfterEditMayTakeTheGridOrTheColumnsAway) {
  enum { kDeleteAll, kDeletePart, kBackspace, kTyped, kCommitted };
  const auto [how, freeGrid] = GetParam();
  if (how == kDeletePart || how == kBackspace)
    FruitColumn()->OnNotInList = [](ui::TObject*, const String&, bool&) {};
  TDBGridInplaceEdit* e = Edit();
  ASSERT_EQ(e->Text(), u"Banana");
  if (how == kDeletePart) {
    e->SetSelStart(1);
    e->SetSelLength(2);
  } else if (how == kBackspace || how == kCommitted) {
    e->SetSelStart(3);
    e->SetSelLength(0);
  } else {
    e->SelectAll();
  }
  int runs = 0;
  orders.AfterEdit = [&, freeGrid = freeGrid](db::TDataSet*) {
    if (runs++ == 0) TakeGridAway(freeGrid);
  };
  if (how == kTyped)
    h.Type(e, u"C");
  else if (how == kCommitted)
    h.Enter(e, uitest::Harness::Entry::kCommitted, u"C");
  else
    h.Key(e, how == kBackspace ? ui::VK_BACK : ui::VK_DELETE);
  h.ProcessEvents();
  EXPECT_EQ(runs, 1);
  if (freeGrid) {
    EXPECT_EQ(orders.FieldByName(u"ITEM")->AsInteger(), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(DeleteBackspaceTypedCommitted, LookupKeyHostile,
                         ::testing::Combine(::testing::Range(0, 5), ::testing::Bool()));

// The open list's handlers (the column's drop-down look and drawing, the
// lookup table's scroll) that free the grid or clear its columns, while the
// list opens or the user steps or clicks in it: what was under way ends, the
// record keeps its key.
struct LookupListHostile : LookupCellEditor, ::testing::WithParamInterface<std::tuple<int, int, bool>> {
  void TearDown() override {
    fruits.AfterScroll = nullptr;
    if (!grid) grid = new TDBGridEx(form);
    LookupCellEditor::TearDown();
  }
};

TEST_P(LookupListHostile, AHandlerTakingTheListAwayEndsWhatWasUnderWay) {
  enum { kOpen, kDown, kEnd, kClick, kTyped };
  enum { kScroll, kCellLook, kCellDrawing };
  const auto [how, handler, freeGrid] = GetParam();
  if (handler != kScroll && how == kOpen) GTEST_SKIP() << "the list paints later";
  int runs = 0;
  auto hostile = [this, &runs, freeGrid = freeGrid] {
    if (runs++ == 0) TakeGridAway(freeGrid);
  };
  TPopupDataGridEx* list = nullptr;
  TDBGridInplaceEdit* e = Edit();
  if (how == kOpen) {
    fruits.AfterScroll = [hostile](db::TDataSet*) { hostile(); };
    h.Key(e, ui::VK_DOWN, {ui::ssAlt});
  } else {
    h.Key(e, ui::VK_DOWN, {ui::ssAlt});
    h.ProcessEvents();
    ASSERT_TRUE(e->ListVisible());
    list = e->DataList();
    if (handler == kScroll) fruits.AfterScroll = [hostile](db::TDataSet*) { hostile(); };
    if (handler == kCellLook)
      FruitColumn()->SetOnDropDownBoxGetCellParams(
          [hostile](ui::TObject*, TColumnEx*, ui::TFont*, ui::TColor&, TGridDrawState) { hostile(); });
    if (handler == kCellDrawing)
      FruitColumn()->SetOnDropDownBoxDrawColumnCell(
          [hostile](ui::TObject*, const TRect&, int, TColumnEx*, TGridDrawState) { hostile(); });
    const ui::TLifeMark alive = list->LifeMark();
    if (how == kDown) h.Key(list, ui::VK_DOWN);
    if (how == kEnd) h.Key(list, ui::VK_END);
    if (how == kClick) {
      h.MouseDown(list, ListRow(list, 3));
      if (*alive) h.MouseUp(list, ListRow(list, 3));
    }
    if (how == kTyped) {
      e->SelectAll();
      h.Type(e, u"C");
    }
  }
  h.ProcessEvents();
  fruits.AfterScroll = nullptr;
  EXPECT_EQ(runs, 1);
  if (freeGrid) {
    EXPECT_EQ(orders.FieldByName(u"ITEM")->AsInteger(), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(OpenDownEndClickTyped, LookupListHostile,
                         ::testing::Combine(::testing::Range(0, 5), ::testing::Range(0, 3),
                                            ::testing::Bool()));

// Opening and typing into a lookup cell reads the lookup table where its
// cursor stands: a second grid on that table stays on its record, with or
// without a special row that shows for keys not in the list.
TEST_F(LookupCellEditor, OpeningAndTypingLeaveTheLookupTablesCursor) {
  const FruitView other(form, fruits);
  for (bool specRow : {false, true}) {
    SCOPED_TRACE(specRow ? "special row" : "plain");
    FruitColumn()->DropDownSpecRow()->SetVisible(specRow);
    FruitColumn()->DropDownSpecRow()->SetShowIfNotInKeyList(specRow);
    FruitColumn()->DropDownSpecRow()->SetValue(Variant(0));
    fruits.First();
    TDBGridInplaceEdit* e = Edit();
    EXPECT_EQ(e->Text(), u"Banana");
    EXPECT_EQ(fruits.FieldByName(u"ID")->AsInteger(), 1);
    e->SelectAll();
    h.Type(e, u"d");
    EXPECT_EQ(e->Text(), u"Damson");
    EXPECT_EQ(KeyOf(grid->EditKeyValue()), 4);
    EXPECT_EQ(fruits.FieldByName(u"ID")->AsInteger(), 1);
    h.Key(e, ui::VK_ESCAPE);
    grid->SetEditorMode(false);
    orders.Cancel();
  }
}

// A name the not-in-list handler adds to the fruits is posted with its key,
// and neither posting nor stepping the value moves a second grid that shows
// the fruits.
TEST_F(LookupCellEditor, PostingAndSteppingLeaveTheLookupTablesCursor) {
  const FruitView other(form, fruits);
  FruitColumn()->OnNotInList = [&](ui::TObject*, const String& Text, bool& Recheck) {
    const db::TBookmark here = fruits.GetBookmark();
    fruits.AppendRecord({Variant(6), Variant(Text)});
    fruits.GotoBookmark(here);
    Recheck = true;
  };
  fruits.First();
  fruits.Next();
  TDBGridInplaceEdit* e = Edit();
  e->SelectAll();
  h.Type(e, u"Fig");
  EXPECT_EQ(e->Text(), u"Fig");
  h.Key(e, ui::VK_RETURN);
  h.ProcessEvents();
  if (orders.State() != db::dsBrowse) orders.Post();
  EXPECT_EQ(orders.FieldByName(u"ITEM")->AsInteger(), 6);
  EXPECT_EQ(orders.FieldByName(u"FRUIT")->AsString(), u"Fig");
  EXPECT_EQ(fruits.FieldByName(u"ID")->AsInteger(), 2);

  grid->SetEditorMode(false);
  FruitColumn()->StepCellValue(1);  // Fig is the last: wraps to Apple
  EXPECT_EQ(orders.FieldByName(u"ITEM")->AsInteger(), 1);
  FruitColumn()->StepCellValue(-1);
  EXPECT_EQ(orders.FieldByName(u"ITEM")->AsInteger(), 6);
  FruitColumn()->StepCellValue(-1);
  EXPECT_EQ(orders.FieldByName(u"ITEM")->AsInteger(), 5);
  EXPECT_EQ(orders.FieldByName(u"FRUIT")->AsString(), u"Elder");
  EXPECT_EQ(fruits.FieldByName(u"ID")->AsInteger(), 2);
  orders.Cancel();
}

// A drop-down width stored far beyond a screen opens a list a screen can
// hold, without the sizes overflowing, and the list still chooses.
TEST_F(LookupCellEditor, AStoredDropDownWidthBeyondAScreenOpensAListThatFits) {
  FruitColumn()->SetDropDownWidth(std::numeric_limits<int>::max());
  TDBGridInplaceEdit* e = EditWithListOpen();
  TPopupDataGridEx* list = e->DataList();
  EXPECT_LE(list->Width(), TCustomDBGridEx::kMaxColExtent);
  EXPECT_GE(list->Width(), e->Width());
  h.Key(e, ui::VK_DOWN);
  h.Key(e, ui::VK_RETURN);
  EXPECT_EQ(KeyOf(grid->EditKeyValue()), 3);
  EXPECT_EQ(e->Text(), u"Cherry");
}

// A tree kept in one table: PARENT_NAME looks PARENT up in the same table by ID.
struct OwnTableLookup : gridtest::ShownGrid {
  ext::TExtMemoryData nodes{nullptr};
  db::TDataSource src{nullptr};

  void Prepare() override {
    nodes.FieldDefs().Add(u"ID", db::ftInteger);
    nodes.FieldDefs().Add(u"NAME", db::ftString, 20);
    nodes.FieldDefs().Add(u"PARENT", db::ftInteger);
    for (db::TFieldDef* d : nodes.FieldDefList()) d->CreateField(&nodes);
    gridtest::AddLookupField(nodes, u"PARENT_NAME", 20, nodes, u"PARENT", u"ID", u"NAME");
    nodes.Open();
    const char16_t* names[] = {u"root", u"alpha", u"beta"};
    for (int i = 1; i <= 3; ++i) {
      nodes.Append();
      nodes.FieldByName(u"ID")->SetAsInteger(i);
      nodes.FieldByName(u"NAME")->SetAsString(names[i - 1]);
      if (i > 1) nodes.FieldByName(u"PARENT")->SetAsInteger(i - 1);
      nodes.Post();
    }
    src.SetDataSet(&nodes);
    for (const char16_t* name : {u"ID", u"NAME", u"PARENT_NAME"}) {
      TColumnEx* c = grid->Columns()->Add();
      c->SetFieldName(name);
      c->SetWidth(80);
    }
    grid->SetDataSource(&src);
  }
  void TearDown() override {
    if (grid->InplaceEditor()) grid->SetEditorMode(false);
    nodes.Cancel();
    ShownGrid::TearDown();
  }
  int CurrentId() { return nodes.FieldByName(u"ID")->AsInteger(); }
  static int KeyOf(const Variant& V) { return V.IsNull() ? -1 : V.AsInteger(); }
  int ParentOf(int Id) {
    Variant v = nodes.Lookup(u"ID", Variant(Id), u"PARENT");
    return v.IsNull() ? -1 : v.AsInteger();
  }
  TDBGridInplaceEdit* OpenWithF2(int DataCol) {
    grid->SetFocus();
    h.ProcessEvents();
    grid->SetCol(grid->DataColToGridCol(DataCol));
    h.Key(grid, ui::VK_F2);
    h.ProcessEvents();
    return dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
  }
};

TEST_F(OwnTableLookup, OpeningAndTypingKeepTheGridOnItsRecord) {
  ASSERT_EQ(CurrentId(), 3);
  TDBGridInplaceEdit* e = OpenWithF2(2);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->EditStyle(), esDataList);
  EXPECT_EQ(e->Text(), u"alpha");
  EXPECT_EQ(CurrentId(), 3);

  // A letter completes from the same table without moving to the record found.
  e->SelectAll();
  h.Type(e, u"r");
  EXPECT_EQ(e->Text(), u"root");
  EXPECT_EQ(KeyOf(grid->EditKeyValue()), 1);
  EXPECT_EQ(CurrentId(), 3);
  h.Type(e, u"o");
  EXPECT_EQ(e->Text(), u"root");
  EXPECT_EQ(e->SelStart(), 2);
  EXPECT_EQ(CurrentId(), 3);

  // Posted, the key lands in the edited record and nowhere else.
  h.Key(e, ui::VK_RETURN);
  h.ProcessEvents();
  if (nodes.State() != db::dsBrowse) nodes.Post();
  EXPECT_EQ(CurrentId(), 3);
  EXPECT_EQ(ParentOf(3), 1);
  EXPECT_EQ(ParentOf(2), 1);
  EXPECT_EQ(ParentOf(1), -1);
  EXPECT_EQ(nodes.FieldByName(u"PARENT_NAME")->AsString(), u"root");

  // Text typed into NAME afterwards belongs to the same record.
  e = OpenWithF2(1);
  ASSERT_NE(e, nullptr);
  e->SelectAll();
  h.Type(e, u"gamma");
  h.Key(e, ui::VK_RETURN);
  h.ProcessEvents();
  if (nodes.State() != db::dsBrowse) nodes.Post();
  EXPECT_EQ(rtl::VarToStr(nodes.Lookup(u"ID", Variant(3), u"NAME")), u"gamma");
  EXPECT_EQ(rtl::VarToStr(nodes.Lookup(u"ID", Variant(2), u"NAME")), u"alpha");
}

// The key of a name a handler has just added to the list is found without
// moving the list: a careful handler puts the list back where it stood, and
// posting the chosen name must leave it there.
TEST_F(OwnTableLookup, PostingANameAddedByTheNotInListHandlerKeepsTheRecord) {
  TColumnEx* parentName = grid->Columns()->ColumnAt(2);
  int calls = 0;
  parentName->OnNotInList = [&](ui::TObject*, const String& Text, bool& Recheck) {
    ++calls;
    const db::TBookmark here = nodes.GetBookmark();
    nodes.Append();
    nodes.FieldByName(u"ID")->SetAsInteger(4);
    nodes.FieldByName(u"NAME")->SetAsString(Text);
    nodes.Post();
    nodes.GotoBookmark(here);
    Recheck = true;
  };
  ASSERT_EQ(CurrentId(), 3);
  TDBGridInplaceEdit* e = OpenWithF2(2);
  ASSERT_NE(e, nullptr);
  e->SelectAll();
  h.Type(e, u"zeta");
  EXPECT_EQ(e->Text(), u"zeta");
  h.Key(e, ui::VK_RETURN);
  h.ProcessEvents();
  if (nodes.State() != db::dsBrowse) nodes.Post();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(CurrentId(), 3);
  EXPECT_EQ(ParentOf(3), 4);
  EXPECT_EQ(ParentOf(4), -1);
  EXPECT_EQ(ParentOf(2), 1);
}

// Stepping the parent (a double click with DblClickNextVal) writes the next
// node of the table into the edited record and leaves the grid on it.
TEST_F(OwnTableLookup, SteppingTheParentKeepsTheRecord) {
  TColumnEx* parentName = grid->Columns()->ColumnAt(2);
  ASSERT_EQ(CurrentId(), 3);
  // alpha (2) -> beta (3) -> wraps to root (1) -> back to beta (3).
  struct Step {
    double by;
    int parent;
    const char16_t* text;
  } steps[] = {{1, 3, u"beta"}, {1, 1, u"root"}, {-1, 3, u"beta"}};
  for (const Step& s : steps) {
    parentName->StepCellValue(s.by);
    EXPECT_EQ(CurrentId(), 3) << s.parent;
    EXPECT_EQ(KeyOf(nodes.FieldByName(u"PARENT")->Value()), s.parent);
    EXPECT_EQ(nodes.FieldByName(u"PARENT_NAME")->AsString(), s.text);
  }
  nodes.Post();
  EXPECT_EQ(CurrentId(), 3);
  EXPECT_EQ(ParentOf(3), 3);
  EXPECT_EQ(ParentOf(2), 1);
  EXPECT_EQ(ParentOf(1), -1);
}

// Stepping the lookup to the next parent reads the same table where the
// grid's record stays: the step lands in record 3 and nowhere else.
TEST_F(OwnTableLookup, SteppingTheLookupKeepsTheGridOnItsRecord) {
  ASSERT_EQ(CurrentId(), 3);
  TColumnEx* parent = grid->Columns()->ColumnAt(2);
  parent->SetDblClickNextVal(true);
  TDBGridInplaceEdit* e = OpenWithF2(2);
  ASSERT_NE(e, nullptr);
  h.DblClick(e);
  h.ProcessEvents();
  EXPECT_EQ(CurrentId(), 3);
  EXPECT_EQ(e->Text(), u"beta");
  h.Key(e, ui::VK_RETURN);
  h.ProcessEvents();
  if (grid->InplaceEditor()) grid->SetEditorMode(false);
  EXPECT_EQ(CurrentId(), 3);
  if (nodes.State() != db::dsBrowse) nodes.Post();
  EXPECT_EQ(CurrentId(), 3);
  EXPECT_EQ(ParentOf(3), 3);
  EXPECT_EQ(ParentOf(2), 1);
  EXPECT_EQ(ParentOf(1), -1);
  EXPECT_EQ(nodes.FieldByName(u"PARENT_NAME")->AsString(), u"beta");

  parent->StepCellValue(-1);
  if (nodes.State() != db::dsBrowse) nodes.Post();
  EXPECT_EQ(ParentOf(3), 2);
  EXPECT_EQ(CurrentId(), 3);
}

// The drop-down walks the table it lists: on the grid's own table it stays
// shut, so neither opening it nor leaving it moves the grid or writes a
// parent into another record.
TEST_F(OwnTableLookup, DropDownKeepsTheGridOnItsRecordAndWritesNoOtherRecord) {
  ASSERT_EQ(CurrentId(), 3);
  TDBGridInplaceEdit* e = OpenWithF2(2);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->EditStyle(), esDataList);
  const std::uint16_t closers[] = {ui::VK_ESCAPE, ui::VK_RETURN};
  for (std::uint16_t closer : closers) {
    h.Key(e, ui::VK_DOWN, {ui::ssAlt});
    h.ProcessEvents();
    EXPECT_EQ(CurrentId(), 3) << closer;
    h.Key(e, ui::VK_UP, {ui::ssAlt});
    h.Key(e, closer);
    h.ProcessEvents();
    EXPECT_EQ(CurrentId(), 3) << closer;
    e = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
    if (!e) e = OpenWithF2(2);
    ASSERT_NE(e, nullptr);
  }
  // The button does what Alt+Down does.
  e->EditButtonPressed(true);
  h.ProcessEvents();
  EXPECT_EQ(CurrentId(), 3);
  if (grid->InplaceEditor()) grid->SetEditorMode(false);
  if (nodes.State() != db::dsBrowse) nodes.Post();
  EXPECT_EQ(CurrentId(), 3);
  EXPECT_EQ(ParentOf(3), 2);
  EXPECT_EQ(ParentOf(2), 1);
  EXPECT_EQ(ParentOf(1), -1);

  // Typing still chooses, into the grid's record.
  e = OpenWithF2(2);
  ASSERT_NE(e, nullptr);
  e->SelectAll();
  h.Type(e, u"r");
  h.Key(e, ui::VK_RETURN);
  h.ProcessEvents();
  if (nodes.State() != db::dsBrowse) nodes.Post();
  EXPECT_EQ(CurrentId(), 3);
  EXPECT_EQ(ParentOf(3), 1);
  EXPECT_EQ(ParentOf(2), 1);
}

}  // namespace

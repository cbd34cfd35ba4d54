// Grid columns: assigned values and stored tests, cell values, titles and
// sort marking, and default columns following the dataset's fields.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <typeinfo>
#include <utility>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_def_values_ex.h"
#include "grid/core/columns/column_footer_ex.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/filters/st_column_filter_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "tests/grid/core/grid_on_form.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/grid_data_link_ex.h"
#include "platform/classes/typinfo.h"
#include "platform/ui/paint/bitmap.h"
#include "platform/ui/widgets/forms.h"
#include "tests/platform/ui/harness.h"

namespace {

using namespace grid;
using ext::TExtMemoryData;

struct ColumnsFixture : gridtest::GridOnForm {
  TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};

  // Fields A (integer), B (string), C (integer, hidden), one record.
  void OpenData() {
    ds.FieldDefs().Add(u"A", db::ftInteger);
    ds.FieldDefs().Add(u"B", db::ftString, 10);
    ds.FieldDefs().Add(u"C", db::ftInteger);
    ds.Open();
    ds.FieldByName(u"C")->SetVisible(false);
    ds.Append();
    ds.FieldByName(u"A")->SetAsInteger(5);
    ds.FieldByName(u"B")->SetAsString(u"x");
    ds.Post();
    src.SetDataSet(&ds);
    grid->SetDataSource(&src);
  }
  TDBGridColumnsEx* Cols() { return grid->Columns(); }
  std::vector<String> FieldNames() {
    std::vector<String> names;
    for (int i = 0; i < Cols()->Count(); ++i) names.push_back(Cols()->ColumnAt(i)->FieldName());
    return names;
  }
  bool Stored(TColumnEx* C, const char* Prop) { return ui::IsStoredProp(C, *ui::GetPropInfo(C, Prop)); }
};

// --- assigned values and stored tests ------------------------------------------------

using PropertiesTest = ColumnsFixture;

TEST_F(PropertiesTest, FreshColumnFollowsItsGridAndStoresNothing) {
  TColumnEx* c = Cols()->Add();
  EXPECT_TRUE(c->AssignedValues().Empty());
  EXPECT_EQ(c->Color(), grid->Color());
  EXPECT_EQ(c->Layout(), ui::tlTop);
  grid->ColumnDefValues()->SetLayout(ui::tlCenter);
  grid->ColumnDefValues()->SetEndEllipsis(true);
  EXPECT_EQ(c->Layout(), ui::tlCenter);
  EXPECT_TRUE(c->EndEllipsis());
  for (const char* prop : {"Alignment", "Color", "ImeMode", "ImeName", "ReadOnly", "Width", "EndEllipsis",
                           "Layout", "ToolTips", "WordWrap", "TextEditing", "Font", "Checkboxes", "BiDiMode"})
    EXPECT_FALSE(Stored(c, prop)) << prop;
}

TEST_F(PropertiesTest, SettersMarkAndStoreOnlyWhatDiffersFromTheGrid) {
  struct Case {
    const char* name;
    std::function<void(TColumnEx*)> set;
    TColumnExValue bit;
    bool marked, stored;
  };
  const Case cases[] = {
      {"Color equal to the grid's", [&](TColumnEx* c) { c->SetColor(grid->Color()); }, cvColor, true, false},
      {"Color of its own", [](TColumnEx* c) { c->SetColor(ui::clRed); }, cvColor, true, true},
      {"ImeMode equal to the grid's", [&](TColumnEx* c) { c->SetImeMode(grid->ImeMode()); }, cvImeMode, false,
       false},
      {"ImeMode of its own", [](TColumnEx* c) { c->SetImeMode(ui::imClose); }, cvImeMode, true, true},
      {"ToolTips like the defaults", [](TColumnEx* c) { c->SetToolTips(false); }, cvToolTips, true, false},
      {"Layout of its own", [](TColumnEx* c) { c->SetLayout(ui::tlBottom); }, cvLayout, true, true},
      {"Width -1", [](TColumnEx* c) { c->SetWidth(-1); }, cvWidth, false, false},
      {"Width 77", [](TColumnEx* c) { c->SetWidth(77); }, cvWidth, true, true},
      {"Checkboxes written false", [](TColumnEx* c) { c->SetCheckboxes(false); }, cvCheckboxes, true, true},
  };
  const std::map<TColumnExValue, const char*> props{{cvColor, "Color"},       {cvImeMode, "ImeMode"},
                                                    {cvToolTips, "ToolTips"}, {cvLayout, "Layout"},
                                                    {cvWidth, "Width"},       {cvCheckboxes, "Checkboxes"}};
  for (const Case& k : cases) {
    TColumnEx* c = Cols()->Add();
    k.set(c);
    EXPECT_EQ(c->AssignedValues().Contains(k.bit), k.marked) << k.name;
    EXPECT_EQ(Stored(c, props.at(k.bit)), k.stored) << k.name;
  }
}

TEST_F(PropertiesTest, WidthLimitsAndName) {
  OpenData();
  TColumnEx* c = Cols()->Add();
  c->SetMaxWidth(50);
  c->SetWidth(80);
  EXPECT_EQ(c->Width(), 50);
  c->SetMinWidth(60);
  EXPECT_EQ(c->Width(), 60);
  Cols()->Add();
  TColumnEx* third = Cols()->Add();
  third->SetFieldName(u"B");
  EXPECT_EQ(third->Name(), u"Column_2_B");
  EXPECT_EQ(Cols()->FindColumnByName(u"Column_2_B"), third);
  EXPECT_EQ(Cols()->FindColumnByName(u"column_2_b"), nullptr);
}

TEST_F(PropertiesTest, AssignCopiesGridDefaultsAsAssignedValues) {
  grid->ColumnDefValues()->SetEndEllipsis(true);
  TColumnEx* source = Cols()->Add();
  source->SetColor(ui::clRed);
  source->Title()->SetCaption(u"Cap");
  TColumnEx* copy = Cols()->Add();
  copy->Assign(source);
  EXPECT_TRUE(copy->AssignedValues().Contains(cvEndEllipsis));
  EXPECT_TRUE(copy->EndEllipsis());
  EXPECT_EQ(copy->Color(), ui::clRed);
  EXPECT_EQ(copy->Title()->Caption(), u"Cap");
  EXPECT_FALSE(copy->AssignedValues().Contains(cvWidth));
}

TEST_F(PropertiesTest, FontFollowsTheGridUntilWrittenAndRestoreDefaultsForgets) {
  TColumnEx* c = Cols()->Add();
  grid->Font()->SetSize(14);
  EXPECT_EQ(c->Font()->Size(), 14);
  EXPECT_FALSE(c->AssignedValues().Contains(cvFont));
  c->Font()->SetSize(9);
  EXPECT_TRUE(c->AssignedValues().Contains(cvFont));
  EXPECT_TRUE(Stored(c, "Font"));
  c->RestoreDefaults();
  EXPECT_TRUE(c->AssignedValues().Empty());
  EXPECT_EQ(c->Font()->Size(), 14);
}

TEST_F(PropertiesTest, DefaultWidthsFollowAFontChangeInItsOwnLayout) {
  OpenData();
  auto expected = [&](db::TField* F) {
    ui::TCanvas* canvas = grid->Canvas();
    canvas->SetFont(grid->Font());
    return canvas->TextWidth(u"0") * F->DisplayWidth() + 4;
  };
  const int before = grid->ColWidths(1);
  ASSERT_EQ(before, expected(ds.FieldByName(u"A")));
  grid->Font()->SetSize(grid->Font()->Size() * 2);
  // No column font was read in between: the widths come from the layout the
  // font change runs.
  EXPECT_EQ(grid->ColWidths(1), expected(ds.FieldByName(u"A")));
  EXPECT_EQ(grid->ColWidths(2), expected(ds.FieldByName(u"B")));
  EXPECT_GT(grid->ColWidths(1), before + before / 2);
}

TEST_F(PropertiesTest, DefaultColumnWritesThroughToItsFieldWhileTheLinkIsActive) {
  OpenData();
  TColumnEx* a = Cols()->ColumnAt(0);
  ASSERT_FALSE(a->Stored());
  a->Title()->SetCaption(u"Amount");
  EXPECT_EQ(ds.FieldByName(u"A")->DisplayLabel(), u"Amount");
  EXPECT_FALSE(a->AssignedValues().Contains(cvTitleCaption));
  a->SetReadOnly(true);
  EXPECT_TRUE(ds.FieldByName(u"A")->ReadOnly());
  EXPECT_FALSE(a->AssignedValues().Contains(cvReadOnly));
}

// Limits read from a damaged layout leave the column no wider than a grid
// paints and no narrower than nothing.
TEST_F(PropertiesTest, WidthLimitsBeyondTheScreenKeepTheColumnPaintable) {
  OpenData();
  TColumnEx* c = Cols()->Add();
  c->SetFieldName(u"A");
  c->SetMinWidth(std::numeric_limits<int>::max());
  EXPECT_EQ(c->Width(), TCustomDBGridEx::kMaxColExtent);
  c->SetWidth(100);
  EXPECT_EQ(c->Width(), TCustomDBGridEx::kMaxColExtent);
  c->SetMinWidth(-50);
  c->SetWidth(-20);
  EXPECT_EQ(c->Width(), 0);
}

// New pictures in a column's image list are painted at once; a column that
// lets go of a list it shares leaves the other column safe when it is freed.
TEST_F(PropertiesTest, AnImageListsChangesRepaintAndItsEndReachesEveryColumn) {
  struct CountingGrid : TDBGridEx {
    using TDBGridEx::TDBGridEx;
    int repaints = 0;
    void Invalidate() override {
      ++repaints;
      TDBGridEx::Invalidate();
    }
  };
  auto* g = new CountingGrid(form);
  g->SetParent(form);
  auto* shared = new ui::TImageList(nullptr);
  ui::TImageList other(nullptr);
  TColumnEx* a = g->Columns()->Add();
  TColumnEx* b = g->Columns()->Add();
  a->SetImageList(shared);
  b->SetImageList(shared);
  ui::TBitmap picture;
  picture.SetSize(16, 16);
  g->repaints = 0;
  shared->AddMasked(&picture, ui::clFuchsia);
  EXPECT_GT(g->repaints, 0);

  a->SetImageList(&other);
  g->repaints = 0;
  shared->AddMasked(&picture, ui::clFuchsia);
  EXPECT_GT(g->repaints, 0) << "b still shows the list";
  delete shared;
  EXPECT_EQ(b->ImageList(), nullptr);
  EXPECT_EQ(a->ImageList(), &other);
  delete g;
}

// Default columns show the visible fields in the dataset's order, also
// after the fields were reordered while open; configured columns keep theirs.
TEST_F(PropertiesTest, DefaultColumnsFollowAReorderOfTheFields) {
  OpenData();
  ASSERT_EQ(FieldNames(), (std::vector<String>{u"A", u"B"}));
  ds.FieldByName(u"B")->SetIndex(0);
  EXPECT_EQ(FieldNames(), (std::vector<String>{u"B", u"A"}));
  EXPECT_EQ(grid->Columns()->ColumnAt(0)->Field(), ds.FieldByName(u"B"));

  Cols()->Clear();
  Cols()->Add()->SetFieldName(u"A");
  Cols()->Add()->SetFieldName(u"B");
  ASSERT_EQ(Cols()->State(), csCustomized);
  ds.FieldByName(u"A")->SetIndex(1);
  EXPECT_EQ(FieldNames(), (std::vector<String>{u"A", u"B"}));
  EXPECT_EQ(grid->Columns()->ColumnAt(1)->Field(), ds.FieldByName(u"B"));
}

// --- cell values ---------------------------------------------------------------------------

struct CellFixture : ColumnsFixture {
  TColumnEx* col = nullptr;
  void Bind(db::TFieldType Type, const rtl::Variant& Value) {
    ds.FieldDefs().Add(u"F", Type, Type == db::ftString ? 20 : 0);
    ds.Open();
    ds.Append();
    ds.Fields(0)->SetValue(Value);
    ds.Post();
    src.SetDataSet(&ds);
    grid->SetDataSource(&src);
    col = Cols()->Add();
    col->SetFieldName(u"F");
  }
  void SetList(ui::TStrings* L, std::initializer_list<const char16_t*> Items) {
    L->Clear();
    for (auto* s : Items) L->Add(s);
  }
};

using CellValuesTest = CellFixture;

TEST_F(CellValuesTest, KeyListWithAlternativesGivesCheckedUncheckedAndGrayed) {
  Bind(db::ftString, rtl::Variant(String(u"yes")));
  SetList(col->KeyList(), {u"Y;yes", u"N"});
  col->SetCheckboxes(true);
  struct {
    const char16_t* text;
    TCheckBoxState state;
  } table[] = {{u"Y", cbChecked}, {u"YES", cbChecked}, {u"n", cbUnchecked}, {u"maybe", cbGrayed}};
  for (auto& row : table) {
    ds.Edit();
    ds.Fields(0)->SetAsString(row.text);
    EXPECT_EQ(col->CheckboxState(), row.state) << String(row.text).size();
    ds.Cancel();
  }
  ds.Edit();
  col->SetCheckboxState(cbUnchecked);
  EXPECT_EQ(ds.Fields(0)->AsString(), u"N");
  col->SetCheckboxState(cbChecked);
  EXPECT_EQ(ds.Fields(0)->AsString(), u"Y");
  col->SetCheckboxState(cbGrayed);
  EXPECT_TRUE(ds.Fields(0)->IsNull());
  ds.Cancel();
}

TEST_F(CellValuesTest, KeyAndPickListsChooseTheCaption) {
  Bind(db::ftString, rtl::Variant(String(u"b")));
  SetList(col->KeyList(), {u"a", u"b"});
  SetList(col->PickList(), {u"Alpha", u"Beta"});
  EXPECT_EQ(col->GetColumnType(), ctKeyPickList);
  EXPECT_EQ(col->DisplayText(), u"Beta");
  ds.Edit();
  ds.Fields(0)->SetAsString(u"z");
  EXPECT_EQ(col->DisplayText(), u"");
  col->SetNotInKeyListIndex(0);
  EXPECT_EQ(col->DisplayText(), u"Alpha");
  ds.Cancel();
}

// A number picks the image of the field's own 32-bit value: a float rounds
// as the field does, and one that picks no image falls to NotInKeyListIndex.
TEST_F(CellValuesTest, ANumberPicksTheImageOfItsRoundedValue) {
  Bind(db::ftFloat, rtl::Variant(0.0));
  col->SetNotInKeyListIndex(7);
  struct {
    double value;
    int image;
  } table[] = {{2.7, 3}, {2.2, 2}, {-0.6, 7}, {-0.4, 0}, {-2.6, -3}, {4e9, 7}, {-4e9, 7}};
  for (auto& row : table) {
    ds.Edit();
    ds.Fields(0)->SetAsFloat(row.value);
    EXPECT_EQ(col->GetImageIndex(), row.image) << row.value;
    ds.Cancel();
  }
}

TEST_F(CellValuesTest, StepsANullIntegerToZeroAndAddsNegativeSteps) {
  Bind(db::ftInteger, rtl::Variant::Null());
  col->StepCellValue(1);
  EXPECT_EQ(ds.Fields(0)->AsInteger(), 0);
  ds.Fields(0)->SetAsInteger(5);
  col->StepCellValue(-2);
  EXPECT_EQ(ds.Fields(0)->AsInteger(), 3);
  // A read-only column does not step.
  col->SetReadOnly(true);
  col->StepCellValue(1);
  EXPECT_EQ(ds.Fields(0)->AsInteger(), 3);
}

// A step past the field's range leaves the value as it was, without an
// error; a step that is no number, read from a damaged layout, is not taken.
TEST_F(CellValuesTest, StepsPastTheRangeOrByNoNumberLeaveTheValue) {
  struct Case {
    db::TFieldType type;
    double value, step, expected;
  };
  const Case cases[] = {
      {db::ftSmallint, 32767, 1, 32767},
      {db::ftSmallint, -32768, -1, -32768},
      {db::ftInteger, std::numeric_limits<std::int32_t>::max(), 1, std::numeric_limits<std::int32_t>::max()},
      {db::ftInteger, 7, 1e300, 7},
  };
  for (const Case& c : cases) {
    ds.Close();
    ds.FieldDefs().Clear();
    Cols()->Clear();
    Bind(c.type, rtl::Variant(c.value));
    EXPECT_NO_THROW(col->StepCellValue(c.step)) << c.type;
    EXPECT_EQ(ds.Fields(0)->AsFloat(), c.expected) << c.type;
    ds.Cancel();
  }
  ds.Close();
  ds.FieldDefs().Clear();
  Cols()->Clear();
  Bind(db::ftFloat, rtl::Variant(1.5));
  col->SetIncrement(std::numeric_limits<double>::quiet_NaN());
  col->StepCellValue(col->Increment());
  EXPECT_EQ(ds.Fields(0)->AsFloat(), 2.5);
  ds.Cancel();
}

// A column's handlers may clear the grid's columns, freeing the column
// that called them: the call ends there, writing and editing nothing (the
// freed column is not read again; run under AddressSanitizer).
TEST_F(CellValuesTest, HandlersThatFreeTheColumnEndTheCall) {
  Bind(db::ftInteger, rtl::Variant(std::int32_t{5}));
  const std::function<void()> calls[] = {
      [&] { col->UpdateDataValue(u"7", rtl::Variant(std::int32_t{7}), false); },
      [&] { EXPECT_FALSE(col->CanModify(true)); },
      [&] { col->StepCellValue(1); },
  };
  int i = 0;
  for (const auto& call : calls) {
    SCOPED_TRACE(i++);
    Cols()->Clear();
    col = Cols()->Add();
    col->SetFieldName(u"F");
    auto clear = [this] { Cols()->Clear(); };
    col->OnUpdateData = [clear](ui::TObject*, String&, rtl::Variant&, bool&, bool&) { clear(); };
    col->OnGetCellParams = [clear](ui::TObject*, bool, TColCellParamsEx&) { clear(); };
    if (i == 1) ds.Edit();
    call();
    EXPECT_EQ(ds.Fields(0)->AsInteger(), 5);
    EXPECT_EQ(ds.State(), i == 1 ? db::dsEdit : db::dsBrowse);
    ds.Cancel();
  }
}

TEST_F(CellValuesTest, PickListWrapsForwardWithoutOnUpdateData) {
  Bind(db::ftString, rtl::Variant(String(u"c")));
  SetList(col->PickList(), {u"a", u"b", u"c"});
  int updates = 0;
  col->OnUpdateData = [&](ui::TObject*, String&, rtl::Variant&, bool&, bool&) { ++updates; };
  col->StepCellValue(1);
  EXPECT_EQ(ds.Fields(0)->AsString(), u"a");
  EXPECT_EQ(updates, 0);
  col->StepCellValue(1);
  EXPECT_EQ(ds.Fields(0)->AsString(), u"b");
  EXPECT_EQ(updates, 1);
}

TEST_F(CellValuesTest, DisplayFormatOnAStringFieldShowsNothing) {
  Bind(db::ftString, rtl::Variant(String(u"text")));
  EXPECT_EQ(col->DisplayText(), u"text");
  col->SetDisplayFormat(u"0.00");
  EXPECT_EQ(col->DisplayText(), u"");
}

TEST_F(CellValuesTest, GridReadOnlyAndAllowedOperationsForbidEditing) {
  Bind(db::ftInteger, rtl::Variant(std::int32_t{1}));
  EXPECT_TRUE(col->CanModify(false));
  grid->SetAllowedOperations(grid->AllowedOperations() - alopUpdateEx);
  EXPECT_FALSE(col->CanModify(false));
  grid->SetAllowedOperations(grid->AllowedOperations() + alopUpdateEx);
  col->OnGetCellParams = [](ui::TObject*, bool, TColCellParamsEx& P) { P.SetReadOnly(true); };
  EXPECT_FALSE(col->CanModify(false));
}

// --- titles ----------------------------------------------------------------------------------

using TitleTest = ColumnsFixture;

TEST_F(TitleTest, SortMarkingSingleAndMulti) {
  TColumnEx* a = Cols()->Add();
  TColumnEx* b = Cols()->Add();
  TColumnEx* c = Cols()->Add();
  a->Title()->SetSortMarker(smDownEx);
  b->Title()->SetSortMarker(smUpEx);
  EXPECT_EQ(a->Title()->SortMarker(), smNoneEx);
  EXPECT_EQ(grid->SortMarkedColumns(), std::vector<TColumnEx*>{b});
  EXPECT_EQ(b->Title()->SortIndex(), 1);
  b->Title()->SetSortMarker(smNoneEx);

  grid->SetOptionsEx(grid->OptionsEx() + dghMultiSortMarking);
  for (TColumnEx* x : {a, b, c}) x->Title()->SetSortMarker(smDownEx);
  EXPECT_EQ(c->Title()->SortIndex(), 3);
  a->Title()->SetSortMarker(smNoneEx);
  EXPECT_EQ(b->Title()->SortIndex(), 1);
  EXPECT_EQ(c->Title()->SortIndex(), 2);
  c->Title()->SetSortIndex(1);
  EXPECT_EQ(b->Title()->SortIndex(), 2);
  EXPECT_EQ(c->Title()->SortIndex(), 1);
  EXPECT_EQ(grid->SortMarkedColumns(), (std::vector<TColumnEx*>{c, b}));
  c->Title()->SetSortIndex(5);
  EXPECT_EQ(c->Title()->SortIndex(), 1);
}

// A sort position read from a damaged layout at the largest integer: the
// next column marked still gets a position after it, not a wrapped one.
TEST_F(TitleTest, MarkingAfterTheLargestStoredSortIndexStaysPositive) {
  TColumnEx* a = Cols()->Add();
  TColumnEx* b = Cols()->Add();
  Cols()->BeginUpdate();
  a->Title()->SetSortIndex(std::numeric_limits<int>::max());
  a->Title()->SetSortMarker(smDownEx);
  Cols()->EndUpdate();
  grid->SetOptionsEx(grid->OptionsEx() + dghMultiSortMarking);
  b->Title()->SetSortMarker(smDownEx);
  EXPECT_EQ(b->Title()->SortIndex(), std::numeric_limits<int>::max());
}

TEST_F(TitleTest, SortMarkingWidthShrinksInANarrowColumn) {
  grid->SetOptionsEx(grid->OptionsEx() + dghMultiSortMarking);
  TColumnEx* a = Cols()->Add();
  TColumnEx* b = Cols()->Add();
  a->SetWidth(20);
  a->Title()->SetSortMarker(smDownEx);
  b->Title()->SetSortMarker(smDownEx);
  ui::TCanvas* canvas = grid->Canvas();
  canvas->SetFont(SortMarkerFont);
  int n = canvas->TextWidth(u"1");
  int w = 16 + n;
  if (w > 16) w -= 14;
  if (w > 16) w = w - n - 2;
  EXPECT_EQ(a->Title()->GetSortMarkingWidth(), w);
  a->SetWidth(200);
  EXPECT_EQ(a->Title()->GetSortMarkingWidth(), 16 + n);
}

TEST_F(TitleTest, CaptionComesFromTheFieldAndReturnsAfterRestore) {
  OpenData();
  Cols()->SetState(csCustomized);
  TColumnEx* a = Cols()->ColumnAt(0);
  ds.FieldByName(u"A")->SetDisplayLabel(u"Label");
  EXPECT_EQ(a->Title()->Caption(), u"Label");
  a->Title()->SetCaption(u"Own");
  EXPECT_EQ(a->Title()->Caption(), u"Own");
  EXPECT_TRUE(a->Title()->IsCaptionStored());
  a->RestoreDefaults();
  EXPECT_EQ(a->Title()->Caption(), u"Label");
}

TEST_F(TitleTest, TitleDefaultsFollowTheGrid) {
  TColumnEx* a = Cols()->Add();
  EXPECT_EQ(a->Title()->Color(), grid->FixedColor());
  EXPECT_EQ(a->Title()->Alignment(), ui::taLeftJustify);
  grid->SetUseMultiTitle(true);
  EXPECT_EQ(a->Title()->Alignment(), ui::taCenter);
  grid->ColumnDefValues()->Title()->SetColor(ui::clRed);
  EXPECT_EQ(a->Title()->Color(), ui::clRed);
  EXPECT_FALSE(a->Title()->IsColorStored());
}

// --- the collection and default columns ----------------------------------------------------

using CollectionTest = ColumnsFixture;

TEST_F(CollectionTest, DefaultColumnsFollowVisibleFieldsAndTheirOrder) {
  OpenData();
  EXPECT_EQ(FieldNames(), (std::vector<String>{u"A", u"B"}));
  EXPECT_EQ(Cols()->State(), csDefault);
  EXPECT_EQ(grid->ColCount(), 3);
  EXPECT_FALSE(ui::IsStoredProp(grid, *ui::GetPropInfo(grid, "Columns")));
  TColumnEx* a = Cols()->ColumnAt(0);
  a->SetWidth(123);
  ds.FieldByName(u"B")->SetVisible(false);
  EXPECT_EQ(FieldNames(), (std::vector<String>{u"A"}));
  EXPECT_EQ(Cols()->ColumnAt(0), a);
  EXPECT_EQ(a->Width(), 123);
  ds.FieldByName(u"B")->SetVisible(true);
  ds.FieldByName(u"B")->SetIndex(0);
  grid->RelayoutGrid();
  EXPECT_EQ(FieldNames(), (std::vector<String>{u"B", u"A"}));
  EXPECT_EQ(Cols()->ColumnAt(1), a);
}

// A default column given another field, or none, by code: the default
// columns are laid out again from the fields once the write is done, which
// may free that very column; the write itself finishes on a live column.
TEST_F(CollectionTest, ADefaultColumnGivenAnotherFieldOrNoneFollowsTheFields) {
  OpenData();
  h.Show(form);
  Cols()->ColumnAt(0)->SetFieldName(u"");
  EXPECT_EQ(Cols()->State(), csDefault);
  EXPECT_EQ(FieldNames(), (std::vector<String>{u"A", u"B"}));
  EXPECT_EQ(grid->ColCount(), 3);
  // The grid is laid out for exactly the columns it then holds.
  Cols()->ColumnAt(1)->SetFieldName(u"A");
  EXPECT_EQ(grid->ColCount(), Cols()->Count() + 1);
  Cols()->ColumnAt(0)->SetField(ds.FieldByName(u"B"));
  EXPECT_EQ(grid->ColCount(), Cols()->Count() + 1);
}

TEST_F(CollectionTest, ClosedDatasetLeavesOneEmptyColumn) {
  OpenData();
  ds.Close();
  ASSERT_EQ(Cols()->Count(), 1);
  EXPECT_EQ(Cols()->ColumnAt(0)->FieldName(), u"");
  EXPECT_EQ(grid->ColCount(), 2);
}

TEST_F(CollectionTest, CustomizedStateListsEveryFieldAndDefaultClears) {
  OpenData();
  Cols()->SetState(csCustomized);
  EXPECT_EQ(FieldNames(), (std::vector<String>{u"A", u"B", u"C"}));
  EXPECT_TRUE(ui::IsStoredProp(grid, *ui::GetPropInfo(grid, "Columns")));
  EXPECT_EQ(grid->DataLink()->FieldCount(), 3);
  Cols()->SetState(csDefault);
  EXPECT_EQ(FieldNames(), (std::vector<String>{u"A", u"B"}));
}

// A copy that fails part way leaves the columns it got this far, and the grid
// laid out for exactly those: no cell stands for a column that is gone.
TEST_F(CollectionTest, AFailedCopyOfColumnsLeavesTheGridLaidOutForWhatItHolds) {
  OpenData();
  Cols()->SetState(csCustomized);
  ASSERT_EQ(grid->ColCount(), 4);
  ui::TCollection foreign([](ui::TCollection* c) { return new ui::TCollectionItem(c); });
  foreign.Add();
  foreign.Add();
  EXPECT_THROW(Cols()->Assign(&foreign), rtl::EConvertError);
  ASSERT_EQ(Cols()->Count(), 1);
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_FALSE(grid->Widget()->grab().isNull());
  // The grid's locks are all given back: the next change lays it out.
  Cols()->AddAllColumns(true);
  EXPECT_EQ(FieldNames(), (std::vector<String>{u"A", u"B", u"C"}));
  EXPECT_EQ(grid->ColCount(), 4);
}

TEST_F(CollectionTest, TabStopsAndNavigation) {
  OpenData();
  Cols()->SetState(csCustomized);
  Cols()->ColumnAt(1)->SetReadOnly(true);
  TColumnEx* a = Cols()->ColumnAt(0);
  TColumnEx* c = Cols()->ColumnAt(2);
  EXPECT_EQ(Cols()->GetNextTabColumn(a, true), c);
  EXPECT_EQ(Cols()->GetNextTabColumn(c, true), c);
  EXPECT_EQ(Cols()->GetFirstTabColumn(), a);
  EXPECT_EQ(Cols()->GetLastTabColumn(), c);
}

TEST_F(CollectionTest, AutoFitRescaleWithZeroWidthsLeavesInitWidth) {
  OpenData();
  Cols()->SetState(csCustomized);
  grid->SetAutoFitColWidths(true);
  TColumnEx* a = Cols()->ColumnAt(0);
  a->SetInitWidth(0);
  a->SetWidth(40);
  EXPECT_EQ(a->InitWidth(), 0);
  // Held, so that the grid's own width update does not lay the zero width out again.
  grid->LockLayout();
  grid->SetColWidths(grid->DataColToGridCol(0), 0);
  a->SetInitWidth(30);
  a->SetWidth(50);
  EXPECT_EQ(a->InitWidth(), 30);
  grid->UnlockLayout();
}

// --- columns made directly and columns of derived classes ------------------------------------

// A derived column that makes its own title and filter settings.
struct OwnTitle : TColumnTitleEx {
  using TColumnTitleEx::TColumnTitleEx;
};
struct OwnFilter : TSTColumnFilterEx {
  using TSTColumnFilterEx::TSTColumnFilterEx;
};
struct OwnColumn : TColumnEx {
  using TColumnEx::TColumnEx;
  TColumnTitleEx* CreateTitle() override { return new OwnTitle(this); }
  TSTColumnFilterEx* CreateSTFilter() override { return new OwnFilter(this); }
};

TEST_F(CollectionTest, AColumnMadeWithItsCollectionJoinsItWholeAndIsLaidOut) {
  OpenData();
  Cols()->SetState(csCustomized);
  const int before = Cols()->Count(), cols = grid->ColCount();
  auto* c = new TColumnEx(Cols());
  EXPECT_EQ(Cols()->Count(), before + 1);
  EXPECT_EQ(c->Index(), before);
  EXPECT_EQ(c->Grid(), grid);
  // The grid laid it out as it does a column the collection adds.
  EXPECT_EQ(grid->ColCount(), cols + 1);
  c->SetFieldName(u"B");
  EXPECT_EQ(c->Title()->Caption(), u"B");
  h.Show(form);
  grid->Repaint();
  h.ProcessEvents();
  delete c;
  EXPECT_EQ(Cols()->Count(), before);
  EXPECT_EQ(grid->ColCount(), cols);
}

TEST_F(CollectionTest, ADerivedColumnsCreateHooksTakeEffectHoweverItIsMade) {
  OpenData();
  Cols()->SetState(csCustomized);
  const std::pair<const char*, std::function<TColumnEx*()>> ways[] = {
      {"made alone, then given the collection",
       [&] {
         auto* c = new OwnColumn(nullptr);
         c->SetCollection(Cols());
         return c;
       }},
      {"made with its collection", [&] { return new OwnColumn(Cols()); }},
  };
  for (const auto& [name, make] : ways) {
    SCOPED_TRACE(name);
    TColumnEx* c = make();
    c->SetFieldName(u"A");
    EXPECT_NE(dynamic_cast<OwnTitle*>(c->Title()), nullptr);
    EXPECT_NE(dynamic_cast<OwnFilter*>(c->STFilter()), nullptr);
    EXPECT_EQ(c->Title()->Caption(), u"A");
    // Hooks left alone keep the base class's parts.
    EXPECT_EQ(typeid(*c->Footer()), typeid(TColumnFooterEx));
    EXPECT_EQ(c->Collection(), Cols());
    delete c;
  }
  // A collection made for the derived class, as a derived grid makes its own.
  TDBGridColumnsEx own(grid, [](ui::TCollection* C) { return new OwnColumn(C); });
  TColumnEx* added = own.Add();
  EXPECT_NE(dynamic_cast<OwnTitle*>(added->Title()), nullptr);
  EXPECT_NE(dynamic_cast<OwnFilter*>(added->STFilter()), nullptr);
}

}  // namespace

namespace {

// Only the collection's row-panel layout writes a column's placement: what
// the column hands out reads it and cannot change it.
template <class C>
concept PlacementWritable = requires(C& c) {
  c.RowPlacement().Left = 1;
};

}  // namespace

TEST(ColumnPlacement, ThePublicPlacementIsReadOnly) {
  EXPECT_FALSE(PlacementWritable<grid::TColumnEx>);
  EXPECT_FALSE(PlacementWritable<const grid::TColumnEx>);
}

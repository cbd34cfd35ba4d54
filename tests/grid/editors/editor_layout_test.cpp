// Layouts of the data-aware editors: each editor streams under its own
// class with its own settings, an unbound editor keeps its content through
// a layout, and a layout read into a bound editor leaves the record alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "components/extended/data/ext_memory_data.h"
#include "grid/editors/db_combo_box_ex.h"
#include "grid/editors/db_date_time_edit_ex.h"
#include "grid/editors/db_number_edit_ex.h"
#include "platform/classes/component_stream.h"
#include "platform/data/data_source.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/format_settings.h"
#include "platform/runtime/streams.h"
#include "platform/ui/core/actions.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/core/keys.h"
#include "tests/platform/ui/harness.h"

using namespace db;
using rtl::Variant;
using ui::String;

namespace {

rtl::TDateTime LayoutDate(int Y, int M, int D, int H = 0, int N = 0, int S = 0) {
  return rtl::EncodeDateTime(Y, M, D, H, N, S, 0);
}

struct EditorLayout : ::testing::Test {
  uitest::Harness h;
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  ui::TForm* form = nullptr;
  rtl::TFormatSettings saved = rtl::FormatSettings();

  void SetUp() override {
    rtl::FormatSettings() = rtl::TFormatSettings::Invariant();
    ds.FieldDefs().Add(u"N", ftFloat);
    ds.FieldDefs().Add(u"D", ftDateTime);
    ds.FieldDefs().Add(u"S", ftString, 20);
    ds.Open();
    for (double n : {3.0, 7.0}) {
      ds.Append();
      ds.FieldByName(u"N")->SetAsFloat(n);
      ds.FieldByName(u"D")->SetAsDateTime(LayoutDate(2020, 5, 6, 8, 15, 30));
      ds.FieldByName(u"S")->SetAsString(u"rec");
      ds.Post();
    }
    src.SetDataSet(&ds);
    form = h.MakeForm<ui::TForm>();
  }
  void TearDown() override { rtl::FormatSettings() = saved; }

  // An editor on the form. (The layouts read into these come from unowned
  // editors: a stored name renames the editor it is read into.)
  template <class T>
  T* Make(const char16_t* Name) {
    auto* e = new T(form);
    e->SetName(Name);
    e->SetParent(form);
    return e;
  }
  static std::string Layout(ui::TComponent* C) {
    rtl::TMemoryStream s;
    ui::WriteComponentToStream(s, C);
    return s.ToBytes();
  }
  static void Read(const std::string& Bytes, ui::TComponent* Into) {
    rtl::TMemoryStream s;
    s.Write(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
    s.SetPosition(0);
    ui::ReadComponentFromStream(s, Into);
  }
  static bool Has(const std::string& Bytes, const char* What) {
    return Bytes.find(What) != std::string::npos;
  }
};

TEST_F(EditorLayout, NumberLayoutReadIntoABoundEditorLeavesTheRecord) {
  grid::TDBNumberEditEx looseEditor(nullptr);
  auto* loose = &looseEditor;
  loose->SetValue(Variant(1234.5));
  loose->SetFlat(true);
  loose->SetAlwaysShowBorder(true);
  const std::string layout = Layout(loose);
  EXPECT_TRUE(Has(layout, "TDBNumberEditEx"));
  EXPECT_TRUE(Has(layout, "Value"));
  EXPECT_TRUE(Has(layout, "Flat"));
  EXPECT_TRUE(Has(layout, "AlwaysShowBorder"));

  auto* bound = Make<grid::TDBNumberEditEx>(u"Bound");
  bound->SetDataSource(&src);
  bound->SetDataField(u"N");
  ds.Last();
  Read(layout, bound);
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_EQ(ds.FieldByName(u"N")->AsFloat(), 7.0);
  EXPECT_EQ(bound->Value().AsDouble(), 7.0);
  EXPECT_TRUE(bound->Flat());
  EXPECT_TRUE(bound->AlwaysShowBorder());
  EXPECT_EQ(bound->DataField(), u"N");

  // A bound editor's own layout carries neither its text nor its value,
  // nor a read-only state that is only the window's while browsing.
  const std::string boundLayout = Layout(bound);
  EXPECT_FALSE(Has(boundLayout, "Value"));
  EXPECT_FALSE(Has(boundLayout, "Text"));
  EXPECT_FALSE(Has(boundLayout, "ReadOnly"));
  EXPECT_TRUE(Has(boundLayout, "DataField"));

  grid::TDBNumberEditEx copy(nullptr);
  Read(layout, &copy);
  EXPECT_EQ(copy.Value().AsDouble(), 1234.5);

  // Settings that follow the field travel only once they were set here.
  grid::TDBNumberEditEx plain(nullptr);
  for (const char* name : {"currency", "DisplayFormat", "Increment", "MaxValue", "MinValue"})
    EXPECT_FALSE(Has(Layout(&plain), name)) << name;
  plain.SetMaxValue(100);
  plain.SetIncrement(0.5);
  plain.SetCurrency(false);
  const std::string set = Layout(&plain);
  for (const char* name : {"currency", "Increment", "MaxValue"}) EXPECT_TRUE(Has(set, name)) << name;
  grid::TDBNumberEditEx again(nullptr);
  Read(set, &again);
  EXPECT_EQ(again.MaxValue(), 100);
  EXPECT_EQ(again.Increment(), 0.5L);
}

TEST_F(EditorLayout, DateEditorKeepsItsKindFormatAndWholeValue) {
  grid::TDBDateTimeEditEx looseEditor(nullptr);
  auto* loose = &looseEditor;
  loose->SetEditFormat(u"DD.MM.YYYY");
  loose->SetValue(Variant::FromDate(LayoutDate(2021, 7, 9)));
  const std::string layout = Layout(loose);
  EXPECT_TRUE(Has(layout, "TDBDateTimeEditEx"));
  EXPECT_TRUE(Has(layout, "EditFormat"));
  EXPECT_FALSE(Has(layout, "Kind"));

  grid::TDBDateTimeEditEx copy(nullptr);
  Read(layout, &copy);
  EXPECT_EQ(copy.Kind(), grid::dtkCustomEx);
  EXPECT_EQ(copy.EditFormat(), u"DD.MM.YYYY");
  EXPECT_EQ(copy.Value().AsDateTime(), LayoutDate(2021, 7, 9));
  EXPECT_EQ(copy.Text(), u"09.07.2021");

  // A standard kind goes as Kind, without a format.
  grid::TDBDateTimeEditEx timeEditor(nullptr);
  auto* timeEdit = &timeEditor;
  timeEdit->SetKind(grid::dtkTimeEx);
  const std::string timeLayout = Layout(timeEdit);
  EXPECT_TRUE(Has(timeLayout, "Kind"));
  EXPECT_FALSE(Has(timeLayout, "EditFormat"));
  grid::TDBDateTimeEditEx timeCopy(nullptr);
  Read(timeLayout, &timeCopy);
  EXPECT_EQ(timeCopy.Kind(), grid::dtkTimeEx);

  // Read into a bound editor, the unbound value does not reach the record.
  auto* bound = Make<grid::TDBDateTimeEditEx>(u"Bound");
  bound->SetDataSource(&src);
  bound->SetDataField(u"D");
  Read(layout, bound);
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.FieldByName(u"D")->AsDateTime(), LayoutDate(2020, 5, 6, 8, 15, 30));
}

TEST_F(EditorLayout, ComboKeepsItsItemsAndUnboundText) {
  grid::TDBComboBoxEx looseEditor(nullptr);
  auto* loose = &looseEditor;
  const char16_t* items[] = {u"Apple", u"Banana"};
  const char16_t* keys[] = {u"1", u"2"};
  for (int i = 0; i < 2; ++i) {
    loose->Items()->Add(items[i]);
    loose->KeyItems()->Add(keys[i]);
  }
  loose->SetText(u"Banana");
  loose->DropDownBox()->SetRows(3);
  loose->SetCharCase(grid::ecUpperCase);
  loose->MRUList()->SetActive(true);
  const std::string layout = Layout(loose);
  EXPECT_TRUE(Has(layout, "TDBComboBoxEx"));

  grid::TDBComboBoxEx copy(nullptr);
  Read(layout, &copy);
  EXPECT_EQ(copy.Items()->Count(), 2);
  EXPECT_EQ(copy.KeyItems()->Count(), 2);
  EXPECT_TRUE(copy.KeyBased());
  EXPECT_EQ(copy.ItemIndex(), 1);
  EXPECT_EQ(copy.Value().AsString(), u"2");
  EXPECT_EQ(copy.DropDownBox()->Rows(), 3);
  EXPECT_EQ(copy.CharCase(), grid::ecUpperCase);
  EXPECT_TRUE(copy.MRUList()->Active());

  auto* bound = Make<grid::TDBComboBoxEx>(u"Bound");
  bound->SetDataSource(&src);
  bound->SetDataField(u"S");
  EXPECT_FALSE(Has(Layout(bound), "Text"));
  grid::TDBComboBoxEx freeText(nullptr);
  freeText.SetText(u"typed");
  Read(Layout(&freeText), bound);
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.FieldByName(u"S")->AsString(), u"rec");
}

// A layout that binds an editor twice while it loads (an inherited layout
// bound it first) leaves it on the last source; only a link whose source is
// fixed keeps the first.
TEST_F(EditorLayout, ASecondSourceWrittenWhileLoadingBindsTheEditor) {
  ext::TExtMemoryData other{nullptr};
  other.FieldDefs().Add(u"S", ftString, 20);
  other.Open();
  other.AppendRecord({Variant(u"other")});
  db::TDataSource otherSrc{nullptr};
  otherSrc.SetDataSet(&other);
  struct Case {
    const char* name;
    std::function<grid::TCustomDBEditEx*()> make;
    bool fixed;
    db::TDataSource* expected;
    const char16_t* shown;
  };
  const Case cases[] = {
      {"plain", [&] { return new grid::TCustomDBEditEx(form); }, false, &otherSrc, u"other"},
      {"combo", [&] { return new grid::TDBComboBoxEx(form); }, false, &otherSrc, u"other"},
      {"plain, source fixed", [&] { return new grid::TCustomDBEditEx(form); }, true, &src, u"rec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->BeginLoading();
    grid::TCustomDBEditEx* e = c.make();
    e->SetParent(form);
    e->SetDataSource(&src);
    e->DataLink()->SetDataSourceFixed(c.fixed);
    e->SetDataSource(&otherSrc);
    e->SetDataField(u"S");
    form->EndLoading();
    h.Show(form);
    EXPECT_EQ(e->DataSource(), c.expected);
    EXPECT_EQ(e->Text(), c.shown);
    e->DataLink()->SetDataSourceFixed(false);
    delete e;
  }
}

TEST_F(EditorLayout, AnExplicitMaskTravelsAsItsOwnProperty) {
  auto* loose = Make<grid::TDBComboBoxEx>(u"Loose");
  EXPECT_FALSE(Has(Layout(loose), "EditMask"));
  loose->SetEditMask(u"000;1;_");
  grid::TDBComboBoxEx copy(nullptr);
  Read(Layout(loose), &copy);
  EXPECT_EQ(copy.EditMask(), u"000;1;_");
  EXPECT_TRUE(copy.IsEditMaskStored());
}

// A written value is kept whole even where the format shows only some of it.
TEST_F(EditorLayout, DateEditorKeepsAWrittenValueWhole) {
  struct Case {
    const char16_t* Format;
    bool Bound;
  };
  const Case cases[] = {{u"DD-MM", false}, {u"HH:NN", false}, {u"DD-MM", true}, {u"HH:NN", true}};
  const rtl::TDateTime written = LayoutDate(2021, 7, 9, 8, 15, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Bound ? "bound " : "unbound ") + rtl::StringToUtf8(c.Format));
    auto* e = Make<grid::TDBDateTimeEditEx>(u"");
    e->SetEditFormat(c.Format);
    if (c.Bound) {
      ds.First();
      ds.Edit();
      ds.FieldByName(u"D")->Clear();
      ds.Post();
      e->SetDataSource(&src);
      e->SetDataField(u"D");
    }
    e->SetValue(Variant::FromDate(written));
    EXPECT_EQ(e->Value().AsDateTime(), written);
    if (c.Bound) {
      ds.Post();
      EXPECT_EQ(ds.FieldByName(u"D")->AsDateTime(), written);
    }
    delete e;
  }
}

}  // namespace

// A button's enabled state, hint, shortcut and visibility travel with the
// layout only where they are its own; values its action gives it come back
// from the action when the layout is read.
TEST_F(EditorLayout, EditButtonStoresOnlyWhatItsActionDoesNotSupply) {
  // The action belongs to the editor, so that the layout names it and a
  // fresh editor with its own action of that name picks it up again.
  auto actionOf = [](ui::TComponent* Owner) {
    auto* act = new ui::TCustomAction(Owner);
    act->SetName(u"PickAction");
    act->SetEnabled(false);
    act->SetHint(u"选择");
    act->SetShortCut(ui::scCtrl | 0x71);
    act->SetVisible(true);
    return act;
  };
  const char* kLinked[] = {"EditButton.Enabled", "EditButton.Hint", "EditButton.ShortCut",
                           "EditButton.Visible"};

  // Without an action what differs from the defaults is stored, and only that.
  auto* own = Make<grid::TDBNumberEditEx>(u"Own");
  for (const char* name : kLinked) EXPECT_FALSE(Has(Layout(own), name)) << name;
  own->EditButton()->SetEnabled(false);
  own->EditButton()->SetHint(u"选择");
  own->EditButton()->SetShortCut(ui::scCtrl | 0x71);
  own->EditButton()->SetVisible(true);
  const std::string ownLayout = Layout(own);
  for (const char* name : kLinked) EXPECT_TRUE(Has(ownLayout, name)) << name;

  auto* linked = Make<grid::TDBNumberEditEx>(u"Linked");
  ui::TCustomAction* act = actionOf(linked);
  linked->EditButton()->SetAction(act);
  ASSERT_FALSE(linked->EditButton()->Enabled());
  ASSERT_TRUE(linked->EditButton()->Visible());
  std::string layout = Layout(linked);
  EXPECT_TRUE(Has(layout, "EditButton.Action"));
  for (const char* name : kLinked) EXPECT_FALSE(Has(layout, name)) << name;

  // A hint of its own is stored; the rest still follows the action.
  linked->EditButton()->SetHint(u"own hint");
  layout = Layout(linked);
  EXPECT_TRUE(Has(layout, "EditButton.Hint"));
  EXPECT_TRUE(Has(layout, "own hint"));
  for (const char* name : {"EditButton.Enabled", "EditButton.ShortCut", "EditButton.Visible"})
    EXPECT_FALSE(Has(layout, name)) << name;

  grid::TDBNumberEditEx copy(nullptr);
  ui::TCustomAction* copyAct = actionOf(&copy);
  Read(layout, &copy);
  EXPECT_EQ(copy.EditButton()->Action(), copyAct);
  EXPECT_FALSE(copy.EditButton()->Enabled());
  EXPECT_EQ(copy.EditButton()->Hint(), u"own hint");
  EXPECT_EQ(copy.EditButton()->ShortCut(), ui::scCtrl | 0x71);
  EXPECT_TRUE(copy.EditButton()->Visible());
}

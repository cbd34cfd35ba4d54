// Bound editors (plain, combo, number, date, check box) whose dataset closes,
// or closes and opens with its fields made anew, while its controls are
// disabled. The fields the editors showed are freed at the close; the
// editors paint, take keys and are enabled again afterwards, and must show
// the new fields (or nothing), never read the freed ones.
#include <gtest/gtest.h>

#include "platform/classes/scoped_change.h"
#include "platform/runtime/datetime.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/editors/bound_editor_kinds.h"
#include "tests/grid/editors/editor_fixture.h"

namespace {
namespace closed_while_disabled {

using editortest::Kind;
using editortest::Name;
using editortest::TypeFor;

enum class Way {
  Close,
  CloseAndOpen,
  // The fields of the new open are other objects with other types.
  CloseAndOpenWithNewFields,
};

const char* Name(Way W) {
  switch (W) {
    case Way::Close:
      return "closed";
    case Way::CloseAndOpen:
      return "closed and opened";
    case Way::CloseAndOpenWithNewFields:
      return "closed and opened with new fields";
  }
  return "";
}

struct DisabledControls : ::testing::Test {
  uitest::Harness h;

  void Run(Kind K, Way W) {
    SCOPED_TRACE(testing::Message() << Name(K) << ", " << Name(W));
    ext::TExtMemoryData ds{nullptr};
    db::TDataSource src{nullptr};
    ds.FieldDefs().Add(u"S", TypeFor(K), TypeFor(K) == db::ftString ? 20 : 0);
    ds.Open();
    ds.Append();
    db::TField* f = ds.FieldByName(u"S");
    switch (K) {
      case Kind::Number:
        f->SetAsFloat(1);
        break;
      case Kind::Date:
        f->SetAsDateTime(rtl::EncodeDate(2020, 1, 2));
        break;
      case Kind::CheckBox:
        f->SetAsBoolean(true);
        break;
      default:
        f->SetAsString(u"one");
    }
    ds.Post();
    src.SetDataSet(&ds);

    auto* form = h.MakeForm<ui::TForm>();
    form->SetBounds(100, 100, 300, 200);
    editortest::BoundEditor made;
    made.Make(K, form, &src, {u"one", u"two"});
    ui::TWinControl* control = made.control;
    grid::TCustomDBEditEx* e = made.edit;
    grid::TDBCheckBoxEx* box = made.box;
    h.Show(form);
    control->SetFocus();
    h.ProcessEvents();
    auto field = [&] { return made.BoundField(); };
    ASSERT_EQ(field(), f);

    {
      ui::TControlsDisabled disabled(&ds);
      ds.Close();
      EXPECT_EQ(field(), nullptr);
      if (W == Way::CloseAndOpenWithNewFields) {
        // The same name, now a string field: a number or date editor that
        // still took it for the old field would read a freed one.
        ds.FieldDefs().Clear();
        ds.FieldDefs().Add(u"S", db::ftString, 20);
        ds.FieldDefs().Add(u"T", db::ftInteger);
      }
      if (W != Way::Close) {
        ds.Open();
        EXPECT_EQ(field(), ds.FieldByName(u"S"));
      }
      // A paint and a key while the controls are still disabled.
      h.PixelAt(control, 5, 5);
      h.Key(control, ui::VK_END);
      h.ProcessEvents();
    }
    h.PixelAt(control, 5, 5);
    h.Type(control, box ? ui::String(u" ") : ui::String(u"2"));
    h.ProcessEvents();
    h.TakeMessageBoxes();

    if (W == Way::Close) {
      EXPECT_EQ(field(), nullptr);
      // The date editor shows its empty mask.
      if (e && K != Kind::Date) {
        EXPECT_EQ(e->Text(), u"");
      }
    } else {
      EXPECT_EQ(field(), ds.FieldByName(u"S"));
      if (ds.State() == db::dsEdit || ds.State() == db::dsInsert) ds.Cancel();
      EXPECT_EQ(ds.State(), db::dsBrowse);
    }
    delete form;
  }
};

TEST_F(DisabledControls, EditorsLetGoOfTheFieldsOfADatasetClosedMeanwhile) {
  for (Kind k : {Kind::Plain, Kind::Combo, Kind::Number, Kind::Date, Kind::CheckBox})
    for (Way w : {Way::Close, Way::CloseAndOpen, Way::CloseAndOpenWithNewFields}) Run(k, w);
}

}  // namespace closed_while_disabled
}  // namespace

// A bound editor whose field's own handlers do harm while the editor works
// with the field: a validate handler that closes the table or frees the
// editor while the editor stores its value, and a text handler that frees
// the editor or moves the dataset while the editor loads its text. The
// handlers capture what they free through, as an application's would, so
// the AddressSanitizer run also sees the editor's code touch nothing freed.
#include <gtest/gtest.h>

#include <exception>

#include "platform/runtime/datetime.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/editors/bound_editor_kinds.h"
#include "tests/grid/editors/editor_fixture.h"

namespace {
namespace field_handlers {

using editortest::Kind;
using editortest::Name;
using rtl::Variant;

// Two records: the editor starts on the first.
struct Scene : editortest::BoundEditor {
  uitest::Harness& h;
  Kind kind;
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  ui::TForm* form = nullptr;
  ui::TEdit* other = nullptr;

  Scene(uitest::Harness& H, Kind K) : h(H), kind(K) {
    const db::TFieldType type = editortest::TypeFor(K);
    ds.FieldDefs().Add(u"S", type, type == db::ftString ? 20 : 0);
    ds.Open();
    for (int i = 1; i <= 2; ++i) {
      ds.Append();
      db::TField* f = ds.FieldByName(u"S");
      if (K == Kind::Number) f->SetAsFloat(i);
      if (K == Kind::Date) f->SetAsDateTime(rtl::EncodeDate(2020, 1, i));
      if (K == Kind::CheckBox) f->SetAsBoolean(i == 1);
      if (K == Kind::Plain || K == Kind::Combo) f->SetAsString(i == 1 ? u"one" : u"two");
      ds.Post();
    }
    ds.First();
    src.SetDataSet(&ds);
    form = h.MakeForm<ui::TForm>();
    form->SetBounds(100, 100, 300, 200);
    Make(K, form, &src, {u"one", u"two", u"three"});
    other = new ui::TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 60, 120, 21);
    h.Show(form);
  }
  ~Scene() {
    if (ds.Active()) ds.FieldByName(u"S")->OnValidate = nullptr;
    if (ds.Active()) ds.FieldByName(u"S")->OnGetText = nullptr;
    delete form;
  }
  db::TField* Field() { return ds.FieldByName(u"S"); }
  // Frees the editor; the scene forgets it.
  void FreeEditor() {
    delete control;
    control = nullptr;
    edit = nullptr;
    box = nullptr;
  }
  // The text the editor shows for the dataset's current record.
  ui::String ShownText() {
    if (kind == Kind::Plain || kind == Kind::Combo) return Field()->AsString();
    return Field()->DisplayText();
  }
};

enum class Harm { ClosesTable, FreesEditor };
enum class Store { Typing, TextWriter, ValueWriter };

const char* Name(Harm H) { return H == Harm::ClosesTable ? "closes the table" : "frees the editor"; }
const char* Name(Store S) {
  switch (S) {
    case Store::Typing:
      return "typed and the focus moved on";
    case Store::TextWriter:
      return "Text writer";
    case Store::ValueWriter:
      return "Value writer";
  }
  return "";
}

struct FieldHandlerHostile : ::testing::Test {
  uitest::Harness h;

  void RunValidate(Kind K, Harm H, Store S) {
    SCOPED_TRACE(testing::Message() << Name(K) << ", validate handler " << Name(H) << ", " << Name(S));
    Scene t(h, K);
    int validations = 0;
    t.Field()->OnValidate = [&t, &validations, H](db::TField*) {
      if (validations++ > 0) return;
      if (H == Harm::ClosesTable)
        t.ds.Close();
      else
        t.FreeEditor();
    };
    const ui::String text = K == Kind::Number ? ui::String(u"7")
                            : K == Kind::Date ? rtl::DateToStr(rtl::EncodeDate(2021, 3, 4))
                                              : ui::String(u"three");
    const Variant value = K == Kind::Number ? Variant(7.0)
                          : K == Kind::Date ? Variant::FromDate(rtl::EncodeDate(2021, 3, 4))
                                            : Variant(u"three");
    try {
      switch (S) {
        case Store::Typing:
          t.control->SetFocus();
          h.ProcessEvents();
          if (t.box) {
            h.Key(t.box, ui::VK_SPACE);
          } else {
            t.edit->SelectAll();
            h.Type(t.edit, K == Kind::Date ? ui::String(u"3") : text);
          }
          t.other->SetFocus();
          break;
        case Store::TextWriter:
          if (t.edit) t.edit->SetText(text);
          if (t.box) t.box->SetChecked(false);
          break;
        case Store::ValueWriter:
          if (t.edit) t.edit->SetValue(value);
          if (t.box) t.box->SetChecked(false);
          break;
      }
      h.ProcessEvents();
    } catch (const std::exception&) {
      // The write that lost its record, reported to the caller.
    }
    h.TakeMessageBoxes();
    EXPECT_EQ(validations, 1);
    if (H == Harm::ClosesTable) {
      EXPECT_FALSE(t.ds.Active());
    } else {
      EXPECT_EQ(t.control, nullptr);
      // The record holds what was stored: the editor is gone, the value
      // it wrote stands.
      if (t.ds.State() == db::dsEdit) t.ds.Post();
      EXPECT_EQ(t.ds.State(), db::dsBrowse);
    }
    // The form works on.
    t.other->SetFocus();
    h.Type(t.other, u"x");
    EXPECT_EQ(t.other->Text(), u"x");
  }

  enum class TextHarm { FreesEditor, MovesDataset };
  enum class Load { Entering, Leaving, RecordMoved, Painting };

  void RunGetText(Kind K, TextHarm H, Load L) {
    SCOPED_TRACE(testing::Message() << Name(K) << ", text handler "
                                    << (H == TextHarm::FreesEditor ? "frees the editor" : "moves the dataset")
                                    << ", load " << static_cast<int>(L));
    Scene t(h, K);
    if (L == Load::Leaving) {
      t.control->SetFocus();
      h.ProcessEvents();
    }
    bool armed = true;
    int harms = 0;
    t.Field()->OnGetText = [&t, &armed, &harms, H](db::TField* F, ui::String& Text, bool Display) {
      Text = Display ? F->AsString() + u"!" : F->AsString();
      if (!armed) return;
      armed = false;
      ++harms;
      if (H == TextHarm::FreesEditor)
        t.FreeEditor();
      else
        t.ds.Next();
    };
    switch (L) {
      case Load::Entering:
        t.control->SetFocus();
        break;
      case Load::Leaving:
        t.other->SetFocus();
        break;
      case Load::RecordMoved:
        // Reloaded where it stands, for the handler to move away from.
        t.ds.Refresh();
        break;
      case Load::Painting:
        h.PixelAt(t.control, 5, 5);
        break;
    }
    h.ProcessEvents();
    h.TakeMessageBoxes();
    if (!harms) return;  // this load reads no text through the handler
    armed = false;
    if (H == TextHarm::FreesEditor) {
      EXPECT_EQ(t.control, nullptr);
      return;
    }
    // The editor shows the record the dataset moved to, not the one it
    // was loading when the handler moved away.
    EXPECT_EQ(t.ds.RecNo(), 2);
    if (t.edit) {
      const ui::String shown = t.edit->Text();
      EXPECT_TRUE(shown == t.Field()->AsString() || shown == t.Field()->AsString() + u"!" ||
                  shown == t.Field()->DisplayText())
          << rtl::StringToUtf8(shown);
    }
    if (t.box) {
      EXPECT_FALSE(t.box->Checked());
    }
  }
};

TEST_F(FieldHandlerHostile, AValidateHandlerClosingTheTableOrFreeingTheEditorWhileItStores) {
  for (Kind k : {Kind::Plain, Kind::Combo, Kind::Number, Kind::Date, Kind::CheckBox})
    for (Harm harm : {Harm::ClosesTable, Harm::FreesEditor})
      for (Store s : {Store::Typing, Store::TextWriter, Store::ValueWriter}) RunValidate(k, harm, s);
}

TEST_F(FieldHandlerHostile, ATextHandlerFreeingTheEditorOrMovingTheDatasetWhileItLoads) {
  using H = TextHarm;
  for (Kind k : {Kind::Plain, Kind::Combo, Kind::CheckBox})
    for (H harm : {H::FreesEditor, H::MovesDataset})
      for (Load l : {Load::Entering, Load::Leaving, Load::RecordMoved, Load::Painting})
        RunGetText(k, harm, l);
}

}  // namespace field_handlers
}  // namespace

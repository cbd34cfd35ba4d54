// A bound editor (the plain one, the combos, the number and date editors)
// whose change handler frees it, on every way its text changes: the user's
// typing on a browsing dataset (with the combo's completion, free-text and
// key-based), stepping by key, wheel and up-down button, pasting (also a text
// the editor refuses), the Text and Value writers, a new mask, case or
// format, and the dataset closing under it. The handler captures what it
// frees through, as an application's would, so the AddressSanitizer run also
// sees a handler read from storage its editor took along.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>

#include "grid/editors/db_combo_box_ex.h"
#include "grid/editors/db_date_time_edit_ex.h"
#include "grid/editors/db_number_edit_ex.h"
#include "platform/runtime/datetime.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/editors/editor_fixture.h"
#include "tests/platform/ui/user_input.h"

namespace {

using grid::TCustomDBEditEx;

enum class EditorKind { Plain, Combo, KeyCombo, Number, Date };
enum class ChangeWay {
  Typing,
  StepUpKey,
  StepDownKey,
  WheelUp,
  WheelDown,
  UpDownUpper,
  UpDownLower,
  Pasting,
  RefusedPaste,
  DeleteKey,
  TextWriter,
  ValueWriter,
  ItemsChanged,
  FormatChanged,
  MaskChanged,
  CaseOrPlacesChanged,
  DatasetCloses,
  FieldUnbound,
  SourceUnbound
};

const char* Name(EditorKind K) {
  switch (K) {
    case EditorKind::Plain:
      return "plain";
    case EditorKind::Combo:
      return "combo";
    case EditorKind::KeyCombo:
      return "key-based combo";
    case EditorKind::Number:
      return "number";
    case EditorKind::Date:
      return "date";
  }
  return "";
}
const char* Name(ChangeWay W) {
  switch (W) {
    case ChangeWay::Typing:
      return "typing";
    case ChangeWay::StepUpKey:
      return "Up key";
    case ChangeWay::StepDownKey:
      return "Down key";
    case ChangeWay::WheelUp:
      return "wheel up";
    case ChangeWay::WheelDown:
      return "wheel down";
    case ChangeWay::UpDownUpper:
      return "up-down button, upper half";
    case ChangeWay::UpDownLower:
      return "up-down button, lower half";
    case ChangeWay::Pasting:
      return "pasting";
    case ChangeWay::RefusedPaste:
      return "pasting a text it refuses";
    case ChangeWay::DeleteKey:
      return "Delete key";
    case ChangeWay::TextWriter:
      return "Text writer";
    case ChangeWay::ValueWriter:
      return "Value writer";
    case ChangeWay::ItemsChanged:
      return "items changed";
    case ChangeWay::FormatChanged:
      return "format changed";
    case ChangeWay::MaskChanged:
      return "edit mask changed";
    case ChangeWay::CaseOrPlacesChanged:
      return "char case or decimal places changed";
    case ChangeWay::DatasetCloses:
      return "dataset closes";
    case ChangeWay::FieldUnbound:
      return "DataField cleared";
    case ChangeWay::SourceUnbound:
      return "DataSource cleared";
  }
  return "";
}

struct ChangeHandlerHostile : ::testing::Test {
  uitest::Harness h;

  // One case on a fresh scene: the editor of kind K bound to a one-record
  // dataset, its change handler freeing it at the FreeAt-th change. The
  // combos hold the items one, two, three (the key-based one with the keys
  // 1, 2, 3).
  void Run(EditorKind K, ChangeWay W, int FreeAt) {
    SCOPED_TRACE(testing::Message() << Name(K) << ", " << Name(W) << ", freed at change " << FreeAt);
    const bool combo = K == EditorKind::Combo || K == EditorKind::KeyCombo;
    const bool plain = K == EditorKind::Plain;
    ext::TExtMemoryData ds{nullptr};
    db::TDataSource src{nullptr};
    const db::TFieldType type = combo || plain            ? db::ftString
                                : K == EditorKind::Number ? db::ftFloat
                                                          : db::ftDate;
    ds.FieldDefs().Add(u"S", type, combo || plain ? 20 : 0);
    ds.Open();
    ds.Append();
    db::TField* f = ds.FieldByName(u"S");
    if (K == EditorKind::Combo || plain) f->SetAsString(u"one");
    if (K == EditorKind::KeyCombo) f->SetAsString(u"1");
    if (K == EditorKind::Number) f->SetAsFloat(1);
    if (K == EditorKind::Date) f->SetAsDateTime(rtl::EncodeDate(2020, 1, 2));
    ds.Post();
    src.SetDataSet(&ds);

    auto* form = h.MakeForm<ui::TForm>();
    form->SetBounds(100, 100, 300, 200);
    TCustomDBEditEx* e = nullptr;
    if (combo) {
      auto* c = new grid::TDBComboBoxEx(form);
      for (const char16_t* item : {u"one", u"two", u"three"}) c->Items()->Add(item);
      if (K == EditorKind::KeyCombo)
        for (const char16_t* key : {u"1", u"2", u"3"}) c->KeyItems()->Add(key);
      e = c;
    }
    if (plain) e = new TCustomDBEditEx(form);
    if (K == EditorKind::Number) e = new grid::TDBNumberEditEx(form);
    if (K == EditorKind::Date) e = new grid::TDBDateTimeEditEx(form);
    if (W == ChangeWay::UpDownUpper || W == ChangeWay::UpDownLower) {
      e->EditButton()->SetVisible(true);
      e->EditButton()->SetStyle(grid::ebsUpDownEx);
    }
    e->SetParent(form);
    e->SetBounds(10, 10, 120, 21);
    e->SetDataSource(&src);
    e->SetDataField(u"S");
    h.Show(form);
    e->SetFocus();
    h.ProcessEvents();

    int changes = 0;
    e->OnChange = [&e, &changes, FreeAt](ui::TObject*) {
      if (++changes != FreeAt) return;
      delete e;
      e = nullptr;
    };
    const ui::String text = combo || plain            ? ui::String(u"two")
                            : K == EditorKind::Number ? ui::String(u"2")
                                                      : rtl::DateToStr(rtl::EncodeDate(2021, 3, 4));
    // The up-down button's halves, and where the press is let go: on the
    // form, as the button may be gone by then.
    ui::TControl* button = e->ButtonControl(0).EditButtonControl;
    const ui::TPoint half = ui::Point(3, W == ChangeWay::UpDownUpper ? 2 : std::max(0, button->Height() - 2));
    const ui::TPoint onForm = form->ScreenToClient(button->ClientToScreen(half));
    switch (W) {
      case ChangeWay::Typing:
        h.Type(e, K == EditorKind::Date ? ui::String(u"2") : text);
        break;
      case ChangeWay::StepUpKey:
      case ChangeWay::StepDownKey:
        h.Key(e, W == ChangeWay::StepUpKey ? ui::VK_UP : ui::VK_DOWN);
        break;
      case ChangeWay::WheelUp:
      case ChangeWay::WheelDown:
        uitest::Wheel(e, ui::Point(5, 5), W == ChangeWay::WheelUp ? 120 : -120, {});
        break;
      case ChangeWay::UpDownUpper:
      case ChangeWay::UpDownLower:
        uitest::MousePress(button, half, ui::mbLeft, {});
        uitest::MouseRelease(form, onForm, ui::mbLeft, {});
        break;
      case ChangeWay::Pasting:
        ui::Clipboard()->SetAsText(K == EditorKind::Date ? ui::String(u"2") : text);
        h.Key(e, 'V', {ui::ssCtrl});
        break;
      case ChangeWay::RefusedPaste:
        // Every element out of range: the date editor puts its text back.
        e->SelectAll();
        ui::Clipboard()->SetAsText(u"99999999");
        try {
          h.Key(e, 'V', {ui::ssCtrl});
        } catch (const std::exception&) {
          // The refusal, raised to the caller on a platform that passes it on.
        }
        h.TakeMessageBoxes();
        break;
      case ChangeWay::DeleteKey:
        h.Key(e, ui::VK_DELETE);
        break;
      case ChangeWay::TextWriter:
        e->SetText(text);
        break;
      case ChangeWay::ValueWriter:
        e->SetValue(K == EditorKind::Combo || plain ? Variant(text)
                    : K == EditorKind::Number       ? Variant(2.0)
                                                    : Variant::FromDate(rtl::EncodeDate(2021, 3, 4)));
        break;
      case ChangeWay::ItemsChanged:
        // The combos show their items anew (the key-based one its key's).
        if (combo) static_cast<grid::TDBComboBoxEx*>(e)->Items()->Insert(0, u"zero");
        break;
      case ChangeWay::FormatChanged:
        // The date editor shows the time too.
        if (K == EditorKind::Date) static_cast<grid::TDBDateTimeEditEx*>(e)->SetKind(grid::dtkDateTimeEx);
        break;
      case ChangeWay::MaskChanged:
        // The text is reformatted to the mask.
        if (combo || plain) e->SetEditMask(u">aaaaa;1;_");
        if (K == EditorKind::Date) e->SetEditMask(u"!99/99/0000;1;_");
        break;
      case ChangeWay::CaseOrPlacesChanged:
        if (combo) static_cast<grid::TDBComboBoxEx*>(e)->SetCharCase(grid::ecUpperCase);
        if (K == EditorKind::Number) static_cast<grid::TDBNumberEditEx*>(e)->SetDecimalPlaces(0);
        break;
      case ChangeWay::DatasetCloses:
        ds.Close();
        break;
      case ChangeWay::FieldUnbound:
        e->SetDataField(u"");
        break;
      case ChangeWay::SourceUnbound:
        e->SetDataSource(nullptr);
        break;
    }
    h.ProcessEvents();

    // Either the editor is gone or its handler never came to free it; both
    // leave a dataset that answers as it should.
    if (changes >= FreeAt) {
      EXPECT_EQ(e, nullptr);
    }
    h.TakeMessageBoxes();
    if (e) e->OnChange = nullptr;
    if (ds.Active()) {
      if (ds.State() == db::dsEdit) ds.Cancel();
      EXPECT_EQ(ds.State(), db::dsBrowse);
      EXPECT_EQ(ds.RecordCount(), 1);
    }
    delete form;
  }

  void RunEveryKind(ChangeWay W) {
    for (EditorKind k :
         {EditorKind::Plain, EditorKind::Combo, EditorKind::KeyCombo, EditorKind::Number, EditorKind::Date})
      for (int at : {1, 2, 3}) Run(k, W, at);
  }
};

// The combos complete what is typed from their items: the completion's own
// change may be the one that frees.
TEST_F(ChangeHandlerHostile, TypingIntoAnEditorWhoseChangeHandlerFreesIt) { RunEveryKind(ChangeWay::Typing); }

// The date editor steps the element at the caret, the combos pick the next
// or prior item; each step is a change, and the date editor's is two.
TEST_F(ChangeHandlerHostile, SteppingAnEditorWhoseChangeHandlerFreesIt) {
  for (ChangeWay w : {ChangeWay::StepUpKey, ChangeWay::StepDownKey, ChangeWay::WheelUp, ChangeWay::WheelDown,
                      ChangeWay::UpDownUpper, ChangeWay::UpDownLower})
    RunEveryKind(w);
}

TEST_F(ChangeHandlerHostile, PastingOrDeletingInAnEditorWhoseChangeHandlerFreesIt) {
  RunEveryKind(ChangeWay::Pasting);
  RunEveryKind(ChangeWay::RefusedPaste);
  RunEveryKind(ChangeWay::DeleteKey);
}

TEST_F(ChangeHandlerHostile, TheTextWriterOnAnEditorWhoseChangeHandlerFreesIt) {
  RunEveryKind(ChangeWay::TextWriter);
}

TEST_F(ChangeHandlerHostile, TheValueWriterOnAnEditorWhoseChangeHandlerFreesIt) {
  RunEveryKind(ChangeWay::ValueWriter);
}

TEST_F(ChangeHandlerHostile, ChangingTheItemsFormatOrMaskOfAnEditorWhoseChangeHandlerFreesIt) {
  RunEveryKind(ChangeWay::ItemsChanged);
  RunEveryKind(ChangeWay::FormatChanged);
  RunEveryKind(ChangeWay::MaskChanged);
  RunEveryKind(ChangeWay::CaseOrPlacesChanged);
}

TEST_F(ChangeHandlerHostile, TheDatasetClosingUnderAnEditorWhoseChangeHandlerFreesIt) {
  RunEveryKind(ChangeWay::DatasetCloses);
}

// A caller (a handler of the editor's own, say) taking the editor off its
// field or its source empties the text.
TEST_F(ChangeHandlerHostile, UnbindingAnEditorWhoseChangeHandlerFreesIt) {
  RunEveryKind(ChangeWay::FieldUnbound);
  RunEveryKind(ChangeWay::SourceUnbound);
}

}  // namespace

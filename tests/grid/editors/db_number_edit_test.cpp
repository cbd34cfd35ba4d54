// The number editor over the in-memory dataset: the characters it lets
// through, limits and rounding of typed and stepped values, grouping while
// typing, paste, and the calculator it drops down (keys passed to it, the
// value it hands back into the field).
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QWidget>

#include <functional>
#include <limits>

#include "platform/ui/core/clipboard.h"
#include "platform/runtime/convert.h"
#include "platform/data/data_source.h"
#include "grid/editors/db_number_edit_ex.h"
#include "platform/ui/widgets/buttons.h"
#include "platform/ui/widgets/edits.h"
#include "components/extended/data/ext_memory_data.h"
#include "platform/ui/widgets/forms.h"
#include "tests/platform/ui/harness.h"
#include "tests/platform/ui/user_input.h"
#include "tests/grid/editors/editor_fixture.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/editors/editor_test_text.h"

using namespace db;
using ext::TExtMemoryData;
using grid::TDBNumberEditEx;
using rtl::Variant;
using ui::String;

namespace {

struct DBNumberEdit : EditorFixture<TDBNumberEditEx> {
  void SetUp() override {
    OpenWithOneRecord({{u"F", ftFloat}, {u"I", ftInteger}}, [this] { F(u"F")->SetAsFloat(12.5); });
    MakeForm(120, 200, [](TDBNumberEditEx* e) { e->SetFormatSettings(Settings()); });
    form->SetBounds(100, 100, 320, 240);
  }
  void Bind() { EditorFixture::Bind(u"F"); }
  void Focus() {
    EnterFromOther();
    ASSERT_TRUE(edit->IsFocusedEditor());
  }
  void Retype(const String& Typed) {
    edit->SelectAll();
    h.Key(edit, ui::VK_BACK);
    h.Type(edit, Typed);
  }
  using EditorFixture::F;
  TField* F() { return EditorFixture::F(u"F"); }
  grid::TPopupCalculatorEx* Calc() {
    return static_cast<grid::TPopupCalculatorEx*>(edit->DropDownCalculator());
  }
};

TEST_F(DBNumberEdit, TypedCharactersKeepTheTextANumber) {
  Focus();
  struct Case {
    unsigned places;
    double minValue, maxValue;
    const char16_t* typed;
    const char* text;
    const char* value;  // "" for Null
  } cases[] = {
      {2, 0, 0, u"1.234", "1.23", "1.23"},
      {2, 0, 0, u"1,5", "1.5", "1.5"},  // either separator is the decimal one
      {2, 0, 0, u"1a2b", "12", "12"},
      {2, 0, 0, u"1..2", "1.2", "1.2"},
      {0, 0, 0, u"7.5", "7.", "7"},
      {2, 0, 0, u"-", "-", "0"},
      {2, 0, 0, u"-4.25", "-4.25", "-4.25"},
      // An exponent typed key by key: the letter waits for its digits.
      {2, 0, 0, u"1.2E5", "1.2E5", "120000"},
      {2, 0, 0, u"2.5e3", "2.5e3", "2500"},
      {2, 0, 0, u"5E-1", "5E-1", "0.5"},
      {2, 0, 0, u"1.2E", "1.2E", "1.2"},
      {2, 0, 0, u"E5", "5", "5"},
      {2, 0, 0, u"1E5E", "1E5", "100000"},
      {2, 0, 0, u"1e400", "1e40", "1E40"},
      // 0..100: the value is held to the limit while the text stays; no minus.
      {2, 0, 100, u"150", "150", "100"},
      {2, 0, 100, u"-5", "-", "0"},
      // Only a lower limit when the upper one is 0.
      {2, 5, 0, u"3", "3", "5"},
      {2, 5, 0, u"3000", "3000", "3000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.typed));
    edit->SetDecimalPlaces(c.places);
    edit->SetMinValue(c.minValue);
    edit->SetMaxValue(c.maxValue);
    Retype(c.typed);
    EXPECT_EQ(Utf8(edit->Text()), c.text);
    const Variant v = edit->Value();
    EXPECT_EQ(v.IsNull() ? std::string() : Utf8(rtl::FloatToStr(v.AsDouble(), Settings())), c.value);
  }
}

// What the user typed is what the field gets once the editor is left, an
// exponent included; an exponent left unfinished counts as the number
// before it, and the editor then shows that number.
TEST_F(DBNumberEdit, AnExponentTypedKeyByKeyReachesTheField) {
  Bind();
  struct Case {
    const char16_t* typed;
    double stored;
    const char* shown;
  } cases[] = {{u"1.2E5", 120000, "120000"}, {u"2.5e-1", 0.25, "0.25"}, {u"3E", 3, "3"}, {u"7e-", 7, "7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.typed));
    Focus();
    Retype(c.typed);
    other->SetFocus();
    h.ProcessEvents();
    EXPECT_EQ(F()->AsFloat(), c.stored);
    EXPECT_EQ(Utf8(edit->Text()), c.shown);
  }
}

TEST_F(DBNumberEdit, ADecimalMayFollowInsideAnExponentNumber) {
  Focus();
  ui::Clipboard()->SetAsText(u"1.2E5");
  edit->Perform(ui::WM_PASTE);
  ASSERT_EQ(Utf8(edit->Text()), "1.2E5");
  edit->SetSelStart(3);
  edit->SetSelLength(0);
  h.Type(edit, u"3");
  EXPECT_EQ(Utf8(edit->Text()), "1.23E5");
  EXPECT_EQ(edit->Value().AsDouble(), 123000.0);
}

TEST_F(DBNumberEdit, GroupsThousandsWhileTypingWithAGroupingFormat) {
  edit->SetDisplayFormat(u"#,##0.00");
  EXPECT_EQ(Utf8(edit->EditFormat()), "#,##0.00");
  Focus();
  h.Type(edit, u"1234");
  EXPECT_EQ(Utf8(edit->Text()), "1,234");
  EXPECT_EQ(edit->SelStart(), 5);  // the caret stays at the end
  h.Type(edit, u"567.5");
  EXPECT_EQ(Utf8(edit->Text()), "1,234,567.5");
  EXPECT_EQ(edit->Value().AsDouble(), 1234567.5);
  // Backspace after a separator only steps over it.
  edit->SetSelStart(2);
  h.Key(edit, ui::VK_BACK);
  EXPECT_EQ(Utf8(edit->Text()), "1,234,567.5");
  EXPECT_EQ(edit->SelStart(), 1);
  // Unfocused, the display format shows.
  other->SetFocus();
  h.ProcessEvents();
  EXPECT_EQ(Utf8(edit->Text()), "1,234,567.50");
}

// Typing that regroups the text ("123" and a 4 is "1,234") runs the change
// handler from inside the regrouping, a paste from inside the paste; one
// that frees the editor there ends the typing or the paste quietly.
TEST_F(DBNumberEdit, AChangeHandlerMayFreeTheEditorAsTypingRegroupsItOrAPasteLands) {
  const struct {
    const char* name;
    std::function<void(uitest::Harness&, TDBNumberEditEx*)> act;
    bool bound = false;  // to the field, the record not yet in edit
  } cases[] = {
      {"typed", [](uitest::Harness& H, TDBNumberEditEx* E) { H.Type(E, u"4"); }},
      {"stepped by the wheel, which puts the record into edit",
       [](uitest::Harness&, TDBNumberEditEx* E) {
         uitest::Wheel(E, {5, 5}, 120, {});
       },
       true},
      {"pasted with Ctrl+V",
       [](uitest::Harness& H, TDBNumberEditEx* E) {
         ui::Clipboard()->SetAsText(u"56");
         H.Key(E, 'V', ui::TShiftState{ui::ssCtrl});
       }},
      {"pasted with Shift+Insert",
       [](uitest::Harness& H, TDBNumberEditEx* E) {
         ui::Clipboard()->SetAsText(u"7.5");
         H.Key(E, ui::VK_INSERT, ui::TShiftState{ui::ssShift});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!edit) {
      edit = new TDBNumberEditEx(form);
      edit->SetFormatSettings(Settings());
      edit->SetParent(form);
      edit->SetBounds(10, 10, 120, 21);
    }
    edit->SetDisplayFormat(u"#,##0.00");
    if (c.bound) {
      if (ds.State() != db::dsBrowse) ds.Cancel();
      Bind();
    }
    Focus();
    if (!c.bound) h.Type(edit, u"123");
    edit->OnChange = [this](ui::TObject*) {
      auto* e = edit;
      edit = nullptr;
      delete e;
    };
    c.act(h, edit);
    EXPECT_EQ(edit, nullptr);
    other->SetFocus();
    other->SetText(u"");
    h.Type(other, u"ok");
    EXPECT_EQ(Utf8(other->Text()), "ok");
  }
}

TEST_F(DBNumberEdit, StepsRoundTiesToEvenAndHugeValuesPass) {
  Focus();
  edit->SetIncrement(0.5);
  h.Key(edit, ui::VK_UP);
  EXPECT_EQ(edit->Value().AsDouble(), 0.5);  // empty: the increment itself
  edit->SetValue(Variant::Null());
  h.Key(edit, ui::VK_DOWN);
  EXPECT_EQ(edit->Value().AsDouble(), 0.5);  // whatever the direction
  h.Key(edit, ui::VK_DOWN);
  EXPECT_EQ(edit->Value().AsDouble(), 0.0);

  edit->SetIncrement(1);
  edit->SetDecimalPlaces(0);
  struct Case {
    double from;
    bool up;
    double to;
  } cases[] = {
      {1.5, true, 2},     // 2.5 -> 2
      {2.5, true, 4},     // 3.5 -> 4
      {-1.5, false, -2},  // -2.5 -> -2
      // Beyond 2^53 there is no fraction left to round: the value passes.
      {1e300, true, 1e300},
      {-1e300, false, -1e300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    edit->SetValue(Variant(c.from));
    h.Key(edit, c.up ? ui::VK_UP : ui::VK_DOWN);
    EXPECT_EQ(edit->Value().AsDouble(), c.to);
  }
  edit->SetDecimalPlaces(2);
  edit->SetIncrement(0.125);
  edit->SetValue(Variant::Null());
  edit->IncrementValue(true);  // 12.5 hundredths: a true tie
  EXPECT_EQ(edit->Value().AsDouble(), 0.12);
  edit->SetDecimalPlaces(19);
  edit->SetIncrement(0.01);
  edit->SetValue(Variant(12.5));
  edit->IncrementValue(true);
  EXPECT_EQ(edit->Value().AsDouble(), 12.51);

  edit->SetReadOnly(true);
  h.Key(edit, ui::VK_UP);
  EXPECT_EQ(edit->Value().AsDouble(), 12.51);
}

// A step that is no number, from a damaged layout, steps nothing: the value
// the user sees stays, and no NaN or infinity reaches the record.
TEST_F(DBNumberEdit, AStepThatIsNoNumberLeavesTheValue) {
  Focus();
  for (const double step : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(step);
    edit->SetIncrement(step);
    edit->SetValue(Variant(2.0));
    h.Key(edit, ui::VK_UP);
    EXPECT_EQ(edit->Value().AsDouble(), 2.0);
    edit->SetValue(Variant::Null());
    h.Key(edit, ui::VK_DOWN);
    EXPECT_TRUE(edit->Value().IsNull());
  }
}

TEST_F(DBNumberEdit, WheelAndSpinButtonStepTheValue) {
  Bind();
  edit->EditButton()->SetStyle(grid::ebsUpDownEx);
  edit->EditButton()->SetVisible(true);
  Focus();
  const auto wheel = [&](int Delta) {
    edit->Perform(ui::WM_MOUSEWHEEL, static_cast<ui::WPARAM>(static_cast<std::uint16_t>(Delta)) << 16, 0);
  };
  wheel(120);
  EXPECT_EQ(edit->Value().AsDouble(), 13.5);
  EXPECT_EQ(ds.State(), dsEdit);
  wheel(-240);
  EXPECT_EQ(edit->Value().AsDouble(), 11.5);
  ASSERT_EQ(edit->ButtonControlCount(), 1);
  grid::TEditButtonControlEx* spin = edit->ButtonControl(0).EditButtonControl;
  h.Click(spin, ui::Point(spin->Width() / 2, 2));
  EXPECT_EQ(edit->Value().AsDouble(), 12.5);
  h.Click(spin, ui::Point(spin->Width() / 2, spin->Height() - 3));
  EXPECT_EQ(edit->Value().AsDouble(), 11.5);
  EXPECT_FALSE(edit->CalculatorVisible());
  edit->SetReadOnly(true);
  wheel(120);
  h.Click(spin, ui::Point(spin->Width() / 2, 2));
  EXPECT_EQ(edit->Value().AsDouble(), 11.5);
}

// A held spin button repeats on the value it was pressed on: once the
// record moves on or the edit is cancelled, it steps no other value.
TEST_F(DBNumberEdit, AHeldSpinButtonStopsWhenTheRecordMovesOnOrTheEditIsCancelled) {
  enum class Then { Nothing, NextRecordByKey, Escape };
  struct Case {
    Then then;
    double first, second;  // the records' values at the end
  };
  const Case cases[] = {
      {Then::Nothing, 16.5, 20},  // the press's step and three repeats
      {Then::NextRecordByKey, 13.5, 20},
      {Then::Escape, 12.5, 20},
  };
  ds.Append();
  F()->SetAsFloat(20);
  ds.Post();
  Bind();
  edit->EditButton()->SetStyle(grid::ebsUpDownEx);
  edit->EditButton()->SetVisible(true);
  form->SetKeyPreview(true);
  form->OnKeyDown = [this](ui::TObject*, std::uint16_t& Key, ui::TShiftState Shift) {
    if (Key != ui::VK_NEXT || !Shift.Contains(ui::ssCtrl)) return;
    if (ds.State() != dsBrowse) ds.Post();
    ds.Next();
    Key = 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.then));
    ds.First();
    ds.Edit();
    F()->SetAsFloat(12.5);
    ds.Post();
    Focus();
    grid::TEditButtonControlEx* spin = edit->ButtonControl(0).EditButtonControl;
    const ui::TPoint upper(spin->Width() / 2, 2);
    uitest::MousePress(spin, upper, ui::mbLeft, {});
    h.ProcessEvents();
    EXPECT_EQ(edit->Value().AsDouble(), 13.5);
    if (c.then == Then::NextRecordByKey) h.Key(edit, ui::VK_NEXT, {ui::ssCtrl});
    if (c.then == Then::Escape) h.Key(edit, ui::VK_ESCAPE);
    h.ProcessEvents();
    for (int i = 0; i < 6; ++i) {
      h.Advance(100);
      h.ProcessEvents();
    }
    uitest::MouseRelease(spin, upper, ui::mbLeft, {});
    other->SetFocus();
    if (ds.State() != dsBrowse) ds.Post();
    ds.First();
    EXPECT_EQ(F()->AsFloat(), c.first);
    ds.Next();
    EXPECT_EQ(F()->AsFloat(), c.second);
  }
}

TEST_F(DBNumberEdit, BoundValueReachesTheFieldAndDisplaysWithItsFormat) {
  static_cast<TFloatField*>(F())->SetDisplayFormat(u"0.000");
  Bind();
  EXPECT_EQ(Utf8(edit->Text()), "12.500");
  EXPECT_EQ(edit->Alignment(), ui::taRightJustify);
  Focus();
  EXPECT_EQ(Utf8(edit->Text()), "12.500");  // the edit format, without grouping
  Retype(u"99.25");
  EXPECT_EQ(ds.State(), dsEdit);
  other->SetFocus();
  h.ProcessEvents();
  EXPECT_EQ(F()->AsFloat(), 99.25);
  EXPECT_EQ(Utf8(edit->Text()), "99.250");
  ds.Post();
  EXPECT_EQ(F()->AsFloat(), 99.25);
}

TEST_F(DBNumberEdit, PasteOfANonNumberIsUndone) {
  Focus();
  Retype(u"42");
  ui::Clipboard()->SetAsText(u"x7");
  edit->SelectAll();
  edit->Perform(ui::WM_PASTE);
  EXPECT_EQ(Utf8(edit->Text()), "42");
  EXPECT_EQ(edit->Value().AsDouble(), 42.0);
  EXPECT_EQ(edit->SelLength(), 2);
  ui::Clipboard()->SetAsText(u"7.5");
  edit->Perform(ui::WM_PASTE);
  EXPECT_EQ(edit->Value().AsDouble(), 7.5);
}

// The calculator's result keeps to the editor's limits as a typed value
// does: what the field stores is never beyond them.
TEST_F(DBNumberEdit, CalculatorResultKeepsToTheLimits) {
  Bind();
  edit->SetMinValue(0);
  edit->SetMaxValue(100);
  struct Case {
    const char16_t* keys;
    double stored;
  } cases[] = {{u"C500", 100}, {u"C5I", 0}, {u"C42.5", 42.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.keys));
    Focus();
    h.Key(edit, ui::VK_DOWN, {ui::ssAlt});
    ASSERT_TRUE(edit->CalculatorVisible());
    h.Type(edit, c.keys);
    h.Key(edit, ui::VK_RETURN);
    ASSERT_FALSE(edit->CalculatorVisible());
    EXPECT_EQ(edit->Value().AsDouble(), c.stored);
    other->SetFocus();
    h.ProcessEvents();
    ds.Post();
    EXPECT_EQ(F()->AsFloat(), c.stored);
  }
}

TEST_F(DBNumberEdit, CalculatorDropsDownAndItsResultGoesIntoTheField) {
  Bind();
  Focus();
  int dropDowns = 0;
  std::vector<bool> closes;
  edit->OnDropDown = [&](ui::TObject*) { ++dropDowns; };
  edit->OnCloseUp = [&](ui::TObject*, bool Accept) { closes.push_back(Accept); };
  h.Key(edit, ui::VK_DOWN, {ui::ssAlt});
  ASSERT_TRUE(edit->CalculatorVisible());
  EXPECT_EQ(dropDowns, 1);
  grid::TPopupCalculatorEx* calc = Calc();
  EXPECT_TRUE(calc->Visible());
  EXPECT_EQ(Utf8(calc->DisplayText()), "12.5");
  EXPECT_EQ(calc->Flat(), edit->Flat());
  EXPECT_FALSE(edit->CaretShown()) << "keys go to the calculator";
  // The calculator opens below the editor.
  EXPECT_EQ(calc->Top(), edit->ClientToScreen(ui::Point(0, edit->Height())).Y);

  // Typed keys work the calculator, not the text.
  h.Type(edit, u"*2");
  EXPECT_EQ(Utf8(calc->DisplayText()), "2");
  EXPECT_EQ(Utf8(edit->Text()), "12.5");
  h.Key(edit, ui::VK_RETURN);  // "=" is pending: Enter computes
  EXPECT_TRUE(edit->CalculatorVisible());
  EXPECT_EQ(Utf8(calc->DisplayText()), "25");
  h.Key(edit, ui::VK_RETURN);  // now it accepts
  EXPECT_FALSE(edit->CalculatorVisible());
  EXPECT_FALSE(calc->Visible());
  EXPECT_TRUE(edit->CaretShown());
  EXPECT_EQ(closes, std::vector<bool>{true});
  EXPECT_EQ(edit->Value().AsDouble(), 25.0);
  EXPECT_EQ(Utf8(edit->Text()), "25");
  other->SetFocus();
  h.ProcessEvents();
  ds.Post();
  EXPECT_EQ(F()->AsFloat(), 25.0);
}

TEST_F(DBNumberEdit, CalculatorClosesWithoutAcceptingOnEscapeFocusLossAndErrors) {
  Bind();
  Focus();
  edit->DropDown();
  h.Type(edit, u"7");
  h.Key(edit, ui::VK_ESCAPE);
  EXPECT_FALSE(edit->CalculatorVisible());
  EXPECT_EQ(F()->AsFloat(), 12.5);
  EXPECT_EQ(Utf8(edit->Text()), "12.5");
  EXPECT_TRUE(edit->Focused());

  // An empty editor gives the calculator 0; "Error" is not taken.
  edit->SetValue(Variant::Null());
  edit->DropDown();
  EXPECT_EQ(Utf8(Calc()->DisplayText()), "0");
  h.Type(edit, u"R");
  h.Key(edit, ui::VK_RETURN);
  EXPECT_FALSE(edit->CalculatorVisible());
  EXPECT_TRUE(edit->Value().IsNull());

  edit->DropDown();
  other->SetFocus();
  h.ProcessEvents();
  EXPECT_FALSE(edit->CalculatorVisible());

  // Cancel mode from inside the editor or the calculator leaves it open.
  edit->SetFocus();
  h.ProcessEvents();
  edit->DropDown();
  edit->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(Calc()->spEqual));
  EXPECT_TRUE(edit->CalculatorVisible());
  edit->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(other));
  EXPECT_FALSE(edit->CalculatorVisible());
  // However it closed, the caret is back, and only once hidden.
  EXPECT_TRUE(edit->CaretShown());
  edit->HideCaret();
  EXPECT_FALSE(edit->CaretShown());
  edit->ShowCaret();
}

// A right click opens the editor's menu, which takes the keys that follow;
// a click on another control then leaves the editor as any move of the
// focus does: what it shows is stored.
TEST_F(DBNumberEdit, LeavingPastItsOpenMenuStoresWhatTheEditorShows) {
  EditorFixture::Bind(u"I");
  edit->SetBounds(8, 8, 240, 120);
  Focus();
  h.Type(edit, u"4");
  uitest::MousePress(edit, {214, 69}, ui::mbRight, {ui::ssCtrl});
  uitest::MouseRelease(edit, {214, 69}, ui::mbRight, {ui::ssCtrl});
  h.ProcessEvents();
  ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the menu is open";
  uitest::QueueStrokes(edit, {{ui::VK_DOWN, {}, 0}, {ui::VK_DOWN, {}, 0}});
  h.ProcessEvents();
  h.Click(other);
  h.ProcessEvents();
  EXPECT_TRUE(other->Focused());
  EXPECT_EQ(Utf8(edit->Text()), "4");
  EXPECT_EQ(Utf8(F(u"I")->AsString()), "4") << "stored on leaving";
  if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
  h.ProcessEvents();
}

// A product beyond double's range shows in the drop-down without a box per
// key, and Enter closes the drop-down without giving the editor a value it
// cannot hold.
TEST_F(DBNumberEdit, CalculatorBeyondDoubleRangeKeepsWorking) {
  Bind();
  Focus();
  h.Key(edit, ui::VK_DOWN, {ui::ssAlt});
  ASSERT_TRUE(edit->CalculatorVisible());
  h.Type(edit, u"C999999999999999");
  for (int i = 0; i < 21; ++i) h.Type(edit, u"*999999999999999");
  h.Type(edit, u"=");
  EXPECT_TRUE(h.TakeMessageBoxes().empty());
  EXPECT_EQ(Utf8(Calc()->DisplayText()), "9.99999999999978E329");
  EXPECT_EQ(Calc()->spEqual->Caption(), u"Ok");
  h.Key(edit, ui::VK_RETURN);
  EXPECT_TRUE(h.TakeMessageBoxes().empty());
  EXPECT_FALSE(edit->CalculatorVisible());
  EXPECT_EQ(edit->Value().AsDouble(), 12.5);
  EXPECT_EQ(Utf8(edit->Text()), "12.5");
}

TEST_F(DBNumberEdit, ReadOnlyEditorTakesNoCalculatorValue) {
  Bind();
  Focus();
  edit->SetReadOnly(true);
  edit->DropDown();
  h.Type(edit, u"3");
  h.Key(edit, ui::VK_RETURN);
  EXPECT_FALSE(edit->CalculatorVisible());
  EXPECT_EQ(edit->Value().AsDouble(), 12.5);
}

TEST_F(DBNumberEdit, ScreenshotWithTheCalculatorDroppedDown) {
  Bind();
  edit->EditButton()->SetVisible(true);
  Focus();
  edit->DropDown();
  h.ProcessEvents();
  EXPECT_FALSE(h.SaveScreenshot({form, Calc()}, "number_edit_calculator").empty());
}

}  // namespace

namespace {

// Text put in at once, committed by an input method or pasted, is refused
// whole, with a beep, when the field would not read it as the user gave it;
// what it reads as given goes in.
TEST_F(DBNumberEdit, CommittedOrPastedTextTheFieldCannotReadAsGivenIsRefusedWhole) {
  Focus();
  int beeps = 0;
  ui::SetBeepHook([&] { ++beeps; });
  auto commit = [&](const char16_t* text) {
    QInputMethodEvent e;
    e.setCommitString(QString::fromUtf16(text));
    QApplication::sendEvent(edit->Widget()->focusProxy() ? edit->Widget()->focusProxy() : edit->Widget(), &e);
  };
  auto paste = [&](const char16_t* text) {
    ui::Clipboard()->SetAsText(text);
    edit->Perform(ui::WM_PASTE);
  };
  struct Case {
    const char* name;
    std::function<void()> put;
    const char* text;
    double value;
    int beeps;
  };
  const Case cases[] = {
      {"commit beyond a double", [&] { commit(u"1e400"); }, "42", 42.0, 1},
      {"commit of an exponent number", [&] { commit(u"1e3"); }, "1e3", 1000.0, 0},
      {"commit of a decimal", [&] { commit(u"2.5"); }, "2.5", 2.5, 0},
      {"paste of a comma where grouping puts none", [&] { paste(u"1,5"); }, "42", 42.0, 1},
      {"paste of grouped thousands", [&] { paste(u"1,500"); }, "1500", 1500.0, 0},
      {"commit of an exponent in two parts",
       [&] {
         commit(u"1.2E");
         commit(u"5");
       },
       "1.2E5", 120000.0, 0},
      {"paste of an unfinished exponent", [&] { paste(u"1.2E"); }, "42", 42.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Retype(u"42");
    beeps = 0;
    edit->SelectAll();
    c.put();
    h.ProcessEvents();
    EXPECT_EQ(Utf8(edit->Text()), c.text);
    EXPECT_EQ(edit->Value().AsDouble(), c.value);
    EXPECT_EQ(beeps, c.beeps);
  }
  ui::SetBeepHook(nullptr);
}

}  // namespace

namespace {

// Money and packed-decimal fields keep exact decimals, a packed decimal more
// digits than a double: what the user typed reaches them as typed.
struct DBNumberEditMoney : EditorFixture<TDBNumberEditEx> {
  void SetUp() override {
    OpenWithOneRecord({{u"B", ftBCD, 4}, {u"C", ftCurrency}}, [this] {
      F(u"B")->SetAsString(u"1");
      F(u"C")->SetAsFloat(1);
    });
    MakeForm(200, 200, [](TDBNumberEditEx* e) { e->SetFormatSettings(Settings()); });
    form->SetBounds(100, 100, 320, 240);
  }
};

TEST_F(DBNumberEditMoney, TypedAmountsReachTheFieldAsTyped) {
  int beeps = 0;
  ui::SetBeepHook([&] { ++beeps; });
  struct Case {
    const char16_t* field;
    unsigned places;
    const char16_t* typed;
    const char* stored;  // the field's text after leaving
    int beeps;
  } cases[] = {
      {u"B", 4, u"1.2345", "1.2345", 0},
      {u"B", 4, u"0.0001", "0.0001", 0},
      {u"B", 4, u"-0.5", "-0.5", 0},
      {u"B", 4, u"12345678.9012", "12345678.9012", 0},
      {u"B", 4, u"123456789012345.6789", "123456789012345.6789", 0},
      {u"B", 4, u"-922337203685477.5807", "-922337203685477.5807", 0},
      {u"B", 6, u"2.123456", "2.123456", 0},
      // Limits and rounding still apply: the value they give goes in.
      {u"B", 2, u"1.239", "1.23", 1},
      {u"C", 4, u"1.2345", "1.2345", 0},
      {u"C", 4, u"12345678901.2345", "12345678901.2345", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.typed));
    edit->SetDataSource(&src);
    edit->SetDataField(c.field);
    edit->SetDecimalPlaces(c.places);
    EnterFromOther();
    beeps = 0;
    edit->SelectAll();
    h.Key(edit, ui::VK_BACK);
    h.Type(edit, c.typed);
    other->SetFocus();
    h.ProcessEvents();
    EXPECT_EQ(Utf8(F(c.field)->AsString()), c.stored);
    EXPECT_EQ(beeps, c.beeps);
    ds.Post();
    EXPECT_EQ(Utf8(F(c.field)->AsString()), c.stored);
  }
  ui::SetBeepHook(nullptr);
}

}  // namespace

namespace {

// Escape in a dialog with a Cancel button: whatever way the editor's value
// changed, the first Escape puts back the field's value and leaves the dialog
// open; the second reaches the Cancel button.
TEST_F(DBNumberEdit, EscapeRevertsAChangedValueBeforeItCancelsTheDialog) {
  Bind();
  edit->EditButton()->SetStyle(grid::ebsUpDownEx);
  edit->EditButton()->SetVisible(true);
  auto* cancel = new ui::TButton(form);
  cancel->SetParent(form);
  cancel->SetBounds(200, 10, 80, 24);
  cancel->SetCancel(true);
  cancel->SetModalResult(ui::mrCancel);
  const struct {
    const char* way;
    std::function<void()> change;
  } cases[] = {
      {"typed", [&] { Retype(u"7"); }},
      {"up key", [&] { h.Key(edit, ui::VK_UP); }},
      {"spin button",
       [&] {
         grid::TEditButtonControlEx* spin = edit->ButtonControl(0).EditButtonControl;
         h.Click(spin, ui::Point(spin->Width() / 2, 2));
       }},
      {"wheel", [&] { edit->Perform(ui::WM_MOUSEWHEEL, static_cast<ui::WPARAM>(120) << 16, 0); }},
      {"paste through the menu",
       [&] {
         ui::Clipboard()->SetAsText(u"3");
         edit->SelectAll();
         edit->Perform(ui::WM_PASTE);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    form->SetModalResult(ui::mrNone);
    Focus();
    c.change();
    h.ProcessEvents();
    ASSERT_NE(Utf8(edit->Text()), "12.5");
    h.Key(edit, ui::VK_ESCAPE);
    h.ProcessEvents();
    EXPECT_EQ(form->ModalResult(), ui::mrNone) << "the first Escape reached the dialog";
    EXPECT_EQ(Utf8(edit->Text()), "12.5");
    h.Key(edit, ui::VK_ESCAPE);
    h.ProcessEvents();
    EXPECT_EQ(form->ModalResult(), ui::mrCancel) << "the second Escape did not reach the dialog";
    ds.Cancel();
    other->SetFocus();
    h.ProcessEvents();
  }
}

}  // namespace

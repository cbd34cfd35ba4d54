// What reaches the spin edit other than by typing one key at a time (a
// paste, an input method's commit), text left that reads as no number, and
// its held button once it can no longer be pressed.
#include <gtest/gtest.h>

#include <limits>

#include <functional>
#include <QPointer>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>

#include "components/extended/ext_spin.h"
#include "tests/components/extended/ext_test_util.h"

namespace {

using namespace ext;
using exttest::BeepCounter;
using exttest::ErrorCatcher;
using exttest::Separators;

class SpinEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetThemesEnabled(false);
    form = h.MakeForm<ui::TForm>();
    form->SetBounds(0, 0, 260, 120);
    spin = new TExtSpinEdit(form);
    spin->SetParent(form);
    spin->SetBounds(10, 10, 120, 24);
    other = new ui::TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 60, 120, 24);
    // As the connection dialog's port field.
    spin->SetCheckOptions({coCheckOnExit});
    spin->SetMinValue(1024);
    spin->SetMaxValue(65535);
    spin->SetValue(8888);
    h.Show(form);
    Focus(spin);
  }
  void TearDown() override { ui::SetThemesEnabled(true); }
  void Focus(ui::TWinControl* c) {
    c->SetFocus();
    h.ProcessEvents();
  }
  void Commit(const QString& Text) {
    QInputMethodEvent e;
    e.setCommitString(Text);
    QApplication::sendEvent(spin->Widget(), &e);
  }
  Separators seps;
  uitest::Harness h;
  ui::TForm* form = nullptr;
  TExtSpinEdit* spin = nullptr;
  ui::TEdit* other = nullptr;
};

TEST_F(SpinEntryTest, APasteIsTakenOnlyWhenTheResultIsANumber) {
  struct Case {
    const char* pasted;
    int selStart, selLength;
    const char16_t* shown;  // what the field shows after the paste
    int beeps;
  };
  const Case cases[] = {
      {"  2000  ", 0, 4, u"2000", 0}, {"\t4096\r\n", 0, 4, u"4096", 0},
      {"２０００", 0, 4, u"2000", 0},  // full-width digits are digits
      {"00", 1, 2, u"8008", 0},        // into the middle, the rest kept
      {"80ab", 0, 4, u"8888", 1},     {"0x1F", 0, 4, u"8888", 1},
      {"$1F", 0, 4, u"8888", 1},                                  // no hexadecimal in a decimal field
      {"12 34", 0, 4, u"8888", 1},    {"1.5", 0, 4, u"8888", 1},  // an integer field
      {"   ", 0, 4, u"8888", 1},      {"5", 4, 0, u"88885", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    spin->SetValue(8888);
    spin->SetSelStart(c.selStart);
    spin->SetSelLength(c.selLength);
    QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    BeepCounter beeps;
    h.Key(spin, 'V', {ui::ssCtrl});
    EXPECT_EQ(spin->Text(), c.shown);
    EXPECT_EQ(beeps.count, c.beeps);
  }

  // What was pasted is what is kept on leaving: not the minimum.
  ErrorCatcher errors;
  spin->SelectAll();
  QApplication::clipboard()->setText(QStringLiteral("  2000  "));
  h.Key(spin, ui::VK_INSERT, {ui::ssShift});
  Focus(other);
  EXPECT_TRUE(errors.messages.empty());
  EXPECT_EQ(spin->AsInteger(), 2000);
  EXPECT_EQ(spin->Text(), u"2000");

  // A refused paste keeps the old value through leaving too.
  Focus(spin);
  spin->SelectAll();
  QApplication::clipboard()->setText(QStringLiteral("80ab"));
  EXPECT_EQ(spin->Perform(ui::WM_PASTE), 1);
  Focus(other);
  EXPECT_TRUE(errors.messages.empty());
  EXPECT_EQ(spin->AsInteger(), 2000);
}

TEST_F(SpinEntryTest, FloatAndHexFieldsTakeTheirOwnCharacters) {
  struct Case {
    TValueType type;
    const char* pasted;
    const char16_t* shown;
    int beeps;
  };
  const Case cases[] = {
      {vtFloat, "２．５", u"2.5", 0}, {vtFloat, "1e3", u"1e3", 0}, {vtFloat, "1.2.3", u"0.00", 1},
      {vtHex, "ff", u"ff", 0},        {vtHex, "fg", u"0", 1},
  };
  spin->SetCheckOptions({});
  spin->SetMinValue(0);
  spin->SetMaxValue(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    spin->SetValueType(c.type);
    spin->SetValue(0);
    spin->SelectAll();
    QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    BeepCounter beeps;
    h.Key(spin, 'V', {ui::ssCtrl});
    EXPECT_EQ(spin->Text(), c.shown);
    EXPECT_EQ(beeps.count, c.beeps);
  }
}

TEST_F(SpinEntryTest, AnInputMethodCommitIsFilteredAsTyping) {
  spin->SelectAll();
  Commit(QStringLiteral("４０９６"));
  EXPECT_EQ(spin->Text(), u"4096");
  BeepCounter beeps;
  Commit(QStringLiteral("好"));
  EXPECT_EQ(spin->Text(), u"4096");
  EXPECT_EQ(beeps.count, 1);
  ErrorCatcher errors;
  Focus(other);
  EXPECT_TRUE(errors.messages.empty());
  EXPECT_EQ(spin->AsInteger(), 4096);
}

TEST_F(SpinEntryTest, LeavingTextThatIsNoNumberIsARangeErrorNotTheMinimum) {
  ErrorCatcher errors;
  struct Case {
    const char16_t* typed;  // after everything is selected; nullptr: Backspace
    const char16_t* shown;
  };
  const Case cases[] = {{u"-", u"-"}, {u"+-", u"+-"}, {nullptr, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.shown));
    errors.messages.clear();
    Focus(spin);
    spin->SelectAll();
    if (c.typed)
      h.Type(spin, c.typed);
    else
      h.Key(spin, ui::VK_BACK);
    Focus(other);
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages[0], "Value must be between 1024 and 65535");
    EXPECT_TRUE(spin->Focused());
    EXPECT_EQ(spin->Text(), c.shown);
    spin->SetValue(8888);
  }
}

// A number typed a key at a time, or committed by an input method, is the
// number kept when the field is left: half-typed text ("1e", "-") is not
// turned into the minimum under the caret, nor "1" into "1.00" with the
// caret before the decimals, whatever the checks while typing.
TEST_F(SpinEntryTest, ANumberTypedKeyByKeyIsTheNumberKept) {
  struct Case {
    TValueType type;
    double min, max;
    const char16_t* typed;
    double value;
    const char16_t* shown;  // after leaving
  };
  const Case cases[] = {
      {vtFloat, 0, 0, u"1e3", 1000, u"1000.00"},
      {vtFloat, 1, 1e9, u"1e3", 1000, u"1000.00"},
      {vtFloat, 0, 0, u"2.5e3", 2500, u"2500.00"},
      {vtFloat, 0, 0, u"-1.5e-1", -0.15, u"-0.15"},
      {vtFloat, 0, 0, u"0.25", 0.25, u"0.25"},
      {vtFloat, 1, 100, u"1e3", 100, u"100.00"},  // beyond the bound: held to it
      {vtInteger, 0, 0, u"-5", -5, u"-5"},
      {vtInteger, -100, 100, u"-42", -42, u"-42"},
      {vtInteger, 0, 100, u"250", 100, u"100"},
  };
  for (const ext::TExtCheckOptions& options :
       {ext::TExtCheckOptions{coCheckOnChange, coCheckOnExit, coCropBeyondLimit},
        ext::TExtCheckOptions{coCheckOnChange, coCropBeyondLimit}}) {
    for (const Case& c : cases)
      for (bool commit : {false, true}) {
        SCOPED_TRACE(rtl::StringToUtf8(c.typed) + (commit ? " committed" : " typed") +
                     (options.Contains(coCheckOnExit) ? ", checked on exit" : ""));
        spin->SetCheckOptions(options);
        spin->SetValueType(c.type);
        spin->SetMinValue(0);
        spin->SetMaxValue(0);
        spin->SetMinValue(c.min);
        spin->SetMaxValue(c.max);
        spin->SetValue(c.min);
        Focus(spin);
        spin->SelectAll();
        if (commit)
          Commit(QString::fromStdU16String(c.typed));
        else
          h.Type(spin, c.typed);
        ErrorCatcher errors;
        Focus(other);
        EXPECT_TRUE(errors.messages.empty());
        EXPECT_DOUBLE_EQ(spin->Value(), c.value);
        if (options.Contains(coCheckOnExit)) {
          EXPECT_EQ(spin->Text(), c.shown);
        }
      }
  }
}

TEST_F(SpinEntryTest, AHeldButtonStopsOnceItsEditCannotBePressed) {
  struct Case {
    const char* name;
    void (*takeAway)(TExtSpinEdit*);
  };
  const Case cases[] = {
      {"edit disabled", [](TExtSpinEdit* s) { s->SetEnabled(false); }},
      {"edit hidden", [](TExtSpinEdit* s) { s->SetVisible(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spin->SetEnabled(true);
    spin->SetVisible(true);
    spin->SetValue(2000);
    Focus(spin);
    TExtSpinButton* b = spin->Button();
    ASSERT_NE(b, nullptr);
    h.MouseDown(b, ui::TPoint{2, 2});
    h.Advance(500);
    EXPECT_EQ(spin->Text(), u"2003");
    c.takeAway(spin);
    h.Advance(1000);
    EXPECT_EQ(spin->Text(), u"2003");
    EXPECT_EQ(b->State(), sbNotDown);
    spin->SetEnabled(true);
    spin->SetVisible(true);
    h.Advance(1000);
    EXPECT_EQ(spin->Text(), u"2003");
    h.MouseUp(b, ui::TPoint{2, 2});
  }
}

// The window's right-click menu pastes as Ctrl+V does.
TEST_F(SpinEntryTest, TheMenuPasteIsFilteredAsAKeyPaste) {
  struct Case {
    const char* pasted;
    const char16_t* shown;
  };
  for (const Case& c : {Case{"80ab", u"8888"}, Case{"２０００", u"2000"}, Case{"  4096 ", u"4096"}}) {
    SCOPED_TRACE(c.pasted);
    spin->SetValue(8888);
    spin->SelectAll();
    QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    exttest::PickFromMenu(h, spin->Widget(), "edit-paste");
    EXPECT_EQ(spin->Text(), c.shown);
  }
}

// Every number a whole-number field reads is one it shows digit for digit:
// fifteen digits, as its text is written. A sixteenth digit, typed, pasted
// or committed by an input method, is refused rather than rewritten.
TEST_F(SpinEntryTest, AWholeNumberFieldHoldsOnlyWhatItCanShow) {
  spin->SetCheckOptions({coCheckOnChange, coCheckOnExit, coCropBeyondLimit});
  spin->SetMinValue(0);
  spin->SetMaxValue(0);
  struct Case {
    TValueType type;
    bool thousands;
    const char16_t* typed;
    const char16_t* shown;
    double value;
    int beeps;
  };
  const Case cases[] = {
      {vtInteger, false, u"1234567890123456", u"123456789012345", 123456789012345.0, 1},
      {vtInteger, true, u"1234567890123456", u"123,456,789,012,345", 123456789012345.0, 1},
      {vtInteger, false, u"0000000000000000001", u"1", 1.0, 0},  // leading zeros hold no digit
      {vtHex, false, u"FFFFFFFFFFFFFF", u"FFFFFFFFFFFF", 281474976710655.0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.typed));
    spin->SetThousands(false);
    spin->SetValueType(c.type);
    spin->SetThousands(c.thousands);
    spin->SetValue(0);
    Focus(spin);
    spin->SelectAll();
    BeepCounter beeps;
    h.Type(spin, c.typed);
    EXPECT_EQ(spin->Text(), c.shown);
    EXPECT_EQ(spin->Value(), c.value);
    EXPECT_EQ(beeps.count, c.beeps);
  }

  spin->SetThousands(false);
  spin->SetValueType(vtInteger);
  spin->SetValue(-1);
  spin->SetSelStart(2);
  {
    BeepCounter beeps;
    h.Type(spin, u"99999999999999999");
    EXPECT_EQ(spin->Text(), u"-199999999999999");
    EXPECT_EQ(beeps.count, 3);
  }
  spin->SetValue(123);
  spin->SelectAll();
  {
    BeepCounter beeps;
    QApplication::clipboard()->setText(QStringLiteral("1234567890123456"));
    h.Key(spin, 'V', {ui::ssCtrl});
    EXPECT_EQ(spin->Text(), u"123");
    EXPECT_EQ(beeps.count, 1);
  }
  spin->SelectAll();
  Commit(QStringLiteral("１２３４５６７８９０１２３４５６"));
  EXPECT_EQ(spin->Text(), u"123456789012345");

  // Values set from code: held to what the field can show, read back as shown.
  struct Set {
    TValueType type;
    double set;
    const char16_t* shown;
    double value;
  };
  const Set sets[] = {
      {vtInteger, 1e19, u"999999999999999", 999999999999999.0},
      {vtInteger, -1e19, u"-999999999999999", -999999999999999.0},
      {vtInteger, std::numeric_limits<double>::infinity(), u"999999999999999", 999999999999999.0},
      {vtInteger, std::numeric_limits<double>::quiet_NaN(), u"0", 0.0},
      {vtInteger, 999999999999999.6, u"999999999999999", 999999999999999.0},
      {vtHex, 1e19, u"38D7EA4C67FFF", 999999999999999.0},
      {vtHex, -1e300, u"FFFC72815B398001", -999999999999999.0},
  };
  for (const Set& c : sets) {
    SCOPED_TRACE(c.set);
    spin->SetValueType(c.type);
    spin->SetValue(c.set);
    EXPECT_EQ(spin->Text(), c.shown);
    EXPECT_EQ(spin->Value(), c.value);
  }
}

// A change handler that frees the edit it was called for, however the
// change came: nothing of the freed edit or its button is touched after.
TEST_F(SpinEntryTest, AChangeHandlerMayFreeTheEdit) {
  struct Case {
    const char* how;
    std::function<void(uitest::Harness&, TExtSpinEdit*)> act;
  };
  const Case cases[] = {
      {"Up key", [](uitest::Harness& H, TExtSpinEdit* s) { H.Key(s, ui::VK_UP); }},
      {"wheel", [](uitest::Harness&, TExtSpinEdit* s) { exttest::Wheel(s, 120); }},
      {"typed digit", [](uitest::Harness& H, TExtSpinEdit* s) { H.Type(s, u"1"); }},
      // The press alone: the window it went to is gone before any release.
      {"button's upper half",
       [](uitest::Harness& H, TExtSpinEdit* s) {
         H.MouseDown(s->Button(), ui::TPoint{2, 2});
       }},
      {"button's lower half",
       [](uitest::Harness& H, TExtSpinEdit* s) {
         ui::TControl* b = s->Button();
         H.MouseDown(b, ui::TPoint{b->Width() - 2, b->Height() - 2});
       }},
      {"up-down's upper arrow",
       [](uitest::Harness& H, TExtSpinEdit* s) {
         s->SetButtonKind(bkStandard);
         H.MouseDown(s->UpDown(), ui::TPoint{4, 2});
       }},
      {"up-down's lower arrow",
       [](uitest::Harness& H, TExtSpinEdit* s) {
         s->SetButtonKind(bkStandard);
         H.MouseDown(s->UpDown(), ui::TPoint{4, s->UpDown()->Height() - 2});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto* doomed = new TExtSpinEdit(form);
    doomed->SetParent(form);
    doomed->SetBounds(140, 10, 100, 24);
    doomed->SetValue(5);
    h.ProcessEvents();
    doomed->SetFocus();
    h.ProcessEvents();
    doomed->SetSelStart(1);
    QPointer<QWidget> window(doomed->Widget());
    bool topOrBottom = false;
    doomed->OnChange = [&](ui::TObject* sender) { delete static_cast<TExtSpinEdit*>(sender); };
    doomed->OnTopClick = doomed->OnBottomClick = [&](ui::TObject*) { topOrBottom = true; };
    c.act(h, doomed);
    h.ProcessEvents();
    h.Advance(1000);
    h.ProcessEvents();
    EXPECT_TRUE(window.isNull());
    // Freed by its change: no click event of a control that is gone.
    EXPECT_FALSE(topOrBottom);
  }
}

}  // namespace

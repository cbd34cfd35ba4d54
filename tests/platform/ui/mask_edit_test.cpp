// The masked edit as a user drives it: typing, pasting, cutting and undoing
// through the mask, composed text, and a limit that counts bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>

#include "platform/ui/clipboard.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/mask_edit.h"
#include "tests/platform/ui/harness.h"

namespace {

using namespace ui;

struct MaskEditTest : ::testing::Test {
  uitest::Harness h;
  TForm* form = nullptr;
  TCustomMaskEdit* edit = nullptr;
  int beeps = 0;

  void SetUp() override {
    SetBeepHook([this] { ++beeps; });
    form = h.MakeForm<TForm>();
    form->SetBounds(0, 0, 240, 120);
    edit = new TCustomMaskEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 160, 24);
    h.Show(form);
    edit->SetFocus();
    h.ProcessEvents();
  }
  void TearDown() override { SetBeepHook(nullptr); }

  void Select(int Start, int Length) {
    edit->SetSelStart(Start);
    edit->SetSelLength(Length);
  }
  void Paste(const String& Text) {
    Clipboard()->SetAsText(Text);
    h.Key(edit, 'V', {ssCtrl});
  }
  void Commit(const QString& Text) {
    QInputMethodEvent preedit(Text, {});
    QApplication::sendEvent(edit->Widget(), &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(Text);
    QApplication::sendEvent(edit->Widget(), &commit);
    h.ProcessEvents();
  }
};

// Every way text enters keeps to the mask's places: nothing shifts against
// its literals, refused characters stay out, a selection is blanked first.
TEST_F(MaskEditTest, PasteCutTypeAndUndoKeepToTheMask) {
  struct Case {
    const char* name;
    String start;  // the value before
    int selStart, selLength;
    std::function<void(MaskEditTest&)> act;
    String shown;      // the text as shown after
    String clipboard;  // after the act, when it copies ("" to skip)
  };
  const Case cases[] = {
      {"paste one digit at the start", u"123-456", 0, 0, [](MaskEditTest& t) { t.Paste(u"7"); }, u"723-456",
       u""},
      {"paste over all, the literal taken as the mask's", u"", 0, 7,
       [](MaskEditTest& t) { t.Paste(u"123-456"); }, u"123-456", u""},
      {"paste drops what the mask refuses", u"", 0, 0, [](MaskEditTest& t) { t.Paste(u"a1x2"); }, u"12_-___",
       u""},
      {"paste runs past the literal", u"123-456", 1, 0, [](MaskEditTest& t) { t.Paste(u"8888"); }, u"188-886",
       u""},
      {"paste stops at the mask's end", u"123-456", 5, 0, [](MaskEditTest& t) { t.Paste(u"99999"); },
       u"123-499", u""},
      {"cut blanks the editable places", u"123-456", 1, 4,
       [](MaskEditTest& t) { t.h.Key(t.edit, 'X', {ssCtrl}); }, u"1__-_56", u"23-4"},
      {"Shift+Delete cuts too", u"123-456", 4, 3,
       [](MaskEditTest& t) { t.h.Key(t.edit, VK_DELETE, {ssShift}); }, u"123-___", u"456"},
      {"Delete of a selection blanks it", u"123-456", 0, 7,
       [](MaskEditTest& t) { t.h.Key(t.edit, VK_DELETE); }, u"___-___", u""},
      {"typing over a selection blanks it first", u"123-456", 0, 7,
       [](MaskEditTest& t) { t.h.Type(t.edit, u"9"); }, u"9__-___", u""},
      {"Ctrl+Z gives back the text before the last edit", u"123-456", 0, 7,
       [](MaskEditTest& t) {
         t.h.Type(t.edit, u"9");
         t.h.Key(t.edit, 'Z', {ssCtrl});
       },
       u"123-456", u""},
      {"Ctrl+Z twice gives the edit back", u"123-456", 0, 0,
       [](MaskEditTest& t) {
         t.Paste(u"7");
         t.h.Key(t.edit, 'Z', {ssCtrl});
         t.h.Key(t.edit, 'Z', {ssCtrl});
       },
       u"723-456", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->SetEditMask(u"!999-999;1;_");
    edit->SetText(c.start);
    Select(c.selStart, c.selLength);
    Clipboard()->SetAsText(u"-");
    c.act(*this);
    h.ProcessEvents();
    EXPECT_EQ(edit->EditText(), c.shown);
    String value = c.shown;
    for (char16_t& ch : value)
      if (ch == u'_') ch = u' ';
    while (!value.empty() && value.back() == u' ') value.pop_back();
    EXPECT_EQ(edit->Text(), value);
    if (!c.clipboard.empty()) {
      EXPECT_EQ(Clipboard()->AsText(), c.clipboard);
    }
  }
}

// A blank that can also be typed: the typed zeros are the value's.
TEST_F(MaskEditTest, TypedCharactersEqualToTheBlankStay) {
  edit->SetEditMask(u"999;1;0");
  edit->SetText(String());
  EXPECT_EQ(edit->EditText(), u"000");
  EXPECT_EQ(edit->Text(), u"");
  h.Key(edit, VK_HOME);
  h.Type(edit, u"100");
  EXPECT_EQ(edit->EditText(), u"100");
  EXPECT_EQ(edit->Text(), u"100");
  edit->SetEditMask(u"000;1;0");
  edit->SetText(u"1");
  EXPECT_THROW(edit->ValidateEdit(), EDBEditError) << "the blank zeros are no typed digits";
  edit->SetSelStart(1);
  h.Type(edit, u"00");
  EXPECT_NO_THROW(edit->ValidateEdit());
  EXPECT_EQ(edit->Text(), u"100");
}

// An input method's committed text is typed text: it goes through the mask.
TEST_F(MaskEditTest, ComposedTextGoesThroughTheMask) {
  edit->SetEditMask(u"!999-999;1;_");
  edit->SetText(String());
  edit->SetSelStart(0);
  Commit(QStringLiteral("12a3"));
  EXPECT_EQ(edit->EditText(), u"123-___");
  EXPECT_EQ(edit->Text(), u"123-");
  EXPECT_TRUE(edit->Modified());
  // Over a selection: the composition leaves it for the typed text to blank.
  edit->SetText(u"123-456");
  Select(4, 3);
  QInputMethodEvent preedit(QStringLiteral("qi"), {});
  QApplication::sendEvent(edit->Widget(), &preedit);
  EXPECT_EQ(edit->EditText(), u"123-456");
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("78"));
  QApplication::sendEvent(edit->Widget(), &commit);
  EXPECT_EQ(edit->EditText(), u"123-78_");
}

// A limit in bytes of the system page: typing, pasting and composing stop
// where the next character would not fit, never inside a character.
TEST_F(MaskEditTest, ALimitInBytesStopsBetweenCharacters) {
  struct Case {
    const char* name;
    std::function<void(MaskEditTest&)> act;
    String text;
    int beeps;
  };
  const Case cases[] = {
      {"typed", [](MaskEditTest& t) { t.h.Type(t.edit, u"中文中文中文"); }, u"中文中", 3},
      {"typed after a letter", [](MaskEditTest& t) { t.h.Type(t.edit, u"a中文中"); }, u"a中文", 1},
      {"pasted", [](MaskEditTest& t) { t.Paste(u"中文中文中文"); }, u"中文中", 1},
      {"pasted over a selection",
       [](MaskEditTest& t) {
         t.h.Type(t.edit, u"abcdef");
         t.Select(2, 2);
         t.Paste(u"中文");
       },
       u"ab中ef", 1},
      {"composed", [](MaskEditTest& t) { t.Commit(QStringLiteral("中文中文")); }, u"中文中", 1},
  };
  edit->SetMaxLength(6);
  edit->SetMaxLengthInBytes(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->SetText(String());
    beeps = 0;
    c.act(*this);
    h.ProcessEvents();
    EXPECT_EQ(edit->Text(), c.text);
    EXPECT_EQ(beeps, c.beeps);
  }
  // Counted in characters, the same limit takes all six.
  edit->SetMaxLengthInBytes(false);
  edit->SetText(String());
  h.Type(edit, u"中文中文中文");
  EXPECT_EQ(edit->Text(), u"中文中文中文");
}

}  // namespace

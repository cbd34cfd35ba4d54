// The masked edit as a user drives it: typing, pasting, cutting and undoing
// through the mask, composed text, and a limit that counts bytes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPointer>
#include <QPlainTextEdit>

#include "platform/ui/core/clipboard.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/widgets/mask_edit.h"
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
  // Right-clicks the edit and picks the entry of its menu named Entry.
  void Menu(const char* Entry) {
    QWidget* w = edit->Widget();
    QWidget* at = w;
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) at = m->viewport();
    QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(4, 4), at->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(at, &press);
    h.ProcessEvents();
    QPointer<QMenu> menu = w->findChild<QMenu*>();
    ASSERT_TRUE(menu) << "no menu opened";
    QAction* action = menu->findChild<QAction*>(QLatin1String(Entry));
    ASSERT_NE(action, nullptr) << Entry;
    if (action->isEnabled()) action->trigger();
    menu->close();
    h.ProcessEvents();
    delete menu;  // when closing left it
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
      // The page has no picture for it: it would be kept as "?".
      {"typed beyond the page", [](MaskEditTest& t) { t.h.Type(t.edit, u"a\U0001F600b"); }, u"ab", 1},
      {"pasted beyond the page", [](MaskEditTest& t) { t.Paste(u"a\U0001F600b"); }, u"ab", 1},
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

// A limit bounds what the user adds: a text put in by code, or there before
// the limit, stays whole in the one-line and the multi-line window, and
// typing or pasting into it adds nothing until it is within the limit.
TEST_F(MaskEditTest, ALimitLeavesALongerTextWholeAndRefusesMore) {
  for (const bool multiLine : {false, true}) {
    SCOPED_TRACE(multiLine ? "multi-line" : "one line");
    edit->SetMaxLength(0);
    edit->SetMultiLine(multiLine);
    h.ProcessEvents();
    edit->SetText(u"abcdefgh");
    edit->SetMaxLength(3);
    EXPECT_EQ(edit->Text(), u"abcdefgh") << "a limit set on a longer text";
    edit->SetText(u"ijklmnop");
    EXPECT_EQ(edit->Text(), u"ijklmnop") << "a longer text set under the limit";
    edit->SetFocus();
    h.ProcessEvents();
    Select(8, 0);
    h.Type(edit, u"q");
    Paste(u"rs");
    EXPECT_EQ(edit->Text(), u"ijklmnop") << "nothing more goes in";
    Select(0, 8);
    h.Type(edit, u"wxyz");
    EXPECT_EQ(edit->Text(), u"wxy") << "typed over it, up to the limit";
    edit->SetText(u"ab");
    Select(2, 0);
    h.Type(edit, u"cd");
    EXPECT_EQ(edit->Text(), u"abc");
  }
}

// A one-line edit takes a pasted text up to its first line break, with or
// without a limit, from the keys and from its menu; the multi-line window
// keeps the breaks.
TEST_F(MaskEditTest, AOneLineEditPastesUpToTheFirstLineBreak) {
  for (int limit : {0, 20}) {
    SCOPED_TRACE(limit);
    edit->SetMaxLength(limit);
    for (const String& pasted : {String(u"ab\r\ncd"), String(u"ab\ncd"), String(u"ab\rcd")}) {
      edit->SetText(u"x");
      Select(1, 0);
      Paste(pasted);
      EXPECT_EQ(edit->Text(), u"xab");
    }
    edit->SetText(u"x");
    Select(1, 0);
    Clipboard()->SetAsText(u"ab\ncd");
    Menu("edit-paste");
    EXPECT_EQ(edit->Text(), u"xab");
  }
}

// The window's own right-click menu changes the text as the keys do: through
// the mask and within the limit, and its undo is the edit's.
TEST_F(MaskEditTest, TheRightClickMenuGoesThroughTheMaskAndTheLimit) {
  struct Case {
    const char* name;
    String mask;
    String start;
    int selStart, selLength;
    std::function<void(MaskEditTest&)> act;
    String shown;
  };
  const Case cases[] = {
      {"paste at the start", u"!999-999;1;_", u"123-456", 0, 0,
       [](MaskEditTest& t) {
         Clipboard()->SetAsText(u"7");
         t.Menu("edit-paste");
       },
       u"723-456"},
      {"paste drops what the mask refuses", u"!999-999;1;_", u"", 0, 7,
       [](MaskEditTest& t) {
         Clipboard()->SetAsText(u"a1-x2");
         t.Menu("edit-paste");
       },
       u"12_-___"},
      {"cut blanks the editable places", u"!999-999;1;_", u"123-456", 1, 4,
       [](MaskEditTest& t) { t.Menu("edit-cut"); }, u"1__-_56"},
      {"delete blanks the editable places", u"!999-999;1;_", u"123-456", 0, 7,
       [](MaskEditTest& t) { t.Menu("edit-delete"); }, u"___-___"},
      {"undo gives back the text before the typing", u"!999-999;1;_", u"123-456", 0, 7,
       [](MaskEditTest& t) {
         t.h.Type(t.edit, u"9");
         t.Menu("edit-undo");
       },
       u"123-456"},
      {"paste within a limit of bytes", u"", u"", 0, 0,
       [](MaskEditTest& t) {
         t.edit->SetMaxLength(6);
         t.edit->SetMaxLengthInBytes(true);
         Clipboard()->SetAsText(u"中文中文中文");
         t.Menu("edit-paste");
       },
       u"中文中"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->SetMaxLength(0);
    edit->SetMaxLengthInBytes(false);
    edit->SetEditMask(c.mask);
    edit->SetText(c.start);
    Select(c.selStart, c.selLength);
    c.act(*this);
    EXPECT_EQ(edit->EditText(), c.shown);
    EXPECT_EQ(edit->Widget()->findChild<QMenu*>(), nullptr);
  }
}

// A composition over a selection in the multi-line window leaves the
// selection to the committed text: given up, it takes nothing away.
TEST_F(MaskEditTest, AMultiLineCompositionKeepsTheSelectionUntilItIsCommitted) {
  edit->SetMultiLine(true);
  h.ProcessEvents();
  edit->SetFocus();
  struct Case {
    const char* name;
    QString commit;
    String text;
  };
  const Case cases[] = {
      {"given up", QString(), u"abc def"},
      {"committed", QStringLiteral("中"), u"中 def"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->SetText(u"abc def");
    Select(0, 3);
    QInputMethodEvent preedit(QStringLiteral("zhong"), {});
    QApplication::sendEvent(edit->Widget(), &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(c.commit);
    QApplication::sendEvent(edit->Widget(), &commit);
    h.ProcessEvents();
    EXPECT_EQ(edit->Text(), c.text);
  }
}

// Text dropped on the edit would pass by the mask and the limit: no window
// of either kind takes a drop (found as Qt finds a drop's target: the widget
// under the point, or the first one above it that accepts drops).
TEST_F(MaskEditTest, NoWindowOfTheEditTakesDroppedText) {
  for (bool multiLine : {false, true}) {
    SCOPED_TRACE(multiLine ? "multi-line" : "one line");
    edit->SetMultiLine(multiLine);
    h.ProcessEvents();
    QWidget* w = edit->Widget();
    QWidget* target = w->childAt(QPoint(w->width() / 2, w->height() / 2));
    if (!target) target = w;
    while (target && !target->acceptDrops() && target != w) target = target->parentWidget();
    EXPECT_FALSE(target && target->acceptDrops());
  }
}

}  // namespace

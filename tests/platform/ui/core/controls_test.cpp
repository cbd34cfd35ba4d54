// Standard controls: layout, fonts and colours, and the behaviour code relies on.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <QWidget>

#include "platform/ui/widgets/mask_edit.h"
#include "platform/ui/widgets/scroll_bar.h"
#include "tests/platform/ui/harness.h"
#include "tests/platform/ui/user_input.h"

namespace {

using namespace ui;

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = h.MakeForm<TForm>();
    form->SetBounds(0, 0, 200, 100);
  }
  template <class T>
  T* Add(TWinControl* parent = nullptr) {
    auto* c = new T(form);
    c->SetParent(parent ? parent : form);
    return c;
  }
  uitest::Harness h;
  TForm* form = nullptr;
};

TEST_F(ControlsTest, AlignFillsTheClientInCreationOrder) {
  auto* top1 = Add<TPanel>();
  top1->SetHeight(20);
  top1->SetAlign(alTop);
  auto* bottom = Add<TPanel>();
  bottom->SetHeight(10);
  bottom->SetAlign(alBottom);
  auto* top2 = Add<TPanel>();
  top2->SetHeight(15);
  top2->SetAlign(alTop);
  auto* left = Add<TPanel>();
  left->SetWidth(30);
  left->SetAlign(alLeft);
  auto* right = Add<TPanel>();
  right->SetWidth(25);
  right->SetAlign(alRight);
  auto* client = Add<TPanel>();
  client->SetAlign(alClient);
  EXPECT_EQ(top1->BoundsRect(), Rect(0, 0, 200, 20));
  EXPECT_EQ(top2->BoundsRect(), Rect(0, 20, 200, 35));
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 90, 200, 100));
  EXPECT_EQ(left->BoundsRect(), Rect(0, 35, 30, 90));
  EXPECT_EQ(right->BoundsRect(), Rect(175, 35, 200, 90));
  EXPECT_EQ(client->BoundsRect(), Rect(30, 35, 175, 90));

  top1->SetHeight(30);
  EXPECT_EQ(top2->Top(), 30);
  EXPECT_EQ(client->BoundsRect(), Rect(30, 45, 175, 90));
  top1->Hide();
  EXPECT_EQ(top2->Top(), 0);
  form->SetBounds(0, 0, 300, 200);
  EXPECT_EQ(client->BoundsRect(), Rect(30, 15, 275, 190));
  EXPECT_EQ(bottom->Top(), 190);
}

TEST_F(ControlsTest, AnchorsFollowTheParentsRightAndBottom) {
  auto* pinned = Add<TButton>();
  pinned->SetBounds(150, 70, 40, 20);
  pinned->SetAnchors({akRight, akBottom});
  auto* stretched = Add<TEdit>();
  stretched->SetBounds(10, 10, 100, 21);
  stretched->SetAnchors({akLeft, akTop, akRight});
  form->SetBounds(0, 0, 250, 130);
  EXPECT_EQ(pinned->BoundsRect(), Rect(200, 100, 240, 120));
  EXPECT_EQ(stretched->Width(), 150);
}

// Positions and sizes at the ends of an int (a damaged layout): the control
// keeps a rectangle that is not inside out, so the area repainted around a
// move and everything measured from its bounds stays right.
TEST_F(ControlsTest, BoundsAtTheEndsOfAnIntStayARealRectangle) {
  const int big = std::numeric_limits<int>::max();
  const int small = std::numeric_limits<int>::min();
  const struct {
    int left, top, width, height;
  } cases[] = {{8, big, 240, 120}, {big, 8, 240, 120}, {small + 111, small, 240, 120}, {8, 8, big, big}};
  h.Show(form);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height);
    auto* panel = Add<TPanel>();
    panel->SetBounds(8, 8, 240, 120);
    panel->SetBounds(c.left, c.top, c.width, c.height);
    const TRect r = panel->BoundsRect();
    EXPECT_FALSE(r.IsEmpty());
    // What a move repaints: the old place and the new one.
    const TRect moved = UnionRect(Rect(8, 8, 248, 128), r);
    EXPECT_GT(moved.Width(), 0);
    EXPECT_GT(moved.Height(), 0);
    EXPECT_EQ(r.Width(), panel->Width());
    EXPECT_EQ(r.Height(), panel->Height());
    EXPECT_EQ(r.Left, panel->Left());
    EXPECT_EQ(r.Top, panel->Top());
    delete panel;
  }
}

// Combo boxes and buttons are drawn by the style through a picture of their
// whole size: one given a size beyond any screen (a damaged layout) shows no
// more than a screen holds, instead of asking for gigabytes at its first paint.
TEST_F(ControlsTest, StyleDrawnControlsBeyondAnyScreenShowWhatAScreenHolds) {
  // The style paints these through a picture of their whole size, which took
  // seconds at 8,192 px a side.
  constexpr int kStyledSide = 4096;
  h.Show(form);
  for (int kind = 0; kind < 2; ++kind) {
    for (TPoint size : {Point(16777215, 120), Point(145, 65535), Point(8192, 8192)}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " " << size.X << "x" << size.Y);
      TWinControl* c = kind == 0 ? static_cast<TWinControl*>(Add<TComboBox>()) : Add<TButton>();
      c->SetBounds(8, 8, size.X, size.Y);
      h.ProcessEvents();
      EXPECT_LE(c->Widget()->width(), kStyledSide);
      // The control takes the size its window shows.
      EXPECT_EQ(c->Width(), c->Widget()->width());
      EXPECT_LE(c->Widget()->height(), kStyledSide);
      EXPECT_TRUE(c->Widget()->isVisible());
      delete c;
    }
  }
}

// A widget draws its own text through the glyph cache, which renders each
// glyph whole. A font from a damaged layout far taller than any screen
// reaches the widget at the tallest a screen shows; the control keeps its own.
TEST_F(ControlsTest, AWidgetsFontIsNoTallerThanAScreenShows) {
  constexpr int kTallest = 4096;
  auto* panel = Add<TPanel>();
  auto* own = Add<TEdit>();
  auto* inherited = Add<TEdit>(panel);
  struct Case {
    int height, shown;
  };
  for (Case c : {Case{-11, 11}, Case{-kTallest, kTallest}, Case{-kTallest - 1, kTallest},
                 Case{-16000, kTallest}, Case{16384, kTallest}}) {
    SCOPED_TRACE(c.height);
    own->Font()->SetHeight(c.height);
    panel->Font()->SetHeight(c.height);
    EXPECT_EQ(own->Font()->Height(), c.height);
    EXPECT_EQ(inherited->Font()->Height(), c.height);
    EXPECT_EQ(own->Widget()->font().pixelSize(), c.shown);
    EXPECT_EQ(inherited->Widget()->font().pixelSize(), c.shown);
  }
}

TEST_F(ControlsTest, ParentFontAndColourFollowUntilSetOwn) {
  auto* panel = Add<TPanel>();
  auto* label = Add<TLabel>(panel);
  EXPECT_TRUE(label->ParentFont());
  panel->Font()->SetSize(14);
  EXPECT_EQ(label->Font()->Size(), 14);
  label->Font()->SetStyle({fsBold});
  EXPECT_FALSE(label->ParentFont());
  panel->Font()->SetSize(20);
  EXPECT_EQ(label->Font()->Size(), 14);
  EXPECT_TRUE(label->ParentColor());
  panel->SetColor(clLime);
  EXPECT_EQ(label->Color(), clLime);
  label->SetColor(clRed);
  panel->SetColor(clBlue);
  EXPECT_EQ(label->Color(), clRed);
}

TEST_F(ControlsTest, FontSizeAndHeightAgreeAtScreenResolution) {
  TFont f;
  EXPECT_EQ(f.Name(), u"Tahoma");
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.Height(), -11);
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -16);
  f.SetHeight(-24);
  EXPECT_EQ(f.Size(), 18);
  EXPECT_EQ(MapFontFace(u"tahoma"), u"DejaVu Sans");
  EXPECT_EQ(MapFontFace(u"宋体"), u"WenQuanYi Micro Hei");
}

TEST_F(ControlsTest, ColoursResolveThroughTheFixedSystemTable) {
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
  EXPECT_EQ(ColorToRGB(clBtnFace), static_cast<std::uint32_t>(RGBColor(240, 240, 240)));
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFFu);
  EXPECT_EQ(static_cast<std::uint32_t>(clBtnFace), 0x8000000Fu);
  EXPECT_EQ(ColorToString(clBtnFace), u"clBtnFace");
  EXPECT_EQ(ColorToString(RGBColor(1, 2, 3)), u"$00030201");
}

TEST_F(ControlsTest, ButtonClickRunsEvenWhenDisabledButTheMouseDoesNot) {
  auto* b = Add<TButton>();
  b->SetBounds(10, 10, 75, 25);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  h.Show(form);
  h.Click(b);
  EXPECT_EQ(clicks, 1);
  b->SetEnabled(false);
  h.Click(b);
  EXPECT_EQ(clicks, 1);
  b->Click();
  EXPECT_EQ(clicks, 2);
  b->SetModalResult(mrYes);
  b->Click();
  EXPECT_EQ(form->ModalResult(), mrYes);
}

TEST_F(ControlsTest, ADisabledWindowHearsNoKeysOrMouseEvenWhenSentStraightToIt) {
  class TListening : public TCustomControl {
   public:
    using TCustomControl::TCustomControl;
    std::vector<unsigned> heard;
    void Dispatch(TMessage& m) override {
      if (m.Msg == WM_KEYDOWN || m.Msg == WM_CHAR || m.Msg == WM_LBUTTONDOWN || m.Msg == WM_MOUSEWHEEL)
        heard.push_back(m.Msg);
      TCustomControl::Dispatch(m);
    }
  };
  auto* panel = Add<TListening>();
  panel->SetBounds(0, 0, 200, 100);
  auto* c = Add<TListening>(panel);
  c->SetBounds(10, 10, 80, 40);
  c->SetTabStop(true);
  h.Show(form);
  h.Key(c, 'A');
  h.Click(c);
  EXPECT_EQ(c->heard, (std::vector<unsigned>{WM_KEYDOWN, WM_CHAR, WM_LBUTTONDOWN}));
  c->heard.clear();
  for (TControl* disabled : std::initializer_list<TControl*>{c, panel}) {
    SCOPED_TRACE(disabled == c ? "the control" : "its parent");
    disabled->SetEnabled(false);
    h.Key(c, 'A');
    h.Key(c, VK_DELETE, TShiftState{ssCtrl});
    h.Click(c);
    EXPECT_TRUE(c->heard.empty());
    disabled->SetEnabled(true);
  }
  h.Key(c, VK_DELETE);
  EXPECT_EQ(c->heard, (std::vector<unsigned>{WM_KEYDOWN}));
}

// Tab follows TabOrder, not the order the controls were made in; a place
// beyond either end goes to that end.
TEST_F(ControlsTest, TabFollowsTheTabOrderSet) {
  auto* a = Add<TEdit>();
  auto* b = Add<TEdit>();
  auto* c = Add<TEdit>();
  auto* label = Add<TPanel>();  // windowed too: it counts, though Tab skips it
  for (TEdit* e : {a, b, c}) e->SetTabStop(true);
  EXPECT_EQ(std::vector<int>({a->TabOrder(), b->TabOrder(), c->TabOrder(), label->TabOrder()}),
            std::vector<int>({0, 1, 2, 3}));
  h.Show(form);
  c->SetTabOrder(0);
  EXPECT_EQ(std::vector<int>({c->TabOrder(), a->TabOrder(), b->TabOrder()}), std::vector<int>({0, 1, 2}));
  b->SetTabOrder(-4);
  a->SetTabOrder(99);
  EXPECT_EQ(std::vector<int>({b->TabOrder(), c->TabOrder(), label->TabOrder(), a->TabOrder()}),
            std::vector<int>({0, 1, 2, 3}));
  // b, c, (panel), a: Tab walks that way round.
  b->SetFocus();
  h.ProcessEvents();
  const TEdit* expected[] = {c, a, b};
  for (const TEdit* next : expected) {
    TWinControl* from = a->Focused() ? a : b->Focused() ? b : c;
    h.Key(from, VK_TAB);
    h.ProcessEvents();
    EXPECT_TRUE(next->Focused()) << (next == a ? "a" : next == b ? "b" : "c");
  }
  // A control set before it has a parent takes its place when it gets one.
  auto* d = new TEdit(form);
  d->SetTabOrder(1);
  EXPECT_EQ(d->TabOrder(), 1);
  d->SetParent(form);
  EXPECT_EQ(d->TabOrder(), 1);
  EXPECT_EQ(c->TabOrder(), 2);
}

TEST_F(ControlsTest, ACharacterBeyondSixteenBitsArrivesAsBothHalves) {
  class TTyped : public TCustomControl {
   public:
    using TCustomControl::TCustomControl;
    std::u16string typed;
    void Dispatch(TMessage& m) override {
      if (m.Msg == WM_CHAR) typed.push_back(static_cast<char16_t>(m.WParam));
      TCustomControl::Dispatch(m);
    }
  };
  auto* c = Add<TTyped>();
  c->SetTabStop(true);
  h.Show(form);
  const QString text = QString::fromUtf16(u"\U00020BB7");  // a CJK character outside the basic plane
  ASSERT_EQ(text.size(), 2);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(c->Widget(), &press);
  EXPECT_EQ(c->typed, u"\U00020BB7");
}

TEST_F(ControlsTest, EditReportsEveryChangeAndHonoursLimits) {
  auto* e = Add<TEdit>();
  int changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  e->SetText(u"1");  // before the window exists
  EXPECT_EQ(changes, 1);
  h.Show(form);
  EXPECT_EQ(changes, 1);  // making the window is no change
  EXPECT_EQ(e->Text(), u"1");
  e->SetFocus();
  h.Type(e, u"23");
  EXPECT_EQ(e->Text(), u"123");
  EXPECT_EQ(changes, 3);
  e->SetMaxLength(4);
  h.Type(e, u"456");
  EXPECT_EQ(e->Text(), u"1234");
  e->SetReadOnly(true);
  h.Type(e, u"x");
  EXPECT_EQ(e->Text(), u"1234");
  e->SetReadOnly(false);
  // OnKeyPress may change or drop the character.
  e->SetText(u"");
  e->OnKeyPress = [](TObject*, char16_t& k) {
    if (k == u'a') k = u'b';
    if (k == u'z') k = 0;
  };
  h.Type(e, u"aza");
  EXPECT_EQ(e->Text(), u"bb");
  e->OnKeyDown = [](TObject*, std::uint16_t& k, TShiftState) {
    if (k == VK_BACK) k = 0;
  };
  h.Key(e, VK_BACK);
  EXPECT_EQ(e->Text(), u"bb");
}

// The limit bounds typing only: a longer text, set before or after the
// window is made or there when the limit comes, stays whole and unchanged.
TEST_F(ControlsTest, EditLimitKeepsALongerTextWhole) {
  auto* e = Add<TEdit>();
  e->SetMaxLength(3);
  e->SetText(u"abcdefgh");
  h.Show(form);
  EXPECT_EQ(e->Text(), u"abcdefgh") << "set before the window";
  int changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  e->SetText(u"ijklmnop");
  e->SetMaxLength(2);
  EXPECT_EQ(e->Text(), u"ijklmnop") << "set on the window, then a lower limit";
  EXPECT_EQ(changes, 1) << "the limit changes nothing";
  e->SetFocus();
  e->SetSelStart(8);
  h.Type(e, u"q");
  EXPECT_EQ(e->Text(), u"ijklmnop") << "typing adds nothing";
  e->SetText(u"a");
  e->SetSelStart(1);
  h.Type(e, u"bcd");
  EXPECT_EQ(e->Text(), u"ab") << "a shorter text takes typing up to the limit again";
}

// A container that takes F5 from any control inside it.
class KeyTakingPanel : public TPanel {
 public:
  using TPanel::TPanel;
  std::vector<std::pair<WPARAM, LPARAM>> heard;

 protected:
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CM_CHILDKEY) {
      heard.emplace_back(Message.WParam, Message.LParam);
      if (Message.WParam == VK_F5) {
        Message.Result = 1;
        return;
      }
    }
    TPanel::Dispatch(Message);
  }
};

class DesignableEdit : public TEdit {
 public:
  using TComponent::SetComponentState;
  using TEdit::TEdit;
};

TEST_F(ControlsTest, ContainersHearAChildsKeyFirstAndMayTakeIt) {
  auto* outer = Add<KeyTakingPanel>();
  auto* inner = Add<TPanel>(outer);
  auto* e = Add<DesignableEdit>(inner);
  std::vector<std::uint16_t> downs;
  e->OnKeyDown = [&](TObject*, std::uint16_t& k, TShiftState) { downs.push_back(k); };
  h.Show(form);
  e->SetFocus();
  h.Key(e, VK_F5);
  h.Key(e, VK_F3);
  // Through the panel between them, with the control that has the key.
  ASSERT_EQ(outer->heard.size(), 2u);
  EXPECT_EQ(outer->heard[0].first, VK_F5);
  EXPECT_EQ(outer->heard[0].second, reinterpret_cast<LPARAM>(static_cast<TWinControl*>(e)));
  EXPECT_EQ(downs, (std::vector<std::uint16_t>{VK_F3})) << "a key the container took is gone";
  // At design time keys go to the control alone.
  e->SetComponentState(csDesigning, true);
  outer->heard.clear();
  e->Perform(WM_KEYDOWN, VK_F5, 0);
  EXPECT_TRUE(outer->heard.empty());
  e->SetComponentState(csDesigning, false);
}

TEST_F(ControlsTest, MemoLinesAddInsertDelete) {
  auto* m = Add<TMemo>();
  m->Lines()->Add(u"one");
  m->Lines()->Add(u"二");
  EXPECT_EQ(m->Text(), u"one\r\n二\r\n");
  h.Show(form);
  m->Lines()->Add(u"three");
  EXPECT_EQ(m->Lines()->Count(), 3);
  EXPECT_EQ(m->Lines()->Get(2), u"three");
  m->Lines()->Insert(0, u"zero");
  m->Lines()->Delete(2);
  EXPECT_EQ(m->Lines()->ToVector(), (std::vector<String>{u"zero", u"one", u"three"}));
  EXPECT_THROW(m->Lines()->Get(3), rtl::EStringListError);
  m->Lines()->Clear();
  EXPECT_EQ(m->Lines()->Count(), 0);
}

TEST_F(ControlsTest, MemoLinesFollowEveryChangeOfTheText) {
  auto* m = Add<TMemo>();
  m->SetText(u"a\r\nb");
  EXPECT_EQ(m->Lines()->Count(), 2);
  m->SetText(u"c");  // without a widget the stored text decides
  EXPECT_EQ(m->Lines()->Get(0), u"c");
  h.Show(form);
  EXPECT_EQ(m->Lines()->Count(), 1);
  h.Type(m, u"x");  // typed into the widget
  EXPECT_EQ(m->Lines()->Get(m->Lines()->Count() - 1).find(u'x') != String::npos, true);
  m->SetText(u"1\r\n2\r\n3");
  EXPECT_EQ(m->Lines()->ToVector(), (std::vector<String>{u"1", u"2", u"3"}));
  m->Lines()->SetStrings(1, u"two");
  EXPECT_EQ(m->Text(), u"1\r\ntwo\r\n3\r\n");
  EXPECT_EQ(m->Lines()->Values(u"none"), u"");
}

TEST_F(ControlsTest, CheckBoxClickFollowsEveryChange) {
  auto* c = Add<TCheckBox>();
  c->SetBounds(10, 10, 100, 17);
  int clicks = 0;
  c->OnClick = [&](TObject*) { ++clicks; };
  c->SetChecked(true);
  EXPECT_EQ(clicks, 1);
  c->SetChecked(true);
  EXPECT_EQ(clicks, 1);
  h.Show(form);
  h.Click(c, Point(5, 8));
  EXPECT_FALSE(c->Checked());
  EXPECT_EQ(clicks, 2);
}

TEST_F(ControlsTest, RadioButtonsFormOneGroupPerParent) {
  auto* a = Add<TRadioButton>();
  auto* b = Add<TRadioButton>();
  auto* box = Add<TGroupBox>();
  auto* other = Add<TRadioButton>(box);
  a->SetBounds(5, 5, 80, 17);
  b->SetBounds(5, 30, 80, 17);
  int clicksB = 0;
  b->OnClick = [&](TObject*) { ++clicksB; };
  a->SetChecked(true);
  other->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(other->Checked());
  EXPECT_EQ(clicksB, 1);
  b->SetChecked(false);  // a group may be left with none checked
  EXPECT_FALSE(a->Checked());
  EXPECT_FALSE(b->Checked());
  h.Show(form);
  h.Click(a, Point(5, 8));
  EXPECT_TRUE(a->Checked());
  h.Click(b, Point(5, 8));
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_EQ(clicksB, 2);
}

TEST_F(ControlsTest, ComboBoxChangesOnlyOnTheUsersChoice) {
  auto* c = Add<TComboBox>();
  c->SetStyle(csDropDownList);
  for (auto s : {u"COM1", u"COM2", u"COM10"}) c->Items()->Add(s);
  int changes = 0;
  c->OnChange = [&](TObject*) { ++changes; };
  c->SetItemIndex(0);
  EXPECT_EQ(c->Text(), u"COM1");
  c->SetText(u"com10");
  EXPECT_EQ(c->ItemIndex(), 2);
  c->SetText(u"COM7");  // no such item: nothing changes
  EXPECT_EQ(c->ItemIndex(), 2);
  c->SetItemIndex(9);
  EXPECT_EQ(c->ItemIndex(), -1);
  EXPECT_EQ(c->Text(), u"");
  EXPECT_EQ(changes, 0);
  h.Show(form);
  c->SetItemIndex(0);
  c->SetFocus();
  h.Key(c, VK_DOWN);
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(c->Text(), u"COM2");
  EXPECT_EQ(changes, 1);
  c->Items()->Delete(1);
  EXPECT_EQ(c->ItemIndex(), -1);
  EXPECT_EQ(static_cast<QComboBox*>(c->Widget())->count(), 2);
}

TEST_F(ControlsTest, EditableComboTakesTypedText) {
  auto* c = Add<TComboBox>();
  c->Items()->Add(u"8888");
  int changes = 0;
  c->OnChange = [&](TObject*) { ++changes; };
  h.Show(form);
  c->SetFocus();
  h.Type(c, u"12");
  EXPECT_EQ(c->Text(), u"12");
  EXPECT_EQ(c->ItemIndex(), -1);
  EXPECT_EQ(changes, 2);
}

TEST_F(ControlsTest, ComboItemsKeepTheirObjectsThroughEditsAndSorting) {
  auto* c = Add<TComboBox>();
  int a = 0, b = 0, z = 0;
  c->Items()->AddObject(u"b", &b);
  c->Items()->AddObject(u"z", &z);
  c->Items()->InsertObject(0, u"a", &a);
  EXPECT_EQ(c->Items()->Objects(0), &a);
  EXPECT_EQ(c->Items()->Objects(2), &z);
  c->Items()->Delete(0);
  EXPECT_EQ(c->Items()->Objects(0), &b);
  c->SetSorted(true);
  EXPECT_EQ(c->Items()->AddObject(u"a", &a), 0);
  EXPECT_EQ(c->Items()->Objects(0), &a);
  EXPECT_EQ(c->Items()->Objects(1), &b);
  EXPECT_EQ(c->Items()->Objects(2), &z);
  c->Items()->Clear();
  c->Items()->Add(u"x");
  EXPECT_EQ(c->Items()->Objects(0), nullptr);
}

TEST_F(ControlsTest, LabelSizesToItsCaption) {
  auto* l = Add<TLabel>();
  l->SetCaption(u"短");
  int w1 = l->Width();
  l->SetCaption(u"一个更长的标题");
  EXPECT_GT(l->Width(), w1);
  TCanvas measure;
  measure.SetFont(l->Font());
  EXPECT_EQ(l->Width(), measure.TextWidth(u"一个更长的标题"));
  l->SetAlignment(taRightJustify);
  int right = l->Left() + l->Width();
  l->SetCaption(u"x");
  EXPECT_EQ(l->Left() + l->Width(), right);
}

TEST_F(ControlsTest, PanelPaintsBevelCaptionAndTakesClicks) {
  auto* p = Add<TPanel>();
  p->SetBounds(10, 10, 60, 40);
  p->SetColor(clLime);
  p->SetCaption(u"正");
  int clicks = 0;
  p->OnClick = [&](TObject*) { ++clicks; };
  h.Show(form);
  EXPECT_EQ(h.PixelAt(p, 0, 0), static_cast<TColor>(ColorToRGB(clBtnHighlight)));
  EXPECT_EQ(h.PixelAt(p, 59, 39), static_cast<TColor>(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(h.PixelAt(p, 3, 3), clLime);
  h.Click(p);
  EXPECT_EQ(clicks, 1);
  // Pressed inside, released outside: no click.
  h.MouseDown(p, Point(5, 5));
  h.MouseUp(p, Point(100, 5));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, ToolBarLaysOutButtonsAndSkipsHiddenControls) {
  auto* images = new TImageList(form);
  images->SetWidth(32);
  images->SetHeight(32);
  TBitmap icon(32, 32);
  icon.Canvas()->Brush()->SetColor(clRed);
  icon.Canvas()->FillRect(Rect(0, 0, 32, 32));
  images->Add(&icon, nullptr);
  auto* bar = Add<TToolBar>();
  bar->SetButtonWidth(55);
  bar->SetButtonHeight(52);
  bar->SetAutoSize(true);
  bar->SetShowCaptions(true);
  bar->SetImages(images);
  auto* logo = Add<TImage>(bar);
  logo->SetBounds(0, 0, 55, 52);
  auto* sep = Add<TToolButton>(bar);
  sep->SetStyle(tbsSeparator);
  auto* scan = Add<TToolButton>(bar);
  scan->SetCaption(u"连接设备");
  scan->SetImageIndex(0);
  int clicks = 0;
  scan->OnClick = [&](TObject*) { ++clicks; };
  EXPECT_EQ(bar->Height(), 52);
  EXPECT_EQ(bar->Align(), alTop);
  EXPECT_EQ(sep->Left(), 55);
  EXPECT_EQ(sep->Width(), 8);
  EXPECT_EQ(scan->BoundsRect(), Rect(63, 0, 118, 52));
  logo->Hide();
  EXPECT_EQ(scan->Left(), 8);
  h.Show(form);
  h.Click(scan);
  EXPECT_EQ(clicks, 1);
  h.Click(sep);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(h.PixelAt(scan, 27, 10), clRed);  // image centred at the top
  Free(images);
  EXPECT_EQ(bar->Images(), nullptr);
}

TEST_F(ControlsTest, ImageStretchesProportionally) {
  auto* img = Add<TImage>();
  img->SetBounds(0, 0, 55, 52);
  QImage pic(110, 52, QImage::Format_RGB32);
  pic.fill(Qt::blue);
  img->Picture()->Bitmap()->SetImage(pic);
  img->SetStretch(true);
  img->SetProportional(true);
  EXPECT_EQ(img->DestRect(), Rect(0, 0, 55, 26));
  img->SetCenter(true);
  EXPECT_EQ(img->DestRect(), Rect(0, 13, 55, 39));
  h.Show(form);
  EXPECT_EQ(h.PixelAt(img, 20, 20), clBlue);
}

TEST_F(ControlsTest, ScrollBoxKeepsChildrenAtTheirPositionsAndGrows) {
  auto* box = Add<TScrollBox>();
  box->SetAlign(alClient);
  h.Show(form);
  auto* far = Add<TPanel>(box);
  far->SetBounds(5, 300, 50, 69);
  EXPECT_EQ(far->Top(), 300);
  EXPECT_GE(box->ClientWidget()->height(), 369);
  EXPECT_LT(box->ClientHeight(), 100);
}

TEST_F(ControlsTest, TimerFiresOnTheClockAndRestartsWhenReset) {
  auto* t = new TTimer(form);
  int ticks = 0;
  t->OnTimer = [&](TObject*) { ++ticks; };
  h.Advance(999);
  EXPECT_EQ(ticks, 0);
  h.Advance(1);
  EXPECT_EQ(ticks, 1);
  h.Advance(600);
  t->SetEnabled(false);
  t->SetEnabled(true);  // a new period starts now
  h.Advance(600);
  EXPECT_EQ(ticks, 1);
  h.Advance(400);
  EXPECT_EQ(ticks, 2);
  // A handler that stops and restarts its own timer.
  t->OnTimer = [&](TObject*) {
    t->SetEnabled(false);
    ++ticks;
    t->SetInterval(50);
    t->SetEnabled(true);
  };
  h.Advance(1000);
  EXPECT_EQ(ticks, 3);  // the old period ran out; the new one is 50 ms
  h.Advance(1000);
  EXPECT_EQ(ticks, 3 + 1000 / 50);
  t->SetInterval(0);
  int before = ticks;
  h.Advance(10000);
  EXPECT_EQ(ticks, before);
}

TEST_F(ControlsTest, WindowTimersSendWmTimerWithTheirId) {
  class TTimed : public TCustomControl {
   public:
    using TCustomControl::TCustomControl;
    std::vector<WPARAM> ids;
    void Dispatch(TMessage& m) override {
      if (m.Msg == WM_TIMER) ids.push_back(m.WParam);
      TCustomControl::Dispatch(m);
    }
  };
  auto* c = Add<TTimed>();
  SetTimer(c, 1, 60);
  SetTimer(c, 2, 100);
  h.Advance(200);
  EXPECT_EQ(c->ids, (std::vector<WPARAM>{1, 2, 1, 1, 2}));  // due at 60, 100, 120, 180, 200
  EXPECT_TRUE(KillTimer(c, 1));
  EXPECT_FALSE(KillTimer(c, 1));
  c->ids.clear();
  h.Advance(100);
  EXPECT_EQ(c->ids, (std::vector<WPARAM>{2}));
  Free(c);  // its timers go with it
  h.Advance(500);
}

// A right click through the form's window, as a user clicks: the window
// system picks the widget under the mouse and, besides the press and the
// release, asks for a menu of its own.
void RightClickThroughTheWindow(TControl* Control, TPoint At = {10, 10}) {
  const TPoint s = Control->ClientToScreen(At);
  QWidget* top = GetParentForm(Control)->Widget();
  QTest::mouseClick(top->windowHandle(), Qt::RightButton, Qt::NoModifier,
                    top->mapFromGlobal(QPoint(s.X, s.Y)));
}

// What a right click pops up. The popup-menu hook stands in for the user:
// it writes down each menu asked for and, with pick set, chooses its first
// item.
class RightClickMenus : public ControlsTest {
 protected:
  struct Shown {
    TPopupMenu* menu;
    TComponent* component;
    TPoint at;
  };
  void SetUp() override {
    ControlsTest::SetUp();
    SetPopupMenuHook([this](TPopupMenu& m) -> TMenuItem* {
      shown.push_back({&m, m.PopupComponent(), m.PopupPoint()});
      return pick ? m.Items()->Items(0) : nullptr;
    });
  }
  void TearDown() override { SetPopupMenuHook(nullptr); }
  TPopupMenu* Menu(TNotifyEvent OnPick = nullptr) {
    auto* m = new TPopupMenu(form);
    auto* item = new TMenuItem(m);
    item->SetCaption(u"Do");
    item->OnClick = std::move(OnPick);
    m->Items()->Add(item);
    return m;
  }
  template <class T>
  T* Put(TWinControl* parent, int x, int y, TPopupMenu* menu = nullptr) {
    T* c = Add<T>(parent);
    c->SetBounds(x, y, 40, 20);
    c->SetPopupMenu(menu);
    return c;
  }
  // Menus the edit window opened itself (its own, not a popup menu's).
  static QList<QMenu*> WindowMenus(TWinControl* c) { return c->Widget()->findChildren<QMenu*>(); }
  std::vector<Shown> shown;
  bool pick = false;
};

TEST_F(RightClickMenus, TheControlsOwnMenuElseTheWindowsAroundIt) {
  auto* panelMenu = Menu();
  auto* panel = Add<TPanel>();
  panel->SetBounds(0, 0, 200, 100);
  panel->SetPopupMenu(panelMenu);
  auto* buttonMenu = Menu();
  auto* labelMenu = Menu();
  auto* idle = Menu();
  idle->SetAutoPopup(false);
  auto* button = Put<TButton>(panel, 5, 5, buttonMenu);
  auto* label = Put<TLabel>(panel, 50, 5, labelMenu);
  auto* bare = Put<TLabel>(panel, 95, 5);
  auto* check = Put<TCheckBox>(panel, 140, 5);
  auto* manual = Put<TButton>(panel, 5, 40, idle);
  auto* disabled = Put<TButton>(panel, 50, 40, buttonMenu);
  auto* group = Put<TGroupBox>(panel, 95, 40);
  auto* radio = Put<TRadioButton>(panel, 140, 40);
  auto* box = Put<TScrollBox>(panel, 5, 70);
  auto* combo = Put<TComboBox>(panel, 50, 70);
  combo->SetStyle(csDropDownList);
  auto* bar = Put<TScrollBar>(panel, 95, 70);
  disabled->SetEnabled(false);
  h.Show(form);

  const struct {
    const char* name;
    TControl* clicked;
    TPopupMenu* menu;
    TControl* component;
    TPoint at = {12, 7};
  } cases[] = {
      {"button with a menu", button, buttonMenu, button},
      {"label with a menu", label, labelMenu, label},
      {"label without", bare, panelMenu, panel},
      {"check box without", check, panelMenu, panel},
      {"menu without AutoPopup", manual, panelMenu, panel},
      {"group box without", group, panelMenu, panel},
      {"radio button without", radio, panelMenu, panel},
      {"scroll box without", box, panelMenu, panel},
      {"list-only combo box without", combo, panelMenu, panel},
      {"scroll bar without", bar, panelMenu, panel},
      {"the panel itself", panel, panelMenu, panel, {190, 95}},
  };
  for (const auto& c : cases) {
    shown.clear();
    RightClickThroughTheWindow(c.clicked, c.at);
    h.ProcessEvents();
    ASSERT_EQ(shown.size(), 1u) << c.name;
    EXPECT_EQ(shown[0].menu, c.menu) << c.name;
    EXPECT_EQ(shown[0].component, c.component) << c.name;
    EXPECT_EQ(shown[0].at, c.clicked->ClientToScreen(c.at)) << c.name;
  }

  // A disabled control gets no release, so no menu of its own.
  shown.clear();
  RightClickThroughTheWindow(disabled);
  h.ProcessEvents();
  for (const Shown& s : shown) EXPECT_NE(s.menu, buttonMenu);

  // The harness's release, sent to the widget alone, asks for it as well;
  // the left button asks for no menu, nor does a control without one in a
  // window without one.
  shown.clear();
  h.Click(button, {}, mbRight);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].menu, buttonMenu);
  shown.clear();
  h.Click(button, {}, mbLeft);
  panel->SetPopupMenu(nullptr);
  RightClickThroughTheWindow(check);
  h.ProcessEvents();
  EXPECT_TRUE(shown.empty());

  // A release sent by code has the same default handling.
  button->Perform(WM_RBUTTONUP, 0, MakeLParam(3, 4));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].menu, buttonMenu);
  EXPECT_EQ(shown[0].at, button->ClientToScreen({3, 4}));
}

TEST_F(RightClickMenus, AnEditShowsItsPopupMenuOrElseItsOwn) {
  auto* panel = Add<TPanel>();
  panel->SetBounds(0, 0, 200, 100);
  auto* panelMenu = Menu();
  panel->SetPopupMenu(panelMenu);
  auto* multiLine = new TCustomMaskEdit(form);
  multiLine->SetMultiLine(true);
  const struct {
    const char* name;
    TWinControl* edit;
  } cases[] = {{"edit", new TEdit(form)},
               {"masked edit", new TCustomMaskEdit(form)},
               {"memo", new TMemo(form)},
               {"multi-line masked edit", multiLine},
               {"typing part of a combo box", new TComboBox(form)}};
  for (const auto& c : cases) {
    c.edit->SetParent(panel);
    c.edit->SetBounds(5, 5, 100, 40);
  }
  h.Show(form);
  for (const auto& c : cases) {
    c.edit->BringToFront();
    auto* editMenu = Menu();
    c.edit->SetPopupMenu(editMenu);
    shown.clear();
    RightClickThroughTheWindow(c.edit);
    h.ProcessEvents();
    EXPECT_TRUE(WindowMenus(c.edit).isEmpty()) << c.name;
    ASSERT_EQ(shown.size(), 1u) << c.name;
    EXPECT_EQ(shown[0].menu, editMenu) << c.name;
    EXPECT_EQ(shown[0].component, c.edit) << c.name;
    EXPECT_EQ(shown[0].at, c.edit->ClientToScreen({10, 10})) << c.name;

    // Without one the edit keeps the cut-and-paste menu of its window; the
    // panel's is not shown.
    c.edit->SetPopupMenu(nullptr);
    shown.clear();
    RightClickThroughTheWindow(c.edit);
    h.ProcessEvents();
    EXPECT_TRUE(shown.empty()) << c.name;
    const QList<QMenu*> own = WindowMenus(c.edit);
    ASSERT_EQ(own.size(), 1) << c.name;
    EXPECT_TRUE(own[0]->isVisible()) << c.name;
    own[0]->close();
    delete own[0];
  }
}

// The menu key and Shift+F10 ask the focused control for its menu, shown
// at its top left corner; without one, an edit shows its window's menu and
// any other control its parent's.
TEST_F(RightClickMenus, TheMenuKeysPopTheFocusedControlsMenu) {
  auto* panel = Add<TPanel>();
  panel->SetBounds(0, 0, 200, 100);
  auto* panelMenu = Menu();
  panel->SetPopupMenu(panelMenu);
  auto* memo = Put<TMemo>(panel, 5, 5, Menu());
  auto* button = Put<TButton>(panel, 50, 5, Menu());
  auto* edit = Put<TEdit>(panel, 95, 5);
  auto* plain = Put<TButton>(panel, 140, 5);
  auto* combo = Put<TComboBox>(panel, 5, 50, Menu());
  uitest::Activate(form);
  const uitest::Stroke keys[] = {{VK_APPS, {}}, {VK_F10, {ssShift}}};
  const struct {
    const char* name;
    TWinControl* control;
  } cases[] = {{"memo", memo}, {"button", button}, {"combo box", combo}};
  for (const auto& [name, c] : cases) {
    for (const auto& key : keys) {
      c->SetFocus();
      shown.clear();
      uitest::PressKey(c, key);
      h.ProcessEvents();
      ASSERT_EQ(shown.size(), 1u) << name << " " << key.Key;
      EXPECT_EQ(shown[0].menu, c->PopupMenu());
      EXPECT_EQ(shown[0].component, c);
      EXPECT_EQ(shown[0].at, c->ClientToScreen({0, 0}));
    }
  }
  plain->SetFocus();
  shown.clear();
  uitest::PressKey(plain, {VK_APPS, {}});
  h.ProcessEvents();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].menu, panelMenu);

  edit->SetFocus();
  shown.clear();
  uitest::PressKey(edit, {VK_F10, {ssShift}});
  h.ProcessEvents();
  EXPECT_TRUE(shown.empty());
  const QList<QMenu*> own = WindowMenus(edit);
  ASSERT_EQ(own.size(), 1);
  EXPECT_TRUE(own[0]->isVisible());
  own[0]->close();
  delete own[0];

  // F10 alone and a key a handler took ask for nothing.
  memo->OnKeyDown = [](TObject*, std::uint16_t& Key, TShiftState) {
    if (Key == VK_APPS) Key = 0;
  };
  memo->SetFocus();
  shown.clear();
  uitest::PressKey(memo, {VK_APPS, {}});
  uitest::PressKey(memo, {VK_F10, {}});
  h.ProcessEvents();
  EXPECT_TRUE(shown.empty());
}

TEST_F(RightClickMenus, AMenuThatFreesItsControlEndsQuietly) {
  auto* panel = Add<TPanel>();
  panel->SetBounds(0, 0, 200, 100);
  TButton* button = nullptr;
  button = Put<TButton>(panel, 5, 5, Menu([&](TObject*) { Free(button); }));
  // The label's menu frees the window the label lies in.
  Put<TLabel>(panel, 50, 5, Menu([&](TObject*) { Free(panel); }));
  h.Show(form);
  pick = true;
  h.Click(button, {}, mbRight);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(panel->ControlCount(), 1);
  const TPoint label{60, 10};
  h.Click(panel, label, mbRight);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(form->ControlCount(), 0);
}

}  // namespace

// A click whose handler raises (the error box follows) ends its press like
// any other: the next click, on whatever control, is the user's and acts,
// and the raising control hears its release (a hold on it ends).
TEST_F(ControlsTest, ClickAfterARaisingClickActs) {
  form->SetBounds(0, 0, 300, 120);
  auto* bar = Add<TToolBar>();
  bar->SetButtonWidth(60);
  bar->SetButtonHeight(40);
  auto* failing = Add<TToolButton>(bar);
  auto* stop = Add<TToolButton>(bar);
  auto* button = Add<TButton>();
  button->SetBounds(10, 60, 80, 30);
  auto* other = Add<TButton>();
  other->SetBounds(100, 60, 80, 30);
  int stops = 0, others = 0, releases = 0;
  const auto raise = [](TObject*) { throw rtl::EConvertError(u"'abc' is not a valid floating point value"); };
  failing->OnClick = raise;
  button->OnClick = raise;
  stop->OnClick = [&](TObject*) { ++stops; };
  other->OnClick = [&](TObject*) { ++others; };
  const auto released = [&](TObject*, TMouseButton, TShiftState, int, int) { ++releases; };
  failing->OnMouseUp = released;
  button->OnMouseUp = released;
  h.Show(form);
  struct Case {
    TControl* raising;
    TControl* next;
    int* acted;
  };
  for (const Case& c : {Case{failing, stop, &stops}, Case{button, other, &others},
                        Case{failing, other, &others}, Case{button, stop, &stops}}) {
    const int acted = *c.acted, heard = releases;
    h.AnswerMessageBox(IDOK);
    h.Click(c.raising);
    EXPECT_EQ(h.TakeMessageBoxes().size(), 1u);
    EXPECT_EQ(releases, heard + 1) << "the raising control hears its release";
    h.Click(c.next);
    EXPECT_EQ(*c.acted, acted + 1) << "the first click after the box acts";
  }
}

namespace {

// A control that holds the mouse while pressed and whose own teardown
// frees its parts first, then hides its editor: the editor, as it goes,
// ends whatever press holds the mouse (as a grid's cell editor does).
class PressedHolder : public TCustomControl {
 public:
  explicit PressedHolder(TComponent* AOwner) : TCustomControl(AOwner), part_(std::make_unique<int>(7)) {
    TControlStyle s = ControlStyle();
    s.Include(csCaptureMouse);
    SetControlStyle(s);
  }
  ~PressedHolder() override {
    Destroying();
    part_.reset();
    if (TControl* c = GetCaptureControl()) c->Perform(CM_CANCELMODE);
    CancelMouseCapture();
    cancelsAfterTeardown = cancels;
  }
  int cancels = 0;
  static inline int cancelsAfterTeardown = -1;

 protected:
  void WndProc(TMessage& Message) override {
    // What a press ends reads the parts.
    if (Message.Msg == CM_CANCELMODE || Message.Msg == WM_CANCELMODE) cancels += *part_;
    TCustomControl::WndProc(Message);
  }

 private:
  std::unique_ptr<int> part_;
};

}  // namespace

// A control that goes out of reach while pressed (hidden, disabled, its
// window made anew, taken from its parent, or the panel around it hidden,
// disabled or taken from the form) holds the
// mouse no more: its press ends at once as cancel mode ends one, with one
// release reported (at no point) and no click, before the control hears of
// the change; the user's later release is not reported again. A release
// handler that frees the control meanwhile ends the change quietly.
TEST_F(ControlsTest, APressEndsWhenItsControlGoesOutOfReach) {
  enum Change { kHide, kDisable, kRecreate, kHidePanel, kDisablePanel, kRemove, kRemovePanel };
  const char* const names[] = {"hidden",         "disabled",  "window made anew", "panel hidden",
                               "panel disabled", "taken out", "panel taken out"};
  for (const bool freeOnRelease : {false, true})
    for (const Change change :
         {kHide, kDisable, kRecreate, kHidePanel, kDisablePanel, kRemove, kRemovePanel}) {
      SCOPED_TRACE(std::string(names[change]) + (freeOnRelease ? ", freed on release" : ""));
      auto* panel = Add<TPanel>();
      panel->SetBounds(0, 0, 150, 80);
      auto* holder = Add<PressedHolder>(panel);
      holder->SetBounds(10, 10, 80, 40);
      h.Show(form);
      int releases = 0, clicks = 0;
      bool visibleAtRelease = false, enabledAtRelease = false;
      TPoint releasedAt{5, 5};
      holder->OnMouseUp = [&, holder, freeOnRelease](TObject*, TMouseButton, TShiftState, int X, int Y) {
        ++releases;
        releasedAt = {X, Y};
        visibleAtRelease = holder->Visible() && panel->Visible();
        enabledAtRelease = holder->Enabled() && panel->Enabled();
        if (freeOnRelease) Free(holder);
      };
      holder->OnClick = [&clicks](TObject*) { ++clicks; };
      const TLifeMark alive = holder->LifeMark();
      uitest::MousePress(holder, {5, 5}, mbLeft, {ssLeft});
      ASSERT_EQ(GetCaptureControl(), holder);
      if (change == kHide) holder->SetVisible(false);
      if (change == kDisable) holder->SetEnabled(false);
      if (change == kRecreate) holder->RecreateWnd();
      if (change == kHidePanel) panel->SetVisible(false);
      if (change == kDisablePanel) panel->SetEnabled(false);
      if (change == kRemove) holder->SetParent(nullptr);
      if (change == kRemovePanel) panel->SetParent(nullptr);
      EXPECT_EQ(GetCaptureControl(), nullptr);
      EXPECT_EQ(releases, 1);
      EXPECT_TRUE(visibleAtRelease);
      EXPECT_TRUE(enabledAtRelease);
      // Released nowhere: nothing under a point is chosen.
      EXPECT_EQ(releasedAt, (TPoint{-1, -1}));
      EXPECT_EQ(*alive, !freeOnRelease);
      if (*alive) {
        EXPECT_EQ(holder->cancels, 7);
        // Whatever the change did, it did as asked.
        EXPECT_EQ(holder->Visible() && panel->Visible(), change != kHide && change != kHidePanel);
        EXPECT_EQ(holder->Enabled() && panel->Enabled(), change != kDisable && change != kDisablePanel);
        holder->SetVisible(true);
        holder->SetEnabled(true);
        panel->SetVisible(true);
        panel->SetEnabled(true);
        EXPECT_EQ(holder->Parent() == panel && panel->Parent() == form,
                  change != kRemove && change != kRemovePanel);
        holder->SetParent(panel);
        panel->SetParent(form);
        h.ProcessEvents();
        uitest::MouseRelease(holder, {5, 5}, mbLeft, {});
      } else {
        uitest::MouseRelease(form, {15, 15}, mbLeft, {});
        panel->SetParent(form);
      }
      EXPECT_EQ(releases, 1);
      EXPECT_EQ(clicks, 0);
      Free(panel);
    }
}

// A control being freed holds the mouse no more from the moment its
// teardown begins: its parts go first, and whatever ends the press as it
// goes (its editor hiding, a message box) must not reach into them. The
// next press is the next control's.
TEST_F(ControlsTest, AControlBeingFreedHoldsTheMouseNoMore) {
  auto* holder = Add<PressedHolder>();
  holder->SetBounds(10, 10, 80, 40);
  auto* next = Add<PressedHolder>();
  next->SetBounds(100, 10, 80, 40);
  h.Show(form);
  uitest::MousePress(holder, {5, 5}, mbLeft, {ssLeft});
  ASSERT_EQ(GetCaptureControl(), holder) << "a press takes the mouse";
  PressedHolder::cancelsAfterTeardown = -1;
  Free(holder);
  EXPECT_EQ(PressedHolder::cancelsAfterTeardown, 0) << "the press ended without reaching the freed parts";
  EXPECT_EQ(GetCaptureControl(), nullptr);
  uitest::MouseRelease(form, {15, 15}, mbLeft, {});
  uitest::MousePress(next, {5, 5}, mbLeft, {ssLeft});
  EXPECT_EQ(GetCaptureControl(), next);
  uitest::MouseRelease(next, {5, 5}, mbLeft, {});
  EXPECT_EQ(GetCaptureControl(), nullptr);
}

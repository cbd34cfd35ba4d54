// The extended bases: notices become operations, hint colours, dialog codes
// and the focus frame.
#include <gtest/gtest.h>

#include <vector>

#include "components/extended/ext_base_mask.h"
#include "tests/components/extended/ext_test_util.h"

namespace {

using namespace ext;

class Plain : public TExtBaseCustomMaskEdit {
 public:
  using TExtBaseCustomMaskEdit::TExtBaseCustomMaskEdit;
  int textChanges = 0;
  bool wantTab = false;

 protected:
  void NotifyTextChanged() override {
    ++textChanges;
    TExtBaseCustomMaskEdit::NotifyTextChanged();
  }
  void AdjustDialogCodes(TDialogCodes& Codes) override {
    if (wantTab) Codes.Include(dcWantTab);
  }
};

class Panel : public TExtBaseCustomControl {
 public:
  using TExtBaseCustomControl::TExtBaseCustomControl;
};

// Lays its own background: a colour, answering whether it laid it.
class LaidPanel : public TExtBaseCustomControl {
 public:
  using TExtBaseCustomControl::TExtBaseCustomControl;
  ui::TColor laid = ui::clRed;
  bool answer = true;
  int erases = 0;

 protected:
  bool EraseBackground(ui::TCanvas* Canvas, LPARAM) override {
    ++erases;
    Canvas->Brush()->SetColor(laid);
    Canvas->FillRect(ClientRect());
    return answer;
  }
};

class CountingEdit : public TExtBaseCustomMaskEdit {
 public:
  using TExtBaseCustomMaskEdit::TExtBaseCustomMaskEdit;
  int erases = 0;

 protected:
  bool EraseBackground(ui::TCanvas* Canvas, LPARAM LParam) override {
    ++erases;
    return TExtBaseCustomMaskEdit::EraseBackground(Canvas, LParam);
  }
};

// Records whom the focus came from and went to.
class FocusWatcher : public TExtBaseCustomMaskEdit {
 public:
  using TExtBaseCustomMaskEdit::TExtBaseCustomMaskEdit;
  std::vector<ui::TWinControl*> previous, next;

 protected:
  void NotifyFocusGained(ui::TWinControl* Previous) override {
    previous.push_back(Previous);
    TExtBaseCustomMaskEdit::NotifyFocusGained(Previous);
  }
  void NotifyFocusLost(ui::TWinControl* Next) override {
    next.push_back(Next);
    TExtBaseCustomMaskEdit::NotifyFocusLost(Next);
  }
};

class BaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetThemesEnabled(false);
    form = h.MakeForm<ui::TForm>();
    form->SetBounds(0, 0, 240, 140);
    panel = new Panel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 200, 100);
    panel->SetColor(ui::clWhite);
    edit = new Plain(panel);
    edit->SetParent(panel);
    edit->SetBounds(10, 10, 100, 22);
  }
  void TearDown() override { ui::SetThemesEnabled(true); }
  uitest::Harness h;
  ui::TForm* form = nullptr;
  Panel* panel = nullptr;
  Plain* edit = nullptr;
};

TEST_F(BaseTest, BehavesLikeTheToolkitControl) {
  int changes = 0;
  edit->OnChange = [&](ui::TObject*) { ++changes; };
  h.Show(form);
  edit->SetFocus();
  h.ProcessEvents();
  h.Type(edit, u"ab");
  EXPECT_EQ(edit->Text(), u"ab");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(edit->Perform(ui::CM_TEXTCHANGED), 0);
  EXPECT_EQ(edit->textChanges, 1);
  EXPECT_EQ(edit->Perform(CM_ISDESIGNSELECTABLE), 0);
}

TEST_F(BaseTest, MouseEnterAndLeave) {
  int enters = 0, leaves = 0;
  edit->OnMouseEnter = [&](ui::TObject*) { ++enters; };
  edit->OnMouseLeave = [&](ui::TObject*) { ++leaves; };
  edit->Perform(ui::CM_MOUSEENTER);
  EXPECT_TRUE(edit->MouseOver());
  edit->Perform(ui::CM_MOUSELEAVE);
  EXPECT_FALSE(edit->MouseOver());
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(leaves, 1);
}

TEST_F(BaseTest, HintColours) {
  struct Row {
    ui::TColor panelColor, editColor, expected;
  };
  const Row rows[] = {
      {ui::clYellow, clHintFromParent, ui::clYellow},
      {ui::clYellow, ui::clRed, ui::clRed},
      {ui::clYellow, clAppHintColor, ui::clInfoBk},
  };
  for (const Row& r : rows) {
    panel->SetHintColor(r.panelColor);
    edit->SetHintColor(r.editColor);
    THintInfo info;
    info.HintControl = edit;
    edit->Perform(ui::CM_HINTSHOW, 0, reinterpret_cast<ui::LPARAM>(&info));
    EXPECT_EQ(info.HintColor, r.expected);
  }
}

TEST_F(BaseTest, DialogCodesAndKeyData) {
  ui::LRESULT plain = edit->Perform(ui::WM_GETDLGCODE);
  EXPECT_FALSE(plain & ui::DLGC_WANTTAB);
  edit->wantTab = true;
  ui::LRESULT withTab = edit->Perform(ui::WM_GETDLGCODE);
  EXPECT_EQ(withTab, plain | ui::DLGC_WANTTAB);
  EXPECT_EQ(DialogCodesToResult(DialogCodesFromResult(0x208F)), 0x208F);
  ui::TShiftState s{ui::ssAlt, ui::ssShift};
  EXPECT_EQ(KeyDataFromShiftState(s), 0x28000000);
  EXPECT_EQ(ShiftStateFromKeyData(0x28000000), s);
}

TEST_F(BaseTest, FocusFrameOnlyWhenAskedFor) {
  h.Show(form);
  panel->SetTabStop(true);
  panel->SetFocus();
  h.ProcessEvents();
  EXPECT_EQ(ui::ColorToRGB(h.PixelAt(panel, 0, 0)), ui::ColorToRGB(ui::clWhite));
  panel->SetDotNetHighlighting(true);
  h.ProcessEvents();
  EXPECT_EQ(ui::ColorToRGB(h.PixelAt(panel, 0, 0)), ui::ColorToRGB(clFocusFrame));
  EXPECT_EQ(ui::ColorToRGB(h.PixelAt(panel, 1, 1)), ui::ColorToRGB(clFocusFrame));
  edit->SetFocus();
  h.ProcessEvents();
  EXPECT_EQ(ui::ColorToRGB(h.PixelAt(panel, 0, 0)), ui::ColorToRGB(clIdleFrame));
  EXPECT_EQ(ui::ColorToRGB(h.PixelAt(panel, 1, 1)), ui::ColorToRGB(ui::clWhite));
}

TEST_F(BaseTest, FocusNoticesNameTheOtherWindow) {
  auto* a = new FocusWatcher(panel);
  a->SetParent(panel);
  a->SetBounds(10, 40, 80, 22);
  auto* b = new FocusWatcher(panel);
  b->SetParent(panel);
  b->SetBounds(100, 40, 80, 22);
  auto* plain = new ui::TEdit(panel);
  plain->SetParent(panel);
  plain->SetBounds(10, 70, 80, 22);
  h.Show(form);
  a->SetFocus();
  h.ProcessEvents();
  b->SetFocus();
  h.ProcessEvents();
  ASSERT_EQ(a->next.size(), 1u);
  EXPECT_EQ(a->next.back(), b);
  ASSERT_FALSE(b->previous.empty());
  EXPECT_EQ(b->previous.back(), a);
  // A click moves it to a control of the toolkit's own.
  h.Click(plain, ui::TPoint{5, 5});
  ASSERT_EQ(b->next.size(), 1u);
  EXPECT_EQ(b->next.back(), plain);
  a->SetFocus();
  h.ProcessEvents();
  EXPECT_EQ(a->previous.back(), plain);
}

TEST_F(BaseTest, RefusedClipboardMessagesAnswerOne) {
  edit->SetText(u"abc");
  edit->SetClipboardCommands(TExtClipboardCommands{caCopy});
  for (std::uint32_t m : {ui::WM_CUT, ui::WM_PASTE, ui::WM_CLEAR, ui::WM_UNDO, ui::EM_UNDO})
    EXPECT_EQ(edit->Perform(m), 1) << m;
  EXPECT_EQ(edit->Text(), u"abc");
  exttest::BeepCounter beeps;
  edit->SetBeepOnError(false);
  EXPECT_EQ(beeps.count, 0);
}

TEST_F(BaseTest, ADescendantLaysTheBackgroundItErases) {
  auto* laid = new LaidPanel(form);
  laid->SetParent(form);
  laid->SetBounds(10, 115, 60, 20);
  laid->SetColor(ui::clWhite);
  auto* counted = new CountingEdit(form);
  counted->SetParent(form);
  counted->SetBounds(100, 115, 60, 20);
  h.Show(form);
  h.ProcessEvents();
  // The plain base lays its colour as the toolkit does.
  EXPECT_EQ(ui::ColorToRGB(h.PixelAt(panel, 150, 80)), ui::ColorToRGB(ui::clWhite));
  struct Case {
    bool answer;
    ui::TColor shown;
  };
  for (const Case& c : {Case{true, ui::clRed}, Case{false, ui::clWhite}}) {
    laid->answer = c.answer;
    laid->erases = 0;
    laid->Invalidate();
    EXPECT_EQ(ui::ColorToRGB(h.PixelAt(laid, 30, 10)), ui::ColorToRGB(c.shown)) << c.answer;
    EXPECT_GE(laid->erases, 1);
  }
  counted->Invalidate();
  h.PixelAt(counted, 5, 5);
  EXPECT_GE(counted->erases, 1);
}

}  // namespace

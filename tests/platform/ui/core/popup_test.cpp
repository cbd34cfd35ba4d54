// A drop-down popup keeps the editor's focus and closes on an outside press.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "tests/platform/ui/harness.h"
#include "platform/ui/core/popup_window.h"
#include "platform/ui/core/tool_window.h"

namespace {

using namespace ui;

class TRecordingPopup : public TPopupWindow {
 public:
  using TPopupWindow::TPopupWindow;
  int presses = 0;

 protected:
  void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override {
    ++presses;
    TPopupWindow::MouseDown(B, S, X, Y);
  }
};

TEST(PopupTest, PopupKeepsTheEditorsFocusAndClosesOnAnOutsidePress) {
  uitest::Harness h;
  auto* form = h.MakeForm<TForm>();
  form->SetBounds(50, 50, 300, 200);
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  auto* other = new TEdit(form);
  other->SetParent(form);
  other->SetTop(100);
  h.Show(form);
  edit->SetFocus();
  h.ProcessEvents();
  ASSERT_TRUE(edit->Focused());

  auto* popup = new TRecordingPopup(form);
  std::vector<bool> closes;
  popup->OnCloseUp = [&](TObject*, bool accept) { closes.push_back(accept); };
  TPoint below = edit->ClientToScreen(Point(0, edit->Height()));
  popup->Popup(Bounds(below.X, below.Y, 120, 80));
  h.ProcessEvents();
  EXPECT_TRUE(popup->IsPopupShown());
  EXPECT_TRUE(popup->Widget()->isVisible());
  EXPECT_TRUE(popup->Widget()->isWindow());
  EXPECT_TRUE(edit->Focused());
  EXPECT_FALSE(popup->CanFocus());

  // Clicks inside reach the popup and leave the focus alone.
  h.Click(popup, Point(10, 10));
  h.ProcessEvents();
  EXPECT_EQ(popup->presses, 1);
  EXPECT_TRUE(popup->IsPopupShown());
  EXPECT_TRUE(edit->Focused());
  // Keys typed meanwhile still go to the editor.
  h.Type(edit, u"ab");
  EXPECT_EQ(edit->Text(), u"ab");

  // A press outside closes it (not accepted), once.
  h.Click(other);
  h.ProcessEvents();
  EXPECT_FALSE(popup->IsPopupShown());
  EXPECT_FALSE(popup->Widget()->isVisible());
  EXPECT_EQ(closes, std::vector<bool>{false});

  // Shown again, cancel mode closes it too; an accepted close reports so.
  popup->Popup(Bounds(below.X, below.Y, 120, 80));
  popup->Perform(WM_CANCELMODE);
  popup->Popup(Bounds(below.X, below.Y, 120, 80));
  popup->CloseUp(true);
  popup->CloseUp(true);
  EXPECT_EQ(closes, (std::vector<bool>{false, false, true}));
}

// A control of another class turned into a drop-down window, as list boxes
// and grids that drop down are.
class TDropDownBox : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  QWidget* CreateWidget(QWidget*) override {
    QWidget* w = TCustomControl::CreateWidget(nullptr);
    MakePopupWidget(w);
    return w;
  }
};

TEST(PopupTest, ADropDownWindowShowsWithoutAParentAPlainControlDoesNot) {
  uitest::Harness h;
  auto* form = h.MakeForm<TForm>();
  auto* box = new TDropDownBox(form);
  box->SetVisible(false);
  box->HandleNeeded();
  box->SetBounds(40, 60, 100, 50);
  box->SetVisible(true);
  h.ProcessEvents();
  EXPECT_TRUE(box->Widget()->isVisible());
  EXPECT_EQ(box->ClientToScreen(Point(0, 0)), Point(40, 60));
  box->SetVisible(false);
  EXPECT_FALSE(box->Widget()->isVisible());

  // Without a parent any other control's widget is a stray window: it stays hidden.
  auto* plain = new TCustomControl(form);
  plain->HandleNeeded();
  ASSERT_TRUE(plain->Visible());
  h.ProcessEvents();
  EXPECT_FALSE(plain->Widget()->isVisible());
}

// A drop-down read from a damaged layout may be any size; its window is held
// to the largest work area of a screen, where its editor opens it, or the
// system would paint all of it at every update.
TEST(PopupTest, ADropDownWindowBeyondAnyScreenIsHeldToWhatAScreenShows) {
  uitest::Harness h;
  auto* form = h.MakeForm<TForm>();
  auto* box = new TDropDownBox(form);
  box->SetVisible(false);
  box->HandleNeeded();
  const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
  ASSERT_EQ(QGuiApplication::screens().size(), 1);
  ASSERT_LT(area.width(), kMaxWindowExtent);
  ASSERT_LT(area.height(), kMaxWindowExtent);
  const TRect cases[] = {Rect(40, 60, 40 + 188, 60 + 16777215), Rect(40, 60, 40 + 16777215, 60 + 50),
                         Rect(8, 101, 8 + kMaxWindowExtent, 101 + kMaxWindowExtent),
                         Rect(0, 0, area.width(), area.height()), Rect(10, 20, 10 + 120, 20 + 90)};
  for (TRect r : cases) {
    SCOPED_TRACE(testing::Message() << r.Width() << " x " << r.Height());
    box->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    EXPECT_EQ(box->Widget()->width(), std::min(r.Width(), area.width()));
    EXPECT_EQ(box->Widget()->height(), std::min(r.Height(), area.height()));
  }
  box->SetVisible(true);
  h.ProcessEvents();
  EXPECT_TRUE(box->Widget()->isVisible());
  EXPECT_EQ(box->Widget()->size(), QSize(120, 90));
  box->SetBounds(0, 0, kMaxWindowExtent, kMaxWindowExtent);
  h.ProcessEvents();
  EXPECT_EQ(box->Widget()->size(), area);
  box->SetVisible(false);
}

// A drag's feedback window: white all over but for a red square, the white
// keyed out of its shape.
class TKeyedToolWindow : public TToolWindow {
 public:
  using TToolWindow::TToolWindow;
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(clWhite);
    Canvas()->FillRect(ClientRect());
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(Rect(10, 10, 30, 20));
  }
};

// The window's shape is cut from a picture of it. A hidden one is not
// pictured at each resize (a damaged layout may make it thousands of pixels
// a side); it is shaped when it shows, and again when it changes size shown.
TEST(PopupTest, AColourKeyedToolWindowIsShapedWhenItShowsNotWhileHidden) {
  uitest::Harness h;
  auto* w = new TKeyedToolWindow(nullptr);
  w->HandleNeeded();
  w->SetTransparentColorValue(clWhite);
  for (int side : {40, 4000, 8000, 40}) w->SetBounds(0, 0, side, side);
  h.ProcessEvents();
  EXPECT_EQ(w->paints, 0);
  w->ShowAt(Rect(10, 10, 50, 40));
  h.ProcessEvents();
  EXPECT_GT(w->paints, 0);
  QRegion shape = w->Widget()->mask();
  EXPECT_TRUE(shape.contains(QPoint(20, 15)));
  EXPECT_FALSE(shape.contains(QPoint(2, 2)));
  EXPECT_FALSE(shape.contains(QPoint(35, 25)));
  // Shown, a change of size shapes it again.
  w->SetBounds(10, 10, 60, 50);
  shape = w->Widget()->mask();
  EXPECT_TRUE(shape.contains(QPoint(20, 15)));
  EXPECT_FALSE(shape.contains(QPoint(50, 40)));
  w->HideWindow();
  delete w;
}

// A form may be larger than the screen (it is moved to show the rest): only
// drop-downs are held to the work area.
TEST(PopupTest, AFormLargerThanTheWorkAreaKeepsItsSize) {
  uitest::Harness h;
  auto* form = h.MakeForm<TForm>();
  const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
  form->SetBounds(0, 0, area.width() + 300, area.height() + 200);
  h.ProcessEvents();
  EXPECT_EQ(form->Width(), area.width() + 300);
  EXPECT_EQ(form->Height(), area.height() + 200);
}

}  // namespace

// Forms: show, modal loops, close on Esc, restore, creation and destruction order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>
#include <cstdlib>

#include "platform/classes/component_stream.h"
#include "platform/runtime/streams.h"
#include "platform/ui/core/size_constraints.h"
#include "platform/ui/widgets/combobox.h"
#include "platform/ui/widgets/mask_edit.h"
#include "platform/ui/widgets/panels.h"
#include "tests/platform/ui/harness.h"
#include "tests/platform/ui/user_input.h"

namespace {

using namespace ui;

// A dialog with OK and Cancel buttons that counts its events.
class TDialog : public TForm {
 public:
  explicit TDialog(TComponent* owner) : TForm(owner) {
    SetCaption(u"通讯口选择");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(398);
    SetClientHeight(362);
    edit = new TEdit(this);
    edit->SetParent(this);
    edit->SetBounds(10, 10, 100, 21);
    ok = new TButton(this);
    ok->SetParent(this);
    ok->SetCaption(u"确定");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    ok->SetBounds(100, 300, 75, 25);
    cancel = new TButton(this);
    cancel->SetParent(this);
    cancel->SetCaption(u"取消");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(200, 300, 75, 25);
    OnShow = [this](TObject*) { ++shows; };
    OnHide = [this](TObject*) { ++hides; };
    OnClose = [this](TObject*, TCloseAction& a) {
      ++closes;
      a = closeAction;
    };
  }
  TEdit* edit;
  TButton* ok;
  TButton* cancel;
  int shows = 0, hides = 0, closes = 0;
  TCloseAction closeAction = caHide;
};

TEST(FormTest, ShowFiresOnShowOnceAndNotAgainOnRestore) {
  uitest::Harness h;
  auto* f = h.MakeForm<TDialog>();
  h.Show(f);
  EXPECT_EQ(f->shows, 1);
  f->Show();  // already shown
  EXPECT_EQ(f->shows, 1);
  h.MinimiseAndRestore(f);
  EXPECT_EQ(f->shows, 1);
  EXPECT_EQ(f->hides, 0);
  EXPECT_TRUE(f->Visible());
  f->Hide();
  EXPECT_EQ(f->hides, 1);
  f->Show();
  EXPECT_EQ(f->shows, 2);
}

TEST(FormTest, FirstControlFocusedOnShowEntersLikeAnyLaterOne) {
  // Before the harness: freeing the forms moves the focus, and enters, too.
  std::vector<std::string> seen;
  uitest::Harness h;
  auto* form = h.MakeForm<TForm>();
  form->SetBounds(40, 40, 300, 200);
  auto track = [&](TEdit* e, const char* name) {
    e->OnEnter = [&seen, name](TObject*) { seen.push_back(std::string("enter ") + name); };
    e->OnExit = [&seen, name](TObject*) { seen.push_back(std::string("exit ") + name); };
  };
  auto* first = new TEdit(form);
  first->SetParent(form);
  first->SetBounds(10, 10, 100, 21);
  auto* second = new TEdit(form);
  second->SetParent(form);
  second->SetBounds(10, 40, 100, 21);
  track(first, "first");
  track(second, "second");
  h.Show(form);
  ASSERT_TRUE(first->Focused());
  EXPECT_EQ(seen, std::vector<std::string>{"enter first"});
  EXPECT_EQ(form->ActiveControl(), first);

  second->SetFocus();
  h.ProcessEvents();
  EXPECT_EQ(seen, (std::vector<std::string>{"enter first", "exit first", "enter second"}));

  // Leaving the window and coming back moves no focus between its controls.
  auto* elsewhere = h.MakeForm<TForm>();
  elsewhere->SetBounds(400, 40, 100, 100);
  h.Show(elsewhere);
  h.Show(form);
  ASSERT_TRUE(second->Focused());
  EXPECT_EQ(seen.size(), 3u);

  // A form shown again after hiding keeps the control it had; one whose
  // active control was chosen before it showed enters that one.
  auto* preset = h.MakeForm<TForm>();
  preset->SetBounds(40, 300, 300, 100);
  auto* a = new TEdit(preset);
  a->SetParent(preset);
  auto* b = new TEdit(preset);
  b->SetParent(preset);
  b->SetTop(30);
  track(a, "a");
  track(b, "b");
  preset->SetActiveControl(b);
  seen.clear();
  h.Show(preset);
  ASSERT_TRUE(b->Focused());
  EXPECT_EQ(seen, std::vector<std::string>{"enter b"});
}

// A form may be handed an active control it does not hold (one of another
// form, one not placed yet, as a stored layout names it). When that control
// is freed elsewhere the form forgets it, and shows without touching it.
TEST(FormTest, AnActiveControlFreedOutsideTheFormIsForgotten) {
  uitest::Harness h;
  enum How { otherFormFreed, controlFreed, unplacedFreed };
  for (How how : {otherFormFreed, controlFreed, unplacedFreed}) {
    auto* form = h.MakeForm<TForm>();
    auto* own = new TEdit(form);
    own->SetParent(form);
    auto* other = h.MakeForm<TForm>();
    auto* e = new TEdit(how == unplacedFreed ? nullptr : other);
    if (how != unplacedFreed) e->SetParent(other);
    form->SetActiveControl(e);
    EXPECT_EQ(form->ActiveControl(), e) << how << ": a control the form does not hold is not refused";
    if (how == otherFormFreed)
      delete other;
    else
      delete e;
    EXPECT_EQ(form->ActiveControl(), nullptr) << how;
    h.Show(form);
    EXPECT_EQ(form->ActiveControl(), own) << how << ": shown, the form enters its own control";
    if (how != otherFormFreed) delete other;
    delete form;
  }
}

// A property that needs a new window (one line or many, a border) makes the
// window anew; for the user the focus never moved: the keys typed next land
// in the same control, and nobody exits or enters.
TEST(FormTest, AWindowMadeAnewKeepsTheFocusWithoutExitOrEnter) {
  std::vector<std::string> seen;
  uitest::Harness h;
  auto* form = h.MakeForm<TForm>();
  form->SetBounds(40, 40, 300, 220);
  auto track = [&](TWinControl* c, const char* name) {
    c->OnEnter = [&seen, name](TObject*) { seen.push_back(std::string("enter ") + name); };
    c->OnExit = [&seen, name](TObject*) { seen.push_back(std::string("exit ") + name); };
  };
  auto* edit = new TCustomMaskEdit(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 100, 60);
  auto* other = new TEdit(form);
  other->SetParent(form);
  other->SetBounds(10, 80, 100, 21);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(120, 10, 160, 100);
  auto* inner = new TEdit(panel);
  inner->SetParent(panel);
  inner->SetBounds(10, 10, 100, 21);
  // A combo box swaps its typing part as its style changes.
  auto* combo = new TComboBox(form);
  combo->SetParent(form);
  combo->SetBounds(10, 110, 100, 21);
  combo->SetStyle(csDropDown);
  track(combo, "combo");
  track(edit, "edit");
  track(other, "other");
  track(panel, "panel");
  track(inner, "inner");
  h.Show(form);
  const auto typeHere = [&](char16_t ch) { uitest::PressKey(form, uitest::Stroke{0, {}, ch}); };

  struct Case {
    const char* what;
    TWinControl* focused;  // where the user works
    const char* name;
    std::function<void()> remake;
    TEdit* typedInto;
  };
  const Case cases[] = {
      {"the focused edit", edit, "edit", [&] { edit->SetMultiLine(!edit->MultiLine()); }, edit},
      {"the focused edit again", edit, "edit", [&] { edit->RecreateWnd(); }, edit},
      {"a panel holding the focused edit", inner, "inner", [&] { panel->RecreateWnd(); }, inner},
      {"a control beside the focused one", other, "other", [&] { edit->RecreateWnd(); }, other},
  };
  // The combo box: its typing part goes and comes back with the style.
  const Case comboCases[] = {
      {"a combo box losing its typing part", combo, "combo", [&] { combo->SetStyle(csDropDownList); },
       nullptr},
      {"a combo box given a typing part", combo, "combo", [&] { combo->SetStyle(csDropDown); }, nullptr},
  };
  for (const Case& c : comboCases) {
    SCOPED_TRACE(c.what);
    combo->SetFocus();
    h.ProcessEvents();
    ASSERT_TRUE(combo->Focused());
    seen.clear();
    c.remake();
    h.ProcessEvents();
    EXPECT_TRUE(combo->Focused());
    EXPECT_EQ(uitest::FocusedControl(), combo);
    EXPECT_EQ(seen, std::vector<std::string>{});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.focused->SetFocus();
    h.ProcessEvents();
    ASSERT_TRUE(c.focused->Focused());
    seen.clear();
    const String before = c.typedInto->Text();
    c.remake();
    h.ProcessEvents();
    EXPECT_TRUE(c.focused->Focused());
    EXPECT_EQ(uitest::FocusedControl(), c.focused);
    EXPECT_EQ(form->ActiveControl(), c.focused);
    EXPECT_EQ(seen, std::vector<std::string>{});
    typeHere(u'x');
    EXPECT_EQ(c.typedInto->Text(), before + u"x");
    // The next real move enters and exits as always.
    c.focused == other ? edit->SetFocus() : other->SetFocus();
    h.ProcessEvents();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), std::string("exit ") + c.name), 1)
        << ::testing::PrintToString(seen);
  }
}

TEST(FormTest, PositionCentresOnTheScreenAndClientSizeHolds) {
  uitest::Harness h;
  auto* f = h.MakeForm<TDialog>();
  h.Show(f);
  TRect work = Screen->WorkAreaRect();
  EXPECT_EQ(f->ClientWidth(), 398);
  EXPECT_EQ(f->ClientHeight(), 362);
  // The whole window, frame included, sits in the middle.
  QRect frame = f->Widget()->frameGeometry();
  EXPECT_EQ(f->Left(), frame.left());
  EXPECT_LE(std::abs((frame.left() - work.Left) - (work.Right - 1 - frame.right())), 1);
  EXPECT_LE(std::abs((frame.top() - work.Top) - (work.Bottom - 1 - frame.bottom())), 1);
}

TEST(FormTest, ShowModalReturnsTheResultOfTheButtonClicked) {
  uitest::Harness h;
  auto* f = h.MakeForm<TDialog>();
  h.Post([&] { h.Click(f->ok); });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(f->closes, 1);
  EXPECT_FALSE(f->Visible());
  EXPECT_FALSE(f->IsModal());
  h.Post([&] { h.Click(f->cancel); });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(f->closes, 2);
}

TEST(FormTest, EscClicksTheCancelButtonAndEnterTheDefault) {
  uitest::Harness h;
  auto* f = h.MakeForm<TDialog>();
  h.Post([&] {
    f->edit->SetFocus();
    h.Key(f->edit, VK_ESCAPE);
  });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(f->closes, 1);
  h.Post([&] {
    f->edit->SetFocus();
    h.Key(f->edit, VK_RETURN);
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  // Enter on a focused button clicks that button, not the default one.
  h.Post([&] {
    f->cancel->SetFocus();
    h.Key(f->cancel, VK_RETURN);
  });
  EXPECT_EQ(f->ShowModal(), mrCancel);
}

TEST(FormTest, CloseActionNoneKeepsAModalFormOpen) {
  uitest::Harness h;
  auto* f = h.MakeForm<TDialog>();
  f->closeAction = caNone;
  h.Post([&] {
    h.Click(f->ok);
    h.Post([&] {
      EXPECT_TRUE(f->Visible());
      EXPECT_EQ(f->ModalResult(), mrNone);
      f->closeAction = caHide;
      h.Click(f->cancel);
    });
  });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(f->closes, 2);
}

// A modal form minimised comes back at once, and so does a window it blocks
// that the system minimises while it shows (the window manager minimises a
// dialog's owners with it, also after the dialog is back); once the modal
// form is closed, a minimised window stays minimised.
TEST(FormTest, WindowsMinimisedWhileAModalFormShowsComeBack) {
  uitest::Harness h;
  auto* owner = h.MakeForm<TDialog>();
  h.Show(owner);
  auto* f = h.MakeForm<TDialog>();
  const auto minimised = [](TCustomForm* form) {
    return (form->Widget()->windowState() & Qt::WindowMinimized) != 0;
  };
  h.Post([&] {
    owner->Widget()->setWindowState(Qt::WindowMinimized);
    f->Widget()->setWindowState(Qt::WindowMinimized);
    h.ProcessEvents();
    EXPECT_FALSE(minimised(owner)) << "the blocked window stayed minimised";
    EXPECT_FALSE(minimised(f)) << "the modal form stayed minimised";
    h.Click(f->ok);
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  owner->Widget()->setWindowState(Qt::WindowMinimized);
  h.ProcessEvents();
  EXPECT_TRUE(minimised(owner));
}

// A press and release at a button's middle, as the window system hands them
// to its window, with the window system's times.
void ClickAtWindow(TControl* Button, unsigned long PressedAt, unsigned long ReleasedAt) {
  QWidget* w = Button->Parent()->Widget();
  const QPoint local = w->mapTo(
      w->window(), QPoint(Button->Left() + Button->Width() / 2, Button->Top() + Button->Height() / 2));
  const QPoint global = w->window()->mapToGlobal(local);
  for (const auto& [type, at] :
       {std::pair{QEvent::MouseButtonPress, PressedAt}, std::pair{QEvent::MouseButtonRelease, ReleasedAt}}) {
    QMouseEvent e(type, local, local, global, Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    e.setTimestamp(at);
    QCoreApplication::sendEvent(w->window()->windowHandle(), &e);
  }
}

// The window manager holds a click beside a modal window while it raises
// the window clicked; an Escape typed at once closes the modal window first,
// and the click arrives at a window that takes input again. Made while the
// window was blocked, it does nothing; a click made after the close acts.
TEST(FormTest, AClickMadeWhileAModalFormBlockedItsWindowDoesNothingWhenItArrivesLate) {
  uitest::Harness h;
  auto* owner = h.MakeForm<TDialog>();
  owner->cancel->SetModalResult(mrNone);
  int clicks = 0;
  owner->cancel->OnClick = [&](TObject*) { ++clicks; };
  h.Show(owner);
  auto* f = h.MakeForm<TDialog>();
  // Times beyond any input the process saw before.
  const unsigned long t = 1000000000UL;
  ClickAtWindow(owner->cancel, t, t + 5);
  ASSERT_EQ(clicks, 1);
  h.Post([&] {
    // The Escape that closes it, typed after the click beside it.
    ClickAtWindow(f->cancel, t + 120, t + 130);
  });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  ClickAtWindow(owner->cancel, t + 100, t + 128);
  h.ProcessEvents();
  EXPECT_EQ(clicks, 1) << "the click made while the modal form showed acted once it closed";
  ClickAtWindow(owner->cancel, t + 200, t + 210);
  EXPECT_EQ(clicks, 2) << "a click made after the close acts, once";
}

// A modal form may be freed by code running inside its own loop (its OK
// button calling Release, a timer freeing it): the loop ends as a cancel and
// the modal level drops, without touching the freed form.
TEST(FormTest, AModalFormFreedInsideItsLoopEndsItAsCancelled) {
  struct Case {
    const char* name;
    std::function<void(TDialog*)> free;
  };
  const Case cases[] = {
      {"Release from its button", [](TDialog* f) { f->ok->OnClick = [f](TObject*) { f->Release(); }; }},
      {"freed by other code", [](TDialog*) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uitest::Harness h;
    auto* f = h.MakeForm<TDialog>();
    f->ok->SetModalResult(mrNone);
    c.free(f);
    bool viaButton = f->ok->OnClick != nullptr;
    int released = 0;
    f->OnDestroy = [&](TObject*) { ++released; };
    h.Post([&] {
      if (viaButton)
        h.Click(f->ok);
      else
        Free(f);
    });
    EXPECT_EQ(f->ShowModal(), mrCancel);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(Application->ModalLevel(), 0);
  }
}

TEST(FormTest, KeyPreviewLetsTheFormSeeKeysFirst) {
  uitest::Harness h;
  auto* f = h.MakeForm<TDialog>();
  f->SetKeyPreview(true);
  std::vector<std::string> order;
  f->OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState) {
    order.push_back("form");
    if (key == VK_F2) key = 0;
    if (key == VK_ESCAPE) f->Close();
  };
  f->edit->OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { order.push_back("edit"); };
  h.Show(f);
  f->edit->SetFocus();
  h.Key(f->edit, VK_F3);
  EXPECT_EQ(order, (std::vector<std::string>{"form", "edit"}));
  order.clear();
  h.Key(f->edit, VK_F2);
  EXPECT_EQ(order, (std::vector<std::string>{"form"}));
  // A modeless form closes on Esc when its handler asks.
  f->cancel->SetCancel(false);
  h.Key(f->edit, VK_ESCAPE);
  EXPECT_EQ(f->closes, 1);
  EXPECT_FALSE(f->Visible());
}

TEST(FormTest, CloseQueryCanRefuse) {
  uitest::Harness h;
  auto* f = h.MakeForm<TDialog>();
  bool allow = false;
  f->OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
  h.Show(f);
  f->Close();
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(f->closes, 0);
  allow = true;
  f->Close();
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(f->closes, 1);
}

// A stored layout that sizes a form beyond any screen (a damaged or foreign
// file): the window is painted whole at every update, so it must stay what
// a screen can show, and a client size must not wrap round once the frame
// is added to it.
TEST(FormTest, AStoredSizeBeyondAScreenIsHeldToWhatAScreenShows) {
  const int big = std::numeric_limits<int>::max();
  const struct {
    const char* prop;
    int value;
  } cases[] = {{"Height", 12886}, {"Width", big}, {"ClientHeight", big}, {"ClientWidth", big}};
  uitest::Harness h;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prop);
    auto* f = h.MakeForm<TForm>();
    h.Show(f);
    rtl::TMemoryStream s;
    {
      TWriter w(s);
      w.WriteSignature();
      w.WriteStr(f->ClassInfo().Name());
      w.WriteStr("");
      w.WriteStr(c.prop);
      w.WriteInteger(c.value);
      w.WriteListEnd();
      w.WriteListEnd();
      w.FlushBuffer();
    }
    s.SetPosition(0);
    ReadComponentFromStream(s, f);
    h.ProcessEvents();
    const bool tall = std::string(c.prop).find("Height") != std::string::npos;
    EXPECT_EQ(tall ? f->Height() : f->Width(), TCustomForm::kMaxFormExtent);
    EXPECT_LE(f->Widget()->width(), TCustomForm::kMaxFormExtent);
    EXPECT_LE(f->Widget()->height(), TCustomForm::kMaxFormExtent);
    Free(f);
  }
}

// Size constraints apply after the bounds are held; a fixed-size window
// (dialog or single border) still shows no more than a screen.
TEST(FormTest, ConstraintsBeyondAScreenStillShowAWindowAScreenHolds) {
  uitest::Harness h;
  for (TFormBorderStyle style : {bsDialog, bsSingle, bsSizeable}) {
    SCOPED_TRACE(static_cast<int>(style));
    auto* f = h.MakeForm<TForm>();
    f->SetBorderStyle(style);
    f->SetBounds(0, 0, 300, 200);
    h.Show(f);
    f->Constraints()->SetMinWidth(100000);
    f->Constraints()->SetMinHeight(20000);
    f->SetBounds(0, 0, 400, 300);
    h.ProcessEvents();
    EXPECT_LE(f->Widget()->width(), TCustomForm::kMaxFormExtent);
    EXPECT_LE(f->Widget()->height(), TCustomForm::kMaxFormExtent);
    Free(f);
  }
}

std::vector<std::string>* g_order = nullptr;

class TNamedForm : public TForm {
 public:
  TNamedForm(TComponent* owner, std::string name) : TForm(owner), name_(std::move(name)) {
    OnCreate = [this](TObject*) { g_order->push_back("create " + name_); };
    OnDestroy = [this](TObject*) { g_order->push_back("destroy " + name_); };
  }
  std::string name_;
};

class TMainForm : public TNamedForm {
 public:
  explicit TMainForm(TComponent* o) : TNamedForm(o, "main") {}
};
class TSecondForm : public TNamedForm {
 public:
  explicit TSecondForm(TComponent* o) : TNamedForm(o, "second") {}
};
class TThirdForm : public TNamedForm {
 public:
  explicit TThirdForm(TComponent* o) : TNamedForm(o, "third") {}
};

TEST(ApplicationTest, FormsAreCreatedInOrderAndDestroyedInReverse) {
  std::vector<std::string> order;
  g_order = &order;
  {
    uitest::Harness h;
    TMainForm* main = nullptr;
    TSecondForm* second = nullptr;
    TThirdForm* third = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(second);
    Application->CreateForm(third);
    EXPECT_EQ(Application->MainForm(), main);
    ASSERT_NE(third, nullptr);
  }
  g_order = nullptr;
  EXPECT_EQ(order, (std::vector<std::string>{"create main", "create second", "create third", "destroy third",
                                             "destroy second", "destroy main"}));
}

TEST(ApplicationTest, ClosingTheMainFormEndsRun) {
  std::vector<std::string> order;
  g_order = &order;
  struct Reset {
    ~Reset() { g_order = nullptr; }
  } reset;
  uitest::Harness h;
  TMainForm* main = nullptr;
  Application->CreateForm(main);
  int shows = 0;
  main->OnShow = [&](TObject*) {
    ++shows;
    h.Post([main] { main->Close(); });
  };
  Application->Run();
  EXPECT_EQ(shows, 1);
  EXPECT_TRUE(Application->Terminated());
}

TEST(ApplicationTest, TimersFireInsideAModalLoop) {
  uitest::Harness h;
  auto* main = h.MakeForm<TForm>();
  auto* timer = new TTimer(main);
  timer->SetInterval(1000);
  int ticks = 0;
  timer->OnTimer = [&](TObject*) { ++ticks; };
  auto* dlg = h.MakeForm<TDialog>();
  h.Post([&] {
    h.Advance(3500);
    EXPECT_EQ(ticks, 3);
    h.Click(dlg->ok);
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(ticks, 3);
}

class TAxisFrame : public TFrame {
 public:
  explicit TAxisFrame(TComponent* owner) : TFrame(owner) {
    SetBounds(0, 0, 200, 69);
    group = new TGroupBox(this);
    group->SetParent(this);
    group->SetBounds(3, 3, 190, 62);
    button = new TButton(this);
    button->SetParent(group);
    button->SetBounds(5, 15, 80, 40);
  }
  TGroupBox* group;
  TButton* button;
};

TEST(FrameTest, FramesBuiltAtRunTimeAndRebuiltNewestFirst) {
  uitest::Harness h;
  auto* f = h.MakeForm<TForm>();
  auto* box = new TScrollBox(f);
  box->SetParent(f);
  box->SetAlign(alClient);
  h.Show(f);
  int y = 5;
  for (int i = 0; i < 3; ++i) {
    auto* frame = Create<TAxisFrame>(box);
    frame->SetName(u"Axis" + rtl::IntToStr(i));
    frame->group->SetTag(i);
    frame->SetParent(box);
    frame->SetBounds(5, y, frame->Width(), frame->Height());
    y += frame->Height();
  }
  ASSERT_EQ(box->ControlCount(), 3);
  for (int i = 0; i < 3; ++i) {
    auto* frame = dynamic_cast<TAxisFrame*>(box->Controls(i));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->group->Tag(), i);
    EXPECT_EQ(frame->Top(), 5 + 69 * i);
    EXPECT_TRUE(frame->button->Showing());
  }
  int clicks = 0;
  auto* first = static_cast<TAxisFrame*>(box->Controls(0));
  first->button->OnClick = [&](TObject*) { ++clicks; };
  h.Click(first->button);
  EXPECT_EQ(clicks, 1);
  while (box->ControlCount() > 1) Free(static_cast<TComponent*>(box->Controls(box->ControlCount() - 1)));
  EXPECT_EQ(box->ComponentCount(), 1);
  // A handler may free the frame that holds its own button.
  first->button->OnClick = [&](TObject*) { Free(first); };
  h.Click(first->button);
  EXPECT_EQ(box->ControlCount(), 0);
  EXPECT_EQ(box->ComponentCount(), 0);
  h.ProcessEvents();
}

}  // namespace

// A key typed behind the one whose handler opens a modal form reaches the
// window system before the form is shown, at the window the form blocks;
// the window manager gives the form the keyboard only later. It is the
// form's: Escape cancels it, Return takes its default button.
TEST(FormTest, AKeyTypedBehindTheKeyThatOpensAModalFormGoesToTheForm) {
  const struct {
    Qt::Key key;
    const char* text;
    TModalResult result;
  } cases[] = {{Qt::Key_Escape, "\x1b", mrCancel}, {Qt::Key_Return, "\r", mrOk}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text[0] == '\r' ? "Return" : "Escape");
    uitest::Harness h;
    auto* owner = h.MakeForm<TDialog>();
    h.Show(owner);
    auto* f = h.MakeForm<TDialog>();
    TModalResult result = mrNone;
    owner->edit->OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState) {
      if (key != VK_F2) return;
      // Ends a form the key did not reach, instead of hanging the test.
      QTimer::singleShot(3000, f->Widget(), [f] { f->SetModalResult(mrAbort); });
      result = f->ShowModal();
    };
    owner->edit->SetFocus();
    QWindow* window = owner->Widget()->windowHandle();
    for (const auto& [key, text] : {std::pair{Qt::Key_F2, ""}, std::pair{c.key, c.text}})
      for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, key, Qt::NoModifier, QString::fromLatin1(text));
        QCoreApplication::sendEvent(window, &e);
      }
    h.ProcessEvents();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(owner->closes, 0);
  }
}

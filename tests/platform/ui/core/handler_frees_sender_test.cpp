// Handlers that free their sender and then read what they captured, as an
// application's handler would (set a flag, tell a window). An event called
// in place rather than from a copy frees that storage with the sender; the
// AddressSanitizer run sees it, and each case checks that the event ran to
// its end and left nothing that touches the freed object.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/classes/string_list.h"
#include "platform/ui/core/actions.h"
#include "platform/ui/core/timers.h"
#include "platform/ui/paint/bitmap.h"
#include "platform/ui/widgets/combobox.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/menus.h"
#include "platform/ui/widgets/panels.h"
#include "platform/ui/widgets/scroll_bar.h"
#include "tests/platform/ui/harness.h"
#include "tests/platform/ui/user_input.h"

namespace {

using namespace ui;

struct HandlerFreesSender : ::testing::Test {
  uitest::Harness h;
  TForm* form = nullptr;
  void SetUp() override {
    form = h.MakeForm<TForm>();
    form->SetBounds(100, 100, 320, 240);
    h.Show(form);
  }
  void TearDown() override { delete form; }
};

TEST_F(HandlerFreesSender, EachEventRunsItsHandlerToItsEndAndTouchesNothingAfter) {
  // Each case makes its sender, gives it the hostile handler through Arm,
  // and fires the event; the handler frees the sender and only then notes it.
  struct Case {
    const char* event;
    std::function<void(bool& Freed)> run;
  };
  auto hostile = [](TObject*& Sender, bool& Freed) {
    return [&Sender, &Freed, tail = std::string(64, 'x')](TObject*) {
      delete Sender;
      Sender = nullptr;
      Freed = !tail.empty();
    };
  };
  const Case cases[] = {
      {"edit OnChange (Text writer)",
       [&](bool& freed) {
         auto* e = new TEdit(form);
         e->SetParent(form);
         TObject* sender = e;
         e->OnChange = hostile(sender, freed);
         e->SetText(u"typed");
       }},
      {"memo OnChange (Text writer)",
       [&](bool& freed) {
         auto* m = new TMemo(form);
         m->SetParent(form);
         TObject* sender = m;
         m->OnChange = hostile(sender, freed);
         m->SetText(u"one\r\ntwo");
       }},
      {"scroll bar OnChange (position writer)",
       [&](bool& freed) {
         auto* s = new TScrollBar(form);
         s->SetParent(form);
         TObject* sender = s;
         s->OnChange = hostile(sender, freed);
         s->SetPosition(40);
       }},
      {"menu item OnClick",
       [&](bool& freed) {
         auto* item = new TMenuItem(form);
         TObject* sender = item;
         item->OnClick = hostile(sender, freed);
         item->Click();
       }},
      {"action OnExecute",
       [&](bool& freed) {
         auto* a = new TCustomAction(form);
         TObject* sender = a;
         a->OnExecute = hostile(sender, freed);
         a->Execute();
       }},
      {"timer OnTimer",
       [&](bool& freed) {
         auto* t = new TTimer(form);
         TObject* sender = t;
         t->OnTimer = hostile(sender, freed);
         h.Advance(1000);
       }},
      {"string list OnChange",
       [&](bool& freed) {
         auto* l = new TStringList;
         TObject* sender = l;
         l->OnChange = hostile(sender, freed);
         l->Add(u"item");
       }},
      {"image list OnChange, with a change link listening",
       [&](bool& freed) {
         auto* list = new TImageList(form);
         TChangeLink link;
         int heard = 0;
         link.OnChange = [&heard](TObject*) { ++heard; };
         list->RegisterChanges(&link);
         TObject* sender = list;
         list->OnChange = hostile(sender, freed);
         TBitmap picture;
         picture.SetSize(16, 16);
         list->Add(&picture, nullptr);
         EXPECT_EQ(heard, 0) << "a freed list tells no link";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    bool freed = false;
    c.run(freed);
    EXPECT_TRUE(freed) << "the handler ran to its end";
    h.ProcessEvents();
  }
}

// A click moves the focus before the press arrives: Qt is still setting the
// focus on the clicked control when the exit handler of the one being left
// runs. That handler may free the clicked control, a parent of it or its
// window; the click then ends quietly and the rest of the form goes on.
TEST_F(HandlerFreesSender, AClickWhoseFocusChangeFreesTheClickedControlEndsQuietly) {
  struct Case {
    const char* frees;
    bool onEnter;  // the clicked control's entry frees, not the left one's exit
  };
  const Case cases[] = {
      {"the clicked edit", false},
      {"the clicked edit's panel", false},
      {"the clicked edit's window", false},
      {"the clicked edit's window", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.frees) + (c.onEnter ? " on entry" : " on exit"));
    auto* window = h.MakeForm<TForm>();
    window->SetBounds(150, 150, 320, 240);
    auto* left = new TEdit(window);
    left->SetParent(window);
    left->SetBounds(10, 10, 100, 24);
    auto* panel = new TPanel(window);
    panel->SetParent(window);
    panel->SetBounds(10, 50, 200, 100);
    auto* clicked = new TEdit(window);
    clicked->SetParent(panel);
    clicked->SetBounds(10, 10, 100, 24);
    h.Show(window);
    left->SetFocus();
    ASSERT_EQ(uitest::FocusedControl(), left);

    TComponent* victim = clicked;
    if (std::string(c.frees) == "the clicked edit's panel") victim = panel;
    if (std::string(c.frees) == "the clicked edit's window") victim = window;
    bool freed = false;
    auto hostile = [&victim, &freed, tail = std::string(64, 'x')](TObject*) {
      if (!victim) return;
      Free(victim);
      victim = nullptr;
      freed = !tail.empty();
    };
    if (c.onEnter)
      clicked->OnEnter = hostile;
    else
      left->OnExit = hostile;
    h.MouseDown(clicked);
    // The clicked control may be gone: the button comes up over another window.
    h.MouseUp(form);
    h.ProcessEvents();
    EXPECT_TRUE(freed) << "the handler ran to its end";

    if (std::string(c.frees) == "the clicked edit's window") continue;
    // What is left of the form takes the keyboard and what is typed.
    h.Click(left);
    EXPECT_EQ(uitest::FocusedControl(), left);
    h.Type(left, u"ok");
    EXPECT_EQ(left->Text(), u"ok");
    delete window;
  }
}

// Hiding the control that has the keyboard, or taking it off its parent,
// moves the keyboard on: its exit handler and the next control's entry
// handler run inside. Either may free the control or its parent; the move
// ends quietly and the rest of the form goes on.
TEST_F(HandlerFreesSender, HidingOrTakingOffTheFocusedControlEndsQuietlyWhenAHandlerFreesEither) {
  struct Case {
    bool hide;  // hidden, or taken off its parent
    const char* frees;
    const char* from;
  };
  const Case cases[] = {
      {false, "the control taken off", "its exit"},
      {false, "the parent it leaves", "its exit"},
      {false, "the control taken off", "the next control's entry"},
      {false, "the parent it leaves", "the next control's entry"},
      {true, "the control taken off", "its exit"},
      {true, "the control taken off", "the next control's entry"},
      {true, "the parent it leaves", "the next control's entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hide ? "hidden: " : "taken off: ") + c.frees + " from " + c.from);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 200, 100);
    auto* moved = new TEdit(form);
    moved->SetParent(panel);
    moved->SetBounds(10, 10, 100, 24);
    auto* next = new TEdit(form);
    next->SetParent(panel);
    next->SetBounds(10, 50, 100, 24);
    auto* outside = new TEdit(form);
    outside->SetParent(form);
    outside->SetBounds(10, 150, 100, 24);
    moved->SetFocus();
    ASSERT_EQ(uitest::FocusedControl(), moved);

    TComponent* victim =
        std::string(c.frees) == "the parent it leaves" ? static_cast<TComponent*>(panel) : moved;
    bool freed = false;
    auto hostile = [&victim, &freed, tail = std::string(64, 'x')](TObject*) {
      if (!victim) return;
      Free(victim);
      victim = nullptr;
      freed = !tail.empty();
    };
    if (std::string(c.from) == "its exit")
      moved->OnExit = hostile;
    else
      next->OnEnter = hostile;
    if (c.hide)
      moved->SetVisible(false);
    else
      moved->SetParent(nullptr);
    h.ProcessEvents();
    EXPECT_TRUE(freed) << "the handler ran to its end";
    if (victim == nullptr && std::string(c.frees) == "the control taken off") moved = nullptr;
    if (victim == nullptr && std::string(c.frees) == "the parent it leaves") {
      panel = nullptr;
      if (c.hide) moved = nullptr;  // still its child, freed with it
    }

    // What is left of the form takes the keyboard and what is typed.
    outside->SetFocus();
    EXPECT_EQ(uitest::FocusedControl(), outside);
    h.Type(outside, u"ok");
    EXPECT_EQ(outside->Text(), u"ok");
    if (moved) {
      // One that outlived its parent is whole: put back, it takes typing.
      moved->SetParent(form);
      moved->SetVisible(true);
      moved->SetFocus();
      h.Type(moved, u"back");
      EXPECT_EQ(moved->Text(), u"back");
    }
    delete moved;
    delete panel;
    delete outside;
  }
}

TEST_F(HandlerFreesSender, DisablingTheFocusedControlOrItsHolderEndsQuietlyWhenItsExitFreesEither) {
  enum class Disable { control, panel, form };
  struct Case {
    Disable disable;
    bool combo;       // the focused control is a combo box, else an edit
    bool freesPanel;  // the exit handler frees the panel, else the control
  };
  const Case cases[] = {
      {Disable::control, false, false}, {Disable::control, true, false}, {Disable::control, false, true},
      {Disable::panel, false, true},    {Disable::panel, true, true},    {Disable::panel, true, false},
      {Disable::form, true, true},      {Disable::form, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "disabled " << static_cast<int>(c.disable) << (c.combo ? " combo" : " edit")
                 << (c.freesPanel ? " frees the panel" : " frees the control"));
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 200, 100);
    TWinControl* focused = c.combo ? static_cast<TWinControl*>(new TComboBox(form)) : new TEdit(form);
    focused->SetParent(panel);
    focused->SetBounds(10, 10, 100, 24);
    auto* outside = new TEdit(form);
    outside->SetParent(form);
    outside->SetBounds(10, 150, 100, 24);
    focused->SetFocus();
    ASSERT_EQ(uitest::FocusedControl(), focused);

    TComponent* victim = c.freesPanel ? static_cast<TComponent*>(panel) : focused;
    bool freed = false;
    auto hostile = [&victim, &freed, tail = std::string(64, 'x')](TObject*) {
      if (!victim) return;
      Free(victim);
      victim = nullptr;
      freed = !tail.empty();
    };
    focused->OnExit = hostile;
    if (c.disable == Disable::control)
      focused->SetEnabled(false);
    else if (c.disable == Disable::panel)
      panel->SetEnabled(false);
    else
      form->SetEnabled(false);
    h.ProcessEvents();
    EXPECT_TRUE(freed) << "the exit handler ran to its end";
    focused = nullptr;  // freed, or with the panel
    if (c.freesPanel) panel = nullptr;

    // What is left takes the keyboard and what is typed once enabled again.
    form->SetEnabled(true);
    if (panel) {
      EXPECT_EQ(panel->Enabled(), c.disable != Disable::panel);
    }
    outside->SetFocus();
    EXPECT_EQ(uitest::FocusedControl(), outside);
    h.Type(outside, u"ok");
    EXPECT_EQ(outside->Text(), u"ok");
    delete panel;
    delete outside;
  }
}

}  // namespace

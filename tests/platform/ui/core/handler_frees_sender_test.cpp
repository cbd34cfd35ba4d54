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

}  // namespace

// Handlers that free their editor while its drop-down closes, on every way a
// drop-down closes without the user choosing from it and on the choice made
// by dragging from the button into the drop-down, and a key handler that
// frees the date editor on the keys it steps with (their point is the
// AddressSanitizer run: nothing may touch the freed editor).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "grid/editors/db_combo_box_ex.h"
#include "grid/editors/db_date_time_edit_ex.h"
#include "grid/editors/db_number_edit_ex.h"
#include "platform/classes/string_list.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/editors/editor_fixture.h"
#include "tests/platform/ui/user_input.h"

namespace {

using grid::TCustomDBEditEx;

enum class Kind { Combo, Number, Date };
enum class Closer { FocusLeaves, CancelMode, SecondButtonPress, DragAndRelease };
enum class Handler { CloseUp, ClosingUp };

struct DropDownHostile : EditorFixture<TCustomDBEditEx> {
  void SetUp() override {
    OpenWithOneRecord({{u"D", db::ftDate}}, [this] { F(u"D")->SetAsDateTime(45000); });
    // The editors come per case, so none is made here.
    form = h.MakeForm<ui::TForm>();
    form->SetBounds(100, 100, 320, 240);
    other = new ui::TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 150, 120, 21);
  }
  // A fresh editor of Kind on the form; Opened answers whether its drop-down shows.
  TCustomDBEditEx* Make(Kind K, std::function<bool()>& Opened) {
    TCustomDBEditEx* e = nullptr;
    if (K == Kind::Combo) {
      auto* c = new grid::TDBComboBoxEx(form);
      ui::TStringList items;
      items.Add(u"a");
      items.Add(u"b");
      c->SetItems(&items);
      Opened = [c] { return c->ListVisible(); };
      e = c;
    } else if (K == Kind::Number) {
      auto* n = new grid::TDBNumberEditEx(form);
      n->EditButton()->SetVisible(true);
      Opened = [n] { return n->CalculatorVisible(); };
      e = n;
    } else {
      auto* d = new grid::TDBDateTimeEditEx(form);
      Opened = [d] { return d->CalendarVisible(); };
      e = d;
    }
    e->SetParent(form);
    e->SetBounds(10, 10, 120, 21);
    return e;
  }
  ui::TControl* MainButton(TCustomDBEditEx* e) { return e->ButtonControl(0).EditButtonControl; }
  static ui::TPoint Middle(ui::TControl* c) { return {c->Width() / 2, c->Height() / 2}; }
};

TEST_F(DropDownHostile, CloseUpHandlerFreesTheEditorAsItsDropDownCloses) {
  struct Case {
    Kind K;
    Closer C;
    Handler H;
  };
  const Case cases[] = {
      {Kind::Combo, Closer::FocusLeaves, Handler::CloseUp},
      {Kind::Combo, Closer::FocusLeaves, Handler::ClosingUp},
      {Kind::Combo, Closer::CancelMode, Handler::CloseUp},
      {Kind::Combo, Closer::CancelMode, Handler::ClosingUp},
      {Kind::Combo, Closer::SecondButtonPress, Handler::CloseUp},
      {Kind::Combo, Closer::DragAndRelease, Handler::CloseUp},
      {Kind::Combo, Closer::DragAndRelease, Handler::ClosingUp},
      {Kind::Number, Closer::FocusLeaves, Handler::CloseUp},
      {Kind::Number, Closer::CancelMode, Handler::CloseUp},
      {Kind::Number, Closer::SecondButtonPress, Handler::CloseUp},
      {Kind::Date, Closer::FocusLeaves, Handler::CloseUp},
      {Kind::Date, Closer::CancelMode, Handler::CloseUp},
      {Kind::Date, Closer::SecondButtonPress, Handler::CloseUp},
      {Kind::Date, Closer::DragAndRelease, Handler::CloseUp},
  };
  h.Show(form);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.K) * 100 + static_cast<int>(c.C) * 10 + static_cast<int>(c.H));
    std::function<bool()> opened;
    TCustomDBEditEx* e = Make(c.K, opened);
    int runs = 0;
    TCustomDBEditEx* target = e;
    auto hostile = [&] {
      if (runs++ > 0) return;
      delete target;
      target = nullptr;
    };
    if (c.H == Handler::ClosingUp)
      static_cast<grid::TDBComboBoxEx*>(e)->OnClosingUp = [&](ui::TObject*, bool&) { hostile(); };
    else if (c.K == Kind::Combo)
      static_cast<grid::TDBComboBoxEx*>(e)->OnCloseUp = [&](ui::TObject*, bool) { hostile(); };
    else if (c.K == Kind::Number)
      static_cast<grid::TDBNumberEditEx*>(e)->OnCloseUp = [&](ui::TObject*, bool) { hostile(); };
    else
      static_cast<grid::TDBDateTimeEditEx*>(e)->OnCloseUp = [&](ui::TObject*, bool) { hostile(); };
    h.ProcessEvents();
    e->SetFocus();
    h.ProcessEvents();
    if (c.C == Closer::DragAndRelease) {
      // The press stays held, dragged onto the list's second row or the
      // calendar's chosen day and let go there.
      ui::TControl* button = MainButton(e);
      h.MouseDown(button, Middle(button));
      h.ProcessEvents();
      ASSERT_TRUE(opened());
      ui::TControl* drop = nullptr;
      ui::TPoint at;
      if (c.K == Kind::Combo) {
        auto* list = static_cast<grid::TDBComboBoxEx*>(e)->PopupListbox();
        drop = list;
        at = ui::Point(10, list->ItemHeight() + list->ItemHeight() / 2);
      } else {
        auto* cal = static_cast<grid::TDBDateTimeEditEx*>(e)->DropDownCalendar();
        const ui::TRect day = cal->DayRect(std::floor(cal->Date()));
        drop = cal;
        at = ui::Point((day.Left + day.Right) / 2, (day.Top + day.Bottom) / 2);
      }
      h.MouseMove(button, button->ScreenToClient(drop->ClientToScreen(at)), ui::TShiftState{ui::ssLeft});
      h.ProcessEvents();
      EXPECT_FALSE(button->MouseCapture());
      h.MouseUp(drop, at);
    } else {
      h.Click(MainButton(e), Middle(MainButton(e)));
      h.ProcessEvents();
      ASSERT_TRUE(opened());
    }

    // The drag closed it with its release.
    if (c.C == Closer::FocusLeaves)
      h.Click(other);
    else if (c.C == Closer::CancelMode)
      e->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(other));
    else if (c.C == Closer::SecondButtonPress)
      h.Click(MainButton(e), Middle(MainButton(e)));
    h.ProcessEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(target, nullptr);
    // The form works on: the user types into the other edit. (The calendar
    // a drag ended in held the activation; the user comes back to the form.)
    if (c.C == Closer::DragAndRelease) uitest::Activate(form);
    if (c.C != Closer::FocusLeaves) other->SetFocus();
    h.ProcessEvents();
    EXPECT_TRUE(other->Focused());
    other->SetText(u"");
    h.Type(other, u"ok");
    EXPECT_EQ(other->Text(), u"ok");
    if (target) delete target;
  }
}

// The date editor steps its element on the arrow keys after its key handler
// ran; a handler that freed it has used the key up.
TEST_F(DropDownHostile, DateKeyHandlerFreesTheEditorOnTheStepKeys) {
  for (const std::uint16_t key : {ui::VK_UP, ui::VK_DOWN}) {
    SCOPED_TRACE(key);
    auto* d = new grid::TDBDateTimeEditEx(form);
    d->SetParent(form);
    d->SetBounds(10, 10, 120, 21);
    d->SetEditFormat(u"DD/MM/YYYY");
    d->SetDataSource(&src);
    d->SetDataField(u"D");
    int runs = 0;
    d->OnKeyDown = [&, d](ui::TObject*, std::uint16_t& Key, ui::TShiftState) {
      if (Key != key || runs++ > 0) return;
      delete d;
    };
    h.Show(form);
    d->SetFocus();
    h.ProcessEvents();
    ASSERT_TRUE(d->Focused());
    h.Key(d, key);
    h.ProcessEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(F(u"D")->AsDateTime(), 45000);
  }
}

}  // namespace

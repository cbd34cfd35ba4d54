// An open drop-down of a data-aware editor offers what it made from the
// record shown when it opened. When the dataset comes to show another record
// (a key of the form moves on, code moves it, the edit is cancelled) the
// drop-down closes without accepting, so the user's accept cannot land in
// the other record; one opened on the new record accepts as usual.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "grid/editor_support/mru_list.h"
#include "grid/editor_support/popup_listbox.h"
#include "grid/editor_support/tool_routines.h"
#include "grid/editors/db_combo_box_ex.h"
#include "grid/editors/db_date_time_edit_ex.h"
#include "grid/editors/db_number_edit_ex.h"
#include "platform/classes/string_list.h"
#include "platform/runtime/datetime.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/editors/editor_fixture.h"
#include "tests/grid/editors/editor_test_text.h"

namespace drop_down_record_change {

using grid::TCustomDBEditEx;

enum class Kind { Calendar, Calculator, Recent, Combo };
enum class Move { FormKey, Code, CancelInsert };

const char* KindName(Kind K) {
  switch (K) {
    case Kind::Calendar:
      return "calendar";
    case Kind::Calculator:
      return "calculator";
    case Kind::Recent:
      return "recent values";
    case Kind::Combo:
      return "combo list";
  }
  return "";
}

struct DropDownRecordChange : EditorFixture<TCustomDBEditEx> {
  rtl::TFormatSettings saved = rtl::FormatSettings();

  void SetUp() override {
    rtl::FormatSettings() = rtl::TFormatSettings::Invariant();
    grid::SetKeyInQueueProbe([] { return false; });
    OpenWithOneRecord({{u"S", db::ftString, 20}, {u"N", db::ftFloat}, {u"D", db::ftDateTime}}, [this] {
      F(u"S")->SetAsString(u"one");
      F(u"N")->SetAsFloat(1);
      F(u"D")->SetAsDateTime(rtl::EncodeDate(2020, 5, 6));
    });
    ds.Append();
    F(u"S")->SetAsString(u"two");
    F(u"N")->SetAsFloat(2);
    F(u"D")->SetAsDateTime(rtl::EncodeDate(2021, 1, 1));
    ds.Post();
    ds.First();
    form = h.MakeForm<ui::TForm>();
    form->SetBounds(100, 100, 320, 240);
    other = new ui::TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 150, 120, 21);
    // F5 is the form's "next record" key.
    form->SetKeyPreview(true);
    form->OnKeyDown = [this](ui::TObject*, std::uint16_t& Key, ui::TShiftState) {
      if (Key != ui::VK_F5) return;
      ds.Next();
      Key = 0;
    };
  }
  void TearDown() override {
    grid::SetKeyInQueueProbe(nullptr);
    rtl::FormatSettings() = saved;
  }

  // A fresh editor of Kind bound to its field, focused.
  TCustomDBEditEx* Make(Kind K) {
    TCustomDBEditEx* e = nullptr;
    const char16_t* field = u"S";
    if (K == Kind::Calendar) {
      e = new grid::TDBDateTimeEditEx(form);
      field = u"D";
    } else if (K == Kind::Calculator) {
      e = new grid::TDBNumberEditEx(form);
      field = u"N";
    } else if (K == Kind::Combo) {
      auto* c = new grid::TDBComboBoxEx(form);
      ui::TStringList items;
      items.Add(u"zzz");
      items.Add(u"yyy");
      c->SetItems(&items);
      e = c;
    } else {
      e = new TCustomDBEditEx(form);
      e->MRUList()->SetActive(true);
      // What the moves store is not offered back.
      e->MRUList()->SetAutoAdd(false);
      e->MRUList()->Items()->Add(u"tea");
      e->MRUList()->Items()->Add(u"ten");
    }
    e->SetParent(form);
    e->SetBounds(10, 10, 150, 21);
    e->SetDataSource(&src);
    e->SetDataField(field);
    h.Show(form);
    e->SetFocus();
    h.ProcessEvents();
    return e;
  }
  // Opens the drop-down and picks something in it, as the user does.
  void OpenAndPick(Kind K, TCustomDBEditEx* e) {
    if (K == Kind::Recent) {
      e->SelectAll();
      h.Type(e, u"te");
      h.Key(e, ui::VK_DOWN);
    } else {
      h.Key(e, ui::VK_DOWN, {ui::ssAlt});
      if (K == Kind::Calendar) h.Key(e, ui::VK_RIGHT);
      if (K == Kind::Calculator) h.Type(e, u"C77");
      if (K == Kind::Combo) h.Key(e, ui::VK_DOWN);
    }
    h.ProcessEvents();
  }
  static bool Open(Kind K, TCustomDBEditEx* e) {
    switch (K) {
      case Kind::Calendar:
        return static_cast<grid::TDBDateTimeEditEx*>(e)->CalendarVisible();
      case Kind::Calculator:
        return static_cast<grid::TDBNumberEditEx*>(e)->CalculatorVisible();
      case Kind::Combo:
        return static_cast<grid::TDBComboBoxEx*>(e)->ListVisible();
      case Kind::Recent:
        return e->MRUList()->DroppedDown();
    }
    return false;
  }
  // The user's accept: Enter, or for the combo a click on its first row
  // (Enter there keeps the text the list shows).
  void Accept(Kind K, TCustomDBEditEx* e) {
    if (K == Kind::Combo && Open(K, e)) {
      h.Click(static_cast<grid::TDBComboBoxEx*>(e)->PopupListbox(), ui::Point(10, 5));
    } else {
      h.Key(e, ui::VK_RETURN);
    }
    h.ProcessEvents();
  }
  // Leaves the editor and stores what is pending; the records' field as text.
  std::string Records(const char16_t* Field) {
    other->SetFocus();
    h.ProcessEvents();
    if (ds.State() != db::dsBrowse) ds.Post();
    std::string out;
    ds.First();
    while (!ds.Eof()) {
      if (!out.empty()) out += ",";
      out += Utf8(F(Field)->AsString());
      ds.Next();
    }
    return out;
  }
  static const char16_t* FieldOf(Kind K) {
    return K == Kind::Calendar ? u"D" : K == Kind::Calculator ? u"N" : u"S";
  }
};

const Kind kinds[] = {Kind::Calendar, Kind::Calculator, Kind::Recent, Kind::Combo};

TEST_F(DropDownRecordChange, AMovedRecordClosesTheDropDownWithoutWritingIntoEitherRecord) {
  for (const Kind k : kinds) {
    for (const Move m : {Move::FormKey, Move::Code, Move::CancelInsert}) {
      // Keys go to the open calculator, the form's among them.
      if (k == Kind::Calculator && m == Move::FormKey) continue;
      SCOPED_TRACE(std::string(KindName(k)) + (m == Move::FormKey ? " / form key"
                                               : m == Move::Code  ? " / code"
                                                                  : " / insert cancelled"));
      ds.First();
      TCustomDBEditEx* e = Make(k);
      const std::string before = Records(FieldOf(k));
      ds.First();
      // Cancelled, the new record gives way to the last one.
      if (m == Move::CancelInsert) ds.Append();
      e->SetFocus();
      h.ProcessEvents();
      OpenAndPick(k, e);
      ASSERT_TRUE(Open(k, e));
      if (m == Move::FormKey)
        h.Key(e, ui::VK_F5);
      else if (m == Move::Code)
        ds.Next();
      else
        ds.Cancel();
      h.ProcessEvents();
      ASSERT_EQ(ds.RecNo(), 2);
      EXPECT_FALSE(Open(k, e));
      Accept(k, e);
      // The recent-values case typed "te" into the first record, which the
      // move stored; the second record keeps what it had.
      const std::string expected = k == Kind::Recent && m != Move::CancelInsert ? "te,two" : before;
      EXPECT_EQ(Records(FieldOf(k)), expected);
      delete e;
      ds.First();
      if (k == Kind::Recent) {
        ds.Edit();
        F(u"S")->SetAsString(u"one");
        ds.Post();
      }
    }
  }
}

// The drop-down opened on the record now shown takes the user's pick, after
// one was closed by a move. (The recent-values case typed "te" into the
// first record, which the move stored.)
TEST_F(DropDownRecordChange, ADropDownOpenedOnTheNewRecordAcceptsIntoIt) {
  struct Case {
    Kind K;
    const char* Expected;
  };
  const Case cases[] = {
      {Kind::Calendar, "2020-05-06,2021-01-02"},
      {Kind::Calculator, "1,77"},
      {Kind::Recent, "te,tea"},
      {Kind::Combo, "one,zzz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KindName(c.K));
    ds.First();
    TCustomDBEditEx* e = Make(c.K);
    OpenAndPick(c.K, e);
    ds.Next();
    h.ProcessEvents();
    ASSERT_FALSE(Open(c.K, e));
    if (c.K == Kind::Recent) e->Reset();
    OpenAndPick(c.K, e);
    ASSERT_TRUE(Open(c.K, e));
    Accept(c.K, e);
    EXPECT_FALSE(Open(c.K, e));
    std::string got = Records(FieldOf(c.K));
    if (c.K == Kind::Calendar) {
      ds.First();
      got = Utf8(rtl::FormatDateTime(u"yyyy-mm-dd", F(u"D")->AsDateTime()));
      ds.Next();
      got += "," + Utf8(rtl::FormatDateTime(u"yyyy-mm-dd", F(u"D")->AsDateTime()));
    }
    EXPECT_EQ(got, c.Expected);
    delete e;
    // Back to the records as they were.
    ds.First();
    ds.Edit();
    F(u"S")->SetAsString(u"one");
    ds.Post();
    ds.Next();
    ds.Edit();
    F(u"S")->SetAsString(u"two");
    F(u"N")->SetAsFloat(2);
    F(u"D")->SetAsDateTime(rtl::EncodeDate(2021, 1, 1));
    ds.Post();
  }
}

// The close a move causes runs the close-up handler, which may free the
// editor, move the dataset on again or close it: nothing lands in a record
// and nothing touches a freed editor.
TEST_F(DropDownRecordChange, CloseUpHandlersOfTheCloseAMoveCauses) {
  enum class Hostile { FreesEditor, MovesBack, ClosesDataSet };
  for (const Kind k : {Kind::Calendar, Kind::Calculator, Kind::Combo}) {
    for (const Hostile hostile : {Hostile::FreesEditor, Hostile::MovesBack, Hostile::ClosesDataSet}) {
      SCOPED_TRACE(std::string(KindName(k)) + " / " + std::to_string(static_cast<int>(hostile)));
      if (!ds.Active()) {
        ds.Open();
        for (const char16_t* s : {u"one", u"two"}) {
          ds.Append();
          F(u"S")->SetAsString(s);
          F(u"N")->SetAsFloat(s[1] == u'n' ? 1 : 2);
          F(u"D")->SetAsDateTime(s[1] == u'n' ? rtl::EncodeDate(2020, 5, 6) : rtl::EncodeDate(2021, 1, 1));
          ds.Post();
        }
      }
      ds.First();
      TCustomDBEditEx* e = Make(k);
      const std::string before = Records(FieldOf(k));
      ds.First();
      e->SetFocus();
      h.ProcessEvents();
      int runs = 0;
      TCustomDBEditEx* target = e;
      auto handler = [&](ui::TObject*, bool Accept) {
        EXPECT_FALSE(Accept);
        if (runs++ > 0) return;
        if (hostile == Hostile::FreesEditor) {
          delete target;
          target = nullptr;
        } else if (hostile == Hostile::MovesBack) {
          ds.Prior();
        } else {
          ds.Close();
        }
      };
      if (k == Kind::Calendar)
        static_cast<grid::TDBDateTimeEditEx*>(e)->OnCloseUp = handler;
      else if (k == Kind::Calculator)
        static_cast<grid::TDBNumberEditEx*>(e)->OnCloseUp = handler;
      else
        static_cast<grid::TDBComboBoxEx*>(e)->OnCloseUp = handler;
      OpenAndPick(k, e);
      ASSERT_TRUE(Open(k, e));
      ds.Next();
      h.ProcessEvents();
      EXPECT_EQ(runs, 1);
      if (target) {
        EXPECT_FALSE(Open(k, target));
        h.Key(target, ui::VK_RETURN);
        h.ProcessEvents();
      }
      if (hostile == Hostile::ClosesDataSet) {
        EXPECT_FALSE(ds.Active());
      } else {
        EXPECT_EQ(Records(FieldOf(k)), before);
      }
      delete target;
    }
  }
}

}  // namespace drop_down_record_change

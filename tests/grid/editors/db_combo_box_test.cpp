// The combo box editor over the in-memory dataset: key-based lookup, the
// keys that step through the items, completion while typing, and the list
// that drops down (picking, keys going to it, what it leaves in the text).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include <QApplication>
#include <QInputMethodEvent>

#include "platform/data/data_source.h"
#include "grid/editors/db_combo_box_ex.h"
#include "grid/editor_support/size_grip.h"
#include "platform/ui/widgets/edits.h"
#include "components/extended/data/ext_memory_data.h"
#include "platform/ui/widgets/forms.h"
#include "tests/platform/ui/harness.h"
#include "tests/platform/ui/user_input.h"
#include "tests/grid/editors/editor_fixture.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/core/clipboard.h"
#include "platform/classes/scoped_change.h"
#include "platform/classes/string_list.h"

using namespace db;
using ext::TExtMemoryData;
using grid::TDBComboBoxEx;
using rtl::Variant;
using ui::String;

namespace {

struct DBComboBox : EditorFixture<TDBComboBoxEx> {
  TDBComboBoxEx*& combo = edit;

  void SetUp() override {
    OpenWithOneRecord({{u"K", ftInteger}, {u"S", ftString, 20}}, [this] {
      F(u"K")->SetAsInteger(2);
      F(u"S")->SetAsString(u"free");
    });
    MakeForm(120, 150);
    form->SetBounds(100, 100, 300, 240);
  }
  void Items(std::initializer_list<const char16_t*> Texts, std::initializer_list<const char16_t*> Keys = {}) {
    ui::TStringList t, k;
    for (auto* s : Texts) t.Add(s);
    for (auto* s : Keys) k.Add(s);
    combo->SetItems(&t);
    combo->SetKeyItems(&k);
  }
  void Focus() {
    h.Show(form);
    combo->SetFocus();
    h.ProcessEvents();
    ASSERT_TRUE(combo->Focused());
  }
  grid::TPopupListboxEx* List() { return combo->PopupListbox(); }
};

TEST_F(DBComboBox, KeyBasedComboShowsTheItemOfTheFieldsKey) {
  Items({u"A", u"B", u"C"}, {u"1", u"2"});
  EXPECT_TRUE(combo->KeyBased());
  EXPECT_EQ(combo->ItemsCount(), 2);  // C has no key
  Bind(u"K");
  EXPECT_EQ(combo->Text(), u"B");
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Value().AsString(), u"2");

  ds.Edit();
  F(u"K")->SetAsInteger(5);  // no such key
  EXPECT_EQ(combo->Text(), u"");
  EXPECT_EQ(combo->ItemIndex(), -1);
  ds.Cancel();
  EXPECT_EQ(combo->Text(), u"B");

  // Only a listed text that has a key is taken; the key is what is stored.
  combo->SetText(u"C");
  EXPECT_EQ(combo->Text(), u"B");
  combo->SetText(u"a");
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(F(u"K")->AsInteger(), 1);
  combo->SetItemIndex(2);  // out of range: no item, no value
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_TRUE(F(u"K")->IsNull());
  combo->SetValue(Variant(u"2"));
  EXPECT_EQ(combo->Text(), u"B");

  // Changing the item texts keeps the key's item on show.
  combo->Items()->Put(1, u"Bee");
  EXPECT_EQ(combo->Text(), u"Bee");
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Value().AsString(), u"2");
}

TEST_F(DBComboBox, KeyTable) {
  Items({u"A", u"B", u"C"}, {u"1", u"2", u"3"});
  Bind(u"K");
  Focus();
  struct Case {
    int from;
    std::uint16_t key;
    ui::TShiftState shift;
    bool readOnly;
    int to;
  } cases[] = {
      {-1, ui::VK_UP, {}, false, 2},    // from no item: the last
      {-1, ui::VK_DOWN, {}, false, 0},  // from no item: the first
      {0, ui::VK_UP, {}, false, 0},     // stays at the first
      {2, ui::VK_DOWN, {}, false, 2},   // stays at the last
      {1, ui::VK_DOWN, {}, false, 2},    {1, ui::VK_UP, {}, false, 0},
      {1, ui::VK_DOWN, {}, true, 1},      // read-only: no stepping
      {1, ui::VK_DELETE, {}, false, -1},  // key-based, not required: no item
      {1, ui::VK_DELETE, {}, true, 1},
  };
  for (const Case& c : cases) {
    combo->SetReadOnly(false);
    combo->SetValue(c.from < 0 ? Variant::Null() : Variant(rtl::IntToStr(c.from + 1)));
    ASSERT_EQ(combo->ItemIndex(), c.from);
    combo->SetReadOnly(c.readOnly);
    h.Key(combo, c.key, c.shift);
    EXPECT_EQ(combo->ItemIndex(), c.to) << c.from << " key " << c.key << " ro " << c.readOnly;
    if (c.to >= 0 && c.to != c.from) {
      EXPECT_EQ(combo->SelLength(), static_cast<int>(combo->Text().size()));
    }
  }
  combo->SetReadOnly(false);

  // A required field keeps its item on Delete.
  combo->SetValue(Variant(u"2"));
  F(u"K")->SetRequired(true);
  h.Key(combo, ui::VK_DELETE);
  EXPECT_EQ(combo->ItemIndex(), 1);

  // The wheel steps too: down to the next, up to the prior.
  combo->Perform(ui::WM_MOUSEWHEEL, static_cast<ui::WPARAM>(static_cast<std::uint16_t>(-120)) << 16, 0);
  EXPECT_EQ(combo->ItemIndex(), 2);
  combo->Perform(ui::WM_MOUSEWHEEL, static_cast<ui::WPARAM>(120) << 16, 0);
  EXPECT_EQ(combo->ItemIndex(), 1);

  // Stepping edits; the key reaches the field on post.
  h.Key(combo, ui::VK_DOWN);
  ds.Post();
  EXPECT_EQ(F(u"K")->AsInteger(), 3);
}

TEST_F(DBComboBox, KeyBasedTypingCompletesAndBackspaceNarrows) {
  Items({u"Apple", u"Banana"}, {u"1", u"2"});
  combo->SetValue(Variant::Null());
  Focus();
  h.Type(combo, u"b");
  EXPECT_EQ(combo->Text(), u"Banana");
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->SelStart(), 1);
  EXPECT_EQ(combo->SelLength(), 5);
  // A letter that matches nothing keeps the item.
  h.Type(combo, u"x");
  EXPECT_EQ(combo->Text(), u"Banana");

  combo->SelectAll();
  h.Key(combo, ui::VK_BACK);
  EXPECT_EQ(combo->Text(), u"Banana");
  EXPECT_EQ(combo->SelStart(), 5);
  EXPECT_EQ(combo->SelLength(), 1);
  h.Key(combo, ui::VK_BACK);
  EXPECT_EQ(combo->SelStart(), 4);
  EXPECT_EQ(combo->SelLength(), 2);
  EXPECT_EQ(combo->Value().AsString(), u"2");
}

// A character beyond 16 bits is typed or committed as one character though
// its halves come as two messages: a key-based combo completes with the
// whole of it, never with an item that only shares its first half.
TEST_F(DBComboBox, KeyBasedComboCompletesWithTheWholeOfACharacterBeyond16Bits) {
  using Entry = uitest::Harness::Entry;
  struct Case {
    Entry way;
    bool itemOfIt;  // an item starts with the typed character
  };
  for (const Case c : {Case{Entry::kTyped, false}, Case{Entry::kCommitted, false}, Case{Entry::kTyped, true},
                       Case{Entry::kCommitted, true}}) {
    SCOPED_TRACE(testing::Message() << "committed " << (c.way == Entry::kCommitted) << " item "
                                    << c.itemOfIt);
    if (c.itemOfIt)
      Items({u"\U00020001甲", u"乙", u"\U00020000丙"}, {u"1", u"2", u"3"});
    else
      Items({u"\U00020001甲", u"乙"}, {u"1", u"2"});
    Bind(u"K");
    Focus();
    combo->SelectAll();
    std::vector<String> seen;
    combo->OnKeyPress = [&](ui::TObject*, char16_t&) { seen.push_back(combo->GetCompleteKeyPress()); };
    h.Enter(combo, c.way, u"\U00020000");
    h.ProcessEvents();
    ASSERT_FALSE(seen.empty());
    for (const String& s : seen) EXPECT_EQ(s, u"\U00020000");
    EXPECT_TRUE(combo->GetCompleteKeyPress().empty());
    EXPECT_EQ(combo->Text(), c.itemOfIt ? u"\U00020000丙" : u"乙");
    h.Key(combo, ui::VK_TAB);
    h.ProcessEvents();
    if (ds.State() != dsBrowse) ds.Post();
    EXPECT_EQ(F(u"K")->AsInteger(), c.itemOfIt ? 3 : 2);
    combo->OnKeyPress = nullptr;
    ds.Edit();
    F(u"K")->SetAsInteger(2);
    ds.Post();
  }
}

TEST_F(DBComboBox, FreeTextTypingCompletesAgainstTheItems) {
  Items({u"Apple", u"Apricot", u"Banana"});
  Bind(u"S");
  Focus();
  combo->SelectAll();
  h.Type(combo, u"a");
  EXPECT_EQ(combo->Text(), u"Apple");
  EXPECT_EQ(combo->SelStart(), 1);
  EXPECT_EQ(combo->SelLength(), 4);
  h.Type(combo, u"pr");
  EXPECT_EQ(combo->Text(), u"Apricot");
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->SelStart(), 3);
  // Text of its own is kept as typed.
  h.Type(combo, u"z");
  EXPECT_EQ(combo->Text(), u"Aprz");
  EXPECT_EQ(combo->ItemIndex(), -1);
  ds.Post();
  EXPECT_EQ(F(u"S")->AsString(), u"Aprz");
}

// Escape puts back the text an unbound combo was given, as it is: an empty
// or partial text that items start with is not completed into an item.
TEST_F(DBComboBox, EscapePutsTheGivenTextBackWithoutCompletingIt) {
  Items({u"Apple", u"Apricot", u"Banana"});
  for (const char16_t* given : {u"", u"Ban", u"Ap"}) {
    SCOPED_TRACE(rtl::StringToUtf8(given));
    combo->SetText(given);
    Focus();
    combo->SelectAll();
    h.Type(combo, u"x");
    ASSERT_EQ(combo->Text(), u"x");
    h.Key(combo, ui::VK_ESCAPE);
    EXPECT_EQ(combo->Text(), given);
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Value().AsString(), given);
  }
}

TEST_F(DBComboBox, ListDropsDownAndPickingStoresTheKey) {
  Items({u"One", u"Two", u"Three", u"Four"}, {u"1", u"2", u"3", u"4"});
  Bind(u"K");
  Focus();
  int dropped = 0, closed = 0;
  bool accepted = false;
  combo->OnDropDown = [&](ui::TObject*) { ++dropped; };
  combo->OnCloseUp = [&](ui::TObject*, bool Accept) {
    ++closed;
    accepted = Accept;
  };
  combo->DropDown();
  ASSERT_TRUE(combo->ListVisible());
  EXPECT_EQ(dropped, 1);
  EXPECT_TRUE(List()->Visible());
  EXPECT_EQ(List()->Count(), 4);
  EXPECT_EQ(List()->ItemIndex(), 1);
  EXPECT_EQ(List()->RowCount(), 4);  // fewer items than rows
  EXPECT_EQ(List()->Width(), combo->Width());
  // Below the combo, left-aligned.
  const ui::TPoint below = combo->ClientToScreen(ui::Point(0, combo->Height()));
  EXPECT_EQ(List()->Left(), below.X);
  EXPECT_EQ(List()->Top(), below.Y);

  // The navigation keys move the list's selection, not the combo's.
  h.Key(combo, ui::VK_DOWN);
  h.Key(combo, ui::VK_DOWN);
  EXPECT_EQ(List()->ItemIndex(), 3);
  EXPECT_EQ(combo->ItemIndex(), 1);
  h.Key(combo, ui::VK_HOME, ui::TShiftState{ui::ssCtrl});
  EXPECT_EQ(List()->ItemIndex(), 0);
  h.Key(combo, ui::VK_NEXT);
  EXPECT_EQ(List()->ItemIndex(), 3);
  h.Key(combo, ui::VK_UP);
  EXPECT_EQ(List()->ItemIndex(), 2);
  // Enter picks and closes.
  h.Key(combo, ui::VK_RETURN);
  EXPECT_FALSE(combo->ListVisible());
  EXPECT_FALSE(List()->Visible());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(combo->Text(), u"Three");
  EXPECT_EQ(combo->SelLength(), 5);
  ds.Post();
  EXPECT_EQ(F(u"K")->AsInteger(), 3);

  // Esc closes without picking.
  combo->DropDown();
  h.Key(combo, ui::VK_DOWN);
  h.Key(combo, ui::VK_ESCAPE);
  EXPECT_FALSE(combo->ListVisible());
  EXPECT_FALSE(accepted);
  EXPECT_EQ(combo->ItemIndex(), 2);

  // A click on an item picks it.
  combo->DropDown();
  const int row = List()->ItemHeight();
  h.Click(List(), ui::Point(10, row * 3 + row / 2));
  EXPECT_FALSE(combo->ListVisible());
  EXPECT_TRUE(accepted);
  EXPECT_EQ(combo->Text(), u"Four");
  ds.Post();
  EXPECT_EQ(F(u"K")->AsInteger(), 4);

  // Leaving the combo closes the list without picking.
  combo->DropDown();
  h.Key(combo, ui::VK_UP);
  other->SetFocus();
  h.ProcessEvents();
  EXPECT_FALSE(combo->ListVisible());
  EXPECT_FALSE(accepted);
  EXPECT_EQ(F(u"K")->AsInteger(), 4);
}

// Pressing the main button opens the list; dragging onto an item hands the
// press to the list, and letting go there picks that item and closes it.
// Moves that stay off the list change nothing.
TEST_F(DBComboBox, PressingTheButtonAndDraggingOntoAnItemPicksItOnRelease) {
  for (const bool keyBased : {true, false}) {
    SCOPED_TRACE(keyBased ? "key-based" : "free text");
    if (keyBased)
      Items({u"One", u"Two", u"Three", u"Four"}, {u"1", u"2", u"3", u"4"});
    else
      Items({u"One", u"Two", u"Three", u"Four"});
    Bind(keyBased ? u"K" : u"S");
    Focus();
    auto* button = combo->ButtonControl(0).EditButtonControl;
    h.MouseDown(button, ui::Point(3, 3));
    ASSERT_TRUE(combo->ListVisible());
    EXPECT_TRUE(button->MouseCapture());
    // Over the combo's text, then below the list: the button keeps the press.
    h.MouseMove(button, ui::Point(-20, 3), ui::TShiftState{ui::ssLeft});
    const ui::TPoint belowList =
        button->ScreenToClient(List()->ClientToScreen(ui::Point(10, List()->Height() + 20)));
    h.MouseMove(button, belowList, ui::TShiftState{ui::ssLeft});
    EXPECT_TRUE(button->MouseCapture());
    EXPECT_TRUE(combo->ListVisible());

    const int row = List()->ItemHeight();
    const ui::TPoint onThree = ui::Point(10, row * 2 + row / 2);
    h.MouseMove(button, button->ScreenToClient(List()->ClientToScreen(onThree)), ui::TShiftState{ui::ssLeft});
    EXPECT_FALSE(button->MouseCapture());
    EXPECT_TRUE(combo->ListVisible());
    EXPECT_EQ(List()->ItemIndex(), 2);
    h.MouseUp(List(), onThree);
    h.ProcessEvents();
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->Text(), u"Three");
    ds.Post();
    if (keyBased)
      EXPECT_EQ(F(u"K")->AsInteger(), 3);
    else
      EXPECT_EQ(F(u"S")->AsString(), u"Three");
  }
}

// Pressed on the main button and dragged: the list opened by the press
// takes the rest of the drag, released on an item picks it, released off
// the list closes it with nothing picked. A plain press and release on the
// button leaves the list open for a click on an item.
TEST_F(DBComboBox, ADragFromTheButtonThroughTheWindowSystemEndsInTheList) {
  Items({u"One", u"Two", u"Three", u"Four"});
  Bind(u"S");
  Focus();
  auto* button = combo->ButtonControl(0).EditButtonControl;
  const ui::TPoint onButton = ui::Point(3, 3);
  auto row = [this](int Index) {
    return ui::Point(10, List()->ItemHeight() * Index + List()->ItemHeight() / 2);
  };
  struct Case {
    const char* name;
    bool drag;
    int releaseRow;  // -1: below the list
    const char16_t* text;
  };
  for (const Case& c :
       {Case{"released on an item", true, 2, u"Three"}, Case{"released below the list", true, -1, u"free"},
        Case{"clicked, then an item clicked", false, 1, u"Two"}}) {
    SCOPED_TRACE(c.name);
    combo->SetText(u"free");
    uitest::PointerPress(button, onButton);
    h.ProcessEvents();
    ASSERT_TRUE(combo->ListVisible());
    if (c.drag) {
      uitest::PointerMove(List(), row(0));
      uitest::PointerMove(List(), row(2));
      EXPECT_EQ(List()->ItemIndex(), 2) << "the list follows the drag";
      const ui::TPoint end = c.releaseRow < 0 ? ui::Point(10, List()->Height() + 20) : row(c.releaseRow);
      uitest::PointerMove(List(), end);
      uitest::PointerRelease(List(), end);
    } else {
      uitest::PointerRelease(button, onButton);
      h.ProcessEvents();
      ASSERT_TRUE(combo->ListVisible()) << "a click on the button leaves the list open";
      uitest::PointerPress(List(), row(c.releaseRow));
      uitest::PointerRelease(List(), row(c.releaseRow));
    }
    h.ProcessEvents();
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->Text(), c.text);
    EXPECT_EQ(ui::GetCaptureControl(), nullptr);
  }
}

// The release that picks runs the close-up handler; freeing the combo
// there ends the drag and nothing reaches the freed list or combo.
TEST_F(DBComboBox, ADragIntoTheListWhoseCloseUpFreesTheComboEndsThere) {
  Items({u"One", u"Two", u"Three"});
  Bind(u"S");
  Focus();
  const ui::TLifeMark alive = combo->LifeMark();
  combo->OnCloseUp = [this](ui::TObject*, bool) { delete combo; };
  auto* button = combo->ButtonControl(0).EditButtonControl;
  uitest::PointerPress(button, ui::Point(3, 3));
  ASSERT_TRUE(combo->ListVisible());
  const ui::TPoint onTwo = ui::Point(10, List()->ItemHeight() * 3 / 2);
  auto* list = List();
  uitest::PointerMove(list, onTwo);
  uitest::PointerRelease(list, onTwo);
  h.ProcessEvents();
  EXPECT_FALSE(*alive);
  EXPECT_EQ(ui::GetCaptureControl(), nullptr);
  combo = nullptr;
  // The next press and moves go on as usual.
  uitest::PointerPress(form, ui::Point(5, 5));
  uitest::PointerMove(form, ui::Point(30, 30));
  uitest::PointerRelease(form, ui::Point(30, 30));
}

TEST_F(DBComboBox, TypedCharactersGoToTheTextWhileTheListIsOpen) {
  // The characters share their codes with navigation keys: ! Page Up,
  // " Page Down, & Up, ( Down, % Left, ' Right.
  Items({u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"});
  combo->SetValue(Variant(u"e"));
  Focus();
  combo->DropDown();
  ASSERT_TRUE(combo->ListVisible());
  ASSERT_EQ(List()->ItemIndex(), 4);
  combo->SetSelStart(1);
  h.Type(combo, u"!\"&(%'");
  EXPECT_EQ(combo->Text(), u"e!\"&(%'");
  EXPECT_TRUE(combo->ListVisible());
  EXPECT_EQ(List()->ItemIndex(), -1);  // the text is no item any more
  // Characters sent as messages (no key-down before them) go the same way.
  for (char16_t ch : {u'!', u'('}) combo->Perform(ui::WM_CHAR, ch);
  EXPECT_EQ(combo->Text(), u"e!\"&(%'!(");
  EXPECT_EQ(List()->TopIndex(), 0);
  // The real keys still reach the list.
  h.Key(combo, ui::VK_DOWN);
  EXPECT_EQ(List()->ItemIndex(), 0);
  h.Key(combo, ui::VK_ESCAPE);
  EXPECT_EQ(combo->Text(), u"e!\"&(%'!(");
}

// Items that change while the list is open (a change handler narrowing them
// to what is typed, code replacing them): a click takes the item the clicked
// row shows, and a click where no item is left takes nothing.
TEST_F(DBComboBox, ItemsChangingUnderTheOpenListLeaveTheClickedItem) {
  enum class Change { NarrowedByTyping, FirstItemDeleted, AllItemsCleared };
  struct Case {
    const char* name;
    Change change;
    bool keyBased;
    const char16_t* clickedRowShows;  // null: a click where the fourth row was
    const char16_t* text;             // afterwards
    const char16_t* stored;
  };
  const Case cases[] = {
      {"typing narrows", Change::NarrowedByTyping, false, u"Two", u"Two", u"Two"},
      {"key-based, first deleted", Change::FirstItemDeleted, true, u"Three", u"Three", u"3"},
      {"free text, first deleted", Change::FirstItemDeleted, false, u"Three", u"Three", u"Three"},
      {"key-based, cleared", Change::AllItemsCleared, true, nullptr, u"", u"2"},
      {"free text, cleared", Change::AllItemsCleared, false, nullptr, u"free", u"free"},
  };
  const std::vector<String> all = {u"One", u"Two", u"Three", u"Four"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.keyBased)
      Items({u"One", u"Two", u"Three", u"Four"}, {u"1", u"2", u"3", u"4"});
    else
      Items({u"One", u"Two", u"Three", u"Four"});
    Bind(c.keyBased ? u"K" : u"S");
    Focus();
    if (c.change == Change::NarrowedByTyping)
      combo->OnChange = [&](ui::TObject*) {
        const String typed = combo->Text();
        const ui::TUpdateLock update(combo->Items());
        combo->Items()->Clear();
        for (const String& s : all)
          if (s.rfind(typed, 0) == 0) combo->Items()->Add(s);
      };
    h.Key(combo, ui::VK_DOWN, {ui::ssAlt});
    ASSERT_TRUE(combo->ListVisible());
    switch (c.change) {
      case Change::NarrowedByTyping:
        combo->SelectAll();
        h.Key(combo, ui::VK_DELETE);
        h.Type(combo, u"T");
        break;
      case Change::FirstItemDeleted:
        combo->Items()->Delete(0);
        if (c.keyBased) combo->KeyItems()->Delete(0);
        break;
      case Change::AllItemsCleared:
        combo->Items()->Clear();
        break;
    }
    h.ProcessEvents();
    ASSERT_TRUE(combo->ListVisible());
    int row = 3;
    if (c.clickedRowShows) row = List()->Items()->IndexOf(c.clickedRowShows);
    ASSERT_GE(row, 0);
    const int height = List()->ItemHeight();
    h.Click(List(), ui::Point(10, row * height + height / 2));
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->Text(), c.text);
    combo->OnChange = nullptr;
    if (ds.State() != dsBrowse) ds.Post();
    EXPECT_EQ(F(c.keyBased ? u"K" : u"S")->AsString(), c.stored);
    // The next case starts from the record as it was.
    combo->SetDataSource(nullptr);
    ds.Edit();
    F(u"K")->SetAsInteger(2);
    F(u"S")->SetAsString(u"free");
    ds.Post();
  }
}

// Items changed by code under a focused key-based combo show its key's item
// anew; leaving it writes nothing to a record nobody edited, and a key the
// user picked is still written.
TEST_F(DBComboBox, ItemsChangedUnderAFocusedKeyBasedComboWriteNothingOfTheirOwn) {
  for (bool picked : {false, true}) {
    SCOPED_TRACE(picked ? "a key picked" : "nothing picked");
    Items({u"One", u"Two", u"Three", u"Four"}, {u"1", u"2", u"3", u"4"});
    Bind(u"K");
    Focus();
    if (picked) h.Key(combo, ui::VK_DOWN);
    combo->Items()->Clear();
    for (const char16_t* s : {u"one", u"two", u"three", u"four"}) combo->Items()->Add(s);
    EXPECT_EQ(combo->Text(), picked ? u"three" : u"two");
    other->SetFocus();
    h.ProcessEvents();
    EXPECT_EQ(ds.State(), picked ? dsEdit : dsBrowse);
    if (ds.State() != dsBrowse) ds.Post();
    EXPECT_EQ(F(u"K")->AsInteger(), picked ? 3 : 2);
    combo->SetDataSource(nullptr);
    ds.Edit();
    F(u"K")->SetAsInteger(2);
    ds.Post();
  }
}

TEST_F(DBComboBox, ListWidthRowsAndResizeAreRemembered) {
  Items({u"x", u"a much longer item than the combo is wide", u"y"});
  combo->DropDownBox()->SetWidth(-1);
  combo->DropDownBox()->SetRows(2);
  combo->DropDownBox()->SetSizable(true);
  Focus();
  combo->DropDown();
  EXPECT_GT(List()->Width(), combo->Width());
  EXPECT_EQ(List()->RowCount(), 2);
  EXPECT_TRUE(List()->SizeGrip()->Visible());
  // The user drags the list larger; the next drop-down opens that size.
  List()->SetBounds(List()->Left(), List()->Top(), 250, 3 * List()->ItemHeight() + List()->BorderHeight());
  combo->CloseUp(false);
  EXPECT_EQ(combo->DropDownBox()->Rows(), 3);
  EXPECT_EQ(combo->DropDownBox()->Width(), 250);
  combo->DropDown();
  EXPECT_EQ(List()->Width(), 250);
  EXPECT_EQ(List()->RowCount(), 3);
  combo->CloseUp(false);

  // AutoDrop opens the list on typing; copying settings leaves AutoDrop alone.
  grid::TDropDownBoxEx copy;
  copy.SetAutoDrop(true);
  copy.SetRows(9);
  combo->SetDropDownBox(&copy);
  EXPECT_EQ(combo->DropDownBox()->Rows(), 9);
  EXPECT_FALSE(combo->DropDownBox()->AutoDrop());
  combo->DropDownBox()->SetAutoDrop(true);
  h.Type(combo, u"q");
  EXPECT_TRUE(combo->ListVisible());
}

// The list closed (by Escape) while its grip is held: the button goes up
// over the combo, and a later pass of the mouse over the grip of the list
// opened again, no button held, neither sizes the list nor is remembered.
TEST_F(DBComboBox, APassOverTheGripOfAListClosedDuringItsDragSizesNothing) {
  Items({u"x", u"y", u"z", u"w"});
  combo->DropDownBox()->SetRows(2);
  combo->DropDownBox()->SetSizable(true);
  Focus();
  combo->DropDown();
  h.ProcessEvents();
  grid::TSizeGripEx* grip = List()->SizeGrip();
  ASSERT_TRUE(grip->Visible());
  const int width = List()->Width(), height = List()->Height();
  const ui::TPoint at = ui::Point(grip->Width() - 2, grip->Height() - 2);
  h.MouseDown(grip, at);
  h.Key(combo, ui::VK_ESCAPE);
  EXPECT_FALSE(combo->ListVisible());
  h.MouseUp(combo, ui::Point(5, 5));
  combo->DropDown();
  h.ProcessEvents();
  ASSERT_TRUE(combo->ListVisible());
  h.MouseMove(grip, ui::Point(at.X + 30, at.Y + 40));
  h.MouseMove(grip, ui::Point(at.X + 50, at.Y + 60));
  EXPECT_EQ(List()->Width(), width);
  EXPECT_EQ(List()->Height(), height);
  combo->CloseUp(false);
  EXPECT_EQ(combo->DropDownBox()->Rows(), 2);
  combo->DropDown();
  EXPECT_EQ(List()->Width(), width);
  EXPECT_EQ(List()->Height(), height);
  // A drag begun anew still sizes it.
  h.MouseDown(grip, at);
  h.MouseMove(grip, ui::Point(at.X + 30, at.Y + 40));
  h.MouseUp(grip, ui::Point(at.X + 30, at.Y + 40));
  EXPECT_EQ(List()->Width(), width + 30);
  combo->CloseUp(false);
}

TEST_F(DBComboBox, KeyBasedPressOpensTheListAndNotInListFiresOnlyWithoutAnItem) {
  Items({u"One", u"Two"}, {u"1", u"2"});
  Bind(u"K");
  h.Show(form);
  h.Click(combo, ui::Point(20, 10));
  EXPECT_TRUE(combo->Focused());
  EXPECT_TRUE(combo->ListVisible());
  h.Click(combo, ui::Point(20, 10));  // a second click closes it
  EXPECT_FALSE(combo->ListVisible());

  int notInList = 0;
  String seen;
  combo->OnNotInList = [&](ui::TObject*, const String& Text, bool&) {
    ++notInList;
    seen = Text;
  };
  combo->SetItemIndex(0);
  EXPECT_EQ(notInList, 0);
  combo->SetItemIndex(-1);
  EXPECT_EQ(notInList, 1);
  EXPECT_EQ(seen, u"");

  int requests = 0;
  combo->Items()->Clear();
  combo->OnGetItemsList = [&](ui::TObject*) {
    ++requests;
    combo->Items()->Add(u"One");
    combo->Items()->Add(u"Two");
  };
  combo->DropDown();
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(List()->Count(), 2);
  combo->CloseUp(false);
}

TEST_F(DBComboBox, OpenListTakesTheWheelAndClosesOnCancelModeFromElsewhere) {
  Items({u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"});
  combo->DropDownBox()->SetRows(3);
  Focus();
  combo->DropDown();
  combo->Perform(ui::WM_MOUSEWHEEL, static_cast<ui::WPARAM>(static_cast<std::uint16_t>(-120)) << 16, 0);
  EXPECT_EQ(List()->TopIndex(), 1);  // the list scrolled; the combo kept its text
  EXPECT_EQ(combo->Text(), u"");
  // Cancel mode from the combo or the list leaves it open; from another control it closes.
  combo->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(combo));
  combo->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(List()));
  EXPECT_TRUE(combo->ListVisible());
  combo->Perform(ui::CM_CANCELMODE, 0, reinterpret_cast<ui::LPARAM>(other));
  EXPECT_FALSE(combo->ListVisible());
}

TEST_F(DBComboBox, CharCaseAndItemImages) {
  Items({u"Apple", u"Banana"});
  combo->SetCharCase(grid::ecUpperCase);
  Focus();
  h.Type(combo, u"ban");
  EXPECT_EQ(combo->Text(), u"BANANA");  // completed, then in upper case
  EXPECT_EQ(combo->ItemIndex(), 1);
  combo->SetText(u"cherry");
  EXPECT_EQ(combo->Text(), u"CHERRY");
  combo->SetCharCase(grid::ecLowerCase);
  EXPECT_EQ(combo->Text(), u"cherry");

  std::vector<int> asked;
  combo->OnGetItemImageIndex = [&](ui::TObject*, int Index, int& ImageIndex) {
    asked.push_back(Index);
    ImageIndex = Index + 10;
  };
  combo->SetItemIndex(0);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), 0);
}

TEST_F(DBComboBox, ScreenshotWithTheListOpen) {
  Items({u"红色", u"Green", u"Blue", u"Yellow"}, {u"1", u"2", u"3", u"4"});
  Bind(u"K");
  Focus();
  combo->DropDown();
  h.ProcessEvents();
  ASSERT_TRUE(List()->Visible());
  const int row = List()->ItemHeight();
  // The picked item (the field's key 2) is highlighted, the others are not.
  EXPECT_EQ(h.PixelAt(List(), List()->Width() - 8, row + row / 2), ui::ColorToRGB(ui::clHighlight));
  EXPECT_EQ(h.PixelAt(List(), List()->Width() - 8, 2 * row + row / 2), ui::ColorToRGB(combo->Color()));

  const std::string dir =
      (std::filesystem::temp_directory_path() / ("jq_db_combo_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(std::filesystem::exists(h.SaveScreenshot(form, "db_combo_box", dir)));
  EXPECT_TRUE(std::filesystem::exists(h.SaveScreenshot(List(), "db_combo_box_list", dir)));
  std::filesystem::remove_all(dir);
  combo->CloseUp(false);
}

}  // namespace

namespace {

// A field of four bytes holds two Chinese characters: the combo takes no
// more while typing, and what it shows is what the field stores.
TEST_F(DBComboBox, AFieldOfBytesTakesOnlyWhatFits) {
  TExtMemoryData small{nullptr};
  small.FieldDefs().Add(u"T", ftString, 4);
  small.Open();
  small.Append();
  small.Post();
  TDataSource smallSrc{nullptr};
  smallSrc.SetDataSet(&small);
  int beeps = 0;
  ui::SetBeepHook([&] { ++beeps; });
  combo->SetDataSource(&smallSrc);
  combo->SetDataField(u"T");
  Focus();
  combo->SelectAll();
  h.Type(combo, u"中文中文");
  EXPECT_EQ(combo->Text(), u"中文");
  EXPECT_EQ(beeps, 2);
  other->SetFocus();
  h.ProcessEvents();
  small.Post();
  EXPECT_EQ(small.FieldByName(u"T")->AsString(), u"中文");
  ui::SetBeepHook(nullptr);
  combo->SetDataSource(nullptr);
}

// An item longer than a field of bytes holds is not completed into the text,
// committed at once by an input method or typed, nor shown beyond what the
// field keeps when it is picked: after leaving, the combo shows what the
// field holds, and a beep told the user that the rest did not fit.
TEST_F(DBComboBox, ItemsLongerThanAFieldOfBytesShowOnlyWhatItKeeps) {
  TExtMemoryData small{nullptr};
  small.FieldDefs().Add(u"T", ftString, 4);
  small.Open();
  small.Append();
  small.Post();
  TDataSource smallSrc{nullptr};
  smallSrc.SetDataSet(&small);
  int beeps = 0;
  ui::SetBeepHook([&] { ++beeps; });
  Items({u"长长的选项", u"ab"});
  combo->SetDataSource(&smallSrc);
  combo->SetDataField(u"T");
  enum Way { kCommit, kType, kPick, kPaste };
  for (Way way : {kCommit, kType, kPick, kPaste}) {
    SCOPED_TRACE(way == kCommit ? "committed" : way == kType ? "typed" : way == kPick ? "picked" : "pasted");
    beeps = 0;
    Focus();
    combo->SelectAll();
    if (way == kCommit) {
      QInputMethodEvent e;
      e.setCommitString(QStringLiteral("长长的"));
      QApplication::sendEvent(combo->Widget(), &e);
    } else if (way == kType) {
      h.Type(combo, u"长长的");
    } else if (way == kPick) {
      combo->SetItemIndex(-1);
      h.Key(combo, ui::VK_DOWN);
    } else {
      ui::Clipboard()->SetAsText(u"长长的选项");
      h.Key(combo, 'V', {ui::ssCtrl});
    }
    other->SetFocus();
    h.ProcessEvents();
    if (small.State() != dsBrowse) small.Post();
    EXPECT_EQ(small.FieldByName(u"T")->AsString(), u"长长");
    EXPECT_EQ(combo->Text(), small.FieldByName(u"T")->AsString());
    EXPECT_GE(beeps, 1);
    small.Edit();
    small.FieldByName(u"T")->Clear();
    small.Post();
  }
  ui::SetBeepHook(nullptr);
  combo->SetDataSource(nullptr);
}

}  // namespace

namespace {

// Each event the combo fires, with a handler that frees the combo, closes
// the dataset or empties the items (run under ASan: nothing may touch what
// the handler freed, and the combo goes on with what is left).
TEST_F(DBComboBox, HostileHandlersOfEveryEvent) {
  enum Hostility { FreeCombo, CloseDataSet, EmptyItems };
  enum Event { DropDownEv, ClosingUpEv, CloseUpEv, GetItemsListEv, NotInListEv, ItemImageEv, ListResizeEv };
  const char* names[] = {"OnDropDown",  "OnClosingUp",         "OnCloseUp",          "OnGetItemsList",
                         "OnNotInList", "OnGetItemImageIndex", "the list's OnResize"};
  h.Show(form);
  for (Event ev :
       {DropDownEv, ClosingUpEv, CloseUpEv, GetItemsListEv, NotInListEv, ItemImageEv, ListResizeEv})
    for (Hostility what : {FreeCombo, CloseDataSet, EmptyItems}) {
      // The image query runs inside every text change; it may change the
      // data but not free the combo under it.
      if (ev == ItemImageEv && what == FreeCombo) continue;
      SCOPED_TRACE(std::string(names[ev]) + " " + std::to_string(static_cast<int>(what)));
      if (!ds.Active()) ds.Open();
      ds.First();
      combo = new TDBComboBoxEx(form);
      combo->SetParent(form);
      combo->SetBounds(10, 10, 120, 21);
      if (ev != GetItemsListEv) Items({u"One", u"Two", u"Three"}, {u"1", u"2", u"3"});
      Bind(u"K");
      bool freed = false;
      int runs = 0;
      auto hostile = [&] {
        if (runs++) return;
        if (what == FreeCombo) {
          freed = true;
          delete combo;
        } else if (what == CloseDataSet) {
          ds.Close();
        } else {
          combo->Items()->Clear();
        }
      };
      switch (ev) {
        case DropDownEv:
          combo->OnDropDown = [&](ui::TObject*) { hostile(); };
          break;
        case ClosingUpEv:
          combo->OnClosingUp = [&](ui::TObject*, bool&) { hostile(); };
          break;
        case CloseUpEv:
          combo->OnCloseUp = [&](ui::TObject*, bool) { hostile(); };
          break;
        case GetItemsListEv:
          combo->OnGetItemsList = [&](ui::TObject*) {
            if (what == EmptyItems) return;
            hostile();
          };
          break;
        case NotInListEv:
          combo->OnNotInList = [&](ui::TObject*, const String&, bool&) { hostile(); };
          break;
        case ItemImageEv:
          combo->OnGetItemImageIndex = [&](ui::TObject*, int, int&) { hostile(); };
          break;
        case ListResizeEv:
          // The list is sized as it drops down.
          combo->PopupListbox()->OnResize = [&](ui::TObject*) { hostile(); };
          break;
      }
      combo->SetFocus();
      h.ProcessEvents();
      if (!freed) h.Key(combo, ui::VK_DOWN, {ui::ssAlt});
      if (!freed && combo->ListVisible()) h.Key(combo, ui::VK_DOWN);
      if (!freed && combo->ListVisible()) h.Key(combo, ui::VK_RETURN);
      if (!freed && ev == NotInListEv && ds.Active()) {
        combo->SetItemIndex(-1);
      }
      h.ProcessEvents();
      if (freed) continue;
      EXPECT_FALSE(combo->ListVisible());
      delete combo;
    }
  combo = nullptr;
}

}  // namespace

// The data-aware edit over the in-memory dataset: when text reaches the
// field, the lazy start of editing, the focus-out commit and its failure,
// and the keys the editor handles itself.
#include <gtest/gtest.h>

#include <vector>

#include <QApplication>
#include <QInputMethodEvent>
#include <QWidget>

#include "grid/editors/custom_db_edit_ex.h"
#include "grid/editors/db_combo_box_ex.h"
#include "grid/editors/db_date_time_edit_ex.h"
#include "grid/editors/db_number_edit_ex.h"
#include "platform/runtime/datetime.h"
#include "platform/data/data_source.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/core/std_actions.h"
#include "components/extended/data/ext_memory_data.h"
#include "platform/ui/widgets/forms.h"
#include "tests/platform/ui/harness.h"
#include "tests/platform/ui/user_input.h"
#include "tests/grid/editors/editor_fixture.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/widgets/mask_edit.h"

using namespace db;
using ext::TExtMemoryData;
using grid::TCustomDBEditEx;
using rtl::Variant;

namespace {

struct DBEdit : EditorFixture<TCustomDBEditEx> {
  void SetUp() override {
    OpenWithOneRecord({{u"A", ftInteger}, {u"B", ftString, 20}}, [this] {
      F(u"A")->SetAsInteger(1);
      F(u"B")->SetAsString(u"first");
    });
    MakeForm(120, 40);
  }
};

// Tab and Shift+Tab move the focus on from every data-aware editor, bound
// or not, as from any edit: neither becomes text, and the dataset stays as
// it was.
TEST(DBEditorTab, TabAndShiftTabMoveTheFocusOnFromEveryEditor) {
  uitest::Harness h;
  TExtMemoryData ds{nullptr};
  TDataSource src{nullptr};
  ds.FieldDefs().Add(u"S", ftString, 20);
  ds.FieldDefs().Add(u"N", ftFloat);
  ds.FieldDefs().Add(u"D", ftDate);
  ds.Open();
  ds.AppendRecord({Variant(u"one"), Variant(1.0), Variant::FromDate(rtl::EncodeDate(2020, 1, 2))});
  src.SetDataSet(&ds);
  auto* form = h.MakeForm<ui::TForm>();
  form->SetBounds(100, 100, 300, 200);
  auto edit = [form](int Top) {
    auto* e = new ui::TEdit(form);
    e->SetParent(form);
    e->SetBounds(10, Top, 120, 21);
    return e;
  };
  ui::TEdit* before = edit(10);
  struct Case {
    const char* name;
    TCustomDBEditEx* editor;
    const char16_t* field;
  };
  const Case cases[] = {
      {"plain", new TCustomDBEditEx(form), u"S"},
      {"combo", new grid::TDBComboBoxEx(form), u"S"},
      {"number", new grid::TDBNumberEditEx(form), u"N"},
      {"date", new grid::TDBDateTimeEditEx(form), u"D"},
      {"unbound plain", new TCustomDBEditEx(form), nullptr},
  };
  for (const Case& c : cases) {
    c.editor->SetParent(form);
    c.editor->SetBounds(10, 40, 120, 21);
    c.editor->SetVisible(false);
  }
  ui::TEdit* after = edit(70);
  h.Show(form);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.editor->SetVisible(true);
    if (c.field) {
      c.editor->SetDataSource(&src);
      c.editor->SetDataField(c.field);
    } else {
      c.editor->SetText(u"free");
    }
    const ui::String text = c.editor->Text();
    for (bool back : {false, true}) {
      c.editor->SetFocus();
      h.ProcessEvents();
      ASSERT_TRUE(c.editor->Focused());
      h.Key(c.editor, ui::VK_TAB, back ? ui::TShiftState{ui::ssShift} : ui::TShiftState{});
      h.ProcessEvents();
      EXPECT_TRUE((back ? before : after)->Focused()) << (back ? "Shift+Tab" : "Tab");
      EXPECT_EQ(c.editor->Text(), text);
      EXPECT_EQ(ds.State(), dsBrowse);
    }
    c.editor->SetVisible(false);
  }
  h.TakeMessageBoxes();
}

TEST_F(DBEdit, TextWriteOnABrowsingDataSetEditsAndStoresAtOnce) {
  Bind(u"B");
  EXPECT_EQ(edit->Text(), u"first");
  ASSERT_EQ(ds.State(), dsBrowse);
  edit->SetText(u"second");
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_EQ(F(u"B")->AsString(), u"second");
  EXPECT_FALSE(edit->Modified());
  ds.Post();
  EXPECT_EQ(F(u"B")->AsString(), u"second");

  edit->SetValue(Variant(u"third"));
  EXPECT_EQ(F(u"B")->AsString(), u"third");
  edit->Clear();
  EXPECT_TRUE(F(u"B")->IsNull() || F(u"B")->AsString().empty());
}

// Text an input method commits into a browsing record is typed text: the
// record enters edit state and leaving the editor stores it.
TEST_F(DBEdit, InputMethodCommitStartsEditingAndIsStored) {
  Bind(u"B");
  EnterFromOther();
  edit->SelectAll();
  QWidget* at = QApplication::focusWidget();
  ASSERT_EQ(at, edit->Widget());
  QInputMethodEvent preedit(QStringLiteral("zhongwen"), {});
  QApplication::sendEvent(at, &preedit);
  EXPECT_EQ(ds.State(), dsBrowse) << "a composition is no text yet";
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("中文"));
  QApplication::sendEvent(at, &commit);
  h.ProcessEvents();
  EXPECT_EQ(edit->Text(), u"中文");
  EXPECT_EQ(ds.State(), dsEdit);
  other->SetFocus();
  h.ProcessEvents();
  EXPECT_EQ(F(u"B")->AsString(), u"中文");
}

// A character beyond 16 bits comes as two messages; the key handling sees it
// whole with each (never a half alone), and a handler that swallows it
// takes both halves: no half of it is left in the text.
struct DBWideEdit : EditorFixture<TCustomDBEditEx> {
  void SetUp() override {
    OpenWithOneRecord({{u"W", ftWideString, 20}}, [this] { F(u"W")->SetAsString(u"first"); });
    MakeForm(120, 40);
  }
};

TEST_F(DBWideEdit, ACharacterBeyond16BitsIsOneKeyPress) {
  using Entry = uitest::Harness::Entry;
  Bind(u"W");
  for (const Entry way : {Entry::kTyped, Entry::kCommitted}) {
    for (const bool swallow : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "committed " << (way == Entry::kCommitted) << " swallow " << swallow);
      EnterFromOther();
      edit->SelectAll();
      std::vector<ui::String> seen;
      edit->OnKeyPress = [&](ui::TObject*, char16_t& Key) {
        seen.push_back(edit->GetCompleteKeyPress());
        if (swallow && seen.back().size() == 2) Key = 0;
      };
      h.Enter(edit, way, u"a\U00020000b");
      h.ProcessEvents();
      edit->OnKeyPress = nullptr;
      EXPECT_EQ(edit->Text(), swallow ? u"ab" : u"a\U00020000b");
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen.front(), u"a");
      EXPECT_EQ(seen.back(), u"b");
      for (std::size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], u"\U00020000");
      EXPECT_EQ(seen.size(), swallow ? 3u : 4u) << "the second half comes only after a first that went on";
      EXPECT_TRUE(edit->GetCompleteKeyPress().empty());
      other->SetFocus();
      h.ProcessEvents();
      EXPECT_EQ(F(u"W")->AsString(), swallow ? u"ab" : u"a\U00020000b");
    }
  }
}

// An action on a data source that cancels the edit, enabled while editing.
// It can be told to work on edit controls too, and then says what it ran on.
struct CancelEditAction : ui::TCustomAction {
  using ui::TCustomAction::TCustomAction;
  bool takesEdits = false;
  ui::TObject* ranOn = nullptr;
  bool HandlesTarget(ui::TObject* Target) override {
    return dynamic_cast<db::TDataSource*>(Target) || (takesEdits && dynamic_cast<ui::TCustomEdit*>(Target));
  }
  void ExecuteTarget(ui::TObject* Target) override {
    ranOn = Target;
    if (auto* source = dynamic_cast<db::TDataSource*>(Target)) source->DataSet()->Cancel();
  }
  void UpdateTarget(ui::TObject* Target) override {
    auto* source = dynamic_cast<db::TDataSource*>(Target);
    SetEnabled(source && source->DataSet()->State() == dsEdit);
  }
};

// A dataset action aimed at the editor reaches the editor's dataset; the
// editor's own actions (the edit actions) are still its own and come first.
TEST_F(DBEdit, ActionsReachTheDatasetThroughTheEditorAfterItsOwn) {
  Bind(u"B");
  EnterFromOther();
  CancelEditAction cancel(form);
  EXPECT_TRUE(edit->UpdateAction(&cancel));
  EXPECT_FALSE(cancel.Enabled()) << "browsing";
  edit->SelectAll();
  h.Type(edit, u"typed");
  ASSERT_EQ(ds.State(), dsEdit);
  EXPECT_TRUE(edit->UpdateAction(&cancel));
  EXPECT_TRUE(cancel.Enabled());
  EXPECT_TRUE(edit->ExecuteAction(&cancel));
  EXPECT_EQ(cancel.ranOn, &src);
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(edit->Text(), u"first") << "the record's value is shown again";
  EXPECT_EQ(F(u"B")->AsString(), u"first");

  ui::TEditSelectAll selectAll(form);
  edit->SetSelStart(0);
  edit->SetSelLength(0);
  EXPECT_TRUE(edit->ExecuteAction(&selectAll));
  EXPECT_EQ(edit->SelLength(), 5);

  cancel.takesEdits = true;
  EXPECT_TRUE(edit->ExecuteAction(&cancel));
  EXPECT_EQ(cancel.ranOn, edit) << "the editor's own handling first";

  cancel.takesEdits = false;
  cancel.ranOn = nullptr;
  edit->SetDataSource(nullptr);
  EXPECT_FALSE(edit->ExecuteAction(&cancel)) << "no data source, no target";
  EXPECT_FALSE(edit->UpdateAction(&cancel));
  EXPECT_EQ(cancel.ranOn, nullptr);
}

TEST_F(DBEdit, FailedTextWriteReloadsTheFieldAndRaises) {
  Bind(u"A");
  EXPECT_THROW(edit->SetText(u"not a number"), std::exception);
  EXPECT_EQ(edit->Text(), u"1");
  EXPECT_EQ(F(u"A")->AsInteger(), 1);
}

TEST_F(DBEdit, TypingStartsEditingLazilyAndPostStores) {
  Bind(u"B");
  h.Show(form);
  edit->SetFocus();
  h.ProcessEvents();
  ASSERT_TRUE(edit->Focused());
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_TRUE(edit->TCustomEdit::ReadOnly());  // until a key changes something
  edit->SelectAll();
  h.Type(edit, u"typed");
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_EQ(edit->Text(), u"typed");
  EXPECT_EQ(F(u"B")->AsString(), u"first");  // not before the commit
  ds.Post();
  EXPECT_EQ(F(u"B")->AsString(), u"typed");
}

TEST_F(DBEdit, LeavingTheEditorCommits) {
  Bind(u"B");
  h.Show(form);
  edit->SetFocus();
  h.ProcessEvents();
  edit->SelectAll();
  h.Type(edit, u"left");
  other->SetFocus();
  h.ProcessEvents();
  EXPECT_TRUE(other->Focused());
  EXPECT_EQ(F(u"B")->AsString(), u"left");
}

// A press holds the mouse for the editor it lands in, unless its handler
// moved the focus elsewhere: then the other control gets the next clicks.
TEST_F(DBEdit, APressWhoseHandlerMovesTheFocusAwayLeavesNoCapture) {
  Bind(u"B");
  h.Show(form);
  const ui::TPoint at{20, 8};
  for (const bool movesFocus : {false, true}) {
    SCOPED_TRACE(movesFocus ? "handler moves the focus" : "plain press");
    edit->SetFocus();
    h.ProcessEvents();
    edit->OnMouseDown = [this, movesFocus](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
      if (movesFocus) other->SetFocus();
    };
    uitest::MousePress(edit, at, ui::mbLeft, {});
    h.ProcessEvents();
    EXPECT_EQ(other->Focused(), movesFocus);
    EXPECT_EQ(ui::GetCaptureControl(), movesFocus ? nullptr : edit);
    uitest::MouseRelease(edit, at, ui::mbLeft, {});
    h.ProcessEvents();
    EXPECT_EQ(ui::GetCaptureControl(), nullptr);
  }
  edit->OnMouseDown = nullptr;
  int clicks = 0;
  other->OnClick = [&](ui::TObject*) { ++clicks; };
  h.Click(other);
  EXPECT_EQ(clicks, 1);
}

TEST_F(DBEdit, DisablingTheFocusedEditorEndsQuietlyWhenItsExitFreesIt) {
  Bind(u"B");
  h.Show(form);
  edit->SetFocus();
  h.ProcessEvents();
  edit->SelectAll();
  h.Type(edit, u"gone");
  TCustomDBEditEx* victim = edit;
  edit->OnExit = [&victim](ui::TObject*) {
    delete victim;
    victim = nullptr;
  };
  edit->SetEnabled(false);
  h.ProcessEvents();
  EXPECT_EQ(victim, nullptr);
  edit = nullptr;
  other->SetFocus();
  h.Type(other, u"ok");
  EXPECT_EQ(other->Text(), u"ok");
}

TEST_F(DBEdit, FailedExitFiresExitThenKeepsTheFocusWithTextSelected) {
  Bind(u"A");
  int exits = 0;
  edit->OnExit = [&](ui::TObject*) { ++exits; };
  h.Show(form);
  edit->SetFocus();
  h.ProcessEvents();
  edit->SelectAll();
  h.Type(edit, u"1-2");  // valid characters, no valid integer
  EXPECT_EQ(edit->Text(), u"1-2");
  h.AnswerMessageBox(1);
  other->SetFocus();
  h.ProcessEvents();
  ASSERT_EQ(h.MessageBoxes().size(), 1u);
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(edit->SelLength(), static_cast<int>(edit->Text().size()));
  EXPECT_EQ(F(u"A")->AsInteger(), 1);
}

TEST_F(DBEdit, UpdateDataHandlerCanTakeOverTheStore) {
  Bind(u"B");
  String seen;
  edit->OnUpdateData = [&](ui::TObject*, bool& Handled) {
    seen = edit->Text();
    EXPECT_TRUE(edit->DataPosting());
    Handled = true;
  };
  edit->SetText(u"mine");
  EXPECT_EQ(seen, u"mine");
  EXPECT_EQ(F(u"B")->AsString(), u"first");
  EXPECT_FALSE(edit->Modified());
  EXPECT_FALSE(edit->DataPosting());
}

TEST_F(DBEdit, UnboundEditorHoldsAndStoresItsOwnValue) {
  edit->SetValue(Variant(7));
  EXPECT_EQ(edit->Text(), u"7");
  EXPECT_EQ(edit->DataLink()->DataIndependentValue.AsString(), u"7");
  EXPECT_TRUE(edit->IsValueStored());
  EXPECT_TRUE(edit->IsTextStored());
  Bind(u"B");
  EXPECT_FALSE(edit->IsValueStored());
  EXPECT_FALSE(edit->IsTextStored());
}

TEST_F(DBEdit, MaxLengthFollowsTheStringFieldOnly) {
  Bind(u"B");
  EXPECT_EQ(edit->MaxLength(), 20);
  edit->SetDataField(u"A");
  EXPECT_EQ(edit->MaxLength(), 0);
  edit->SetMaxLength(5);
  edit->SetDataField(u"B");
  EXPECT_EQ(edit->MaxLength(), 5);
  edit->SetDataField(u"A");
  EXPECT_EQ(edit->MaxLength(), 5);
}

// B holds 20 bytes of the system page: ten Chinese characters. However the
// text comes (typed, committed by an input method, pasted), the editor takes
// no more than that, a beep says the rest did not fit, and once the user
// leaves, the editor shows what the field holds.
TEST_F(DBEdit, TextBeyondAFieldOfBytesIsHeldBackHoweverItComes) {
  Bind(u"B");
  int beeps = 0;
  ui::SetBeepHook([&] { ++beeps; });
  const ui::String chinese = u"一二三四五六七八九十百千", ascii = u"abcdefghijklmnopqrstuvwxyz";
  using enum uitest::Harness::Entry;
  struct Case {
    uitest::Harness::Entry way;
    const ui::String& text;
    ui::String kept;
  } cases[] = {
      {kTyped, chinese, chinese.substr(0, 10)},  {kCommitted, chinese, chinese.substr(0, 10)},
      {kPasted, chinese, chinese.substr(0, 10)}, {kTyped, ascii, ascii.substr(0, 20)},
      {kCommitted, ascii, ascii.substr(0, 20)},  {kPasted, ascii, ascii.substr(0, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.way) << " "
                                    << (&c.text == &chinese ? "Chinese" : "ASCII"));
    EnterFromOther();
    edit->SelectAll();
    beeps = 0;
    h.Enter(edit, c.way, c.text);
    h.ProcessEvents();
    EXPECT_EQ(edit->Text(), c.kept);
    EXPECT_GE(beeps, 1);
    other->SetFocus();
    h.ProcessEvents();
    EXPECT_EQ(F(u"B")->AsString(), c.kept);
    EXPECT_EQ(edit->Text(), F(u"B")->AsString());
    ds.Cancel();
  }
  ui::SetBeepHook(nullptr);
}

// A remembered text longer than the field holds, picked from the list,
// shows what the field keeps of it, with a beep, as a typed one does.
TEST_F(DBEdit, ARecentTextBeyondAFieldOfBytesShowsWhatTheFieldKeeps) {
  const ui::String chinese = u"一二三四五六七八九十百千";
  Bind(u"B");
  edit->MRUList()->SetActive(true);
  edit->MRUList()->Items()->Add(chinese);
  int beeps = 0;
  ui::SetBeepHook([&] { ++beeps; });
  EnterFromOther();
  edit->SelectAll();
  h.Type(edit, u"一二");
  ASSERT_TRUE(edit->MRUList()->DroppedDown());
  beeps = 0;
  h.Key(edit, ui::VK_DOWN);
  h.Key(edit, ui::VK_RETURN);
  ASSERT_FALSE(edit->MRUList()->DroppedDown());
  EXPECT_EQ(edit->Text(), chinese.substr(0, 10));
  EXPECT_EQ(beeps, 1);
  other->SetFocus();
  h.ProcessEvents();
  EXPECT_EQ(F(u"B")->AsString(), chinese.substr(0, 10));
  EXPECT_EQ(edit->Text(), F(u"B")->AsString());
  ds.Cancel();
  ui::SetBeepHook(nullptr);
}

TEST_F(DBEdit, KeysOfTheEditor) {
  Bind(u"A");
  h.Show(form);
  edit->SetFocus();
  h.ProcessEvents();
  edit->SetSelStart(1);
  h.Key(edit, 'A', ui::TShiftState{ui::ssCtrl, ui::ssShift});
  EXPECT_EQ(edit->SelLength(), 0);
  h.Key(edit, 'A', ui::TShiftState{ui::ssCtrl});
  EXPECT_EQ(edit->SelLength(), 1);

  h.Type(edit, u"42");
  EXPECT_EQ(edit->Text(), u"42");
  h.Key(edit, ui::VK_ESCAPE);  // drops the change
  h.ProcessEvents();
  EXPECT_EQ(edit->Text(), u"1");
  EXPECT_EQ(edit->SelLength(), 1);
}

}  // namespace

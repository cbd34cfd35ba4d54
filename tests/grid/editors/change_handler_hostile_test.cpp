// A bound editor whose change handler frees it, on every way its text
// changes: the user's typing on a browsing dataset, the Text and Value
// writers, and the dataset closing under it. The handler captures what it
// frees through, as an application's would, so the AddressSanitizer run also
// sees a handler read from storage its editor took along.
#include <gtest/gtest.h>

#include "grid/editors/db_combo_box_ex.h"
#include "grid/editors/db_date_time_edit_ex.h"
#include "grid/editors/db_number_edit_ex.h"
#include "platform/runtime/datetime.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/editors/editor_fixture.h"

namespace {

using grid::TCustomDBEditEx;

enum class EditorKind { Combo, Number, Date };
enum class ChangeWay {
  Typing,
  Pasting,
  DeleteKey,
  TextWriter,
  ValueWriter,
  DatasetCloses,
  FieldUnbound,
  SourceUnbound
};

const char* Name(EditorKind K) {
  return K == EditorKind::Combo ? "combo" : K == EditorKind::Number ? "number" : "date";
}
const char* Name(ChangeWay W) {
  switch (W) {
    case ChangeWay::Typing:
      return "typing";
    case ChangeWay::Pasting:
      return "pasting";
    case ChangeWay::DeleteKey:
      return "Delete key";
    case ChangeWay::TextWriter:
      return "Text writer";
    case ChangeWay::ValueWriter:
      return "Value writer";
    case ChangeWay::DatasetCloses:
      return "dataset closes";
    case ChangeWay::FieldUnbound:
      return "DataField cleared";
    case ChangeWay::SourceUnbound:
      return "DataSource cleared";
  }
  return "";
}

struct ChangeHandlerHostile : ::testing::Test {
  uitest::Harness h;

  // One case on a fresh scene: the editor of kind K bound to a one-record
  // dataset, its change handler freeing it at the FreeAt-th change.
  void Run(EditorKind K, ChangeWay W, int FreeAt) {
    SCOPED_TRACE(testing::Message() << Name(K) << ", " << Name(W) << ", freed at change " << FreeAt);
    ext::TExtMemoryData ds{nullptr};
    db::TDataSource src{nullptr};
    const db::TFieldType type = K == EditorKind::Combo    ? db::ftString
                                : K == EditorKind::Number ? db::ftFloat
                                                          : db::ftDate;
    ds.FieldDefs().Add(u"S", type, K == EditorKind::Combo ? 20 : 0);
    ds.Open();
    ds.Append();
    db::TField* f = ds.FieldByName(u"S");
    if (K == EditorKind::Combo) f->SetAsString(u"one");
    if (K == EditorKind::Number) f->SetAsFloat(1);
    if (K == EditorKind::Date) f->SetAsDateTime(rtl::EncodeDate(2020, 1, 2));
    ds.Post();
    src.SetDataSet(&ds);

    auto* form = h.MakeForm<ui::TForm>();
    form->SetBounds(100, 100, 300, 200);
    TCustomDBEditEx* e = nullptr;
    if (K == EditorKind::Combo) e = new grid::TDBComboBoxEx(form);
    if (K == EditorKind::Number) e = new grid::TDBNumberEditEx(form);
    if (K == EditorKind::Date) e = new grid::TDBDateTimeEditEx(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 120, 21);
    e->SetDataSource(&src);
    e->SetDataField(u"S");
    h.Show(form);
    e->SetFocus();
    h.ProcessEvents();

    int changes = 0;
    e->OnChange = [&e, &changes, FreeAt](ui::TObject*) {
      if (++changes != FreeAt) return;
      delete e;
      e = nullptr;
    };
    const ui::String text = K == EditorKind::Combo    ? ui::String(u"two")
                            : K == EditorKind::Number ? ui::String(u"2")
                                                      : rtl::DateToStr(rtl::EncodeDate(2021, 3, 4));
    switch (W) {
      case ChangeWay::Typing:
        h.Type(e, K == EditorKind::Date ? ui::String(u"2") : text);
        break;
      case ChangeWay::Pasting:
        ui::Clipboard()->SetAsText(K == EditorKind::Date ? ui::String(u"2") : text);
        h.Key(e, 'V', {ui::ssCtrl});
        break;
      case ChangeWay::DeleteKey:
        h.Key(e, ui::VK_DELETE);
        break;
      case ChangeWay::TextWriter:
        e->SetText(text);
        break;
      case ChangeWay::ValueWriter:
        e->SetValue(K == EditorKind::Combo    ? Variant(text)
                    : K == EditorKind::Number ? Variant(2.0)
                                              : Variant::FromDate(rtl::EncodeDate(2021, 3, 4)));
        break;
      case ChangeWay::DatasetCloses:
        ds.Close();
        break;
      case ChangeWay::FieldUnbound:
        e->SetDataField(u"");
        break;
      case ChangeWay::SourceUnbound:
        e->SetDataSource(nullptr);
        break;
    }
    h.ProcessEvents();

    // Either the editor is gone or its handler never came to free it; both
    // leave a dataset that answers as it should.
    if (changes >= FreeAt) {
      EXPECT_EQ(e, nullptr);
    }
    if (e) e->OnChange = nullptr;
    if (ds.Active()) {
      if (ds.State() == db::dsEdit) ds.Cancel();
      EXPECT_EQ(ds.State(), db::dsBrowse);
      EXPECT_EQ(ds.RecordCount(), 1);
    }
    delete form;
  }

  void RunEveryKind(ChangeWay W) {
    for (EditorKind k : {EditorKind::Combo, EditorKind::Number, EditorKind::Date})
      for (int at : {1, 2}) Run(k, W, at);
  }
};

TEST_F(ChangeHandlerHostile, TypingIntoAnEditorWhoseChangeHandlerFreesIt) { RunEveryKind(ChangeWay::Typing); }

TEST_F(ChangeHandlerHostile, PastingOrDeletingInAnEditorWhoseChangeHandlerFreesIt) {
  RunEveryKind(ChangeWay::Pasting);
  RunEveryKind(ChangeWay::DeleteKey);
}

TEST_F(ChangeHandlerHostile, TheTextWriterOnAnEditorWhoseChangeHandlerFreesIt) {
  RunEveryKind(ChangeWay::TextWriter);
}

TEST_F(ChangeHandlerHostile, TheValueWriterOnAnEditorWhoseChangeHandlerFreesIt) {
  RunEveryKind(ChangeWay::ValueWriter);
}

TEST_F(ChangeHandlerHostile, TheDatasetClosingUnderAnEditorWhoseChangeHandlerFreesIt) {
  RunEveryKind(ChangeWay::DatasetCloses);
}

// A caller (a handler of the editor's own, say) taking the editor off its
// field or its source empties the text.
TEST_F(ChangeHandlerHostile, UnbindingAnEditorWhoseChangeHandlerFreesIt) {
  RunEveryKind(ChangeWay::FieldUnbound);
  RunEveryKind(ChangeWay::SourceUnbound);
}

}  // namespace

// The scene the data-aware editor tests start from: an in-memory dataset
// with one record behind a data source, a form holding the editor under test,
// and a plain edit below it that the focus can come from.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "components/extended/data/ext_memory_data.h"
#include "platform/data/data_source.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/widgets/forms.h"
#include "tests/platform/ui/harness.h"

struct EditorField {
  const char16_t* Name;
  db::TFieldType Type;
  int Size = 0;
};

template <class TEditor>
struct EditorFixture : ::testing::Test {
  uitest::Harness h;
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  ui::TForm* form = nullptr;
  TEditor* edit = nullptr;
  ui::TEdit* other = nullptr;

  // Opens the dataset with Fields and one record that Fill writes.
  void OpenWithOneRecord(std::initializer_list<EditorField> Fields, const std::function<void()>& Fill) {
    for (const EditorField& f : Fields) ds.FieldDefs().Add(f.Name, f.Type, f.Size);
    ds.Open();
    ds.Append();
    Fill();
    ds.Post();
    src.SetDataSet(&ds);
  }
  // The form with the editor at the top, EditWidth wide, and the other edit
  // at OtherTop. Prepare sees the editor before it has a parent.
  void MakeForm(int EditWidth, int OtherTop, const std::function<void(TEditor*)>& Prepare = nullptr) {
    form = h.MakeForm<ui::TForm>();
    edit = new TEditor(form);
    if (Prepare) Prepare(edit);
    edit->SetParent(form);
    edit->SetBounds(10, 10, EditWidth, 21);
    other = new ui::TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, OtherTop, 120, 21);
  }
  void Bind(const char16_t* Field) {
    edit->SetDataSource(&src);
    edit->SetDataField(Field);
  }
  // Enters the editor from the other edit, as a user moving in would.
  void EnterFromOther() {
    h.Show(form);
    other->SetFocus();
    h.ProcessEvents();
    edit->SetFocus();
    h.ProcessEvents();
    ASSERT_TRUE(edit->Focused());
  }
  db::TField* F(const char16_t* Name) { return ds.FieldByName(Name); }
};

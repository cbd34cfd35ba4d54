// The stage the hostile-handler tables play on: a shown form with an edit
// beside the control under test (where the focus goes when it leaves, and
// where the form is seen to take input after a case), a memory table with
// its source, and the message boxes a closed table or a lost record raise
// answered and noted, as the program would show them.
#pragma once

#include <initializer_list>
#include <set>
#include <string>

#include "components/extended/data/ext_memory_data.h"
#include "platform/data/data_source.h"
#include "platform/ui/core/dialogs.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/menus.h"
#include "tests/platform/ui/harness.h"

namespace hostiletest {

struct FieldSpec {
  const char16_t* Name;
  db::TFieldType Type;
  int Size = 0;
};

struct Stage {
  ui::TForm* Form = nullptr;
  ui::TEdit* Other = nullptr;
  ext::TExtMemoryData* Data = nullptr;
  db::TDataSource* Source = nullptr;
};

// Answers every message box (OK, or Cancel where it asks) and keeps its text
// in Errors; pop-up menus show nothing (the caller takes that hook back).
inline void AnswerDialogs(std::set<std::string>& Errors) {
  ui::SetMessageBoxHook([&Errors](const ui::TMessageBoxRequest& r) {
    Errors.insert(rtl::StringToUtf8(r.Text));
    return (r.Flags & ui::MB_TYPEMASK) == ui::MB_OK ? ui::IDOK : ui::IDCANCEL;
  });
  ui::SetPopupMenuHook([](ui::TPopupMenu&) -> ui::TMenuItem* { return nullptr; });
}

// The form at FormBounds, shown, with the other edit at OtherBounds, and a
// table (not yet open) of Fields bound to a source; all owned by the form.
inline Stage MakeStage(uitest::Harness& H, ui::TRect FormBounds, ui::TRect OtherBounds,
                       std::initializer_list<FieldSpec> Fields) {
  Stage s;
  s.Form = H.MakeForm<ui::TForm>();
  s.Form->SetBounds(FormBounds.Left, FormBounds.Top, FormBounds.Width(), FormBounds.Height());
  s.Other = new ui::TEdit(s.Form);
  s.Other->SetParent(s.Form);
  s.Other->SetBounds(OtherBounds.Left, OtherBounds.Top, OtherBounds.Width(), OtherBounds.Height());
  H.Show(s.Form);
  s.Data = new ext::TExtMemoryData(s.Form);
  for (const FieldSpec& f : Fields) s.Data->FieldDefs().Add(f.Name, f.Type, f.Size);
  s.Source = new db::TDataSource(s.Form);
  s.Source->SetDataSet(s.Data);
  return s;
}

}  // namespace hostiletest

// The bound editors a test can run over, one of each kind (the plain edit, the
// combo, the number and date editors and the check box), made on a form and
// bound to one field, so a case table can try the same harm on every kind.
#pragma once

#include <initializer_list>

#include "grid/editors/custom_db_check_box_ex.h"
#include "grid/editors/custom_db_edit_ex.h"
#include "grid/editors/db_combo_box_ex.h"
#include "grid/editors/db_date_time_edit_ex.h"
#include "grid/editors/db_number_edit_ex.h"
#include "platform/data/data_source.h"
#include "platform/data/fields.h"
#include "platform/ui/widgets/forms.h"

namespace editortest {

enum class Kind { Plain, Combo, Number, Date, CheckBox };

inline const char* Name(Kind K) {
  switch (K) {
    case Kind::Plain:
      return "plain";
    case Kind::Combo:
      return "combo";
    case Kind::Number:
      return "number";
    case Kind::Date:
      return "date";
    case Kind::CheckBox:
      return "check box";
  }
  return "";
}

// The type of the field an editor of kind K shows.
inline db::TFieldType TypeFor(Kind K) {
  switch (K) {
    case Kind::Number:
      return db::ftFloat;
    case Kind::Date:
      return db::ftDate;
    case Kind::CheckBox:
      return db::ftBoolean;
    default:
      return db::ftString;
  }
}

// One editor of a kind on a form; `edit` is set for the edits, `box` for the
// check box, `control` for either.
struct BoundEditor {
  ui::TWinControl* control = nullptr;
  grid::TCustomDBEditEx* edit = nullptr;
  grid::TDBCheckBoxEx* box = nullptr;

  // Makes the editor of kind K on Form at the top left and binds it to the
  // field S of Source; a combo offers Items.
  void Make(Kind K, ui::TForm* Form, db::TDataSource* Source, std::initializer_list<const char16_t*> Items) {
    if (K == Kind::CheckBox) {
      box = new grid::TDBCheckBoxEx(Form);
      control = box;
    } else {
      if (K == Kind::Plain) edit = new grid::TCustomDBEditEx(Form);
      if (K == Kind::Combo) {
        auto* c = new grid::TDBComboBoxEx(Form);
        for (const char16_t* item : Items) c->Items()->Add(item);
        edit = c;
      }
      if (K == Kind::Number) edit = new grid::TDBNumberEditEx(Form);
      if (K == Kind::Date) edit = new grid::TDBDateTimeEditEx(Form);
      control = edit;
    }
    control->SetParent(Form);
    control->SetBounds(10, 10, 120, 21);
    if (box) {
      box->SetDataSource(Source);
      box->SetDataField(u"S");
    } else {
      edit->SetDataSource(Source);
      edit->SetDataField(u"S");
    }
  }
  // The field the editor holds now.
  db::TField* BoundField() const { return box ? box->Field() : edit->Field(); }
};

}  // namespace editortest

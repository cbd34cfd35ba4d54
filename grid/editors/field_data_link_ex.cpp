#include "grid/editors/field_data_link_ex.h"

#include <algorithm>

#include "platform/ui/core/actions.h"
#include "platform/ui/core/controls.h"

namespace grid {

using db::TDataLink;
using db::TField;

TFieldDataLinkEx::TFieldDataLinkEx() {
  SetVisualControl(true);
  DataIndependentValue = Variant::Null();
}

bool TFieldDataLinkEx::Active() const {
  return dataIndepended_ || (TDataLink::Active() && Field() != nullptr);
}

bool TFieldDataLinkEx::CanModify() const {
  if (dataIndepended_) return true;
  return !ReadOnly() && Field() != nullptr && Field()->CanModify();
}

bool TFieldDataLinkEx::DataSetActive() const {
  db::TDataSource* source = DataSource();
  return source && source->DataSet() && source->DataSet()->Active();
}

void TFieldDataLinkEx::SetDataSource(db::TDataSource* Value) {
  if (Value == DataSource()) return;
  // The control's handlers run at each step and may free it, and this link.
  const ui::TLifeMark alive = LifeMark();
  TDataLink::SetDataSource(Value);
  if (*alive) UpdateDataIndepended();
}

void TFieldDataLinkEx::SetFieldName(const String& Value) {
  if (Value == fieldName_) return;
  fieldName_ = Value;
  const ui::TLifeMark alive = LifeMark();
  UpdateFields();
  if (*alive) UpdateDataIndepended();
}

void TFieldDataLinkEx::SetMultiFields(bool Value) {
  if (Value == multiFields_) return;
  multiFields_ = Value;
  UpdateFields();
}

bool TFieldDataLinkEx::Edit() {
  if (dataIndepended_) {
    if (!editing_ && !ReadOnly()) {
      editing_ = true;
      modified_ = false;
      if (!Fire(OnEditingChange)) return false;
    }
  } else if (CanModify()) {
    // The dataset's events may free the control, and this link with it.
    const ui::TLifeMark alive = LifeMark();
    TDataLink::Edit();
    if (!*alive) return false;
  }
  return editing_;
}

void TFieldDataLinkEx::SetText(const String& Text) {
  if (dataIndepended_) {
    DataIndependentValue = Variant(Text);
    RecordChanged(nullptr);
    return;
  }
  TField* field = Field();
  if (!field) return;
  if (field->DataType() == db::ftMemo || field->DataType() == db::ftWideMemo)
    field->SetAsString(Text);
  else
    field->SetText(Text);
}

void TFieldDataLinkEx::SetValue(const Variant& Value) {
  if (dataIndepended_) {
    DataIndependentValue = Value;
    RecordChanged(nullptr);
    return;
  }
  if (fields_.size() > 1) {
    // A change handler may close the dataset, which frees its fields: stop at
    // the first field the link no longer holds.
    const TFieldsArrEx fields = fields_;
    const bool null = Value.IsNull();
    // Every value is taken before the first field is written: an array too
    // short for the fields fails with the record as it was.
    std::vector<Variant> values(fields.size(), Variant::Null()), before;
    if (!null) {
      const int low = rtl::VarArrayLowBound(Value);
      for (std::size_t i = 0; i < fields.size(); ++i) values[i] = Value[low + static_cast<int>(i)];
    }
    for (TField* f : fields) before.push_back(f->Value());
    std::size_t i = 0;
    try {
      for (; i < fields.size() && HasField(fields[i]); ++i) fields[i]->SetValue(values[i]);
    } catch (...) {
      // A value a field refuses leaves the fields written before it (and
      // its own, when its handler raised after storing) as they were.
      for (std::size_t j = std::min(i + 1, fields.size()); j-- > 0;) {
        if (!HasField(fields[j])) continue;
        try {
          fields[j]->SetValue(before[j]);
        } catch (...) {
        }
      }
      throw;
    }
  } else if (TField* field = Field()) {
    field->SetValue(Value);
  }
}

TField* TFieldDataLinkEx::FieldByIndex(int Index) const {
  if (fields_.empty()) return nullptr;
  return fields_.at(static_cast<std::size_t>(Index));
}

bool TFieldDataLinkEx::HasField(const TField* AField) const {
  for (TField* f : fields_)
    if (f == AField) return true;
  return false;
}

bool TFieldDataLinkEx::ExecuteAction(ui::TBasicAction* Action) {
  db::TDataSource* source = DataSource();
  if (!Action || !source || !Action->HandlesTarget(source)) return false;
  Action->ExecuteTarget(source);
  return true;
}

bool TFieldDataLinkEx::UpdateAction(ui::TBasicAction* Action) {
  db::TDataSource* source = DataSource();
  if (!Action || !source || !Action->HandlesTarget(source)) return false;
  Action->UpdateTarget(source);
  return true;
}

bool TFieldDataLinkEx::IsDataIndepended() const { return DataSource() == nullptr && fieldName_.empty(); }

void TFieldDataLinkEx::FieldNotFound(const String& Name) const {
  String message = u"Field '" + Name + u"' not found";
  if (control_ && !control_->Name().empty()) message = control_->Name() + u": " + message;
  db::DatabaseError(message);
}

void TFieldDataLinkEx::UpdateFields() {
  TFieldsArrEx list;
  if (TDataLink::Active() && !fieldName_.empty()) {
    db::TDataSet* data = DataSet();
    if (multiFields_) {
      if (control_) {
        std::size_t pos = 0;
        while (pos < fieldName_.size()) {
          String name = db::ExtractFieldName(fieldName_, pos);
          if (name.empty()) continue;
          TField* f = data->FindField(name);
          if (!f) FieldNotFound(name);
          list.push_back(f);
        }
      } else {
        data->GetFieldList(list, fieldName_);
      }
    } else if (control_) {
      TField* f = data->FindField(fieldName_);
      if (!f) FieldNotFound(fieldName_);
      list.push_back(f);
    } else {
      list.push_back(data->FieldByName(fieldName_));
    }
  }
  SetFields(list);
}

void TFieldDataLinkEx::SetFields(const TFieldsArrEx& List) {
  fields_ = List;
  ++recordGeneration_;
  // Each step runs the control's handlers, which may free it and this link.
  const ui::TLifeMark alive = LifeMark();
  EditingChanged();
  if (!*alive) return;
  RecordChanged(nullptr);
  if (*alive) UpdateRightToLeft();
}

void TFieldDataLinkEx::UpdateDataIndepended() {
  const bool now = IsDataIndepended();
  if (now == dataIndepended_) return;
  dataIndepended_ = now;
  DataIndependentValue = Variant::Null();
  const ui::TLifeMark alive = LifeMark();
  LayoutChanged();
  if (*alive && dataIndepended_) RecordChanged(nullptr);
}

void TFieldDataLinkEx::StoreEditing(bool Value) {
  if (Value == editing_) return;
  editing_ = Value;
  modified_ = false;
  Fire(OnEditingChange);
}

void TFieldDataLinkEx::UpdateRightToLeft() {
  auto* control = dynamic_cast<ui::TWinControl*>(control_);
  if (!control || !control->UseRightToLeftAlignment()) return;
  TField* field = Field();
  const bool flips = field && field->Alignment() != TField::taCenter;
  if (flips == windowRightAligned_) return;
  windowRightAligned_ = flips;
  control->RecreateWnd();
}

bool TFieldDataLinkEx::Fire(const TLinkNotifyEvent& Event) { return ui::Fire(this, Event, control_); }

void TFieldDataLinkEx::ActiveChanged() {
  const ui::TLifeMark alive = LifeMark();
  UpdateFields();
  if (*alive) Fire(OnActiveChange);
}

void TFieldDataLinkEx::DataEvent(db::TDataEvent Event, std::intptr_t Info) {
  const ui::TLifeMark alive = LifeMark();
  TDataLink::DataEvent(Event, Info);
  if (*alive && Event == db::deDisabledStateChange) {
    if (Info != 0)
      UpdateFields();
    else
      fields_.clear();
    ++recordGeneration_;
  }
}

void TFieldDataLinkEx::DataSetChanged() {
  ++recordGeneration_;
  TDataLink::DataSetChanged();
}

void TFieldDataLinkEx::EditingChanged() { StoreEditing(TDataLink::Editing() && CanModify()); }

void TFieldDataLinkEx::FocusControl(TField** AField) {
  if (!AField || !*AField || !HasField(*AField)) return;
  auto* control = dynamic_cast<ui::TWinControl*>(control_);
  if (!control || !control->CanFocus()) return;
  *AField = nullptr;
  control->SetFocus();
}

void TFieldDataLinkEx::LayoutChanged() { UpdateFields(); }

void TFieldDataLinkEx::RecordChanged(TField* AField) {
  if (AField && !HasField(AField)) return;
  if (!Fire(OnDataChange)) return;
  modified_ = false;
}

void TFieldDataLinkEx::UpdateData() {
  if (dataIndepended_) {
    if (modified_ && !Fire(OnUpdateData)) return;
    editing_ = false;
    modified_ = false;
    return;
  }
  if (!modified_) return;
  if (Field() && !Fire(OnUpdateData)) return;
  modified_ = false;
}

}  // namespace grid

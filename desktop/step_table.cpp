#include "desktop/step_table.h"

#include <algorithm>

#include "platform/classes/scoped_change.h"
#include "platform/data/fields.h"

namespace desktop {

TStepTableBase::TStepTableBase(const std::vector<TStepFieldDef>& Fields)
    : data_(std::make_unique<ext::TExtMemoryData>()), source_(std::make_unique<db::TDataSource>(nullptr)) {
  for (const TStepFieldDef& f : Fields) data_->FieldDefs().Add(f.Name, f.Type, f.Size);
  data_->Open();
  for (const TStepFieldDef& f : Fields) {
    db::TField* field = Field(f.Name);
    field->SetDisplayLabel(f.Label);
    if (f.Width > 0) field->SetDisplayWidth(f.Width);
    field->SetVisible(f.Visible);
    field->SetDisplayFormat(f.Format);
  }
  source_->SetDataSet(data_.get());
}

TStepTableBase::~TStepTableBase() {
  // Views still bound let go of the source before the dataset goes.
  source_.reset();
  data_.reset();
}

db::TField* TStepTableBase::Field(const char16_t* Name) const { return data_->FieldByName(Name); }

int TStepTableBase::RecordCount() const { return data_->RecordCount(); }

int TStepTableBase::RecNo() const { return IsEmpty() ? -1 : data_->RecNo() - 1; }

bool TStepTableBase::Eof() const { return IsEmpty() || data_->Eof(); }

void TStepTableBase::First() { data_->First(); }

void TStepTableBase::Last() { data_->Last(); }

void TStepTableBase::Next() { data_->Next(); }

void TStepTableBase::MoveTo(int Index) {
  if (IsEmpty()) return;
  data_->SetRecNo(std::clamp(Index, 0, RecordCount() - 1) + 1);
}

void TStepTableBase::Delete() {
  if (!IsEmpty()) data_->Delete();
}

void TStepTableBase::Clear() { data_->EmptyTable(); }

void TStepTableBase::AddRow(bool Before, const std::function<void()>& Fill) {
  if (Before && !IsEmpty())
    data_->Insert();
  else
    data_->Append();
  db::TRecordEdit record(data_.get());
  Fill();
  record.Commit();
}

void TStepTableBase::EditRow(const std::function<void()>& Fill) {
  if (IsEmpty()) return;
  data_->Edit();
  db::TRecordEdit record(data_.get());
  Fill();
  record.Commit();
}

void TStepTableBase::ForEachRow(const std::function<void()>& Read) const {
  if (IsEmpty()) return;
  const int current = RecNo();
  ui::TControlsDisabled off(*data_);
  ui::TScopeExit restore([this, current] { data_->SetRecNo(current + 1); });
  for (data_->First(); !data_->Eof(); data_->Next()) Read();
}

void TStepTableBase::Replace(int Count, const std::function<void(int)>& Fill) {
  ui::TControlsDisabled off(*data_);
  data_->EmptyTable();
  for (int i = 0; i < Count; ++i) AddRow(false, [&] { Fill(i); });
  data_->First();
}

}  // namespace desktop

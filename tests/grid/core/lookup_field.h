// A lookup field for the grid's tests, made as a program makes one at run
// time.
#pragma once

#include "platform/data/dataset.h"
#include "platform/data/fields.h"

namespace gridtest {

// The field Name of DataSet, Size characters: it shows the Result of the
// record of Lookup whose LookupKey equals this record's Key. DataSet owns it.
inline db::TStringField* AddLookupField(db::TDataSet& DataSet, const rtl::String& Name, int Size,
                                        db::TDataSet& Lookup, const rtl::String& Key,
                                        const rtl::String& LookupKey, const rtl::String& Result) {
  auto* field = new db::TStringField(&DataSet, db::ftString, Size);
  field->SetFieldName(Name);
  field->SetFieldKind(db::fkLookup);
  field->SetLookupDataSet(&Lookup);
  field->SetKeyFields(Key);
  field->SetLookupKeyFields(LookupKey);
  field->SetLookupResultField(Result);
  field->SetDataSet(&DataSet);
  return field;
}

}  // namespace gridtest

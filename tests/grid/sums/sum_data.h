// The dataset the sum tests add up: a float F over 1.5, Null and 2.25, and a
// string S.
#pragma once

#include "components/extended/data/ext_memory_data.h"

namespace grid::testdata {

struct SumData {
  ext::TExtMemoryData ds{nullptr};
  SumData() {
    ds.FieldDefs().Add(u"F", db::ftFloat);
    ds.FieldDefs().Add(u"S", db::ftString, 10);
    ds.Open();
    for (const rtl::Variant& v : {rtl::Variant(1.5), rtl::Variant::Null(), rtl::Variant(2.25)}) {
      ds.Append();
      ds.Fields(0)->SetValue(v);
      ds.Fields(1)->SetAsString(u"1");
      ds.Post();
    }
  }
};

}  // namespace grid::testdata

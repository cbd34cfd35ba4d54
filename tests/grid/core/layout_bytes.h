// A grid's part of a window layout as bytes, and a grid read back from
// them: the round trips the grid's stream tests share.
#pragma once

#include <string>

#include "grid/core/custom_db_grid_ex.h"
#include "platform/ui/widgets/forms.h"
#include "tests/platform/ui/layout_bytes.h"

namespace gridtest {

using uitest::LayoutBytes;
using uitest::LayoutHas;
using uitest::ReadLayout;

// A second grid on Form that takes over Grid's name (the layout names the
// grid it was written from) and reads Bytes.
inline grid::TDBGridEx* ReadIntoSecondGrid(ui::TForm* Form, grid::TDBGridEx* Grid, const std::string& Bytes) {
  auto* other = new grid::TDBGridEx(Form);
  other->SetParent(Form);
  const rtl::String name = Grid->Name();
  Grid->SetName(name + u"Written");
  other->SetName(name);
  ReadLayout(Form, other, Bytes);
  return other;
}

}  // namespace gridtest

// A grid's part of a window layout as bytes, and a grid read back from
// them: the round trips the grid's stream tests share.
#pragma once

#include <string>

#include "grid/core/custom_db_grid_ex.h"
#include "platform/classes/component_stream.h"
#include "platform/ui/widgets/forms.h"

namespace gridtest {

// The bytes a layout of Root holds for Component.
inline std::string LayoutBytes(ui::TComponent* Root, ui::TComponent* Component) {
  rtl::TMemoryStream s;
  ui::TWriter w(s);
  w.SetRoot(Root);
  w.WriteSignature();
  w.WriteComponent(Component);
  return s.ToBytes();
}

// Whether the bytes name a stored property (names are written length first).
inline bool LayoutHas(const std::string& Bytes, const std::string& Name) {
  return Bytes.find(std::string(1, static_cast<char>(Name.size())) + Name) != std::string::npos;
}

// Reads the bytes into Component, whose name must be the one they hold.
inline void ReadLayout(ui::TComponent* Root, ui::TComponent* Component, const std::string& Bytes) {
  rtl::TMemoryStream s;
  s.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  s.SetPosition(0);
  ui::TReader r(s);
  r.SetRoot(Root);
  r.ReadSignature();
  r.ReadComponent(Component);
}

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

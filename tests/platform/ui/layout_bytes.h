// A component's part of a window layout as bytes, and bytes read back into
// a component: the round trips the stream tests of every library share.
#pragma once

#include <string>

#include "platform/classes/component_stream.h"

namespace uitest {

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

}  // namespace uitest

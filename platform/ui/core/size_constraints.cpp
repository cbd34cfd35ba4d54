#include "platform/ui/core/size_constraints.h"

#include <algorithm>

namespace ui {

const TClassInfo& TSizeConstraints::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TSizeConstraints>("TSizeConstraints", &TPersistent::StaticClassInfo())
          .Integer("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight, 0)
          .Integer("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth, 0)
          .Integer("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight, 0)
          .Integer("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth, 0)
          .Build();
  return info;
}

int TSizeConstraints::Constrain(int Value, int Min, int Max) {
  if (Max > 0) Value = std::min(Value, Max);
  if (Min > 0) Value = std::max(Value, Min);
  return Value;
}

void TSizeConstraints::Change(int& Field, int Value) {
  // A negative limit means nothing; it is kept as no limit.
  Value = std::max(0, Value);
  if (Field == Value) return;
  Field = Value;
  Fire(this, OnChange);
}

void TSizeConstraints::Assign(const TPersistent* Source) {
  auto* other = dynamic_cast<const TSizeConstraints*>(Source);
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  maxHeight_ = other->maxHeight_;
  maxWidth_ = other->maxWidth_;
  minHeight_ = other->minHeight_;
  minWidth_ = other->minWidth_;
  Fire(this, OnChange);
}

}  // namespace ui

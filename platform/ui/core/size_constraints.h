// The smallest and largest size a control may take; 0 leaves that side free.
#pragma once

#include <functional>

#include "platform/classes/classes.h"

namespace ui {

class TSizeConstraints : public TPersistent {
  JQ_UI_CLASSINFO
 public:
  int MaxHeight() const { return maxHeight_; }
  void SetMaxHeight(int Value) { Change(maxHeight_, Value); }
  int MaxWidth() const { return maxWidth_; }
  void SetMaxWidth(int Value) { Change(maxWidth_, Value); }
  int MinHeight() const { return minHeight_; }
  void SetMinHeight(int Value) { Change(minHeight_, Value); }
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int Value) { Change(minWidth_, Value); }

  // The width and height these limits allow for the asked ones.
  int ConstrainWidth(int Value) const { return Constrain(Value, minWidth_, maxWidth_); }
  int ConstrainHeight(int Value) const { return Constrain(Value, minHeight_, maxHeight_); }

  void Assign(const TPersistent* Source) override;

  // The owner applies the limits anew.
  std::function<void()> OnChange;

 private:
  static int Constrain(int Value, int Min, int Max);
  void Change(int& Field, int Value);
  int maxHeight_ = 0, maxWidth_ = 0, minHeight_ = 0, minWidth_ = 0;
};

}  // namespace ui

// Readers for properties that earlier versions of the panels stored and
// that no longer exist: each consumes the stored value and drops it, so a
// layout written by an earlier version still loads.
#pragma once

#include "platform/classes/component_stream.h"

namespace kit {

class TKitOldPropReader {
 public:
  static void ReadOldBooleanProp(ui::TReader& Reader);
  static void ReadOldEnumProp(ui::TReader& Reader);
  static void ReadOldIdentProp(ui::TReader& Reader);
  static void ReadOldIntegerProp(ui::TReader& Reader);
  // The set marker, then member names up to the empty one.
  static void ReadOldSetProp(ui::TReader& Reader);
  static void ReadOldStringProp(ui::TReader& Reader);
  // Such properties are never stored again.
  static void WriteOldProp(ui::TWriter& Writer);
};

}  // namespace kit

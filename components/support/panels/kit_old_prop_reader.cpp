#include "components/support/panels/kit_old_prop_reader.h"

#include "platform/runtime/exceptions.h"

namespace kit {

void TKitOldPropReader::ReadOldBooleanProp(ui::TReader& Reader) { Reader.ReadBoolean(); }

void TKitOldPropReader::ReadOldEnumProp(ui::TReader& Reader) { Reader.ReadIdent(); }

void TKitOldPropReader::ReadOldIdentProp(ui::TReader& Reader) { Reader.ReadIdent(); }

void TKitOldPropReader::ReadOldIntegerProp(ui::TReader& Reader) { Reader.ReadInteger(); }

void TKitOldPropReader::ReadOldSetProp(ui::TReader& Reader) {
  if (Reader.ReadValue() != ui::vaSet) throw rtl::EReadError(u"Invalid stream format: set expected");
  while (!Reader.ReadStr().empty()) {
  }
}

void TKitOldPropReader::ReadOldStringProp(ui::TReader& Reader) { Reader.ReadString(); }

void TKitOldPropReader::WriteOldProp(ui::TWriter&) {}

}  // namespace kit

#include "platform/runtime/exceptions.h"

#include <errno.h>

namespace rtl {

String SysErrorMessage(std::uint32_t code) { return Utf8ToString(WinErrorText(code)); }

void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

void RaiseLastOSError(std::uint32_t code) {
  if (code != 0)
    throw EOSError(Format(u"System Error.  Code: %d.\r\n%s", {code, SysErrorMessage(code)}), code);
  throw EOSError(u"A call to an OS function failed", 0);
}

void Abort() { throw EAbort(u"Operation aborted"); }

}  // namespace rtl

#include "platform/ui/core/sys_locale.h"

#include <QLocale>

namespace ui {

bool SysLocaleFarEast() {
  // The default locale is the system's unless the program chose another.
  switch (QLocale().language()) {
    case QLocale::Chinese:
    case QLocale::Japanese:
    case QLocale::Korean:
      return true;
    default:
      return false;
  }
}

}  // namespace ui

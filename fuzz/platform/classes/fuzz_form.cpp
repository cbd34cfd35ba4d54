#include "fuzz/platform/classes/fuzz_form.h"

#include <stdlib.h>

#include <optional>

#include "desktop/component_classes.h"
#include "desktop/save_reg_form.h"
#include "fuzz/support/fuzz_support.h"
#include "grid/core/db_grid_ex_module.h"
#include "platform/net/dynamic_library.h"
#include "platform/ui/core/application.h"
#include "platform/ui/core/dialogs.h"
#include "platform/ui/widgets/menus.h"
#include "transport/tcp/proxy/net_component_classes.h"

namespace fuzz {
namespace {

int boxes = 0;

}  // namespace

ui::TForm* ShownForm() {
  // Never destroyed: the window layer's statics may go first at exit.
  static ui::TForm* const form = [] {
    RunFolder();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 0;
    ui::InitApplication(argc, nullptr);
    grid::InitDBGridEx();
    ui::SetMessageBoxHook([](const ui::TMessageBoxRequest&) {
      ++boxes;
      return ui::IDCANCEL;
    });
    // A click may pop a menu up, which waits for its user: it is closed at
    // once, as a user pressing Escape would.
    ui::SetPopupMenuHook([](ui::TPopupMenu&) -> ui::TMenuItem* { return nullptr; });
    ui::SetFileDialogHook([](const ui::TFileDialogRequest&) { return std::optional<ui::String>(); });
    // The socket components start the socket stack over this build's modules.
    platform::net::SetLibraryFile("WS2_32.DLL", JQ_FUZZ_WS2_32);
    platform::net::SetLibraryFile("MSWSOCK.DLL", JQ_FUZZ_WS2_32);
    platform::net::SetLibraryFile("IPHLPAPI.DLL", JQ_FUZZ_IPHLPAPI);
    desktop::RegisterComponentClasses();
    net::RegisterNetClasses();
    // As in the program, the holder of the form settings comes before the
    // dialogs that keep their settings in it.
    desktop::SaveRegFrm = ui::Create<desktop::TSaveRegFrm>(ui::Application);
    auto* f = new ui::TForm(ui::Application);
    f->AfterConstruction();
    f->SetBounds(0, 0, 320, 200);
    f->Show();
    return f;
  }();
  return form;
}

int MessageBoxesShown() { return boxes; }

}  // namespace fuzz

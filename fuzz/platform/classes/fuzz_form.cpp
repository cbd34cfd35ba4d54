#include "fuzz/platform/classes/fuzz_form.h"

#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "desktop/auto_form.h"
#include "desktop/board_port_form.h"
#include "desktop/component_classes.h"
#include "desktop/config_form.h"
#include "desktop/input_form.h"
#include "desktop/output_form.h"
#include "desktop/run_all_form.h"
#include "desktop/save_reg_form.h"
#include "desktop/settings_file.h"
#include "fuzz/support/fuzz_support.h"
#include "grid/core/db_grid_ex_module.h"
#include "platform/classes/string_list.h"
#include "platform/net/dynamic_library.h"
#include "platform/runtime/rtl_string.h"
#include "platform/ui/core/application.h"
#include "platform/ui/core/dialogs.h"
#include "platform/ui/widgets/menus.h"
#include "transport/tcp/proxy/net_component_classes.h"

namespace fuzz {
namespace {

int boxes = 0;

// The folders of the run folder the classes store settings in (the
// temporary files' folder is not one of them).
const char* const kStoreFolders[] = {"settings", "registry", ".config", ".cache", ".local"};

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
    // Never beside the fuzzer: its folder outlives the run.
    desktop::Set_Settings_Folder(rtl::FromSysPath(RunFolder() + "/settings"));
    std::filesystem::create_directories(RunFolder() + "/settings");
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

void MakeMainWindowCompanions() {
  desktop::BoardPortFrm = ui::Create<desktop::TBoardPortFrm>(ui::Application);
  desktop::ConfigFrm = ui::Create<desktop::TConfigFrm>(ui::Application);
  desktop::RunAllFrm = ui::Create<desktop::TRunAllFrm>(ui::Application);
  desktop::AutoFrm = ui::Create<desktop::TAutoFrm>(ui::Application);
  desktop::InputFrm = ui::Create<desktop::TInputFrm>(ui::Application);
  desktop::OutputFrm = ui::Create<desktop::TOutputFrm>(ui::Application);
}

void FreeMainWindowCompanions() {
  // Each clears its own pointer as it goes.
  for (ui::TComponent* f :
       std::initializer_list<ui::TComponent*>{desktop::BoardPortFrm, desktop::ConfigFrm, desktop::RunAllFrm,
                                              desktop::AutoFrm, desktop::InputFrm, desktop::OutputFrm})
    if (f) ui::Free(f);
  desktop::BoardPortFrm = nullptr;
  desktop::ConfigFrm = nullptr;
  desktop::RunAllFrm = nullptr;
  desktop::AutoFrm = nullptr;
  desktop::InputFrm = nullptr;
  desktop::OutputFrm = nullptr;
}

void ForgetStoredSettings() {
  if (desktop::SaveRegFrm) {
    kit::TKitRegIniFile* store = desktop::SaveRegFrm->KitRegIniFile1;
    ui::TStringList sections;
    store->ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) store->EraseSection(sections[i]);
  }
  for (const char* name : kStoreFolders) {
    const std::filesystem::path dir = std::filesystem::path(RunFolder()) / name;
    std::error_code ec;
    if (std::filesystem::is_empty(dir, ec) && !ec) continue;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
  }
}

}  // namespace fuzz

// Tables for colour pickers and a pop-up calculator: filled when the library
// starts, cleared when it shuts down; empty in between those.
#pragma once

#include <memory>
#include <vector>

#include "components/support/panels/kit_common.h"

namespace kit {

struct TKitColorEntry {
  TColor Color;
  String Name;
};

// 70 rows: an office-style palette of 40 colours, then the system colours
// 0 to 30 without 25.
const std::vector<TKitColorEntry>& PaletteColors();
// The 19 key captions of the calculator.
const std::vector<String>& CalculatorCaptions();
// "Default", "Custom", the 16 standard colours, the system colours 0 to 24
// and one empty entry.
const std::vector<TKitColorEntry>& ColorNames();
// The six texts of the pickers and the calculator.
const std::vector<String>& LibraryTexts();

// "CAPS", "NUM", "SCR", "Insert" for keyboard-state panes and "System",
// "Memory" for resource panes, in that order. No such panes exist here.
const std::vector<String>& StatusPaneCaptions();
// The panel module's eleven object references and eleven texts: empty from
// start-up on; whatever the references hold is freed at shut-down.
std::vector<std::unique_ptr<ui::TObject>>& PanelModuleObjects();
std::vector<String>& PanelModuleTexts();

void InitPanelDataTables();
void DonePanelDataTables();

}  // namespace kit

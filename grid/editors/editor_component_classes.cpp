#include "grid/editors/editor_component_classes.h"

#include "grid/editors/calculator_ex.h"
#include "grid/editors/custom_db_check_box_ex.h"
#include "grid/editors/db_combo_box_ex.h"
#include "grid/editors/db_date_time_edit_ex.h"
#include "grid/editors/db_number_edit_ex.h"
#include "grid/editors/tool_tips_window.h"
#include "platform/classes/component_stream.h"

namespace grid {

void RegisterEditorClasses() {
  ui::RegisterComponentClass<TCalculatorEx>();
  ui::RegisterComponentClass<TPopupCalculatorEx>();
  ui::RegisterComponentClass<TDBCheckBoxEx>();
  ui::RegisterComponentClass<TDBComboBoxEx>();
  ui::RegisterComponentClass<TDBDateTimeEditEx>();
  ui::RegisterComponentClass<TDBNumberEditEx>();
  ui::RegisterComponentClass<TToolTipsWindow>();
}

}  // namespace grid

#include "platform/ui/ui_component_classes.h"

#include "platform/classes/component_stream.h"
#include "platform/ui/core/actions.h"
#include "platform/ui/paint/bitmap.h"
#include "platform/ui/widgets/buttons.h"
#include "platform/ui/widgets/checks.h"
#include "platform/ui/widgets/combobox.h"
#include "platform/ui/core/controls.h"
#include "platform/ui/core/dialogs.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/hint_window.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/label.h"
#include "platform/ui/widgets/list_box.h"
#include "platform/ui/widgets/mask_edit.h"
#include "platform/ui/widgets/menus.h"
#include "platform/ui/widgets/panels.h"
#include "platform/ui/core/popup_window.h"
#include "platform/ui/widgets/scroll_bar.h"
#include "platform/ui/widgets/shape.h"
#include "platform/ui/core/std_actions.h"
#include "platform/ui/core/timers.h"
#include "platform/ui/core/tool_window.h"
#include "platform/ui/widgets/toolbar.h"
#include "platform/ui/widgets/tree_view.h"
#include "platform/ui/widgets/updown.h"

namespace ui {

void RegisterUiClasses() {
  RegisterComponentClass<TBasicAction>();
  RegisterComponentClass<TCustomAction>();
  RegisterComponentClass<THintAction>();
  RegisterComponentClass<TEditAction>();
  RegisterComponentClass<TEditCut>();
  RegisterComponentClass<TEditCopy>();
  RegisterComponentClass<TEditPaste>();
  RegisterComponentClass<TEditSelectAll>();
  RegisterComponentClass<TEditDelete>();
  RegisterComponentClass<TButton>();
  RegisterComponentClass<TBitBtn>();
  RegisterComponentClass<TCheckBox>();
  RegisterComponentClass<TRadioButton>();
  RegisterComponentClass<TComboBox>();
  RegisterComponentClass<TControl>();
  RegisterComponentClass<TGraphicControl>();
  RegisterComponentClass<TWinControl>();
  RegisterComponentClass<TCustomControl>();
  RegisterComponentClass<TCustomEdit>();
  RegisterComponentClass<TEdit>();
  RegisterComponentClass<TMemo>();
  RegisterComponentClass<TCustomMaskEdit>();
  RegisterComponentClass<TScrollingWinControl>();
  RegisterComponentClass<TScrollBox>();
  RegisterComponentClass<TCustomForm>();
  RegisterComponentClass<TForm>();
  RegisterComponentClass<TFrame>();
  RegisterComponentClass<TCustomListBox>();
  RegisterComponentClass<TListBox>();
  RegisterComponentClass<TCustomUpDown>();
  RegisterComponentClass<TGroupBox>();
  RegisterComponentClass<TPanel>();
  RegisterComponentClass<THintWindow>();
  RegisterComponentClass<TImage>();
  RegisterComponentClass<TImageList>();
  RegisterComponentClass<TLabel>();
  RegisterComponentClass<TMenu>();
  RegisterComponentClass<TMenuItem>();
  RegisterComponentClass<TPopupMenu>();
  RegisterComponentClass<TOpenDialog>();
  RegisterComponentClass<TSaveDialog>();
  RegisterComponentClass<TPopupWindow>();
  RegisterComponentClass<TScrollBar>();
  RegisterComponentClass<TShape>();
  RegisterComponentClass<TTimer>();
  RegisterComponentClass<TToolBar>();
  RegisterComponentClass<TToolButton>();
  RegisterComponentClass<TToolWindow>();
  RegisterComponentClass<TTreeView>();
}

}  // namespace ui

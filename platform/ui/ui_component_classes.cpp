#include "platform/ui/ui_component_classes.h"

#include "platform/classes/component_stream.h"
#include "platform/ui/actions.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/buttons.h"
#include "platform/ui/checks.h"
#include "platform/ui/combobox.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/edits.h"
#include "platform/ui/forms.h"
#include "platform/ui/hint_window.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/list_box.h"
#include "platform/ui/mask_edit.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"
#include "platform/ui/popup_window.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/shape.h"
#include "platform/ui/std_actions.h"
#include "platform/ui/timers.h"
#include "platform/ui/tool_window.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/updown.h"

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

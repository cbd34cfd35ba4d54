#include "grid/core/filters/inplace_filter_edit_ex.h"

#include "grid/core/columns/column_ex.h"
#include "grid/core/filters/st_column_filter_ex.h"
#include "platform/classes/messages.h"
#include "platform/ui/core/controls.h"

namespace grid {

using namespace ui;

TInplaceFilterEditEx::TInplaceFilterEditEx(TComponent* AOwner) : TDBComboBoxEx(AOwner) {}

void TInplaceFilterEditEx::TextAreaRect(TRect& Rect) const {
  TDBComboBoxEx::TextAreaRect(Rect);
  Rect.Top += 1;
}

void TInplaceFilterEditEx::DoKeyPress(char16_t& Key) {
  const bool escape = Key == 27;
  const String before = Text();
  const TLifeMark alive = LifeMark();
  TDBComboBoxEx::DoKeyPress(Key);
  if (!*alive || !escape || Key != 0 || Text() == before) return;
  // The Escape put the text back by code, which the grid does not hear as
  // it hears typing: the column's filter, which follows what is typed,
  // follows the text put back too.
  SendCommandToParent(this, EN_CHANGE);
}

void TInplaceFilterEditEx::SelectAll() { Perform(EM_SETSEL, 0, -1); }

void TInplaceFilterEditEx::CloseUp(bool Accept) {
  // A running item action keeps the list open.
  if (FColumn && FColumn->STFilter()->InFilterListBox()) return;
  TDBComboBoxEx::CloseUp(Accept);
}

void TInplaceFilterEditEx::CloseListWithEditor() {
  if (ListVisible()) TDBComboBoxEx::CloseUp(false);
}

void TInplaceFilterEditEx::DropDown() {
  const bool wasOpen = ListVisible();
  // Filling the list runs handlers that may free the grid, and this editor with it.
  const TLifeMark alive = LifeMark();
  TDBComboBoxEx::DropDown();
  if (!*alive || wasOpen || !ListVisible()) return;
  // Filling the list may have taken the column away and hidden the editor:
  // its list goes with it.
  if (!FColumn) {
    CloseListWithEditor();
    return;
  }
  TPopupListboxEx* list = PopupListbox();
  TStrings* target = list->Items();
  const int n = std::min(target->Count(), Items()->Count());
  for (int i = 0; i < n; ++i) target->PutObject(i, Items()->Objects(i));
  list->Invalidate();
}

void TInplaceFilterEditEx::AssignEditValueAndText(TInplaceFilterEditEx* Editor, const rtl::Variant& Value,
                                                  const String& Text) {
  Editor->SetValue(Value);
  Editor->SetText(Text);
}

}  // namespace grid

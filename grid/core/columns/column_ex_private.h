// A column's state: what its members keep between calls. Only the column
// and the classes working with its insides include this header, so a
// change here rebuilds them alone.
#pragma once

#include <memory>
#include <vector>

#include "grid/core/columns/column_ex.h"
#include "grid/core/late_hook_parts.h"

namespace grid {

struct TColumnExPrivate {
  // The private state of a column.
  static TColumnExPrivate* Of(const TColumnEx* Column) { return Column->FPrivate.get(); }

  // Out of line: the parts it owns are complete only where the column is defined.
  TColumnExPrivate();
  ~TColumnExPrivate();

  ui::TAlignment FAlignment = ui::taLeftJustify;
  TColumnExValues FAssignedValues;
  ui::TBiDiMode FBiDiMode = ui::bdLeftToRight;
  TColumnButtonStyleEx FButtonStyle = cbsAuto;
  bool FCheckboxes = false;
  ui::TColor FColor = ui::clWindow;
  bool FDblClickNextVal = false;
  String FDisplayFormat;
  unsigned FDropDownRows = 7;
  bool FDropDownShowTitles = false;
  bool FDropDownSizing = false;
  std::unique_ptr<TSpecRowEx> FDropDownSpecRow;
  std::unique_ptr<TColumnDropDownBoxEx> FDropDownBox;
  std::unique_ptr<TPopupDataGridEx> FDataList;
  // Binds DataList to a lookup field's list at design time.
  std::unique_ptr<db::TDataSource> FDTListSource;
  std::unique_ptr<TEditButtonsEx> FEditButtons;
  String FEditMask;
  mutable db::TField* FField = nullptr;
  mutable String FFieldName;
  std::unique_ptr<ui::TFont> FFont;
  std::unique_ptr<TColumnFooterEx> FFooter;
  std::unique_ptr<TColumnFootersEx> FFooters;
  bool FHideDuplicates = false;
  std::vector<bool> FErasedRowLines;
  bool FHighlightRequired = false;
  ui::TImageList* FImageList = nullptr;
  // Hears the image list's changes: new pictures are painted at once.
  std::unique_ptr<ui::TChangeLink> FImageChangeLink;
  ui::TImeMode FImeMode = ui::imDontCare;
  String FImeName;
  double FIncrement = 1.0;
  ui::TTextLayout FLayout = ui::tlTop;
  mutable std::unique_ptr<ui::TStringList> FKeyList;
  int FMaxWidth = 0;
  int FMinWidth = 0;
  std::unique_ptr<TMRUListEx> FMRUList;
  int FNotInKeyListIndex = -1;
  bool FNotInWidthRange = false;
  mutable std::unique_ptr<ui::TStringList> FPickList;
  ui::TPopupMenu* FPopupMenu = nullptr;
  bool FReadonly = false;
  bool FStored = true;
  bool FShowImageAndText = false;
  int FTag = 0;
  bool FTextEditing = true;
  std::unique_ptr<TColumnTitleEx> FTitle;
  bool FToolTips = false;
  bool FVisible = true;
  int FWidth = 0;
  int FRowLine = 0;
  int FHeight = 1;
  TColumnExInRowPanelPlacement FRowPlacement;
  int FInRowTabIndex = 0;
  bool FAlwaysShowEditButton = false;
  bool FAutoDropDown = false;
  bool FAutoFitColWidth = true;
  int FDropDownWidth = 0;
  bool FEndEllipsis = false;
  int FInitWidth = 0;
  String FLookupDisplayFields;
  bool FWordWrap = false;
  mutable bool FCopyingFont = false;
  std::unique_ptr<TSTColumnFilterEx> FSTFilter;
  std::shared_ptr<IMemTableDataFieldValueListEx> FFieldValueList;
  TLateHookParts FHookParts;
};

template <class T>
void TColumnEx::WriteDefaultAware(TColumnExValue Bit, T& Own, const T& Value, const T& Default, bool Force) {
  if (FPrivate->FAssignedValues.Contains(Bit) || Value != Default || Force) {
    Own = Value;
    Assigned(Bit);
  }
  Changed(false);
}

}  // namespace grid

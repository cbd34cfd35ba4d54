// One data column of a data grid: which field it shows and how. Most look
// properties are either the column's own (assigned) or follow a default
// from the field, the grid or the grid's column default values; only
// assigned values that differ from their default are stored with a layout.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "grid/core/columns/column_drop_down_box_ex.h"
#include "grid/core/db_grid_ex_types.h"
#include "grid/editor_support/edit_buttons.h"
#include "grid/editor_support/mru_list.h"
#include "grid/editor_support/spec_row.h"
#include "platform/classes/string_list.h"
#include "platform/data/dataset.h"
#include "platform/ui/paint/bitmap.h"
#include "platform/ui/core/controls.h"
#include "platform/ui/widgets/menus.h"

namespace grid {

class TCustomDBGridEx;
class TDBGridColumnsEx;
class TColumnTitleEx;
struct TColumnExPrivate;
class TColumnFooterEx;
class TColumnFootersEx;
class TSTColumnFilterEx;
class IMemTableDataFieldValueListEx;
class TPopupDataGridEx;

enum TColumnExValue {
  cvColor,
  cvWidth,
  cvFont,
  cvAlignment,
  cvReadOnly,
  cvTitleColor,
  cvTitleCaption,
  cvTitleAlignment,
  cvTitleFont,
  cvTitleButton,
  cvTitleEndEllipsis,
  cvTitleToolTips,
  cvTitleOrientation,
  cvImeMode,
  cvImeName,
  cvWordWrap,
  cvLookupDisplayFields,
  cvCheckboxes,
  cvAlwaysShowEditButton,
  cvEndEllipsis,
  cvAutoDropDown,
  cvDblClickNextVal,
  cvToolTips,
  cvDropDownSizing,
  cvDropDownShowTitles,
  cvLayout,
  cvHighlightRequired,
  cvBiDiMode,
  cvTextEditing
};
using TColumnExValues = ui::TSet<TColumnExValue>;

enum TColumnButtonStyleEx {
  cbsAuto,
  cbsEllipsis,
  cbsNone,
  cbsUpDown,
  cbsDropDown,
  cbsAltUpDown,
  cbsAltDropDown
};
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TColumnExType {
  ctCommon,
  ctPickList,
  ctLookupField,
  ctKeyPickList,
  ctKeyImageList,
  ctCheckboxes,
  ctGraphicData
};

// What the grid hands to OnGetCellParams for one cell.
// The picture a graphic blob field holds. False, with an empty picture, when
// the field is no blob, is empty, or holds bytes that are no picture: a
// broken value shows as an empty cell instead of failing every paint.
bool LoadGraphicFieldPicture(db::TField* Field, ui::TPicture& Picture);

class TColCellParamsEx {
 public:
  ui::TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(ui::TAlignment V) { FAlignment = V; }
  bool BlankCell() const { return FBlankCell; }
  void SetBlankCell(bool V) { FBlankCell = V; }
  ui::TColor Background() const { return FBackground; }
  void SetBackground(ui::TColor V) { FBackground = V; }
  bool SuppressActiveCellColor() const { return FSuppressActiveCellColor; }
  void SetSuppressActiveCellColor(bool V) { FSuppressActiveCellColor = V; }
  TCheckBoxState CheckboxState() const { return FCheckboxState; }
  void SetCheckboxState(TCheckBoxState V) { FCheckboxState = V; }
  int Col() const { return FCol; }
  void SetCol(int V) { FCol = V; }
  ui::TFont* Font() const { return FFont; }
  void SetFont(ui::TFont* V) { FFont = V; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int V) { FImageIndex = V; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool V) { FReadOnly = V; }
  int Row() const { return FRow; }
  void SetRow(int V) { FRow = V; }
  TGridDrawState State() const { return FState; }
  void SetState(TGridDrawState V) { FState = V; }
  const String& Text() const { return FText; }
  void SetText(const String& V) { FText = V; }
  bool TextEditing() const { return FTextEditing; }
  void SetTextEditing(bool V) { FTextEditing = V; }
  const TRect& CellRect() const { return FCellRect; }

 private:
  friend class TColumnEx;
  friend class TCustomDBGridEx;
  ui::TAlignment FAlignment = ui::taLeftJustify;
  bool FBlankCell = false;
  ui::TColor FBackground = ui::clWindow;
  bool FSuppressActiveCellColor = false;
  TCheckBoxState FCheckboxState = cbUnchecked;
  int FCol = -1;
  ui::TFont* FFont = nullptr;
  int FImageIndex = -1;
  bool FReadOnly = false;
  int FRow = -1;
  TGridDrawState FState;
  String FText;
  bool FTextEditing = true;
  TRect FCellRect;
};

using TColCellParamsEventEx =
    std::function<void(ui::TObject* Sender, bool EditMode, TColCellParamsEx& Params)>;
using TColumnExUpdateDataEvent =
    std::function<void(ui::TObject* Sender, String& Text, rtl::Variant& Value, bool& UseText, bool& Handled)>;
using TColumnExNotInListEvent =
    std::function<void(ui::TObject* Sender, const String& NewText, bool& RecheckInList)>;
using TCheckDrawRequiredStateEventEx =
    std::function<void(ui::TObject* Sender, const String& Text, bool& DrawState)>;
using TDBGridExGroupGetKeyValue =
    std::function<void(TCustomDBGridEx* Sender, TColumnEx* Column, rtl::Variant& KeyValue)>;
using TDBGridExGroupGetKeyValueAsText =
    std::function<void(TCustomDBGridEx* Sender, TGroupDataTreeNodeEx* Node, const rtl::Variant& KeyValue,
                       String& KeyValueAsText)>;

struct TColumnExInRowPanelPlacement {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int DataCellLeft = 0;
  int DataCellWidth = 0;
};

class TColumnEx : public ui::TCollectionItem, public IDropDownBoxOwnerEx {
  JQ_UI_CLASSINFO
  friend class TColumnTitleEx;
  friend class TDBGridColumnsEx;
  friend class TCustomDBGridEx;

 public:
  explicit TColumnEx(ui::TCollection* Collection);
  ~TColumnEx() override;

  TCustomDBGridEx* Grid() const;
  TDBGridColumnsEx* Columns() const;
  TColumnExValues AssignedValues() const;
  // "Column_<index>_<FieldName>".
  String Name() const;

  // --- assignable look properties
  ui::TAlignment Alignment() const;
  void SetAlignment(ui::TAlignment Value) { WriteAlignment(Value); }
  bool AlwaysShowEditButton() const;
  void SetAlwaysShowEditButton(bool Value);
  bool AutoDropDown() const;
  void SetAutoDropDown(bool Value);
  ui::TBiDiMode BiDiMode() const;
  void SetBiDiMode(ui::TBiDiMode Value);
  bool Checkboxes() const;
  void SetCheckboxes(bool Value);
  ui::TColor Color() const;
  void SetColor(ui::TColor Value);
  bool DblClickNextVal() const;
  void SetDblClickNextVal(bool Value);
  bool DropDownShowTitles() const;
  void SetDropDownShowTitles(bool Value);
  bool DropDownSizing() const;
  void SetDropDownSizing(bool Value);
  bool EndEllipsis() const;
  void SetEndEllipsis(bool Value);
  ui::TFont* Font() const;
  void SetFont(const ui::TFont* Value);
  bool HighlightRequired() const;
  void SetHighlightRequired(bool Value);
  ui::TImeMode ImeMode() const;
  void SetImeMode(ui::TImeMode Value) { WriteImeMode(Value); }
  String ImeName() const;
  void SetImeName(const String& Value) { WriteImeName(Value); }
  ui::TTextLayout Layout() const;
  void SetLayout(ui::TTextLayout Value);
  String LookupDisplayFields() const;
  void SetLookupDisplayFields(const String& Value) { WriteLookupDisplayFields(Value); }
  bool ReadOnly() const;
  void SetReadOnly(bool Value) { WriteReadOnly(Value); }
  bool TextEditing() const;
  void SetTextEditing(bool Value);
  bool ToolTips() const;
  void SetToolTips(bool Value);
  int Width() const;
  void SetWidth(int Value) { WriteWidth(Value); }
  bool WordWrap() const;
  void SetWordWrap(bool Value) { WriteWordWrap(Value); }

  ui::TAlignment DefaultAlignment() const;
  ui::TColor DefaultColor() const;
  ui::TFont* DefaultFont() const;
  ui::TImeMode DefaultImeMode() const;
  String DefaultImeName() const;
  bool DefaultReadOnly() const;
  int DefaultWidth() const;
  bool DefaultWordWrap() const;
  bool DefaultTextEditing() const;
  bool DefaultCheckboxes() const;
  String DefaultLookupDisplayFields() const;

  // --- plain properties
  bool AutoFitColWidth() const;
  void SetAutoFitColWidth(bool Value) { WriteAutoFitColWidth(Value); }
  TColumnButtonStyleEx ButtonStyle() const;
  void SetButtonStyle(TColumnButtonStyleEx Value);
  const String& DisplayFormat() const;
  void SetDisplayFormat(const String& Value);
  unsigned DropDownRows() const;
  // A stored count beyond what a screen shows opens a screenful.
  static constexpr unsigned kMaxDropDownRows = 1000;
  void SetDropDownRows(unsigned Value);
  TColumnDropDownBoxEx* DropDownBox() const;
  void SetDropDownBox(const TColumnDropDownBoxEx* Value);
  TSpecRowEx* DropDownSpecRow() const;
  void SetDropDownSpecRow(const TSpecRowEx* Value);
  int DropDownWidth() const;
  void SetDropDownWidth(int Value);
  TEditButtonsEx* EditButtons() const;
  void SetEditButtons(const TEditButtonsEx* Value);
  const String& EditMask() const;
  void SetEditMask(const String& Value);
  const String& FieldName() const;
  void SetFieldName(const String& Value);
  TColumnFooterEx* Footer() const;
  void SetFooter(const TColumnFooterEx* Value);
  TColumnFootersEx* Footers() const;
  void SetFooters(const TColumnFootersEx* Value);
  bool HideDuplicates() const;
  void SetHideDuplicates(bool Value) { WriteHideDuplicates(Value); }
  // The row lines its hidden repeated values have erased in the paint under
  // way, one flag per screen row for the line above it.
  std::vector<bool>& ErasedRowLines();
  ui::TImageList* ImageList() const;
  void SetImageList(ui::TImageList* Value);
  double Increment() const;
  // A step that is no number (from a damaged layout) is passed over.
  void SetIncrement(double Value);
  bool IncrementStored() const;
  // Made on first read.
  ui::TStrings* KeyList() const;
  void SetKeyList(const ui::TStrings* Value);
  bool HasKeyItems() const;
  int MaxWidth() const;
  void SetMaxWidth(int Value);
  int MinWidth() const;
  void SetMinWidth(int Value);
  TMRUListEx* MRUList() const;
  void SetMRUList(const TMRUListEx* Value);
  int NotInKeyListIndex() const;
  void SetNotInKeyListIndex(int Value);
  ui::TStrings* PickList() const;
  void SetPickList(const ui::TStrings* Value);
  bool HasPickItems() const;
  ui::TPopupMenu* PopupMenu() const;
  void SetPopupMenu(ui::TPopupMenu* Value);
  bool ShowImageAndText() const;
  void SetShowImageAndText(bool Value);
  int Tag() const;
  void SetTag(int Value);
  TColumnTitleEx* Title() const;
  void SetTitle(const TColumnTitleEx* Value);
  bool Visible() const;
  void SetVisible(bool Value);
  // Row panels: the first line and the number of lines of the column.
  int InRowLinePos() const;
  void SetInRowLinePos(int Value);
  int InRowLineHeight() const;
  void SetInRowLineHeight(int Value);
  // The cell inside a row panel's master cell, laid out by the collection.
  const TColumnExInRowPanelPlacement& RowPlacement() const;
  int InRowTabIndex() const;
  void SetInRowTabIndex(int Value);
  int InitWidth() const;
  void SetInitWidth(int Value);
  bool NotInWidthRange() const;
  void SetNotInWidthRange(bool Value);
  // A default column is made from a field and never stored.
  bool Stored() const;

  db::TField* Field() const;
  void SetField(db::TField* Value) { WriteField(Value); }
  // The width plus the grid's extra first-column width for the first visible column.
  int FullWidth() const;
  // The footer shown in footer row Index.
  TColumnFooterEx* UsedFooter(int Index) const;

  void Assign(const ui::TPersistent* Source) override;
  String DisplayName() const override;
  void SetIndex(int Value) override;

  // --- cell values of the current record
  TColumnExType GetColumnType() const;
  String DisplayText() const;
  String EditText() const;
  void InplaceEditText();
  String InplaceEditMask() const;
  TCheckBoxState CheckboxState() const;
  void SetCheckboxState(TCheckBoxState Value);
  int GetImageIndex() const;
  bool CanModify(bool TryEdit);
  void UpdateDataValue(String Text, rtl::Variant Value, bool UseText);
  void StepCellValue(double Step);
  // False for an image column without key items: its images follow the
  // field's number and there is no list to step through, so keys, clicks
  // and spin buttons leave the record alone (not even in edit state).
  bool CanStepCellValue() const { return GetColumnType() != ctKeyImageList || HasKeyItems(); }
  bool CanEditAcceptKey(char16_t Key) const;
  String GetAcceptableEditText(const String& Input) const;
  // Whether GetAcceptableEditText would leave out nothing but blanks and
  // digit grouping: anything more ("12.5" kept as 125 in a whole-number
  // field) changes what the text says, and such text is refused whole.
  bool AcceptsEditText(const String& Input) const;
  void FillColCellParams(TColCellParamsEx& Params) const;
  bool CellTextEditing();
  // The grid's height of row Row.
  int GetCellHeight(int Row) const;
  // Whether a row of that height holds more than one line of the column's text.
  bool CurLineWordWrap(int RowHeight) const;
  // The row height the current record's cell needs when the grid fits its
  // rows to their content; the grid's standard height otherwise.
  int CalcRowHeight() const;
  bool IsTabStop() const;
  int EditButtonsWidth() const;
  db::TDataSet* LookupListDataSet() const;
  // Opens the drop-down of the grid's cell editor when it shows this column.
  void DropDown();

  // --- the drop-down box's owner
  void NotifyGridOfComponent(ui::TComponent* Component) override;
  // The lookup drop-down grid, made on first read.
  TCustomDBGridEx* DataList() override;
  // Whether the drop-down list was made (DataList makes it at the first read).
  bool HasDataList() const;
  TPopupDataGridEx* PopupDataList();
  std::uint32_t DropDownGridOptions() override;
  void SetDropDownGridOptions(std::uint32_t Options) override;
  // The drop-down grid's own events, read and written through the column.
  TCheckTitleExBtnEvent OnDropDownBoxCheckButton();
  void SetOnDropDownBoxCheckButton(TCheckTitleExBtnEvent Value);
  TDrawColumnExCellEvent OnDropDownBoxDrawColumnCell();
  void SetOnDropDownBoxDrawColumnCell(TDrawColumnExCellEvent Value);
  TGetCellExParamsEvent OnDropDownBoxGetCellParams();
  void SetOnDropDownBoxGetCellParams(TGetCellExParamsEvent Value);
  ui::TNotifyEvent OnDropDownBoxSortMarkingChanged();
  void SetOnDropDownBoxSortMarkingChanged(ui::TNotifyEvent Value);
  TTitleExClickEvent OnDropDownBoxTitleBtnClick();
  void SetOnDropDownBoxTitleBtnClick(TTitleExClickEvent Value);
  bool UseRightToLeftReading() const;
  bool UseRightToLeftScrollBar() const;
  unsigned DrawTextBiDiModeFlagsReadingOnly() const;

  // --- stored tests
  bool IsAlignmentStored() const;
  bool IsColorStored() const;
  bool IsFontStored() const;
  bool IsImeModeStored() const;
  bool IsImeNameStored() const;
  bool IsReadOnlyStored() const;
  bool IsWidthStored() const;
  bool IsAlwaysShowEditButtonStored() const;
  bool IsAutoDropDownStored() const;
  bool IsDblClickNextValStored() const;
  bool IsDropDownShowTitlesStored() const;
  bool IsDropDownSizingStored() const;
  bool IsEndEllipsisStored() const;
  bool IsHighlightRequiredStored() const;
  bool IsLayoutStored() const;
  bool IsLookupDisplayFieldsStored() const;
  bool IsTextEditingStored() const;
  bool IsToolTipsStored() const;
  bool IsWordWrapStored() const;
  bool IsCheckboxesStored() const;
  bool IsBiDiModeStored() const;
  bool IsInRowLinePosStored() const;
  bool IsInRowLineHeightStored() const;

  // --- events
  TColCellParamsEventEx OnGetCellParams;
  void SetOnGetCellParams(TColCellParamsEventEx Value);
  TColumnExUpdateDataEvent OnUpdateData;
  TColumnExNotInListEvent OnNotInList;
  TButtonClickEventEx OnEditButtonClick;
  TButtonDownEventEx OnEditButtonDown;
  TCheckDrawRequiredStateEventEx OnCheckDrawRequiredState;
  TDBGridExAdvDrawDataCellEvent OnAdvDrawDataCell;
  TDBGridExHintShowPauseEvent OnHintShowPause;
  TDBGridExDataHintShowEvent OnDataHintShow;
  TDBGridExFillSTFilterListValuesEvent OnFillSTFilterListValues;
  TDBGridExGroupGetKeyValue OnGroupGetKeyValue;
  TDBGridExGroupGetKeyValueAsText OnGroupGetKeyValueAsText;

  // --- own virtual operations, in slot order
  virtual TEditButtonsEx* CreateEditButtons();
  virtual TColumnFooterEx* CreateFooter();
  virtual TColumnFootersEx* CreateFooters();
  virtual TColumnTitleEx* CreateTitle();
  virtual bool DefaultColumn() const;
  virtual void WriteAlignment(ui::TAlignment Value);
  virtual void WriteAutoFitColWidth(bool Value);
  virtual void WriteField(db::TField* Value);
  virtual void WriteHideDuplicates(bool Value);
  virtual void WriteHighlightRequired(bool Value);
  virtual void WriteImeMode(ui::TImeMode Value);
  virtual void WriteImeName(const String& Value);
  virtual void WriteLookupDisplayFields(const String& Value);
  virtual void WriteReadOnly(bool Value);
  virtual void WriteWidth(int Value);
  virtual void WriteWordWrap(bool Value);
  virtual void SpecRowChanged(ui::TObject* Sender);
  virtual bool UseRightToLeftAlignment() const;
  virtual void GetColCellParams(bool EditMode, TColCellParamsEx& Params);
  // Fits this column alone to its title and data.
  virtual void OptimizeWidth();
  virtual void RestoreDefaults();

  // Collection-item change notification (the collection repaints or re-lays out).
  void NotifyChanged(bool AllItems = false) { Changed(AllItems); }
  // Drops the cached field (the grid's layout or the link's activity changed).
  void ClearCachedField();
  // The footers re-bind their sum items to the field.
  void EnsureSumValues();

  // --- filter row
  TSTColumnFilterEx* STFilter() const;
  void SetSTFilter(const TSTColumnFilterEx* Value);
  virtual TSTColumnFilterEx* CreateSTFilter();
  // The distinct values of the column's field, kept until dropped.
  std::shared_ptr<IMemTableDataFieldValueListEx> FieldValueList() const;
  void SetFieldValueList(std::shared_ptr<IMemTableDataFieldValueListEx> Value);
  std::shared_ptr<IMemTableDataFieldValueListEx> GetCurrentFieldValueList();

 protected:
  void MarkStoredFlag(bool Value);

 private:
  // Written only by the collection's layout of the row panel.
  TColumnExInRowPanelPlacement& WritableRowPlacement();
  friend class TColumnFooterEx;
  friend class TDBGridColumnsEx;
  void Assigned(TColumnExValue V);
  // A value equal to its default is kept only once the property is assigned.
  template <class T>
  void WriteDefaultAware(TColumnExValue Bit, T& Own, const T& Value, const T& Default, bool Force = false);
  void FontChanged();
  // Copies Source into the own font without marking it assigned.
  void RefreshFont(ui::TFont* Own, const ui::TFont* Source) const;
  bool DefaultColumnOfActiveLink() const;
  // Remakes the parts the create hooks made once a derived class stands behind the column.
  void SettleHookParts() const;
  int MeasureDefaultWidth(db::TField* F) const;
  void RepaintGrid() const;
  TCustomDBGridEx* LoadingGrid() const;
  bool CanModifyChecks();
  db::TField* StandingField(db::TField* F) const;
  // At design time DataList shows the lookup field's list as it would drop down.
  void BindDataListAtDesignTime(db::TField* F);

  friend struct TColumnExPrivate;
  // The column's state (grid/core/columns/column_ex_private.h), which only the files
  // of its members and of the classes working with its insides include.
  std::unique_ptr<TColumnExPrivate> FPrivate;
};

// The column class a data grid publishes.
class TDBGridColumnEx : public TColumnEx {
  JQ_UI_CLASSINFO
 public:
  using TColumnEx::TColumnEx;

 private:
  // Published accessors of sub-objects, which the registry reads through a const object.
  ui::TFont* PublishedFont() const { return Font(); }
  TColumnTitleEx* PublishedTitle() const { return Title(); }
  TSTColumnFilterEx* PublishedSTFilter() const { return STFilter(); }
  TColumnDropDownBoxEx* PublishedDropDownBox() const { return DropDownBox(); }
  ui::TStrings* PublishedKeyList() const { return KeyList(); }
  ui::TStrings* PublishedPickList() const { return PickList(); }
  TCheckTitleExBtnEvent PublishedOnDropDownBoxCheckButton() const;
  TDrawColumnExCellEvent PublishedOnDropDownBoxDrawColumnCell() const;
  TGetCellExParamsEvent PublishedOnDropDownBoxGetCellParams() const;
  ui::TNotifyEvent PublishedOnDropDownBoxSortMarkingChanged() const;
  TTitleExClickEvent PublishedOnDropDownBoxTitleBtnClick() const;
};

}  // namespace grid

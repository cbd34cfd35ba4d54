// The cell editor's model: edit style, loading from the grid, the buttons
// beside the text, the formatting rectangle and painting.
#include "grid/core/editing/db_grid_inplace_edit.h"

#include <algorithm>

#include <cmath>

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/lookup/popup_data_grid_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/editor_support/button_faces.h"
#include "grid/editor_support/tool_routines.h"
#include "grid/editors/calculator_ex.h"
#include "platform/classes/typinfo.h"
#include "platform/ui/paint/themes.h"

namespace grid {

using namespace ui;

const TClassInfo& TDBGridInplaceEdit::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TDBGridInplaceEdit>("TDBGridInplaceEdit", &TInplaceEdit::StaticClassInfo()).Build();
  return info;
}

TDBGridInplaceEdit::TDBGridInplaceEdit(TComponent* AOwner)
    : TInplaceEdit(AOwner), FCanvas(std::make_unique<TCanvas>()) {
  FLookupSource = new db::TDataSource(this);
  FButtonsWidth = DefaultButtonWidth();
}

TDBGridInplaceEdit::~TDBGridInplaceEdit() {
  FDestroying = true;
  // The list outlives the editor: it must not keep the editor's source or handlers.
  if (FDataList) {
    FDataList->SetVisible(false);
    FDataList->SetListSource(nullptr);
    FDataList->OnMouseCloseUp = nullptr;
    FDataList->OnColumnMoved = nullptr;
    FDataList->RemoveFreeNotification(this);
  }
  FCanvas.reset();
}

TCustomDBGridEx* TDBGridInplaceEdit::DBGrid() const { return dynamic_cast<TCustomDBGridEx*>(FGrid); }

TColumnEx* TDBGridInplaceEdit::Column() const {
  TCustomDBGridEx* grid = DBGrid();
  if (!grid || !grid->Columns()) return nullptr;
  const int i = grid->SelectedIndex();
  if (i < 0 || i >= grid->Columns()->Count()) return nullptr;
  return grid->Columns()->ColumnAt(i);
}

bool TDBGridInplaceEdit::FlatGrid() const { return FGrid && FGrid->Flat(); }

int TDBGridInplaceEdit::DefaultButtonWidth() const {
  return FlatGrid() ? FlatButtonWidth : EditorSystemMetrics().VScrollWidth;
}

bool TDBGridInplaceEdit::RightToLeftColumn() const {
  TColumnEx* column = Column();
  return column && column->UseRightToLeftAlignment();
}

int TDBGridInplaceEdit::TreeAreaWidth() const {
  TCustomDBGridEx* grid = DBGrid();
  TColumnEx* column = Column();
  if (!grid || !column || grid->VisibleColumns().empty() || grid->VisibleColumns().front() != column)
    return 0;
  return grid->GetCellTreeElmentsAreaWidth();
}

void TDBGridInplaceEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TInplaceEdit::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent == nullptr) return;
  if (AComponent == FDataList) {
    FDataList = nullptr;
    if (FActiveList == AComponent) {
      FActiveList = nullptr;
      FListVisible = false;
      FDroppedDown = false;
    }
    if (!FDestroying && !ComponentState().Contains(csDestroying)) SetEditStyle(esSimple);
    return;
  }
  // The editor's own lists go with it, but one freed before it is neither
  // shown nor closed again.
  const bool own = AComponent == FPickList || AComponent == FPopupMonthCalendar ||
                   static_cast<TComponent*>(FPopupCalculator) == AComponent;
  if (!own) return;
  if (FActiveList == AComponent) {
    FActiveList = nullptr;
    FListVisible = false;
    FDroppedDown = false;
  }
  if (AComponent == FPickList) FPickList = nullptr;
  if (AComponent == FPopupMonthCalendar) FPopupMonthCalendar = nullptr;
  if (static_cast<TComponent*>(FPopupCalculator) == AComponent) FPopupCalculator = nullptr;
}

// --- edit style ---------------------------------------------------------------------

TEditStyle TDBGridInplaceEdit::ColumnEditStyle(TColumnEx* AColumn) const {
  if (!AColumn) return esSimple;
  TCustomDBGridEx* grid = DBGrid();
  db::TField* f = AColumn->Field();
  switch (AColumn->ButtonStyle()) {
    case cbsAuto: {
      if (f && f->FieldKind() == db::fkLookup) {
        std::vector<db::TField*> keys;
        if (!f->KeyFields().empty()) f->DataSet()->GetFieldList(keys, f->KeyFields());
        const bool keysModifiable = !keys.empty() && AllFieldsCanModify(keys);
        const bool designTime = grid && TCustomDBGridExPrivate::Designing(grid);
        const bool readOnlyAssigned = AColumn->AssignedValues().Contains(cvReadOnly) && AColumn->ReadOnly();
        const bool gridWritable =
            grid && !grid->ReadOnly() && grid->DataLink()->Active() && !grid->DataLink()->ReadOnly();
        if ((keysModifiable || designTime) && !readOnlyAssigned && gridWritable) return esDataList;
        return esSimple;
      }
      if (AColumn->HasPickItems() && !AColumn->ReadOnly()) return esPickList;
      if (f &&
          (f->DataType() == db::ftDate || f->DataType() == db::ftDateTime ||
           f->DataType() == db::ftTimeStamp) &&
          !AColumn->ReadOnly())
        return esDateCalendar;
      return esSimple;
    }
    case cbsEllipsis:
      return esEllipsis;
    case cbsNone:
      return esSimple;
    case cbsUpDown:
      return esUpDown;
    case cbsDropDown:
      return esDropDown;
    case cbsAltUpDown:
      return esAltUpDown;
    case cbsAltDropDown:
      if (f && (f->DataType() == db::ftDate || f->DataType() == db::ftDateTime ||
                f->DataType() == db::ftTimeStamp))
        return esAltCalendar;
      return esAltDropDown;
  }
  return esSimple;
}

void TDBGridInplaceEdit::SetEditStyle(TEditStyle Value) {
  FEditStyle = Value;
  TColumnEx* column = Column();
  ui::TWinControl* const openList = FListVisible ? FActiveList : nullptr;
  FActiveList = nullptr;
  switch (Value) {
    case esPickList:
      if (!FPickList) {
        FPickList = new TPopupListboxEx(this);
        FPickList->SetVisible(false);
        FPickList->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
          ListMouseUp(Button, X, Y);
        };
        FPickList->OnGetImageIndex = [](TObject*, int, int&) {};
        FPickList->SetItemHeight(std::max(1, FPickList->GetTextHeight()));
        FPickList->SetCtl3D(true);
      }
      FPickList->SetImageList(column ? column->ImageList() : nullptr);
      FActiveList = FPickList;
      break;
    case esDataList:
      // Like the other popups the list stays unparented: it is the column's,
      // and a child would be freed with the editor.
      FDataList = column ? column->PopupDataList() : nullptr;
      if (FDataList) {
        FDataList->SetVisible(false);
        FDataList->SetCtl3D(true);
        FDataList->SetParentCtl3D(false);
        FDataList->OnMouseCloseUp = [this](TObject*, bool Accept) { CloseUp(Accept); };
        FDataList->FreeNotification(this);
        FActiveList = FDataList;
      }
      break;
    case esDateCalendar:
    case esAltCalendar:
      if (!FPopupMonthCalendar) {
        FPopupMonthCalendar = new TPopupMonthCalendarEx(this);
        FPopupMonthCalendar->SetVisible(false);
      }
      FActiveList = FPopupMonthCalendar;
      break;
    case esDropDown:
    case esAltDropDown:
      if (IsNumericDropDown()) FActiveList = PopupCalculator();
      break;
    default:
      break;
  }
  // A style that changes under an open list (its pick items emptied, the
  // columns cleared by a handler) takes the list away unchosen: a close-up
  // later would read a list the new style has no use for, or none at all.
  if (FListVisible && FActiveList != openList) HideListUnchosen(openList);
  SetReadOnly(column && column->ReadOnly());
  Invalidate();
}

void TDBGridInplaceEdit::HideListUnchosen(ui::TWinControl* List) {
  FListVisible = false;
  FDroppedDown = false;
  if (!FEditButtonControlList.empty()) FEditButtonControlList[0].EditButtonControl->SetAlwaysDown(false);
  FLookupSource->SetDataSet(nullptr);
  if (!List) return;
  if (auto* data = dynamic_cast<TPopupDataGridEx*>(List)) {
    data->SetAutoFitColWidths(false);
    data->SetListSource(nullptr);
  }
  List->SetVisible(false);
}

bool TDBGridInplaceEdit::IsNumericDropDown() const {
  if (FEditStyle != esDropDown && FEditStyle != esAltDropDown) return false;
  TColumnEx* column = Column();
  db::TField* f = column ? column->Field() : nullptr;
  return f && f->IsNumeric();
}

TWinControl* TDBGridInplaceEdit::PopupCalculator() {
  if (!FPopupCalculator) {
    auto* calc = new TPopupCalculatorEx(this);
    calc->SetVisible(false);
    if (HandleAllocated()) calc->HandleNeeded();
    FPopupCalculator = calc;
  }
  return FPopupCalculator;
}

void TDBGridInplaceEdit::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  // A wrapping editor is a multi-line window: its window is made anew.
  SetMultiLine(Value);
  TCustomMaskEdit::SetWordWrap(Value);
}

// --- loading ------------------------------------------------------------------------

void TDBGridInplaceEdit::LoadFromGrid() {
  TCustomDBGridEx* grid = DBGrid();
  TColumnEx* column = Column();
  if (!grid || !column) {
    TInplaceEdit::LoadFromGrid();
    return;
  }
  FButtonsWidth = FlatGrid() ? FlatButtonWidth + 1 : EditorSystemMetrics().VScrollWidth;
  SetEditStyle(ColumnEditStyle(column));
  Font()->Assign(column->Font());

  // The field's text handlers and the column's and grid's params handlers
  // may free the grid, and this editor with it: the load ends there.
  const TLifeMark alive = LifeMark();
  TColCellParamsEx& params = *grid->CellParams();
  column->FillColCellParams(params);
  if (!*alive) return;
  params.SetBackground(column->Color());
  params.SetFont(Font());
  params.SetState(TGridDrawState{gdFocused});
  column->InplaceEditText();
  if (!*alive) return;
  params.SetText(grid->EditText());
  const bool notModifiable = !column->CanModify(false);
  if (!*alive) return;
  params.SetReadOnly(notModifiable);
  TColor background = params.Background();
  grid->GetCellParams(column, params.Font(), background, params.State());
  if (!*alive) return;
  params.SetBackground(background);
  if (!grid->IsLoading()) column->GetColCellParams(true, params);
  if (!*alive) return;

  SetColor(params.Background());
  FImageIndex = params.ImageIndex();
  if (params.ReadOnly() != notModifiable) {
    FReadOnlyStored = true;
    SetReadOnly(params.ReadOnly());
  } else {
    FReadOnlyStored = false;
  }
  // A panel row is as high as all its lines: only the column's own line
  // count says whether its text wraps.
  if (grid->RowPanelActive())
    SetWordWrap(column->WordWrap() && column->InRowLineHeight() > 1);
  else
    SetWordWrap(column->WordWrap() && column->CurLineWordWrap(grid->RowHeights(grid->Row())));

  SetText(String());
  SetEditMask(column->InplaceEditMask());
  SetText(params.Text());
  SetMaxLength(TCustomDBGridExPrivate::EditorMaxLength(grid));
  // An 8-bit text field holds its size in bytes of the system page.
  db::TField* field = column->Field();
  SetMaxLengthInBytes(dynamic_cast<db::TStringField*>(field) && !dynamic_cast<db::TWideStringField*>(field));
  FMRUList = column->MRUList();
}

// --- text margins and buttons ---------------------------------------------------------

void TDBGridInplaceEdit::ApplyTextMargins() {
  UpdateEditButtons();
  ActivateEditButtons();
  TRect r;
  CalcEditRect(r);
  // A one-line edit window has no formatting rectangle: its margins keep
  // the text off the buttons, the image and the tree area instead.
  if (MultiLine())
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  else
    SetMargins(std::max(0, r.Left), std::max(0, Width() - r.Right));
  Perform(EM_SCROLLCARET);
  if (static_cast<int>(std::nearbyint(1.5 * FButtonsWidth)) < Height())
    FButtonHeight = FButtonsWidth;
  else
    FButtonHeight = Height();
}

void TDBGridInplaceEdit::CalcEditRect(TRect& Rect) {
  Rect = FlatGrid() ? ui::Rect(2, 1, Width() - 2, Height() - 1) : ui::Rect(2, 2, Width() - 2, Height());
  TCanvas measure;
  measure.SetFont(Font());
  const int textHeight = measure.TextHeight(u"Wg");
  if (Rect.Height() < textHeight && Rect.Bottom + 1 <= Height()) Rect.Bottom += 1;
  const bool rtl = RightToLeftColumn();
  if (rtl)
    Rect.Left += FButtonsWidth;
  else
    Rect.Right -= FButtonsWidth;
  TColumnEx* column = Column();
  if (column && column->ImageList() && column->ShowImageAndText()) {
    const int room = column->ImageList()->Width() + 5;
    if (rtl)
      Rect.Right -= room;
    else
      Rect.Left += room;
  }
  if (const int tree = TreeAreaWidth(); tree > 0) {
    if (rtl)
      Rect.Right -= tree + 1;
    else
      Rect.Left += tree + 1;
  }
}

TEditButtonControlEx* TDBGridInplaceEdit::CreateEditButtonControl() { return NewEditorButtonControl(this); }

void TDBGridInplaceEdit::UpdateEditButtons() {
  TColumnEx* column = Column();
  TEditButtonsEx* extra = column ? column->EditButtons() : nullptr;
  const int n = 1 + (extra ? extra->Count() : 0);
  while (static_cast<int>(FEditButtonControlList.size()) > n) {
    FEditButtonControlList.back().EditButtonControl->SetVisible(false);
    FEditButtonControlList.back().ButtonLine->SetVisible(false);
    FEditButtonControlList.pop_back();
  }
  while (static_cast<int>(FEditButtonControlList.size()) < n) {
    TEditButtonControlLineRec rec;
    rec.EditButtonControl = CreateEditButtonControl();
    rec.ButtonLine = new TShape(this);
    rec.ButtonLine->SetParent(this);
    FEditButtonControlList.push_back(rec);
  }
  const bool flat = FlatGrid();
  const bool lines = flat && !ThemesActive();
  const int clientHeight = ClientHeight();
  std::vector<int> widths(n, 0);
  int commonHeight = clientHeight;
  for (int i = 0; i < n; ++i) {
    TEditButtonControlEx* c = FEditButtonControlList[i].EditButtonControl;
    bool visible;
    if (i == 0) {
      visible = FEditStyle != esSimple;
      switch (FEditStyle) {
        case esEllipsis:
          c->SetStyle(ebsEllipsisEx);
          break;
        case esUpDown:
          c->SetStyle(ebsUpDownEx);
          break;
        case esAltUpDown:
          c->SetStyle(ebsAltUpDownEx);
          break;
        case esAltDropDown:
        case esAltCalendar:
          c->SetStyle(ebsAltDropDownEx);
          break;
        default:
          c->SetStyle(ebsDropDownEx);
          break;
      }
      c->SetGlyph(nullptr);
      c->SetHint(String());
      c->SetVisible(visible);
      widths[i] = visible ? DefaultButtonWidth() : 0;
    } else {
      TEditButtonEx* b = extra->Items(i - 1);
      visible = b->Visible();
      c->SetVisible(visible);
      c->SetEnabled(b->Enabled());
      c->SetStyle(b->Style());
      c->SetGlyph(b->Glyph());
      c->SetNumGlyphs(b->NumGlyphs());
      c->SetHint(b->Hint());
      // A stored width beyond a screen is cut to the widest cell a grid
      // paints, so the placement below cannot overflow.
      widths[i] = visible ? std::min(b->Width() > 0 ? b->Width() : DefaultButtonWidth(),
                                     TCustomDBGridEx::kMaxColExtent)
                          : 0;
    }
    c->SetFlat(flat);
    if (visible) {
      int h = clientHeight;
      if (static_cast<int>(std::nearbyint(1.5 * widths[i])) < clientHeight)
        h = ButtonHeightFromWidth(widths[i], flat);
      commonHeight = std::min(commonHeight, h);
    }
    TShape* line = FEditButtonControlList[i].ButtonLine;
    line->SetVisible(lines && visible);
    c->OnDown = [this, c](TObject*, bool TopButton, bool& AutoRepeat, bool& Handled) {
      HandleEditButtonDown(c, TopButton, Handled, AutoRepeat);
    };
    c->OnClick = [this, c](TObject*) { HandleEditButtonClick(c); };
    c->OnMouseMove = [this, c](TObject*, TShiftState Shift, int X, int Y) {
      HandleEditButtonMouseMove(c, Shift, X, Y);
    };
    c->OnMouseUp = [this, c](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
      HandleEditButtonMouseUp(c, Button, X, Y);
    };
    c->SetTag(0);
  }
  const bool rtl = RightToLeftColumn();
  int edge = rtl ? 0 : Width();
  int used = 0;
  for (int i = n - 1; i >= 0; --i) {
    TEditButtonControlEx* c = FEditButtonControlList[i].EditButtonControl;
    TShape* line = FEditButtonControlList[i].ButtonLine;
    const int w = widths[i];
    const int lw = line->Visible() ? 1 : 0;
    if (rtl) {
      line->SetBounds(edge, 0, lw, commonHeight);
      c->SetBounds(edge + lw, 0, w, commonHeight);
      edge += w + lw;
    } else {
      line->SetBounds(edge - lw, 0, lw, commonHeight);
      c->SetBounds(edge - lw - w, 0, w, commonHeight);
      edge -= w + lw;
    }
    used += w + lw;
  }
  FButtonsWidth = used;
}

void TDBGridInplaceEdit::ActivateEditButtons() {
  for (const TEditButtonControlLineRec& rec : FEditButtonControlList) {
    rec.EditButtonControl->SetEnabled(true);
    rec.EditButtonControl->SetActive(true);
    rec.ButtonLine->Pen()->SetColor(clBtnFace);
  }
}

TEditButtonEx* TDBGridInplaceEdit::EditButtonByShortCut(TShortCut ShortCut) const {
  TColumnEx* column = Column();
  if (!column || ShortCut == 0) return nullptr;
  for (int i = 0; i < column->EditButtons()->Count(); ++i)
    if (column->EditButtons()->Items(i)->ShortCut() == ShortCut) return column->EditButtons()->Items(i);
  return nullptr;
}

// --- button presses -------------------------------------------------------------------

void TDBGridInplaceEdit::EditButtonPressed(bool LowerHalf) {
  if (FEditStyle == esUpDown || FEditStyle == esAltUpDown) {
    StepValue(LowerHalf);
    return;
  }
  if (!FDroppedDown) {
    DropDown();
    FNoClickCloseUp = true;
  }
}

void TDBGridInplaceEdit::HandleEditButtonClick(TEditButtonControlEx* Control) {
  TCustomDBGridEx* grid = DBGrid();
  TColumnEx* column = Column();
  const bool styleButton =
      !FEditButtonControlList.empty() && FEditButtonControlList[0].EditButtonControl == Control;
  bool handled = false;
  auto alive = LifeMark();
  if (styleButton && (FEditStyle == esEllipsis || FEditStyle == esDropDown || FEditStyle == esAltDropDown) &&
      grid)
    grid->EditButtonClick();
  if (!*alive) return;
  // The grid's handler may have closed and reopened the dataset or cleared
  // the columns: the column is asked for again.
  if (Column() != column) return;
  if (styleButton) {
    if (column) Fire(column, column->OnEditButtonClick, column, handled);
  } else if (column) {
    for (std::size_t i = 1; i < FEditButtonControlList.size(); ++i)
      if (FEditButtonControlList[i].EditButtonControl == Control) {
        if (static_cast<int>(i) - 1 < column->EditButtons()->Count())
          column->EditButtons()->Items(static_cast<int>(i) - 1)->Click(Control, handled);
        break;
      }
  }
  if (!*alive) return;
  if (!handled && styleButton && !FNoClickCloseUp) {
    // A close-up may run handlers that free the editor.
    CloseUp(false);
    if (!*alive) return;
  }
  FNoClickCloseUp = false;
}

void TDBGridInplaceEdit::HandleEditButtonDown(TEditButtonControlEx* Control, bool TopButton, bool& Handled,
                                              bool& AutoRepeat) {
  auto alive = LifeMark();
  if (CanFocus() && !Focused()) SetFocus();
  if (!*alive) return;
  TColumnEx* column = Column();
  const bool styleButton =
      !FEditButtonControlList.empty() && FEditButtonControlList[0].EditButtonControl == Control;
  if (styleButton) {
    if (column) Fire(column, column->OnEditButtonDown, column, TopButton, AutoRepeat, Handled);
    if (!*alive || Column() != column) return;
    if (!Handled) EditButtonPressed(!TopButton);
    return;
  }
  if (!column) return;
  for (std::size_t i = 1; i < FEditButtonControlList.size(); ++i) {
    if (FEditButtonControlList[i].EditButtonControl != Control) continue;
    const int index = static_cast<int>(i) - 1;
    if (index >= column->EditButtons()->Count()) return;
    TEditButtonEx* b = column->EditButtons()->Items(index);
    Fire(b, b->OnDown, b, TopButton, AutoRepeat, Handled);
    // The handler may have freed the editor, the column or the button.
    if (!*alive || Column() != column || index >= column->EditButtons()->Count() ||
        column->EditButtons()->Items(index) != b)
      return;
    if (!Handled && b->DropdownMenu()) {
      TPopupMenu* menu = b->DropdownMenu();
      TPoint p = Control->ClientToScreen(Point(0, Control->Height()));
      if (menu->Alignment() == paRight) p.X += Control->Width();
      menu->SetPopupComponent(this);
      menu->Popup(p.X, p.Y);
      // The press ended in the menu: the button must not wait for its release.
      Control->Perform(WM_LBUTTONUP, 0, 0);
    }
    return;
  }
}

void TDBGridInplaceEdit::HandleEditButtonMouseUp(TEditButtonControlEx* Control, TMouseButton, int X, int Y) {
  if (!Control->ClientRect().Contains(Point(X, Y))) FNoClickCloseUp = false;
}

void TDBGridInplaceEdit::StepValue(bool Down) {
  TCustomDBGridEx* grid = DBGrid();
  TColumnEx* column = Column();
  if (!grid || !column || !column->CanStepCellValue() || !column->CanModify(true)) return;
  if (Text() != column->EditText()) {
    // Writing the typed text runs the field's handlers, which may free the
    // grid or the column: the step is left then.
    const TLifeMark gridAlive = grid->LifeMark();
    const TLifeMark columnAlive = column->LifeMark();
    column->UpdateDataValue(Text(), rtl::Variant(Text()), true);
    if (!*gridAlive || !*columnAlive) return;
    grid->UpdateData();
    if (!*gridAlive || !*columnAlive) return;
  }
  double step = column->Increment();
  if (column->GetColumnType() != ctCommon) step = -step;
  if (Down) step = -step;
  column->StepCellValue(step);
}

void TDBGridInplaceEdit::UpdateImageIndex() {
  TColumnEx* column = Column();
  if (!column || !column->ImageList()) return;
  int index = -1;
  if (!column->HasPickItems()) {
    db::TField* f = column->Field();
    if (f && IsNumericFieldType(f->DataType())) index = FieldAsIntegerDef(f, -1);
  } else {
    index = column->PickList()->IndexOf(Text());
  }
  if (index == -1) index = column->NotInKeyListIndex();
  if (index != FImageIndex) {
    FImageIndex = index;
    Invalidate();
  }
}

void TDBGridInplaceEdit::UserTextChanged() {
  FUserTextChanged = true;
  UpdateImageIndex();
}

void TDBGridInplaceEdit::Change() {
  auto alive = LifeMark();
  TInplaceEdit::Change();
  if (!*alive) return;
  UserTextChanged();
  if (FPendingUserChar) {
    FPendingUserChar = false;
    AfterUserTextChange();
  }
}

String TDBGridInplaceEdit::TextWithoutSelection() const {
  String text = Text();
  const int start = std::clamp(SelStart(), 0, static_cast<int>(text.size()));
  const int length = std::clamp(SelLength(), 0, static_cast<int>(text.size()) - start);
  text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
  return text;
}

// --- painting ----------------------------------------------------------------------------

void TDBGridInplaceEdit::DrawRequiredMarker(TCanvas* ACanvas) {
  TCustomDBGridEx* grid = DBGrid();
  TColumnEx* column = Column();
  if (!grid || !column) return;
  bool draw = false;
  if (column->HighlightRequired() && grid->DataLink()->Active()) {
    db::TDataSet* ds = grid->DataLink()->DataSet();
    db::TField* f = column->Field();
    draw =
        ds && (ds->State() == db::dsEdit || ds->State() == db::dsInsert) && f && f->Required() && f->IsNull();
  }
  // Asked while the editor paints: a handler that frees the grid frees
  // this editor too, and the paint ends here.
  if (!Fire(this, column->OnCheckDrawRequiredState, this, Text(), draw) || !draw) return;
  TRect r;
  CalcEditRect(r);
  ACanvas->Pen()->SetColor(TColor(0x0000FF));
  DrawDottedLine(ACanvas, Point(r.Left + 2, ClientHeight() - 1), std::max(0, r.Right - 3 - (r.Left + 2)),
                 false, true);
}

void TDBGridInplaceEdit::PaintWindow(QWidget* Target, const TRect& Area, const std::function<void()>& Base) {
  TInplaceEdit::PaintWindow(Target, Area, Base);
  if (!FCanvas) return;
  PaintOnWidget(Target, FCanvas.get(), [&] {
    // The edit's own painting came first here (it fills the whole window);
    // the tree lines and the image go over the part left free for them.
    const int tree = TreeAreaWidth();
    const bool rtl = RightToLeftColumn();
    if (tree > 0) {
      TCustomDBGridEx* grid = DBGrid();
      if (rtl) FCanvas->SetMirroring(true, Width());
      FCanvas->Brush()->SetColor(Color());
      grid->DrawCellTreeElements(FCanvas.get(), Rect(0, 0, tree, Height()), false, false);
      if (rtl) FCanvas->SetMirroring(false, 0);
    }
    const TLifeMark alive = LifeMark();
    DrawRequiredMarker(FCanvas.get());
    if (!*alive) return;
    TColumnEx* column = Column();
    if (column && column->ImageList() && column->ShowImageAndText() && FImageIndex >= 0) {
      const int w = column->ImageList()->Width();
      const int lead = tree > 0 ? tree + 2 : 2;
      const int x = rtl ? Width() - lead - w : lead;
      DrawImageInRect(FCanvas.get(), Rect(x, 0, x + w, Height()), column->ImageList(), FImageIndex, false);
    }
  });
}

void TDBGridInplaceEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  auto alive = LifeMark();
  // The expand button in the tree area the editor leaves free toggles the
  // current node, as a press on it in the grid does.
  if (Button == mbLeft && !Shift.Contains(ssDouble)) {
    const int tree = TreeAreaWidth();
    const int x = RightToLeftColumn() ? Width() - 1 - X : X;
    if (tree > 0 && x >= tree - 18 && x < tree) {
      TCustomDBGridEx* grid = DBGrid();
      const TPoint at = grid->ScreenToClient(ClientToScreen(Point(X, Y)));
      grid->TreeElementMouseDown(at.X, at.Y, false);
      if (!*alive) return;
    }
  }
  TInplaceEdit::MouseDown(Button, Shift, X, Y);
  if (!*alive) return;
  TColumnEx* column = Column();
  if (Button == mbLeft && Shift.Contains(ssDouble) && column && column->DblClickNextVal())
    column->StepCellValue(Shift.Contains(ssShift) ? -1 : 1);
}

}  // namespace grid

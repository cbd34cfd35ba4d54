#include "grid/core/columns/column_ex.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include "platform/classes/scoped_change.h"
#include "grid/core/columns/column_def_values_ex.h"
#include "grid/core/columns/column_ex_private.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/columns_internal.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/filters/st_column_filter_ex.h"
#include "grid/core/lookup/popup_data_grid_ex.h"
#include "grid/core/columns/column_footer_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/core/mem_table_intf_ex.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/editor_support/data_link_ex.h"
#include "platform/classes/typinfo.h"

namespace grid {

using namespace ui;
using namespace columns_detail;

const TClassInfo& TColumnEx::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TColumnEx>("TColumnEx", &TCollectionItem::StaticClassInfo()).Unit("DBGridEx").Build();
  return info;
}

TColumnExPrivate::TColumnExPrivate() = default;
TColumnExPrivate::~TColumnExPrivate() = default;

TColumnEx::TColumnEx(TCollection* Collection)
    : TCollectionItem(nullptr), FPrivate(std::make_unique<TColumnExPrivate>()) {
  // The column joins its collection only once its own part is whole: the
  // collection's change notice reads the column (its title, its width).
  auto* columns = dynamic_cast<TDBGridColumnsEx*>(Collection);
  // Made through the collection's Add, the collection speaks once the
  // column is whole; made directly with it, the column speaks for it below.
  const bool direct = columns && columns->FMaking == 0;
  {
    TGridLayoutHold hold(columns ? columns->Grid() : nullptr);
    FPrivate->FFont = std::make_unique<TFont>();
    RefreshFont(FPrivate->FFont.get(), DefaultFont());
    FPrivate->FFont->OnChange = [this](TObject*) { FontChanged(); };
    FPrivate->FTitle.reset(CreateTitle());
    FPrivate->FFooter.reset(CreateFooter());
    FPrivate->FFooters.reset(CreateFooters());
    FPrivate->FEditButtons.reset(CreateEditButtons());
    FPrivate->FEditButtons->OnChanged = [this](TObject*) { Changed(false); };
    FPrivate->FDropDownSpecRow = std::make_unique<TSpecRowEx>(this);
    FPrivate->FDropDownSpecRow->OnChanged = [this](TObject* Sender) { SpecRowChanged(Sender); };
    FPrivate->FMRUList = std::make_unique<TMRUListEx>(this);
    FPrivate->FDropDownBox = std::make_unique<TColumnDropDownBoxEx>(this);
    FPrivate->FSTFilter.reset(CreateSTFilter());
    FPrivate->FImageChangeLink = std::make_unique<TChangeLink>();
    FPrivate->FImageChangeLink->OnChange = [this](TObject*) { RepaintGrid(); };
    FPrivate->FHookParts.Made(typeid(*this));
    if (!columns) {
      FPrivate->FInitWidth = Width();
      if (Collection) SetCollection(Collection);
      return;
    }
    ++columns->FMaking;
    ui::TScopeExit joined([columns] { --columns->FMaking; });
    SetCollection(Collection);
    FPrivate->FInitWidth = Width();
  }
  // After the hold: the grid lays the column out.
  if (direct) columns->Changed();
}

void TColumnEx::SettleHookParts() const {
  if (!FPrivate->FHookParts.Due(typeid(*this))) return;
  auto* self = const_cast<TColumnEx*>(this);
  TColumnExPrivate& p = *FPrivate;
  TLateHookParts::Remake(p.FTitle, [self] { return self->CreateTitle(); });
  TLateHookParts::Remake(p.FFooter, [self] { return self->CreateFooter(); });
  TLateHookParts::Remake(p.FFooters, [self] { return self->CreateFooters(); });
  if (TLateHookParts::Remake(p.FEditButtons, [self] { return self->CreateEditButtons(); }))
    p.FEditButtons->OnChanged = [self](TObject*) { self->Changed(false); };
  TLateHookParts::Remake(p.FSTFilter, [self] { return self->CreateSTFilter(); });
}

TColumnEx::~TColumnEx() {
  EndLife();
  FPrivate->FHookParts.Going();
  if (TCustomDBGridEx* grid = Grid()) {
    ++TCustomDBGridExPrivate::Of(grid)->FTakenAway;
    grid->FilterRow()->ColumnGoing(this);
    // Group levels that let go of this column rebuild the grid's layout while the
    // column is still in the collection, so it is struck from the grid's lists after that.
    grid->Grouping()->ColumnDestroying(this);
    std::erase(grid->SortMarkedColumns(), this);
    if (TDBGridExSelection* selection = grid->Selection()) selection->Columns()->ColumnGoing(this);
    std::erase(TCustomDBGridExPrivate::Of(grid)->FVisibleColumns, this);
    // An editor that took this column's recent-values list must not read it once it is freed.
    if (auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor()))
      editor->ForgetMRUList(FPrivate->FMRUList.get());
  }
  if (TDBGridColumnsEx* columns = Columns())
    if (columns->FUpDownBaseColumn == this) columns->FUpDownBaseColumn = nullptr;
  // An editor showing the drop-down grid lets go of it while the column is whole.
  FPrivate->FDataList.reset();
  // Leaves the collection while still whole, so that its change notice sees only whole columns.
  SetCollection(nullptr);
}

TDBGridColumnsEx* TColumnEx::Columns() const {
  // Every property a cell paint reads asks for the grid through here: the
  // exact type, which grid columns always have, is checked far more cheaply
  // than a cast that searches the class tree, and by the type record's
  // address alone: comparing type records by their names costs a string
  // compare per call. Where the address differs the cast still answers.
  ui::TCollection* c = Collection();
  if (c && &typeid(*c) == &typeid(TDBGridColumnsEx)) return static_cast<TDBGridColumnsEx*>(c);
  return dynamic_cast<TDBGridColumnsEx*>(c);
}

TCustomDBGridEx* TColumnEx::Grid() const {
  TDBGridColumnsEx* columns = Columns();
  return columns ? columns->Grid() : nullptr;
}

String TColumnEx::Name() const { return u"Column_" + rtl::IntToStr(Index()) + u"_" + FPrivate->FFieldName; }

String TColumnEx::DisplayName() const {
  if (!FPrivate->FFieldName.empty()) return FPrivate->FFieldName;
  return TCollectionItem::DisplayName();
}

TEditButtonsEx* TColumnEx::CreateEditButtons() {
  return new TEditButtonsEx(this, [](TCollection* C) { return new TVisibleEditButtonEx(C); });
}

TColumnFooterEx* TColumnEx::CreateFooter() { return TColumnFooterEx::CreateApart(this); }

TColumnFootersEx* TColumnEx::CreateFooters() { return new TColumnFootersEx(this); }

TColumnTitleEx* TColumnEx::CreateTitle() { return new TColumnTitleEx(this); }

TSTColumnFilterEx* TColumnEx::CreateSTFilter() { return new TSTColumnFilterEx(this); }

void TColumnEx::SetSTFilter(const TSTColumnFilterEx* Value) { STFilter()->Assign(Value); }

std::shared_ptr<IMemTableDataFieldValueListEx> TColumnEx::GetCurrentFieldValueList() {
  if (!FPrivate->FFieldValueList) {
    if (STFilter()->ListSource()) {
      FPrivate->FFieldValueList = STFilter()->GetFieldValueList();
    } else if (TCustomDBGridEx* grid = Grid()) {
      if (IMemTableEx* table = grid->MemTable())
        FPrivate->FFieldValueList = table->GetFieldValueList(FieldName());
    }
  }
  return FPrivate->FFieldValueList;
}

void TColumnEx::RepaintGrid() const {
  if (TCustomDBGridEx* grid = Grid()) grid->Invalidate();
}

TCustomDBGridEx* TColumnEx::LoadingGrid() const {
  TCustomDBGridEx* grid = Grid();
  return grid && grid->IsLoading() ? grid : nullptr;
}

bool TColumnEx::DefaultColumnOfActiveLink() const {
  TCustomDBGridEx* grid = Grid();
  return DefaultColumn() && grid && grid->DataLink()->Active() && Field();
}

void TColumnEx::RefreshFont(TFont* Own, const TFont* Source) const {
  if (!Source || Own->SameAs(*Source)) return;
  FPrivate->FCopyingFont = true;
  Own->Assign(Source);
  FPrivate->FCopyingFont = false;
}

void TColumnEx::FontChanged() {
  if (FPrivate->FCopyingFont) return;
  Assigned(cvFont);
  if (FPrivate->FTitle) FPrivate->FTitle->RefreshDefaultFont();
  Changed(false);
}

// --- field ---------------------------------------------------------------------

db::TField* TColumnEx::Field() const {
  TCustomDBGridEx* grid = Grid();
  if (!FPrivate->FField && !FPrivate->FFieldName.empty() && grid) {
    db::TDataSet* ds = grid->DataLink()->DataSet();
    if (ds && (ds->Active() || !ds->DefaultFields())) {
      db::TField* found = ds->FindField(FPrivate->FFieldName);
      if (found && found != FPrivate->FField) {
        FPrivate->FField = found;
        FPrivate->FFieldName = found->FieldName();
        const_cast<TColumnEx*>(this)->EnsureSumValues();
        const_cast<TColumnEx*>(this)->BindDataListAtDesignTime(found);
      }
    }
  }
  return FPrivate->FField;
}

void TColumnEx::WriteField(db::TField* Value) {
  if (Value == FPrivate->FField) return;
  // A default column's change lays the default columns out again from the
  // fields, which may free this one: that waits until the write is done.
  TGridLayoutLock lock(Grid());
  FPrivate->FField = Value;
  if (Value) FPrivate->FFieldName = Value->FieldName();
  if (DefaultColumn()) {
    if (!Value) FPrivate->FFieldName.clear();
    RestoreDefaults();
    FPrivate->FInitWidth = Width();
  }
  BindDataListAtDesignTime(Value);
  EnsureSumValues();
  Changed(false);
}

// --- the drop-down data grid ---------------------------------------------------------------

TPopupDataGridEx* TColumnEx::PopupDataList() {
  if (!FPrivate->FDataList) {
    FPrivate->FDataList = std::make_unique<TPopupDataGridEx>(nullptr);
    FPrivate->FDataList->SetName(u"DataList");
  }
  return FPrivate->FDataList.get();
}

TCustomDBGridEx* TColumnEx::DataList() { return PopupDataList(); }

bool TColumnEx::HasDataList() const { return FPrivate->FDataList != nullptr; }

void TColumnEx::BindDataListAtDesignTime(db::TField* F) {
  TCustomDBGridEx* grid = Grid();
  if (!F || !grid || !TCustomDBGridExPrivate::Designing(grid) || F->FieldKind() != db::fkLookup) return;
  if (!FPrivate->FDTListSource) FPrivate->FDTListSource = std::make_unique<db::TDataSource>(nullptr);
  FPrivate->FDTListSource->SetDataSet(F->LookupDataSet());
  TPopupDataGridEx* list = PopupDataList();
  list->SetListSource(FPrivate->FDTListSource.get());
  list->SetKeyField(F->LookupKeyFields());
  list->SetListField(LookupDisplayFields());
}

std::uint32_t TColumnEx::DropDownGridOptions() {
  return static_cast<std::uint32_t>(PopupDataList()->Options().Bits());
}

void TColumnEx::SetDropDownGridOptions(std::uint32_t Options) {
  PopupDataList()->SetOptions(TDBLookupGridExOptions::FromBits(Options));
}

TCheckTitleExBtnEvent TColumnEx::OnDropDownBoxCheckButton() { return DataList()->OnCheckButton; }
void TColumnEx::SetOnDropDownBoxCheckButton(TCheckTitleExBtnEvent Value) {
  DataList()->OnCheckButton = std::move(Value);
}
TDrawColumnExCellEvent TColumnEx::OnDropDownBoxDrawColumnCell() { return DataList()->OnDrawColumnCell; }
void TColumnEx::SetOnDropDownBoxDrawColumnCell(TDrawColumnExCellEvent Value) {
  DataList()->OnDrawColumnCell = std::move(Value);
}
TGetCellExParamsEvent TColumnEx::OnDropDownBoxGetCellParams() { return DataList()->OnGetCellParams; }
void TColumnEx::SetOnDropDownBoxGetCellParams(TGetCellExParamsEvent Value) {
  DataList()->OnGetCellParams = std::move(Value);
}
TNotifyEvent TColumnEx::OnDropDownBoxSortMarkingChanged() { return DataList()->OnSortMarkingChanged; }
void TColumnEx::SetOnDropDownBoxSortMarkingChanged(TNotifyEvent Value) {
  DataList()->OnSortMarkingChanged = std::move(Value);
}
TTitleExClickEvent TColumnEx::OnDropDownBoxTitleBtnClick() { return DataList()->OnTitleBtnClick; }
void TColumnEx::SetOnDropDownBoxTitleBtnClick(TTitleExClickEvent Value) {
  DataList()->OnTitleBtnClick = std::move(Value);
}

void TColumnEx::SetFieldName(const String& Value) {
  db::TField* found = nullptr;
  TCustomDBGridEx* grid = Grid();
  TGridLayoutLock lock(grid);
  if (grid && !Value.empty() && !grid->IsLoading())
    if (db::TDataSet* ds = grid->DataLink()->DataSet()) found = ds->FindField(Value);
  FPrivate->FFieldName = Value;
  WriteField(found);
  FPrivate->FInitWidth = Width();
  Changed(false);
}

void TColumnEx::EnsureSumValues() {
  if (FPrivate->FFooter) FPrivate->FFooter->EnsureSumValue();
  if (FPrivate->FFooters)
    for (int i = 0; i < FPrivate->FFooters->Count(); ++i) FPrivate->FFooters->FooterAt(i)->EnsureSumValue();
}

void TColumnEx::SetIndex(int Value) {
  TCustomDBGridEx* grid = Grid();
  if (grid && DefaultColumn() && grid->DataLink()->Active() && Field() && Value >= 0) {
    if (db::TField* target = grid->DataLink()->FieldForColumn(Value)) Field()->SetIndex(target->Index());
  }
  TCollectionItem::SetIndex(Value);
}

// --- defaults --------------------------------------------------------------------

TAlignment TColumnEx::DefaultAlignment() const {
  db::TField* f = Field();
  return f ? static_cast<TAlignment>(f->Alignment()) : taLeftJustify;
}

TColor TColumnEx::DefaultColor() const {
  TCustomDBGridEx* grid = Grid();
  return grid ? grid->Color() : clWindow;
}

TFont* TColumnEx::DefaultFont() const {
  TCustomDBGridEx* grid = Grid();
  return grid ? grid->Font() : FPrivate->FFont.get();
}

TImeMode TColumnEx::DefaultImeMode() const {
  TCustomDBGridEx* grid = Grid();
  return grid ? grid->ImeMode() : FPrivate->FImeMode;
}

String TColumnEx::DefaultImeName() const {
  TCustomDBGridEx* grid = Grid();
  return grid ? grid->ImeName() : FPrivate->FImeName;
}

bool TColumnEx::DefaultReadOnly() const {
  TCustomDBGridEx* grid = Grid();
  db::TField* f = Field();
  return (grid && grid->ReadOnly()) || (f && f->ReadOnly());
}

int TColumnEx::MeasureDefaultWidth(db::TField* F) const {
  TCustomDBGridEx* grid = Grid();
  TCanvas* canvas = grid->Canvas();
  // Font() first takes the grid's font when the column has none of its own:
  // measured with the old copy, a font change would reach the widths only in
  // some later layout.
  FontScope scope(canvas, Font());
  const std::int64_t width = std::int64_t{canvas->TextWidth(u"0")} * F->DisplayWidth() + 4;
  return static_cast<int>(std::clamp<std::int64_t>(width, 0, TCustomDBGridEx::kMaxColExtent));
}

int TColumnEx::DefaultWidth() const {
  TCustomDBGridEx* grid = Grid();
  if (!grid) return 64;
  if (db::TField* f = Field()) return MeasureDefaultWidth(f);
  return grid->DefaultColWidth();
}

bool TColumnEx::DefaultWordWrap() const {
  db::TField* f = Field();
  if (!Grid() || !f) return false;
  switch (f->DataType()) {
    case db::ftString:
    case db::ftMemo:
    case db::ftFmtMemo:
    case db::ftWideString:
    case db::ftOraClob:
    case db::ftWideMemo:
      return true;
    default:
      return false;
  }
}

bool TColumnEx::DefaultTextEditing() const {
  TColumnExType t = GetColumnType();
  return t != ctKeyImageList && t != ctCheckboxes;
}

bool TColumnEx::DefaultCheckboxes() const {
  db::TField* f = Field();
  return f && f->DataType() == db::ftBoolean;
}

String TColumnEx::DefaultLookupDisplayFields() const {
  db::TField* f = Field();
  return f ? f->LookupResultField() : String();
}

// The grid's column default values, or nil without a grid.
static TColumnDefValuesEx* DefValuesOf(const TColumnEx* C) {
  TCustomDBGridEx* grid = C->Grid();
  return grid ? grid->ColumnDefValues() : nullptr;
}

// --- getters ---------------------------------------------------------------------

#define JQ_ASSIGNED_OR(Bit, Own, Default) return FPrivate->FAssignedValues.Contains(Bit) ? (Own) : (Default)

TAlignment TColumnEx::Alignment() const {
  JQ_ASSIGNED_OR(cvAlignment, FPrivate->FAlignment, DefaultAlignment());
}
TColor TColumnEx::Color() const { JQ_ASSIGNED_OR(cvColor, FPrivate->FColor, DefaultColor()); }
TImeMode TColumnEx::ImeMode() const { JQ_ASSIGNED_OR(cvImeMode, FPrivate->FImeMode, DefaultImeMode()); }
String TColumnEx::ImeName() const { JQ_ASSIGNED_OR(cvImeName, FPrivate->FImeName, DefaultImeName()); }
bool TColumnEx::ReadOnly() const { JQ_ASSIGNED_OR(cvReadOnly, FPrivate->FReadonly, DefaultReadOnly()); }
int TColumnEx::Width() const { JQ_ASSIGNED_OR(cvWidth, FPrivate->FWidth, DefaultWidth()); }
bool TColumnEx::WordWrap() const { JQ_ASSIGNED_OR(cvWordWrap, FPrivate->FWordWrap, DefaultWordWrap()); }
bool TColumnEx::TextEditing() const {
  JQ_ASSIGNED_OR(cvTextEditing, FPrivate->FTextEditing, DefaultTextEditing());
}
bool TColumnEx::Checkboxes() const {
  JQ_ASSIGNED_OR(cvCheckboxes, FPrivate->FCheckboxes, DefaultCheckboxes());
}
String TColumnEx::LookupDisplayFields() const {
  JQ_ASSIGNED_OR(cvLookupDisplayFields, FPrivate->FLookupDisplayFields, DefaultLookupDisplayFields());
}
TBiDiMode TColumnEx::BiDiMode() const {
  TCustomDBGridEx* grid = Grid();
  JQ_ASSIGNED_OR(cvBiDiMode, FPrivate->FBiDiMode, grid ? grid->BiDiMode() : FPrivate->FBiDiMode);
}

#define JQ_DEF_VALUE(Name, Bit, Own, DefaultValue)           \
  bool TColumnEx::Name() const {                             \
    if (FPrivate->FAssignedValues.Contains(Bit)) return Own; \
    TColumnDefValuesEx* def = DefValuesOf(this);             \
    return def ? def->Name() : DefaultValue;                 \
  }
JQ_DEF_VALUE(AlwaysShowEditButton, cvAlwaysShowEditButton, FPrivate->FAlwaysShowEditButton, false)
JQ_DEF_VALUE(AutoDropDown, cvAutoDropDown, FPrivate->FAutoDropDown, false)
JQ_DEF_VALUE(DblClickNextVal, cvDblClickNextVal, FPrivate->FDblClickNextVal, false)
JQ_DEF_VALUE(DropDownShowTitles, cvDropDownShowTitles, FPrivate->FDropDownShowTitles, false)
JQ_DEF_VALUE(DropDownSizing, cvDropDownSizing, FPrivate->FDropDownSizing, false)
JQ_DEF_VALUE(EndEllipsis, cvEndEllipsis, FPrivate->FEndEllipsis, false)
JQ_DEF_VALUE(HighlightRequired, cvHighlightRequired, FPrivate->FHighlightRequired, false)
JQ_DEF_VALUE(ToolTips, cvToolTips, FPrivate->FToolTips, false)
#undef JQ_DEF_VALUE

TTextLayout TColumnEx::Layout() const {
  if (FPrivate->FAssignedValues.Contains(cvLayout)) return FPrivate->FLayout;
  TColumnDefValuesEx* def = DefValuesOf(this);
  return def ? def->Layout() : tlTop;
}

TFont* TColumnEx::Font() const {
  if (!FPrivate->FAssignedValues.Contains(cvFont)) RefreshFont(FPrivate->FFont.get(), DefaultFont());
  return FPrivate->FFont.get();
}

// --- setters ---------------------------------------------------------------------

// Family 1: nothing when assigned and equal; else store, mark and notify.
#define JQ_PLAIN_SETTER(Setter, Type, Bit, Own)                          \
  void TColumnEx::Setter(Type Value) {                                   \
    if (FPrivate->FAssignedValues.Contains(Bit) && Value == Own) return; \
    Own = Value;                                                         \
    Assigned(Bit);                                                       \
    Changed(false);                                                      \
  }
JQ_PLAIN_SETTER(SetColor, TColor, cvColor, FPrivate->FColor)
JQ_PLAIN_SETTER(SetCheckboxes, bool, cvCheckboxes, FPrivate->FCheckboxes)
JQ_PLAIN_SETTER(SetAlwaysShowEditButton, bool, cvAlwaysShowEditButton, FPrivate->FAlwaysShowEditButton)
JQ_PLAIN_SETTER(SetEndEllipsis, bool, cvEndEllipsis, FPrivate->FEndEllipsis)
JQ_PLAIN_SETTER(SetLayout, TTextLayout, cvLayout, FPrivate->FLayout)
JQ_PLAIN_SETTER(WriteHighlightRequired, bool, cvHighlightRequired, FPrivate->FHighlightRequired)
JQ_PLAIN_SETTER(SetBiDiMode, TBiDiMode, cvBiDiMode, FPrivate->FBiDiMode)
#undef JQ_PLAIN_SETTER

void TColumnEx::SetHighlightRequired(bool Value) { WriteHighlightRequired(Value); }

void TColumnEx::WriteAlignment(TAlignment Value) {
  if (DefaultColumnOfActiveLink()) {
    Field()->SetAlignment(static_cast<db::TField::TAlignment>(Value));
    Changed(false);
    return;
  }
  if (FPrivate->FAssignedValues.Contains(cvAlignment) && Value == FPrivate->FAlignment) return;
  FPrivate->FAlignment = Value;
  Assigned(cvAlignment);
  Changed(false);
}

void TColumnEx::WriteReadOnly(bool Value) {
  if (DefaultColumnOfActiveLink()) {
    Field()->SetReadOnly(Value);
    Changed(false);
    return;
  }
  if (FPrivate->FAssignedValues.Contains(cvReadOnly) && Value == FPrivate->FReadonly) return;
  FPrivate->FReadonly = Value;
  Assigned(cvReadOnly);
  Changed(false);
}

// Family 2: store and mark when not assigned or different; no notification.
#define JQ_QUIET_SETTER(Setter, Bit, Own)                           \
  void TColumnEx::Setter(bool Value) {                              \
    if (!FPrivate->FAssignedValues.Contains(Bit) || Value != Own) { \
      Own = Value;                                                  \
      Assigned(Bit);                                                \
    }                                                               \
  }
JQ_QUIET_SETTER(SetToolTips, cvToolTips, FPrivate->FToolTips)
JQ_QUIET_SETTER(SetAutoDropDown, cvAutoDropDown, FPrivate->FAutoDropDown)
JQ_QUIET_SETTER(SetDblClickNextVal, cvDblClickNextVal, FPrivate->FDblClickNextVal)
JQ_QUIET_SETTER(SetDropDownSizing, cvDropDownSizing, FPrivate->FDropDownSizing)
JQ_QUIET_SETTER(SetDropDownShowTitles, cvDropDownShowTitles, FPrivate->FDropDownShowTitles)
#undef JQ_QUIET_SETTER

// Family 3: marked only when already assigned or different from the default;
// always notifies.
void TColumnEx::WriteImeMode(TImeMode Value) {
  WriteDefaultAware(cvImeMode, FPrivate->FImeMode, Value, DefaultImeMode());
}

void TColumnEx::WriteImeName(const String& Value) {
  WriteDefaultAware(cvImeName, FPrivate->FImeName, Value, DefaultImeName());
}

void TColumnEx::WriteWordWrap(bool Value) {
  WriteDefaultAware(cvWordWrap, FPrivate->FWordWrap, Value, DefaultWordWrap(), LoadingGrid() != nullptr);
}

void TColumnEx::SetTextEditing(bool Value) {
  WriteDefaultAware(cvTextEditing, FPrivate->FTextEditing, Value, DefaultTextEditing(),
                    LoadingGrid() != nullptr);
}

void TColumnEx::WriteLookupDisplayFields(const String& Value) {
  WriteDefaultAware(cvLookupDisplayFields, FPrivate->FLookupDisplayFields, Value,
                    DefaultLookupDisplayFields());
  PopupDataList()->SetListField(Value);
}

void TColumnEx::SetFont(const TFont* Value) {
  FPrivate->FFont->Assign(Value);
  Assigned(cvFont);
  Changed(false);
}

void TColumnEx::WriteWidth(int Value) {
  if (Value > TCustomDBGridEx::kMaxColExtent) return;
  TCustomDBGridEx* grid = Grid();
  if (grid && DefaultColumn() && grid->HandleAllocated() && grid->UpdateFields())
    if (db::TField* f = Field()) {
      TCanvas* canvas = grid->Canvas();
      FontScope scope(canvas, Font());
      int digit = canvas->TextWidth(u"0");
      // A font without a measurable digit leaves the field's display width alone.
      if (digit > 0) f->SetDisplayWidth((Value + canvas->TextWidth(u"x") / 2 - 3) / digit);
    }
  if (grid && DefaultColumn() && grid->LayoutFromDataset() && !FPrivate->FAssignedValues.Contains(cvWidth))
    return;
  if ((FPrivate->FAssignedValues.Contains(cvWidth) || Value != DefaultWidth()) && Value != -1) {
    FPrivate->FWidth = Value;
    Assigned(cvWidth);
    if (FPrivate->FMaxWidth > 0 && FPrivate->FWidth > FPrivate->FMaxWidth)
      FPrivate->FWidth = FPrivate->FMaxWidth;
    if (FPrivate->FWidth < FPrivate->FMinWidth) FPrivate->FWidth = FPrivate->FMinWidth;
    // A limit read from a stored layout may lie beyond what the grid paints.
    FPrivate->FWidth = std::clamp(FPrivate->FWidth, 0, TCustomDBGridEx::kMaxColExtent);
  }
  // In a row panel one column's width moves the cells beside it.
  Changed(grid && grid->RowPanelActive());
}

void TColumnEx::SetMaxWidth(int Value) {
  FPrivate->FMaxWidth = Value;
  if (Value > 0 && Width() > Value) SetWidth(Value);
}

void TColumnEx::SetMinWidth(int Value) {
  FPrivate->FMinWidth = Value;
  if (Value > 0 && Width() < Value) SetWidth(std::min(Value, TCustomDBGridEx::kMaxColExtent));
}

void TColumnEx::WriteAutoFitColWidth(bool Value) {
  if (Value == FPrivate->FAutoFitColWidth) return;
  FPrivate->FAutoFitColWidth = Value;
  TCustomDBGridEx* grid = Grid();
  if (grid && grid->AutoFitColWidths() && !grid->IsLoading() && !grid->ComponentState().Contains(csDesigning))
    SetWidth(FPrivate->FInitWidth);
  Changed(false);
}

void TColumnEx::SetVisible(bool Value) {
  if (Value == FPrivate->FVisible) return;
  FPrivate->FVisible = Value;
  Changed(true);
}

#define JQ_NOTIFY_SETTER(Setter, Type, Own) \
  void TColumnEx::Setter(Type Value) {      \
    if (Value == Own) return;               \
    Own = Value;                            \
    Changed(false);                         \
  }
JQ_NOTIFY_SETTER(SetButtonStyle, TColumnButtonStyleEx, FPrivate->FButtonStyle)
JQ_NOTIFY_SETTER(WriteHideDuplicates, bool, FPrivate->FHideDuplicates)
JQ_NOTIFY_SETTER(SetShowImageAndText, bool, FPrivate->FShowImageAndText)
JQ_NOTIFY_SETTER(SetDisplayFormat, const String&, FPrivate->FDisplayFormat)
JQ_NOTIFY_SETTER(SetEditMask, const String&, FPrivate->FEditMask)
#undef JQ_NOTIFY_SETTER

void TColumnEx::SetDropDownWidth(int Value) {
  // -1 is the list as wide as its columns, below it the editor's width as
  // at 0; beyond a screen the widest cell a grid paints.
  if (Value < -1) Value = 0;
  Value = std::min(Value, TCustomDBGridEx::kMaxColExtent);
  if (Value == FPrivate->FDropDownWidth) return;
  FPrivate->FDropDownWidth = Value;
  Changed(false);
}

TStrings* TColumnEx::KeyList() const {
  if (!FPrivate->FKeyList) {
    FPrivate->FKeyList = std::make_unique<TStringList>();
    FPrivate->FKeyList->SetCaseSensitive(true);
  }
  return FPrivate->FKeyList.get();
}

TStrings* TColumnEx::PickList() const {
  if (!FPrivate->FPickList) FPrivate->FPickList = std::make_unique<TStringList>();
  return FPrivate->FPickList.get();
}

void TColumnEx::SetKeyList(const TStrings* Value) {
  if (!Value)
    FPrivate->FKeyList.reset();
  else
    KeyList()->Assign(Value);
  RepaintGrid();
}

void TColumnEx::SetPickList(const TStrings* Value) {
  if (!Value)
    FPrivate->FPickList.reset();
  else
    PickList()->Assign(Value);
}

void TColumnEx::SetNotInKeyListIndex(int Value) {
  FPrivate->FNotInKeyListIndex = Value;
  RepaintGrid();
}

void TColumnEx::SetImageList(TImageList* Value) {
  TCustomDBGridEx* grid = Grid();
  // The grid stays told of the old list's end: another column or the grid's
  // titles may still show it, and the grid's notice clears only its users.
  if (TImageList* old = FPrivate->FImageChangeLink->Sender())
    old->UnRegisterChanges(FPrivate->FImageChangeLink.get());
  FPrivate->FImageList = Value;
  if (FPrivate->FImageList) FPrivate->FImageList->RegisterChanges(FPrivate->FImageChangeLink.get());
  if (FPrivate->FImageList && grid) FPrivate->FImageList->FreeNotification(grid);
  RepaintGrid();
}

void TColumnEx::SetOnGetCellParams(TColCellParamsEventEx Value) {
  OnGetCellParams = std::move(Value);
  RepaintGrid();
}

void TColumnEx::SetPopupMenu(TPopupMenu* Value) {
  FPrivate->FPopupMenu = Value;
  if (Value)
    if (TCustomDBGridEx* grid = Grid()) Value->FreeNotification(grid);
}

void TColumnEx::SetTitle(const TColumnTitleEx* Value) { Title()->Assign(Value); }

void TColumnEx::SetFooter(const TColumnFooterEx* Value) { Footer()->Assign(Value); }

void TColumnEx::SetFooters(const TColumnFootersEx* Value) { Footers()->Assign(Value); }

void TColumnEx::SpecRowChanged(TObject*) {
  Changed(false);
  PopupDataList()->SetSpecRow(FPrivate->FDropDownSpecRow.get());
}

int TColumnEx::FullWidth() const {
  int width = Width();
  TCustomDBGridEx* grid = Grid();
  if (grid && !grid->VisibleColumns().empty() && grid->VisibleColumns().front() == this)
    width += grid->ExtraFirstColumnWidth();
  return width;
}

TColumnFooterEx* TColumnEx::UsedFooter(int Index) const {
  if (Index >= 0 && Footers()->Count() > Index) return Footers()->FooterAt(Index);
  return Footer();
}

// --- restoring and copying --------------------------------------------------------

void TColumnEx::RestoreDefaults() {
  bool hadFont = FPrivate->FAssignedValues.Contains(cvFont);
  Title()->RestoreDefaults();
  FPrivate->FAssignedValues = TColumnExValues();
  RefreshFont(FPrivate->FFont.get(), DefaultFont());
  FPrivate->FPickList.reset();
  FPrivate->FKeyList.reset();
  FPrivate->FButtonStyle = cbsAuto;
  Changed(hadFont);
}

void TColumnEx::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TColumnEx*>(Source);
  if (!src) {
    TCollectionItem::Assign(Source);
    return;
  }
  TCollection* collection = Collection();
  ui::TUpdateLock lock(collection);
  RestoreDefaults();
  SetFieldName(src->FieldName());
  TColumnExValues v = src->FPrivate->FAssignedValues;
  if (v.Contains(cvColor)) SetColor(src->Color());
  if (v.Contains(cvWidth)) SetWidth(src->Width());
  if (v.Contains(cvFont)) SetFont(src->Font());
  if (v.Contains(cvImeMode)) SetImeMode(src->ImeMode());
  if (v.Contains(cvImeName)) SetImeName(src->ImeName());
  if (v.Contains(cvAlignment)) SetAlignment(src->Alignment());
  if (v.Contains(cvReadOnly)) SetReadOnly(src->ReadOnly());
  if (v.Contains(cvWordWrap)) SetWordWrap(src->WordWrap());
  if (v.Contains(cvLookupDisplayFields)) SetLookupDisplayFields(src->LookupDisplayFields());
  if (v.Contains(cvCheckboxes)) SetCheckboxes(src->Checkboxes());
  SetTitle(src->Title());
  SetSTFilter(src->STFilter());
  SetDropDownRows(src->DropDownRows());
  SetButtonStyle(src->ButtonStyle());
  SetPickList(src->FPrivate->FPickList.get());
  SetPopupMenu(src->PopupMenu());
  FPrivate->FInitWidth = src->FPrivate->FInitWidth;
  SetAutoFitColWidth(src->AutoFitColWidth());
  SetEndEllipsis(src->EndEllipsis());
  SetDropDownWidth(src->DropDownWidth());
  SetAutoDropDown(src->AutoDropDown());
  SetAlwaysShowEditButton(src->AlwaysShowEditButton());
  SetFooter(src->Footer());
  SetKeyList(src->FPrivate->FKeyList.get());
  SetIncrement(src->Increment());
  SetToolTips(src->ToolTips());
  SetFooters(src->Footers());
  SetTag(src->Tag());
  SetVisible(src->Visible());
  SetImageList(src->ImageList());
  SetNotInKeyListIndex(src->NotInKeyListIndex());
  SetMinWidth(src->MinWidth());
  SetMaxWidth(src->MaxWidth());
  SetDblClickNextVal(src->DblClickNextVal());
  SetDropDownSizing(src->DropDownSizing());
  SetDropDownShowTitles(src->DropDownShowTitles());
  OnGetCellParams = src->OnGetCellParams;
  OnNotInList = src->OnNotInList;
  OnUpdateData = src->OnUpdateData;
  OnEditButtonClick = src->OnEditButtonClick;
  OnEditButtonDown = src->OnEditButtonDown;
  SetEditButtons(src->EditButtons());
  SetDropDownBox(src->DropDownBox());
  SetMRUList(src->MRUList());
  // The special row is a published setting like the rest: a copy (and a
  // column read back from a saved layout) keeps it.
  SetDropDownSpecRow(src->DropDownSpecRow());
  if (!src->DropDownSpecRow()->ColorAssigned()) FPrivate->FDropDownSpecRow->RestoreDefaultColor();
  SetDisplayFormat(src->DisplayFormat());
  SetEditMask(src->EditMask());
  SetShowImageAndText(src->ShowImageAndText());
  SetHideDuplicates(src->HideDuplicates());
  SetLayout(src->Layout());
}

// --- stored tests -------------------------------------------------------------------

#define JQ_STORED_TEST(Test, Bit, Getter, Default) \
  bool TColumnEx::Test() const { return FPrivate->FAssignedValues.Contains(Bit) && Getter() != Default(); }
JQ_STORED_TEST(IsAlignmentStored, cvAlignment, Alignment, DefaultAlignment)
JQ_STORED_TEST(IsColorStored, cvColor, Color, DefaultColor)
JQ_STORED_TEST(IsImeModeStored, cvImeMode, ImeMode, DefaultImeMode)
JQ_STORED_TEST(IsImeNameStored, cvImeName, ImeName, DefaultImeName)
JQ_STORED_TEST(IsReadOnlyStored, cvReadOnly, ReadOnly, DefaultReadOnly)
JQ_STORED_TEST(IsWidthStored, cvWidth, Width, DefaultWidth)
JQ_STORED_TEST(IsLookupDisplayFieldsStored, cvLookupDisplayFields, LookupDisplayFields,
               DefaultLookupDisplayFields)
JQ_STORED_TEST(IsTextEditingStored, cvTextEditing, TextEditing, DefaultTextEditing)
JQ_STORED_TEST(IsWordWrapStored, cvWordWrap, WordWrap, DefaultWordWrap)
#undef JQ_STORED_TEST

// Properties whose default comes from the grid's column default values.
#define JQ_DEF_STORED_TEST(Test, Bit, Getter, Own, DefaultValue) \
  bool TColumnEx::Test() const {                                 \
    if (!FPrivate->FAssignedValues.Contains(Bit)) return false;  \
    TColumnDefValuesEx* def = DefValuesOf(this);                 \
    return Own != (def ? def->Getter() : DefaultValue);          \
  }
JQ_DEF_STORED_TEST(IsAlwaysShowEditButtonStored, cvAlwaysShowEditButton, AlwaysShowEditButton,
                   FPrivate->FAlwaysShowEditButton, false)
JQ_DEF_STORED_TEST(IsAutoDropDownStored, cvAutoDropDown, AutoDropDown, FPrivate->FAutoDropDown, false)
JQ_DEF_STORED_TEST(IsDblClickNextValStored, cvDblClickNextVal, DblClickNextVal, FPrivate->FDblClickNextVal,
                   false)
JQ_DEF_STORED_TEST(IsDropDownShowTitlesStored, cvDropDownShowTitles, DropDownShowTitles,
                   FPrivate->FDropDownShowTitles, false)
JQ_DEF_STORED_TEST(IsDropDownSizingStored, cvDropDownSizing, DropDownSizing, FPrivate->FDropDownSizing, false)
JQ_DEF_STORED_TEST(IsEndEllipsisStored, cvEndEllipsis, EndEllipsis, FPrivate->FEndEllipsis, false)
JQ_DEF_STORED_TEST(IsHighlightRequiredStored, cvHighlightRequired, HighlightRequired,
                   FPrivate->FHighlightRequired, false)
JQ_DEF_STORED_TEST(IsLayoutStored, cvLayout, Layout, FPrivate->FLayout, tlTop)
JQ_DEF_STORED_TEST(IsToolTipsStored, cvToolTips, ToolTips, FPrivate->FToolTips, false)
#undef JQ_DEF_STORED_TEST

// --- published form ---------------------------------------------------------------

// A layout written asks each handler: a column whose list was never made has none.
template <class F>
static F ListHandler(const TDBGridColumnEx* Column, F (TColumnEx::*Get)()) {
  return Column->HasDataList() ? (const_cast<TDBGridColumnEx*>(Column)->*Get)() : F();
}
TCheckTitleExBtnEvent TDBGridColumnEx::PublishedOnDropDownBoxCheckButton() const {
  return ListHandler(this, &TColumnEx::OnDropDownBoxCheckButton);
}
TDrawColumnExCellEvent TDBGridColumnEx::PublishedOnDropDownBoxDrawColumnCell() const {
  return ListHandler(this, &TColumnEx::OnDropDownBoxDrawColumnCell);
}
TGetCellExParamsEvent TDBGridColumnEx::PublishedOnDropDownBoxGetCellParams() const {
  return ListHandler(this, &TColumnEx::OnDropDownBoxGetCellParams);
}
TNotifyEvent TDBGridColumnEx::PublishedOnDropDownBoxSortMarkingChanged() const {
  return ListHandler(this, &TColumnEx::OnDropDownBoxSortMarkingChanged);
}
TTitleExClickEvent TDBGridColumnEx::PublishedOnDropDownBoxTitleBtnClick() const {
  return ListHandler(this, &TColumnEx::OnDropDownBoxTitleBtnClick);
}

const TClassInfo& TDBGridColumnEx::StaticClassInfo() {
  using C = TColumnEx;
  using P = TDBGridColumnEx;
  static const TClassInfo info =
      TClassBuilder<P>("TDBGridColumnEx", &TColumnEx::StaticClassInfo())
          .Enum("Alignment", "TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}, &C::Alignment,
                &C::SetAlignment)
          .StoredWhen(&C::IsAlignmentStored)
          .Boolean("AlwaysShowEditButton", &C::AlwaysShowEditButton, &C::SetAlwaysShowEditButton)
          .StoredWhen(&C::IsAlwaysShowEditButtonStored)
          .Boolean("AutoDropDown", &C::AutoDropDown, &C::SetAutoDropDown)
          .StoredWhen(&C::IsAutoDropDownStored)
          .Boolean("AutoFitColWidth", &C::AutoFitColWidth, &C::SetAutoFitColWidth, 1)
          .Enum("BiDiMode", "TBiDiMode",
                {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"},
                &C::BiDiMode, &C::SetBiDiMode)
          .StoredWhen(&C::IsBiDiModeStored)
          .Enum("ButtonStyle", "TColumnButtonStyleEx",
                {"cbsAuto", "cbsEllipsis", "cbsNone", "cbsUpDown", "cbsDropDown", "cbsAltUpDown",
                 "cbsAltDropDown"},
                &C::ButtonStyle, &C::SetButtonStyle, cbsAuto)
          .Boolean("Checkboxes", &C::Checkboxes, &C::SetCheckboxes)
          .StoredWhen(&C::IsCheckboxesStored)
          .Integer("Color", &C::Color, &C::SetColor)
          .StoredWhen(&C::IsColorStored)
          .Boolean("DblClickNextVal", &C::DblClickNextVal, &C::SetDblClickNextVal)
          .StoredWhen(&C::IsDblClickNextValStored)
          .Str("DisplayFormat", &C::DisplayFormat, &C::SetDisplayFormat)
          .Object("DropDownBox", "TColumnDropDownBoxEx", &P::PublishedDropDownBox, &C::SetDropDownBox)
          .Integer("DropDownRows", &C::DropDownRows, &C::SetDropDownRows, 7)
          .Object("DropDownSpecRow", "TSpecRowEx", &C::DropDownSpecRow, &C::SetDropDownSpecRow)
          .Boolean("DropDownShowTitles", &C::DropDownShowTitles, &C::SetDropDownShowTitles)
          .StoredWhen(&C::IsDropDownShowTitlesStored)
          .Boolean("DropDownSizing", &C::DropDownSizing, &C::SetDropDownSizing)
          .StoredWhen(&C::IsDropDownSizingStored)
          .Integer("DropDownWidth", &C::DropDownWidth, &C::SetDropDownWidth, 0)
          .Object("EditButtons", "TEditButtonsEx", &C::EditButtons, &C::SetEditButtons)
          .Str("EditMask", &C::EditMask, &C::SetEditMask)
          .Boolean("EndEllipsis", &C::EndEllipsis, &C::SetEndEllipsis)
          .StoredWhen(&C::IsEndEllipsisStored)
          .Str("FieldName", &C::FieldName, &C::SetFieldName)
          .Object("Font", "TFont", &P::PublishedFont, &C::SetFont)
          .StoredWhen(&C::IsFontStored)
          .Object("Footer", "TColumnFooterEx", &C::Footer, &C::SetFooter)
          .Object("Footers", "TColumnFootersEx", &C::Footers, &C::SetFooters)
          .Boolean("HideDuplicates", &C::HideDuplicates, &C::SetHideDuplicates, 0)
          .Boolean("HighlightRequired", &C::HighlightRequired, &C::SetHighlightRequired)
          .StoredWhen(&C::IsHighlightRequiredStored)
          .Object("ImageList", "TCustomImageList", &C::ImageList, &C::SetImageList)
          .Enum("ImeMode", "TImeMode",
                {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha", "imHira", "imSKata",
                 "imKata", "imChinese", "imSHanguel", "imHanguel"},
                &C::ImeMode, &C::SetImeMode)
          .StoredWhen(&C::IsImeModeStored)
          .Str("ImeName", &C::ImeName, &C::SetImeName)
          .StoredWhen(&C::IsImeNameStored)
          .Float("Increment", &C::Increment, &C::SetIncrement)
          .StoredWhen(&C::IncrementStored)
          .Object("KeyList", "TStrings", &P::PublishedKeyList, &C::SetKeyList)
          .Enum("Layout", "TTextLayout", {"tlTop", "tlCenter", "tlBottom"}, &C::Layout, &C::SetLayout)
          .StoredWhen(&C::IsLayoutStored)
          .Str("LookupDisplayFields", &C::LookupDisplayFields, &C::SetLookupDisplayFields)
          .StoredWhen(&C::IsLookupDisplayFieldsStored)
          .Integer("MaxWidth", &C::MaxWidth, &C::SetMaxWidth, 0)
          .Integer("MinWidth", &C::MinWidth, &C::SetMinWidth, 0)
          .Object("MRUList", "TMRUListEx", &C::MRUList, &C::SetMRUList)
          .Integer("NotInKeyListIndex", &C::NotInKeyListIndex, &C::SetNotInKeyListIndex, -1)
          .Object("PickList", "TStrings", &P::PublishedPickList, &C::SetPickList)
          .Object("PopupMenu", "TPopupMenu", &C::PopupMenu, &C::SetPopupMenu)
          .Boolean("ReadOnly", &C::ReadOnly, &C::SetReadOnly)
          .StoredWhen(&C::IsReadOnlyStored)
          .Boolean("ShowImageAndText", &C::ShowImageAndText, &C::SetShowImageAndText, 0)
          .Integer("Tag", &C::Tag, &C::SetTag, 0)
          .Boolean("TextEditing", &C::TextEditing, &C::SetTextEditing)
          .StoredWhen(&C::IsTextEditingStored)
          .Object("STFilter", "TSTColumnFilterEx", &P::PublishedSTFilter, &C::SetSTFilter)
          .Object("Title", "TColumnTitleEx", &P::PublishedTitle, &C::SetTitle)
          .Boolean("ToolTips", &C::ToolTips, &C::SetToolTips)
          .StoredWhen(&C::IsToolTipsStored)
          .Boolean("Visible", &C::Visible, &C::SetVisible, 1)
          .Integer("Width", &C::Width, &C::SetWidth)
          .StoredWhen(&C::IsWidthStored)
          .Boolean("WordWrap", &C::WordWrap, &C::SetWordWrap)
          .StoredWhen(&C::IsWordWrapStored)
          .Integer("InRowLinePos", &C::InRowLinePos, &C::SetInRowLinePos)
          .StoredWhen(&C::IsInRowLinePosStored)
          .Integer("InRowLineHeight", &C::InRowLineHeight, &C::SetInRowLineHeight)
          .StoredWhen(&C::IsInRowLineHeightStored)
          .Event("OnGetCellParams", "TColCellParamsEventEx", &C::OnGetCellParams)
          .Event("OnUpdateData", "TColumnExUpdateDataEvent", &C::OnUpdateData)
          .Event("OnNotInList", "TColumnExNotInListEvent", &C::OnNotInList)
          .Event("OnEditButtonClick", "TButtonClickEventEx", &C::OnEditButtonClick)
          .Event("OnEditButtonDown", "TButtonDownEventEx", &C::OnEditButtonDown)
          .Event("OnCheckDrawRequiredState", "TCheckDrawRequiredStateEventEx", &C::OnCheckDrawRequiredState)
          .Event("OnAdvDrawDataCell", "TDBGridExAdvDrawDataCellEvent", &C::OnAdvDrawDataCell)
          .Event("OnHintShowPause", "TDBGridExHintShowPauseEvent", &C::OnHintShowPause)
          .Event("OnDataHintShow", "TDBGridExDataHintShowEvent", &C::OnDataHintShow)
          .Event("OnFillSTFilterListValues", "TDBGridExFillSTFilterListValuesEvent",
                 &C::OnFillSTFilterListValues)
          .Event("OnGroupGetKeyValue", "TDBGridExGroupGetKeyValue", &C::OnGroupGetKeyValue)
          .Event("OnGroupGetKeyValueAsText", "TDBGridExGroupGetKeyValueAsText", &C::OnGroupGetKeyValueAsText)
          .EventAccess<TCheckTitleExBtnEvent>("OnDropDownBoxCheckButton", "TCheckTitleExBtnEvent",
                                              &P::PublishedOnDropDownBoxCheckButton,
                                              &C::SetOnDropDownBoxCheckButton)
          .EventAccess<TDrawColumnExCellEvent>("OnDropDownBoxDrawColumnCell", "TDrawColumnExCellEvent",
                                               &P::PublishedOnDropDownBoxDrawColumnCell,
                                               &C::SetOnDropDownBoxDrawColumnCell)
          .EventAccess<TGetCellExParamsEvent>("OnDropDownBoxGetCellParams", "TGetCellExParamsEvent",
                                              &P::PublishedOnDropDownBoxGetCellParams,
                                              &C::SetOnDropDownBoxGetCellParams)
          .EventAccess<TNotifyEvent>("OnDropDownBoxSortMarkingChanged", "TNotifyEvent",
                                     &P::PublishedOnDropDownBoxSortMarkingChanged,
                                     &C::SetOnDropDownBoxSortMarkingChanged)
          .EventAccess<TTitleExClickEvent>("OnDropDownBoxTitleBtnClick", "TTitleExClickEvent",
                                           &P::PublishedOnDropDownBoxTitleBtnClick,
                                           &C::SetOnDropDownBoxTitleBtnClick)
          .Unit("DBGridEx")
          .Build();
  return info;
}

TColumnExValues TColumnEx::AssignedValues() const { return FPrivate->FAssignedValues; }

bool TColumnEx::AutoFitColWidth() const { return FPrivate->FAutoFitColWidth; }

TColumnButtonStyleEx TColumnEx::ButtonStyle() const { return FPrivate->FButtonStyle; }

const String& TColumnEx::DisplayFormat() const { return FPrivate->FDisplayFormat; }

unsigned TColumnEx::DropDownRows() const { return FPrivate->FDropDownRows; }

void TColumnEx::SetDropDownRows(unsigned Value) {
  FPrivate->FDropDownRows = std::min(Value, kMaxDropDownRows);
}

TColumnDropDownBoxEx* TColumnEx::DropDownBox() const { return FPrivate->FDropDownBox.get(); }

void TColumnEx::SetDropDownBox(const TColumnDropDownBoxEx* Value) { FPrivate->FDropDownBox->Assign(Value); }

TSpecRowEx* TColumnEx::DropDownSpecRow() const { return FPrivate->FDropDownSpecRow.get(); }

void TColumnEx::SetDropDownSpecRow(const TSpecRowEx* Value) { FPrivate->FDropDownSpecRow->Assign(Value); }

int TColumnEx::DropDownWidth() const { return FPrivate->FDropDownWidth; }

TEditButtonsEx* TColumnEx::EditButtons() const {
  SettleHookParts();
  return FPrivate->FEditButtons.get();
}

void TColumnEx::SetEditButtons(const TEditButtonsEx* Value) { EditButtons()->Assign(Value); }

const String& TColumnEx::EditMask() const { return FPrivate->FEditMask; }

const String& TColumnEx::FieldName() const { return FPrivate->FFieldName; }

TColumnFooterEx* TColumnEx::Footer() const {
  SettleHookParts();
  return FPrivate->FFooter.get();
}

TColumnFootersEx* TColumnEx::Footers() const {
  SettleHookParts();
  return FPrivate->FFooters.get();
}

bool TColumnEx::HideDuplicates() const { return FPrivate->FHideDuplicates; }

std::vector<bool>& TColumnEx::ErasedRowLines() { return FPrivate->FErasedRowLines; }

ui::TImageList* TColumnEx::ImageList() const { return FPrivate->FImageList; }

double TColumnEx::Increment() const { return FPrivate->FIncrement; }

void TColumnEx::SetIncrement(double Value) {
  if (std::isfinite(Value)) FPrivate->FIncrement = Value;
}

bool TColumnEx::IncrementStored() const { return FPrivate->FIncrement != 1.0; }

bool TColumnEx::HasKeyItems() const { return FPrivate->FKeyList && FPrivate->FKeyList->Count() > 0; }

int TColumnEx::MaxWidth() const { return FPrivate->FMaxWidth; }

int TColumnEx::MinWidth() const { return FPrivate->FMinWidth; }

TMRUListEx* TColumnEx::MRUList() const { return FPrivate->FMRUList.get(); }

void TColumnEx::SetMRUList(const TMRUListEx* Value) { FPrivate->FMRUList->Assign(Value); }

int TColumnEx::NotInKeyListIndex() const { return FPrivate->FNotInKeyListIndex; }

bool TColumnEx::HasPickItems() const { return FPrivate->FPickList && FPrivate->FPickList->Count() > 0; }

ui::TPopupMenu* TColumnEx::PopupMenu() const { return FPrivate->FPopupMenu; }

bool TColumnEx::ShowImageAndText() const { return FPrivate->FShowImageAndText; }

int TColumnEx::Tag() const { return FPrivate->FTag; }

void TColumnEx::SetTag(int Value) { FPrivate->FTag = Value; }

TColumnTitleEx* TColumnEx::Title() const {
  SettleHookParts();
  return FPrivate->FTitle.get();
}

bool TColumnEx::Visible() const { return FPrivate->FVisible; }

int TColumnEx::InRowLinePos() const { return FPrivate->FRowLine < 0 ? 0 : FPrivate->FRowLine; }

void TColumnEx::SetInRowLinePos(int Value) {
  FPrivate->FRowLine = Value;
  Changed(true);
}

int TColumnEx::InRowLineHeight() const { return FPrivate->FHeight < 1 ? 1 : FPrivate->FHeight; }

void TColumnEx::SetInRowLineHeight(int Value) {
  FPrivate->FHeight = Value;
  Changed(true);
}

const TColumnExInRowPanelPlacement& TColumnEx::RowPlacement() const { return FPrivate->FRowPlacement; }

int TColumnEx::InRowTabIndex() const { return FPrivate->FInRowTabIndex; }

void TColumnEx::SetInRowTabIndex(int Value) { FPrivate->FInRowTabIndex = Value; }

int TColumnEx::InitWidth() const { return FPrivate->FInitWidth; }

void TColumnEx::SetInitWidth(int Value) { FPrivate->FInitWidth = Value; }

bool TColumnEx::NotInWidthRange() const { return FPrivate->FNotInWidthRange; }

void TColumnEx::SetNotInWidthRange(bool Value) { FPrivate->FNotInWidthRange = Value; }

bool TColumnEx::Stored() const { return FPrivate->FStored; }

bool TColumnEx::IsFontStored() const { return FPrivate->FAssignedValues.Contains(cvFont); }

bool TColumnEx::IsCheckboxesStored() const { return FPrivate->FAssignedValues.Contains(cvCheckboxes); }

bool TColumnEx::IsBiDiModeStored() const { return FPrivate->FAssignedValues.Contains(cvBiDiMode); }

bool TColumnEx::IsInRowLinePosStored() const { return FPrivate->FRowLine != 0; }

bool TColumnEx::IsInRowLineHeightStored() const { return FPrivate->FHeight != 1; }

bool TColumnEx::DefaultColumn() const { return !FPrivate->FStored; }

void TColumnEx::ClearCachedField() {
  FPrivate->FField = nullptr;
  FPrivate->FFieldValueList.reset();
}

TSTColumnFilterEx* TColumnEx::STFilter() const {
  SettleHookParts();
  return FPrivate->FSTFilter.get();
}

std::shared_ptr<IMemTableDataFieldValueListEx> TColumnEx::FieldValueList() const {
  return FPrivate->FFieldValueList;
}

void TColumnEx::SetFieldValueList(std::shared_ptr<IMemTableDataFieldValueListEx> Value) {
  FPrivate->FFieldValueList = std::move(Value);
}

void TColumnEx::MarkStoredFlag(bool Value) { FPrivate->FStored = Value; }

TColumnExInRowPanelPlacement& TColumnEx::WritableRowPlacement() { return FPrivate->FRowPlacement; }

void TColumnEx::Assigned(TColumnExValue V) { FPrivate->FAssignedValues.Include(V); }

}  // namespace grid

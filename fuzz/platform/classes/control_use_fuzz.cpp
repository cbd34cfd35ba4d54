// Every registered component class used as a user uses it, with handlers
// that fight back, and the properties that must hold after each step.
//
// The input picks a class and, optionally, a stored layout for it; the
// instance sits on the shared shown form and is bound, where it binds to
// data, to a table of one of a few shapes (plain values, a lookup into
// another table, a lookup into the table itself, memos and blobs, strings of
// a few bytes holding Chinese, a filtered table, a grouped grid, read-only
// fields). Up to two of its events get a hostile handler (it frees the
// control, closes or reopens the table, clears the columns or the field,
// moves the table, or raises). Then come the user's steps through the window
// system (keys with modifiers, characters, input-method commits, clicks,
// double clicks, drags, wheel turns, focus moves, copy and paste, strokes
// queued together) and a caller's calls (post, cancel, refresh, filter,
// close and reopen).
//
// After each step:
// - the lookup list and the other grid's table keep their cursor and their
//   records;
// - an edit that was left shows what its field holds, or a message box was
//   shown;
// - the table changed in one record at most (a paste of several lines into
//   a grid: one a line), only in fields the control edits and that are not
//   read-only, and its texts hold only characters the table held or the
//   user entered; characters typed before a move are not found in another
//   record;
// - a step that only looks (a pointer move, a copy, waiting) changes no
//   table that was browsing;
// - a handler that freed the control leaves no message box after it.
// A broken property prints what broke and aborts, so the input is kept and
// replays.
//
// Input: byte 0 the class, byte 1 the table's shape, byte 2 the flags
// (bit 0: a stored layout follows as a 16-bit length and its bytes; bit 1:
// the control takes the focus first), bytes 3 to 6 the two hostile
// handlers (event, then act and call count), then the steps, each an
// opcode byte and its operands.
//
// CONTROL_USE_TRACE=1 prints each step and the table after it;
// CONTROL_USE_KNOWN names properties (by the key a report ends with) that
// are only reported, for a long run past a fault already being mended;
// "paint" there leaves the grid's paint-time handler alone.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "components/extended/data/ext_memory_data.h"
#include "fuzz/platform/classes/fuzz_form.h"
#include "fuzz/support/fuzz_support.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/lookup/db_lookup_grid_ex.h"
#include "grid/editors/custom_db_check_box_ex.h"
#include "grid/foundation/inplace_edit.h"
#include "grid/editors/custom_db_edit_ex.h"
#include "grid/editors/db_combo_box_ex.h"
#include "grid/editors/db_date_time_edit_ex.h"
#include "grid/editors/db_number_edit_ex.h"
#include "platform/classes/component_stream.h"
#include "platform/data/data_source.h"
#include "platform/runtime/streams.h"
#include "platform/ui/core/application.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/widgets/combobox.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/core/keys.h"
#include "tests/platform/ui/user_input.h"

namespace {

using rtl::String;
using rtl::Variant;

// Tells when the control goes, by whatever path.
class Watch : public ui::TComponent {
 public:
  Watch() : ui::TComponent(nullptr) {}
  ui::TComponent* Target = nullptr;
  void Follow(ui::TComponent* C) {
    Target = C;
    if (C) C->FreeNotification(this);
  }

 protected:
  void Notification(ui::TComponent* C, ui::TOperation Op) override {
    ui::TComponent::Notification(C, Op);
    if (Op == ui::opRemove && C == Target) Target = nullptr;
  }
};

// What a hostile handler does when its call comes.
enum Act { kFree, kClose, kReopen, kClear, kMove, kRaise, kActs };
const char* const kActNames[] = {"frees the control",  "closes the table", "reopens the table",
                                 "clears the columns", "moves the table",  "raises"};

struct Hostile {
  int Event = -1;
  Act What = kFree;
  int CallsLeft = 0;  // acts on the call that brings this to zero
};

struct Fixture {
  ui::TForm* Form = nullptr;
  ui::TEdit* Elsewhere = nullptr;  // a click elsewhere, a Tab
  grid::TDBGridEx* OtherGrid = nullptr;
  ext::TExtMemoryData* Main = nullptr;
  ext::TExtMemoryData* List = nullptr;   // the lookup fields' list
  ext::TExtMemoryData* Other = nullptr;  // the other grid's table
  db::TDataSource *MainSource = nullptr, *ListSource = nullptr, *OtherSource = nullptr;
  std::vector<const ui::TClassInfo*> Classes;
  Watch* Control = nullptr;
  std::u16string Known;  // every character the tables hold or the user entered
};

// The step now running, for the report of a broken property.
struct StepState {
  std::string Name;
  std::vector<std::string> Trace;
  Hostile Handlers[2];
  int BoxesAtFree = -1;  // message boxes when a handler freed the control
  // Freed while an earlier error was being answered: the error box takes
  // the mouse first, and the release that ends the press frees the control.
  bool FreedByErrorBox = false;
  bool Raised = false;
  bool TableReset = false;  // closed and reopened: its records are gone
} step;

const char16_t* const kMainTexts[] = {u"ab", u"中文", u"", u"x y", u"第三"};
const char16_t* const kMemos[] = {u"memo 一\r\n二", u"", u"m", u"长的备注文字", u"z"};
const char16_t* const kListNames[] = {u"一", u"minus", u"zero", u"七", u"two"};
const int kListCodes[] = {1, -3, 0, 7, 2};
const int kMainInts[] = {1, -3, 0, 7, 2};
const char16_t* const kMainOrder[] = {u"ID", u"PARENT", u"S",    u"I",  u"F",  u"B",
                                      u"D",  u"MEMO",   u"BLOB", u"RO", u"LK", u"PNAME"};
const char16_t* const kMainFields = u"ID;PARENT;S;I;F;B;D;MEMO;BLOB;RO";
constexpr int kMainFieldCount = 10;
const char16_t* const kBindable[] = {u"S",    u"I",  u"F",     u"B",  u"D",      u"MEMO",
                                     u"BLOB", u"LK", u"PNAME", u"RO", u"PARENT", u"ID"};

// A broken property ends the run, so the input is kept; the properties
// named in CONTROL_USE_KNOWN (comma-separated keys) are only reported, so a
// long run looks past a fault already being mended.
bool Known(const char* Key) {
  const char* known = std::getenv("CONTROL_USE_KNOWN");
  return known && ("," + std::string(known) + ",").find("," + std::string(Key) + ",") != std::string::npos;
}

void Broken(const char* Key, const std::string& What) {
  const bool only_report = Known(Key);
  std::fprintf(stderr, "control_use_fuzz: %s (%s)\n  after step \"%s\"; steps:", What.c_str(), Key,
               step.Name.c_str());
  for (const std::string& s : step.Trace) std::fprintf(stderr, " [%s]", s.c_str());
  std::fprintf(stderr, "\n");
  for (const Hostile& h : step.Handlers)
    if (h.Event >= 0) std::fprintf(stderr, "  handler on event %d %s\n", h.Event, kActNames[h.What]);
  if (!only_report) std::abort();
}

std::string Utf8(const String& S) {
  std::string out;
  for (char16_t c : S) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

String Text(const Variant& V) {
  if (V.IsNull() || V.IsEmpty()) return u"<null>";
  try {
    return V.AsString();
  } catch (const rtl::Exception&) {
    return u"<?>";
  }
}

db::TField* AddField(ext::TExtMemoryData* Ds, const char16_t* Name, db::TFieldType Type, int Size = 0) {
  db::TField* f = db::CreateFieldForType(Ds, Type, Size);
  f->SetFieldName(Name);
  f->SetDataSet(Ds);
  return f;
}

void AddLookup(ext::TExtMemoryData* Ds, const char16_t* Name, int Size, ext::TExtMemoryData* From,
               const char16_t* Key, const char16_t* LookupKey, const char16_t* Result) {
  auto* f = new db::TStringField(Ds, db::ftString, Size);
  f->SetFieldName(Name);
  f->SetFieldKind(db::fkLookup);
  f->SetLookupDataSet(From);
  f->SetKeyFields(Key);
  f->SetLookupKeyFields(LookupKey);
  f->SetLookupResultField(Result);
  f->SetDataSet(Ds);
}

Fixture& Get() {
  static Fixture* const f = [] {
    auto* fx = new Fixture;
    fx->Form = fuzz::ShownForm();
    // The style caches the scroll bars it paints under the palette of the
    // widget, new for every control made, and keeps each key for good:
    // every input that paints a grid would leave blocks behind, which the
    // fuzzer takes for a leak and answers by running the input again and
    // scanning the heap. Without the cache the style paints the same.
    uitest::PaintWithoutPixmapCache();
    uitest::CloseModalFormsSoon();
    fx->List = new ext::TExtMemoryData(nullptr);
    AddField(fx->List, u"CODE", db::ftInteger);
    AddField(fx->List, u"NAME", db::ftString, 10);
    fx->List->Open();
    fx->Other = new ext::TExtMemoryData(nullptr);
    AddField(fx->Other, u"N", db::ftInteger);
    AddField(fx->Other, u"T", db::ftString, 6);
    fx->Other->Open();
    fx->Main = new ext::TExtMemoryData(nullptr);
    AddField(fx->Main, u"ID", db::ftAutoInc);
    AddField(fx->Main, u"PARENT", db::ftInteger);
    AddField(fx->Main, u"S", db::ftString, 5);  // two Chinese characters in the system code page
    AddField(fx->Main, u"I", db::ftInteger);
    AddField(fx->Main, u"F", db::ftFloat);
    AddField(fx->Main, u"B", db::ftBoolean);
    AddField(fx->Main, u"D", db::ftDateTime);
    AddField(fx->Main, u"MEMO", db::ftMemo);
    AddField(fx->Main, u"BLOB", db::ftBlob);
    AddField(fx->Main, u"RO", db::ftString, 8);
    AddLookup(fx->Main, u"LK", 10, fx->List, u"I", u"CODE", u"NAME");
    AddLookup(fx->Main, u"PNAME", 5, fx->Main, u"PARENT", u"ID", u"S");
    // Numbered by the table: no one types an ID.
    fx->Main->FieldByName(u"ID")->SetReadOnly(true);
    fx->Main->Open();
    fx->MainSource = new db::TDataSource(nullptr);
    fx->MainSource->SetDataSet(fx->Main);
    fx->ListSource = new db::TDataSource(nullptr);
    fx->ListSource->SetDataSet(fx->List);
    fx->OtherSource = new db::TDataSource(nullptr);
    fx->OtherSource->SetDataSet(fx->Other);
    fx->Elsewhere = new ui::TEdit(fx->Form);
    fx->Elsewhere->SetParent(fx->Form);
    fx->Elsewhere->SetBounds(8, 150, 80, 22);
    fx->OtherGrid = new grid::TDBGridEx(fx->Form);
    fx->OtherGrid->SetParent(fx->Form);
    fx->OtherGrid->SetBounds(100, 135, 200, 60);
    fx->OtherGrid->SetDataSource(fx->OtherSource);
    // It shows its table and takes no input: whatever moves its cursor
    // came from elsewhere.
    fx->OtherGrid->SetEnabled(false);
    fx->Control = new Watch;
    // By name: a seed keeps its class when others are registered.
    fx->Classes = ui::RegisteredComponentClasses();
    std::sort(fx->Classes.begin(), fx->Classes.end(),
              [](const ui::TClassInfo* A, const ui::TClassInfo* B) { return A->Name() < B->Name(); });
    for (const char16_t* t : kMainTexts) fx->Known += t;
    for (const char16_t* t : kMemos) fx->Known += t;
    for (const char16_t* t : kListNames) fx->Known += t;
    fx->Known += u"0123456789-.,:/ ro";
    return fx;
  }();
  return *f;
}

// ---------------------------------------------------------------- tables

struct Shape {
  String Field;  // the bound field
  bool Filtered = false, Grouped = false, ReadOnly = false;
};

// The main table's first ID since it was filled, and the last seen (its
// IDs run on; a step adds a few at most).
int firstId = 0, lastId = 0;

// Closed and opened again rather than emptied: closing also starts the
// record numbers at 1 again and drops a sort a grid put on the table, so an
// input's tables are as if no input ran before it.
void ResetTable(ext::TExtMemoryData* Ds) {
  if (Ds->State() == db::dsEdit || Ds->State() == db::dsInsert) Ds->Cancel();
  if (Ds->Filtered()) Ds->SetFiltered(false);
  Ds->Close();
  Ds->Open();
}

// The tables' records as every input starts from them. Run as an input
// ends, so that a control that left the tables unusable is caught in the
// input that did it.
void FillTables(Fixture& Fx) {
  // A grid's default columns move their fields and set their read-only
  // flags: each input starts from the same fields.
  for (int i = 0; i < static_cast<int>(std::size(kMainOrder)); ++i) {
    db::TField* f = Fx.Main->FieldByName(kMainOrder[i]);
    f->SetIndex(i);
    f->SetReadOnly(i == 0);
  }
  for (db::TDataSet* d : {static_cast<db::TDataSet*>(Fx.List), static_cast<db::TDataSet*>(Fx.Other)})
    for (int i = 0; i < d->FieldCount(); ++i) d->Fields(i)->SetReadOnly(false);
  ResetTable(Fx.List);
  for (int r = 0; r < 5; ++r) Fx.List->AppendRecord({Variant(kListCodes[r]), Variant(kListNames[r])});
  Fx.List->SetRecNo(2);
  ResetTable(Fx.Other);
  for (int r = 0; r < 4; ++r) Fx.Other->AppendRecord({Variant(r * 10), Variant(kMainTexts[r])});
  Fx.Other->SetRecNo(3);
  ext::TExtMemoryData* ds = Fx.Main;
  ResetTable(ds);
  for (int r = 0; r < 5; ++r) {
    ds->Append();
    if (r > 0) ds->FieldByName(u"PARENT")->SetAsInteger(r);
    ds->FieldByName(u"S")->SetAsString(kMainTexts[r]);
    if (r != 4) ds->FieldByName(u"I")->SetAsInteger(kMainInts[r]);
    ds->FieldByName(u"F")->SetAsFloat(r * 2.5 - 1);
    ds->FieldByName(u"B")->SetAsBoolean(r & 1);
    ds->FieldByName(u"D")->SetAsFloat(45000.25 + r);
    ds->FieldByName(u"MEMO")->SetAsString(kMemos[r]);
    if (r & 1) ds->FieldByName(u"BLOB")->SetAsString(u"bytes");
    ds->FieldByName(u"RO")->SetAsString(r == 1 ? u"ro一" : u"ro");
    ds->Post();
    lastId = ds->FieldByName(u"ID")->AsInteger();
    if (r == 0) firstId = lastId;
  }
  ds->First();
}

bool tablesFilled = false;

void Refill(Fixture& Fx, const Shape& S) {
  if (!tablesFilled) FillTables(Fx);
  tablesFilled = false;
  ext::TExtMemoryData* ds = Fx.Main;
  ds->FieldByName(u"RO")->SetReadOnly(true);
  if (S.ReadOnly) {
    if (db::TField* f = ds->FindField(S.Field)) f->SetReadOnly(true);
    ds->FieldByName(u"S")->SetReadOnly(true);
    ds->FieldByName(u"I")->SetReadOnly(true);
  }
  if (S.Filtered) {
    ds->SetFilter(u"I <> 0");
    ds->SetFiltered(true);
  }
}

// A table's stored records by ID, read where its cursor stays.
using Records = std::map<int, std::vector<Variant>>;
// Where a snapshot keeps the table's record count, below every key.
constexpr int kCountKey = -1000000;

// One stored record's Fields (Count of them) by its key, read where the
// cursor stays; false when no record shown has it.
bool ReadRecord(ext::TExtMemoryData* Ds, const String& KeyField, const String& Fields, int Count, int Key,
                std::vector<Variant>& Row) {
  Variant v;
  try {
    if (!Ds->FindValues(KeyField, Variant(Key), {}, Fields, v)) return false;
  } catch (const rtl::Exception&) {
    return false;
  }
  Row.clear();
  for (int i = 0; i < Count; ++i) Row.push_back(Count == 1 ? v : v[v.LowBound() + i]);
  return true;
}

Records Snapshot(ext::TExtMemoryData* Ds, const String& KeyField, const String& Fields, int Count,
                 const std::vector<int>& Keys) {
  Records out;
  if (!Ds->Active()) return out;
  std::vector<Variant> row;
  for (int id : Keys)
    if (ReadRecord(Ds, KeyField, Fields, Count, id, row)) out[id] = row;
  // A record without one of the keys counts too (hidden ones included).
  out[kCountKey].push_back(Variant(Ds->RecordCount()));
  return out;
}

Records MainRecords(Fixture& Fx) {
  std::vector<int> ids;
  for (int id = firstId; id <= lastId; ++id) ids.push_back(id);
  Records out = Snapshot(Fx.Main, u"ID", kMainFields, kMainFieldCount, ids);
  if (out.empty()) return out;
  // New records take the next numbers in turn; one number may be skipped
  // (a record numbered and then not stored), two in a row end the search.
  std::vector<Variant> row;
  for (int id = lastId + 1, misses = 0; misses < 2 && id <= lastId + 8; ++id) {
    if (ReadRecord(Fx.Main, u"ID", kMainFields, kMainFieldCount, id, row)) {
      out[id] = row;
      misses = 0;
    } else {
      ++misses;
    }
  }
  lastId = std::max(lastId, out.rbegin()->first);
  return out;
}

Records ListRecords(Fixture& Fx) {
  return Snapshot(Fx.List, u"CODE", u"CODE;NAME", 2,
                  std::vector<int>(std::begin(kListCodes), std::end(kListCodes)));
}

// After is Before less one record at most, the others unchanged.
bool OneRecordGone(const Records& Before, const Records& After) {
  if (!Before.count(kCountKey) || !After.count(kCountKey)) return false;
  const int gone = Before.at(kCountKey)[0].AsInteger() - After.at(kCountKey)[0].AsInteger();
  if (gone < 0 || gone > 1 || After.size() + static_cast<std::size_t>(gone) != Before.size()) return false;
  for (const auto& [key, row] : After) {
    auto was = Before.find(key);
    if (key != kCountKey && (was == Before.end() || was->second != row)) return false;
  }
  return true;
}

Records OtherRecords(Fixture& Fx) { return Snapshot(Fx.Other, u"N", u"N;T", 2, {0, 10, 20, 30}); }

struct Cursor {
  bool Active = false;
  int RecNo = 0;
  db::TBookmark Mark;
  bool operator==(const Cursor&) const = default;
};

Cursor CursorOf(db::TDataSet* Ds) {
  Cursor c;
  c.Active = Ds->Active();
  if (c.Active) {
    c.RecNo = Ds->RecNo();
    c.Mark = Ds->GetBookmark();
  }
  return c;
}

// ---------------------------------------------------------------- the control

ui::TComponent* Alive(Fixture& Fx) { return Fx.Control->Target; }

void DoAct(Fixture& Fx, Act What) {
  ui::TComponent* c = Alive(Fx);
  switch (What) {
    case kFree:
      if (c) {
        step.BoxesAtFree = fuzz::MessageBoxesShown();
        step.FreedByErrorBox = std::current_exception() != nullptr;
        ui::Free(c);
      }
      return;
    case kClose:
      step.TableReset = true;
      Fx.Main->Close();
      return;
    case kReopen:
      step.TableReset = true;
      Fx.Main->Close();
      Fx.Main->Open();
      return;
    case kClear:
      if (auto* g = dynamic_cast<grid::TCustomDBGridEx*>(c))
        g->Columns()->Clear();
      else if (c && c->ClassInfo().FindProp("DataField"))
        ui::SetStrProp(c, "DataField", String());
      return;
    case kMove:
      if (Fx.Main->Active()) Fx.Main->Next();
      return;
    default:
      step.Raised = true;
      throw rtl::Exception(u"hostile handler");
  }
}

// The checks' own reads run no hostile act.
bool checking = false;

void Fire(int Event) {
  if (checking) return;
  Fixture& fx = Get();
  for (Hostile& h : step.Handlers) {
    if (h.Event != Event || h.CallsLeft <= 0) continue;
    if (--h.CallsLeft == 0) DoAct(fx, h.What);
  }
}

// Gives an event the hostile handler for its place in the list.
template <class R, class... A>
void Arm(std::function<R(A...)>& Event, int Index) {
  Event = [Index](A...) -> R {
    Fire(Index);
    if constexpr (!std::is_void_v<R>) return R{};
  };
}

// The events of the class, in a fixed order: an input names them by place.
int ArmEvents(ui::TComponent* C, const Hostile (&H)[2]) {
  int n = 0;
  auto arm = [&](auto& Event) {
    for (const Hostile& h : H)
      if (h.Event == n) Arm(Event, n);
    ++n;
  };
  if (auto* c = dynamic_cast<ui::TControl*>(C)) {
    arm(c->OnClick);
    arm(c->OnDblClick);
    arm(c->OnMouseDown);
    arm(c->OnMouseUp);
    arm(c->OnMouseMove);
    arm(c->OnResize);
  }
  if (auto* w = dynamic_cast<ui::TWinControl*>(C)) {
    arm(w->OnKeyDown);
    arm(w->OnKeyUp);
    arm(w->OnKeyPress);
    arm(w->OnEnter);
    arm(w->OnExit);
    arm(w->OnMouseWheel);
  }
  if (auto* e = dynamic_cast<ui::TCustomEdit*>(C)) arm(e->OnChange);
  if (auto* e = dynamic_cast<ui::TComboBox*>(C)) {
    arm(e->OnChange);
    arm(e->OnSelect);
  }
  if (auto* e = dynamic_cast<grid::TCustomDBEditEx*>(C)) {
    arm(e->OnUpdateData);
    arm(e->OnButtonClick);
    arm(e->OnButtonDown);
  }
  if (auto* e = dynamic_cast<grid::TDBComboBoxEx*>(C)) {
    arm(e->OnCloseUp);
    arm(e->OnClosingUp);
    arm(e->OnNotInList);
  }
  if (auto* e = dynamic_cast<grid::TDBNumberEditEx*>(C)) arm(e->OnCloseUp);
  if (auto* e = dynamic_cast<grid::TDBDateTimeEditEx*>(C)) arm(e->OnCloseUp);
  if (auto* e = dynamic_cast<grid::TCustomDBCheckBoxEx*>(C)) arm(e->OnUpdateData);
  if (auto* g = dynamic_cast<grid::TCustomDBGridEx*>(C)) {
    arm(g->OnColEnter);
    arm(g->OnColExit);
    arm(g->OnCellClick);
    arm(g->OnTitleClick);
    arm(g->OnSelectionChanged);
    arm(g->OnTopLeftChanged);
    arm(g->OnEditButtonClick);
    arm(g->OnColumnMoved);
    arm(g->OnColWidthsChanged);
    // CONTROL_USE_KNOWN=paint: a long run spares the handler that runs while
    // the grid paints, past its faults being mended elsewhere.
    if (Known("paint"))
      ++n;
    else
      arm(g->OnGetCellParams);
    arm(g->OnCellMouseClick);
    arm(g->OnApplyFilter);
    arm(g->OnSortMarkingChanged);
  }
  return n;
}

// The fields a control may write, by name (a lookup field writes its key).
std::vector<String> EditedFields(ui::TComponent* C, const Shape& S) {
  std::vector<String> out;
  auto add = [&](const String& Name) {
    if (Name == u"LK")
      out.push_back(u"I");
    else if (Name == u"PNAME")
      out.push_back(u"PARENT");
    else
      out.push_back(Name);
  };
  if (auto* g = dynamic_cast<grid::TCustomDBGridEx*>(C)) {
    if (dynamic_cast<grid::TDBLookupGridEx*>(C)) {
      // Bound as Bind binds it: LK, or else the key field itself.
      add(S.Field == u"LK" ? String(u"LK") : String(u"I"));
      return out;
    }
    // A grid edits the fields of its columns; the columns may change under
    // it (a handler, a layout), so every field counts.
    (void)g;
    for (const char16_t* f : kBindable) add(f);
    return out;
  }
  if (C && C->ClassInfo().FindProp("DataField")) add(S.Field);
  return out;
}

void Bind(Fixture& Fx, ui::TComponent* C, const Shape& S) {
  if (auto* lg = dynamic_cast<grid::TDBLookupGridEx*>(C)) {
    lg->SetListSource(Fx.ListSource);
    lg->SetKeyField(u"CODE");
    lg->SetListField(u"NAME");
    lg->SetDataSource(Fx.MainSource);
    lg->SetDataField(S.Field == u"LK" ? String(u"LK") : String(u"I"));
    return;
  }
  if (C->ClassInfo().FindProp("DataSource")) ui::SetObjectProp(C, "DataSource", Fx.MainSource);
  if (C->ClassInfo().FindProp("DataField")) ui::SetStrProp(C, "DataField", S.Field);
  if (auto* g = dynamic_cast<grid::TCustomDBGridEx*>(C); g && S.Grouped && g->Columns()->Count() > 5) {
    auto* level = g->DataGrouping()->GroupLevels()->Add();
    level->SetColumn(g->Columns()->ColumnAt(5));
    g->DataGrouping()->SetActive(true);
  }
}

// A lookup list dropped down from the control (a grid's cell, a lookup
// combo box): a lookup grid over the list table, whose keys, wheel and clicks
// rightly put the table's cursor on the record they choose.
bool ListDropped(ui::TComponent* C) {
  if (auto* g = dynamic_cast<grid::TCustomDBGridEx*>(C))
    if (auto* e = dynamic_cast<grid::TDBGridInplaceEdit*>(g->InplaceEditor()))
      return e->ListVisible() || e->DroppedDown();
  if (auto* e = dynamic_cast<grid::TDBComboBoxEx*>(C)) return e->ListVisible();
  return false;
}

// A grid's cell editor that sits on a lookup column, whose list it drops.
bool OnLookupCell(ui::TComponent* C) {
  if (auto* g = dynamic_cast<grid::TCustomDBGridEx*>(C))
    if (auto* e = dynamic_cast<grid::TDBGridInplaceEdit*>(g->InplaceEditor()))
      return e->ActiveList() != nullptr;
  return dynamic_cast<grid::TDBComboBoxEx*>(C) != nullptr;
}

// The list table's current record is the one whose key the main table's
// current record holds (or is being given): where a lookup list shown
// for it and closed again within one step leaves the list table. (Reading
// a lookup field's value leaves the list table alone.)
bool ListOnChosenKey(Fixture& Fx) {
  try {
    if (!Fx.List->Active() || Fx.List->IsEmpty() || !Fx.Main->Active() || Fx.Main->IsEmpty()) return false;
    const Variant key = Fx.Main->FieldByName(u"I")->Value();
    return !key.IsNull() && Fx.List->FieldByName(u"CODE")->Value() == key;
  } catch (const rtl::Exception&) {
    return false;
  }
}

// ---------------------------------------------------------------- steps

const std::uint16_t kKeys[] = {ui::VK_DOWN,   ui::VK_UP,     ui::VK_LEFT,   ui::VK_RIGHT,  ui::VK_HOME,
                               ui::VK_END,    ui::VK_NEXT,   ui::VK_PRIOR,  ui::VK_TAB,    ui::VK_RETURN,
                               ui::VK_ESCAPE, ui::VK_F2,     ui::VK_F4,     ui::VK_DELETE, ui::VK_BACK,
                               ui::VK_INSERT, ui::VK_SPACE,  'A',           'C',           'V',
                               'X',           'Z',           ui::VK_F3,     ui::VK_ADD,    ui::VK_SUBTRACT,
                               ui::VK_F12,    ui::VK_RETURN, ui::VK_ESCAPE, '5',           ui::VK_LEFT};
// Keys that leave the record or the control.
bool Moves(std::uint16_t K) {
  switch (K) {
    case ui::VK_DOWN:
    case ui::VK_UP:
    case ui::VK_NEXT:
    case ui::VK_PRIOR:
    case ui::VK_TAB:
    case ui::VK_RETURN:
      return true;
    default:
      return false;
  }
}
const char16_t kChars[] = u"0123456789-.,e aZ中文一\t:/+";
const char16_t* const kCommits[] = {u"中", u"中文", u"第三行", u"一二三四五六七八", u"１２"};
const char16_t* const kPastes[] = {
    u"12", u"1e3",        u"中文", u"a\tb",           u"1\t2\r\n3\t4", u"第三\r\n", u"x\ny",      u"-7.5",
    u"",   u"2026-12-14", u"TRUE", u"长长长长长长长", u"\t\t\r\n\r\n", u"0.3",      u"一\t二\t三"};

ui::TShiftState ShiftOf(std::uint8_t Bits) {
  ui::TShiftState s;
  if (Bits & 1) s.Include(ui::ssShift);
  if (Bits & 2) s.Include(ui::ssCtrl);
  if (Bits & 4) s.Include(ui::ssAlt);
  return s;
}

ui::TPoint PointIn(ui::TControl* C, fuzz::Bytes& In) {
  const int w = std::max(1, C->Width()), h = std::max(1, C->Height());
  return {In.Byte() * w / 256, In.Byte() * h / 256};
}

void Enter(Fixture& Fx, const String& Text) { Fx.Known += Text; }

// The character a key types, if any (a letter without Ctrl, a digit).
String KeyChar(const uitest::Stroke& S) {
  if (S.Shift.Contains(ui::ssCtrl) || S.Shift.Contains(ui::ssAlt)) return String();
  if (S.Key >= 'A' && S.Key <= 'Z')
    return String(1, static_cast<char16_t>(S.Shift.Contains(ui::ssShift) ? S.Key : S.Key + 32));
  if ((S.Key >= '0' && S.Key <= '9') || S.Key == ui::VK_SPACE) return String(1, static_cast<char16_t>(S.Key));
  return String();
}

// One step; true when it carried nothing a table could take in.
struct StepKind {
  bool LooksOnly = false;
  int PastedLines = 0;  // a paste: its lines
  bool Batch = false;
  int BatchRecords = 0;     // a batch: the records it may edit (one more than its moves)
  String TypedBeforeMove;   // a batch: the characters before its first move
  bool DropsDown = false;   // F4 or Alt+Down/Up: a lookup list may drop down
  bool CtrlDelete = false;  // deletes the current record of the grid's table
};

StepKind RunStep(Fixture& Fx, fuzz::Bytes& In) {
  StepKind kind;
  ui::TComponent* c = Alive(Fx);
  auto* control = dynamic_cast<ui::TControl*>(c);
  auto* win = dynamic_cast<ui::TWinControl*>(c);
  ui::TWinControl* fallback = win ? win : Fx.Form;
  const std::uint8_t op = In.Byte();
  switch (op % 16) {
    case 0:
    case 13: {
      const std::uint8_t k = In.Byte();
      const uitest::Stroke s{kKeys[k % std::size(kKeys)], ShiftOf(op >> 4), 0};
      step.Name = "key " + std::to_string(s.Key) + " shift " + std::to_string(op >> 4 & 7);
      kind.DropsDown = s.Key == ui::VK_F4 || ((s.Key == ui::VK_DOWN || s.Key == ui::VK_UP) && (op & 0x40));
      kind.CtrlDelete = s.Key == ui::VK_DELETE && s.Shift.Contains(ui::ssCtrl);
      Enter(Fx, KeyChar(s));
      // Ctrl+V and Shift+Insert paste what the clipboard holds.
      if ((s.Key == 'V' && s.Shift.Contains(ui::ssCtrl)) ||
          (s.Key == ui::VK_INSERT && s.Shift.Contains(ui::ssShift)))
        Enter(Fx, ui::Clipboard()->AsText());
      uitest::PressKey(fallback, s);
      return kind;
    }
    case 1: {
      const char16_t ch = kChars[In.Byte() % (sizeof(kChars) / sizeof(kChars[0]) - 1)];
      step.Name = "char " + Utf8(String(1, ch));
      Enter(Fx, String(1, ch));
      uitest::PressKey(fallback, {0, {}, ch});
      return kind;
    }
    case 2: {
      const String t = kCommits[In.Byte() % std::size(kCommits)];
      step.Name = "commit " + Utf8(t);
      Enter(Fx, t);
      uitest::CommitText(fallback, t);
      return kind;
    }
    case 3:
    case 4:
    case 5: {
      if (!control) return kind;
      const ui::TPoint at = PointIn(control, In);
      const std::uint8_t how = In.Byte();
      if (op % 16 == 3) {
        step.Name = "click " + std::to_string(at.X) + "," + std::to_string(at.Y);
        const ui::TMouseButton b = how & 8 ? ui::mbRight : ui::mbLeft;
        uitest::MousePress(control, at, b, ShiftOf(how));
        if (Alive(Fx)) uitest::MouseRelease(control, at, b, ShiftOf(how));
      } else if (op % 16 == 4) {
        step.Name = "double click " + std::to_string(at.X) + "," + std::to_string(at.Y);
        uitest::DoubleClick(control, at);
      } else {
        const ui::TPoint to = PointIn(control, In);
        step.Name = "drag " + std::to_string(at.X) + "," + std::to_string(at.Y) + " to " +
                    std::to_string(to.X) + "," + std::to_string(to.Y);
        uitest::MousePress(control, at, ui::mbLeft, ShiftOf(how));
        for (int i = 1; i <= 3 && Alive(Fx); ++i)
          uitest::MouseMove(control, {at.X + (to.X - at.X) * i / 3, at.Y + (to.Y - at.Y) * i / 3},
                            ShiftOf(how), true);
        if (Alive(Fx)) uitest::MouseRelease(control, to, ui::mbLeft, ShiftOf(how));
      }
      return kind;
    }
    case 6: {
      if (!control) return kind;
      const ui::TPoint at = PointIn(control, In);
      const std::uint8_t how = In.Byte();
      step.Name = "wheel";
      uitest::Wheel(control, at, how & 1 ? -120 : 120, ShiftOf(how >> 1));
      return kind;
    }
    case 7: {
      const std::uint8_t how = In.Byte() % 5;
      kind.LooksOnly = false;
      switch (how) {
        case 0:
          step.Name = "tab";
          uitest::PressKey(fallback, {ui::VK_TAB, {}, 0});
          break;
        case 1:
          step.Name = "shift tab";
          uitest::PressKey(fallback, {ui::VK_TAB, ui::TShiftState{ui::ssShift}, 0});
          break;
        case 2:
          step.Name = "click elsewhere";
          uitest::MousePress(Fx.Elsewhere, {4, 4}, ui::mbLeft, {});
          uitest::MouseRelease(Fx.Elsewhere, {4, 4}, ui::mbLeft, {});
          break;
        case 3:
          step.Name = "form hidden and shown";
          Fx.Form->Hide();
          uitest::ProcessEvents();
          uitest::Activate(Fx.Form);
          break;
        default:
          step.Name = "focus the control";
          if (win && win->CanFocus()) win->SetFocus();
          break;
      }
      return kind;
    }
    case 8: {
      step.Name = op & 0x10 ? "cut" : "copy";
      uitest::PressKey(fallback,
                       {static_cast<std::uint16_t>(op & 0x10 ? 'X' : 'C'), ui::TShiftState{ui::ssCtrl}, 0});
      Enter(Fx, ui::Clipboard()->AsText());
      kind.LooksOnly = !(op & 0x10);
      return kind;
    }
    case 9: {
      const String t = kPastes[In.Byte() % std::size(kPastes)];
      step.Name = "paste " + Utf8(t);
      Enter(Fx, t);
      ui::Clipboard()->SetAsText(t);
      kind.PastedLines = 1;
      for (char16_t ch : t)
        if (ch == u'\n' || ch == u'\r') ++kind.PastedLines;
      if (op & 0x10)
        uitest::PressKey(fallback, {ui::VK_INSERT, ui::TShiftState{ui::ssShift}, 0});
      else
        uitest::PressKey(fallback, {'V', ui::TShiftState{ui::ssCtrl}, 0});
      return kind;
    }
    case 10: {
      std::vector<uitest::Stroke> strokes;
      const int n = 2 + In.Byte() % 3;
      bool moved = false;
      String after;
      step.Name = "batch";
      for (int i = 0; i < n; ++i) {
        const std::uint8_t b = In.Byte();
        if (b & 1) {
          const std::uint16_t k = kKeys[(b >> 1) % std::size(kKeys)];
          strokes.push_back({k, {}, 0});
          step.Name += " key " + std::to_string(k);
          Enter(Fx, KeyChar(strokes.back()));
          if (moved) after += KeyChar(strokes.back());
          if (Moves(k)) {
            moved = true;
            ++kind.BatchRecords;
          }
        } else {
          const char16_t ch = kChars[(b >> 1) % (sizeof(kChars) / sizeof(kChars[0]) - 1)];
          strokes.push_back({0, {}, ch});
          step.Name += " char " + Utf8(String(1, ch));
          Enter(Fx, String(1, ch));
          if (ch == u'\t') continue;
          (moved ? after : kind.TypedBeforeMove) += ch;
        }
      }
      // Characters typed after the move may rightly give the same text in
      // the record moved to: then no record is known to hold the wrong ones.
      if (!moved || after.find(kind.TypedBeforeMove) != String::npos) kind.TypedBeforeMove.clear();
      kind.Batch = true;
      // Typing, a move that posts it, typing on the next record: each move
      // may end one record's edit and let the next one begin.
      ++kind.BatchRecords;
      uitest::QueueStrokes(fallback, strokes);
      return kind;
    }
    case 11: {
      ext::TExtMemoryData* ds = Fx.Main;
      switch (In.Byte() % 6) {
        case 0:
          step.Name = "caller posts";
          if (ds->State() == db::dsEdit || ds->State() == db::dsInsert) ds->Post();
          break;
        case 1:
          step.Name = "caller cancels";
          ds->Cancel();
          break;
        case 2:
          step.Name = "caller refreshes";
          if (ds->Active()) ds->Refresh();
          break;
        case 3:
          step.Name = "caller filters";
          if (ds->Active()) {
            ds->SetFilter(u"I > 0");
            ds->SetFiltered(!ds->Filtered());
          }
          break;
        case 4:
          step.Name = "caller closes and reopens";
          step.TableReset = true;
          ds->Close();
          ds->Open();
          break;
        default:
          step.Name = "caller moves";
          if (ds->Active()) ds->Next();
          break;
      }
      return kind;
    }
    case 12: {
      if (!control) return kind;
      step.Name = "pointer move";
      uitest::MouseMove(control, PointIn(control, In), {}, false);
      kind.LooksOnly = true;
      return kind;
    }
    default:
      step.Name = "wait";
      kind.LooksOnly = true;
      return kind;
  }
}

// ---------------------------------------------------------------- properties

bool Editing(db::TDataSet* Ds) { return Ds->State() == db::dsEdit || Ds->State() == db::dsInsert; }

void CheckTexts(Fixture& Fx, const String& Field, const Variant& V) {
  if (V.IsNull() || V.IsEmpty()) return;
  const String t = Text(V);
  for (char16_t ch : t)
    if (Fx.Known.find(ch) == std::u16string::npos && ch != u'\r' && ch != u'\n')
      Broken("texts", "field " + Utf8(Field) + " holds \"" + Utf8(t) + "\": a character no one entered");
}

// Field indexes of the main table's snapshot.
int FieldIndex(const String& Name) {
  static const char16_t* const names[] = {u"ID", u"PARENT", u"S",    u"I",    u"F",
                                          u"B",  u"D",      u"MEMO", u"BLOB", u"RO"};
  for (int i = 0; i < kMainFieldCount; ++i)
    if (Name == names[i]) return i;
  return -1;
}

void CheckMain(Fixture& Fx, const std::vector<String>& Edited, const Records& Before, const Records& After,
               const StepKind& Kind, db::TDataSetState StateBefore, int LastIdBefore) {
  static const char16_t* const names[] = {u"ID", u"PARENT", u"S",    u"I",    u"F",
                                          u"B",  u"D",      u"MEMO", u"BLOB", u"RO"};
  std::vector<bool> editable(kMainFieldCount, false);
  for (const String& f : Edited)
    if (int i = FieldIndex(f); i >= 0) editable[static_cast<std::size_t>(i)] = true;
  // A filter hides records and shows them again: a record is added when
  // its ID is past every ID before, and records go when the count drops.
  const int countBefore = Before.count(kCountKey) ? Before.at(kCountKey)[0].AsInteger() : 0;
  const int countAfter = After.count(kCountKey) ? After.at(kCountKey)[0].AsInteger() : 0;
  int changed = std::max(0, countBefore - countAfter);
  for (const auto& [id, row] : After) {
    if (id == kCountKey) continue;
    auto was = Before.find(id);
    const bool isNew = was == Before.end();
    if (isNew && id <= LastIdBefore) continue;
    bool differs = false;
    for (int i = 1; i < kMainFieldCount; ++i) {
      const Variant& now = row[static_cast<std::size_t>(i)];
      if (!isNew && now == was->second[static_cast<std::size_t>(i)]) continue;
      if (isNew && (now.IsNull() || now.IsEmpty())) continue;
      differs = true;
      const String name = names[i];
      if (Fx.Main->FieldByName(name)->ReadOnly())
        Broken("read-only", "read-only field " + Utf8(name) + " of record " + std::to_string(id) +
                                " became \"" + Utf8(Text(now)) + "\"");
      if (!editable[static_cast<std::size_t>(i)])
        Broken("edited-fields", "field " + Utf8(name) + " of record " + std::to_string(id) +
                                    ", which the control does not edit, became \"" + Utf8(Text(now)) + "\"");
      if (name == u"S" || name == u"MEMO" || name == u"RO") CheckTexts(Fx, name, now);
    }
    if (isNew || differs) ++changed;
  }
  const int allowed = std::max({1, Kind.PastedLines, Kind.BatchRecords});
  if (changed > allowed) Broken("one-record", std::to_string(changed) + " records changed in one step");
  if (changed > 0 && Kind.LooksOnly && StateBefore == db::dsBrowse)
    Broken("looks-only", "a step that only looked changed a browsing table");
}

int IdOfCurrent(ext::TExtMemoryData* Ds);
constexpr int kNoRecord = -100;

// Characters typed before a move in one batch belong to the record the
// batch began on: they must not turn up in another one.
void CheckBatch(Fixture& Fx, ui::TComponent* C, const StepKind& Kind, int IdBefore, const Records& Before,
                const Records& After) {
  // Typed into no record (an empty or closed table), the characters start one.
  if (Kind.TypedBeforeMove.empty() || !Fx.Main->Active() || IdBefore == kNoRecord) return;
  auto holds = [&](const Variant& V) { return Text(V).find(Kind.TypedBeforeMove) != String::npos; };
  // Typed into a grid's cell editor on another record.
  if (auto* g = dynamic_cast<grid::TCustomDBGridEx*>(C); g && g->EditorMode() && g->InplaceEditor()) {
    const int now = IdOfCurrent(Fx.Main);
    const String shown = g->InplaceEditor()->Text();
    // An editor showing just its field's text holds nothing typed.
    db::TField* f = g->SelectedField();
    const bool unedited = f && f->DataSet() && f->DataSet()->Active() && shown == f->Text();
    if (now != IdBefore && !unedited && shown.find(Kind.TypedBeforeMove) != String::npos)
      Broken("batch", "\"" + Utf8(Kind.TypedBeforeMove) + "\", typed on record " + std::to_string(IdBefore) +
                          " before a move, is in the cell editor on record " + std::to_string(now));
  }
  for (const auto& [id, row] : After) {
    if (id == IdBefore || id == kCountKey) continue;
    auto was = Before.find(id);
    for (int i = 1; i < kMainFieldCount; ++i)
      if (holds(row[static_cast<std::size_t>(i)]) &&
          (was == Before.end() || !holds(was->second[static_cast<std::size_t>(i)])))
        Broken("batch", "\"" + Utf8(Kind.TypedBeforeMove) + "\", typed on record " +
                            std::to_string(IdBefore) + " before a move, went into record " +
                            std::to_string(id));
  }
  // Still being edited: the edited record's buffer.
  if (Editing(Fx.Main)) {
    const Variant id = Fx.Main->FieldByName(u"ID")->Value();
    if (!id.IsNull() && id.AsInteger() == IdBefore) return;
    for (int i = 1; i < Fx.Main->FieldCount(); ++i) {
      db::TField* f = Fx.Main->Fields(i);
      if (f->FieldKind() != db::fkData) continue;
      if (holds(f->Value())) {
        const int other = id.IsNull() ? -1 : id.AsInteger();
        auto was = Before.find(other);
        const int k = FieldIndex(f->FieldName());
        if (was != Before.end() && k >= 0 && holds(was->second[static_cast<std::size_t>(k)])) continue;
        Broken("batch", "\"" + Utf8(Kind.TypedBeforeMove) + "\", typed on record " +
                            std::to_string(IdBefore) + " before a move, is being edited into record " +
                            std::to_string(other));
      }
    }
  }
}

// What a left edit shows is what its field holds: reloading the edit from
// its field changes nothing it shows (each editor shows a value in its own
// format, which a reload applies).
void CheckLeft(ui::TComponent* C) {
  if (auto* e = dynamic_cast<grid::TCustomDBEditEx*>(C)) {
    db::TField* f = e->Field();
    if (!f || !f->DataSet() || !f->DataSet()->Active()) return;
    const String shown = e->EditText();
    try {
      e->DataLink()->Reset();
    } catch (const rtl::EVariantError&) {
      // A date editor over a field that holds no date (a text, a memo) refuses it on every reload, a
      // record move as well, and the application's error box tells the user; nothing is shown to compare.
      if (dynamic_cast<grid::TCustomDBDateTimeEditEx*>(e) && !dynamic_cast<db::TDateTimeField*>(f)) return;
      throw;
    }
    if (e->EditText() != shown)
      Broken("left", "the left edit shows \"" + Utf8(shown) + "\", its field " + Utf8(f->FieldName()) +
                         " holds \"" + Utf8(e->EditText()) + "\"");
  } else if (auto* b = dynamic_cast<grid::TCustomDBCheckBoxEx*>(C)) {
    db::TField* f = b->Field();
    if (!f || !f->DataSet() || !f->DataSet()->Active()) return;
    if (b->State() != b->Value().FieldState())
      Broken("left", "the left check box shows state " + std::to_string(b->State()) + ", its field " +
                         Utf8(f->FieldName()) + " holds \"" + Utf8(f->AsString()) + "\"");
  }
}

// CONTROL_USE_TRACE=1: each step and the table after it, to follow a replay.
void Trace(Fixture& Fx) {
  std::fprintf(stderr, "step %s: state %d, recno %d, focus %s, active control %s\n", step.Name.c_str(),
               Fx.Main->State(), Fx.Main->Active() ? Fx.Main->RecNo() : -1,
               uitest::FocusedControl() ? uitest::FocusedControl()->ClassInfo().Name().c_str() : "-",
               Fx.Form->ActiveControl() ? Fx.Form->ActiveControl()->ClassInfo().Name().c_str() : "-");
  if (auto* g = dynamic_cast<grid::TCustomDBGridEx*>(Alive(Fx)); g && g->EditorMode() && g->InplaceEditor())
    std::fprintf(stderr, "  cell editor: \"%s\"\n", Utf8(g->InplaceEditor()->Text()).c_str());
  for (const auto& [id, row] : MainRecords(Fx)) {
    if (id == kCountKey) continue;
    std::fprintf(stderr, "  %d:", id);
    for (const Variant& v : row) std::fprintf(stderr, " [%s]", Utf8(Text(v)).c_str());
    std::fprintf(stderr, "\n");
  }
}

int IdOfCurrent(ext::TExtMemoryData* Ds) {
  if (!Ds->Active() || Ds->IsEmpty()) return kNoRecord;
  try {
    const Variant id = Ds->FieldByName(u"ID")->Value();
    return id.IsNull() ? kNoRecord : id.AsInteger();
  } catch (const rtl::Exception&) {
    return kNoRecord;
  }
}

// What an input copied, typed elsewhere, stored or left to paint is no
// part of the next one. Done as the input ends, not as the next begins, so
// that an input frees what it made: the fuzzer takes blocks an input leaves
// behind for a leak and answers them by running the input again and
// scanning the heap.
void LeaveNothingBehind(Fixture& Fx) {
  ui::Clipboard()->SetAsText(String());
  Fx.Elsewhere->SetText(String());
  fuzz::ForgetStoredSettings();
  uitest::ProcessEvents();
  step = StepState();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  Fixture& fx = Get();
  if (fx.Classes.empty() || Size < 7) return 0;
  fuzz::Bytes in(Data, Size);
  const ui::TClassInfo& cls = *fx.Classes[in.Byte() % fx.Classes.size()];
  const std::uint8_t shapeByte = in.Byte();
  Shape shape;
  shape.Field = kBindable[(shapeByte & 0x0F) % std::size(kBindable)];
  shape.Filtered = shapeByte & 0x10;
  shape.Grouped = shapeByte & 0x20;
  shape.ReadOnly = shapeByte & 0x40;
  const std::uint8_t flags = in.Byte();
  step = StepState();
  for (Hostile& h : step.Handlers) {
    const std::uint8_t event = in.Byte(), how = in.Byte();
    h.Event = event == 0xFF ? -1 : event % 40;
    h.What = static_cast<Act>(how % kActs);
    h.CallsLeft = 1 + (how >> 4) % 4;
  }
  std::string layout;
  if (flags & 1) layout = std::string(in.Take(in.U16() % 2048));

  Refill(fx, shape);
  // The main window's buttons open the program's other windows.
  const bool mainWindow = cls.Name() == "TMainFrm";
  if (mainWindow) fuzz::MakeMainWindowCompanions();
  ui::TComponent* c = nullptr;
  try {
    c = ui::CreateRegisteredComponent(cls, fx.Form);
    if (auto* control = dynamic_cast<ui::TControl*>(c); control && !dynamic_cast<ui::TCustomForm*>(c)) {
      control->SetParent(fx.Form);
      control->SetBounds(8, 8, 240, 120);
    }
    if (c && !layout.empty()) {
      rtl::TMemoryStream stream;
      stream.WriteBuffer(layout.data(), static_cast<std::int64_t>(layout.size()));
      stream.SetPosition(0);
      try {
        ui::ReadComponentFromStream(stream, c);
      } catch (const rtl::Exception&) {
      }
    }
    if (c) Bind(fx, c, shape);
  } catch (const rtl::Exception&) {
  }
  if (!c) {
    if (mainWindow) fuzz::FreeMainWindowCompanions();
    LeaveNothingBehind(fx);
    return 0;
  }
  fx.Control->Follow(c);
  const int events = ArmEvents(c, step.Handlers);
  for (Hostile& h : step.Handlers)
    if (h.Event >= events) h.Event = -1;
  if (std::getenv("CONTROL_USE_TRACE")) {
    std::fprintf(stderr, "class %s bound to %s%s%s%s, layout %zu bytes\n", cls.Name().c_str(),
                 Utf8(shape.Field).c_str(), shape.Filtered ? ", filtered" : "",
                 shape.Grouped ? ", grouped" : "", shape.ReadOnly ? ", read-only" : "", layout.size());
    for (const Hostile& h : step.Handlers)
      if (h.Event >= 0)
        std::fprintf(stderr, "handler on event %d %s on call %d\n", h.Event, kActNames[h.What], h.CallsLeft);
  }
  std::u16string known = fx.Known;
  // Asked once: an edit the control began is posted later by others, also
  // after a handler freed the control or cleared its field.
  const std::vector<String> edited = EditedFields(c, shape);
  // A click on a check box bound to a text field writes its values' texts.
  if (auto* b = dynamic_cast<grid::TCustomDBCheckBoxEx*>(c))
    Enter(fx, b->ValueChecked() + b->ValueUnchecked());
  try {
    uitest::Activate(fx.Form);
    // The handlers are armed: each of these may free the control.
    if (auto* form = dynamic_cast<ui::TCustomForm*>(Alive(fx))) form->Show();
    // Each input starts with the focus in the same place.
    if (fx.Elsewhere->CanFocus()) fx.Elsewhere->SetFocus();
    if (auto* w = dynamic_cast<ui::TWinControl*>(Alive(fx)); w && (flags & 2) && w->CanFocus()) w->SetFocus();
  } catch (const rtl::Exception&) {
  }
  uitest::ProcessEvents();

  // The tables as one step's checks read them after it are what the next
  // step starts from, unless a check ran a control's code in between.
  std::optional<Records> listNext, otherNext, mainNext;
  for (int n = 0; n < 48 && !in.Empty(); ++n) {
    ui::TComponent* before = Alive(fx);
    // Asked now: the step may free it.
    const bool ownsList = dynamic_cast<grid::TDBLookupGridEx*>(before) != nullptr;
    const bool droppedBefore = ListDropped(before);
    const Cursor listAt = CursorOf(fx.List), otherAt = CursorOf(fx.Other);
    const Records listRecords = listNext ? std::move(*listNext) : ListRecords(fx);
    const Records otherRecords = otherNext ? std::move(*otherNext) : OtherRecords(fx);
    const Records mainBefore = mainNext ? std::move(*mainNext) : MainRecords(fx);
    listNext.reset();
    otherNext.reset();
    mainNext.reset();
    const int lastIdBefore = lastId;
    const db::TDataSetState stateBefore = fx.Main->State();
    const bool filteredBefore = fx.Main->Active() && fx.Main->Filtered();
    const int idBefore = IdOfCurrent(fx.Main);
    auto* winBefore = dynamic_cast<ui::TWinControl*>(before);
    const bool hadFocus = winBefore && uitest::FocusWithin(winBefore);
    const int boxesBefore = fuzz::MessageBoxesShown();
    step.BoxesAtFree = -1;
    step.FreedByErrorBox = false;
    step.Raised = false;
    step.TableReset = false;
    StepKind kind;
    try {
      kind = RunStep(fx, in);
    } catch (const rtl::Exception&) {
      // A caller's call may be refused (a post of a record that breaks a rule).
    }
    step.Trace.push_back(step.Name);
    uitest::ProcessEvents();
    if (std::getenv("CONTROL_USE_TRACE")) Trace(fx);
    ui::TComponent* after = Alive(fx);
    const int boxes = fuzz::MessageBoxesShown();

    // A table the step did not edit keeps its place and its records. A
    // lookup grid's list is its own, and so is a dropped-down list's: its
    // cursor is its choice.
    const bool listShown = ownsList || kind.DropsDown || droppedBefore || ListDropped(after) ||
                           (OnLookupCell(after) && ListOnChosenKey(fx));
    if (!listShown && !(CursorOf(fx.List) == listAt))
      Broken("list-cursor", "the lookup list moved from record " + std::to_string(listAt.RecNo) + " to " +
                                std::to_string(fx.List->RecNo()));
    if (!(CursorOf(fx.Other) == otherAt))
      Broken("other-cursor", "the other grid's table moved from record " + std::to_string(otherAt.RecNo) +
                                 " to " + std::to_string(fx.Other->RecNo()));
    listNext = ListRecords(fx);
    otherNext = OtherRecords(fx);
    // A lookup grid's list is the table it shows, and the keys it does not
    // use act there as in any data grid: Ctrl+Delete deletes the list's
    // current record (a lookup grid asks no confirmation). Nothing else of
    // the list changes.
    if (*listNext != listRecords && !(ownsList && kind.CtrlDelete && OneRecordGone(listRecords, *listNext)))
      Broken("list-records", "the lookup list's records changed");
    if (*otherNext != otherRecords) Broken("other-records", "the other grid's records changed");

    // A handler that freed the control: the event ends without a word. The
    // box of an error met before the free is that error's answer.
    if (step.BoxesAtFree >= 0 && boxes > step.BoxesAtFree && !step.Raised && !step.FreedByErrorBox)
      Broken("freed-quietly", "a message box after a handler freed the control");

    if (!step.TableReset) {
      mainNext = MainRecords(fx);
      // A filter taken away shows records added while it hid them: their
      // numbers may lie past every one seen, yet they are not this step's.
      const bool filterLifted = filteredBefore && !(fx.Main->Active() && fx.Main->Filtered());
      CheckMain(fx, edited, mainBefore, *mainNext, kind, stateBefore, filterLifted ? lastId : lastIdBefore);
      if (kind.Batch) CheckBatch(fx, after, kind, idBefore, mainBefore, *mainNext);
    }

    auto* winAfter = dynamic_cast<ui::TWinControl*>(after);
    if (winAfter && hadFocus && !uitest::FocusWithin(winAfter) && boxes == boxesBefore && !step.Raised) {
      checking = true;
      CheckLeft(after);
      checking = false;
      listNext.reset();
      otherNext.reset();
      mainNext.reset();
    }
  }

  if (ui::TComponent* left = Alive(fx)) {
    fx.Control->Follow(nullptr);
    ui::Free(left);
  }
  fx.Control->Target = nullptr;
  if (mainWindow) fuzz::FreeMainWindowCompanions();
  uitest::ProcessEvents();
  // The grown set goes with this input.
  fx.Known.swap(known);
  try {
    // Still open, the table takes a record as it stands, before the refill
    // closes it and hides what the input left.
    if (fx.Main->Active()) {
      if (Editing(fx.Main)) fx.Main->Cancel();
      fx.Main->FieldByName(u"S")->SetReadOnly(false);
      fx.Main->Append();
      fx.Main->FieldByName(u"S")->SetAsString(u"ab");
      fx.Main->Cancel();
    }
    FillTables(fx);
    tablesFilled = true;
  } catch (const rtl::Exception& e) {
    step.Name = "the control freed";
    Broken("tables-usable", "the tables take no records after the control went: " + Utf8(e.Message()));
  }
  LeaveNothingBehind(fx);
  return 0;
}

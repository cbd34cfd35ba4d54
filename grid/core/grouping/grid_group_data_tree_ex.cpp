#include "grid/core/grouping/grid_group_data_tree_ex.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/classes/scoped_change.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/core/mem_table_intf_ex.h"
#include "grid/editor_support/tool_routines.h"
#include "platform/data/dataset.h"

namespace grid {

using Rel = TVariantRelationshipEx;

namespace {

// Reads a record view for as long as it lives, also when reading fails.
class TInstantRead {
 public:
  TInstantRead(IMemTableEx* Table, int View) : FTable(Table) {
    if (FTable) FTable->InstantReadEnter(View);
  }
  ~TInstantRead() {
    if (FTable) FTable->InstantReadLeave();
  }
  TInstantRead(const TInstantRead&) = delete;
  TInstantRead& operator=(const TInstantRead&) = delete;

 private:
  IMemTableEx* FTable;
};

TGroupDataTreeNodeEx* AsGroupNode(TBaseTreeNodeEx* Node) { return static_cast<TGroupDataTreeNodeEx*>(Node); }

// The record node of a view, halving each group's list of records, which
// adding keeps in rising view order. Nil also where that order does not
// hold: the caller then walks the whole tree.
TGroupDataTreeNodeEx* SearchRecordNode(TGroupDataTreeNodeEx* Parent, int View) {
  const int c = Parent->Count();
  if (c == 0) return nullptr;
  if (Parent->ChildAt(0)->NodeType() == dntDataSetRecordEx) {
    int lo = 0, hi = c - 1;
    while (lo <= hi) {
      const int m = lo + (hi - lo) / 2;
      TGroupDataTreeNodeEx* n = Parent->ChildAt(m);
      if (n->NodeType() != dntDataSetRecordEx) return nullptr;
      const int v = n->DataSetRecordViewNo();
      if (v == View) return n;
      if (v < View)
        lo = m + 1;
      else
        hi = m - 1;
    }
    return nullptr;
  }
  for (int i = 0; i < c; ++i)
    if (TGroupDataTreeNodeEx* found = SearchRecordNode(Parent->ChildAt(i), View)) return found;
  return nullptr;
}

}  // namespace

// --- nodes -------------------------------------------------------------------------------

int TGroupDataTreeNodeEx::RowHeight() {
  if (FRowHeightNeedUpdate) UpdateRowHeight();
  return FRowHeight;
}

void TGroupDataTreeNodeEx::UpdateRowHeight() {
  auto* tree = dynamic_cast<TGridGroupDataTreeEx*>(Owner());
  TCustomDBGridEx* grid = tree ? tree->GridDataGroups()->DBGrid() : nullptr;
  if (!grid) return;
  if (FGroupDataTreeNodeType == dntDataGroupEx) {
    SetRowHeight(grid->GroupNodeRowHeight(this));
    return;
  }
  // A record is read only when its row's height depends on it.
  if (!grid->RecordRowHeightsVary()) {
    SetRowHeight(grid->CalcDefaultRowHeight());
    return;
  }
  TInstantRead read(grid->MemTable(), FDataSetRecordViewNo);
  SetRowHeight(grid->CalcDefaultRowHeight());
}

void TGroupDataTreeNodeEx::MarkAsRecord(int ViewRecNo, rtl::Variant FullKey) {
  FDataGroup = nullptr;
  FGroupDataTreeNodeType = dntDataSetRecordEx;
  FDataSetRecordViewNo = ViewRecNo;
  FFullKey = std::move(FullKey);
  FKeyValue = rtl::Variant(ViewRecNo);
  RowDataChanged();
}

// --- the tree ----------------------------------------------------------------------------

TGridGroupDataTreeEx::TGridGroupDataTreeEx(TGridDataGroupsEx* AGridDataGroups, TTreeNodeClassEx ItemClass)
    : TTreeListEx(std::move(ItemClass)), FGridDataGroups(AGridDataGroups) {}

TGridGroupDataTreeEx::~TGridGroupDataTreeEx() { FlatVisibleList.clear(); }

IMemTableEx* TGridGroupDataTreeEx::MemTable() const {
  TCustomDBGridEx* grid = FGridDataGroups->DBGrid();
  return grid ? grid->MemTable() : nullptr;
}

TGroupDataTreeNodeEx* TGridGroupDataTreeEx::FlatVisibleNodeAt(int Index) const {
  if (Index < 0 || Index >= FlatVisibleCount()) return nullptr;
  return FlatVisibleList[static_cast<std::size_t>(Index)];
}

void TGridGroupDataTreeEx::ExpandedChanged(TBaseTreeNodeEx* Node) {
  TTreeListEx::ExpandedChanged(Node);
  if (FUpateCount == 0) RebuildFlatVisibleList();
}

TGroupDataTreeNodeEx* TGridGroupDataTreeEx::GetNodeToInsertForKey1(TGroupDataTreeNodeEx* ParentNode,
                                                                   const rtl::Variant& Key1,
                                                                   TSortOrderEx SortOrder,
                                                                   TNodeAttachModeEx& InsertMode) {
  const Rel afterRel = SortOrder == soAscEx ? Rel::GreaterThan : Rel::LessThan;
  const Rel beforeRel = SortOrder == soAscEx ? Rel::LessThan : Rel::GreaterThan;
  auto rel = [&](int i) { return CompareVariantValues(ParentNode->ChildAt(i)->KeyValue(), Key1); };
  const int c = ParentNode->Count();
  if (c == 0) {
    InsertMode = naAddChildEx;
    return nullptr;
  }
  if (rel(0) == afterRel) {
    InsertMode = naInsertEx;
    return ParentNode->ChildAt(0);
  }
  if (rel(c - 1) == beforeRel) {
    InsertMode = naAddEx;
    return ParentNode->ChildAt(c - 1);
  }
  int lo = 0, hi = c - 1, m = (c - 1) / 2;
  for (;;) {
    const Rel r = rel(m);
    if (r == afterRel) {
      hi = m;
    } else if (r == beforeRel) {
      lo = m;
    } else {
      InsertMode = naAddChildEx;
      return ParentNode->ChildAt(m);
    }
    const int next = (lo + hi) / 2;
    if (next == m) {
      TGroupDataTreeNodeEx* found = ParentNode->ChildAt(m + 1);
      InsertMode = CompareVariantValues(found->KeyValue(), Key1) == Rel::Equal ? naAddChildEx : naInsertEx;
      return found;
    }
    m = next;
  }
}

// A group found or made, and what is known of its last child: a run of
// additions appends records in rising view order, and reading the last
// child of a group made long ago costs a trip to memory per record.
struct TGridGroupDataTreeEx::TGroupEntry {
  static constexpr int kUnknown = -2;  // else -1 (no record last) or its view
  TGroupDataTreeNodeEx* Group;
  int LastView = kUnknown;
};

namespace {

// Groups by parent and key, in one array probed in turn: a look-up per
// level and record costs one trip to memory, where a table of linked
// buckets costs two or three. It only grows, as a run of additions does.
template <class Key, class Entry>
class TGroupTable {
 public:
  Entry* Find(const void* Parent, const Key& K) {
    if (FSlots.empty()) return nullptr;
    for (std::size_t i = Hash(Parent, K) & FMask;; i = (i + 1) & FMask) {
      Slot& s = FSlots[i];
      if (!s.Parent) return nullptr;
      if (s.Parent == Parent && s.FKey == K) return &s.Value;
    }
  }
  // The entry of a pair already held stays as it is.
  Entry* Add(const void* Parent, const Key& K, const Entry& Value) {
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    for (std::size_t i = Hash(Parent, K) & FMask;; i = (i + 1) & FMask) {
      Slot& s = FSlots[i];
      if (s.Parent == Parent && s.FKey == K) return &s.Value;
      if (s.Parent) continue;
      s.Parent = Parent;
      s.FKey = K;
      s.Value = Value;
      ++FCount;
      return &s.Value;
    }
  }

 private:
  struct Slot {
    const void* Parent = nullptr;
    Key FKey{};
    Entry Value{nullptr};
  };
  static std::size_t Hash(const void* Parent, const Key& K) {
    std::uint64_t h =
        std::hash<Key>()(K) ^ (reinterpret_cast<std::uintptr_t>(Parent) * 0x9E3779B97F4A7C15ull);
    // Node addresses differ in their high bits, small integers in their low
    // ones: both must reach the bits the mask keeps.
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
  }
  void Grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, FSlots.size() * 2));
    old.swap(FSlots);
    FMask = FSlots.size() - 1;
    FCount = 0;
    for (Slot& s : old)
      if (s.Parent) Add(s.Parent, s.FKey, s.Value);
  }
  std::vector<Slot> FSlots;
  std::size_t FMask = 0;
  std::size_t FCount = 0;
};

}  // namespace

// Identical texts or integers always land in the same group, so a group
// once found for one under its parent is found again without a search. Keys
// of other kinds, and equal keys of different kinds, take the search.
struct TGridGroupDataTreeEx::TGroupLookup {
  using TEntry = TGroupEntry;
  TGroupTable<String, TEntry> Texts;
  TGroupTable<std::int64_t, TEntry> Integers;

  static bool IsInteger(const rtl::Variant& K) {
    const rtl::TVarType t = K.VarType();
    return t == rtl::varSmallint || t == rtl::varInteger || t == rtl::varInt64;
  }
  TEntry* Find(const TGroupDataTreeNodeEx* Parent, const rtl::Variant& K) {
    if (K.VarType() == rtl::varUString) return Texts.Find(Parent, K.AsString());
    if (IsInteger(K)) return Integers.Find(Parent, K.AsInt64());
    return nullptr;
  }
  TEntry* Remember(const TGroupDataTreeNodeEx* Parent, const rtl::Variant& K, TGroupDataTreeNodeEx* Group) {
    if (K.VarType() == rtl::varUString) return Texts.Add(Parent, K.AsString(), TEntry{Group});
    if (IsInteger(K)) return Integers.Add(Parent, K.AsInt64(), TEntry{Group});
    return nullptr;
  }
};

TGroupDataTreeNodeEx* TGridGroupDataTreeEx::AddRecordNodeForKey(const rtl::Variant& AKey) {
  return AddRecordNode(AKey, nullptr);
}

TGroupDataTreeNodeEx* TGridGroupDataTreeEx::GroupOfKey(TGroupDataTreeNodeEx* Parent, int FromLevel,
                                                       const rtl::Variant& AKey, TGroupLookup* Lookup,
                                                       TGroupEntry** Innermost) {
  const int n = FGridDataGroups->ActiveGroupLevelsCount();
  TGroupDataTreeNodeEx* parent = Parent;
  TGroupDataTreeNodeEx* node = Parent;
  TNodeAttachModeEx mode = naAddChildEx;
  bool making = false;
  TGroupEntry* entry = nullptr;
  for (int i = FromLevel; i < n; ++i) {
    TGridDataGroupLevelEx* level = FGridDataGroups->ActiveGroupLevelAt(i);
    const rtl::Variant& k = AKey[i];
    if (!making && Lookup)
      if ((entry = Lookup->Find(parent, k))) {
        parent = entry->Group;
        continue;
      }
    if (!making && mode == naAddChildEx && node)
      node = GetNodeToInsertForKey1(parent, k, level->SortOrder(), mode);
    if (!making && mode == naAddChildEx && node) {
      if (Lookup) entry = Lookup->Remember(parent, k, node);
      parent = node;
      continue;
    }
    TGroupDataTreeNodeEx* group;
    if (!making && node) {
      group = AsGroupNode(CreateNodeApart(String(), nullptr));
      try {
        AddNode(group, node, mode, true);
      } catch (...) {
        delete group;
        throw;
      }
    } else {
      group = AsGroupNode(AddChild(String(), parent, nullptr));
    }
    making = true;
    group->SetDataGroup(level);
    group->SetNodeType(dntDataGroupEx);
    group->SetKeyValue(k);
    group->SetExpanded(FGridDataGroups->DefaultStateExpanded());
    group->RowDataChanged();
    if (Lookup) entry = Lookup->Remember(parent, k, group);
    parent = group;
  }
  if (Innermost) *Innermost = entry;
  return parent;
}

TGroupDataTreeNodeEx* TGridGroupDataTreeEx::AddRecordNode(const rtl::Variant& AKey, TGroupLookup* Lookup) {
  const int n = FGridDataGroups->ActiveGroupLevelsCount();
  TGroupEntry* entry = nullptr;
  TGroupDataTreeNodeEx* parent = GroupOfKey(Root(), 0, AKey, Lookup, &entry);
  const rtl::Variant& k = AKey[n];
  // Views come in rising order while all are added: after the last record
  // node is where the search would place the next one. Only this run adds
  // children to an innermost group, so what it knows of the last stays true.
  if (Lookup) {
    int last = entry ? entry->LastView : TGroupEntry::kUnknown;
    if (last == TGroupEntry::kUnknown) {
      TGroupDataTreeNodeEx* child = parent->Count() > 0 ? parent->ChildAt(parent->Count() - 1) : nullptr;
      last = child && child->NodeType() == dntDataSetRecordEx ? child->DataSetRecordViewNo() : -1;
    }
    if (last >= 0 && k.VarType() == rtl::varInteger && last < k.AsInteger()) {
      TGroupDataTreeNodeEx* record = AsGroupNode(AddChild(String(), parent, nullptr));
      if (entry) entry->LastView = k.AsInteger();
      return record;
    }
    if (entry) entry->LastView = TGroupEntry::kUnknown;
  }
  TNodeAttachModeEx recordMode = naAddChildEx;
  TGroupDataTreeNodeEx* sibling = GetNodeToInsertForKey1(parent, k, soAscEx, recordMode);
  if (!sibling) return AsGroupNode(AddChild(String(), parent, nullptr));
  if (recordMode == naAddChildEx) recordMode = naInsertEx;
  TGroupDataTreeNodeEx* record = AsGroupNode(CreateNodeApart(String(), nullptr));
  try {
    AddNode(record, sibling, recordMode, true);
  } catch (...) {
    delete record;
    throw;
  }
  return record;
}

bool TGridGroupDataTreeEx::ReadRecordKey(IMemTableEx* AIntMemTable, int View, rtl::Variant& Key) {
  const int n = FGridDataGroups->ActiveGroupLevelsCount();
  TInstantRead read(AIntMemTable, View);
  // A fresh array per record: the nodes keep their keys.
  Key = rtl::VarArrayCreate(0, n);
  for (int i = 0; i < n && !FGridDataGroups->KeysStale(); ++i)
    Key[i] = FGridDataGroups->ActiveGroupLevelAt(i)->GetKeyValue();
  if (FGridDataGroups->KeysStale()) return false;
  Key[n] = rtl::Variant(View);
  return true;
}

void TGridGroupDataTreeEx::AddAllRecords(IMemTableEx* AIntMemTable) {
  const int count = AIntMemTable->RecordViewCount();
  TGroupLookup lookup;
  const TKeyReadingScope reading(FGridDataGroups);
  for (int r = 0; r < count; ++r) {
    rtl::Variant full;
    if (!ReadRecordKey(AIntMemTable, r, full)) return;
    TGroupDataTreeNodeEx* record = AddRecordNode(full, &lookup);
    record->MarkAsRecord(r, std::move(full));
  }
}

void TGridGroupDataTreeEx::RebuildDataTree(IMemTableEx* AIntMemTable) {
  FKeptLevels = 0;
  FlatVisibleList.clear();
  Clear();
  Rebuild([&] {
    if (AIntMemTable) AddAllRecords(AIntMemTable);
  });
}

void TGridGroupDataTreeEx::RebuildDataTreeEx(IMemTableEx* AIntMemTable) {
  const int kept = std::exchange(FKeptLevels, 0);
  Rebuild([&] {
    // A level added or taken below the others leaves the groups above it
    // as they were: moving the record nodes is far cheaper than freeing
    // and making a node per record again.
    if (AIntMemTable && kept > 0 && RegroupInPlace(AIntMemTable, kept)) return;
    DeleteRecordNodes();
    if (AIntMemTable) AddAllRecords(AIntMemTable);
    DeleteEmptyNodes();
  });
}

void TGridGroupDataTreeEx::Rebuild(const std::function<void()>& Work) {
  {
    // Nodes went and came: the rows must not name any of the old ones.
    ui::TScopeExit rebuild([this] { RebuildFlatVisibleList(); });
    ui::TUpdateLock lock(*this);
    Work();
  }
  // The record nodes are all new here: each measures its row when the grid
  // first asks for it, instead of every record being read once more now.
  UpdateGroupRowHeights(Root());
}

void TGridGroupDataTreeEx::RebuildFlatVisibleList() {
  FlatVisibleList.clear();
  for (TBaseTreeNodeEx* n = GetFirstVisible(); n; n = GetNextVisible(n, true))
    FlatVisibleList.push_back(AsGroupNode(n));
  if (TCustomDBGridEx* grid = FGridDataGroups->DBGrid()) grid->GroupingRowCountChanged();
}

void TGridGroupDataTreeEx::RenumberRecords(int From, int Delta) {
  for (TGroupDataTreeNodeEx* n = First(); n && n != Root(); n = Next(n)) {
    if (n->NodeType() != dntDataSetRecordEx || n->DataSetRecordViewNo() < From) continue;
    const int view = n->DataSetRecordViewNo() + Delta;
    n->SetDataSetRecordViewNo(view);
    n->SetKeyValue(rtl::Variant(view));
    rtl::Variant key = n->FullKey();
    if (rtl::VarIsArray(key)) {
      key[rtl::VarArrayHighBound(key)] = rtl::Variant(view);
      n->SetFullKey(key);
    }
  }
}

void TGridGroupDataTreeEx::RecordInserted(int RecNum) {
  RenumberRecords(RecNum, 1);
  IMemTableEx* table = MemTable();
  TCustomDBGridEx* grid = FGridDataGroups->DBGrid();
  TGroupDataTreeNodeEx* node = nullptr;
  bool own = false;
  const TKeyReadingScope reading(FGridDataGroups);
  {
    TInstantRead read(table, RecNum);
    rtl::Variant key = FGridDataGroups->GetKeyValueForViewRecNo(RecNum);
    if (FGridDataGroups->KeysStale()) return;
    db::TDataSet* ds = grid && grid->DataLink() ? grid->DataLink()->DataSet() : nullptr;
    own = ds && ds->State() == db::dsInsert && table && table->CurrentRecordView() == RecNum;
    if (own) {
      // The key fields' handlers may free the grid, and this tree with it:
      // the table's call to the grid takes the abort.
      const ui::TLifeMark gridAlive = grid->LifeMark();
      SetDataSetkeyValue();
      if (!*gridAlive) throw EPaintAbandoned(u"The key field's handler freed the grid");
      const rtl::Variant& inserting = FGridDataGroups->InsertingKeyValue();
      if (rtl::VarIsArray(inserting)) {
        for (int i = 0; i < rtl::VarArrayHighBound(key) && i <= rtl::VarArrayHighBound(inserting); ++i)
          key[i] = inserting[i];
      }
      FGridDataGroups->SetInsertingKeyValue(rtl::Variant());
      // The fields written tell their handlers, which may regroup.
      if (FGridDataGroups->KeysStale()) return;
    }
    node = AddRecordNodeForKey(key);
    node->MarkAsRecord(RecNum, key);
  }
  if (own) ExpandNodePathToView(node);
  RebuildFlatVisibleList();
}

void TGridGroupDataTreeEx::SetDataSetkeyValue() {
  const rtl::Variant& key = FGridDataGroups->InsertingKeyValue();
  if (!rtl::VarIsArray(key)) return;
  std::vector<db::TField*> fields;
  std::vector<rtl::Variant> values;
  for (int i = 0; i < FGridDataGroups->ActiveGroupLevelsCount() && i <= rtl::VarArrayHighBound(key); ++i) {
    auto* column = dynamic_cast<TColumnEx*>(FGridDataGroups->ActiveGroupLevelAt(i)->Column());
    if (db::TField* field = column ? column->Field() : nullptr) {
      fields.push_back(field);
      values.push_back(key[i]);
    }
  }
  if (fields.empty()) return;
  rtl::Variant parts = rtl::VarArrayCreate(0, static_cast<int>(values.size()) - 1);
  for (std::size_t i = 0; i < values.size(); ++i) parts[static_cast<int>(i)] = values[i];
  // The group's key is taken whole or not at all: a level's field that
  // refuses its part, or a handler that posts the record half way, leaves
  // the new record without any of it. The fields and the values are the
  // dataset's and the writer's own: a handler that frees the grid, and this
  // tree with it, does not stop the key half way.
  SetDataSetFieldValues(fields.front()->DataSet(), fields, fields.size() == 1 ? values.front() : parts);
}

void TGridGroupDataTreeEx::RecordChanged(int RecNum) {
  const TKeyReadingScope reading(FGridDataGroups);
  rtl::Variant key = FGridDataGroups->GetKeyValueForViewRecNo(RecNum);
  if (FGridDataGroups->KeysStale()) return;
  TGroupDataTreeNodeEx* node = GetNodeByRecordViewNo(RecNum);
  if (!node) {
    // A record the tree missed gets its node rather than being lost.
    AddRecordNodeForKey(key)->MarkAsRecord(RecNum, key);
    RebuildFlatVisibleList();
    return;
  }
  if (CompareVariantValues(key, node->FullKey()) != Rel::Equal) {
    node->SetFullKey(key);
    UpdateRecordNodePosInTree(node);
    RebuildFlatVisibleList();
    return;
  }
  node->RowDataChanged();
  const int i = IndexOfVisibleNode(node);
  if (i >= 0)
    if (TCustomDBGridEx* grid = FGridDataGroups->DBGrid()) grid->UpdateDataRowHeight(i);
}

void TGridGroupDataTreeEx::UpdateRecordNodePosInTree(TGroupDataTreeNodeEx* RecNode) {
  const rtl::Variant key = RecNode->FullKey();
  const int view = RecNode->DataSetRecordViewNo();
  DeleteRecordNode(RecNode);
  AddRecordNodeForKey(key)->MarkAsRecord(view, key);
}

void TGridGroupDataTreeEx::DeleteRecordNode(TGroupDataTreeNodeEx* RecNode) {
  const int n = FGridDataGroups->ActiveGroupLevelsCount();
  TGroupDataTreeNodeEx* parent = RecNode->Parent();
  DeleteNode(RecNode, true);
  for (int i = 0; i < n && parent && parent != Root() && parent->Count() == 0; ++i) {
    TGroupDataTreeNodeEx* up = parent->Parent();
    DeleteNode(parent, true);
    parent = up;
  }
}

void TGridGroupDataTreeEx::RecordDeleted(int RecNum) {
  if (TGroupDataTreeNodeEx* node = GetNodeByRecordViewNo(RecNum)) DeleteRecordNode(node);
  RenumberRecords(RecNum + 1, -1);
  RebuildFlatVisibleList();
}

namespace {

void DeleteRecordsUnder(TGridGroupDataTreeEx& Tree, TGroupDataTreeNodeEx* Parent) {
  bool onlyRecords = true;
  for (int i = 0; i < Parent->Count() && onlyRecords; ++i)
    onlyRecords = Parent->ChildAt(i)->NodeType() == dntDataSetRecordEx;
  // A group holding only records, as every innermost group does, drops them
  // all at once instead of one by one from its list; the emptied group is
  // refilled or goes with the empty ones after the rebuild.
  if (onlyRecords) {
    if (Parent->Count() > 0) Tree.DeleteChildren(Parent);
    return;
  }
  // Last first, so that the indexes of the children still to come stay valid.
  for (int i = Parent->Count() - 1; i >= 0; --i) {
    TGroupDataTreeNodeEx* child = Parent->ChildAt(i);
    if (child->NodeType() == dntDataSetRecordEx)
      Tree.DeleteNode(child, false);
    else
      DeleteRecordsUnder(Tree, child);
  }
}

}  // namespace

void TGridGroupDataTreeEx::DeleteRecordNodes() {
  FlatVisibleList.clear();
  DeleteRecordsUnder(*this, Root());
  BuildChildrenIndex(Root(), true);
  const int count = FGridDataGroups->ActiveGroupLevelsCount();
  std::vector<TGroupDataTreeNodeEx*> stale;
  for (TGroupDataTreeNodeEx* n = First(); n && n != Root(); n = Next(n)) {
    if (n->NodeType() != dntDataGroupEx || n->Count() > 0) continue;
    const int level = n->Level();
    if (level > count || FGridDataGroups->ActiveGroupLevelAt(level - 1) != n->DataGroup()) stale.push_back(n);
  }
  for (auto it = stale.rbegin(); it != stale.rend(); ++it) DeleteNode(*it, false);
  BuildChildrenIndex(Root(), true);
}

void TGridGroupDataTreeEx::DeleteEmptyNodes() {
  FlatVisibleList.clear();
  DeleteEmptyGroupsUnder(Root());
}

void TGridGroupDataTreeEx::DeleteEmptyGroupsUnder(TGroupDataTreeNodeEx* Parent) {
  // Children first: a group left with only empty groups goes as well.
  for (int i = Parent->Count() - 1; i >= 0; --i) {
    TGroupDataTreeNodeEx* child = Parent->ChildAt(i);
    if (child->NodeType() != dntDataGroupEx) continue;
    DeleteEmptyGroupsUnder(child);
    if (child->Count() == 0) DeleteNode(child, true);
  }
}

void TGridGroupDataTreeEx::DeleteRecordNodesUpToLevel(int Level) {
  FlatVisibleList.clear();
  if (Level <= 1) {
    Clear();
    return;
  }
  std::vector<TGroupDataTreeNodeEx*> groups;
  for (TGroupDataTreeNodeEx* n = First(); n && n != Root(); n = Next(n))
    if (n->Level() == Level && n->NodeType() == dntDataGroupEx) groups.push_back(n);
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) DeleteNode(*it, false);
  BuildChildrenIndex(Root(), true);
}

namespace {

// Takes the record nodes out of Parent's subtree into Records, leaving its
// groups where they are.
void TakeRecordsUnder(TGroupDataTreeNodeEx* Parent, std::vector<TGroupDataTreeNodeEx*>& Records) {
  std::vector<TGroupDataTreeNodeEx*> groups;
  const std::size_t before = Records.size();
  for (int i = 0; i < Parent->Count(); ++i) {
    TGroupDataTreeNodeEx* child = Parent->ChildAt(i);
    if (child->NodeType() == dntDataSetRecordEx) {
      Records.push_back(child);
    } else {
      TakeRecordsUnder(child, Records);
      groups.push_back(child);
    }
  }
  if (Records.size() == before) return;
  Parent->ClearChildLists();
  for (TGroupDataTreeNodeEx* group : groups) Parent->Add(group);
}

bool ByView(const TGroupDataTreeNodeEx* A, const TGroupDataTreeNodeEx* B) {
  return A->DataSetRecordViewNo() < B->DataSetRecordViewNo();
}

// The groups of Level under Parent, a node of a level above it.
void GroupsAtLevel(TGroupDataTreeNodeEx* Parent, int Level, std::vector<TGroupDataTreeNodeEx*>& Groups) {
  for (int i = 0; i < Parent->Count(); ++i) {
    TGroupDataTreeNodeEx* child = Parent->ChildAt(i);
    if (child->NodeType() != dntDataGroupEx) continue;
    if (child->Level() == Level)
      Groups.push_back(child);
    else
      GroupsAtLevel(child, Level, Groups);
  }
}

}  // namespace

void TGridGroupDataTreeEx::LiftRecordsToLevel(int Level) {
  if (Level < 1) {
    DeleteRecordNodesUpToLevel(Level + 1);
    return;
  }
  FlatVisibleList.clear();
  std::vector<TGroupDataTreeNodeEx*> holders;
  GroupsAtLevel(Root(), Level, holders);
  std::vector<TGroupDataTreeNodeEx*> records;
  for (TGroupDataTreeNodeEx* holder : holders) {
    bool deeper = false;
    for (int i = 0; i < holder->Count() && !deeper; ++i)
      deeper = holder->ChildAt(i)->NodeType() == dntDataGroupEx;
    if (!deeper) continue;
    records.clear();
    TakeRecordsUnder(holder, records);
    DeleteChildren(holder);
    // Each group held its records in view order; together they are too.
    std::sort(records.begin(), records.end(), ByView);
    for (TGroupDataTreeNodeEx* record : records) AddNode(record, holder, naAddChildEx, false);
  }
}

bool TGridGroupDataTreeEx::RegroupInPlace(IMemTableEx* AIntMemTable, int Kept) {
  const int n = FGridDataGroups->ActiveGroupLevelsCount();
  const int count = AIntMemTable->RecordViewCount();
  if (Kept > n || count <= 0) return false;
  // The shape a rebuild keeps: groups of the kept levels, bound to them,
  // and below them every record of the table once, nothing else.
  std::vector<TGroupDataTreeNodeEx*> byView(static_cast<std::size_t>(count), nullptr);
  std::vector<TGroupDataTreeNodeEx*> holders;
  int records = 0;
  bool emptyGroups = false;
  std::function<bool(TGroupDataTreeNodeEx*)> shaped = [&](TGroupDataTreeNodeEx* Parent) {
    const int level = Parent->Level();
    if (level == Kept) holders.push_back(Parent);
    if (Parent->Count() == 0) emptyGroups = true;
    for (int i = 0; i < Parent->Count(); ++i) {
      TGroupDataTreeNodeEx* child = Parent->ChildAt(i);
      if (level < Kept) {
        if (child->NodeType() != dntDataGroupEx ||
            child->DataGroup() != FGridDataGroups->ActiveGroupLevelAt(level))
          return false;
        if (!shaped(child)) return false;
        continue;
      }
      if (child->NodeType() != dntDataSetRecordEx || child->Count() > 0 || !child->Visible()) return false;
      const int view = child->DataSetRecordViewNo();
      if (view < 0 || view >= count || byView[static_cast<std::size_t>(view)]) return false;
      byView[static_cast<std::size_t>(view)] = child;
      ++records;
    }
    return true;
  };
  if (!shaped(Root()) || records != count) return false;

  // The keys as a fresh build reads them; each record must still belong to
  // the kept groups that hold it.
  std::vector<rtl::Variant> keys(static_cast<std::size_t>(count));
  {
    const TKeyReadingScope reading(FGridDataGroups);
    for (int r = 0; r < count; ++r) {
      rtl::Variant full;
      // The levels changed under the reading: its end regroups.
      if (!ReadRecordKey(AIntMemTable, r, full)) return true;
      TGroupDataTreeNodeEx* group = byView[static_cast<std::size_t>(r)]->Parent();
      for (int i = Kept - 1; i >= 0; --i, group = group->Parent())
        if (CompareVariantValues(group->KeyValue(), full[i]) != Rel::Equal) return false;
      keys[static_cast<std::size_t>(r)] = std::move(full);
    }
  }

  // Each record leaves its group and, in view order as a fresh build adds
  // them, joins the group of its key below it (the same group again where
  // no level was added).
  for (TGroupDataTreeNodeEx* holder : holders) holder->ClearChildLists();
  TGroupLookup lookup;
  int r = 0;
  try {
    for (; r < count; ++r) {
      TGroupDataTreeNodeEx* record = byView[static_cast<std::size_t>(r)];
      rtl::Variant& key = keys[static_cast<std::size_t>(r)];
      TGroupDataTreeNodeEx* holder = record->Parent();
      AddNode(record, Kept < n ? GroupOfKey(holder, Kept, key, &lookup) : holder, naAddChildEx, false);
      record->MarkAsRecord(r, std::move(key));
    }
  } catch (...) {
    // Out of memory for a group: the records not yet placed go back to the
    // groups that held them (a refused node was not linked), none is lost.
    for (; r < count; ++r) {
      TGroupDataTreeNodeEx* record = byView[static_cast<std::size_t>(r)];
      AddNode(record, record->Parent(), naAddChildEx, false);
    }
    throw;
  }
  // Every group made here holds a record: only groups empty before go.
  if (emptyGroups) DeleteEmptyNodes();
  return true;
}

void TGridGroupDataTreeEx::ExpandNodePathToView(TGroupDataTreeNodeEx* Node) {
  const ui::TUpdateLock update(this);
  for (TGroupDataTreeNodeEx* p = Node ? Node->Parent() : nullptr; p && p != Root(); p = p->Parent())
    p->SetExpanded(true);
}

int TGridGroupDataTreeEx::CompareNodes(TBaseTreeNodeEx* Node1, TBaseTreeNodeEx* Node2, int ParamSort) {
  auto* a = AsGroupNode(Node1);
  auto* b = AsGroupNode(Node2);
  if (a->NodeType() == dntDataSetRecordEx) return 0;
  int r = 0;
  switch (CompareVariantValues(a->KeyValue(), b->KeyValue())) {
    case Rel::LessThan:
      r = -1;
      break;
    case Rel::GreaterThan:
      r = 1;
      break;
    default:
      r = 0;
      break;
  }
  return ParamSort == soDescEx ? -r : r;
}

void TGridGroupDataTreeEx::ResortLevel(int LevelIndex, TSortOrderEx SortOrder) {
  auto compare = [this](TBaseTreeNodeEx* A, TBaseTreeNodeEx* B, int P) { return CompareNodes(A, B, P); };
  if (LevelIndex == 0) {
    Root()->SortData(SortOrder, false, compare);
  } else {
    const ui::TUpdateLock update(this);
    for (TGroupDataTreeNodeEx* n = GetFirstNodeAtLevel(LevelIndex); n; n = GetNextNodeAtLevel(n, LevelIndex))
      n->SortData(SortOrder, false, compare);
  }
  RebuildFlatVisibleList();
}

void TGridGroupDataTreeEx::SetLevelExpanded(int Level, bool Value) {
  {
    const ui::TUpdateLock update(this);
    // A handler of the expanded state that deletes nodes ends the walk.
    const unsigned deletions = Deletions();
    for (TGroupDataTreeNodeEx* n = GetFirstNodeAtLevel(Level); n; n = GetNextNodeAtLevel(n, Level)) {
      n->SetExpanded(Value);
      if (Deletions() != deletions) break;
    }
  }
  RebuildFlatVisibleList();
}

void TGridGroupDataTreeEx::CollapseLevel(int Level) { SetLevelExpanded(Level, false); }

void TGridGroupDataTreeEx::ExpandLevel(int Level) { SetLevelExpanded(Level, true); }

TGroupDataTreeNodeEx* TGridGroupDataTreeEx::GetFirstNodeAtLevel(int Level) {
  for (TGroupDataTreeNodeEx* n = First(); n && n != Root(); n = Next(n))
    if (n->Level() == Level) return n;
  return nullptr;
}

TGroupDataTreeNodeEx* TGridGroupDataTreeEx::GetNextNodeAtLevel(TGroupDataTreeNodeEx* Node, int Level) {
  for (TGroupDataTreeNodeEx* n = Node ? Next(Node) : nullptr; n && n != Root(); n = Next(n))
    if (n->Level() == Level) return n;
  return nullptr;
}

TGroupDataTreeNodeEx* TGridGroupDataTreeEx::GetNodeByRecordViewNo(int RecordViewNo) {
  if (TGroupDataTreeNodeEx* found = SearchRecordNode(Root(), RecordViewNo)) return found;
  for (TGroupDataTreeNodeEx* n = First(); n && n != Root(); n = Next(n))
    if (n->NodeType() == dntDataSetRecordEx && n->DataSetRecordViewNo() == RecordViewNo) return n;
  return nullptr;
}

int TGridGroupDataTreeEx::IndexOfVisibleNode(TGroupDataTreeNodeEx* Node) const {
  auto it = std::find(FlatVisibleList.begin(), FlatVisibleList.end(), Node);
  return it == FlatVisibleList.end() ? -1 : static_cast<int>(it - FlatVisibleList.begin());
}

int TGridGroupDataTreeEx::IndexOfVisibleRecordViewNo(int RecordViewNo) const {
  for (std::size_t i = 0; i < FlatVisibleList.size(); ++i) {
    const TGroupDataTreeNodeEx* n = FlatVisibleList[i];
    if (n->NodeType() == dntDataSetRecordEx && n->DataSetRecordViewNo() == RecordViewNo)
      return static_cast<int>(i);
  }
  return -1;
}

void TGridGroupDataTreeEx::UpdateAllDataRowHeights() {
  for (TGroupDataTreeNodeEx* n = First(); n && n != Root(); n = Next(n)) n->UpdateRowHeight();
}

void TGridGroupDataTreeEx::UpdateGroupRowHeights(TGroupDataTreeNodeEx* Parent) {
  // After a rebuild records lie only under the innermost groups, which hold
  // nothing else: their thousands of nodes need not be visited.
  if (Parent->Count() == 0 || Parent->ChildAt(0)->NodeType() != dntDataGroupEx) return;
  for (int i = 0; i < Parent->Count(); ++i) {
    TGroupDataTreeNodeEx* child = Parent->ChildAt(i);
    if (child->NodeType() != dntDataGroupEx) continue;
    child->UpdateRowHeight();
    UpdateGroupRowHeights(child);
  }
}

}  // namespace grid

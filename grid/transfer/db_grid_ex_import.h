// Import into a data grid's dataset: the grid's selection (or, with nothing
// selected, the current record and column onwards) decides which records
// and columns receive the data; the concrete readers parse the bytes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "grid/core/columns/column_ex.h"
#include "grid/transfer/transfer_walk.h"
#include "platform/runtime/streams.h"

namespace grid {

class TCustomDBGridEx;

class TDBGridExImport {
 public:
  TDBGridExImport() = default;
  virtual ~TDBGridExImport() = default;
  TDBGridExImport(const TDBGridExImport&) = delete;
  TDBGridExImport& operator=(const TDBGridExImport&) = delete;

  TCustomDBGridEx* DBGridEx() const { return FDBGridEx; }
  void SetDBGridEx(TCustomDBGridEx* Value) { FDBGridEx = Value; }

  // Reads from the stream's position. With IsImportAll the selection is
  // cleared and the data goes in from the first record and visible column.
  virtual void ImportFromStream(rtl::TStream& AStream, bool IsImportAll);
  void ImportFromFile(const String& FileName, bool IsImportAll);

 protected:
  virtual void ReadPrefix() {}
  virtual void ReadSuffix() {}
  virtual void ReadRecord(const std::vector<TColumnEx*>& ColumnsList);
  virtual void ReadDataCell(TColumnEx*) {}

  // Appends (or inserts) records while the source lasts.
  void AppendRecords();
  // An assignment failed: asks whether to go on ("All" stops asking; "No"
  // ends the import with a silent abort).
  static void AskIgnoreError(const String& Message, bool& IgnoreAll);
  // Whether a cell of the column may be written: the walk is on track (no
  // handler freed the grid or its dataset, gave the grid another one or
  // moved it) and the column is still one of the grid's (a field's handler
  // run by an assignment may have deleted columns of the import list).
  bool ImportColumnStands(const TColumnEx* Column) const;
  // Whether the walk is on track; cells that write more than one field ask
  // before each.
  bool ImportOnTrack() const { return FWalk.OnTrack(); }

  TCustomDBGridEx* FDBGridEx = nullptr;
  rtl::TStream* FStream = nullptr;
  std::vector<TColumnEx*> FImpCols;
  bool Eos = false;
  // The walk of the import under way.
  TTransferWalk FWalk;

 private:
  // Reads one line into the current record of the dataset.
  void OverwriteRecord();
  void Fill(bool& AppendMode, bool& Inserting, const std::function<void()>& ReturnToSaved);
  bool FAppendMode = false;
};

using TDBGridExImportClass = std::unique_ptr<TDBGridExImport> (*)();
template <class T>
std::unique_ptr<TDBGridExImport> ImportClassOf() {
  return std::make_unique<T>();
}

// Makes an importer, binds it to the grid, imports and frees it (also on failure).
void ImportGridFromStream(TDBGridExImportClass ImportClass, TCustomDBGridEx* Grid, rtl::TStream& Stream,
                          bool IsImportAll);

}  // namespace grid

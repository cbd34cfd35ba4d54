// Helpers shared by the source files of this library and by no one else:
// its public headers never include this one.
#pragma once

#include "grid/editor_support/bm_list.h"

namespace db {
class TDataSet;
}
namespace grid {
class TCustomDBGridEx;
}

namespace grid::selection_detail {

// The bookmark of the record a data row shows, read without moving the
// dataset's cursor: a row of the link's window of buffers, or over a memory
// table one of its rows (through the group tree when grouped). Empty for a
// group row and a row without a record.
TBytes DataRowBookmark(TCustomDBGridEx* Grid, int DataRow);

// The data row showing a bookmark's record, the other way round; -1 where no
// row shows it (out of the window, in a closed group, or gone).
int DataRowOfBookmark(TCustomDBGridEx* Grid, const TBytes& Bookmark);

// Two records in the order the rows show them. A sorted table's bookmarks
// need not follow its rows; they decide only where the dataset cannot tell
// its record numbers.
int ShownOrder(db::TDataSet* DataSet, const TBytes& A, const TBytes& B);

}  // namespace grid::selection_detail

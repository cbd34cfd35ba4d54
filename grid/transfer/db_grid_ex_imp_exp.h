// Clipboard transfer and delete of a data grid's selection: a copy puts
// the selection on the clipboard in five formats at once (8-bit and UTF-16
// text, CSV, rich text and VCLDBIF); a paste reads the richest of VCLDBIF,
// UTF-16 text and 8-bit text that the clipboard holds; a delete removes the
// selected records or clears the selected cells.
#pragma once

#include "grid/core/editing/db_grid_ex_clipboard.h"
#include "grid/transfer/db_grid_ex_export.h"
#include "grid/transfer/db_grid_ex_import.h"
#include "platform/runtime/streams.h"

namespace grid {

class TCustomDBGridEx;

// The registered clipboard formats "Csv" and "Rich Text Format" ("VCLDBIF"
// is the grid's, which checks it before a paste).
unsigned ClipboardFormatCsv();
unsigned ClipboardFormatRichText();
// Module start-up: registers the three formats and hands copy, cut, paste
// and delete to every grid (CopyGridSelection and the others, declared with
// the grid, run these from then on).
void InitDBGridExImpExp();

// The stream's bytes become the clipboard's data of that format.
void PutStreamOnClipboard(unsigned Format, rtl::TStream& Stream);
// Appends the clipboard's data of that format (nothing when it holds none).
void ReadClipboardToStream(unsigned Format, rtl::TStream& Stream);

}  // namespace grid

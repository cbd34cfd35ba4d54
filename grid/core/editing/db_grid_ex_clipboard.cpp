#include "grid/core/editing/db_grid_ex_clipboard.h"

#include "platform/ui/core/clipboard.h"

namespace grid {

namespace {

TGridClipboardProcsEx& Procs() {
  static TGridClipboardProcsEx procs;
  return procs;
}

void Run(TGridClipboardProcEx Proc, TCustomDBGridEx* Grid, bool ForWholeGrid) {
  if (Proc && Grid) Proc(Grid, ForWholeGrid);
}

}  // namespace

void SetGridClipboardProcs(const TGridClipboardProcsEx& Value) { Procs() = Value; }

bool GridClipboardInstalled() {
  const TGridClipboardProcsEx& p = Procs();
  return p.Copy && p.Cut && p.Paste && p.Delete;
}

void CopyGridSelection(TCustomDBGridEx* Grid, bool ForWholeGrid) { Run(Procs().Copy, Grid, ForWholeGrid); }
void CutGridSelection(TCustomDBGridEx* Grid, bool ForWholeGrid) { Run(Procs().Cut, Grid, ForWholeGrid); }
void PasteGridSelection(TCustomDBGridEx* Grid, bool ForWholeGrid) { Run(Procs().Paste, Grid, ForWholeGrid); }
void DeleteGridSelection(TCustomDBGridEx* Grid, bool ForWholeGrid) {
  Run(Procs().Delete, Grid, ForWholeGrid);
}

unsigned ClipboardFormatVCLDBIF() {
  static const unsigned format = ui::RegisterClipboardFormat(u"VCLDBIF");
  return format;
}

}  // namespace grid

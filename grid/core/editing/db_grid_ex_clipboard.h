// The grid's clipboard edit actions: copy, cut, paste and delete of the
// selection (ForWholeGrid: of every record), run by its keys, its edit
// actions and the centre's menu. The grid only calls them: the routines are
// the transfer library's, above the grid, which hands them over at its
// start-up (InitDBGridExImpExp). Until then the grid offers none of these
// actions (its checks say no) and the calls do nothing.
#pragma once

namespace grid {

class TCustomDBGridEx;

using TGridClipboardProcEx = void (*)(TCustomDBGridEx* Grid, bool ForWholeGrid);

struct TGridClipboardProcsEx {
  TGridClipboardProcEx Copy = nullptr;
  TGridClipboardProcEx Cut = nullptr;
  TGridClipboardProcEx Paste = nullptr;
  TGridClipboardProcEx Delete = nullptr;
};

// Every grid of the process uses the procedures set last.
void SetGridClipboardProcs(const TGridClipboardProcsEx& Procs);
// Whether a transfer module has set all four.
bool GridClipboardInstalled();

void CopyGridSelection(TCustomDBGridEx* Grid, bool ForWholeGrid);
void CutGridSelection(TCustomDBGridEx* Grid, bool ForWholeGrid);
void PasteGridSelection(TCustomDBGridEx* Grid, bool ForWholeGrid);
void DeleteGridSelection(TCustomDBGridEx* Grid, bool ForWholeGrid);

// The registered clipboard format "VCLDBIF" of typed grid data, which a paste
// reads first.
unsigned ClipboardFormatVCLDBIF();

}  // namespace grid

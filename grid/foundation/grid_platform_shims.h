// The one place through which the grid library's controls reach platform
// services: window messages, invalidation and scrolling, text drawing,
// locale string operations and a few conversions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "grid/foundation/polygon_region.h"
#include "platform/data/dataset.h"
#include "platform/runtime/variant.h"
#include "platform/ui/ui.h"

namespace grid {

// 256 bits: bit c mod 32 of word c div 32.
using TByteSet = std::array<std::uint32_t, 8>;
bool WideCharInByteSet(char16_t C, const TByteSet& Set);

inline void NoOpPersistentHook(ui::TPersistent*) {}

int CompareDataSetBookmarks(db::TDataSet* DataSet, const db::TBookmark& Bookmark1,
                            const db::TBookmark& Bookmark2);
bool DataSetBookmarkValid(db::TDataSet* DataSet, const db::TBookmark& Bookmark);
// The dataset of the data source a published class property of DataSet holds;
// nullptr when there is no such property, it holds no data source or
// reading it fails. Never raises.
db::TDataSet* DataSetOfSourceProperty(const db::TDataSet* DataSet, const ui::TPropInfo* Prop);

// Extra settings of DrawTextStringEx: tab stops in average character widths
// (taken as columns of the text), margins in pixels.
struct TDrawTextParams {
  unsigned cbSize = sizeof(TDrawTextParams);
  int iTabLength = 0;
  int iLeftMargin = 0;
  int iRightMargin = 0;
  unsigned uiLengthDrawn = 0;
};
// ExtTextOutString options: fill the rectangle with the brush colour first,
// keep the text inside the rectangle.
constexpr unsigned ETO_OPAQUE = 0x0002;
constexpr unsigned ETO_CLIPPED = 0x0004;

int DrawTextString(ui::TCanvas* Canvas, const ui::String& Text, ui::TRect& Rect, unsigned Format);
// The caller's parameter record is read, never written back.
int DrawTextStringEx(ui::TCanvas* Canvas, const ui::String& Text, ui::TRect& Rect, unsigned Format,
                     const TDrawTextParams* Params);
// The current font's outline measures as far as the platform keeps them:
// the text metrics, the em, ascent, descent, line gap and the cap and x
// heights. False when no canvas is given.
struct TOutlineTextMetrics {
  ui::TTextMetric otmTextMetrics;
  unsigned otmEMSquare = 0;
  int otmAscent = 0;
  int otmDescent = 0;
  unsigned otmLineGap = 0;
  unsigned otmsCapEmHeight = 0;
  unsigned otmsXHeight = 0;
};
bool GetOutlineMetrics(ui::TCanvas* Canvas, TOutlineTextMetrics& Metrics);
bool ExtTextOutString(ui::TCanvas* Canvas, int X, int Y, unsigned Options, const ui::TRect* Rect,
                      const ui::String& Text);
ui::LRESULT SendMessagePointer(ui::TControl* Window, std::uint32_t Msg, ui::WPARAM WParam,
                               const void* Pointer);
ui::LRESULT SendMessageText(ui::TControl* Window, std::uint32_t Msg, ui::WPARAM WParam,
                            const ui::String& Text);
void InvalidateWindowRect(ui::TWinControl* Window, const ui::TRect* Rect, bool Erase);
// The toolkit cannot withdraw a repaint it has scheduled: the area is
// painted with the rest, which leaves the same pixels a validated area keeps.
inline void ValidateWindowRect(ui::TWinControl*, const ui::TRect*) {}
void ScrollWindowArea(ui::TWinControl* Window, int DX, int DY, unsigned Flags, const ui::TRect* Scroll,
                      const ui::TRect* Clip);
void ScrollWindowRect(ui::TWinControl* Window, int DX, int DY, const ui::TRect* Scroll,
                      const ui::TRect* Clip);
ui::TMessage CopyMessageRecord(const ui::TMessage& Message);
ui::LPARAM SmallPointToLParam(int X, int Y);
ui::TPoint LParamToSmallPoint(ui::LPARAM LParam);
// Windows are addressed by their control here.
inline ui::WPARAM HandleToWParam(ui::TWinControl* Window) { return reinterpret_cast<ui::WPARAM>(Window); }
// The rectangle's corners as the surface has them: each corner mapped on its
// own, so a right-to-left canvas gives Left > Right.
void LogicalRectToDevice(ui::TCanvas* Canvas, ui::TRect& Rect);
// A region of the first Count of the points Points[0..LastIndex] (copied);
// a count beyond them takes only those there are.
std::unique_ptr<TPolygonRegion> CreatePolygonRegion(const ui::TPoint* Points, int LastIndex, int Count,
                                                    TPolygonFillMode FillMode);
// System settings the platform knows: the desktop work area (a TRect at
// PVParam). False, with nothing written, for any other setting.
constexpr unsigned SPI_GETWORKAREA = 0x0030;
bool SystemParametersInfoCall(unsigned Action, unsigned UIParam, void* PVParam, unsigned WinIni);
void QueryEditSelection(ui::TWinControl* Window, int& Start, int& End);
ui::String UpperCaseLocale(const ui::String& S);
ui::String LowerCaseLocale(const ui::String& S);
int CompareStrLocale(const ui::String& A, const ui::String& B);
int CompareTextLocale(const ui::String& A, const ui::String& B);
// Pictures built into the program by the library Module. LoadBitmapResource
// raises when the name is not there; LoadBitmapByName answers nullptr.
void LoadBitmapResource(ui::TBitmap* Bitmap, const ui::String& Module, const ui::String& Name);
std::unique_ptr<ui::TBitmap> LoadBitmapByName(const ui::String& Module, const ui::String& Name);
// Keeps the elements up to the new high bound; new ones are empty.
inline void RedimVariantArray(rtl::Variant& V, int HighBound) { rtl::VarArrayRedim(V, HighBound); }
inline ui::TRect ZeroRect() { return {0, 0, 0, 0}; }

}  // namespace grid

#include "grid/foundation/grid_platform_shims.h"

#include <algorithm>

#include "platform/data/data_source.h"
#include "platform/runtime/rtl_string.h"

namespace grid {

using namespace ui;

bool WideCharInByteSet(char16_t C, const TByteSet& Set) {
  if (C >= 256) return false;
  return (Set[C / 32] >> (C % 32)) & 1u;
}

int CompareDataSetBookmarks(db::TDataSet* DataSet, const db::TBookmark& Bookmark1,
                            const db::TBookmark& Bookmark2) {
  return DataSet->CompareBookmarks(Bookmark1, Bookmark2);
}

bool DataSetBookmarkValid(db::TDataSet* DataSet, const db::TBookmark& Bookmark) {
  return DataSet->BookmarkValid(Bookmark);
}

db::TDataSet* DataSetOfSourceProperty(const db::TDataSet* DataSet, const TPropInfo* Prop) {
  if (!DataSet || !Prop || Prop->Kind != tkClass || !Prop->GetObj) return nullptr;
  // A property of another class would be read from the wrong object.
  if (DataSet->ClassInfo().FindProp(Prop->Name) != Prop) return nullptr;
  try {
    auto* source = dynamic_cast<db::TDataSource*>(Prop->GetObj(DataSet));
    return source ? source->DataSet() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

int DrawTextString(TCanvas* Canvas, const String& Text, TRect& Rect, unsigned Format) {
  return Canvas->DrawText(Text, Rect, Format);
}

namespace {

// Tabs become blanks up to the next multiple of TabLength columns of their line.
String ExpandTabs(const String& Text, int TabLength) {
  String out;
  int column = 0;
  for (char16_t c : Text) {
    if (c == u'\t') {
      const int blanks = TabLength - column % TabLength;
      out.append(static_cast<std::size_t>(blanks), u' ');
      column += blanks;
      continue;
    }
    out.push_back(c);
    column = (c == u'\n' || c == u'\r') ? 0 : column + 1;
  }
  return out;
}

}  // namespace

int DrawTextStringEx(TCanvas* Canvas, const String& Text, TRect& Rect, unsigned Format,
                     const TDrawTextParams* Params) {
  const TDrawTextParams p = Params ? *Params : TDrawTextParams{};
  const String text = (Format & DT_EXPANDTABS) && p.iTabLength > 0 ? ExpandTabs(Text, p.iTabLength) : Text;
  TRect r{Rect.Left + p.iLeftMargin, Rect.Top, Rect.Right - p.iRightMargin, Rect.Bottom};
  const int height = Canvas->DrawText(text, r, Format);
  if (Format & DT_CALCRECT) Rect = {r.Left - p.iLeftMargin, r.Top, r.Right + p.iRightMargin, r.Bottom};
  return height;
}

bool ExtTextOutString(TCanvas* Canvas, int X, int Y, unsigned Options, const TRect* Rect,
                      const String& Text) {
  if (!Canvas->HandleAllocated()) return false;
  if (Rect && (Options & ETO_OPAQUE)) {
    const TBrushStyle style = Canvas->Brush()->Style();
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->FillRect(*Rect);
    Canvas->Brush()->SetStyle(style);
  }
  if (Rect && (Options & ETO_CLIPPED)) {
    const int saved = Canvas->SaveDC();
    Canvas->IntersectClipRect(*Rect);
    Canvas->TextOut(X, Y, Text);
    Canvas->RestoreDC(saved);
  } else {
    Canvas->TextOut(X, Y, Text);
  }
  return true;
}

bool GetOutlineMetrics(TCanvas* Canvas, TOutlineTextMetrics& Metrics) {
  if (!Canvas) return false;
  const TTextMetric t = Canvas->TextMetrics();
  Metrics.otmTextMetrics = t;
  Metrics.otmEMSquare = static_cast<unsigned>(t.EmHeight);
  Metrics.otmAscent = t.Ascent;
  Metrics.otmDescent = -t.Descent;
  Metrics.otmLineGap = static_cast<unsigned>(t.ExternalLeading);
  Metrics.otmsCapEmHeight = static_cast<unsigned>(t.CapHeight);
  Metrics.otmsXHeight = static_cast<unsigned>(t.XHeight);
  return true;
}

LRESULT SendMessagePointer(TControl* Window, std::uint32_t Msg, WPARAM WParam, const void* Pointer) {
  return Window->Perform(Msg, WParam, reinterpret_cast<LPARAM>(Pointer));
}

LRESULT SendMessageText(TControl* Window, std::uint32_t Msg, WPARAM WParam, const String& Text) {
  return Window->Perform(Msg, WParam, reinterpret_cast<LPARAM>(Text.c_str()));
}

void InvalidateWindowRect(TWinControl* Window, const TRect* Rect, bool) {
  if (Rect)
    Window->InvalidateRect(*Rect);
  else
    Window->Invalidate();
}

void ScrollWindowArea(TWinControl* Window, int DX, int DY, unsigned Flags, const TRect* Scroll,
                      const TRect* Clip) {
  Window->ScrollWindowEx(DX, DY, Scroll, Clip, Flags);
}

void ScrollWindowRect(TWinControl* Window, int DX, int DY, const TRect* Scroll, const TRect* Clip) {
  Window->ScrollWindowEx(DX, DY, Scroll, Clip, SW_INVALIDATE);
}

TMessage CopyMessageRecord(const TMessage& Message) { return Message; }

LPARAM SmallPointToLParam(int X, int Y) { return MakeLParam(X, Y); }

TPoint LParamToSmallPoint(LPARAM LParam) { return {XPos(LParam), YPos(LParam)}; }

void LogicalRectToDevice(TCanvas* Canvas, TRect& Rect) {
  if (!Canvas->Mirrored()) return;
  // A one-pixel rectangle at a point lands with its left edge on the point's pixel.
  const TRect a = Canvas->MirrorRect({Rect.Left, Rect.Top, Rect.Left + 1, Rect.Top + 1});
  const TRect b = Canvas->MirrorRect({Rect.Right, Rect.Bottom, Rect.Right + 1, Rect.Bottom + 1});
  Rect = {a.Left, a.Top, b.Left, b.Top};
}

std::unique_ptr<TPolygonRegion> CreatePolygonRegion(const TPoint* Points, int LastIndex, int Count,
                                                    TPolygonFillMode FillMode) {
  std::vector<TPoint> copy;
  if (Points && LastIndex >= 0) copy.assign(Points, Points + LastIndex + 1);
  copy.resize(std::min(copy.size(), static_cast<std::size_t>(std::max(Count, 0))));
  return std::make_unique<TPolygonRegion>(std::move(copy), FillMode);
}

bool SystemParametersInfoCall(unsigned Action, unsigned, void* PVParam, unsigned) {
  if (!PVParam) return false;
  switch (Action) {
    case SPI_GETWORKAREA:
      if (!Screen) return false;
      *static_cast<TRect*>(PVParam) = Screen->WorkAreaRect();
      return true;
    default:
      return false;
  }
}

void LoadBitmapResource(TBitmap* Bitmap, const String& Module, const String& Name) {
  Bitmap->LoadFromResourceName(Module, Name);
}

std::unique_ptr<TBitmap> LoadBitmapByName(const String& Module, const String& Name) {
  auto bitmap = std::make_unique<TBitmap>();
  try {
    bitmap->LoadFromResourceName(Module, Name);
  } catch (const rtl::Exception&) {
    return nullptr;
  }
  return bitmap;
}

void QueryEditSelection(TWinControl* Window, int& Start, int& End) {
  std::uint32_t s = 0, e = 0;
  Window->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  Start = static_cast<int>(s);
  End = static_cast<int>(e);
}

String UpperCaseLocale(const String& S) { return rtl::UpperCase(S); }
String LowerCaseLocale(const String& S) { return rtl::LowerCase(S); }
int CompareStrLocale(const String& A, const String& B) { return rtl::AnsiCompareStr(A, B); }
int CompareTextLocale(const String& A, const String& B) { return rtl::AnsiCompareText(A, B); }

}  // namespace grid

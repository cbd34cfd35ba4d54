// The growing memory stream and the platform routines of the grid library.
#include <gtest/gtest.h>

#include <limits>

#include "components/extended/data/ext_memory_data.h"
#include "platform/data/data_source.h"
#include "platform/runtime/exceptions.h"
#include "platform/ui/paint/bitmap.h"
#include "grid/foundation/grid_platform_shims.h"
#include "tests/platform/ui/harness.h"
#include "grid/foundation/memory_stream_ex.h"
#include "platform/runtime/variant.h"

namespace {

using namespace grid;

TEST(MemoryStreamEx, GrowsInStepsOf8K) {
  TMemoryStreamEx s;
  const char b = 'x';
  s.WriteBuffer(&b, 1);
  EXPECT_EQ(s.StreamCapacity(), 8192);
  TMemoryStreamEx t;
  t.SetSize(9000);
  EXPECT_EQ(t.StreamCapacity(), 16384);
  EXPECT_EQ(t.Size(), 9000);
  std::string big(20000, 'a');
  s.WriteBuffer(big.data(), static_cast<std::int64_t>(big.size()));
  EXPECT_EQ(s.StreamCapacity() % 8192, 0);
  EXPECT_EQ(s.Size(), 20001);
}

TEST(MemoryStreamEx, HugeSizeIsRefusedAndKeepsTheData) {
  TMemoryStreamEx s;
  s.WriteBuffer("abc", 3);
  for (std::int64_t n : {std::numeric_limits<std::int64_t>::max() - 100, std::int64_t{1} << 62}) {
    try {
      s.SetSize(n);
      ADD_FAILURE() << "accepted " << n;
    } catch (const rtl::EStreamError& e) {
      EXPECT_STREQ(e.what(), "Out of memory while expanding memory stream");
    }
    EXPECT_EQ(s.Size(), 3);
    EXPECT_EQ(s.ToBytes(), "abc");
  }
}

TEST(GridPlatformShims, ByteSetAndConversions) {
  TByteSet set{};
  set[65 / 32] |= 1u << (65 % 32);
  set[255 / 32] |= 1u << (255 % 32);
  EXPECT_TRUE(WideCharInByteSet(u'A', set));
  EXPECT_FALSE(WideCharInByteSet(u'B', set));
  EXPECT_TRUE(WideCharInByteSet(255, set));
  for (char16_t c : {char16_t(256), char16_t(256 + 65), char16_t(0xFFFF)})
    EXPECT_FALSE(WideCharInByteSet(c, set));
  EXPECT_EQ(LParamToSmallPoint(SmallPointToLParam(-5, 300)), (ui::TPoint{-5, 300}));
  EXPECT_EQ(ZeroRect(), (ui::TRect{0, 0, 0, 0}));
  EXPECT_LT(CompareTextLocale(u"abc", u"ABD"), 0);
  EXPECT_EQ(CompareTextLocale(u"abc", u"ABC"), 0);
  EXPECT_NE(CompareStrLocale(u"abc", u"ABC"), 0);
  EXPECT_EQ(UpperCaseLocale(u"grüße"), u"GRÜßE");
}

TEST(GridPlatformShims, EditSelectionThroughTheWindow) {
  uitest::Harness h;
  ui::TForm* form = h.MakeForm<ui::TForm>();
  auto* edit = new ui::TEdit(form);
  edit->SetParent(form);
  edit->SetText(u"hello");
  h.Show(form);
  edit->SetSelStart(1);
  edit->SetSelLength(3);
  int s = -1, e = -1;
  QueryEditSelection(edit, s, e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 4);
}

// A dataset with a master source, a plain component and a property whose
// reading fails, as a layout or detail link would find them.
class TSourcedData : public ext::TExtMemoryData {
 public:
  using ext::TExtMemoryData::TExtMemoryData;
  db::TDataSource* master = nullptr;
  ui::TComponent* other = nullptr;
  db::TDataSource* MasterSource() const { return master; }
  ui::TComponent* Other() const { return other; }
  db::TDataSource* Broken() const { throw rtl::EPropertyError(u"cannot read"); }
  static const ui::TClassInfo& StaticClassInfo() {
    static const ui::TClassInfo info =
        ui::TClassBuilder<TSourcedData>("TSourcedData", &ui::TComponent::StaticClassInfo())
            .Object("MasterSource", "TDataSource", &TSourcedData::MasterSource, nullptr)
            .Object("Other", "TComponent", &TSourcedData::Other, nullptr)
            .Object("Broken", "TDataSource", &TSourcedData::Broken, nullptr)
            .Str("Caption", &TSourcedData::Caption, nullptr)
            .Build();
    return info;
  }
  const ui::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  rtl::String Caption() const { return u"x"; }
};

TEST(GridPlatformShims, DataSetBookmarksAndSourceProperties) {
  ext::TExtMemoryData master(nullptr);
  master.FieldDefs().Add(u"N", db::ftInteger);
  master.Open();
  for (int n : {1, 2, 3}) master.AppendRecord({rtl::Variant(n)});
  master.First();
  const db::TBookmark first = master.GetBookmark();
  master.Last();
  const db::TBookmark last = master.GetBookmark();
  EXPECT_LT(CompareDataSetBookmarks(&master, first, last), 0);
  EXPECT_GT(CompareDataSetBookmarks(&master, last, first), 0);
  EXPECT_EQ(CompareDataSetBookmarks(&master, last, last), 0);
  EXPECT_TRUE(DataSetBookmarkValid(&master, first));
  master.Delete();
  EXPECT_FALSE(DataSetBookmarkValid(&master, last));

  db::TDataSource source(nullptr);
  source.SetDataSet(&master);
  ui::TComponent plain(nullptr);
  TSourcedData detail(nullptr);
  detail.master = &source;
  detail.other = &plain;
  const ui::TClassInfo& info = TSourcedData::StaticClassInfo();
  EXPECT_EQ(DataSetOfSourceProperty(&detail, info.FindProp("MasterSource")), &master);
  struct Case {
    const char* name;
    const ui::TPropInfo* prop;
  };
  ext::TExtMemoryData unrelated(nullptr);
  const Case none[] = {
      {"missing", nullptr},
      {"not a data source", info.FindProp("Other")},
      {"reading fails", info.FindProp("Broken")},
      {"not a class", info.FindProp("Caption")},
  };
  for (const Case& c : none) EXPECT_EQ(DataSetOfSourceProperty(&detail, c.prop), nullptr) << c.name;
  // The property of another class is not read from this dataset.
  EXPECT_EQ(DataSetOfSourceProperty(&unrelated, info.FindProp("MasterSource")), nullptr);
  detail.master = nullptr;
  EXPECT_EQ(DataSetOfSourceProperty(&detail, info.FindProp("MasterSource")), nullptr);
}

TEST(GridPlatformShims, VariantArrayKeepsTheElementsThatRemain) {
  rtl::Variant a = rtl::VarArrayCreate(1, 3);
  for (int i = 1; i <= 3; ++i) a[i] = i * 10;
  const rtl::Variant before = a;
  RedimVariantArray(a, 5);
  EXPECT_EQ(rtl::VarArrayLowBound(a), 1);
  EXPECT_EQ(rtl::VarArrayHighBound(a), 5);
  EXPECT_EQ(a[3].AsInteger(), 30);
  EXPECT_TRUE(rtl::VarIsEmpty(a[5]));
  RedimVariantArray(a, 1);
  EXPECT_EQ(rtl::VarArrayHighBound(a), 1);
  EXPECT_EQ(a[1].AsInteger(), 10);
  EXPECT_THROW(a[2], rtl::EVariantError);
  // A copy taken before keeps its own bounds and elements.
  EXPECT_EQ(rtl::VarArrayHighBound(before), 3);
  EXPECT_EQ(before[3].AsInteger(), 30);
  RedimVariantArray(a, 0);
  EXPECT_EQ(rtl::VarArrayHighBound(a), 0);
  EXPECT_THROW(RedimVariantArray(a, -1), rtl::EVariantError);
  rtl::Variant scalar(7);
  EXPECT_THROW(RedimVariantArray(scalar, 2), rtl::EVariantError);
}

// Text drawn through the wrappers on a white bitmap: the first and last
// columns that carry ink.
struct Ink {
  int first = -1, last = -1;
};
Ink InkColumns(ui::TBitmap& B) {
  Ink ink;
  for (int x = 0; x < B.Width(); ++x)
    for (int y = 0; y < B.Height(); ++y)
      if (ui::ColorToRGB(B.Canvas()->Pixel(x, y)) != 0xFFFFFF) {
        if (ink.first < 0) ink.first = x;
        ink.last = x;
        break;
      }
  return ink;
}

TEST(GridPlatformShims, TextWithMarginsTabsAndClipping) {
  uitest::Harness h;
  auto blank = [] {
    auto b = std::make_unique<ui::TBitmap>(200, 20);
    b->Canvas()->Brush()->SetColor(ui::clWhite);
    b->Canvas()->FillRect({0, 0, 200, 20});
    b->Canvas()->Brush()->SetStyle(ui::bsClear);
    return b;
  };
  auto plain = blank();
  ui::TRect r{0, 0, 200, 20};
  DrawTextString(plain->Canvas(), u"WWW", r, ui::DT_SINGLELINE);
  const Ink base = InkColumns(*plain);
  ASSERT_GE(base.first, 0);

  TDrawTextParams params;
  params.iLeftMargin = 30;
  params.iRightMargin = 7;
  auto margined = blank();
  r = {0, 0, 200, 20};
  DrawTextStringEx(margined->Canvas(), u"WWW", r, ui::DT_SINGLELINE, &params);
  EXPECT_EQ(InkColumns(*margined).first, base.first + 30);
  EXPECT_EQ(params.uiLengthDrawn, 0u) << "the caller's record is not written";
  // Right aligned, the right margin keeps the text off the edge.
  auto right = blank();
  r = {0, 0, 200, 20};
  DrawTextStringEx(right->Canvas(), u"WWW", r, ui::DT_SINGLELINE | ui::DT_RIGHT, &params);
  EXPECT_LE(InkColumns(*right).last, 200 - 7);
  EXPECT_GT(InkColumns(*right).last, 200 - 7 - 10);
  // Measuring counts the margins in.
  ui::TRect calc{0, 0, 0, 0}, calcPlain{0, 0, 0, 0};
  DrawTextString(plain->Canvas(), u"WWW", calcPlain, ui::DT_SINGLELINE | ui::DT_CALCRECT);
  DrawTextStringEx(plain->Canvas(), u"WWW", calc, ui::DT_SINGLELINE | ui::DT_CALCRECT, &params);
  EXPECT_EQ(calc.Left, 0);
  EXPECT_EQ(calc.Width(), calcPlain.Width() + 37);

  // A longer tab stop puts what follows the tab further right.
  auto tabAt = [&](int Length) {
    auto b = blank();
    TDrawTextParams p;
    p.iTabLength = Length;
    ui::TRect tr{0, 0, 200, 20};
    DrawTextStringEx(b->Canvas(), u"\tW", tr, ui::DT_SINGLELINE | ui::DT_EXPANDTABS, &p);
    return InkColumns(*b).first;
  };
  EXPECT_GT(tabAt(8), tabAt(2));
  EXPECT_GT(tabAt(2), base.first);

  struct Case {
    const char* name;
    unsigned options;
    bool filled;  // the rectangle is painted with the brush colour
    bool beyond;  // ink beyond the rectangle's right edge
  };
  const Case cases[] = {
      {"plain", 0, false, true},
      {"opaque", ETO_OPAQUE, true, true},
      {"clipped", ETO_CLIPPED, false, false},
      {"both", ETO_OPAQUE | ETO_CLIPPED, true, false},
  };
  const ui::TRect box{0, 0, 12, 20};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = blank();
    b->Canvas()->Brush()->SetColor(ui::clYellow);
    b->Canvas()->Brush()->SetStyle(ui::bsClear);
    EXPECT_TRUE(ExtTextOutString(b->Canvas(), 2, 2, c.options, &box, u"WWWWW"));
    EXPECT_EQ(ui::ColorToRGB(b->Canvas()->Pixel(11, 0)) == ui::ColorToRGB(ui::clYellow), c.filled);
    EXPECT_EQ(InkColumns(*b).last >= 12, c.beyond);
  }
}

TEST(GridPlatformShims, LogicalRectanglesOnTheSurface) {
  uitest::Harness h;
  ui::TBitmap b(100, 10);
  ui::TRect r{10, 2, 30, 8};
  LogicalRectToDevice(b.Canvas(), r);
  EXPECT_EQ(r, (ui::TRect{10, 2, 30, 8})) << "an unmirrored canvas maps points onto themselves";
  // Right to left, each corner lands on its mirrored pixel.
  b.Canvas()->FillRect({0, 0, 1, 1});
  b.Canvas()->SetMirroring(true, 100);
  ASSERT_TRUE(b.Canvas()->Mirrored());
  r = {10, 2, 30, 8};
  LogicalRectToDevice(b.Canvas(), r);
  EXPECT_EQ(r, (ui::TRect{89, 2, 69, 8}));
  b.Canvas()->SetMirroring(false, 0);
  ui::TForm* form = h.MakeForm<ui::TForm>();
  EXPECT_EQ(reinterpret_cast<ui::TWinControl*>(HandleToWParam(form)), form);
}

// The size grip's triangle and a self-crossing star, as hit tests see them.
TEST(GridPlatformShims, PolygonRegionsFromACopyOfThePoints) {
  ui::TPoint triangle[] = {{10, 0}, {10, 10}, {0, 10}, {99, 99}};
  auto tri = CreatePolygonRegion(triangle, 3, 3, pfmAlternate);
  triangle[0] = {0, 0};  // the region keeps its own copy
  struct Case {
    ui::TPoint p;
    bool inside;
  };
  const Case cases[] = {{{9, 9}, true},  {{9, 1}, true},   {{5, 6}, true},   {{1, 9}, true},
                        {{1, 1}, false}, {{10, 5}, false}, {{5, 10}, false}, {{4, 4}, false}};
  for (const Case& c : cases) EXPECT_EQ(tri->Contains(c.p), c.inside) << c.p.X << "," << c.p.Y;
  EXPECT_EQ(tri->Points().size(), 3u);
  EXPECT_EQ(tri->Bounds(), (ui::TRect{0, 0, 10, 10}));

  // A five-pointed star: its middle is outside with alternate filling and
  // inside with winding filling.
  const ui::TPoint star[] = {{50, 0}, {79, 90}, {2, 34}, {98, 34}, {21, 90}};
  EXPECT_FALSE(CreatePolygonRegion(star, 4, 5, pfmAlternate)->Contains({50, 50}));
  EXPECT_TRUE(CreatePolygonRegion(star, 4, 5, pfmWinding)->Contains({50, 50}));
  EXPECT_TRUE(CreatePolygonRegion(star, 4, 5, pfmAlternate)->Contains({50, 10}));

  // A count beyond the points given takes only those; too few make no area.
  EXPECT_EQ(CreatePolygonRegion(star, 4, 50, pfmWinding)->Points().size(), 5u);
  auto line = CreatePolygonRegion(star, 4, 2, pfmWinding);
  EXPECT_TRUE(line->Empty());
  EXPECT_FALSE(line->Contains({50, 1}));
  EXPECT_TRUE(CreatePolygonRegion(nullptr, -1, 3, pfmWinding)->Empty());
  // Corners from a stream may lie anywhere in the int range.
  constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  const ui::TPoint vast[] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
  auto all = CreatePolygonRegion(vast, 3, 4, pfmAlternate);
  EXPECT_FALSE(all->Empty());
  EXPECT_TRUE(all->Contains({0, 0}));
  EXPECT_TRUE(all->Contains({hi - 1, lo}));
}

TEST(GridPlatformShims, SystemSettingsThePlatformKnows) {
  uitest::Harness h;
  ui::TRect area{-1, -1, -1, -1};
  ASSERT_TRUE(SystemParametersInfoCall(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(area, ui::Screen->WorkAreaRect());
  EXPECT_GT(area.Width(), 0);
  unsigned untouched = 77;
  EXPECT_FALSE(SystemParametersInfoCall(0x0068, 0, &untouched, 0));
  EXPECT_EQ(untouched, 77u);
  EXPECT_FALSE(SystemParametersInfoCall(SPI_GETWORKAREA, 0, nullptr, 0));
}

// The test program builds in a 4x2 picture: red, red, blue, blue over four green.
TEST(GridPlatformShims, PicturesBuiltIntoTheProgram) {
  uitest::Harness h;
  ui::TBitmap b(1, 1);
  LoadBitmapResource(&b, u"gridtest", u"FLAGBMP");
  ASSERT_EQ(b.Width(), 4);
  ASSERT_EQ(b.Height(), 2);
  EXPECT_EQ(ui::ColorToRGB(b.Canvas()->Pixel(0, 0)), ui::ColorToRGB(ui::clRed));
  EXPECT_EQ(ui::ColorToRGB(b.Canvas()->Pixel(3, 0)), ui::ColorToRGB(ui::clBlue));
  EXPECT_EQ(ui::ColorToRGB(b.Canvas()->Pixel(2, 1)), ui::ColorToRGB(ui::clLime));
  auto byName = LoadBitmapByName(u"gridtest", u"FLAGBMP");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->Width(), 4);

  struct Case {
    const char16_t* module;
    const char16_t* name;
  };
  const Case missing[] = {{u"gridtest", u"NOSUCH"}, {u"other", u"FLAGBMP"}, {u"gridtest", u""}};
  for (const Case& c : missing) {
    SCOPED_TRACE(rtl::StringToUtf8(c.name));
    EXPECT_EQ(LoadBitmapByName(c.module, c.name), nullptr);
    try {
      LoadBitmapResource(&b, c.module, c.name);
      ADD_FAILURE() << "no error";
    } catch (const rtl::EResNotFound& e) {
      EXPECT_EQ(e.Message(), rtl::Format(u"Resource %s not found", {c.name}));
    }
    EXPECT_EQ(b.Width(), 4) << "the bitmap keeps its picture";
  }
}

TEST(GridPlatformShims, OutlineMeasuresFollowTheFont) {
  uitest::Harness h;
  ui::TBitmap b(10, 10);
  TOutlineTextMetrics small, large;
  b.Canvas()->Font()->SetHeight(-10);
  ASSERT_TRUE(GetOutlineMetrics(b.Canvas(), small));
  b.Canvas()->Font()->SetHeight(-30);
  ASSERT_TRUE(GetOutlineMetrics(b.Canvas(), large));
  for (const TOutlineTextMetrics* m : {&small, &large}) {
    const ui::TTextMetric& t = m->otmTextMetrics;
    EXPECT_EQ(t.Ascent + t.Descent, t.Height);
    EXPECT_EQ(m->otmAscent, t.Ascent);
    EXPECT_EQ(m->otmDescent, -t.Descent) << "below the baseline counts negative";
    EXPECT_GT(m->otmsCapEmHeight, m->otmsXHeight);
    EXPECT_GT(m->otmsXHeight, 0u);
    EXPECT_LE(static_cast<int>(m->otmsCapEmHeight), t.Ascent);
    EXPECT_GT(t.AveCharWidth, 0);
    EXPECT_GE(t.MaxCharWidth, t.AveCharWidth);
  }
  EXPECT_EQ(small.otmEMSquare, 10u);
  EXPECT_EQ(large.otmEMSquare, 30u);
  EXPECT_EQ(large.otmTextMetrics.Height, b.Canvas()->TextHeight(u"Wg"));
  EXPECT_GT(large.otmTextMetrics.Height, small.otmTextMetrics.Height * 2);
  EXPECT_FALSE(GetOutlineMetrics(nullptr, small));
}

}  // namespace

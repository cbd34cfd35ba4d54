// Column footers bound to the grid's sum list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grid/core/columns/column_footer_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/columns/db_grid_ex_sum_list.h"
#include "platform/ui/widgets/forms.h"
#include "tests/grid/sums/sum_data.h"
#include "tests/platform/ui/harness.h"

namespace {

using namespace grid;
using SumData = grid::testdata::SumData;

// --- footers --------------------------------------------------------------------------

struct FooterTest : ::testing::Test {
  uitest::Harness h;
  ui::TForm* form = nullptr;
  TDBGridEx* grid = nullptr;
  SumData d;
  db::TDataSource src{nullptr};
  TColumnEx* col = nullptr;

  void SetUp() override {
    InitDBGridEx();
    form = h.MakeForm<ui::TForm>();
    grid = new TDBGridEx(form);
    grid->SetParent(form);
    src.SetDataSet(&d.ds);
    grid->SetDataSource(&src);
    grid->SumList()->SetActive(true);
    col = grid->Columns()->Add();
    col->SetFieldName(u"F");
  }
  void TearDown() override {
    delete grid;
    DoneDBGridEx();
  }
};

TEST_F(FooterTest, ValueTypesBindAndFreeSumItems) {
  TColumnFooterEx* f = col->Footer();
  f->SetValueType(fvtSum);
  ASSERT_NE(f->DBSum(), nullptr);
  EXPECT_EQ(f->DBSum()->FieldName(), u"F");
  EXPECT_EQ(f->SumValue().AsDouble(), 3.75);
  f->SetValueType(fvtStaticText);
  EXPECT_EQ(f->DBSum(), nullptr);
  EXPECT_EQ(grid->SumList()->SumCollection()->Count(), 0);
  EXPECT_TRUE(f->SumValue().IsNull());
  f->SetValueType(fvtAvg);
  EXPECT_EQ(f->SumValue().AsDouble(), 1.875);
  f->SetValueType(fvtFieldValue);
  EXPECT_TRUE(f->SumValue().IsNull());
}

// Replacing or clearing the sum items frees the ones footers were bound to:
// the footers let go of them and bind fresh ones, which keep counting (the
// grid's destruction at the end frees them once).
TEST_F(FooterTest, FootersBindAgainWhenTheirSumItemsAreReplaced) {
  struct Case {
    const char* name;
    std::function<void(TDBGridEx*, TDBGridExSumList*)> replace;
  };
  const Case cases[] = {
      {"SetSumList", [](TDBGridEx* g, TDBGridExSumList* other) { g->SetSumList(other); }},
      {"producer Assign", [](TDBGridEx* g, TDBGridExSumList* other) { g->SumList()->Assign(other); }},
      {"collection Clear", [](TDBGridEx* g, TDBGridExSumList*) { g->SumList()->SumCollection()->Clear(); }},
      {"collection Assign",
       [](TDBGridEx* g, TDBGridExSumList* other) { g->SumList()->SetSumCollection(other->SumCollection()); }},
  };
  TColumnFooterEx* f = col->Footer();
  f->SetValueType(fvtSum);
  TColumnFooterEx* counted = col->Footers()->Add();
  counted->SetValueType(fvtCount);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDBGridExSumList other(nullptr);
    TDBSum* extra = other.SumCollection()->Add();
    extra->SetFieldName(u"F");
    extra->SetGroupOperation(goAvg);
    c.replace(grid, &other);
    grid->SumList()->SetDataSet(&d.ds);
    grid->SumList()->SetActive(true);

    TDBSumCollection* sums = grid->SumList()->SumCollection();
    ASSERT_NE(f->DBSum(), nullptr);
    ASSERT_NE(counted->DBSum(), nullptr);
    EXPECT_EQ(f->DBSum()->Collection(), sums);
    EXPECT_EQ(counted->DBSum()->Collection(), sums);
    EXPECT_EQ(f->SumValue().AsDouble(), 3.75);
    EXPECT_EQ(counted->SumValue().AsDouble(), 3);
    f->SetValueType(fvtAvg);
    EXPECT_EQ(f->SumValue().AsDouble(), 1.875);
    f->SetValueType(fvtStaticText);
    EXPECT_TRUE(f->SumValue().IsNull());
    f->SetValueType(fvtSum);
    EXPECT_EQ(f->SumValue().AsDouble(), 3.75);
  }
}

TEST_F(FooterTest, CountWithAFieldNameStillCountsEveryRecord) {
  TColumnFooterEx* f = col->Footer();
  f->SetFieldName(u"F");
  f->SetValueType(fvtCount);
  EXPECT_EQ(f->DBSum()->FieldName(), u"");
  EXPECT_EQ(f->SumValue().AsDouble(), 3);
  EXPECT_TRUE(grid->Columns()->ExistFooterValueType(fvtCount));
}

// The grid tells of a full recount before it starts and once every sum
// holds its new value, also after its sum list took another's settings.
TEST_F(FooterTest, AFullRecountIsToldBeforeAndAfter) {
  TColumnFooterEx* f = col->Footer();
  f->SetValueType(fvtSum);
  std::vector<std::string> heard;
  grid->OnSumListRecalcAll = [&](ui::TObject* Sender) {
    EXPECT_EQ(Sender, grid->SumList());
    heard.push_back("before");
  };
  grid->OnSumListAfterRecalcAll = [&](ui::TObject* Sender) {
    EXPECT_EQ(Sender, grid->SumList());
    heard.push_back("after " + std::to_string(f->SumValue().AsDouble()));
  };
  const std::vector<std::string> expected{"before", "after " + std::to_string(3.75)};
  grid->SumList()->RecalcAll();
  EXPECT_EQ(heard, expected);
  TDBGridExSumList other(nullptr);
  grid->SetSumList(&other);
  grid->SumList()->SetDataSet(&d.ds);
  grid->SumList()->SetActive(true);
  f->SetValueType(fvtSum);
  heard.clear();
  grid->SumList()->RecalcAll();
  EXPECT_EQ(heard, expected);
}

TEST_F(FooterTest, UsedFooterFallsBackToTheSingleFooter) {
  col->Footers()->Add();
  col->Footers()->Add();
  EXPECT_EQ(col->UsedFooter(1), col->Footers()->FooterAt(1));
  EXPECT_EQ(col->UsedFooter(2), col->Footer());
}

// Designed, the grid's sum list leaves the dataset's events alone: the
// grid counts afresh whenever the dataset changes.
TEST_F(FooterTest, DesignedTheSumsFollowTheDatasetsChanges) {
  struct TDesignedGrid : TDBGridEx {
    using TDBGridEx::SetComponentState;
    using TDBGridEx::TDBGridEx;
  };
  grid->SumList()->SetActive(false);
  auto* designed = new TDesignedGrid(form);
  designed->SetParent(form);
  designed->SetComponentState(ui::csDesigning, true);
  designed->HandleNeeded();
  designed->SetDataSource(&src);
  TColumnEx* c = designed->Columns()->Add();
  c->SetFieldName(u"F");
  TColumnFooterEx* f = c->Footer();
  f->SetValueType(fvtSum);
  designed->SumList()->SetActive(true);
  EXPECT_FALSE(d.ds.AfterPost);
  EXPECT_EQ(f->SumValue().AsDouble(), 3.75);
  d.ds.First();
  d.ds.Edit();
  d.ds.Fields(0)->SetAsFloat(4.5);
  d.ds.Post();
  EXPECT_EQ(f->SumValue().AsDouble(), 6.75);
  EXPECT_EQ(designed->GetFooterValue(0, c), u"6.75");
  delete designed;
}

TEST_F(FooterTest, DefaultsFollowTheGridAndStoreOnlyOwnValues) {
  TColumnFooterEx* f = col->Footer();
  EXPECT_EQ(f->Color(), grid->FooterColor());
  f->SetColor(grid->FooterColor());
  EXPECT_TRUE(f->AssignedValues().Contains(cvFooterColor));
  EXPECT_FALSE(f->IsColorStored());
  f->SetToolTips(false);
  EXPECT_FALSE(f->IsToolTipsStored());
  f->Font()->SetSize(20);
  EXPECT_TRUE(f->IsFontStored());
  f->RestoreDefaults();
  EXPECT_TRUE(f->AssignedValues().Empty());
}

class TDesignedGrid : public TDBGridEx {
 public:
  using TDBGridEx::TDBGridEx;
  using ui::TComponent::SetComponentState;
};

// In the designer the dataset's events stay the dataset's own, so the grid
// recounts its sums whenever the dataset tells it of a change.
TEST(DesignedGridFooter, ADatasetChangeRecountsTheSums) {
  uitest::Harness h;
  InitDBGridEx();
  ui::TForm* form = h.MakeForm<ui::TForm>();
  auto* grid = new TDesignedGrid(form);
  grid->SetParent(form);
  grid->SetComponentState(ui::csDesigning, true);
  SumData d;
  db::TDataSource src{nullptr};
  src.SetDataSet(&d.ds);
  grid->SetDataSource(&src);
  grid->SumList()->SetActive(true);
  TColumnEx* col = grid->Columns()->Add();
  col->SetFieldName(u"F");
  col->Footer()->SetValueType(fvtSum);
  h.Show(form);
  ASSERT_EQ(col->Footer()->SumValue().AsDouble(), 3.75);
  d.ds.Append();
  d.ds.Fields(0)->SetAsFloat(10);
  d.ds.Post();
  h.ProcessEvents();
  EXPECT_EQ(col->Footer()->SumValue().AsDouble(), 13.75);
  grid->SetDataSource(nullptr);
  delete form;
  DoneDBGridEx();
}

}  // namespace

// Several sum lists over one dataset, hooked and unhooked in any order,
// with the application's own handlers assigned before and between them.
#include <gtest/gtest.h>

#include <memory>

#include "grid/sums/db_sum_list.h"
#include "tests/grid/sums/sum_data.h"

namespace {

using namespace grid;

struct Counted {
  std::unique_ptr<TDBSumListProducer> producer = std::make_unique<TDBSumListProducer>(nullptr);
  TDBSum* sum = nullptr;
  explicit Counted(db::TDataSet* Ds) {
    sum = producer->SumCollection()->Add();
    sum->SetFieldName(u"F");
    producer->SetDataSet(Ds);
  }
};

// Posts F := Value on the first record.
void PostFirst(db::TDataSet& Ds, double Value) {
  Ds.First();
  Ds.Edit();
  Ds.Fields(0)->SetAsFloat(Value);
  Ds.Post();
}

TEST(SumListsOnOneDataSet, EachFollowsEditsWhicheverIsFreedFirst) {
  for (bool firstInFirstOut : {true, false}) {
    SCOPED_TRACE(firstInFirstOut ? "first in, first out" : "last in, first out");
    grid::testdata::SumData d;
    int theirs = 0;
    d.ds.AfterPost = [&](db::TDataSet*) { ++theirs; };
    auto a = std::make_unique<Counted>(&d.ds);
    auto b = std::make_unique<Counted>(&d.ds);
    EXPECT_EQ(a->sum->SumValue, 37500);
    EXPECT_EQ(b->sum->SumValue, 37500);

    PostFirst(d.ds, 10);
    EXPECT_EQ(theirs, 1);
    EXPECT_EQ(a->sum->SumValue, 122500);
    EXPECT_EQ(b->sum->SumValue, 122500);

    std::unique_ptr<Counted>& gone = firstInFirstOut ? a : b;
    std::unique_ptr<Counted>& kept = firstInFirstOut ? b : a;
    gone.reset();
    PostFirst(d.ds, 20);
    EXPECT_EQ(theirs, 2);
    EXPECT_EQ(kept->sum->SumValue, 222500);

    kept.reset();
    PostFirst(d.ds, 30);
    EXPECT_EQ(theirs, 3);
  }
}

// A handler the application assigns while a sum list is hooked is kept
// when the sum list lets go.
TEST(SumListsOnOneDataSet, AHandlerAssignedMeanwhileIsKept) {
  grid::testdata::SumData d;
  auto a = std::make_unique<Counted>(&d.ds);
  int mine = 0;
  d.ds.AfterPost = [&](db::TDataSet*) { ++mine; };
  a.reset();
  PostFirst(d.ds, 5);
  EXPECT_EQ(mine, 1);
}

}  // namespace

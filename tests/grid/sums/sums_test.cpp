// The sum-list producer over a live dataset.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "grid/sums/db_sum_list.h"
#include "tests/grid/sums/sum_data.h"

namespace {

using namespace grid;
using SumData = grid::testdata::SumData;

struct ProducerTest : ::testing::Test {
  SumData d;
  TDBSumListProducer producer{nullptr};
  TDBSum *sum = nullptr, *avg = nullptr, *countF = nullptr, *count = nullptr;
  int changes = 0;

  void SetUp() override {
    auto* c = producer.SumCollection();
    c->BeginUpdate();
    sum = c->Add();
    sum->SetFieldName(u"F");
    avg = c->Add();
    avg->SetFieldName(u"f");
    avg->SetGroupOperation(goAvg);
    countF = c->Add();
    countF->SetFieldName(u"F");
    countF->SetGroupOperation(goCount);
    count = c->Add();
    count->SetGroupOperation(goCount);
    c->EndUpdate();
    producer.SumListChanged = [this](ui::TObject*) { ++changes; };
    producer.SetDataSet(&d.ds);
  }
  void Expect(std::int64_t Sum, std::int64_t Avg, std::int64_t CountF, std::int64_t Count) {
    EXPECT_EQ(sum->SumValue, Sum);
    EXPECT_EQ(avg->SumValue, Avg);
    EXPECT_EQ(countF->SumValue, CountF * 10000);
    EXPECT_EQ(count->SumValue, Count * 10000);
  }
  void GoTo(int RecNo) {
    d.ds.First();
    d.ds.MoveBy(RecNo - 1);
  }
};

TEST_F(ProducerTest, SumsAveragesAndCountsFollowEditsInsertsAndDeletes) {
  Expect(37500, 18750, 2, 3);
  EXPECT_EQ(avg->SumVariant().AsDouble(), 1.875);

  GoTo(2);
  d.ds.Edit();
  d.ds.Fields(0)->SetAsFloat(4);
  d.ds.Post();
  Expect(77500, 25833, 3, 3);

  d.ds.Edit();
  d.ds.Fields(0)->Clear();
  d.ds.Post();
  Expect(37500, 18750, 2, 3);

  d.ds.Append();
  d.ds.Cancel();
  Expect(37500, 18750, 2, 3);

  d.ds.Append();
  d.ds.Fields(0)->SetAsFloat(1);
  d.ds.Post();
  Expect(47500, 15833, 3, 4);

  d.ds.Last();
  d.ds.Delete();
  Expect(37500, 18750, 2, 3);
}

// An item made directly with the collection of an active list is counted
// once it is whole, as one the collection adds.
TEST_F(ProducerTest, ASumMadeWithItsCollectionIsCountedWhole) {
  auto* made = new TDBSum(producer.SumCollection());
  EXPECT_EQ(producer.SumCollection()->Count(), 5);
  EXPECT_TRUE(made->FieldName().empty());
  made->SetFieldName(u"F");
  EXPECT_EQ(made->SumValue, 37500);
  made->SetGroupOperation(goCount);
  EXPECT_EQ(made->SumValue, 2 * 10000);
  Expect(37500, 18750, 2, 3);
  delete made;
  EXPECT_EQ(producer.SumCollection()->Count(), 4);
}

TEST_F(ProducerTest, ValueGivenOnInsertIsCounted) {
  d.ds.OnNewRecord = [](db::TDataSet* D) { D->Fields(0)->SetAsFloat(2); };
  d.ds.Append();
  d.ds.Post();
  Expect(57500, 19167, 3, 4);
}

TEST_F(ProducerTest, CloseZeroesAndDeactivatingRestoresHandlers) {
  int before = changes, scans = 0;
  d.ds.Close();
  Expect(0, 0, 0, 0);
  EXPECT_GT(changes, before);
  producer.OnRecalcAll = [&](ui::TObject*) { ++scans; };
  d.ds.Open();
  EXPECT_EQ(scans, 1);

  producer.SetActive(false);
  int theirs = 0;
  EXPECT_FALSE(d.ds.AfterPost);
  d.ds.AfterPost = [&](db::TDataSet*) { ++theirs; };
  producer.SetActive(true);
  d.ds.Edit();
  d.ds.Post();
  EXPECT_EQ(theirs, 1);
  producer.SetActive(false);
  ASSERT_TRUE(d.ds.AfterPost);
  d.ds.Edit();
  d.ds.Post();
  EXPECT_EQ(theirs, 2);
}

TEST_F(ProducerTest, FilterChangeSeenOnScrollRecalculates) {
  int scans = 0;
  producer.OnRecalcAll = [&](ui::TObject*) { ++scans; };
  d.ds.Next();
  EXPECT_EQ(scans, 0);
  d.ds.SetFilter(u"F > 2");
  d.ds.SetFiltered(true);
  d.ds.First();
  EXPECT_GE(scans, 1);
  Expect(22500, 22500, 1, 1);
}

// Under a filter a posted record may leave the records shown, and the
// cursor then stands on another one: the results stay those of the records
// the filter shows.
TEST_F(ProducerTest, APostUnderAFilterCountsOnlyTheRecordsShown) {
  d.ds.SetFilter(u"F > 1");
  d.ds.SetFiltered(true);
  d.ds.First();
  Expect(37500, 18750, 2, 2);
  struct Step {
    const char* name;
    double from;  // 0: a new record
    double to;
    std::int64_t sum, avg, countF, count;
  };
  for (const Step& s : {Step{"new record the filter hides", 0, 0.5, 37500, 18750, 2, 2},
                        Step{"new record it shows", 0, 3, 67500, 22500, 3, 3},
                        Step{"edit that leaves the filter", 2.25, 0.5, 45000, 22500, 2, 2},
                        Step{"edit that stays in it", 1.5, 2, 50000, 25000, 2, 2}}) {
    SCOPED_TRACE(s.name);
    if (s.from == 0) {
      d.ds.Append();
    } else {
      d.ds.First();
      while (!d.ds.Eof() && d.ds.Fields(0)->AsFloat() != s.from) d.ds.Next();
      ASSERT_FALSE(d.ds.Eof());
      d.ds.Edit();
    }
    d.ds.Fields(0)->SetAsFloat(s.to);
    d.ds.Post();
    Expect(s.sum, s.avg, s.countF, s.count);
  }
}

TEST_F(ProducerTest, ValueThatDoesNotConvertLeavesTheDatasetUsable) {
  TDBSum* bad = producer.SumCollection()->Add();
  GoTo(2);
  d.ds.Edit();
  d.ds.Fields(1)->SetAsString(u"abc");
  d.ds.Post();
  EXPECT_THROW(bad->SetFieldName(u"S"), rtl::Exception);
  EXPECT_FALSE(d.ds.ControlsDisabled());
  EXPECT_EQ(d.ds.RecNo(), 2);
}

TEST_F(ProducerTest, OverflowingSumIsInvalidNotWrapped) {
  GoTo(1);
  d.ds.Edit();
  d.ds.Fields(0)->SetAsFloat(9.0e14);
  d.ds.Post();
  EXPECT_TRUE(sum->SumValid);
  GoTo(2);
  d.ds.Edit();
  d.ds.Fields(0)->SetAsFloat(9.0e14);
  d.ds.Post();
  EXPECT_FALSE(sum->SumValid);
  EXPECT_TRUE(sum->SumVariant().IsNull());
  // A full scan starts valid and meets the overflow again.
  producer.RecalcAll();
  EXPECT_FALSE(sum->SumValid);
}

// Handlers that change what a full scan works on: the producer's own
// OnRecalcAll letting go of the dataset or closing it, and the dataset's
// scroll handler, run at every step of the scan, adding an item or
// reopening the dataset. The scan stops sound and the results are those of
// the dataset as it then is.
TEST_F(ProducerTest, HandlersThatChangeAScanLeaveSoundResults) {
  struct Case {
    const char* name;
    std::function<void(ProducerTest&)> arm;
    std::int64_t sum, avg, countF, count;
  };
  const Case cases[] = {
      {"OnRecalcAll lets go of the dataset",
       [](ProducerTest& t) {
         t.producer.OnRecalcAll = [&t](ui::TObject*) { t.producer.SetDataSet(nullptr); };
       },
       0, 0, 0, 0},
      {"OnRecalcAll closes the dataset",
       [](ProducerTest& t) { t.producer.OnRecalcAll = [&t](ui::TObject*) { t.d.ds.Close(); }; }, 0, 0, 0, 0},
      {"a scroll handler adds an item",
       [](ProducerTest& t) {
         t.d.ds.AfterScroll = [&t, done = false](db::TDataSet*) mutable {
           if (done || !t.producer.Recalculating()) return;
           done = true;
           t.producer.SumCollection()->Add()->SetFieldName(u"F");
         };
       },
       37500, 18750, 2, 3},
      {"a scroll handler reopens the dataset",
       [](ProducerTest& t) {
         t.d.ds.AfterScroll = [&t, done = false](db::TDataSet* D) mutable {
           if (done || !t.producer.Recalculating()) return;
           done = true;
           D->Close();
           D->Open();
         };
       },
       -1, -1, -1, -1},
  };
  // Each case on data and a producer of its own.
  struct Fresh : ProducerTest {
    void TestBody() override {}
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh t;
    t.SetUp();
    t.producer.SetActive(false);
    c.arm(t);
    EXPECT_NO_THROW(t.producer.SetActive(true));
    EXPECT_FALSE(t.producer.Recalculating());
    EXPECT_FALSE(t.d.ds.ControlsDisabled());
    if (c.sum >= 0) {
      t.Expect(c.sum, c.avg, c.countF, c.count);
    } else {
      // What the reopened dataset holds, counted by a scan of its own.
      t.d.ds.AfterScroll = nullptr;
      TDBSumListProducer fresh(nullptr);
      fresh.SumCollection()->Assign(t.producer.SumCollection());
      fresh.SetDataSet(&t.d.ds);
      for (int i = 0; i < fresh.SumCollection()->Count(); ++i)
        EXPECT_EQ(t.producer.SumCollection()->SumAt(i)->SumValue, fresh.SumCollection()->SumAt(i)->SumValue)
            << i;
    }
  }
}

// The application's handlers the producer keeps run from its own; one that
// switches the producer off (unhooking it) or frees it runs to its end, the
// dataset keeps the handler, and a scan cut short returns the dataset to
// the record it started on with its controls enabled.
TEST(ProducerKeptHandlers, AHandlerThatUnhooksOrFreesTheProducerRunsToItsEnd) {
  enum Act { SwitchOff, Free };
  struct Case {
    const char* name;
    db::TDataSetNotifyEvent db::TDataSet::*event;
    bool inScan;  // acts during a full scan (started by switching the producer on)
    std::function<void(db::TDataSet&)> fire;
  };
  const auto next = [](db::TDataSet& D) { D.Next(); };
  const Case cases[] = {
      {"AfterScroll of a plain scroll", &db::TDataSet::AfterScroll, false, next},
      {"AfterScroll within the scan", &db::TDataSet::AfterScroll, true, next},
      {"AfterPost", &db::TDataSet::AfterPost, false,
       [](db::TDataSet& D) {
         D.Edit();
         D.Fields(0)->SetAsFloat(4);
         D.Post();
       }},
      {"BeforeDelete", &db::TDataSet::BeforeDelete, false, [](db::TDataSet& D) { D.Delete(); }},
      {"AfterCancel", &db::TDataSet::AfterCancel, false,
       [](db::TDataSet& D) {
         D.Edit();
         D.Cancel();
       }},
  };
  for (const Case& c : cases)
    for (Act act : {SwitchOff, Free}) {
      SCOPED_TRACE(std::string(c.name) + (act == Free ? ", frees the producer" : ", switches it off"));
      SumData d;
      auto* producer = new TDBSumListProducer(nullptr);
      producer->SumCollection()->Add()->SetFieldName(u"F");
      int runs = 0;
      bool acted = false, armed = !c.inScan;
      std::string seen;
      d.ds.*(c.event) = [&, label = std::string(c.name)](db::TDataSet*) {
        ++runs;
        if (acted || !armed || (c.inScan && !(producer && producer->Recalculating()))) return;
        acted = true;
        if (act == Free) {
          delete producer;
          producer = nullptr;
        } else {
          producer->SetActive(false);
        }
        // Reads its own captures after the producer let go of it.
        seen = label;
      };
      producer->SetDataSet(&d.ds);
      d.ds.First();
      d.ds.Next();
      const int before = d.ds.RecNo();
      if (c.inScan) {
        producer->SetActive(false);
        armed = true;
        producer->SetActive(true);
      } else {
        c.fire(d.ds);
      }
      EXPECT_TRUE(acted) << "the handler was never asked";
      EXPECT_EQ(seen, c.name);
      EXPECT_FALSE(d.ds.ControlsDisabled());
      if (c.inScan) {
        EXPECT_EQ(d.ds.RecNo(), before);
      }
      // The handler is the dataset's again and runs on.
      const int had = runs;
      if (d.ds.State() != db::dsBrowse) d.ds.Cancel();
      d.ds.First();
      c.fire(d.ds);
      EXPECT_GT(runs, had);
      delete producer;
    }
}

}  // namespace

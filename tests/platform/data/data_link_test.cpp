// What a data link sees: the order of its reactions, its window of buffers
// while the dataset scrolls, and the single change after EnableControls.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "platform/data/data_source.h"
#include "tests/platform/data/recording_link.h"
#include "tests/platform/data/vector_dataset.h"

using namespace db;
using dbtest::TVectorDataSet;

namespace {

using dbtest::RecordingLink;

struct Linked : ::testing::Test {
  TVectorDataSet ds;
  TDataSource src{nullptr};
  RecordingLink link;
  void SetUp() override {
    ds.FieldDefs().Add(u"N", ftInteger);
    ds.Open();
    for (int i = 1; i <= 10; ++i) ds.AppendRecord({Variant(i)});
    ds.First();
    src.SetDataSet(&ds);
  }
  // The value shown in row r of the link's window.
  int Row(int r) {
    int keep = link.ActiveRecord();
    link.SetActiveRecord(r);
    int v = ds.FieldByName(u"N")->AsInteger();
    link.SetActiveRecord(keep);
    return v;
  }
};

TEST_F(Linked, EventsArriveInOrder) {
  link.SetBufferCount(3);
  link.SetDataSource(&src);
  EXPECT_EQ(link.Take(), "active");
  EXPECT_EQ(link.RecordCount(), 3);
  EXPECT_EQ(link.ActiveRecord(), 0);

  // Each move first lets the link finish its edit, then reports the scroll.
  ds.Next();
  EXPECT_EQ(link.Take(), "check scrolled0");
  ds.Next();
  ds.Next();  // leaves the window: it moves by one
  EXPECT_EQ(link.Take(), "check scrolled0 check scrolled1");
  EXPECT_EQ(link.ActiveRecord(), 2);
  EXPECT_EQ(Row(0), 2);
  EXPECT_EQ(Row(2), 4);
  EXPECT_EQ(ds.MoveBy(-3), -3);
  EXPECT_EQ(link.Take(), "check scrolled-1");
  EXPECT_EQ(link.ActiveRecord(), 0);
  EXPECT_EQ(Row(0), 1);

  ds.Edit();
  EXPECT_EQ(link.Take(), "check editing record");
  ds.FieldByName(u"N")->SetAsInteger(100);
  EXPECT_EQ(link.Take(), "field:N");
  ds.Post();
  EXPECT_EQ(link.Take(), "update check browsing changed");

  ds.Append();
  EXPECT_EQ(link.Take(), "check editing changed");
  EXPECT_EQ(link.ActiveRecord(), link.RecordCount() - 1);  // the new record is the window's last
  ds.Cancel();
  EXPECT_EQ(link.Take(), "check browsing changed");

  ds.DisableControls();
  ds.DisableControls();
  ds.Next();
  ds.Last();
  ds.EnableControls();
  EXPECT_EQ(link.Take(), "");
  ds.EnableControls();
  EXPECT_EQ(link.Take(), "changed");
  EXPECT_EQ(Row(link.ActiveRecord()), 10);

  ds.Close();
  EXPECT_EQ(link.Take(), "inactive");
  EXPECT_EQ(link.RecordCount(), 0);
  link.SetDataSource(nullptr);
}

// The numbers 1 to 10 with a calculated field whose reading fails on one
// record once armed, watched by a link of Window buffers: the fetches that
// fail part of the way through a move.
struct FailingRead {
  TVectorDataSet ds;
  TDataSource src{nullptr};
  RecordingLink link;
  bool armed = false;
  int failing = 0;
  explicit FailingRead(int Window) {
    ds.FieldDefs().Add(u"N", ftInteger);
    for (TFieldDef* d : ds.FieldDefList()) d->CreateField(&ds);
    auto* twice = new TIntegerField(&ds);
    twice->SetFieldName(u"TWICE");
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(&ds);
    ds.OnCalcFields = [this](TDataSet* d) {
      const int n = d->FieldByName(u"N")->AsInteger();
      if (armed && n == failing) throw rtl::Exception(u"record " + rtl::IntToStr(n) + u" cannot be read");
      d->FieldByName(u"TWICE")->SetAsInteger(2 * n);
    };
    ds.Open();
    for (int i = 1; i <= 10; ++i) ds.AppendRecord({Variant(i)});
    ds.First();
    src.SetDataSet(&ds);
    link.SetBufferCount(Window);
  }
  ~FailingRead() { link.SetDataSource(nullptr); }
  // Arms the failure at record Failing and runs Move, which must fail there.
  void FailAt(int Failing, const std::function<void()>& Move) {
    link.SetDataSource(&src);
    link.Take();
    failing = Failing;
    armed = true;
    try {
      Move();
      ADD_FAILURE() << "the move went through";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(rtl::StringToUtf8(e.Message()), "record " + std::to_string(Failing) + " cannot be read");
    }
    armed = false;
  }
};

// A move whose fetch fails still reports how far the window got, and the
// fetch's error is what the caller sees.
TEST(LinkedScroll, AMoveWhoseFetchFailsReportsItsScrollAndPassesTheError) {
  FailingRead f(3);
  // Records 2 and 3 are in the window, 4 scrolls it by one, 5 fails.
  f.FailAt(5, [&] { f.ds.MoveBy(4); });
  EXPECT_EQ(f.link.Take(), "check scrolled1");
}

// First and Last refill the window from an end: when a fetch fails there,
// the fetch's error is what the caller sees, the views hear of the new
// window once, and the end it refilled from is known.
TEST(LinkedScroll, ARefillFromAnEndWhoseFetchFailsReportsTheChangeAndPassesTheError) {
  for (const bool fromFirst : {true, false}) {
    SCOPED_TRACE(fromFirst ? "First" : "Last");
    FailingRead f(4);
    f.ds.MoveBy(fromFirst ? 5 : 2);
    f.FailAt(fromFirst ? 3 : 8, [&] { fromFirst ? f.ds.First() : f.ds.Last(); });
    EXPECT_EQ(f.link.Take(), "check changed");
    EXPECT_TRUE(fromFirst ? f.ds.Bof() : f.ds.Eof());
  }
}

// The link learns of a close and an open it could not see, before the one
// layout change: what it kept from the old records goes with them. It hears
// at once that the fields went (and came), as it may hold them.
TEST_F(Linked, ClosingWhileDisabledArrivesAsOneLayoutChange) {
  link.SetDataSource(&src);
  link.Take();
  ds.DisableControls();
  ds.Close();
  EXPECT_EQ(link.Take(), "disabled-close");
  ds.Open();
  EXPECT_EQ(link.Take(), "disabled-open");
  ds.EnableControls();
  EXPECT_EQ(link.Take(), "inactive active layout");
  ds.DisableControls();
  ds.Close();
  ds.EnableControls();
  ds.Open();
  EXPECT_EQ(link.Take(), "disabled-close inactive active");
  // Controls disabled while closed have no fields to let go of.
  ds.Close();
  link.Take();
  ds.DisableControls();
  ds.Open();
  ds.Close();
  ds.EnableControls();
  EXPECT_EQ(link.Take(), "");
}

// A link's handler that frees the dataset while it is told stops the open
// or the close there.
TEST_F(Linked, ADisabledLinkFreeingTheDatasetStopsTheOpenOrClose) {
  struct Freeing : RecordingLink {
    TVectorDataSet** target = nullptr;
    std::intptr_t freeOn = 0;
    void DataEvent(db::TDataEvent Event, std::intptr_t Info) override {
      if (Event == db::deDisabledStateChange && Info == freeOn && *target) {
        delete *target;
        *target = nullptr;
        return;
      }
      RecordingLink::DataEvent(Event, Info);
    }
  };
  for (std::intptr_t freeOn : {0, 1}) {
    SCOPED_TRACE(freeOn ? "open" : "close");
    auto* own = new TVectorDataSet;
    own->FieldDefs().Add(u"N", ftInteger);
    own->Open();
    TDataSource source{nullptr};
    source.SetDataSet(own);
    Freeing freeing;
    freeing.target = &own;
    freeing.freeOn = freeOn;
    freeing.SetDataSource(&source);
    own->DisableControls();
    own->Close();
    if (own) own->Open();
    EXPECT_EQ(own, nullptr);
    freeing.SetDataSource(nullptr);
  }
}

TEST_F(Linked, TwoLinksOfDifferentSizesKeepTheirOwnWindows) {
  RecordingLink small;
  link.SetBufferCount(6);
  small.SetBufferCount(2);
  link.SetDataSource(&src);
  small.SetDataSource(&src);
  EXPECT_EQ(ds.BufferCount(), 6);
  ds.MoveBy(4);
  EXPECT_EQ(link.ActiveRecord(), 4);
  EXPECT_EQ(small.ActiveRecord(), 1);
  EXPECT_EQ(small.RecordCount(), 2);
  link.SetDataSource(nullptr);
  EXPECT_EQ(ds.BufferCount(), 2);
  EXPECT_EQ(small.ActiveRecord(), 1);
  EXPECT_EQ(ds.FieldByName(u"N")->AsInteger(), 5);
  small.SetDataSource(nullptr);
}

// Drawing a row makes it active for a moment and may read its record
// number, which moves the storage cursor of a dataset that synchronises it
// there. An insert still posts before, and cancels back to, the record that
// was current when it began, wherever that sits in the window.
TEST_F(Linked, AnInsertStaysWhereItBeganWhileRowsAreDrawn) {
  for (int i = 11; i <= 30; ++i) ds.AppendRecord({Variant(i)});
  link.SetBufferCount(10);
  link.SetDataSource(&src);
  auto draw = [&] {
    const int keep = link.ActiveRecord();
    for (int r = 0; r < link.RecordCount(); ++r) {
      link.SetActiveRecord(r);
      ds.RecNo();
    }
    link.SetActiveRecord(keep);
  };
  auto n = [&] { return ds.FieldByName(u"N")->AsInteger(); };
  auto values = [&] {
    std::string s;
    for (ds.First(); !ds.Eof(); ds.Next()) s += std::to_string(n()) + " ";
    return s;
  };
  const std::string all = values();
  for (int start : {1, 3, 13, 30}) {
    SCOPED_TRACE(start);
    ds.First();
    ds.MoveBy(start - 1);
    ds.Insert();
    draw();
    ds.Cancel();
    EXPECT_EQ(n(), start);
    EXPECT_EQ(ds.RecNo(), start);
    EXPECT_EQ(ds.RecordCount(), 30);

    ds.Insert();
    draw();
    ds.FieldByName(u"N")->SetAsInteger(100);
    draw();
    ds.Post();
    EXPECT_EQ(n(), 100);
    EXPECT_EQ(ds.RecNo(), start);
    ds.Next();
    EXPECT_EQ(n(), start);
    ds.Prior();
    ds.Delete();
    EXPECT_EQ(values(), all);
  }
  link.SetDataSource(nullptr);
}

// Random walks against a plain model: the link's window always shows
// consecutive records with the current one at ActiveRecord.
TEST_F(Linked, WindowStaysConsistentUnderRandomWork) {
  link.SetBufferCount(4);
  link.SetDataSource(&src);
  std::vector<int> model;
  for (int i = 1; i <= 10; ++i) model.push_back(i);
  int cur = 0;
  int next = 11;
  std::mt19937 rng(7);
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    int op = static_cast<int>(rng() % 8);
    if (model.empty()) op = 5;
    switch (op) {
      case 0:
      case 1: {
        int d = static_cast<int>(rng() % 9) - 4;
        int target = std::clamp(cur + d, 0, static_cast<int>(model.size()) - 1);
        EXPECT_EQ(ds.MoveBy(d), target - cur);
        cur = target;
        break;
      }
      case 2:
        ds.First();
        cur = 0;
        break;
      case 3:
        ds.Last();
        cur = static_cast<int>(model.size()) - 1;
        break;
      case 4:
        ds.Insert();
        ds.FieldByName(u"N")->SetAsInteger(next);
        ds.Post();
        model.insert(model.begin() + cur, next++);
        break;
      case 5:
        ds.Append();
        ds.FieldByName(u"N")->SetAsInteger(next);
        ds.Post();
        model.push_back(next++);
        cur = static_cast<int>(model.size()) - 1;
        break;
      case 6:
        ds.Delete();
        model.erase(model.begin() + cur);
        if (cur >= static_cast<int>(model.size())) cur = static_cast<int>(model.size()) - 1;
        if (cur < 0) cur = 0;
        break;
      case 7:
        link.SetBufferCount(1 + static_cast<int>(rng() % 6));
        break;
    }
    if (model.empty()) {
      EXPECT_EQ(link.RecordCount(), 0);
      continue;
    }
    ASSERT_EQ(ds.FieldByName(u"N")->AsInteger(), model[static_cast<std::size_t>(cur)]);
    int a = link.ActiveRecord();
    int n = link.RecordCount();
    ASSERT_GE(a, 0);
    ASSERT_LT(a, n);
    ASSERT_LE(n, link.BufferCount());
    for (int r = 0; r < n; ++r) {
      int idx = cur - a + r;
      ASSERT_GE(idx, 0);
      ASSERT_LT(idx, static_cast<int>(model.size()));
      ASSERT_EQ(Row(r), model[static_cast<std::size_t>(idx)]) << "row " << r;
    }
    ASSERT_EQ(ds.RecNo(), cur + 1);
  }
  link.SetDataSource(nullptr);
}

}  // namespace

// A dataset freed while a data source still points at it, open or closed:
// the source and its links let go, and nothing of the freed descendant runs.
TEST(DataSourceOfAFreedDataSet, LetsGoWithoutReachingTheDescendant) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "open" : "closed");
    auto* ds = new TVectorDataSet;
    ds->FieldDefs().Add(u"N", ftInteger);
    if (open) ds->Open();
    TDataSource src(nullptr);
    RecordingLink link;
    link.SetDataSource(&src);
    src.SetDataSet(ds);
    link.Take();
    delete ds;
    EXPECT_EQ(src.DataSet(), nullptr);
    EXPECT_EQ(src.State(), dsInactive);
    EXPECT_FALSE(link.Active());
  }
}

// Fields reordered while open reach the links as a changed layout, also
// when the controls were disabled meanwhile.
TEST_F(Linked, AReorderOfTheFieldsIsAChangedLayout) {
  ds.Close();
  ds.FieldDefs().Add(u"M", ftInteger);
  ds.Open();
  link.SetDataSource(&src);
  link.Take();
  ds.FieldByName(u"M")->SetIndex(0);
  EXPECT_EQ(ds.Fields(0)->FieldName(), u"M");
  EXPECT_EQ(link.Take(), "layout");
  ds.DisableControls();
  ds.FieldByName(u"N")->SetIndex(0);
  ds.EnableControls();
  EXPECT_EQ(link.Take(), "layout");
}

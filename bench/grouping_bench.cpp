// Grouping 100,000 records of a memory table by one text field and by two
// (a text, then an integer), and regrouping them as a title dragged onto
// the grouping panel does (a second level added while grouped), next to:
//  - SQLite's GROUP BY over the same records: an ordered scan of the group
//    keys with every record's rowid, collected into groups of record lists;
//  - a std::map from the group keys (read through the same table as the
//    grid reads them) to the lists of record numbers.
// The records go into the table in random key order, the same for all.
#include <sqlite3.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/pin_core.h"
#include "bench/rounds.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/db_grid_ex_module.h"
#include "platform/data/data_source.h"
#include "tests/grid/core/mem_table_data_set.h"

namespace {

using bench::MsSince;
using bench::RoundClock;

constexpr int kRecords = 100000;
volatile std::size_t g_sink = 0;

struct Lite {
  sqlite3* db = nullptr;
  Lite(const std::vector<std::pair<std::string, int>>& Rows) {
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE t(city TEXT, kind INTEGER); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &s, nullptr);
    for (const auto& [city, kind] : Rows) {
      sqlite3_bind_text(s, 1, city.c_str(), static_cast<int>(city.size()), SQLITE_STATIC);
      sqlite3_bind_int(s, 2, kind);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~Lite() { sqlite3_close(db); }
  // Groups of rowids, one list per distinct key, in key order.
  double Group(const char* Sql, int KeyColumns) {
    auto start = RoundClock::now();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, Sql, -1, &s, nullptr);
    std::vector<std::vector<std::int64_t>> groups;
    std::string last;
    int lastKind = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      const std::string city(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                             static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
      const int kind = KeyColumns > 1 ? sqlite3_column_int(s, 1) : 0;
      if (groups.empty() || city != last || kind != lastKind) {
        groups.emplace_back();
        last = city;
        lastKind = kind;
      }
      groups.back().push_back(sqlite3_column_int64(s, KeyColumns));
    }
    sqlite3_finalize(s);
    g_sink = g_sink + groups.size();
    return MsSince(start);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // One core for all sides, as the other side-by-side benches: a side that
  // moves between cores leaves its caches behind, and beside busy
  // neighbours a move hits whichever side it happens to hit.
  const int core = PinToOneCore();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  grid::InitDBGridEx();
  const int rounds = bench::RoundsOr(5);
  std::printf(
      "grouping %d records next to SQLite GROUP BY and a std::map of record lists, ms per run; core %d\n",
      kRecords, core);
  bench::PrintMethod(
      "records appended in random key order (1,000 texts, 10 integers), the same for every side", rounds);
  std::vector<std::pair<std::string, int>> rows;
  std::mt19937 random(7);
  for (int i = 0; i < kRecords; ++i)
    rows.emplace_back("City" + std::to_string(random() % 1000), static_cast<int>(random() % 10));
  {
    gridtest::TMemTableDataSet ds;
    ds.FieldDefs().Add(u"City", db::ftString, 12);
    ds.FieldDefs().Add(u"Kind", db::ftInteger);
    ds.Open();
    ds.DisableControls();
    for (const auto& [city, kind] : rows) {
      ds.Append();
      ds.FieldByName(u"City")->SetAsString(rtl::Utf8ToString(city));
      ds.FieldByName(u"Kind")->SetAsInteger(kind);
      ds.Post();
    }
    ds.First();
    ds.EnableControls();
    db::TDataSource src(nullptr);
    src.SetDataSet(&ds);
    grid::TDBGridEx grid(nullptr);
    grid.SetDataSource(&src);
    grid::TGridDataGroupsEx* grouping = grid.DataGrouping();
    Lite lite(rows);

    // Ours: levels set up while inactive, then grouping switched on (timed).
    auto group = [&](int Levels) {
      grouping->SetActive(false);
      while (grouping->GroupLevels()->Count() > 0) delete grouping->GroupLevels()->LevelAt(0);
      for (int l = 0; l < Levels; ++l) grouping->GroupLevels()->Add()->SetColumn(grid.Columns()->ColumnAt(l));
      auto start = RoundClock::now();
      grouping->SetActive(true);
      const double ms = MsSince(start);
      g_sink = g_sink + static_cast<std::size_t>(grouping->GroupDataTree()->Root()->Count());
      return ms;
    };
    // The map peer reads the keys through the table as the grid does.
    db::TField* city = ds.FieldByName(u"City");
    db::TField* kind = ds.FieldByName(u"Kind");
    auto mapGroups = [&](int Levels) {
      auto start = RoundClock::now();
      std::map<std::pair<rtl::String, int>, std::vector<int>> groups;
      for (int r = 0; r < kRecords; ++r) {
        ds.InstantReadEnter(r);
        groups[{city->AsString(), Levels > 1 ? kind->AsInteger() : 0}].push_back(r);
        ds.InstantReadLeave();
      }
      g_sink = g_sink + groups.size();
      return MsSince(start);
    };
    for (int levels : {1, 2}) {
      const char* sql = levels == 1 ? "SELECT city, rowid FROM t ORDER BY city, rowid"
                                    : "SELECT city, kind, rowid FROM t ORDER BY city, kind, rowid";
      std::vector<bench::Side> sides = {{"grouping", [&] { return group(levels); }},
                                        {"SQLite", [&] { return lite.Group(sql, levels); }},
                                        {"std::map", [&] { return mapGroups(levels); }}};
      bench::PrintCase(levels == 1 ? "group by one text field" : "group by a text, then an integer", sides,
                       bench::Alternate(sides, rounds), "ms", "<= 1.5 x SQLite");
    }
    // A title dragged onto the panel while grouped by the text: the tree is
    // rebuilt for two levels.
    std::vector<bench::Side> drag = {
        {"grouping",
         [&] {
           group(1);
           auto start = RoundClock::now();
           grouping->GroupLevels()->Add()->SetColumn(grid.Columns()->ColumnAt(1));
           return MsSince(start);
         }},
        {"SQLite",
         [&] { return lite.Group("SELECT city, kind, rowid FROM t ORDER BY city, kind, rowid", 2); }}};
    bench::PrintCase("dragged title: regroup under a second level", drag, bench::Alternate(drag, rounds),
                     "ms", "< 200 ms");
    grouping->SetActive(false);
    grid.SetDataSource(nullptr);
  }
  grid::DoneDBGridEx();
  std::printf("load average at end: %.2f\n", bench::LoadAverage());
  return 0;
}

// The in-memory dataset next to SQLite's in-memory database doing the same
// work, on 10,000 and 1,000,000 records: appending the table, sorting it
// (by an integer, by a text with and without case, by a float, by two
// fields), counting what a simple and a general filter pass and reading
// every passing record through (what a grid or a report does), locating the
// last record by a name without an index, 1,000 locates and lookups on the
// key the table is sorted by (SQLite: an index on it), inserting and
// deleting 2,000 records at the front (SQLite: rowids below the first),
// 1,000 jumps to random record numbers with a grid-sized window of 30
// buffers (SQLite: 1,000 lookups by rowid), and the heap bytes a record
// takes.
//
// Both sides hold the same records in the same insertion order: keys,
// names and floats come from three unrelated scrambles of the record number,
// so no column is sorted and none follows another. Every sort starts from
// that insertion order on both sides (ours is put back, untimed, before each
// run; SQLite's rowid order is it). Usage: dataset_bench [case-substring].
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/pin_core.h"
#include "bench/rounds.h"
#include "platform/data/data_source.h"
#include "components/extended/data/ext_memory_data.h"

namespace {

using bench::MsSince;
using bench::RoundClock;
using db::TField;
using ext::TExtMemoryData;

std::uint64_t Scramble(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

int KeyOf(int i, int n) {
  return static_cast<int>(Scramble(static_cast<std::uint64_t>(i)) % (10u * static_cast<unsigned>(n)));
}
// Names share their stem and often their first eight characters.
std::string NameOf(int i, int n) {
  const std::uint64_t r = Scramble(static_cast<std::uint64_t>(i) + 0x51ED27ull);
  return (r & 1 ? "Name" : "name") + std::to_string((r >> 1) % (10u * static_cast<unsigned>(n)));
}
double ValOf(int i) {
  return static_cast<double>(Scramble(static_cast<std::uint64_t>(i) + 0xF10A7ull) % 100000000u) / 64.0;
}

const std::vector<std::string>& Utf8Names(int n) {
  static std::map<int, std::vector<std::string>> cache;
  auto& v = cache[n];
  if (v.empty())
    for (int i = 0; i < n; ++i) v.push_back(NameOf(i, n));
  return v;
}
const std::vector<rtl::String>& Names(int n) {
  static std::map<int, std::vector<rtl::String>> cache;
  auto& v = cache[n];
  if (v.empty())
    for (const std::string& s : Utf8Names(n)) v.push_back(rtl::Utf8ToString(s));
  return v;
}

// ---------------------------------------------------------------- our side

std::unique_ptr<TExtMemoryData> NewTable() {
  auto ds = std::make_unique<TExtMemoryData>();
  ds->FieldDefs().Add(u"KEY", db::ftInteger);
  ds->FieldDefs().Add(u"NAME", db::ftString, 20);
  ds->FieldDefs().Add(u"VAL", db::ftFloat);
  ds->FieldDefs().Add(u"SEQ", db::ftInteger);
  ds->Open();
  return ds;
}

void Fill(TExtMemoryData& ds, int n) {
  TField* key = ds.FieldByName(u"KEY");
  TField* name = ds.FieldByName(u"NAME");
  TField* val = ds.FieldByName(u"VAL");
  TField* seq = ds.FieldByName(u"SEQ");
  const std::vector<rtl::String>& names = Names(n);
  for (int i = 0; i < n; ++i) {
    ds.Append();
    key->SetAsInteger(KeyOf(i, n));
    name->SetAsString(names[static_cast<std::size_t>(i)]);
    val->SetAsFloat(ValOf(i));
    seq->SetAsInteger(i);
    ds.Post();
  }
}

TExtMemoryData& Shared(int n) {
  static std::map<int, std::unique_ptr<TExtMemoryData>> tables;
  auto& t = tables[n];
  if (!t) {
    t = NewTable();
    Fill(*t, n);
  }
  return *t;
}

// Back to insertion order, which SEQ counts (SQLite's rowid).
void InsertionOrder(TExtMemoryData& ds) { ds.SortOnFields(u"SEQ", false, false); }

// ---------------------------------------------------------------- SQLite side

struct Lite {
  sqlite3* db = nullptr;
  Lite() {
    sqlite3_open(":memory:", &db);
    Exec("CREATE TABLE t(key INTEGER, name TEXT, val REAL, seq INTEGER)");
  }
  ~Lite() { sqlite3_close(db); }
  void Exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    return s;
  }
  void Fill(int n) {
    Exec("BEGIN");
    sqlite3_stmt* s = Prepare("INSERT INTO t(key, name, val, seq) VALUES(?, ?, ?, ?)");
    const std::vector<std::string>& names = Utf8Names(n);
    for (int i = 0; i < n; ++i) {
      const std::string& name = names[static_cast<std::size_t>(i)];
      sqlite3_bind_int(s, 1, KeyOf(i, n));
      sqlite3_bind_text(s, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(s, 3, ValOf(i));
      sqlite3_bind_int(s, 4, i);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    Exec("COMMIT");
  }
};

Lite& SharedLite(int n) {
  static std::map<int, std::unique_ptr<Lite>> dbs;
  auto& d = dbs[n];
  if (!d) {
    d = std::make_unique<Lite>();
    d->Fill(n);
  }
  return *d;
}

// Steps a statement to its end, adding up its first column.
std::int64_t StepAll(sqlite3_stmt* s) {
  std::int64_t sum = 0;
  while (sqlite3_step(s) == SQLITE_ROW) sum += sqlite3_column_int64(s, 0);
  sqlite3_reset(s);
  return sum;
}

// ---------------------------------------------------------------- cases

volatile std::int64_t g_sink = 0;
const char* g_only = nullptr;
int g_rounds = 5;

// Runs of a millisecond or two are each one time slice or less: beside a
// busy neighbour on the core, one run in three or so of either side waits a
// whole slice of the neighbour's, and a median of five rounds is then a
// draw between the sides. Such cases take this many rounds at least, so
// that the median is a run the neighbour left alone, on both sides.
constexpr int kShortCaseRounds = 41;

bool Selected(const std::string& Label) { return !g_only || Label.find(g_only) != std::string::npos; }

void Case(const std::string& Name, int n, const std::vector<bench::Side>& Sides, const char* Goal = "<= 1.0",
          int Rounds = 0) {
  const std::string label = Name + " @" + std::to_string(n);
  if (!Selected(label)) return;
  bench::PrintCase(label, Sides, bench::Alternate(Sides, std::max(g_rounds, Rounds)), "ms", Goal);
}

void Append(int n) {
  Names(n);
  Case("append all records", n,
       {{"memory",
         [n] {
           auto ds = NewTable();
           auto start = RoundClock::now();
           Fill(*ds, n);
           return MsSince(start);
         }},
        {"SQLite",
         [n] {
           auto d = std::make_unique<Lite>();
           auto start = RoundClock::now();
           d->Fill(n);
           return MsSince(start);
         }}},
       "");
}

std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void Bytes(int n) {
  if (g_only && std::strstr("heap bytes per record", g_only) == nullptr) return;
  Names(n);
  std::size_t before = HeapInUse();
  double mem = 0, lite = 0;
  {
    auto ds = NewTable();
    Fill(*ds, n);
    mem = static_cast<double>(HeapInUse() - before) / n;
  }
  before = HeapInUse();
  {
    auto d = std::make_unique<Lite>();
    d->Fill(n);
    lite = static_cast<double>(HeapInUse() - before) / n;
  }
  std::printf("%-44s memory %10.1f B | SQLite %.1f B ratio %.2f\n",
              ("heap bytes per record @" + std::to_string(n)).c_str(), mem, lite, lite > 0 ? mem / lite : 0);
}

// Every record in the table's order, as a report or an export reads a
// sorted table: the sum of their SEQ fields.
std::int64_t WalkOrder(TExtMemoryData& ds) {
  TField* seq = ds.FieldByName(u"SEQ");
  std::int64_t sum = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) sum += seq->AsInteger();
  return sum;
}

// Both sides sort and hand out every record in the new order: SQLite's
// sort runs inside its steps, which read each row's rowid; ours sorts, then
// walks the table in its order reading each record's SEQ.
void Sort(int n, const char* what, const char16_t* fields, bool caseInsensitive, const char* sql,
          const char* goal = "<= 1.0") {
  TExtMemoryData& ds = Shared(n);
  Lite& d = SharedLite(n);
  sqlite3_stmt* s = d.Prepare(sql);
  Case(what, n,
       {{"memory",
         [&ds, fields, caseInsensitive] {
           InsertionOrder(ds);
           auto start = RoundClock::now();
           ds.SortOnFields(fields, caseInsensitive, false);
           g_sink = g_sink + WalkOrder(ds);
           return MsSince(start);
         }},
        {"SQLite",
         [s] {
           auto start = RoundClock::now();
           g_sink = g_sink + StepAll(s);
           return MsSince(start);
         }}},
       goal);
  if (!g_only || (std::string(what) + " @" + std::to_string(n)).find(g_only) != std::string::npos) {
    // Untimed: both sides sorted once more and walked position by position;
    // SQLite's rowid is our SEQ + 1.
    InsertionOrder(ds);
    ds.SortOnFields(fields, caseInsensitive, false);
    TField* seq = ds.FieldByName(u"SEQ");
    std::size_t same = 0, total = 0;
    ds.First();
    while (!ds.Eof() && sqlite3_step(s) == SQLITE_ROW) {
      if (sqlite3_column_int64(s, 0) == seq->AsInteger() + 1) ++same;
      ++total;
      ds.Next();
    }
    sqlite3_reset(s);
    std::printf("%-44s %zu of %d positions agree%s\n", "  order check", same, n,
                same == static_cast<std::size_t>(n) && total == static_cast<std::size_t>(n)
                    ? ""
                    : "  (ORDERS DIFFER)");
  }
  sqlite3_finalize(s);
}

// Our filter text and SQLite's query for one round's bound. A filter is
// given as text, so each side reads its text per query: ours is parsed by
// SetFilter, SQLite's statement is prepared from its SQL with the bound
// written in, both inside the time.
struct FilterCase {
  const char* name;
  std::string (*text)(int limit);
  std::string (*countSql)(int limit);
  std::string (*readSql)(int limit);
  int (*limit)(int n, int round);
};

// How many records pass varies from round to round, alike on both sides.
int KeyLimit(int n, int round) { return n * (2 + round % 6); }
// Floats lie below 1,562,500: from seven eighths down to a quarter pass.
int ValueLimit(int, int round) { return 1562500 / 8 * (1 + round % 6); }

// A filter has no two-character operators: "at least" is written "not
// below", which passes the same records as SQL's >= (no value passes
// neither). A ">=" would not parse, and a filter that does not parse
// passes every record: the two sides would not do the same work.
const FilterCase kFilters[] = {
    {"KEY > n", [](int limit) { return "KEY > " + std::to_string(limit); },
     [](int limit) { return "SELECT count(*) FROM t WHERE key > " + std::to_string(limit); },
     [](int limit) { return "SELECT key, name, val FROM t WHERE key > " + std::to_string(limit); }, KeyLimit},
    {"(VAL >= n.5) or (NAME = 'Name7')",
     [](int limit) { return "!(VAL < " + std::to_string(limit) + ".5) or (NAME = 'Name7')"; },
     [](int limit) {
       return "SELECT count(*) FROM t WHERE val >= " + std::to_string(limit) + ".5 OR name = 'Name7'";
     },
     [](int limit) {
       return "SELECT key, name, val FROM t WHERE val >= " + std::to_string(limit) + ".5 OR name = 'Name7'";
     },
     ValueLimit},
};

void Filters(int n) {
  TExtMemoryData& ds = Shared(n);
  Lite& d = SharedLite(n);
  InsertionOrder(ds);
  TField* key = ds.FieldByName(u"KEY");
  TField* name = ds.FieldByName(u"NAME");
  TField* val = ds.FieldByName(u"VAL");
  for (const FilterCase& f : kFilters) {
    int ours = 0, theirs = 0;
    // Sets the round's filter on our side; the time starts before it.
    auto Apply = [&](int round) {
      const int limit = f.limit(n, round);
      auto start = RoundClock::now();
      ds.SetFilter(rtl::Utf8ToString(f.text(limit)));
      ds.SetFiltered(true);
      return start;
    };
    auto Done = [&](RoundClock::time_point start) {
      const double ms = MsSince(start);
      ds.SetFiltered(false);
      return ms;
    };
    // SQLite's statement prepared for the round; the time starts before it.
    auto PrepareFor = [&](std::string (*Sql)(int), int round, sqlite3_stmt*& s) {
      const std::string sql = Sql(f.limit(n, round));
      auto start = RoundClock::now();
      s = d.Prepare(sql.c_str());
      return start;
    };
    Case(std::string("filter and count: ") + f.name, n,
         {{"memory",
           [&] {
             auto start = Apply(ours++);
             g_sink = g_sink + ds.FilteredRecordCount();
             return Done(start);
           }},
          {"SQLite", [&] {
             sqlite3_stmt* count = nullptr;
             auto start = PrepareFor(f.countSql, theirs++, count);
             g_sink = g_sink + StepAll(count);
             sqlite3_finalize(count);
             return MsSince(start);
           }}});
    // The text as stored, into a buffer kept across records, as SQLite's
    // column text hands out its stored bytes; a String made per record is
    // a case of its own below.
    std::vector<char> text(static_cast<std::size_t>(name->DataSize()));
    auto readAll = [&](bool AsString) {
      std::int64_t sum = 0;
      double vals = 0;
      for (ds.First(); !ds.Eof(); ds.Next()) {
        sum += key->AsInteger();
        if (AsString)
          sum += static_cast<std::int64_t>(name->AsString().size());
        else if (name->GetData(text.data()))
          sum += static_cast<std::int64_t>(strnlen(text.data(), text.size()));
        vals += val->AsFloat();
      }
      g_sink = g_sink + sum + static_cast<std::int64_t>(vals);
    };
    auto liteReadAll = [&] {
      sqlite3_stmt* read = nullptr;
      auto start = PrepareFor(f.readSql, theirs++, read);
      std::int64_t sum = 0;
      double vals = 0;
      while (sqlite3_step(read) == SQLITE_ROW) {
        sum += sqlite3_column_int(read, 0);
        sqlite3_column_text(read, 1);
        sum += sqlite3_column_bytes(read, 1);
        vals += sqlite3_column_double(read, 2);
      }
      sqlite3_finalize(read);
      g_sink = g_sink + sum + static_cast<std::int64_t>(vals);
      return MsSince(start);
    };
    for (bool asString : {false, true}) {
      ours = theirs = 0;
      Case(std::string("filter and read all") + (asString ? ", texts as String: " : ": ") + f.name, n,
           {{"memory",
             [&] {
               auto start = Apply(ours++);
               readAll(asString);
               return Done(start);
             }},
            {"SQLite", liteReadAll}},
           asString ? "" : "<= 1.0");
    }
    // Untimed: both sides count what passes at every round's bound.
    const std::string at = std::string(f.name) + " @" + std::to_string(n);
    if (Selected("filter and count: " + at) || Selected("filter and read all: " + at) ||
        Selected("filter and read all, texts as String: " + at)) {
      bool same = true;
      for (int round = 0; round < 6; ++round) {
        ds.SetFilter(rtl::Utf8ToString(f.text(f.limit(n, round))));
        ds.SetFiltered(true);
        const std::int64_t mine = ds.FilteredRecordCount();
        ds.SetFiltered(false);
        sqlite3_stmt* count = d.Prepare(f.countSql(f.limit(n, round)).c_str());
        same = same && StepAll(count) == mine;
        sqlite3_finalize(count);
      }
      std::printf("%-44s %s\n", "  count check",
                  same ? "both sides pass the same records" : "(COUNTS DIFFER)");
    }
  }
  ds.SetFilter(u"");
}

void LocateLast(int n) {
  TExtMemoryData& ds = Shared(n);
  Lite& d = SharedLite(n);
  InsertionOrder(ds);
  // The name of the record stored last: a full scan finds it at the end.
  ds.Last();
  rtl::Variant key(ds.FieldByName(u"NAME")->AsString());
  const std::string& name = Utf8Names(n)[static_cast<std::size_t>(n - 1)];
  sqlite3_stmt* s = d.Prepare("SELECT rowid FROM t WHERE name = ? LIMIT 1");
  Case("locate the last record by name", n,
       {{"memory",
         [&] {
           ds.First();
           auto start = RoundClock::now();
           g_sink = g_sink + ds.Locate(u"NAME", key, 0);
           return MsSince(start);
         }},
        {"SQLite", [&] {
           auto start = RoundClock::now();
           sqlite3_bind_text(s, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
           g_sink = g_sink + StepAll(s);
           return MsSince(start);
         }}});
  sqlite3_finalize(s);
}

// 1,000 keys of random records, the same on both sides.
std::vector<int> SomeKeys(int n) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pick(0, n - 1);
  std::vector<int> keys;
  for (int i = 0; i < 1000; ++i) keys.push_back(KeyOf(pick(rng), n));
  return keys;
}

// Our table sorted by its key, SQLite's with an index on it.
void SortedKey(int n) {
  TExtMemoryData& ds = Shared(n);
  Lite& d = SharedLite(n);
  ds.SortOnFields(u"KEY", false, false);
  d.Exec("CREATE INDEX IF NOT EXISTS t_key ON t(key)");
  const std::vector<int> keys = SomeKeys(n);
  sqlite3_stmt* rowid = d.Prepare("SELECT rowid FROM t WHERE key = ? LIMIT 1");
  sqlite3_stmt* name = d.Prepare("SELECT name FROM t WHERE key = ? LIMIT 1");
  // Times one query per key, adding up what each returns.
  auto overKeys = [&keys](auto Query) {
    auto start = RoundClock::now();
    std::int64_t sum = 0;
    for (int k : keys) sum += Query(k);
    g_sink = g_sink + sum;
    return MsSince(start);
  };
  auto step = [](sqlite3_stmt* s, int k, bool text) -> std::int64_t {
    sqlite3_bind_int(s, 1, k);
    std::int64_t v = 0;
    if (sqlite3_step(s) == SQLITE_ROW) {
      if (text) sqlite3_column_text(s, 0);
      v = text ? sqlite3_column_bytes(s, 0) : sqlite3_column_int64(s, 0);
    }
    sqlite3_reset(s);
    return v;
  };
  Case("1,000 locates on the sorted key", n,
       {{"memory",
         [&] {
           return overKeys([&](int k) -> std::int64_t { return ds.Locate(u"KEY", rtl::Variant(k), 0); });
         }},
        {"SQLite", [&] { return overKeys([&](int k) { return step(rowid, k, false); }); }}},
       "<= 1.0", kShortCaseRounds);
  Case("1,000 lookups on the sorted key", n,
       {{"memory",
         [&] {
           return overKeys([&](int k) {
             return static_cast<std::int64_t>(
                 rtl::VarToStr(ds.Lookup(u"KEY", rtl::Variant(k), u"NAME")).size());
           });
         }},
        {"SQLite", [&] { return overKeys([&](int k) { return step(name, k, true); }); }}},
       "<= 1.0", kShortCaseRounds);
  sqlite3_finalize(rowid);
  sqlite3_finalize(name);
}

// 2,000 records inserted at the front, then the same 2,000 deleted there;
// each half is its own case (the other half runs untimed), the table ends
// as it began. SQLite: each statement its own transaction, as each post is.
constexpr int kFrontRecords = 2000;

void Front(int n) {
  TExtMemoryData& ds = Shared(n);
  Lite& d = SharedLite(n);
  TField* key = ds.FieldByName(u"KEY");
  TField* name = ds.FieldByName(u"NAME");
  TField* val = ds.FieldByName(u"VAL");
  auto insert = [&] {
    ds.First();
    auto start = RoundClock::now();
    for (int i = 0; i < kFrontRecords; ++i) {
      ds.Insert();
      key->SetAsInteger(-i);
      name->SetAsString(u"front");
      val->SetAsFloat(-i * 0.5);
      ds.Post();
    }
    return MsSince(start);
  };
  auto drop = [&] {
    ds.First();
    auto start = RoundClock::now();
    for (int i = 0; i < kFrontRecords; ++i) ds.Delete();
    return MsSince(start);
  };
  sqlite3_stmt* put = d.Prepare("INSERT INTO t(rowid, key, name, val) VALUES(?, ?, 'front', ?)");
  sqlite3_stmt* del = d.Prepare("DELETE FROM t WHERE rowid = ?");
  auto liteInsert = [&] {
    auto start = RoundClock::now();
    for (int i = 0; i < kFrontRecords; ++i) {
      sqlite3_bind_int(put, 1, -i);
      sqlite3_bind_int(put, 2, -i);
      sqlite3_bind_double(put, 3, -i * 0.5);
      sqlite3_step(put);
      sqlite3_reset(put);
    }
    return MsSince(start);
  };
  auto liteDrop = [&] {
    auto start = RoundClock::now();
    for (int i = kFrontRecords - 1; i >= 0; --i) {
      sqlite3_bind_int(del, 1, -i);
      sqlite3_step(del);
      sqlite3_reset(del);
    }
    return MsSince(start);
  };
  Case("insert 2,000 at the front", n,
       {{"memory",
         [&] {
           double ms = insert();
           drop();
           return ms;
         }},
        {"SQLite",
         [&] {
           double ms = liteInsert();
           liteDrop();
           return ms;
         }}},
       "");
  Case("delete 2,000 at the front", n,
       {{"memory",
         [&] {
           insert();
           return drop();
         }},
        {"SQLite",
         [&] {
           liteInsert();
           return liteDrop();
         }}},
       "");
  sqlite3_finalize(put);
  sqlite3_finalize(del);
}

class WindowLink : public db::TDataLink {};

void RecNoJumps(int n) {
  TExtMemoryData& ds = Shared(n);
  Lite& d = SharedLite(n);
  InsertionOrder(ds);
  db::TDataSource src(nullptr);
  src.SetDataSet(&ds);
  WindowLink link;
  link.SetBufferCount(30);
  link.SetDataSource(&src);
  TField* key = ds.FieldByName(u"KEY");
  sqlite3_stmt* s = d.Prepare("SELECT key FROM t WHERE rowid = ?");
  std::mt19937 ours(7), theirs(7);
  std::uniform_int_distribution<int> pick(1, n);
  Case("1,000 record-number jumps", n,
       {{"memory",
         [&] {
           auto start = RoundClock::now();
           std::int64_t sum = 0;
           for (int i = 0; i < 1000; ++i) {
             ds.SetRecNo(pick(ours));
             sum += key->AsInteger() + ds.RecNo();
           }
           g_sink = g_sink + sum;
           return MsSince(start);
         }},
        {"SQLite", [&] {
           auto start = RoundClock::now();
           std::int64_t sum = 0;
           for (int i = 0; i < 1000; ++i) {
             sqlite3_bind_int(s, 1, pick(theirs));
             sqlite3_step(s);
             sum += sqlite3_column_int(s, 0);
             sqlite3_reset(s);
           }
           g_sink = g_sink + sum;
           return MsSince(start);
         }}});
  link.SetDataSource(nullptr);
  sqlite3_finalize(s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_only = argv[1];
  g_rounds = bench::RoundsOr(5);
  // One core for both sides: a thread free to move between cores leaves its
  // caches behind at each move, which beside busy neighbours happens often,
  // and more to whichever side a move happens to hit.
  std::printf("memory dataset next to SQLite :memory:, ms per run; pinned to core %d\n", PinToOneCore());
  bench::PrintMethod(
      "the same records on both sides in the same insertion order, keys, names and floats from three "
      "unrelated "
      "scrambles of the record number; every sort starts from that order on both sides (ours put back "
      "untimed)",
      g_rounds);
  for (int n : {10000, 1000000}) {
    // A filter naming the other size skips this one's tables.
    if (g_only && std::strchr(g_only, '@') && !std::strstr(g_only, ("@" + std::to_string(n)).c_str()))
      continue;
    Append(n);
    Bytes(n);
    // The commonest sort is held to more than parity: also on busy cores.
    Sort(n, "sort by an integer", u"KEY", false, "SELECT rowid FROM t ORDER BY key", "<= 0.9");
    Sort(n, "sort by a text, case-insensitive", u"NAME", true,
         "SELECT rowid FROM t ORDER BY name COLLATE NOCASE");
    // Ours folds case first and puts lower case first among equals: in
    // ASCII that is the bytes in descending order after the folded text.
    Sort(n, "sort by a text, case-sensitive", u"NAME", false,
         "SELECT rowid FROM t ORDER BY name COLLATE NOCASE, name DESC, rowid");
    Sort(n, "sort by a float", u"VAL", false, "SELECT rowid FROM t ORDER BY val");
    Sort(n, "sort by two fields (text, integer)", u"NAME;KEY", true,
         "SELECT rowid FROM t ORDER BY name COLLATE NOCASE, key");
    Filters(n);
    LocateLast(n);
    SortedKey(n);
    Front(n);
    RecNoJumps(n);
  }
  std::printf("load average at end: %.2f\n", bench::LoadAverage());
  return 0;
}

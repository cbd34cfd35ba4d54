// A data grid's export of 1,000,000 records as CSV and its import of them
// back (the grid's text reader, over its own text export of the same
// records), next to SQLite writing the same CSV from a table through one
// SELECT and reading it back into a table through prepared INSERTs, and
// (export) Python's csv module writing the same rows, quoted alike, as
// bytes. Records in ascending Id order on every side.
#include <sqlite3.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench/rounds.h"

#include "components/extended/data/ext_memory_data.h"
#include "grid/transfer/db_grid_ex_export_as_text.h"
#include "grid/transfer/db_grid_ex_import_as_text.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/db_grid_ex_module.h"
#include "platform/ui/core/application.h"
#include "platform/ui/widgets/forms.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRecords = 1000000;
volatile std::size_t g_sink = 0;

double Since(Clock::time_point Start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

struct Table {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  ui::TForm* form = nullptr;
  grid::TDBGridEx* grid = nullptr;
  Table() {
    ds.FieldDefs().Add(u"Id", db::ftInteger);
    ds.FieldDefs().Add(u"Name", db::ftString, 20);
    ds.FieldDefs().Add(u"Value", db::ftFloat);
    src.SetDataSet(&ds);
    ds.Open();
    form = new ui::TForm(ui::Application);
    form->AfterConstruction();
    grid = new grid::TDBGridEx(form);
    grid->SetParent(form);
    grid->SetDataSource(&src);
    grid->SetOptions(grid->Options() - grid::dgTitles);
  }
  ~Table() {
    grid->SetDataSource(nullptr);
    delete form;
  }
  void Fill() {
    ds.DisableControls();
    for (int i = 0; i < kRecords; ++i) {
      ds.Append();
      ds.Fields(0)->SetAsInteger(i);
      ds.Fields(1)->SetAsString(u"name \"" + rtl::IntToStr(i % 1000) + u"\"");
      ds.Fields(2)->SetAsFloat(i * 0.25);
      ds.Post();
    }
    ds.First();
    ds.EnableControls();
  }
};

// Ours: the CSV export of a filled grid, into a fresh stream.
double GridExport(Table& T) {
  rtl::TMemoryStream csv;
  auto start = Clock::now();
  grid::ExportGridToStream(grid::ExportClassOf<grid::TDBGridExExportAsCSV>, T.grid, csv, true);
  const double ms = Since(start);
  g_sink = g_sink + static_cast<std::size_t>(csv.Size());
  return ms;
}

// Ours: the text reader into a fresh grid, over the grid's own text export.
double GridImport(rtl::TMemoryStream& Text) {
  Table back;
  Text.SetPosition(0);
  auto start = Clock::now();
  grid::ImportGridFromStream(grid::ImportClassOf<grid::TDBGridExImportAsText>, back.grid, Text, true);
  const double ms = Since(start);
  if (back.ds.RecordCount() != kRecords) std::printf("import lost records\n");
  return ms;
}

void Exec(sqlite3* Db, const char* Sql) { sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr); }

struct Lite {
  sqlite3* db = nullptr;
  std::string csv;
  Lite() {
    sqlite3_open(":memory:", &db);
    Exec(db,
         "CREATE TABLE t(Id INTEGER, Name TEXT, Value REAL); CREATE TABLE u(Id INTEGER, Name TEXT, Value "
         "REAL)");
    Exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?)", -1, &ins, nullptr);
    for (int i = 0; i < kRecords; ++i) {
      const std::string name = "name \"" + std::to_string(i % 1000) + "\"";
      sqlite3_bind_int(ins, 1, i);
      sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(ins, 3, i * 0.25);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    Exec(db, "COMMIT");
  }
  ~Lite() { sqlite3_close(db); }
  double Export() {
    auto start = Clock::now();
    csv.clear();
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT '\"' || Id || '\";\"' || replace(Name, '\"', '\"\"') || '\";\"' || Value || '\"' "
        "FROM t ORDER BY rowid",
        -1, &sel, nullptr);
    bool first = true;
    while (sqlite3_step(sel) == SQLITE_ROW) {
      if (!first) csv += "\r\n";
      first = false;
      csv.append(reinterpret_cast<const char*>(sqlite3_column_text(sel, 0)));
    }
    sqlite3_finalize(sel);
    return Since(start);
  }
  double Import() {
    if (csv.empty()) Export();
    auto start = Clock::now();
    Exec(db, "DELETE FROM u; BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO u VALUES(?,?,?)", -1, &ins, nullptr);
    std::size_t at = 0;
    std::string cell;
    int column = 0;
    while (at < csv.size()) {
      // One quoted cell: inner quotes doubled.
      cell.clear();
      ++at;
      while (at < csv.size()) {
        if (csv[at] == '"') {
          if (at + 1 < csv.size() && csv[at + 1] == '"') {
            cell += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        cell += csv[at++];
      }
      sqlite3_bind_text(ins, column + 1, cell.c_str(), static_cast<int>(cell.size()), SQLITE_TRANSIENT);
      if (at < csv.size() && csv[at] == ';') {
        ++at;
        ++column;
        continue;
      }
      sqlite3_step(ins);
      sqlite3_reset(ins);
      column = 0;
      at += 2;  // CR LF
    }
    sqlite3_finalize(ins);
    Exec(db, "COMMIT");
    return Since(start);
  }
};

// Python's csv module: the rows made first, untimed; the writer's time,
// text encoded to bytes as ours is, printed by the script.
double PythonExport() {
  const std::string cmd =
      "python3 -c '\n"
      "import csv, io, sys, time\n"
      "n = int(sys.argv[1])\n"
      "rows = [(i, \"name \\\"%d\\\"\" % (i % 1000), i * 0.25) for i in range(n)]\n"
      "out = io.StringIO()\n"
      "t = time.perf_counter()\n"
      "csv.writer(out, delimiter=\";\", quoting=csv.QUOTE_ALL, lineterminator=\"\\r\\n\").writerows(rows)\n"
      "data = out.getvalue().encode(\"gbk\")\n"
      "print((time.perf_counter() - t) * 1000, len(data))\n"
      "' " +
      std::to_string(kRecords);
  FILE* p = popen(cmd.c_str(), "r");
  double ms = 0;
  if (!p || std::fscanf(p, "%lf", &ms) != 1) ms = 0;
  if (p) pclose(p);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ui::InitApplication(argc, argv);
  grid::InitDBGridEx();
  const int rounds = bench::RoundsOr(3);
  std::printf("1,000,000 records as CSV, ms per run\n");
  bench::PrintMethod("records in ascending Id order on every side; texts with quotes to double", rounds);
  {
    Table t;
    t.Fill();
    Lite lite;
    std::vector<bench::Side> exports = {{"grid", [&] { return GridExport(t); }},
                                        {"SQLite", [&] { return lite.Export(); }},
                                        {"Python csv", [] { return PythonExport(); }}};
    bench::PrintCase("export as CSV", exports, bench::Alternate(exports, rounds), "ms",
                     "<= 1.2 x SQLite, <= 1.0 x Python");
    rtl::TMemoryStream text;
    grid::ExportGridToStream(grid::ExportClassOf<grid::TDBGridExExportAsText>, t.grid, text, true);
    std::vector<bench::Side> imports = {{"grid", [&] { return GridImport(text); }},
                                        {"SQLite", [&] { return lite.Import(); }}};
    bench::PrintCase("import the text back", imports, bench::Alternate(imports, rounds), "ms");
  }
  std::printf("load average at end: %.2f\n", bench::LoadAverage());
  grid::DoneDBGridEx();
  return 0;
}

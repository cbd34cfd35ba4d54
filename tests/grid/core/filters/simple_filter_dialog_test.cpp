// The custom filter dialog: a column filter read into its lists, the texts
// its choices write back, and a text that does not parse keeping it open.
#include <gtest/gtest.h>

#include <functional>

#include "grid/core/filters/simple_filter_dialog.h"
#include "grid/editors/db_combo_box_ex.h"
#include "grid/core/mem_table_intf_ex.h"
#include "grid/editor_support/data_link_ex.h"
#include "tests/grid/core/filter_table.h"
#include "tests/grid/core/mem_table_data_set.h"

namespace {

using namespace grid;
using filtertest::FilterTable;

struct SimpleFilterDialog : FilterTable {
  // Runs the dialog for a column; Act runs inside it with the dialog at hand.
  bool Run(int Col, std::function<void(TDBGridExSimpleFilterDialog*)> Act) {
    h.Post([&] { Act(grid::SimpleFilterDialog()); });
    return ShowSimpleFilterDialog(Column(Col));
  }
  static String Chosen(ui::TComboBox* Box) {
    return Box->ItemIndex() < 0 ? String(u"<none>") : Box->Items()->Strings(Box->ItemIndex());
  }
  static void Choose(ui::TComboBox* Box, const String& Text) {
    Box->SetItemIndex(Box->Items()->IndexOf(Text));
  }
};

// A memory table that lists a field's values itself.
struct ListedValues : IMemTableDataFieldValueListEx {
  ui::TStringList values;
  ui::TStrings* GetValues() override { return &values; }
  void SetFilter(const String&) override {}
};
struct ListingTable : gridtest::TMemTableDataSet {
  std::shared_ptr<ListedValues> list = std::make_shared<ListedValues>();
  std::shared_ptr<IMemTableDataFieldValueListEx> GetFieldValueList(const String&) override { return list; }
};

// Opened the first time over a memory table, the value boxes offer what
// the table lists for the column's field.
TEST_F(SimpleFilterDialog, TheValueBoxesOfferWhatTheMemoryTableLists) {
  ListingTable table;
  table.FieldDefs().Add(u"City", db::ftString, 20);
  table.Open();
  table.list->values.Add(u"Oslo");
  table.list->values.Add(u"Rome");
  db::TDataSource tableSource{nullptr};
  tableSource.SetDataSet(&table);
  grid->SetDataSource(&tableSource);
  ASSERT_NE(grid->MemTable(), nullptr);
  int offered1 = -1, offered2 = -1;
  Run(0, [&](TDBGridExSimpleFilterDialog* d) {
    offered1 = d->DBComboBoxEx1->Items()->IndexOf(u"Rome");
    offered2 = d->DBComboBoxEx2->Items()->IndexOf(u"Oslo");
    d->bCancel->Click();
  });
  EXPECT_GE(offered1, 0);
  EXPECT_GE(offered2, 0);
  grid->SetDataSource(nullptr);
}

TEST_F(SimpleFilterDialog, APatternOpensAsBeginsWithAndOkWritesItBack) {
  Filter(0)->SetExpressionStr(u"~ 'abc%'");
  String op, value;
  EXPECT_TRUE(Run(0, [&](TDBGridExSimpleFilterDialog* d) {
    op = Chosen(d->ComboBox1);
    value = d->DBComboBoxEx1->Text();
    d->bOk->Click();
  }));
  EXPECT_EQ(op, u"begins with");
  EXPECT_EQ(value, u"abc");
  EXPECT_EQ(Filter(0)->ExpressionStr(), u"~abc%");
}

// The dialog is modal: a timer or a posted release may free the grid, or
// clear its columns, while it is open. OK then writes no filter anywhere
// and tells the caller nothing was chosen, so the caller does not apply a
// filter through a grid that is gone.
TEST_F(SimpleFilterDialog, OkAfterTheColumnWentWritesNothing) {
  for (const bool freeGrid : {false, true}) {
    SCOPED_TRACE(freeGrid ? "the grid freed" : "the columns cleared");
    Filter(0)->SetExpressionStr(u"~ 'abc%'");
    const ui::TLifeMark alive = grid->LifeMark();
    EXPECT_FALSE(Run(0, [&](TDBGridExSimpleFilterDialog* d) {
      if (freeGrid)
        delete grid;
      else
        grid->Columns()->Clear();
      d->bOk->Click();
    }));
    EXPECT_NE(*alive, freeGrid);
    if (freeGrid) {
      grid = new grid::TDBGridEx(form);
      grid->SetParent(form);
    }
    grid->SetDataSource(nullptr);
    grid->SetDataSource(&src);
  }
}

TEST_F(SimpleFilterDialog, PatternsOpenAsTheirOperators) {
  struct Case {
    const char16_t* filter;
    const char16_t* op;
    const char16_t* value;
  };
  const Case cases[] = {
      {u"~ %abc%", u"contains", u"abc"},
      {u"~ %abc", u"ends with", u"abc"},
      {u"!~ abc%", u"does not begin with", u"abc"},
      {u"~ a%%", u"like", u"a%%"},
      {u"=Null", u"is blank", u""},
      {u"in (a,b)", u"in list", u"a,b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.filter));
    Filter(0)->SetExpressionStr(c.filter);
    String op, value;
    Run(0, [&](TDBGridExSimpleFilterDialog* d) {
      op = Chosen(d->ComboBox1);
      value = d->DBComboBoxEx1->Text();
      d->bCancel->Click();
    });
    EXPECT_EQ(op, c.op);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(Filter(0)->ExpressionStr(), c.filter);
  }
}

TEST_F(SimpleFilterDialog, ChoicesWriteTheirTexts) {
  struct Case {
    const char16_t* op1;
    const char16_t* value1;
    bool useOr;
    const char16_t* op2;
    const char16_t* value2;
    const char16_t* text;
  };
  const Case cases[] = {
      {u"is blank", u"anything", false, u"", u"", u"=Null"},
      {u"equals", u"Smith", false, u"", u"", u"=Smith"},
      {u"equals", u"Smith", false, u"", u"Jones", u"=Smith AND Jones"},
      {u"in list", u"a,b", false, u"", u"", u"in(a,b)"},
      {u"equals", u" O'Brien", false, u"", u"", u"=' O''Brien'"},
      {u"contains", u"(x", false, u"", u"", u"~'%(x%'"},
      {u"begins with", u"a", true, u"ends with", u"z", u"~a% OR ~%z"},
      {u"does not equal", u"x", false, u"is not blank", u"", u"<>x AND <>Null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.text));
    Filter(0)->Clear();
    EXPECT_TRUE(Run(0, [&](TDBGridExSimpleFilterDialog* d) {
      Choose(d->ComboBox1, c.op1);
      d->DBComboBoxEx1->SetText(c.value1);
      (c.useOr ? d->rbOr : d->rbAnd)->SetChecked(true);
      Choose(d->ComboBox2, c.op2);
      d->DBComboBoxEx2->SetText(c.value2);
      d->bOk->Click();
    }));
    EXPECT_EQ(Filter(0)->ExpressionStr(), c.text);
  }
  // What the dialog wrote reads back as the filter meant.
  const TSTFilterExpressionEx e = Filter(0)->Expression();
  EXPECT_EQ(e.Operator1, foNotEqual);
  EXPECT_EQ(e.Operator2, foNotNull);
}

TEST_F(SimpleFilterDialog, ANamesInListReadsBackAsAnInList) {
  Run(0, [&](TDBGridExSimpleFilterDialog* d) {
    Choose(d->ComboBox1, u"in list");
    d->DBComboBoxEx1->SetText(u"a,b");
    d->bOk->Click();
  });
  const TSTFilterExpressionEx e = Filter(0)->Expression();
  ASSERT_EQ(e.Operator1, foIn);
  ASSERT_TRUE(e.Operand1.IsArray());
  EXPECT_EQ(e.Operand1[0].AsString(), u"a");
  EXPECT_EQ(e.Operand1[1].AsString(), u"b");
}

TEST_F(SimpleFilterDialog, ANumberColumnOffersNoTextOperators) {
  std::vector<String> offered;
  Run(1, [&](TDBGridExSimpleFilterDialog* d) {
    for (int i = 0; i < d->ComboBox1->Items()->Count(); ++i)
      offered.push_back(d->ComboBox1->Items()->Strings(i));
    d->bCancel->Click();
  });
  EXPECT_EQ(offered, (std::vector<String>{u"", u"equals", u"does not equal", u"is greate than",
                                          u"is greate than or equall to", u"is less than",
                                          u"is less than or equall to", u"in list", u"not in list",
                                          u"is blank", u"is not blank"}));
}

TEST_F(SimpleFilterDialog, ATextThatDoesNotParseKeepsTheDialogOpen) {
  Filter(0)->SetExpressionStr(u"=Smith");
  bool stillOpen = false;
  const bool ok = Run(0, [&](TDBGridExSimpleFilterDialog* d) {
    Choose(d->ComboBox1, u"in list");
    d->DBComboBoxEx1->SetText(u"'x");
    d->bOk->Click();
    stillOpen = d->Visible();
    d->bCancel->Click();
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Filter(0)->ExpressionStr(), u"=Smith");
}

// Opening a filter and pressing OK unchanged keeps its meaning: a value the
// parser would not read back bare (relation words, outer blanks, a leading
// quote, parentheses, commas, keywords) is shown and written quoted, with
// its inner quotes doubled. A second round gives the same text again.
TEST_F(SimpleFilterDialog, OkWithoutChangesKeepsEveryOperand) {
  struct Case {
    const char16_t* filter;
    const char16_t* shown;    // the value box
    const char16_t* written;  // after OK
    std::vector<String> operand;
  };
  const Case cases[] = {
      {u"='Rock and Roll'", u"'Rock and Roll'", u"='Rock and Roll'", {u"Rock and Roll"}},
      {u"='Rock or'", u"'Rock or'", u"='Rock or'", {u"Rock or"}},
      {u"=' padded '", u"' padded '", u"=' padded '", {u" padded "}},
      {u"='''quoted'", u"'''quoted'", u"='''quoted'", {u"'quoted"}},
      {u"='a(b)'", u"'a(b)'", u"='a(b)'", {u"a(b)"}},
      {u"='a,b'", u"'a,b'", u"='a,b'", {u"a,b"}},
      {u"='Null'", u"'Null'", u"='Null'", {u"Null"}},
      {u"='not like'", u"'not like'", u"='not like'", {u"not like"}},
      {u"=O'Brien", u"O'Brien", u"=O'Brien", {u"O'Brien"}},
      {u"=Rock", u"Rock", u"=Rock", {u"Rock"}},
      {u"~'%Rock and Roll%'", u"'Rock and Roll'", u"~'%Rock and Roll%'", {u"%Rock and Roll%"}},
      {u"!~'a b %'", u"'a b '", u"!~a b %", {u"a b %"}},
      {u"in ('a,b',c,'x and y')", u"'a,b',c,'x and y'", u"in('a,b',c,'x and y')", {u"a,b", u"c", u"x and y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.filter));
    Filter(0)->SetExpressionStr(c.filter);
    for (int round = 0; round < 2; ++round) {
      String shown;
      EXPECT_TRUE(Run(0, [&](TDBGridExSimpleFilterDialog* d) {
        shown = d->DBComboBoxEx1->Text();
        d->bOk->Click();
      }));
      EXPECT_EQ(shown, c.shown);
      EXPECT_EQ(Filter(0)->ExpressionStr(), c.written);
      const TSTFilterExpressionEx e = Filter(0)->Expression();
      EXPECT_EQ(e.Operator2, foNon);
      std::vector<String> operand;
      if (e.Operand1.IsArray())
        for (int i = e.Operand1.LowBound(); i <= e.Operand1.HighBound(); ++i)
          operand.push_back(e.Operand1[i].AsString());
      else
        operand.push_back(e.Operand1.AsString());
      EXPECT_EQ(operand, c.operand);
    }
  }
}

// A pattern operator with an empty value stands for every text; several
// values after a single-value operator are refused with the text named.
TEST_F(SimpleFilterDialog, EmptyPatternsAndMisplacedLists) {
  struct Case {
    const char16_t* op;
    const char16_t* text;
  };
  for (const Case& c : {Case{u"begins with", u"~%"}, Case{u"ends with", u"~%"}, Case{u"contains", u"~%"},
                        Case{u"does not contain", u"!~%"}, Case{u"like", u"~''"}}) {
    SCOPED_TRACE(rtl::StringToUtf8(c.op));
    Filter(0)->Clear();
    EXPECT_TRUE(Run(0, [&](TDBGridExSimpleFilterDialog* d) {
      Choose(d->ComboBox1, c.op);
      d->DBComboBoxEx1->SetText(u"");
      d->bOk->Click();
    }));
    EXPECT_EQ(Filter(0)->ExpressionStr(), c.text);
  }
  for (const char16_t* text : {u"=a,b", u"=a AND >b,c"}) {
    SCOPED_TRACE(rtl::StringToUtf8(text));
    try {
      Filter(0)->SetExpressionStr(text);
      ADD_FAILURE() << "accepted";
    } catch (const rtl::EVariantError&) {
      ADD_FAILURE() << "a conversion error";
    } catch (const rtl::Exception& e) {
      EXPECT_NE(e.Message().find(text), String::npos) << rtl::StringToUtf8(e.Message());
    }
  }
  // A list in an in-list is still one.
  Filter(0)->SetExpressionStr(u"in (a,b)");
  EXPECT_EQ(Filter(0)->Expression().Operator1, foIn);
}

}  // namespace

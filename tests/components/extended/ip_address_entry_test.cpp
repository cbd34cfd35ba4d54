// What reaches the IP-address edit's fields other than by typing one key at
// a time: pastes and input-method commits, and fields typed below their
// range.
#include <gtest/gtest.h>

#include <functional>
#include <QPointer>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>

#include "components/extended/ext_ip_address.h"
#include "tests/components/extended/ext_test_util.h"

namespace {

using namespace ext;
using Octets = std::array<int, 4>;

class IPEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetThemesEnabled(false);
    form = h.MakeForm<ui::TForm>();
    form->SetBounds(0, 0, 300, 140);
    ip = new TExtIPAddress(form);
    ip->SetParent(form);
    ip->SetLeft(10);
    ip->SetTop(40);
    other = new ui::TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 80, 100, 22);
    h.Show(form);
  }
  void TearDown() override { ui::SetThemesEnabled(true); }
  Octets Values() const {
    auto* v = ip->AddressValues();
    return {v->Value1(), v->Value2(), v->Value3(), v->Value4()};
  }
  std::array<String, 4> Shown() const {
    return {ip->Field(0)->Text(), ip->Field(1)->Text(), ip->Field(2)->Text(), ip->Field(3)->Text()};
  }
  void FocusField(int I) {
    ip->Field(I)->SetFocus();
    h.ProcessEvents();
    ip->Field(I)->SelectAll();
  }
  // The address as each view of it reads: all must agree.
  void ExpectAddress(const Octets& O) {
    EXPECT_EQ(ip->Address(), MakeIPAddress(O[0], O[1], O[2], O[3]));
    EXPECT_EQ(Values(), O);
    String text = rtl::Format(u"%d.%d.%d.%d", {O[0], O[1], O[2], O[3]});
    EXPECT_EQ(ip->Text(), text);
  }
  uitest::Harness h;
  ui::TForm* form = nullptr;
  TExtIPAddress* ip = nullptr;
  ui::TEdit* other = nullptr;
};

TEST_F(IPEntryTest, APasteFillsTheAddressOrOneFieldOrIsRefused) {
  struct Case {
    int field;
    const char* pasted;
    Octets after;
    int beeps;
  };
  const Octets start{192, 168, 1, 100};
  const Case cases[] = {
      {0, "10.0.0.1", {10, 0, 0, 1}, 0},
      {3, "192.168.1.5", {192, 168, 1, 5}, 0},
      {2, " 172.16.0.9\n", {172, 16, 0, 9}, 0},
      {0, "１９２。１６８．０．７", {192, 168, 0, 7}, 0},  // full-width digits and dots
      {1, "999.1.300.4", {255, 1, 255, 4}, 0},             // each part held within its range
      {0, "12 ", {12, 168, 1, 100}, 0},
      {1, "９", {192, 9, 1, 100}, 0},
      {0, "-5", start, 1},
      {0, "0x1F", start, 1},
      {2, "300", start, 1},
      {0, "1.2.3", start, 1},
      {0, "1.2.3.4.5", start, 1},
      {0, "1..3.4", start, 1},
      {3, "abc", start, 1},
      {3, "", start, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    ip->SetText(u"192.168.1.100");
    FocusField(c.field);
    QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    exttest::BeepCounter beeps;
    h.Key(ip->Field(c.field), 'V', {ui::ssCtrl});
    EXPECT_EQ(beeps.count, c.beeps);
    std::array<String, 4> shown;
    for (int i = 0; i < 4; ++i) shown[i] = rtl::IntToStr(c.after[i]);
    EXPECT_EQ(Shown(), shown);
    ExpectAddress(c.after);
  }

  // Into part of a field: the field's number must stay in range.
  ip->SetText(u"192.168.1.100");
  FocusField(2);
  ip->Field(2)->SetSelStart(1);
  ip->Field(2)->SetSelLength(0);
  QApplication::clipboard()->setText(QStringLiteral("2"));
  h.Key(ip->Field(2), ui::VK_INSERT, {ui::ssShift});
  ExpectAddress({192, 168, 12, 100});
  exttest::BeepCounter beeps;
  FocusField(3);
  ip->Field(3)->SetSelStart(3);
  h.Key(ip->Field(3), 'V', {ui::ssCtrl});  // 1002
  EXPECT_EQ(beeps.count, 1);
  ExpectAddress({192, 168, 12, 100});
}

TEST_F(IPEntryTest, AnInputMethodCommitIsFilteredAsTyping) {
  ip->SetText(u"192.168.1.100");
  FocusField(0);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("１２"));
  QApplication::sendEvent(ip->Field(0)->Widget(), &commit);
  EXPECT_EQ(ip->Field(0)->Text(), u"12");
  ExpectAddress({12, 168, 1, 100});
  // A full-width dot moves on, as '.' does.
  QInputMethodEvent dot;
  dot.setCommitString(QStringLiteral("．"));
  QApplication::sendEvent(ip->Field(0)->Widget(), &dot);
  EXPECT_TRUE(ip->Field(1)->Focused());
  exttest::BeepCounter beeps;
  QInputMethodEvent word;
  word.setCommitString(QStringLiteral("八"));
  QApplication::sendEvent(ip->Field(1)->Widget(), &word);
  EXPECT_EQ(beeps.count, 1);
  ExpectAddress({12, 168, 1, 100});
}

TEST_F(IPEntryTest, AFieldBelowItsMinimumReadsAsTheMinimumEverywhere) {
  ip->Range()->SetField1Min(10);
  ip->SetText(u"192.168.1.100");
  FocusField(0);
  h.Type(ip->Field(0), u"5");
  EXPECT_EQ(ip->Field(0)->Text(), u"5");
  ExpectAddress({10, 168, 1, 100});
  other->SetFocus();
  h.ProcessEvents();
  EXPECT_EQ(ip->Field(0)->Text(), u"10");
  ExpectAddress({10, 168, 1, 100});
}

// The window's right-click menu pastes as Ctrl+V does.
TEST_F(IPEntryTest, TheMenuPasteIsFilteredAsAKeyPaste) {
  struct Case {
    const char* pasted;
    Octets after;
  };
  const Octets start{192, 168, 1, 100};
  for (const Case& c : {Case{"10.0.0.1", {10, 0, 0, 1}}, Case{"-5", start}, Case{"０x1F", start}}) {
    SCOPED_TRACE(c.pasted);
    ip->SetAddress(MakeIPAddress(192, 168, 1, 100));
    FocusField(0);
    QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    exttest::PickFromMenu(h, ip->Field(0)->Widget(), "edit-paste");
    ExpectAddress(c.after);
  }
}

// A change or field-change handler that frees the edit it was called for:
// nothing of the freed edit or its fields is touched after.
TEST_F(IPEntryTest, AHandlerMayFreeTheEdit) {
  struct Case {
    const char* how;
    bool onFieldChange;
    std::function<void(uitest::Harness&, TExtIPAddress*)> act;
    const char16_t* before = nullptr;  // the first field's text before the handler is set
  };
  const Case cases[] = {
      {"typed digit", false, [](uitest::Harness& H, TExtIPAddress* a) { H.Type(a->Field(0), u"7"); }},
      {"third digit moves on", false,
       [](uitest::Harness& H, TExtIPAddress* a) {
         a->Field(0)->SetSelStart(2);
         H.Type(a->Field(0), u"3");
       },
       u"12"},
      {"pasted address", false,
       [](uitest::Harness& H, TExtIPAddress* a) {
         QApplication::clipboard()->setText(QStringLiteral("10.2.3.4"));
         H.Key(a->Field(0), 'V', {ui::ssCtrl});
       }},
      {"address set from code", false, [](uitest::Harness&, TExtIPAddress* a) { a->SetAddress(0x0A000001); }},
      {"field left", true, [this](uitest::Harness&, TExtIPAddress*) { other->SetFocus(); }, u"9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto* doomed = new TExtIPAddress(form);
    doomed->SetParent(form);
    doomed->SetLeft(120);
    doomed->SetTop(80);
    h.ProcessEvents();
    doomed->Field(0)->SetFocus();
    h.ProcessEvents();
    if (c.before) doomed->Field(0)->SetText(c.before);
    doomed->Field(0)->SelectAll();
    QPointer<QWidget> window(doomed->Widget());
    auto free = [](ui::TObject* sender) { delete static_cast<TExtIPAddress*>(sender); };
    if (c.onFieldChange)
      doomed->OnFieldChange = [free](ui::TObject* s, int, TExtIPAddressMinMax, int&) { free(s); };
    else
      doomed->OnChange = free;
    c.act(h, doomed);
    h.ProcessEvents();
    EXPECT_TRUE(window.isNull());
  }
}

}  // namespace

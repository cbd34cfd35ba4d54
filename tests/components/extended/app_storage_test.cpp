#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "components/extended/core/core_errors.h"
#include "components/extended/core/core_mime.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/exceptions.h"
#include "components/extended/ext_app_storage_media.h"
#include "platform/runtime/files.h"

using namespace ext;
using rtl::String;

namespace {

// Counts the medium's integer reads.
class CountingStorage : public TExtAppMemoryStorage {
 public:
  using TExtAppMemoryStorage::TExtAppMemoryStorage;
  std::int32_t LoadInteger(const String& Path, std::int32_t Default) override {
    ++loads;
    return TExtAppMemoryStorage::LoadInteger(Path, Default);
  }
  int loads = 0;
};

// A storage on the medium the loop is at: 0 memory, 1 the ini file.
TExtCustomAppStorage* NewStorage(int Medium, ui::TComponent* Owner, const String& IniName) {
  if (Medium == 0) return new TExtAppMemoryStorage(Owner);
  return new TExtAppIniFileStorage(Owner, IniName);
}

// A reversible "cipher" that keeps every character.
void Reverse(String& s) { std::reverse(s.begin(), s.end()); }

void ExpectMessage(const std::function<void()>& fn, const String& message) {
  try {
    fn();
    ADD_FAILURE() << "no exception";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

}  // namespace

TEST(AppStorage, JoiningPaths) {
  struct Row {
    std::initializer_list<String> pieces;
    String joined;
  };
  const Row rows[] = {
      {{u"a\\b", u"..\\c", u"d"}, u"a\\c\\d"},
      {{u"a", u"\\x", u"y"}, u"x\\y"},
      {{u"a\\b\\c", u"..."}, u"a"},
      {{u"a", u"\\\\", u"b\\"}, u"b"},
      {{u"a", u"\\\\b", u"c\\\\"}, u"b\\c"},
      {{u"a\\.\\b"}, u"a\\b"},
      {{u"a", u"....."}, u""},
      {{u""}, u""},
  };
  for (const Row& r : rows)
    EXPECT_EQ(TExtCustomAppStorage::ConcatPaths(r.pieces), r.joined) << rtl::StringToUtf8(r.joined);
}

TEST(AppStorage, CurrentPathAndSubStorages) {
  auto owner = std::make_unique<ui::TComponent>(nullptr);
  auto* main = new TExtAppMemoryStorage(owner.get());
  auto* sub = new TExtAppMemoryStorage(owner.get());
  sub->SetName(u"Sub");
  main->SetPath(u"\\Cfg\\\\");
  EXPECT_EQ(main->Path(), u"Cfg");
  main->WriteInteger(u"Value", 5);
  main->WriteInteger(u"\\Value", 7);
  main->SetPath(u"");
  EXPECT_EQ(main->ReadInteger(u"Cfg\\Value", 0), 5);
  EXPECT_EQ(main->ReadInteger(u"Value", 0), 7);

  main->SubStorages()->Add(u"\\Sub\\", sub);
  EXPECT_EQ(main->SubStorages()->Items(0)->DisplayName(), u"\\Sub=Sub");
  main->WriteString(u"sub\\Key", u"in sub");
  EXPECT_EQ(sub->ReadString(u"\\Key"), u"in sub");
  EXPECT_FALSE(main->ValueStored(u"\\Key"));
  ExpectMessage([&] { main->ReadString(u"Sub"); }, u"Invalid path");
  ExpectMessage([&] { main->SubStorages()->Add(u"sub\\deeper", sub); },
                u"'sub\\deeper' is not a unique root path");
  EXPECT_EQ(main->SubStorages()->Count(), 1);
  ExpectMessage([&] { sub->SubStorages()->Add(u"Back", main); }, u"Circular reference of storages");
  EXPECT_EQ(sub->SubStorages()->Count(), 0);

  // A read-only target writes nothing.
  sub->SetReadOnly(true);
  main->WriteString(u"Sub\\Key", u"changed");
  EXPECT_EQ(sub->ReadString(u"\\Key"), u"in sub");
  sub->SetReadOnly(false);

  // Freeing the mounted storage removes its entry.
  delete sub;
  EXPECT_EQ(main->SubStorages()->Count(), 0);
  main->SubStorages()->Add(u"A\\B", new TExtAppMemoryStorage(owner.get()));
  main->SubStorages()->Add(u"A\\C", nullptr);
  main->SubStorages()->Delete(u"a", true);
  EXPECT_EQ(main->SubStorages()->Count(), 0);

  // Two entries on one storage: dropping one keeps the other told when the
  // storage goes.
  auto* shared = new TExtAppMemoryStorage(owner.get());
  main->SubStorages()->Add(u"One", shared);
  main->SubStorages()->Add(u"Two", shared);
  main->SubStorages()->Delete(0);
  delete shared;
  EXPECT_EQ(main->SubStorages()->Count(), 0);
}

TEST(AppStorage, DefaultsConversionsAndBooleans) {
  CountingStorage s(nullptr);
  EXPECT_EQ(s.ReadInteger(u"Missing", 42), 42);
  EXPECT_EQ(s.loads, 0);

  s.WriteString(u"Flag", u"yes");
  EXPECT_TRUE(s.ReadBoolean(u"Flag", false));
  s.WriteString(u"Flag", u"N");
  EXPECT_FALSE(s.ReadBoolean(u"Flag", true));
  s.WriteString(u"Flag", u"1");  // not in either list: the integer form
  EXPECT_TRUE(s.ReadBoolean(u"Flag", false));
  s.WriteString(u"Flag", u"maybe");
  EXPECT_THROW(s.ReadBoolean(u"Flag", false), rtl::EConvertError);
  s.StorageOptions()->SetDefaultIfReadConvertError(true);
  EXPECT_TRUE(s.ReadBoolean(u"Flag", true));
  EXPECT_EQ(s.ReadInteger(u"Flag", 9), 9);
  s.WriteBoolean(u"Written", true);
  EXPECT_EQ(s.ReadString(u"Written"), u"TRUE");

  TExtAppStorageOptions o;
  o.SetBooleanStringTrueValues(u"");
  EXPECT_FALSE(o.BooleanAsString());
  o.SetBooleanAsString(true);
  EXPECT_FALSE(o.BooleanAsString());
  o.SetBooleanStringTrueValues(u" on ,yes");
  o.SetBooleanAsString(true);
  EXPECT_TRUE(o.BooleanAsString());
  EXPECT_EQ(o.DefaultTrueString(), u"on");
  EXPECT_TRUE(o.IsValueTrueString(u"YES"));
  TExtAppStorageOptions copy;
  copy.Assign(&o);
  EXPECT_EQ(copy.BooleanStringTrueValues(), u" on ,yes");
  EXPECT_TRUE(copy.BooleanAsString());
}

namespace {

// A medium whose options start with other defaults.
class OwnOptions : public TExtAppStorageOptions {
 public:
  OwnOptions() { SetUseOldItemNameFormat(false); }
};
class OwnOptionsStorage : public TExtAppMemoryStorage {
 public:
  using TExtAppMemoryStorage::TExtAppMemoryStorage;
  TExtAppStorageOptionsClass StorageOptionsClass() const override {
    return {&TExtAppStorageOptions::StaticClassInfo(), [] { return new OwnOptions; }};
  }
};

}  // namespace

TEST(AppStorage, AMediumChoosesItsOptionsClass) {
  TExtAppMemoryStorage plain(nullptr);
  EXPECT_EQ(plain.StorageOptionsClass().ClassInfo, &TExtAppStorageOptions::StaticClassInfo());
  EXPECT_NE(dynamic_cast<TExtAppStorageOptions*>(plain.StorageOptions()), nullptr);
  OwnOptionsStorage own(nullptr);
  EXPECT_NE(dynamic_cast<OwnOptions*>(own.StorageOptions()), nullptr);
  ui::TStringList list;
  list.Add(u"a");
  own.WriteStringList(u"L", &list);
  EXPECT_EQ(own.ReadString(u"L\\Item[0]"), u"a");
  // Setting the options copies them into the medium's own object.
  TExtAppStorageOptions given;
  given.SetFloatAsString(true);
  own.SetStorageOptions(&given);
  EXPECT_NE(dynamic_cast<OwnOptions*>(own.StorageOptions()), nullptr);
  EXPECT_TRUE(own.StorageOptions()->FloatAsString());
}

TEST(AppStorage, NamesAndUpdates) {
  TExtAppMemoryStorage s(nullptr);
  struct Row {
    char16_t c;
    const char16_t* name;
  };
  const Row rows[] = {{u'A', u"Char_A"},   {u' ', u"Char#32"},  {u'{', u"Char#123"},   {u'!', u"Char_!"},
                      {u'z', u"Char#122"}, {u'\\', u"Char#92"}, {u'中', u"Char#20013"}};
  for (const Row& r : rows) EXPECT_EQ(s.GetCharName(r.c), r.name);
  EXPECT_EQ(s.GetIntName(-3), u"Int_-3");
  EXPECT_EQ(s.ItemNameIndexPath(u"Item", 3), u"Item3");
  s.StorageOptions()->SetUseOldItemNameFormat(false);
  EXPECT_EQ(s.ItemNameIndexPath(u"Item", 3), u"Item[3]");

  s.EndUpdate();
  EXPECT_FALSE(s.IsUpdating());
  s.BeginUpdate();
  EXPECT_TRUE(s.IsUpdating());
  s.EndUpdate();
  EXPECT_FALSE(s.IsUpdating());

  // A stored version below the current one clears the folder and writes it.
  s.WriteInteger(u"Grid\\Width", 10);
  s.WriteInteger(u"Grid\\Version", 1);
  s.CheckDeletePathByVersion(u"Grid", 2);
  EXPECT_FALSE(s.ValueStored(u"Grid\\Width"));
  EXPECT_EQ(s.ReadInteger(u"Grid\\Version", 0), 2);
  s.WriteInteger(u"Grid\\Width", 10);
  s.CheckDeletePathByVersion(u"Grid", 2);
  EXPECT_TRUE(s.ValueStored(u"Grid\\Width"));

  s.WriteInteger(u"Tree\\A\\X", 1);
  s.WriteInteger(u"Tree\\B", 2);
  ui::TStringList list;
  s.GetStoredValues(u"Tree", list, TExtAppStorageEnumOptions{aeoFolders, aeoValues, aeoReportRelative});
  EXPECT_EQ(list.Count(), 2);
  EXPECT_GE(list.IndexOf(u"A"), 0);
  EXPECT_GE(list.IndexOf(u"B"), 0);
  s.GetStoredValues(u"Tree", list, TExtAppStorageEnumOptions{aeoValues, aeoRecursive});
  EXPECT_EQ(list.Count(), 2);
  EXPECT_GE(list.IndexOf(u"Tree\\A\\X"), 0);
  EXPECT_GE(list.IndexOf(u"Tree\\B"), 0);
}

// Every scalar kind through both media, with a current path, a sub-storage
// and encryption; wide and non-Latin text included.
TEST(AppStorage, RoundTripThroughBothMedia) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const String iniName = rtl::Utf8ToString(dir.filePath("settings.ini").toStdString());
  for (int medium = 0; medium < 2; ++medium) {
    SCOPED_TRACE(medium == 0 ? "memory" : "ini");
    auto owner = std::make_unique<ui::TComponent>(nullptr);
    TExtCustomAppStorage* s = NewStorage(medium, owner.get(), iniName);
    auto* sub = new TExtAppMemoryStorage(owner.get());
    s->SubStorages()->Add(u"Mounted", sub);
    s->OnEncryptPropertyValue = Reverse;
    s->OnDecryptPropertyValue = Reverse;
    s->SetPath(u"App");
    const unsigned char bytes[] = {0, 1, 0xFE, 0x80};
    for (const String& prefix : {String(u""), String(u"\\Mounted\\")}) {
      s->WriteInteger(prefix + u"Int", -12);
      s->WriteFloat(prefix + u"Float", 2.5);
      s->WriteString(prefix + u"Text", u"轴 1 – ok");
      s->WriteWideString(prefix + u"Wide", u"Ωμέγα 中文");
      s->WriteBinary(prefix + u"Bin", bytes, 4);
      s->WriteDateTime(prefix + u"When", 45000.5);
      s->WriteBoolean(prefix + u"On", true);
      s->EnablePropertyValueCrypt();
      s->WriteString(prefix + u"Secret", u"密码 Passwort");
      s->WriteWideString(prefix + u"WideSecret", u"Ωμέγα");
      s->DisablePropertyValueCrypt();
    }
    if (auto* ini = dynamic_cast<TExtAppIniFileStorage*>(s)) {
      ini->Flush();
      ini->Reload();
    }
    for (const String& prefix : {String(u""), String(u"\\Mounted\\")}) {
      SCOPED_TRACE(rtl::StringToUtf8(prefix));
      EXPECT_EQ(s->ReadInteger(prefix + u"Int", 0), -12);
      EXPECT_EQ(s->ReadFloat(prefix + u"Float", 0), 2.5);
      EXPECT_EQ(s->ReadString(prefix + u"Text"), u"轴 1 – ok");
      EXPECT_EQ(s->ReadWideString(prefix + u"Wide"), u"Ωμέγα 中文");
      unsigned char back[8] = {};
      EXPECT_EQ(s->ReadBinary(prefix + u"Bin", back, 8), 4);
      EXPECT_EQ(std::memcmp(back, bytes, 4), 0);
      EXPECT_NEAR(s->ReadDateTime(prefix + u"When", 0), 45000.5, 1.0 / 86400);
      EXPECT_TRUE(s->ReadBoolean(prefix + u"On", false));
      // Stored encrypted (by this storage, not by the mounted one, whose
      // own handlers and switch decide there): not readable without the key.
      if (prefix.empty()) {
        EXPECT_NE(s->ReadString(prefix + u"Secret"), u"密码 Passwort");
      }
      s->EnablePropertyValueCrypt();
      EXPECT_EQ(s->ReadString(prefix + u"Secret"), u"密码 Passwort");
      EXPECT_EQ(s->ReadWideString(prefix + u"WideSecret"), u"Ωμέγα");
      s->DisablePropertyValueCrypt();
    }
    EXPECT_TRUE(sub->ValueStored(u"\\Int"));
    EXPECT_TRUE(s->ValueStored(u"\\App\\Int"));
  }
  // The ini file is read back by a new storage.
  TExtAppIniFileStorage again(nullptr, iniName);
  EXPECT_EQ(again.ReadInteger(u"App\\Int", 0), -12);
  EXPECT_EQ(again.ReadString(u"App\\Text"), u"轴 1 – ok");
}

// A float stored as text comes back whatever it is, NaN and the infinities
// too: the write is taken, so the read must not fail.
TEST(AppStorage, FloatsStoredAsTextReadBackOnBothMedia) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const String iniName = rtl::Utf8ToString(dir.filePath("floats.ini").toStdString());
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {2.5, -1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN()};
  for (int medium = 0; medium < 2; ++medium) {
    SCOPED_TRACE(medium == 0 ? "memory" : "ini");
    auto owner = std::make_unique<ui::TComponent>(nullptr);
    TExtCustomAppStorage* s = NewStorage(medium, owner.get(), iniName);
    s->StorageOptions()->SetFloatAsString(true);
    for (double v : values) {
      SCOPED_TRACE(v);
      s->WriteFloat(u"F", v);
      const double back = s->ReadFloat(u"F", 42);
      if (std::isnan(v))
        EXPECT_TRUE(std::isnan(back));
      else
        EXPECT_EQ(back, v);
    }
  }
}

// The handler's code units reach Base64 and come back exactly, whatever the
// handler makes of them: a reversal splits the surrogate pairs of 𠮷 and
// emoji, an exclusive-or makes units that are no characters at all. The
// stored text is one line, so the ini file takes long values too.
TEST(AppStorage, EncryptedValuesComeBackUnitForUnit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const String iniName = rtl::Utf8ToString(dir.filePath("crypt.ini").toStdString());
  const struct {
    const char* name;
    void (*encrypt)(String&);
    void (*decrypt)(String&);
  } handlers[] = {
      {"reverse", Reverse, Reverse},
      {"exclusive or",
       [](String& s) {
         for (auto& c : s) c = static_cast<char16_t>(c ^ 0x5A5A);
       },
       [](String& s) {
         for (auto& c : s) c = static_cast<char16_t>(c ^ 0x5A5A);
       }},
  };
  const String values[] = {
      rtl::U("密码 Passwort"), rtl::U("𠮷"), rtl::U("a😀b🎉c"), String(200, u'x') + rtl::U("𠮷😀"), String(),
  };
  for (int medium = 0; medium < 2; ++medium) {
    for (const auto& h : handlers) {
      SCOPED_TRACE(std::string(medium == 0 ? "memory, " : "ini, ") + h.name);
      auto owner = std::make_unique<ui::TComponent>(nullptr);
      TExtCustomAppStorage* s = NewStorage(medium, owner.get(), iniName);
      s->OnEncryptPropertyValue = h.encrypt;
      s->OnDecryptPropertyValue = h.decrypt;
      s->EnablePropertyValueCrypt();
      for (std::size_t i = 0; i < std::size(values); ++i) {
        s->WriteString(u"S" + rtl::IntToStr(static_cast<int>(i)), values[i]);
        s->WriteWideString(u"W" + rtl::IntToStr(static_cast<int>(i)), values[i]);
      }
      if (auto* ini = dynamic_cast<TExtAppIniFileStorage*>(s)) {
        ini->Flush();
        ini->Reload();
      }
      for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s->ReadString(u"S" + rtl::IntToStr(static_cast<int>(i))), values[i]);
        EXPECT_EQ(s->ReadWideString(u"W" + rtl::IntToStr(static_cast<int>(i))), values[i]);
      }
      // Stored as one line of Base64.
      s->DisablePropertyValueCrypt();
      const String stored = s->ReadString(u"S3");
      EXPECT_EQ(
          stored.find_first_not_of(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
          String::npos);
      EXPECT_GT(stored.size(), 76u);
    }
  }
}

// Values encrypted before (the handler's text as UTF-8, in Base64 lines of
// 76 characters joined by CR LF, or with blanks where an ini file had
// flattened the line breaks) still read back.
TEST(AppStorage, EarlierEncryptedValuesStillRead) {
  auto owner = std::make_unique<ui::TComponent>(nullptr);
  auto* s = new TExtAppMemoryStorage(owner.get());
  s->OnEncryptPropertyValue = Reverse;
  s->OnDecryptPropertyValue = Reverse;
  const String plain = String(60, u'z') + rtl::U("轴参数");
  String reversed = plain;
  Reverse(reversed);
  const String lines = rtl::AnsiToString(EncodeText(rtl::StringToUtf8(reversed)));
  ASSERT_NE(lines.find(u"\r\n"), String::npos);
  String blanks = lines;
  for (auto& c : blanks)
    if (c == u'\r' || c == u'\n') c = u' ';
  s->WriteString(u"Lines", lines);
  s->WriteString(u"Blanks", blanks);
  s->EnablePropertyValueCrypt();
  EXPECT_EQ(s->ReadString(u"Lines"), plain);
  EXPECT_EQ(s->ReadString(u"Blanks"), plain);
}

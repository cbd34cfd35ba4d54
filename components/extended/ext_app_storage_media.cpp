#include "components/extended/ext_app_storage_media.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/runtime/convert.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/format.h"
#include "platform/classes/typinfo.h"

namespace ext {

namespace {

// Floats are written with '.' whatever the locale, so files move between
// machines, and with the fewest digits from 15 up that give back the same
// double: 15 alone would turn 0.1 + 0.2 into 0.3, and what 15 digits carry
// keeps the text files written before hold.
String FloatText(double v) {
  const rtl::TFormatSettings& fs = rtl::TFormatSettings::Invariant();
  if (v == 0 && std::signbit(v)) return u"-0";
  String text;
  for (int digits = 15; digits <= 17; ++digits) {
    text = rtl::FloatToStrF(v, rtl::TFloatFormat::ffGeneral, digits, 0, fs);
    double back;
    if (!std::isfinite(v) || (rtl::TryStrToFloat(text, back, fs) && back == v)) break;
  }
  return text;
}

// The words float-to-text gives NaN and the infinities, which the number
// reader does not take: else a value written as text never reads back.
bool FloatWord(const String& s, double& Value) {
  const String t = rtl::UpperCase(rtl::Trim(s));
  if (t == u"NAN")
    Value = std::numeric_limits<double>::quiet_NaN();
  else if (t == u"INF" || t == u"+INF")
    Value = std::numeric_limits<double>::infinity();
  else if (t == u"-INF")
    Value = -std::numeric_limits<double>::infinity();
  else
    return false;
  return true;
}

double TextFloat(const String& s) {
  double v;
  return FloatWord(s, v) ? v : rtl::StrToFloat(s, rtl::TFormatSettings::Invariant());
}

String HexOf(const void* Buf, int Size) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  String r;
  const auto* b = static_cast<const unsigned char*>(Buf);
  for (int i = 0; i < Size; ++i) {
    r.push_back(kHex[b[i] >> 4]);
    r.push_back(kHex[b[i] & 15]);
  }
  return r;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

bool StartsWithUpper(const String& UpperText, const String& UpperPrefix) {
  return UpperText.compare(0, UpperPrefix.size(), UpperPrefix) == 0;
}

}  // namespace

// --- in memory ------------------------------------------------------------------

const ui::TClassInfo& TExtAppMemoryStorage::StaticClassInfo() {
  static const ui::TClassInfo info = ui::TClassBuilder<TExtAppMemoryStorage>(
                                         "TExtAppMemoryStorage", &TExtCustomAppStorage::StaticClassInfo())
                                         .Build();
  return info;
}

String TExtAppMemoryStorage::KeyOf(const String& Path) const { return rtl::UpperCase(AbsolutePath(Path)); }

const TExtAppMemoryStorage::Value* TExtAppMemoryStorage::Find(const String& Path) const {
  const auto it = values_.find(KeyOf(Path));
  return it == values_.end() ? nullptr : &it->second;
}

void TExtAppMemoryStorage::Put(const String& Path, Value V) {
  V.path = AbsolutePath(Path);
  values_[rtl::UpperCase(V.path)] = std::move(V);
}

void TExtAppMemoryStorage::Children(const String& KeyPath, ui::TStringList& Strings, bool Folders) const {
  const String abs = AbsolutePath(KeyPath);
  const String prefix = abs.empty() ? String() : rtl::UpperCase(abs) + u"\\";
  for (const auto& [key, v] : values_) {
    if (!StartsWithUpper(key, prefix)) continue;
    const String rest = v.path.substr(prefix.size());
    const std::size_t slash = rest.find(u'\\');
    if (Folders != (slash != String::npos)) continue;
    const String name = Folders ? rest.substr(0, slash) : rest;
    if (Strings.IndexOf(name) < 0) Strings.Add(name);
  }
}

void TExtAppMemoryStorage::EnumFolderNames(const String& KeyPath, ui::TStringList& Strings) {
  Strings.Clear();
  Children(KeyPath, Strings, true);
}

void TExtAppMemoryStorage::EnumValueNames(const String& KeyPath, ui::TStringList& Strings,
                                          bool ReportListAsValue) {
  Strings.Clear();
  Children(KeyPath, Strings, false);
  if (!ReportListAsValue) return;
  ui::TStringList folders;
  Children(KeyPath, folders, true);
  for (int i = 0; i < folders.Count(); ++i)
    if (ListStoredAt(At({KeyPath, folders[i]}))) Strings.Add(folders[i]);
}

bool TExtAppMemoryStorage::IsFolderAt(const String& Path, bool ListIsValue) {
  const String prefix = KeyOf(Path) + u"\\";
  bool any = false;
  for (const auto& kv : values_)
    if (StartsWithUpper(kv.first, prefix)) {
      any = true;
      break;
    }
  return any && !(ListIsValue && ListStoredAt(Path));
}

bool TExtAppMemoryStorage::PathExistsAt(const String& Path) {
  return ValueStoredAt(Path) || IsFolderAt(Path, false);
}
bool TExtAppMemoryStorage::ValueStoredAt(const String& Path) { return Find(Path) != nullptr; }
void TExtAppMemoryStorage::DeleteValueAt(const String& Path) { values_.erase(KeyOf(Path)); }

void TExtAppMemoryStorage::DeleteSubTreeAt(const String& Path) {
  const String key = KeyOf(Path);
  const String prefix = key.empty() ? String() : key + u"\\";
  for (auto it = values_.begin(); it != values_.end();)
    it = (it->first == key || StartsWithUpper(it->first, prefix)) ? values_.erase(it) : std::next(it);
}

std::int32_t TExtAppMemoryStorage::LoadInteger(const String& Path, std::int32_t Default) {
  const Value* v = Find(Path);
  if (!v) return Default;
  switch (v->kind) {
    case Kind::Integer:
      return static_cast<std::int32_t>(v->i);
    case Kind::Float:
      return static_cast<std::int32_t>(v->f);
    case Kind::Text:
      return rtl::StrToInt(v->text);
    default:
      throw rtl::EConvertError(u"Binary data is not an integer value");
  }
}
void TExtAppMemoryStorage::SaveInteger(const String& Path, std::int32_t Value) {
  TExtAppMemoryStorage::Value v;
  v.kind = Kind::Integer;
  v.i = Value;
  Put(Path, std::move(v));
}

double TExtAppMemoryStorage::LoadFloat(const String& Path, double Default) {
  const Value* v = Find(Path);
  if (!v) return Default;
  switch (v->kind) {
    case Kind::Integer:
      return static_cast<double>(v->i);
    case Kind::Float:
      return v->f;
    case Kind::Text: {
      double word;
      return FloatWord(v->text, word) ? word : rtl::StrToFloat(v->text);
    }
    default:
      throw rtl::EConvertError(u"Binary data is not a floating point value");
  }
}
void TExtAppMemoryStorage::SaveFloat(const String& Path, double Value) {
  TExtAppMemoryStorage::Value v;
  v.kind = Kind::Float;
  v.f = Value;
  Put(Path, std::move(v));
}

String TExtAppMemoryStorage::LoadString(const String& Path, const String& Default) {
  const Value* v = Find(Path);
  if (!v) return Default;
  switch (v->kind) {
    case Kind::Integer:
      return rtl::IntToStr(v->i);
    case Kind::Float:
      return rtl::FloatToStr(v->f);
    case Kind::Text:
      return v->text;
    default:
      return HexOf(v->bytes.data(), static_cast<int>(v->bytes.size()));
  }
}
void TExtAppMemoryStorage::SaveString(const String& Path, const String& Value) {
  TExtAppMemoryStorage::Value v;
  v.kind = Kind::Text;
  v.text = Value;
  Put(Path, std::move(v));
}

int TExtAppMemoryStorage::LoadBinary(const String& Path, void* Buf, int BufSize) {
  const Value* v = Find(Path);
  if (!v || v->kind != Kind::Binary || !Buf || BufSize <= 0) return 0;
  const int n = std::min(BufSize, static_cast<int>(v->bytes.size()));
  std::memcpy(Buf, v->bytes.data(), static_cast<std::size_t>(n));
  return n;
}
void TExtAppMemoryStorage::SaveBinary(const String& Path, const void* Buf, int BufSize) {
  TExtAppMemoryStorage::Value v;
  v.kind = Kind::Binary;
  if (Buf && BufSize > 0) v.bytes.assign(static_cast<const char*>(Buf), static_cast<std::size_t>(BufSize));
  Put(Path, std::move(v));
}

// --- ini file ------------------------------------------------------------------------

const ui::TClassInfo& TExtAppIniFileStorage::StaticClassInfo() {
  static const ui::TClassInfo info = ui::TClassBuilder<TExtAppIniFileStorage>(
                                         "TExtAppIniFileStorage", &TExtCustomAppStorage::StaticClassInfo())
                                         .Build();
  return info;
}

TExtAppIniFileStorage::TExtAppIniFileStorage(ui::TComponent* AOwner, const String& FileName)
    : TExtCustomAppStorage(AOwner), fileName_(FileName) {
  Reload();
}

TExtAppIniFileStorage::~TExtAppIniFileStorage() {
  if (FlushOnDestroy() && !ReadOnly()) {
    try {
      Flush();
    } catch (const rtl::Exception& e) {
      // A destructor cannot raise: the values not saved go with the storage,
      // the file keeps its last saved state, and the owner hears of it.
      ui::Fire(this, OnError, this, e.Message());
    }
  }
}

void TExtAppIniFileStorage::Flush() {
  if (ini_ && !ReadOnly()) ini_->UpdateFile();
}

void TExtAppIniFileStorage::Reload() {
  // A file that cannot be read leaves the values held so far.
  auto fresh = std::make_unique<rtl::TMemIniFile>(fileName_, rtl::TIniEncoding::UTF8);
  ini_ = std::move(fresh);
}

void TExtAppIniFileStorage::Split(const String& Path, String& Section, String& Ident) const {
  String key;
  SplitValuePath(Path, key, Ident);
  Section = SectionOf(key);
}

void TExtAppIniFileStorage::SubSections(const String& KeyPath, ui::TStringList& Names) const {
  const String abs = AbsolutePath(KeyPath);
  const String prefix = abs.empty() ? String() : rtl::UpperCase(abs) + u"\\";
  ui::TStringList sections;
  ini_->ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const String& s = sections[i];
    if (s == u"\\" || !StartsWithUpper(rtl::UpperCase(s), prefix) || s.size() == prefix.size()) continue;
    const String rest = s.substr(prefix.size());
    const String name = rest.substr(0, rest.find(u'\\'));
    if (!name.empty() && Names.IndexOf(name) < 0) Names.Add(name);
  }
}

void TExtAppIniFileStorage::EnumFolderNames(const String& KeyPath, ui::TStringList& Strings) {
  Strings.Clear();
  SubSections(KeyPath, Strings);
}

void TExtAppIniFileStorage::EnumValueNames(const String& KeyPath, ui::TStringList& Strings,
                                           bool ReportListAsValue) {
  Strings.Clear();
  ini_->ReadSection(SectionOf(AbsolutePath(KeyPath)), Strings);
  if (!ReportListAsValue) return;
  ui::TStringList folders;
  SubSections(KeyPath, folders);
  for (int i = 0; i < folders.Count(); ++i)
    if (ListStoredAt(At({KeyPath, folders[i]}))) Strings.Add(folders[i]);
}

bool TExtAppIniFileStorage::IsFolderAt(const String& Path, bool ListIsValue) {
  const String abs = AbsolutePath(Path);
  ui::TStringList subs;
  SubSections(Path, subs);
  const bool any = ini_->SectionExists(SectionOf(abs)) || subs.Count() > 0;
  return any && !(ListIsValue && ListStoredAt(Path));
}

bool TExtAppIniFileStorage::PathExistsAt(const String& Path) {
  return ValueStoredAt(Path) || IsFolderAt(Path, false);
}

bool TExtAppIniFileStorage::ValueStoredAt(const String& Path) {
  String section, ident;
  Split(Path, section, ident);
  return ini_->ValueExists(section, ident);
}

void TExtAppIniFileStorage::DeleteValueAt(const String& Path) {
  String section, ident;
  Split(Path, section, ident);
  ini_->DeleteKey(section, ident);
}

void TExtAppIniFileStorage::DeleteSubTreeAt(const String& Path) {
  const String abs = AbsolutePath(Path);
  const String upper = rtl::UpperCase(abs);
  ui::TStringList sections;
  ini_->ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const String u = rtl::UpperCase(sections[i]);
    if (abs.empty() || u == upper || StartsWithUpper(u, upper + u"\\")) ini_->EraseSection(sections[i]);
  }
  DeleteValueAt(Path);
}

void TExtAppIniFileStorage::CheckValuePath(const String& Path) {
  String section, ident;
  Split(Path, section, ident);
  ini_->CheckStorable(section, ident);
}

String TExtAppIniFileStorage::LoadString(const String& Path, const String& Default) {
  String section, ident;
  Split(Path, section, ident);
  return ini_->ReadString(section, ident, Default);
}
void TExtAppIniFileStorage::SaveString(const String& Path, const String& Value) {
  String section, ident;
  Split(Path, section, ident);
  // A line break would end the value's line early, and UTF-8 cannot carry a
  // lone surrogate: either would read back as something else.
  if (Value.find_first_of(u"\r\n") != String::npos)
    throw rtl::EIniFileException(
        rtl::Format(u"The value of %s cannot be stored in an ini file: it holds a line break", {Path}));
  if (rtl::Utf8ToString(rtl::StringToUtf8(Value)) != Value)
    throw rtl::EIniFileException(rtl::Format(
        u"The value of %s cannot be stored in an ini file: it holds a character UTF-8 cannot carry", {Path}));
  ini_->WriteString(section, ident, Value);
}

std::int32_t TExtAppIniFileStorage::LoadInteger(const String& Path, std::int32_t Default) {
  if (!ValueStoredAt(Path)) return Default;
  return rtl::StrToInt(rtl::Trim(LoadString(Path, String())));
}
void TExtAppIniFileStorage::SaveInteger(const String& Path, std::int32_t Value) {
  SaveString(Path, rtl::IntToStr(Value));
}

double TExtAppIniFileStorage::LoadFloat(const String& Path, double Default) {
  if (!ValueStoredAt(Path)) return Default;
  return TextFloat(rtl::Trim(LoadString(Path, String())));
}
void TExtAppIniFileStorage::SaveFloat(const String& Path, double Value) {
  SaveString(Path, FloatText(Value));
}

int TExtAppIniFileStorage::LoadBinary(const String& Path, void* Buf, int BufSize) {
  if (!Buf || BufSize <= 0 || !ValueStoredAt(Path)) return 0;
  const String hex = rtl::Trim(LoadString(Path, String()));
  auto* out = static_cast<unsigned char*>(Buf);
  int n = 0;
  for (std::size_t i = 0; i + 1 < hex.size() && n < BufSize; i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) throw rtl::EConvertError(u"'%s' is not valid binary data", {hex});
    out[n++] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return n;
}
void TExtAppIniFileStorage::SaveBinary(const String& Path, const void* Buf, int BufSize) {
  SaveString(Path, HexOf(Buf, Buf ? BufSize : 0));
}

}  // namespace ext

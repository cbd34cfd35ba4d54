// Stored layouts of every component class the reader can make: the input
// picks a registered class and the properties and values of its layout
// (names from the class's own published properties, nested objects and
// collections included; values of every tag, pushed to their extremes).
// The layout is read into an instance on a shown form, bound to a small
// table where the class binds to data, then painted and handed a few keys,
// clicks and wheel turns. A read that raises is an answer; a crash, a
// sanitizer report or a hang is a finding.
//
// Input: a stored layout ("TPF0...", as the seeds are), its class named by
// its header, then the input events; or else byte 0 picks the class, byte 1
// the number of properties, then per property two bytes for the name, a
// byte for the value's form and what that form takes; the last bytes are
// the input events.
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "components/extended/data/ext_memory_data.h"
#include "fuzz/platform/classes/fuzz_form.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/classes/component_stream.h"
#include "platform/classes/messages.h"
#include "platform/data/data_source.h"
#include "platform/runtime/streams.h"
#include "platform/ui/core/application.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/core/keys.h"

namespace {

// One property a layout of the class may name.
struct Prop {
  std::string Path;                     // dotted below nested objects
  const ui::TPropInfo* Info = nullptr;  // null: a list of strings (TStrings)
  bool Collection = false;
  std::vector<Prop> ItemProps;  // the collection's item properties
};

void Collect(ui::TObject* Object, const std::string& Prefix, int Depth, std::vector<Prop>& Out);

std::vector<Prop> ItemProps(ui::TCollection* Collection) {
  std::vector<Prop> out;
  ui::TCollectionItem* item = Collection->Count() > 0 ? Collection->Items(0) : nullptr;
  if (!item) {
    try {
      item = Collection->Add();
    } catch (const rtl::Exception&) {
      return out;
    }
  }
  if (item) Collect(item, "", 2, out);
  return out;
}

void Collect(ui::TObject* Object, const std::string& Prefix, int Depth, std::vector<Prop>& Out) {
  for (const ui::TPropInfo* p : Object->ClassInfo().Properties()) {
    if (!p->IsWritable() && p->Kind != ui::tkClass) continue;
    const std::string path = Prefix + p->Name;
    if (p->Kind != ui::tkClass) {
      Out.push_back({path, p, false, {}});
      continue;
    }
    ui::TObject* sub = nullptr;
    try {
      sub = p->GetObj(Object);
    } catch (const rtl::Exception&) {
    }
    if (!sub || dynamic_cast<ui::TComponent*>(sub)) {
      if (p->SetObj) Out.push_back({path, p, false, {}});  // a reference, stored by name
      continue;
    }
    if (auto* c = dynamic_cast<ui::TCollection*>(sub)) {
      Out.push_back({path, p, true, ItemProps(c)});
    } else if (dynamic_cast<ui::TStrings*>(sub)) {
      Out.push_back({path + ".Strings", nullptr, false, {}});
    } else if (Depth < 3) {
      Collect(sub, path + ".", Depth + 1, Out);
    }
  }
}

struct Fixture {
  ui::TForm* Form = nullptr;
  ui::TComponent* Probes = nullptr;  // owns the instances the properties were learnt from
  db::TDataSource* Source = nullptr;
  ext::TExtMemoryData* Data = nullptr;
  std::vector<const ui::TClassInfo*> Classes;
  std::map<const ui::TClassInfo*, std::vector<Prop>> Props;
};

// A form is mostly shown inside the test form, so its paint costs what the
// test form holds, not what its own size asks for; now and then it is a
// window of its own.
// The same three records before every input: an input that edited, sorted,
// filtered or closed the table leaves nothing for the next.
void Refill(Fixture& Fx) {
  ext::TExtMemoryData* ds = Fx.Data;
  try {
    if (ds->State() == db::dsEdit || ds->State() == db::dsInsert) ds->Cancel();
    if (ds->Filtered()) ds->SetFiltered(false);
    if (!ds->Active()) ds->Open();
    ds->EmptyTable();
    const char16_t* texts[] = {u"alpha", u"", u"第三"};
    for (int r = 0; r < 3; ++r) {
      ds->Append();
      ds->Fields(0)->SetAsString(texts[r]);
      ds->Fields(1)->SetAsInteger(r * 7 - 3);
      ds->Fields(2)->SetAsFloat(r * 2.5);
      ds->Fields(3)->SetAsBoolean(r & 1);
      ds->Fields(4)->SetAsFloat(45000.25 + r);
      ds->Post();
    }
    ds->First();
  } catch (const rtl::Exception&) {
  }
}

void Place(ui::TComponent* C, ui::TWinControl* Parent, bool TopLevel) {
  auto* control = dynamic_cast<ui::TControl*>(C);
  if (!control || (TopLevel && dynamic_cast<ui::TCustomForm*>(C))) return;
  control->SetParent(Parent);
  control->SetBounds(8, 8, 240, 120);
}

Fixture& Get() {
  // Never destroyed: the window layer's statics may go first at exit.
  static Fixture* const f = [] {
    auto* fx = new Fixture;
    fx->Form = fuzz::ShownForm();
    auto* ds = new ext::TExtMemoryData(nullptr);
    ds->FieldDefs().Add(u"S", db::ftString, 8);
    ds->FieldDefs().Add(u"I", db::ftInteger);
    ds->FieldDefs().Add(u"F", db::ftFloat);
    ds->FieldDefs().Add(u"B", db::ftBoolean);
    ds->FieldDefs().Add(u"D", db::ftDateTime);
    ds->Open();
    fx->Data = ds;
    Refill(*fx);
    fx->Source = new db::TDataSource(nullptr);
    fx->Source->SetDataSet(ds);
    fx->Probes = new ui::TComponent(nullptr);
    fx->Classes = ui::RegisteredComponentClasses();
    for (const ui::TClassInfo* cls : fx->Classes) {
      ui::TComponent* probe = ui::CreateRegisteredComponent(*cls, fx->Probes);
      std::vector<Prop>& props = fx->Props[cls];
      if (probe) Collect(probe, "", 0, props);
    }
    return fx;
  }();
  return *f;
}

const std::int64_t kInts[] = {0,
                              -1,
                              1,
                              2,
                              255,
                              256,
                              32767,
                              -32768,
                              65535,
                              100000,
                              std::numeric_limits<std::int32_t>::max(),
                              std::numeric_limits<std::int32_t>::min(),
                              std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1,
                              std::numeric_limits<std::uint32_t>::max(),
                              std::numeric_limits<std::int64_t>::max(),
                              std::numeric_limits<std::int64_t>::min()};
const double kFloats[] = {0.0,
                          -0.0,
                          1.5,
                          -1.5,
                          1e308,
                          -1e308,
                          5e-324,
                          2147483648.0,
                          -2147483649.0,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          45000.5,
                          -693594.0,
                          2958466.0,
                          1e18};

void WriteRaw(ui::TWriter& W, ui::TValueType Tag, const void* Bytes, std::size_t N) {
  W.WriteValue(Tag);
  W.Write(Bytes, N);
}

std::u16string LongText(fuzz::Bytes& In) {
  const std::uint8_t pick = In.Byte();
  std::size_t n = pick & 0x80 ? std::size_t{1} << (8 + (pick & 7)) : pick & 0x7F;  // up to 32 K
  const char16_t unit = static_cast<char16_t>(In.U16());
  return std::u16string(n, unit ? unit : u'W');
}

// A value of any form; Kind steers it towards what the property takes.
void WriteValue(ui::TWriter& W, fuzz::Bytes& In, const Prop& P, int Depth);

void WriteCollection(ui::TWriter& W, fuzz::Bytes& In, const Prop& P, int Depth) {
  W.WriteValue(ui::vaCollection);
  const int items = In.Byte() % 4;
  for (int i = 0; i < items && !In.Empty(); ++i) {
    if (In.Byte() & 1) W.WriteInteger(kInts[In.Byte() % std::size(kInts)]);  // an item index
    W.WriteListBegin();
    const int props = In.Byte() % 5;
    for (int k = 0; k < props && !P.ItemProps.empty(); ++k) {
      const Prop& ip = P.ItemProps[In.Byte() % P.ItemProps.size()];
      W.WriteStr(ip.Path);
      WriteValue(W, In, ip, Depth + 1);
    }
    W.WriteListEnd();
  }
  W.WriteListEnd();
}

void WriteValue(ui::TWriter& W, fuzz::Bytes& In, const Prop& P, int Depth) {
  const std::uint8_t form = In.Byte();
  // Mostly the form the property takes, sometimes any other.
  int kind = form & 0x0F;
  if (!(form & 0x10) && P.Info == nullptr) kind = 9;
  if (!(form & 0x10) && P.Collection) kind = 10;
  if (!(form & 0x10) && P.Info && !P.Collection) {
    switch (P.Info->Kind) {
      case ui::tkInteger:
      case ui::tkInt64:
        kind = 0;
        break;
      case ui::tkFloat:
        kind = 1;
        break;
      case ui::tkEnumeration:
        kind = 3;
        break;
      case ui::tkSet:
        kind = 4;
        break;
      case ui::tkClass:
        kind = 5;
        break;
      default:
        kind = 2;
        break;
    }
  }
  if (Depth > 2 && kind == 10) kind = 0;
  switch (kind) {
    case 0: {
      // An extreme, nudged a little either way (wrapping round the type).
      const std::uint64_t v = static_cast<std::uint64_t>(kInts[In.Byte() % std::size(kInts)]) +
                              static_cast<std::uint64_t>(std::int64_t{static_cast<std::int8_t>(In.Byte())});
      W.WriteInteger(static_cast<std::int64_t>(v));
      return;
    }
    case 1: {
      const double v = kFloats[In.Byte() % std::size(kFloats)];
      switch (In.Byte() % 4) {
        case 0:
          W.WriteFloat(v);
          return;
        case 1:
          W.WriteDate(v);
          return;
        case 2: {
          const float f = static_cast<float>(v);
          WriteRaw(W, ui::vaSingle, &f, sizeof f);
          return;
        }
        default:
          WriteRaw(W, ui::vaDouble, &v, sizeof v);
          return;
      }
    }
    case 2: {
      const std::u16string text =
          In.Byte() & 1 ? LongText(In) : rtl::String(fuzz::Text(In.Take(In.Byte() % 24)));
      W.WriteString(text);
      return;
    }
    case 3: {
      const std::uint8_t pick = In.Byte();
      if (P.Info && !P.Info->Names.empty() && pick < 200)
        W.WriteIdent(P.Info->Names[pick % P.Info->Names.size()]);
      else
        W.WriteIdent(pick & 1 ? std::string(In.Take(In.Byte() % 16)) : std::string("xxNoSuchName"));
      return;
    }
    case 4: {
      W.WriteValue(ui::vaSet);
      const int n = In.Byte() % 5;
      for (int i = 0; i < n; ++i) {
        const std::uint8_t pick = In.Byte();
        if (P.Info && !P.Info->Names.empty() && pick < 220)
          W.WriteStr(P.Info->Names[pick % P.Info->Names.size()]);
        else
          W.WriteStr("xxBad");
      }
      W.WriteStr("");
      return;
    }
    case 5: {
      const std::uint8_t pick = In.Byte() % 3;
      if (pick == 0)
        W.WriteValue(ui::vaNil);
      else if (pick == 1)
        W.WriteIdent(std::string(In.Take(In.Byte() % 12)));
      else
        W.WriteIdent("Owner.Missing");
      return;
    }
    case 6:
      W.WriteBoolean(In.Byte() & 1);
      return;
    case 7:
      W.WriteValue(ui::vaNil);
      return;
    case 8: {
      const std::size_t n = In.Byte() & 1 ? 300 : In.Byte() % 40;
      std::string bytes(In.Take(n));
      bytes.resize(n, '\xff');
      W.WriteBinary(bytes);
      return;
    }
    case 9: {
      W.WriteListBegin();
      const int n = In.Byte() % 6;
      for (int i = 0; i < n; ++i) W.WriteString(i == 0 && In.Byte() & 1 ? LongText(In) : u"line");
      W.WriteListEnd();
      return;
    }
    case 10:
      if (P.Collection) {
        WriteCollection(W, In, P, Depth);
      } else {
        W.WriteValue(ui::vaCollection);
        W.WriteListBegin();
        W.WriteListEnd();
        W.WriteListEnd();
      }
      return;
    case 11: {
      const std::int64_t v = kInts[In.Byte() % std::size(kInts)];
      WriteRaw(W, ui::vaCurrency, &v, sizeof v);
      return;
    }
    case 12:
      W.WriteValue(ui::vaUTF8String);
      {
        const std::string_view s = In.Take(In.Byte() % 20);
        const std::int32_t n = static_cast<std::int32_t>(s.size());
        W.Write(&n, sizeof n);
        W.Write(s.data(), s.size());
      }
      return;
    case 13: {
      // A length beyond the data.
      W.WriteValue(ui::vaLString);
      const std::int32_t n = static_cast<std::int32_t>(kInts[In.Byte() % std::size(kInts)]);
      W.Write(&n, sizeof n);
      return;
    }
    default:
      W.WriteInteger(static_cast<std::int32_t>(In.U32()));
      return;
  }
}

std::string BuildLayout(const ui::TClassInfo& Class, const std::vector<Prop>& Props, fuzz::Bytes& In) {
  rtl::TMemoryStream out;
  {
    ui::TWriter w(out);
    w.WriteSignature();
    w.WriteStr(Class.Name());
    w.WriteStr("");
    const int count = In.Byte() % 12;
    for (int i = 0; i < count && !Props.empty(); ++i) {
      const Prop& p = Props[In.U16() % Props.size()];
      w.WriteStr(p.Path);
      WriteValue(w, In, p, 0);
    }
    w.WriteListEnd();
    w.WriteListEnd();
    w.FlushBuffer();
  }
  return out.ToBytes();
}

void Poke(ui::TComponent* C, fuzz::Bytes& In) {
  auto* control = dynamic_cast<ui::TControl*>(C);
  if (!control) return;
  if (auto* form = dynamic_cast<ui::TCustomForm*>(C)) form->Show();
  control->Repaint();
  ui::Application->ProcessMessages();
  static const std::uint16_t keys[] = {ui::VK_DOWN,   ui::VK_UP,   ui::VK_RIGHT,  ui::VK_LEFT, ui::VK_NEXT,
                                       ui::VK_PRIOR,  ui::VK_HOME, ui::VK_END,    ui::VK_TAB,  ui::VK_F2,
                                       ui::VK_DELETE, 'A',         ui::VK_INSERT, ui::VK_SPACE};
  for (int i = 0; i < 4 && !In.Empty(); ++i) {
    const std::uint8_t op = In.Byte();
    const ui::LPARAM at = ui::MakeLParam(In.Byte(), In.Byte());
    switch (op % 5) {
      case 0:
        control->Perform(ui::WM_KEYDOWN, keys[(op >> 3) % std::size(keys)], 0);
        break;
      case 1:
        control->Perform(ui::WM_CHAR, u"a1 \r-"[(op >> 3) % 5], 0);
        break;
      case 2:
        control->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, at);
        control->Perform(ui::WM_LBUTTONUP, 0, at);
        break;
      case 3:
        control->Perform(ui::WM_MOUSEWHEEL, static_cast<ui::WPARAM>(op & 8 ? -120 : 120) << 16, at);
        break;
      default:
        control->Perform(ui::WM_MOUSEMOVE, 0, at);
        break;
    }
  }
  control->Repaint();
  ui::Application->ProcessMessages();
}

}  // namespace

// The fixture (every class's instance, the program's windows among them) is
// made before the first input, so its start-up is not counted against the
// time limit of one input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  Fixture& fx = Get();
  if (fx.Classes.empty()) return 0;
  fuzz::Bytes in(Data, Size);
  const ui::TClassInfo* picked = nullptr;
  std::string layout;
  const bool stored = Size > 5 && std::memcmp(Data, "TPF0", 4) == 0;
  if (stored) {
    // A stored layout as it stands (the seeds): the class its header names.
    picked = ui::FindComponentClass(
        std::string_view(reinterpret_cast<const char*>(Data) + 5, std::min<std::size_t>(Data[4], Size - 5)));
    if (!picked) return 0;
    layout.assign(reinterpret_cast<const char*>(Data), Size);
  } else {
    picked = fx.Classes[in.Byte() % fx.Classes.size()];
    layout = BuildLayout(*picked, fx.Props[picked], in);
  }
  const ui::TClassInfo& cls = *picked;
  ui::TComponent* c = nullptr;
  try {
    c = ui::CreateRegisteredComponent(cls, fx.Form);
    Place(c, fx.Form, Size % 8 == 0);
    if (c && c->ClassInfo().FindProp("DataSource")) ui::SetObjectProp(c, "DataSource", fx.Source);
  } catch (const rtl::Exception&) {
  }
  if (!c) return 0;
  try {
    rtl::TMemoryStream stream;
    stream.WriteBuffer(layout.data(), static_cast<std::int64_t>(layout.size()));
    stream.SetPosition(0);
    try {
      ui::ReadComponentFromStream(stream, c);
    } catch (const rtl::Exception&) {
    }
    // After a stored layout, what the reader left are the events.
    if (stored) in.Take(static_cast<std::size_t>(std::min<std::int64_t>(stream.Position(), Size)));
  } catch (const rtl::Exception&) {
  }
  try {
    Poke(c, in);
  } catch (const rtl::Exception&) {
  }
  ui::Free(c);
  ui::Application->ProcessMessages();
  Refill(fx);
  return 0;
}

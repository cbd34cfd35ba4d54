// The component reader can make every published component class of the
// libraries by its stored name, and each class reads back its own layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "desktop/component_classes.h"
#include "desktop/save_reg_form.h"
#include "platform/classes/component_stream.h"
#include "platform/runtime/streams.h"
#include "platform/ui/widgets/forms.h"
#include "transport/tcp/proxy/net_component_classes.h"
#include "tests/platform/ui/harness.h"

namespace {

void RegisterAll() {
  desktop::RegisterComponentClasses();
  net::RegisterNetClasses();
}

// Classes with class information that a layout cannot make, and why.
const std::map<std::string, std::string> kNotCreatable = {
    {"TApplication", "one per program, made by the window layer's start-up"},
    {"TScreen", "one per program, made by the window layer's start-up"},
    {"TExtAppIniFileStorage", "made with the name of its file"},
    {"TExtCustomAppStorage", "the abstract base of the storage media"},
    {"TExtIPField", "made by its address control, one per part of the address"},
    {"TNetAntiFreezeBase", "abstract: each program pumps its own messages"},
    {"TNetIOHandler", "abstract: the base of the socket handlers"},
    {"TNetIOHandlerSocket", "abstract: the base of the socket handlers"},
    {"TNetCustomTransparentProxy", "abstract: the base of the proxies"},
};

// Every class the libraries describe, with its parent, as their sources
// declare them: a class added later is found without being listed here.
std::map<std::string, std::string> DescribedClasses() {
  static const std::regex builder(
      R"(TClassBuilder<[^>]*>\s*\w*\s*\(\s*\"(\w+)\"\s*,\s*&?(?:\w+::)*(\w+)::StaticClassInfo\(\))");
  std::map<std::string, std::string> parents;
  const std::filesystem::path root(JQ_SOURCE_DIR);
  for (const char* folder :
       {"platform/ui", "components/extended", "components/support", "grid", "desktop", "transport"}) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(root / folder)) {
      if (e.path().extension() != ".cpp") continue;
      std::ifstream in(e.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      for (std::sregex_iterator m(s.begin(), s.end(), builder), end; m != end; ++m)
        parents[(*m)[1]] = (*m)[2];
    }
  }
  return parents;
}

bool IsComponent(const std::map<std::string, std::string>& Parents, std::string Name) {
  for (int guard = 0; guard < 64; ++guard) {
    if (Name == "TComponent") return true;
    auto it = Parents.find(Name);
    if (it == Parents.end()) return false;
    Name = it->second;
  }
  return false;
}

class ComponentRegistry : public ::testing::Test {
 protected:
  void SetUp() override { RegisterAll(); }
  uitest::Harness h;
};

TEST_F(ComponentRegistry, EveryComponentClassIsRegistered) {
  const auto parents = DescribedClasses();
  ASSERT_GT(parents.size(), 50u) << "the class descriptions were not found under " << JQ_SOURCE_DIR;
  int components = 0;
  for (const auto& [name, parent] : parents) {
    if (!IsComponent(parents, name)) continue;
    ++components;
    const bool registered = ui::FindComponentClass(name) != nullptr;
    if (kNotCreatable.count(name))
      EXPECT_FALSE(registered) << name << " is listed as not creatable";
    else
      EXPECT_TRUE(registered) << name << " is a component class the reader cannot make";
  }
  EXPECT_GT(components, 80);
}

// Classes that settle a value when loaded, so their layout changes once
// and then holds.
const std::map<std::string, std::string> kSettleWhenLoaded = {
    {"TExtCustomSpinEdit", "shows its value as text once loaded"},
    {"TDBLookupGridEx", "fits its height to whole rows once loaded"},
    {"TPopupDataGridEx", "fits its height to whole rows once loaded"},
};

std::string Layout(ui::TComponent* Component) {
  rtl::TMemoryStream stream;
  ui::WriteComponentToStream(stream, Component);
  return stream.ToBytes();
}

// Made the way a layout makes it: on a form, placed on it when it is a control.
ui::TComponent* Make(const ui::TClassInfo& Class, ui::TForm* Form) {
  ui::TComponent* c = ui::CreateRegisteredComponent(Class, Form);
  auto* control = dynamic_cast<ui::TControl*>(c);
  if (control && !dynamic_cast<ui::TCustomForm*>(c)) control->SetParent(Form);
  return c;
}

// A fresh instance's layout after reading Stored into it.
std::string ReadBack(const ui::TClassInfo& Class, ui::TForm* Form, const std::string& Stored) {
  ui::TComponent* copy = Make(Class, Form);
  rtl::TMemoryStream in;
  in.WriteBuffer(Stored.data(), static_cast<std::int64_t>(Stored.size()));
  in.SetPosition(0);
  try {
    ui::ReadComponentFromStream(in, copy);
  } catch (const rtl::Exception& e) {
    ADD_FAILURE() << "reading its own layout raised: " << rtl::StringToUtf8(e.Message());
  }
  std::string out = Layout(copy);
  ui::Free(copy);
  return out;
}

TEST_F(ComponentRegistry, EachClassReadsBackItsOwnLayout) {
  // As in the program, the holder of the form settings comes before the
  // dialogs that keep their settings in it.
  desktop::SaveRegFrm = h.MakeForm<desktop::TSaveRegFrm>();
  auto* form = h.MakeForm<ui::TForm>();
  for (const ui::TClassInfo* cls : ui::RegisteredComponentClasses()) {
    SCOPED_TRACE(cls->Name());
    // One at a time: aligned controls would move each other, and forms
    // name themselves.
    ui::TComponent* original = Make(*cls, form);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->ClassInfo().Name(), cls->Name()) << "the factory makes another class";
    const std::string written = Layout(original);
    ui::Free(original);
    // The layout fuzzer's seeds are these layouts, written on request.
    if (const char* seeds = std::getenv("JQ_LAYOUT_SEED_DIR"))
      std::ofstream(std::filesystem::path(seeds) / cls->Name(), std::ios::binary) << written;
    const std::string read = ReadBack(*cls, form, written);
    if (kSettleWhenLoaded.count(cls->Name()))
      EXPECT_EQ(ReadBack(*cls, form, read), read);
    else
      EXPECT_EQ(read, written);
  }
}

}  // namespace

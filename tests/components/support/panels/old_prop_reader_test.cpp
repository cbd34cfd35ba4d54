// Layouts written by earlier versions of the panels hold properties that no
// longer exist; they load, and the panel keeps its defaults.
#include <functional>
#include <string>

#include "components/support/panels/kit_frame_controller.h"
#include "components/support/panels/kit_panel.h"
#include "components/support/panels/kit_status_bar.h"
#include "platform/classes/component_stream.h"
#include "tests/components/support/panels/test_util.h"
#include "tests/platform/ui/harness.h"

using namespace kit;

namespace {

// A layout stream of one component whose properties Props writes.
std::string Layout(const char* ClassName, const std::function<void(ui::TWriter&)>& Props) {
  rtl::TMemoryStream s;
  {
    ui::TWriter w(s);
    w.WriteSignature();
    w.WriteStr(ClassName);
    w.WriteStr("Panel1");
    Props(w);
    w.WriteListEnd();  // properties
    w.WriteListEnd();  // children
    w.FlushBuffer();
  }
  std::string bytes(static_cast<std::size_t>(s.Size()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return bytes;
}

void Load(ui::TComponent* Into, const std::string& Bytes) {
  rtl::TMemoryStream s;
  s.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  s.SetPosition(0);
  ui::ReadComponentFromStream(s, Into);
}

void Bool(ui::TWriter& W, const char* Name, bool V) {
  W.WriteStr(Name);
  W.WriteBoolean(V);
}

void Set(ui::TWriter& W, const char* Name, std::initializer_list<const char*> Members) {
  W.WriteStr(Name);
  W.WriteValue(ui::vaSet);
  for (const char* m : Members) W.WriteStr(m);
  W.WriteStr("");
}

struct OldCase {
  const char* name;
  std::function<void(ui::TWriter&)> props;
};

class OldLayoutTest : public ::testing::Test {
 protected:
  uitest::Harness h;
  ui::TForm* form = h.MakeForm<ui::TForm>();
};

TEST_F(OldLayoutTest, DroppedPropertiesLoadAndLeaveTheDefaults) {
  const OldCase cases[] = {
      {"ThemeAware True", [](ui::TWriter& w) { Bool(w, "ThemeAware", true); }},
      {"ThemeAware False", [](ui::TWriter& w) { Bool(w, "ThemeAware", false); }},
      {"FrameSides one side", [](ui::TWriter& w) { Set(w, "FrameSides", {"sdLeft"}); }},
      {"FrameSides empty", [](ui::TWriter& w) { Set(w, "FrameSides", {}); }},
      {"both, between real properties",
       [](ui::TWriter& w) {
         w.WriteStr("BorderWidth");
         w.WriteInteger(3);
         Bool(w, "ThemeAware", true);
         Set(w, "FrameSides", {"sdLeft", "sdBottom"});
         w.WriteStr("TextMargin");
         w.WriteInteger(4);
       }},
  };
  for (const char* cls : {"TKitPanel", "TKitStatusBar"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(cls) + ": " + c.name);
      TKitCustomPanel* panel = std::string(cls) == "TKitPanel"
                                   ? static_cast<TKitCustomPanel*>(new TKitPanel(form))
                                   : new TKitStatusBar(form);
      const TSides sides = panel->BorderSides();
      const TKitVisualStyle style = panel->VisualStyle();
      const TFrameStyle outer = panel->BorderOuter();
      ASSERT_NO_THROW(Load(panel, Layout(cls, c.props)));
      EXPECT_EQ(panel->BorderSides(), sides);
      EXPECT_EQ(panel->VisualStyle(), style);
      EXPECT_EQ(panel->BorderOuter(), outer);
      // Properties after the dropped ones still read.
      if (std::string(c.name).rfind("both", 0) == 0) {
        EXPECT_EQ(panel->BorderWidth(), 3);
        EXPECT_EQ(panel->TextMargin(), 4);
      }
      ui::Free(panel);
    }
  }
}

TEST_F(OldLayoutTest, DroppedPropertiesAreNeverWrittenAgain) {
  auto* panel = new TKitPanel(form);
  panel->SetName(u"Panel1");
  rtl::TMemoryStream s;
  ui::WriteComponentToStream(s, panel);
  std::string bytes(static_cast<std::size_t>(s.Size()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // As property names (a length byte, then the name); "fcpFrameSides" is a
  // member of a set that is written.
  EXPECT_EQ(bytes.find("\x0A"
                       "ThemeAware"),
            std::string::npos);
  EXPECT_EQ(bytes.find("\x0A"
                       "FrameSides"),
            std::string::npos);
  EXPECT_NE(bytes.find("\x0D"
                       "fcpFrameSides"),
            std::string::npos);
}

TEST_F(OldLayoutTest, ADamagedOldValueIsStillAReadError) {
  auto* panel = new TKitPanel(form);
  const OldCase cases[] = {
      {"ThemeAware as a number",
       [](ui::TWriter& w) {
         w.WriteStr("ThemeAware");
         w.WriteInteger(1);
       }},
      {"FrameSides without the set marker",
       [](ui::TWriter& w) {
         w.WriteStr("FrameSides");
         w.WriteIdent("sdLeft");
       }},
      {"a property that never existed", [](ui::TWriter& w) { Bool(w, "NoSuchThing", true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(Load(panel, Layout("TKitPanel", c.props)), rtl::EReadError);
  }
}

void Ident(ui::TWriter& W, const char* Name, const char* V) {
  W.WriteStr(Name);
  W.WriteIdent(V);
}

TEST_F(OldLayoutTest, AFrameControllersOldPropertiesReadIntoTheNewOnes) {
  struct Case {
    const char* name;
    std::function<void(ui::TWriter&)> props;
    bool hotTrack;
    TFrameStyle style, hotStyle;
  } cases[] = {
      {"FrameFlat True", [](ui::TWriter& w) { Bool(w, "FrameFlat", true); }, true, fsStatus, fsLowered},
      {"FrameFlat False", [](ui::TWriter& w) { Bool(w, "FrameFlat", false); }, false, fsFlat, fsFlatBold},
      {"FrameFocusStyle", [](ui::TWriter& w) { Ident(w, "FrameFocusStyle", "fsRaised"); }, false, fsFlat,
       fsRaised},
      {"FrameFocusStyle unknown", [](ui::TWriter& w) { Ident(w, "FrameFocusStyle", "fsNoSuch"); }, false,
       fsFlat, fsFlatBold},
      {"FrameFlatStyle is dropped", [](ui::TWriter& w) { Ident(w, "FrameFlatStyle", "fsGroove"); }, false,
       fsFlat, fsFlatBold},
      {"all three, among real properties",
       [](ui::TWriter& w) {
         Bool(w, "FrameFlat", true);
         Ident(w, "FrameFlatStyle", "fsGroove");
         Ident(w, "FrameFocusStyle", "fsButtonDown");
         Bool(w, "FrameVisible", true);
       },
       true, fsStatus, fsButtonDown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* fc = new TKitFrameController(form);
    ASSERT_NO_THROW(Load(fc, Layout("TKitFrameController", c.props)));
    EXPECT_EQ(fc->FrameHotTrack(), c.hotTrack);
    EXPECT_EQ(fc->FrameStyle(), c.style);
    EXPECT_EQ(fc->FrameHotStyle(), c.hotStyle);
    if (std::string(c.name).rfind("all", 0) == 0) {
      EXPECT_TRUE(fc->FrameVisible());
    }
    // Saved again, only the new properties are there.
    rtl::TMemoryStream s;
    ui::WriteComponentToStream(s, fc);
    std::string bytes(static_cast<std::size_t>(s.Size()), '\0');
    s.SetPosition(0);
    s.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(bytes.find("FrameFlat"), std::string::npos);
    EXPECT_EQ(bytes.find("FrameFocusStyle"), std::string::npos);
    ui::Free(fc);
  }
}

TEST_F(OldLayoutTest, AFrameControllerStoresItsColourOnlyWhenItHasItsOwn) {
  for (bool parentColor : {false, true}) {
    SCOPED_TRACE(parentColor);
    auto* fc = new TKitFrameController(form);
    fc->SetName(u"Frames");
    fc->SetColor(ui::clYellow);
    fc->SetParentColor(parentColor);
    rtl::TMemoryStream s;
    ui::WriteComponentToStream(s, fc);
    std::string bytes(static_cast<std::size_t>(s.Size()), '\0');
    s.SetPosition(0);
    s.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(bytes.find("\x05"
                         "Color") != std::string::npos,
              !parentColor);
    ui::Free(fc);
  }
}

}  // namespace

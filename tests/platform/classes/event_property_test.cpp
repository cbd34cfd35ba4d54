// Events as properties: read and set by a handler's name, and named in a
// layout, where they are bound to the methods the layout's root publishes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/classes.h"
#include "platform/classes/component_stream.h"

namespace {

using namespace ui;
using rtl::String;

using TCountEvent = std::function<void(TObject* Sender, int Count)>;

// A component with two events of different signatures and a plain property.
class TPulse : public TComponent {
  JQ_UI_CLASSINFO
 public:
  using TComponent::TComponent;
  int Rate() const { return rate_; }
  void SetRate(int V) { rate_ = V; }
  TCountEvent OnCountHandler() const { return onCount_; }
  void SetOnCount(TCountEvent V) { onCount_ = std::move(V); }

  TNotifyEvent OnFire;

 private:
  int rate_ = 0;
  TCountEvent onCount_;
};

const TClassInfo& TPulse::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TPulse>("TPulse", &TComponent::StaticClassInfo())
          .Integer("Rate", &TPulse::Rate, &TPulse::SetRate, 0)
          .Event("OnFire", "TNotifyEvent", &TPulse::OnFire)
          .EventAccess<TCountEvent>("OnCount", "TCountEvent", &TPulse::OnCountHandler, &TPulse::SetOnCount)
          .Build();
  return info;
}

// The root of a layout: it owns the pulses and publishes its handlers.
class TBoard : public TComponent {
  JQ_UI_CLASSINFO
 public:
  using TComponent::TComponent;
  void PulseFire(TObject* Sender) {
    log.push_back("fire " + rtl::StringToUtf8(static_cast<TComponent*>(Sender)->Name()));
  }
  void OtherFire(TObject*) { log.push_back("other"); }
  void PulseCount(TObject*, int Count) { log.push_back("count " + std::to_string(Count)); }
  void GetChildren(const TGetChildProc& Proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
  }

  std::vector<std::string> log;
};

const TClassInfo& TBoard::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TBoard>("TBoard", &TComponent::StaticClassInfo())
                                     .Method("PulseFire", &TBoard::PulseFire)
                                     .Method("OtherFire", &TBoard::OtherFire)
                                     .Method("PulseCount", &TBoard::PulseCount)
                                     .Build();
  return info;
}

struct Board {
  TBoard* root = Create<TBoard>(nullptr);
  TPulse* pulse = nullptr;
  explicit Board(bool WithPulse = true) {
    root->SetName(u"Board1");
    if (!WithPulse) return;
    pulse = Create<TPulse>(root);
    pulse->SetName(u"Pulse1");
  }
  ~Board() { Free(root); }
};

std::string Layout(TBoard* Root) {
  rtl::TMemoryStream s;
  WriteComponentToStream(s, Root);
  return s.ToBytes();
}

// Reads a layout into Root; the stored pulse is read into Into when given,
// else made anew.
void ReadLayout(const std::string& Bytes, TBoard* Root, TPulse* Into = nullptr) {
  rtl::TMemoryStream s;
  s.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  s.SetPosition(0);
  RegisterComponentClass<TPulse>();
  TReader reader(s);
  if (Into) reader.OnCreateComponent = [Into](const TClassInfo&) -> TComponent* { return Into; };
  reader.ReadRootComponent(Root);
}

TEST(EventProperty, ClassInformationListsEventsAndSetsThemByName) {
  Board b;
  const TPropInfo* fire = GetPropInfo(b.pulse, "onfire");
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->Kind, tkMethod);
  EXPECT_EQ(fire->TypeName, "TNotifyEvent");
  ASSERT_TRUE(fire->Type);
  EXPECT_EQ(fire->Type->Kind, tkMethod);
  EXPECT_EQ(PropType(b.pulse, "OnCount"), tkMethod);
  EXPECT_NE(b.root->ClassInfo().FindMethod("pulsefire"), nullptr);
  EXPECT_EQ(b.root->ClassInfo().FindMethod("Rate"), nullptr);

  EXPECT_FALSE(GetMethodProp(b.pulse, "OnFire").Assigned);
  SetMethodProp(b.pulse, "OnFire", TMethod{b.root, "pulsefire", true});
  SetMethodProp(b.pulse, "OnCount", TMethod{b.root, "PulseCount", true});
  b.pulse->OnFire(b.pulse);
  b.pulse->OnCountHandler()(b.pulse, 7);
  EXPECT_EQ(b.root->log, (std::vector<std::string>{"fire Pulse1", "count 7"}));
  TMethod m = GetMethodProp(b.pulse, "OnFire");
  EXPECT_TRUE(m.Assigned);
  EXPECT_EQ(m.Data, b.root);
  EXPECT_EQ(m.Name, "PulseFire");  // the published spelling

  // A handler set by code is there but has no name.
  b.pulse->OnFire = [](TObject*) {};
  m = GetMethodProp(b.pulse, "OnFire");
  EXPECT_TRUE(m.Assigned);
  EXPECT_FALSE(m.IsNamed());
  // An empty handler empties the event.
  SetMethodProp(b.pulse, "OnFire", TMethod());
  EXPECT_FALSE(b.pulse->OnFire);
}

TEST(EventProperty, AHandlerThatCannotBeBoundLeavesTheEventAsItWas) {
  Board b;
  SetMethodProp(b.pulse, "OnFire", TMethod{b.root, "PulseFire", true});
  const struct {
    const char* event;
    TMethod handler;
  } cases[] = {
      {"OnFire", TMethod{b.root, "NoSuchMethod", true}},
      {"OnFire", TMethod{b.root, "PulseCount", true}},  // another signature
      {"OnFire", TMethod{b.pulse, "PulseFire", true}},  // an object that does not publish it
      {"OnCount", TMethod{b.root, "PulseFire", true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handler.Name + " for " + c.event);
    EXPECT_THROW(SetMethodProp(b.pulse, c.event, c.handler), rtl::EPropertyError);
  }
  EXPECT_EQ(GetMethodProp(b.pulse, "OnFire").Name, "PulseFire");
  EXPECT_FALSE(b.pulse->OnCountHandler());
  EXPECT_THROW(GetMethodProp(b.pulse, "Rate"), rtl::EPropertyError);
  EXPECT_THROW(SetMethodProp(b.pulse, "Rate", TMethod{b.root, "PulseFire", true}), rtl::EPropertyError);
}

TEST(EventProperty, ALayoutNamesTheRootsHandlersAndBindsThemOnReading) {
  std::string bytes;
  {
    Board b;
    b.pulse->SetRate(5);
    SetMethodProp(b.pulse, "OnFire", TMethod{b.root, "PulseFire", true});
    SetMethodProp(b.pulse, "OnCount", TMethod{b.root, "PulseCount", true});
    bytes = Layout(b.root);
    EXPECT_NE(bytes.find("\x06OnFire\x07\x09PulseFire"), std::string::npos);
    EXPECT_NE(bytes.find("\x07OnCount\x07\x0APulseCount"), std::string::npos);
  }
  Board fresh(false);
  ReadLayout(bytes, fresh.root);
  fresh.pulse = dynamic_cast<TPulse*>(fresh.root->FindComponent(u"Pulse1"));
  ASSERT_NE(fresh.pulse, nullptr);
  EXPECT_EQ(fresh.pulse->Rate(), 5);
  ASSERT_TRUE(fresh.pulse->OnFire);
  fresh.pulse->OnFire(fresh.pulse);
  fresh.pulse->OnCountHandler()(fresh.pulse, 2);
  EXPECT_EQ(fresh.root->log, (std::vector<std::string>{"fire Pulse1", "count 2"}));
  EXPECT_EQ(Layout(fresh.root), bytes);
}

TEST(EventProperty, OnlyHandlersTheRootNamesAreWritten) {
  Board b;
  Board other;
  b.pulse->OnFire = [](TObject*) {};                                           // set by code
  SetMethodProp(b.pulse, "OnCount", TMethod{other.root, "PulseCount", true});  // another root's
  const std::string bytes = Layout(b.root);
  EXPECT_EQ(bytes.find("OnFire"), std::string::npos);
  EXPECT_EQ(bytes.find("OnCount"), std::string::npos);
}

TEST(EventProperty, AnUnknownHandlerNameIsRefusedAndLosesNothing) {
  std::string bytes;
  {
    Board b;
    SetMethodProp(b.pulse, "OnFire", TMethod{b.root, "OtherFire", true});
    bytes = Layout(b.root);
  }
  const std::size_t at = bytes.find("OtherFire");
  ASSERT_NE(at, std::string::npos);
  std::string unknown = bytes;
  unknown.replace(at, 9, "LostFire_");
  std::string wrongForm = bytes;
  wrongForm[at - 2] = vaString;  // a handler named by a string, not an identifier

  for (const std::string& damaged : {unknown, wrongForm}) {
    Board b;
    SetMethodProp(b.pulse, "OnFire", TMethod{b.root, "PulseFire", true});
    EXPECT_THROW(ReadLayout(damaged, b.root, b.pulse), rtl::EReadError);
    EXPECT_EQ(GetMethodProp(b.pulse, "OnFire").Name, "PulseFire");
  }
}

}  // namespace

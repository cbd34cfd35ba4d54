// The placement, size-limit, drag and menu properties every control stores
// with a layout: their defaults are left out, and what was set comes back.
#include <gtest/gtest.h>

#include <string>

#include "platform/classes/component_stream.h"
#include "platform/runtime/streams.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/menus.h"
#include "platform/ui/widgets/panels.h"
#include "platform/ui/core/size_constraints.h"
#include "tests/platform/ui/harness.h"

namespace {

using namespace ui;

std::string Bytes(TComponent* C) {
  rtl::TMemoryStream s;
  WriteComponentToStream(s, C);
  return s.ToBytes();
}

TEST(ControlLayoutProps, PublishedWithTheirDefaults) {
  const TClassInfo& info = TEdit::StaticClassInfo();
  struct Case {
    const char* name;
    TTypeKind kind;
    std::int64_t def;
  };
  const Case table[] = {
      {"Anchors", tkSet, 0b0011},  // left and top
      {"DragCursor", tkInteger, crDrag},
      {"DragKind", tkEnumeration, dkDrag},
      {"DragMode", tkEnumeration, dmManual},
      {"Constraints", tkClass, NoDefault},
      {"PopupMenu", tkClass, NoDefault},
  };
  for (const Case& c : table) {
    const TPropInfo* p = info.FindProp(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->Kind, c.kind) << c.name;
    EXPECT_EQ(p->Default, c.def) << c.name;
  }
  EXPECT_EQ(info.FindProp("Anchors")->Names,
            (std::vector<std::string>{"akLeft", "akTop", "akRight", "akBottom"}));
  EXPECT_EQ(info.FindProp("DragKind")->Names, (std::vector<std::string>{"dkDrag", "dkDock"}));

  // A fresh control stores none of them.
  uitest::Harness h;
  TEdit plain(nullptr);
  const std::string bytes = Bytes(&plain);
  for (const char* name : {"Anchors", "Constraints", "DragCursor", "DragKind", "DragMode", "PopupMenu"})
    EXPECT_EQ(bytes.find(name), std::string::npos) << name;
}

TEST(ControlLayoutProps, SetValuesComeBackThroughALayout) {
  uitest::Harness h;
  auto* form = h.MakeForm<TForm>();
  form->SetName(u"F");
  auto* menu = new TPopupMenu(form);
  menu->SetName(u"Menu");
  auto* edit = new TEdit(form);
  edit->SetName(u"E");
  edit->SetAnchors({akRight, akBottom});
  edit->Constraints()->SetMinWidth(40);
  edit->Constraints()->SetMaxWidth(200);
  edit->Constraints()->SetMaxHeight(30);
  edit->SetDragCursor(crHandPoint);
  edit->SetDragKind(dkDock);
  edit->SetDragMode(dmAutomatic);
  edit->SetPopupMenu(menu);
  const std::string bytes = Bytes(edit);

  TEdit back(nullptr);
  rtl::TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  TReader reader(s);
  reader.OnFindComponent = [&](const std::string& Path) -> TComponent* {
    return Path == "F.Menu" ? menu : nullptr;
  };
  reader.ReadRootComponent(&back);
  EXPECT_EQ(back.Anchors(), (TAnchors{akRight, akBottom}));
  EXPECT_EQ(back.Constraints()->MinWidth(), 40);
  EXPECT_EQ(back.Constraints()->MaxWidth(), 200);
  EXPECT_EQ(back.Constraints()->MaxHeight(), 30);
  EXPECT_EQ(back.Constraints()->MinHeight(), 0);
  EXPECT_EQ(back.DragCursor(), crHandPoint);
  EXPECT_EQ(back.DragKind(), dkDock);
  EXPECT_EQ(back.DragMode(), dmAutomatic);
  EXPECT_EQ(back.PopupMenu(), menu);
  EXPECT_EQ(Bytes(&back), bytes);
}

// The limits hold for every later size, and a new limit applies at once.
TEST(ControlLayoutProps, ConstraintsLimitTheSize) {
  uitest::Harness h;
  TEdit edit(nullptr);
  edit.SetBounds(0, 0, 100, 20);
  edit.Constraints()->SetMaxWidth(80);
  EXPECT_EQ(edit.Width(), 80);
  const struct { int asked, width; } table[] = {{10, 30}, {50, 50}, {500, 80}};
  edit.Constraints()->SetMinWidth(30);
  for (const auto& c : table) {
    edit.SetWidth(c.asked);
    EXPECT_EQ(edit.Width(), c.width) << c.asked;
  }
  edit.Constraints()->SetMaxWidth(0);
  edit.SetWidth(500);
  EXPECT_EQ(edit.Width(), 500) << "0 is no limit";
  EXPECT_EQ(edit.Height(), 20);
}

// A freed menu is let go.
TEST(ControlLayoutProps, FreedPopupMenuIsLetGo) {
  uitest::Harness h;
  TEdit edit(nullptr);
  auto* menu = new TPopupMenu(nullptr);
  edit.SetPopupMenu(menu);
  delete menu;
  EXPECT_EQ(edit.PopupMenu(), nullptr);
  TPopupMenu other(nullptr);
  edit.SetPopupMenu(&other);
  edit.SetPopupMenu(nullptr);
  EXPECT_EQ(edit.PopupMenu(), nullptr);
}

// Hints and the 3D flag come from the parent until the control is given its
// own; a layout keeps which of the two it was.
TEST(ControlLayoutProps, HintAnd3DFlagsFollowTheParentUntilSetOwn) {
  uitest::Harness h;
  auto* form = h.MakeForm<TForm>();
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetShowHint(true);
  panel->SetCtl3D(false);
  auto* follows = new TEdit(form);
  follows->SetParent(panel);
  auto* own = new TEdit(form);
  own->SetShowHint(false);
  own->SetCtl3D(true);
  own->SetParent(panel);
  EXPECT_TRUE(follows->ParentShowHint());
  EXPECT_TRUE(follows->ShowHint());
  EXPECT_FALSE(follows->Ctl3D());
  EXPECT_FALSE(own->ParentShowHint());
  EXPECT_FALSE(own->ParentCtl3D());

  // A later change of the parent reaches only the child that follows it.
  panel->SetShowHint(false);
  panel->SetCtl3D(true);
  EXPECT_FALSE(follows->ShowHint());
  EXPECT_TRUE(follows->Ctl3D());
  panel->SetShowHint(true);
  panel->SetCtl3D(false);
  EXPECT_TRUE(follows->ShowHint());
  EXPECT_FALSE(follows->Ctl3D());
  EXPECT_FALSE(own->ShowHint());
  EXPECT_TRUE(own->Ctl3D());

  // Following again takes the parent's present value.
  own->SetParentShowHint(true);
  own->SetParentCtl3D(true);
  EXPECT_TRUE(own->ShowHint());
  EXPECT_FALSE(own->Ctl3D());
}

TEST(ControlLayoutProps, HintAnd3DFlagsComeBackThroughALayout) {
  uitest::Harness h;
  const TClassInfo& info = TEdit::StaticClassInfo();
  for (const char* name : {"ParentShowHint", "Ctl3D", "ParentCtl3D"}) {
    const TPropInfo* p = info.FindProp(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->Kind, tkEnumeration) << name;
  }
  TEdit plain(nullptr);
  const std::string fresh = Bytes(&plain);
  for (const char* name : {"ShowHint", "Ctl3D"}) EXPECT_EQ(fresh.find(name), std::string::npos) << name;

  const struct {
    bool showHint, parentShowHint, ctl3D, parentCtl3D;
  } cases[] = {{true, false, false, false}, {false, false, true, false}, {false, true, true, true}};
  for (const auto& c : cases) {
    TEdit edit(nullptr);
    edit.SetShowHint(c.showHint);
    edit.SetParentShowHint(c.parentShowHint);
    edit.SetCtl3D(c.ctl3D);
    edit.SetParentCtl3D(c.parentCtl3D);
    const std::string bytes = Bytes(&edit);
    TEdit back(nullptr);
    back.SetShowHint(!c.showHint);
    back.SetCtl3D(!c.ctl3D);
    back.SetParentShowHint(true);
    back.SetParentCtl3D(true);
    rtl::TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    s.SetPosition(0);
    TReader reader(s);
    reader.ReadRootComponent(&back);
    if (!c.parentShowHint) {
      EXPECT_EQ(back.ShowHint(), c.showHint);
    }
    EXPECT_EQ(back.ParentShowHint(), c.parentShowHint);
    if (!c.parentCtl3D) {
      EXPECT_EQ(back.Ctl3D(), c.ctl3D);
    }
    EXPECT_EQ(back.ParentCtl3D(), c.parentCtl3D);
    EXPECT_EQ(Bytes(&back), bytes);
  }
}

}  // namespace

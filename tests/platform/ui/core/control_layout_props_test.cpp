// The placement, size-limit, drag and menu properties every control stores
// with a layout: their defaults are left out, and what was set comes back.
#include <gtest/gtest.h>

#include <string>

#include "platform/classes/component_stream.h"
#include "platform/runtime/streams.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/menus.h"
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

}  // namespace

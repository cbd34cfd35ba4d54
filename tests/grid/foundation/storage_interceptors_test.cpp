// The storage interceptor registry and the form interceptor.
#include <gtest/gtest.h>

#include "tests/platform/ui/harness.h"
#include "grid/foundation/storage_interceptors.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/widgets/forms.h"

namespace {

using namespace grid;

class TOtherInterceptor : public TStoragePropertyInterceptor {
 public:
  using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
};

TEST(StorageInterceptors, RegisteringReplacesAndUnregisteringRemovesThePair) {
  InitStorageInterceptors();
  ASSERT_EQ(RegisteredInterceptors().size(), 1u);
  EXPECT_EQ(*RegisteredInterceptors()[0].Interceptor.Type, typeid(TFormStoragePropertyInterceptor));
  RegisterInterceptorClass(ui::TCustomForm::StaticClassInfo(), InterceptorClassOf<TOtherInterceptor>());
  ASSERT_EQ(RegisteredInterceptors().size(), 1u);
  EXPECT_EQ(*RegisteredInterceptors()[0].Interceptor.Type, typeid(TOtherInterceptor));
  UnregisterInterceptorClass(ui::TCustomForm::StaticClassInfo(),
                             InterceptorClassOf<TFormStoragePropertyInterceptor>());
  EXPECT_EQ(RegisteredInterceptors().size(), 1u) << "only the exact pair is removed";
  UnregisterInterceptorClass(ui::TCustomForm::StaticClassInfo(), InterceptorClassOf<TOtherInterceptor>());
  EXPECT_TRUE(RegisteredInterceptors().empty());
  DoneStorageInterceptors();
}

class FormInterceptor : public ::testing::Test {
 protected:
  uitest::Harness h;
  ui::TForm* form = h.MakeForm<ui::TForm>();
  FormInterceptor() { form->SetBounds(40, 30, 500, 300); }
};

TEST_F(FormInterceptor, ReadsNormalPlacement) {
  TFormStoragePropertyInterceptor i(form);
  EXPECT_EQ(i.Left(), 40);
  EXPECT_EQ(i.Width(), 500);
  EXPECT_EQ(i.PixelsPerInch(), 96);
  TFormStoragePropertyInterceptor none(nullptr);
  EXPECT_EQ(none.Width(), 0);
}

TEST_F(FormInterceptor, RestoreScalesByDensityAndZeroSkipsScaling) {
  struct Case {
    int ppi;
    ui::TRect expected;
  };
  // The screen has 96 pixels per inch.
  const Case cases[] = {
      {120, ui::Bounds(80, 40, 400, 240)},
      {96, ui::Bounds(100, 50, 500, 300)},
      {0, ui::Bounds(100, 50, 500, 300)},  // no density stored: taken as it stands
  };
  for (const auto& c : cases) {
    TFormStoragePropertyInterceptor i(form);
    i.SetLeft(100);
    i.SetTop(50);
    i.SetWidth(500);
    i.SetHeight(300);
    i.SetPixelsPerInch(c.ppi);
    i.Readed();
    EXPECT_EQ(form->BoundsRect(), c.expected) << "ppi " << c.ppi;
    EXPECT_TRUE(i.PosPresent());
  }
}

}  // namespace

namespace {

// Seven published properties: the placement read and written, the rest
// written only; a form's values go through them as a layout reader does.
TEST_F(FormInterceptor, PublishesItsSevenPropertiesAndTheyActWhenWritten) {
  TFormStoragePropertyInterceptor i(form);
  struct Case {
    const char* name;
    bool readable;
  };
  for (const Case& c :
       {Case{"ActiveControl", false}, Case{"Height", true}, Case{"Left", true}, Case{"PixelsPerInch", false},
        Case{"Top", true}, Case{"Width", true}, Case{"WindowState", false}}) {
    const ui::TPropInfo* p = ui::GetPropInfo(&i, c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_TRUE(p->IsWritable()) << c.name;
    EXPECT_EQ(p->IsReadable(), c.readable) << c.name;
  }
  EXPECT_EQ(ui::GetOrdProp(&i, "Left"), 40);
  EXPECT_EQ(ui::GetOrdProp(&i, "Height"), 300);
  EXPECT_FALSE(i.PosPresent());
  ui::SetOrdProp(&i, "Left", 70);
  EXPECT_TRUE(i.PosPresent());
  ui::SetOrdProp(&i, "Top", 60);
  ui::SetOrdProp(&i, "Width", 320);
  ui::SetOrdProp(&i, "Height", 200);
  ui::SetOrdProp(&i, "PixelsPerInch", 96);
  ui::SetEnumProp(&i, "WindowState", "wsNormal");
  i.Readed();
  EXPECT_EQ(form->BoundsRect(), ui::Bounds(70, 60, 320, 200));
}

}  // namespace

namespace {

// The stored active control reaches the form only while it lives, and a form
// handed one of another form forgets it when that form goes.
TEST_F(FormInterceptor, HandsOnlyALivingActiveControlAndTheFormForgetsItWhenFreed) {
  auto* own = new ui::TEdit(form);
  own->SetParent(form);
  {
    TFormStoragePropertyInterceptor i(form);
    auto* gone = new ui::TEdit(form);
    gone->SetParent(form);
    i.SetActiveControl(gone);
    delete gone;
    i.Readed();
    EXPECT_EQ(form->ActiveControl(), nullptr) << "a control freed before it was handed on";
  }
  {
    TFormStoragePropertyInterceptor i(form);
    i.SetActiveControl(own);
    i.Readed();
    EXPECT_EQ(form->ActiveControl(), own);
  }
  {
    auto* other = h.MakeForm<ui::TForm>();
    auto* e = new ui::TEdit(other);
    e->SetParent(other);
    TFormStoragePropertyInterceptor i(form);
    i.SetActiveControl(e);
    i.Readed();
    EXPECT_EQ(form->ActiveControl(), e);
    delete other;
    EXPECT_EQ(form->ActiveControl(), nullptr);
    h.Show(form);
  }
}

}  // namespace

// The check box control on a form over the in-memory dataset: value lists,
// the grayed cycle by mouse and keyboard, posting, read-only, and its look.
#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QWidget>

#include "grid/editors/custom_db_check_box_ex.h"
#include "platform/data/data_source.h"
#include "platform/ui/paint/canvas.h"
#include "platform/ui/core/actions.h"
#include "platform/ui/widgets/edits.h"
#include "platform/runtime/exceptions.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/paint/themes.h"
#include "platform/classes/component_stream.h"
#include "platform/runtime/streams.h"
#include "components/extended/data/ext_memory_data.h"
#include "tests/platform/ui/harness.h"

using namespace grid;
using ui::cbChecked;
using ui::cbGrayed;
using ui::cbUnchecked;

namespace {

struct CheckBoxControl : ::testing::Test {
  uitest::Harness h;
  ui::TForm* form = nullptr;
  ext::TExtMemoryData ds;
  db::TDataSource src{nullptr};
  TDBCheckBoxEx* box = nullptr;
  ui::TEdit* other = nullptr;
  int clicks = 0;

  void SetUp() override {
    ds.FieldDefs().Add(u"S", db::ftString, 10);
    ds.FieldDefs().Add(u"B", db::ftBoolean);
    ds.Open();
    ds.Append();
    ds.FieldByName(u"S")->SetAsString(u"n");
    ds.Post();
    src.SetDataSet(&ds);
    form = h.MakeForm<ui::TForm>();
    form->SetBounds(0, 0, 160, 60);
    other = new ui::TEdit(form);
    other->SetParent(form);
    other->SetBounds(4, 30, 100, 22);
    box = new TDBCheckBoxEx(form);
    box->SetParent(form);
    box->SetBounds(4, 4, 120, 20);
    box->SetCaption(u"已启用");
    box->OnClick = [this](ui::TObject*) { ++clicks; };
    h.Show(form);
  }
  void Bind(const char16_t* field) {
    box->SetDataSource(&src);
    box->SetDataField(field);
  }
  void SetField(const char16_t* text) {
    ds.Edit();
    ds.FieldByName(u"S")->SetAsString(text);
    ds.Post();
  }
};

TEST_F(CheckBoxControl, NewBoxLooksLikeTheDefaults) {
  EXPECT_EQ(box->State(), cbUnchecked);
  EXPECT_EQ(box->ValueChecked(), u"True");
  EXPECT_EQ(box->ValueUnchecked(), u"False");
  EXPECT_EQ(box->Alignment(), ui::taRightJustify);
  EXPECT_TRUE(box->TabStop());
  EXPECT_FALSE(box->IsStateStored());
  box->SetState(cbGrayed);
  EXPECT_TRUE(box->Value().DataLink().DataIndependentValue.IsNull());
  EXPECT_TRUE(box->IsStateStored());
}

// On a Far-East system the box keeps input methods away: nothing is composed
// into a box that takes no text. Elsewhere the input method is left alone.
TEST_F(CheckBoxControl, FarEastSystemsGetNoInputMethod) {
  const QLocale saved;
  const std::pair<QLocale::Language, ui::TImeMode> table[] = {
      {QLocale::Chinese, ui::imDisable}, {QLocale::Japanese, ui::imDisable},
      {QLocale::Korean, ui::imDisable},  {QLocale::English, ui::imDontCare},
      {QLocale::German, ui::imDontCare},
  };
  for (const auto& [language, mode] : table) {
    QLocale::setDefault(QLocale(language));
    TDBCheckBoxEx fresh(form);
    fresh.SetParent(form);
    EXPECT_EQ(fresh.ImeMode(), mode) << language;
    EXPECT_EQ(fresh.Widget()->testAttribute(Qt::WA_InputMethodEnabled), false) << language;
    EXPECT_TRUE(fresh.ControlStyle().Contains(ui::csReplicatable));
  }
  QLocale::setDefault(saved);
}

TEST_F(CheckBoxControl, YesNoListsReadAndStoreThroughTheControl) {
  box->SetValueChecked(u"Yes;Y");
  box->SetValueUnchecked(u"No;N");
  Bind(u"S");
  const std::pair<const char16_t*, ui::TCheckBoxState> table[] = {
      {u"y", cbChecked}, {u"Yes", cbChecked}, {u"n", cbUnchecked}, {u"NO", cbUnchecked}, {u"x", cbGrayed},
  };
  for (const auto& [text, state] : table) {
    SetField(text);
    EXPECT_EQ(box->State(), state) << rtl::StringToUtf8(text);
  }
  SetField(u"n");
  box->SetChecked(true);
  EXPECT_EQ(ds.State(), db::dsEdit);
  EXPECT_EQ(ds.FieldByName(u"S")->AsString(), u"Yes");
  ds.Post();
}

TEST_F(CheckBoxControl, ClickPostsIntoTheDataset) {
  box->SetValueChecked(u"Yes;Y");
  box->SetValueUnchecked(u"No;N");
  Bind(u"S");
  EXPECT_EQ(box->State(), cbUnchecked);
  h.Click(box);
  EXPECT_TRUE(box->Focused());
  EXPECT_EQ(box->State(), cbChecked);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ds.State(), db::dsEdit);
  // Leaving the box stores the state into the record.
  other->SetFocus();
  h.ProcessEvents();
  EXPECT_EQ(ds.FieldByName(u"S")->AsString(), u"Yes");
  ds.Post();
  EXPECT_EQ(ds.FieldByName(u"S")->AsString(), u"Yes");
}

// A click handler that frees the box, by mouse, by Space or by a state
// written from code, ends the change there (ASan).
TEST_F(CheckBoxControl, ClickHandlerMayFreeTheBox) {
  Bind(u"B");
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    if (!box) {
      box = new TDBCheckBoxEx(form);
      box->SetParent(form);
      box->SetBounds(4, 4, 120, 20);
      box->SetDataSource(&src);
      box->SetDataField(u"B");
      h.ProcessEvents();
    }
    bool freed = false;
    box->OnClick = [victim = &box, done = &freed](ui::TObject*) {
      TDBCheckBoxEx* b = *victim;
      *done = true;
      *victim = nullptr;
      delete b;
    };
    if (how == 0) {
      h.Click(box);
    } else if (how == 1) {
      box->SetFocus();
      h.ProcessEvents();
      box->Perform(ui::WM_KEYDOWN, ui::VK_SPACE, 0);
      if (box) box->Perform(ui::WM_KEYUP, ui::VK_SPACE, 0);
    } else {
      box->SetState(box->State() == cbChecked ? cbUnchecked : cbChecked);
    }
    h.ProcessEvents();
    EXPECT_TRUE(freed);
  }
  ds.Cancel();
}

TEST_F(CheckBoxControl, GrayedCycleByMouseAndSpace) {
  Bind(u"B");
  box->SetAllowGrayed(true);
  ds.Edit();
  ds.FieldByName(u"B")->SetAsBoolean(false);
  ds.Post();
  ASSERT_EQ(box->State(), cbUnchecked);
  const ui::TCheckBoxState cycle[] = {cbGrayed, cbChecked, cbUnchecked};
  for (auto expected : cycle) {
    h.Click(box);
    EXPECT_EQ(box->State(), expected);
  }
  for (auto expected : cycle) {
    h.Key(box, ui::VK_SPACE);
    EXPECT_EQ(box->State(), expected);
  }
  // Without AllowGrayed the cycle skips grayed.
  box->SetAllowGrayed(false);
  h.Key(box, ui::VK_SPACE);
  EXPECT_EQ(box->State(), cbChecked);
  other->SetFocus();
  h.ProcessEvents();
  ds.Post();
  EXPECT_TRUE(ds.FieldByName(u"B")->AsBoolean());
}

TEST_F(CheckBoxControl, ReadOnlyRefusesToggling) {
  Bind(u"B");
  box->SetReadOnly(true);
  EXPECT_EQ(box->State(), cbGrayed);
  clicks = 0;  // loading the null field made it grayed
  h.Click(box);
  h.Key(box, ui::VK_SPACE);
  EXPECT_EQ(box->State(), cbGrayed);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(ds.State(), db::dsBrowse);
}

TEST_F(CheckBoxControl, FailedStoreOnExitKeepsTheFocus) {
  Bind(u"S");
  box->OnUpdateData = [](ui::TObject*, bool&) { throw rtl::Exception(u"拒绝"); };
  h.Click(box);
  ASSERT_TRUE(box->Focused());
  h.AnswerMessageBox(1);
  other->SetFocus();
  h.ProcessEvents();
  EXPECT_EQ(h.MessageBoxes().size(), 1u);
  EXPECT_TRUE(box->Focused());
  box->OnUpdateData = nullptr;
  ds.Cancel();
}

TEST_F(CheckBoxControl, PaintsTheBoxAndCaption) {
  box->SetChecked(true);
  box->SetFocus();
  h.ProcessEvents();
  const std::string file = h.SaveScreenshot(form, "db_check_box_checked_focused");
  EXPECT_FALSE(file.empty());
  // The box sits at the left edge, vertically centred; its frame differs
  // from the form's background, and the caption stands right of it.
  const ui::TColor background = h.PixelAt(box, box->Width() - 2, 1);
  bool frameSeen = false;
  for (int x = 0; x < 14 && !frameSeen; ++x) frameSeen = h.PixelAt(box, x, box->Height() / 2) != background;
  EXPECT_TRUE(frameSeen);
  bool textSeen = false;
  for (int x = 20; x < 60 && !textSeen; ++x)
    for (int y = 2; y < box->Height() - 2 && !textSeen; ++y) textSeen = h.PixelAt(box, x, y) != background;
  EXPECT_TRUE(textSeen);

  box->SetAlignment(ui::taLeftJustify);
  box->SetEnabled(false);
  h.ProcessEvents();
  EXPECT_FALSE(h.SaveScreenshot(form, "db_check_box_left_disabled").empty());
  bool rightFrame = false;
  for (int x = box->Width() - 14; x < box->Width() && !rightFrame; ++x)
    rightFrame = h.PixelAt(box, x, box->Height() / 2) != h.PixelAt(box, box->Width() / 2, 1);
  EXPECT_TRUE(rightFrame);
}

// The caption's rectangle as painted.
struct CaptionOf : TDBCheckBoxEx {
  static ui::TRect Of(TDBCheckBoxEx* Box) { return (Box->*(&CaptionOf::CaptionRect))(); }
};

TEST_F(CheckBoxControl, CaptionShowsItsAcceleratorUnderlinedWithoutTheAmpersand) {
  box->SetCaption(u"Match &Case");
  other->SetFocus();
  h.ProcessEvents();
  EXPECT_FALSE(h.SaveScreenshot(form, "db_check_box_accelerator").empty());
  ui::TCanvas measure;
  measure.SetFont(box->Font());
  const int x0 = CaptionOf::Of(box).Left;
  const int match = measure.TextWidth(u"Match"), before = measure.TextWidth(u"Match "),
            letter = measure.TextWidth(u"C"), plain = measure.TextWidth(u"Match Case"),
            amp = measure.TextWidth(u"&");
  ASSERT_GT(amp, 2);
  const ui::TColor background = h.PixelAt(box, box->Width() - 1, 0);
  auto ink = [&](int x, int y) { return h.PixelAt(box, x, y) != background; };
  int right = -1;
  for (int x = x0; x < box->Width(); ++x)
    for (int y = 0; y < box->Height(); ++y)
      if (ink(x, y)) right = x;
  EXPECT_LE(right, x0 + plain) << "the ampersand is drawn";
  // One row under the text is ink all along the C and empty under "Match".
  bool underline = false;
  for (int y = 0; y < box->Height() && !underline; ++y) {
    int underC = 0, underMatch = 0;
    for (int x = x0 + before; x < x0 + before + letter; ++x) underC += ink(x, y);
    for (int x = x0; x < x0 + match; ++x) underMatch += ink(x, y);
    underline = underC >= letter - 2 && underMatch == 0;
  }
  EXPECT_TRUE(underline);
}

// The caption's accelerator, typed while another control has the focus,
// moves the focus to the box and toggles it, bound or not; a box that
// cannot take the focus is left alone.
TEST_F(CheckBoxControl, AcceleratorFocusesAndTogglesTheBox) {
  box->SetCaption(u"Match &Case");
  for (bool bound : {false, true}) {
    if (bound) Bind(u"B");
    other->SetFocus();
    h.ProcessEvents();
    ASSERT_TRUE(other->Focused());
    const int before = clicks;
    h.Key(other, u'C', {ui::ssAlt});
    h.ProcessEvents();
    EXPECT_TRUE(box->Focused()) << bound;
    EXPECT_EQ(box->State(), cbChecked) << bound;
    EXPECT_EQ(clicks, before + 1) << bound;
    if (bound) {
      other->SetFocus();
      h.ProcessEvents();
      EXPECT_TRUE(ds.FieldByName(u"B")->AsBoolean()) << "leaving stores the new state";
    }
  }
  // Answered as handled, and once focused each accelerator toggles again.
  EXPECT_EQ(box->Perform(ui::CM_DIALOGCHAR, u'c', 0), 1);
  EXPECT_EQ(box->State(), cbUnchecked);
  EXPECT_EQ(box->Perform(ui::CM_DIALOGCHAR, u'x', 0), 0) << "not its accelerator";

  box->SetEnabled(false);
  other->SetFocus();
  h.ProcessEvents();
  h.Key(other, u'C', {ui::ssAlt});
  h.ProcessEvents();
  EXPECT_TRUE(other->Focused());
  EXPECT_EQ(box->State(), cbUnchecked);
}

// The whole box as a picture, for comparing looks.
QImage BoxImage(TDBCheckBoxEx* Box) { return Box->Widget()->grab().toImage(); }

// The check square's columns: where a row through the middle differs from
// the control's background.
std::pair<int, int> SquareColumns(const QImage& Img) {
  const QRgb ground = Img.pixel(Img.width() / 2, 0);
  const int y = Img.height() / 2;
  int from = -1, to = -1;
  for (int x = 0; x < Img.width(); ++x)
    if (Img.pixel(x, y) != ground && (to < 0 || x - to < 3)) {
      if (from < 0) from = x;
      to = x;
    }
  return {from, to};
}

TEST_F(CheckBoxControl, MirrorsRightToLeftPaintsCopiesFromTheDataAndStoresItsState) {
  other->SetFocus();
  h.ProcessEvents();
  // Right-to-left: the box moves to the right edge and the caption left of it.
  box->SetCaption(u"");
  const auto ltr = SquareColumns(BoxImage(box));
  box->SetBiDiMode(ui::bdRightToLeft);
  box->Invalidate();
  h.ProcessEvents();
  EXPECT_FALSE(h.SaveScreenshot(form, "db_check_box_right_to_left").empty());
  const auto rtl = SquareColumns(BoxImage(box));
  EXPECT_LT(ltr.second, box->Width() / 2);
  EXPECT_GT(rtl.first, box->Width() / 2);
  EXPECT_GE(rtl.second, box->Width() - 3);
  box->SetBiDiMode(ui::bdLeftToRight);

  // Themes draw their own border at rest: AlwaysShowBorder changes nothing
  // then, and shows the border only on a classic flat box.
  // The mouse passes over the box and leaves it.
  h.MouseMove(box, {5, 5});
  h.MouseMove(box, {-3, -3});
  box->SetFlat(true);
  h.ProcessEvents();
  const QImage themedPlain = BoxImage(box);
  box->SetAlwaysShowBorder(true);
  h.ProcessEvents();
  EXPECT_EQ(BoxImage(box), themedPlain);
  ui::SetThemesEnabled(false);
  box->Invalidate();
  h.ProcessEvents();
  const QImage classicBorder = BoxImage(box);
  box->SetAlwaysShowBorder(false);
  h.ProcessEvents();
  EXPECT_NE(BoxImage(box), classicBorder);
  ui::SetThemesEnabled(true);
  box->SetFlat(false);

  // A copy shows the record's value, not the toggled one still unposted,
  // and none of the focus or the mouse.
  Bind(u"B");
  h.ProcessEvents();
  const QImage fromData = BoxImage(box);
  box->SetFocus();
  h.Key(box, ui::VK_SPACE);
  h.ProcessEvents();
  ASSERT_EQ(box->State(), cbChecked);
  ASSERT_TRUE(ds.FieldByName(u"B")->IsNull() || !ds.FieldByName(u"B")->AsBoolean());
  EXPECT_NE(BoxImage(box), fromData);
  box->SetControlState(box->ControlState() + ui::csPaintCopy);
  EXPECT_EQ(BoxImage(box), fromData);
  box->SetControlState(box->ControlState() - ui::csPaintCopy);
  h.Key(box, ui::VK_ESCAPE);
  h.ProcessEvents();

  // The layout keeps the state of an unbound box only, and only when it is
  // not unchecked.
  const ui::TPropInfo* state = ui::GetPropInfo(box, "State");
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(ui::IsStoredProp(box, *state));
  auto* loose = new TDBCheckBoxEx(form);
  loose->SetName(u"Loose");
  EXPECT_FALSE(ui::IsStoredProp(loose, *state));
  loose->SetAllowGrayed(true);
  loose->SetState(cbGrayed);
  loose->SetCaption(u"未定");
  EXPECT_TRUE(ui::IsStoredProp(loose, *state));
  rtl::TMemoryStream s;
  ui::WriteComponentToStream(s, loose);
  s.SetPosition(0);
  TDBCheckBoxEx copy(nullptr);
  ui::ReadComponentFromStream(s, &copy);
  EXPECT_EQ(copy.State(), cbGrayed);
  EXPECT_TRUE(copy.AllowGrayed());
  EXPECT_EQ(copy.Caption(), u"未定");
}

}  // namespace

namespace {

TEST_F(CheckBoxControl, DoubleClickTogglesTwiceAndADragOutDoesNot) {
  Bind(u"B");
  ds.Edit();
  ds.FieldByName(u"B")->SetAsBoolean(false);
  ds.Post();
  h.Click(box);
  EXPECT_EQ(box->State(), cbChecked);
  h.DblClick(box);
  EXPECT_EQ(box->State(), cbChecked);
  // press, drag out, release: no toggle
  h.MouseDown(box, ui::TPoint{5, 5});
  h.MouseMove(box, {200, 5}, ui::TShiftState{ui::ssLeft});
  h.MouseUp(box, ui::TPoint{200, 5});
  EXPECT_EQ(box->State(), cbChecked);
}

// An OnClick handler may free the box whose click it handles.
TEST_F(CheckBoxControl, ClickHandlerFreesTheBox) {
  Bind(u"B");
  box->OnClick = [this](ui::TObject*) {
    auto* b = box;
    box = nullptr;
    delete b;
  };
  h.Click(box);
  EXPECT_EQ(box, nullptr);
  ds.Cancel();
}

TEST_F(CheckBoxControl, SpaceHandlerFreesTheBox) {
  Bind(u"B");
  box->SetFocus();
  h.ProcessEvents();
  box->OnClick = [this](ui::TObject*) {
    auto* b = box;
    box = nullptr;
    delete b;
  };
  h.Key(box, ui::VK_SPACE);
  EXPECT_EQ(box, nullptr);
  ds.Cancel();
}

// A press the box holds, taken from it by a caller (a list closing takes
// the mouse from whatever holds it): the press ends as a release outside,
// whose handler frees the box.
TEST_F(CheckBoxControl, ReleaseHandlerFreesTheBoxWhenItsPressIsCancelled) {
  Bind(u"B");
  clicks = 0;
  box->OnMouseUp = [this](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
    auto* b = box;
    box = nullptr;
    delete b;
  };
  h.MouseDown(box, ui::TPoint{5, 5});
  ASSERT_EQ(ui::GetCaptureControl(), box);
  box->Perform(ui::WM_CANCELMODE, 0, 0);
  EXPECT_EQ(box, nullptr);
  EXPECT_EQ(clicks, 0);
  h.MouseUp(form, ui::TPoint{5, 5});
  EXPECT_EQ(ds.FieldByName(u"B")->IsNull(), true) << "the cancelled press toggles nothing";
}

// Bound to another source or field, the box shows that state, and a click
// handler run by the change may free it.
TEST_F(CheckBoxControl, ClickHandlerFreesTheBoxAsItIsBound) {
  ds.Edit();
  ds.FieldByName(u"B")->SetAsBoolean(true);
  ds.Post();
  for (bool bySource : {true, false}) {
    SCOPED_TRACE(bySource ? "DataSource" : "DataField");
    if (!box) {
      box = new TDBCheckBoxEx(form);
      box->SetParent(form);
    }
    box->SetDataField(bySource ? u"B" : u"S");
    if (!bySource) box->SetDataSource(&src);
    box->OnClick = [this](ui::TObject*) {
      auto* b = box;
      box = nullptr;
      delete b;
    };
    if (bySource)
      box->SetDataSource(&src);
    else
      box->SetDataField(u"B");
    EXPECT_EQ(box, nullptr);
  }
  // The source, freed with the fixture, must have no freed box to tell.
}

// A linked action: the box shows its enabled state, hint and visibility as
// they change, and a click without an OnClick handler runs it; a handler
// takes precedence. A freed action lets go of the box.
TEST_F(CheckBoxControl, LinkedActionIsShownAndRunByAClick) {
  EXPECT_NE(TDBCheckBoxEx::StaticClassInfo().FindProp("Action"), nullptr);
  auto* action = new ui::TCustomAction(form);
  int runs = 0;
  action->OnExecute = [&](ui::TObject*) { ++runs; };
  action->SetHint(u"切换");
  action->SetEnabled(false);
  box->SetAction(action);
  EXPECT_EQ(box->Action(), action);
  EXPECT_FALSE(box->Enabled());
  EXPECT_EQ(box->Hint(), u"切换");
  action->SetEnabled(true);
  EXPECT_TRUE(box->Enabled());
  action->SetVisible(false);
  EXPECT_FALSE(box->Visible());
  action->SetVisible(true);

  box->OnClick = nullptr;
  h.Click(box);
  EXPECT_EQ(box->State(), cbChecked);
  EXPECT_EQ(runs, 1);
  box->OnClick = [this](ui::TObject*) { ++clicks; };
  h.Click(box);
  EXPECT_EQ(box->State(), cbUnchecked);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(clicks, 1);

  delete action;
  EXPECT_EQ(box->Action(), nullptr);
  box->OnClick = nullptr;
  h.Click(box);
  EXPECT_EQ(box->State(), cbChecked);
  EXPECT_TRUE(box->Enabled());

  // Unlinking leaves the box as it is and no longer follows the action.
  ui::TCustomAction spare(nullptr);
  box->SetAction(&spare);
  box->SetAction(nullptr);
  spare.SetEnabled(false);
  EXPECT_TRUE(box->Enabled());
}

// The focused box's exit handler, run as the box or its action is disabled,
// frees the box or another box on the same action.
TEST_F(CheckBoxControl, DisablingTheFocusedBoxOrItsActionEndsQuietlyWhenItsExitFreesABox) {
  struct Case {
    bool throughAction;
    bool freesItself;
  };
  for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
    SCOPED_TRACE(::testing::Message() << (c.throughAction ? "action" : "box") << " disabled, exit frees "
                                      << (c.freesItself ? "the box" : "the other box"));
    auto* action = new ui::TCustomAction(form);
    auto* first = new TDBCheckBoxEx(form);
    first->SetParent(form);
    first->SetBounds(4, 4, 70, 20);
    auto* second = new TDBCheckBoxEx(form);
    second->SetParent(form);
    second->SetBounds(80, 4, 70, 20);
    if (c.throughAction) {
      first->SetAction(action);
      second->SetAction(action);
    }
    first->SetFocus();
    ASSERT_TRUE(first->Focused());
    TDBCheckBoxEx* victim = c.freesItself ? first : second;
    first->OnExit = [&victim](ui::TObject*) {
      delete victim;
      victim = nullptr;
    };
    if (c.throughAction)
      action->SetEnabled(false);
    else
      first->SetEnabled(false);
    h.ProcessEvents();
    EXPECT_EQ(victim, nullptr);
    if (c.freesItself) {
      first = nullptr;
      if (c.throughAction) {
        EXPECT_FALSE(second->Enabled());
      }
    } else {
      second = nullptr;
      EXPECT_FALSE(first->Enabled());
      first->OnExit = nullptr;
      action->SetEnabled(true);
      EXPECT_TRUE(first->Enabled());
    }
    other->SetFocus();
    h.Type(other, u"ok");
    EXPECT_EQ(other->Text(), u"ok");
    other->SetText(u"");
    delete first;
    delete second;
    delete action;
  }
}

// A form publishing the handler its layout names for the box's OnClick.
class TClickForm : public ui::TForm {
  JQ_UI_CLASSINFO
 public:
  using ui::TForm::TForm;
  void BoxClick(ui::TObject*) { ++clicks; }
  int clicks = 0;
};

const ui::TClassInfo& TClickForm::StaticClassInfo() {
  static const ui::TClassInfo info =
      ui::TClassBuilder<TClickForm>("TClickForm", &ui::TForm::StaticClassInfo())
          .Method("BoxClick", &TClickForm::BoxClick)
          .Build();
  return info;
}

TEST_F(CheckBoxControl, ALayoutNamesTheFormsClickHandler) {
  EXPECT_EQ(ui::PropType(box, "OnClick"), ui::tkMethod);
  auto* first = h.MakeForm<TClickForm>();
  auto* loose = new TDBCheckBoxEx(first);
  loose->SetName(u"Box");
  ui::SetMethodProp(loose, "OnClick", ui::TMethod{first, "BoxClick", true});
  rtl::TMemoryStream s;
  {
    ui::TWriter w(s);
    w.SetRoot(first);
    w.WriteSignature();
    w.WriteComponent(loose);
    w.FlushBuffer();
  }
  const std::string bytes = s.ToBytes();
  EXPECT_NE(bytes.find("\x07OnClick\x07\x08"
                       "BoxClick"),
            std::string::npos);

  auto* second = h.MakeForm<TClickForm>();
  auto* copy = new TDBCheckBoxEx(second);
  s.SetPosition(0);
  {
    ui::TReader r(s);
    r.SetRoot(second);
    r.ReadSignature();
    r.ReadComponent(copy);
  }
  ASSERT_TRUE(copy->OnClick);
  copy->OnClick(copy);
  EXPECT_EQ(second->clicks, 1);
  EXPECT_EQ(first->clicks, 0);
}

// A stored layout read into a box already bound edits no record: the
// state it holds is an unbound box's, and a bound box shows its field.
TEST_F(CheckBoxControl, ALayoutReadIntoABoundBoxEditsNoRecord) {
  ds.Edit();
  ds.FieldByName(u"B")->SetAsBoolean(false);
  ds.Post();
  Bind(u"B");
  TDBCheckBoxEx loose(nullptr);
  loose.SetState(cbChecked);
  rtl::TMemoryStream s;
  ui::WriteComponentToStream(s, &loose);
  s.SetPosition(0);
  ui::ReadComponentFromStream(s, box);
  EXPECT_EQ(ds.State(), db::dsBrowse);
  EXPECT_FALSE(ds.FieldByName(u"B")->AsBoolean());
  EXPECT_EQ(box->State(), cbUnchecked);
}

TEST_F(CheckBoxControl, UnboundLayoutRoundTripsByteForByte) {
  for (auto st : {cbUnchecked, cbChecked, cbGrayed}) {
    auto* loose = new TDBCheckBoxEx(form);
    loose->SetName(u"L");
    loose->SetAllowGrayed(true);
    loose->SetFlat(true);
    loose->SetAlignment(ui::taLeftJustify);
    loose->SetValueChecked(u"是;Y;");
    loose->SetState(st);
    rtl::TMemoryStream s;
    ui::WriteComponentToStream(s, loose);
    s.SetPosition(0);
    TDBCheckBoxEx copy(nullptr);
    ui::ReadComponentFromStream(s, &copy);
    EXPECT_EQ(copy.State(), st);
    rtl::TMemoryStream s2;
    ui::WriteComponentToStream(s2, &copy);
    ASSERT_EQ(s.Size(), s2.Size());
    EXPECT_EQ(0, memcmp(s.Memory(), s2.Memory(), s.Size()));
    delete loose;
  }
}

}  // namespace

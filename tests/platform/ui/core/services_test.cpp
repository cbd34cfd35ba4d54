// Message boxes, file dialogs and the exception guard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/platform/ui/harness.h"

namespace {

using namespace ui;

TEST(DialogTest, TheProgramsThreeMessageBoxes) {
  uitest::Harness h;
  h.AnswerMessageBox(IDOK);
  h.AnswerMessageBox(IDOK);
  h.AnswerMessageBox(IDCANCEL);
  h.AnswerMessageBox(IDOK);
  ShowInfo(u"设备连接失败");
  EXPECT_TRUE(AskOkCancel(u"确定删除选择的动作？", u"提示"));
  EXPECT_FALSE(AskOkCancel(u"确定删除选择的动作？", u"提示"));
  ShowError(u"bad", u"Error");
  auto boxes = h.TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].Caption, u"提示");
  EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(boxes[1].Flags, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_EQ(boxes[1].Text, u"确定删除选择的动作？");
  EXPECT_EQ(boxes[3].Flags, MB_OK | MB_ICONERROR);
  h.AnswerMessageBox(IDNO);
  EXPECT_EQ(Application->MessageBox(u"?", u"c", MB_YESNO), IDNO);
  h.AnswerMessageBox(mrAll);
  EXPECT_EQ(MessageDlg(u"Import error", mtError, {mbYes, mbNo, mbAll}), mrAll);
  EXPECT_EQ(h.MessageBoxes().back().Caption, u"错误");
  EXPECT_EQ(h.MessageBoxes().back().DlgButtons, (TMsgDlgButtons{mbYes, mbNo, mbAll}.Bits()));
}

TEST(DialogTest, FileDialogsAddTheDefaultExtension) {
  uitest::Harness h;
  TSaveDialog save(nullptr);
  save.DefaultExt = u".txt";
  save.Filter = u"*.txt|*.txt";
  save.Options = {ofOverwritePrompt};
  h.AnswerFileDialog(u"/tmp/script");
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, u"/tmp/script.txt");
  EXPECT_TRUE(h.FileDialogs().back().Save);
  EXPECT_EQ(h.FileDialogs().back().Filter, u"*.txt|*.txt");
  h.AnswerFileDialog(u"/tmp/dir.v2/run.csv");
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, u"/tmp/dir.v2/run.csv");
  TOpenDialog open(nullptr);
  open.FileName = u"keep.txt";
  h.AnswerFileDialog(std::nullopt);
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(open.FileName, u"keep.txt");
  EXPECT_FALSE(h.FileDialogs().back().Save);
}

class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->SetTitle(u"JQHelper");
    form = h.MakeForm<TForm>();
    button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(10, 10, 80, 25);
    h.Show(form);
  }
  uitest::Harness h;
  TForm* form = nullptr;
  TButton* button = nullptr;
};

TEST_F(GuardTest, AnExceptionInAHandlerShowsOneErrorBoxAndTheProgramGoesOn) {
  int clicks = 0;
  button->OnClick = [&](TObject*) {
    if (++clicks == 1) throw rtl::EConvertError(u"'abc' is not a valid integer value");
  };
  h.AnswerMessageBox(IDOK);
  h.Click(button);
  auto boxes = h.TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, u"'abc' is not a valid integer value.");
  EXPECT_EQ(boxes[0].Caption, u"JQHelper");
  EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONERROR);
  h.Click(button);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(h.TakeMessageBoxes().empty());
}

TEST_F(GuardTest, SilentAbortShowsNothing) {
  button->OnClick = [](TObject*) { rtl::Abort(); };
  h.Click(button);
  EXPECT_TRUE(h.MessageBoxes().empty());
}

TEST_F(GuardTest, TimerAndPaintExceptionsAreReportedAndTimersGoOn) {
  auto* t = new TTimer(form);
  t->SetInterval(100);
  int ticks = 0;
  t->OnTimer = [&](TObject*) {
    ++ticks;
    if (ticks == 2) throw std::runtime_error("tick failed");
  };
  h.AnswerMessageBox(IDOK);
  h.Advance(300);
  EXPECT_EQ(ticks, 3);
  ASSERT_EQ(h.MessageBoxes().size(), 1u);
  EXPECT_EQ(h.MessageBoxes()[0].Text, u"tick failed.");
}

TEST_F(GuardTest, TheApplicationHandlerCanBeReplaced) {
  std::string seen;
  Application->OnException = [&](TObject*, const std::exception& e) { seen = e.what(); };
  button->OnClick = [](TObject*) { throw rtl::Exception(u"出错了"); };
  h.Click(button);
  EXPECT_EQ(seen, "出错了");
  EXPECT_TRUE(h.MessageBoxes().empty());
}

TEST_F(GuardTest, ExceptionsInsideAModalLoopLeaveTheDialogOpen) {
  auto* dlg = h.MakeForm<TForm>();
  auto* bad = new TButton(dlg);
  bad->SetParent(dlg);
  bad->OnClick = [](TObject*) { throw rtl::EConvertError(u"bad number"); };
  auto* ok = new TButton(dlg);
  ok->SetParent(dlg);
  ok->SetModalResult(mrOk);
  ok->SetTop(40);
  h.AnswerMessageBox(IDOK);
  h.Post([&] {
    h.Click(bad);
    EXPECT_TRUE(dlg->Visible());
    h.Click(ok);
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(h.MessageBoxes().size(), 1u);
}

}  // namespace

namespace {

// The real dialogs, not the test hooks: a box belongs to the window that
// opened it, however large that is, and the platform's dialogs speak the
// program's Chinese.
class RealDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetMessageBoxHook(nullptr);
    ui::SetFileDialogHook(nullptr);
  }
  // Runs Check on the first dialog of type T that shows, then closes it.
  template <class T>
  static void OnDialog(std::function<void(T*)> Check) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, Check] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
          poll->stop();
          poll->deleteLater();
          Check(d);
          d->reject();
          return;
        }
    });
    poll->start(10);
  }
};

TEST_F(RealDialogs, AMessageBoxStaysAboveTheMaximisedWindowThatOpenedIt) {
  uitest::Harness h;
  SetUp();
  auto* form = h.MakeForm<ui::TForm>();
  form->SetWindowState(ui::wsMaximized);
  h.Show(form);
  form->Widget()->activateWindow();
  QWindow* owner = nullptr;
  QStringList buttons;
  OnDialog<QMessageBox>([&](QMessageBox* box) {
    owner = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
  });
  EXPECT_EQ(ui::MessageDlg(u"方案文件第 3 行无法读取", ui::mtWarning, {ui::mbOK, ui::mbCancel}),
            ui::mrCancel);
  EXPECT_EQ(owner, form->Widget()->windowHandle());
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
}

TEST_F(RealDialogs, EscapeCancelsABoxThatOffersCancelAndClosesABoxOfOneButton) {
  uitest::Harness h;
  SetUp();
  auto* form = h.MakeForm<ui::TForm>();
  h.Show(form);
  struct Case {
    const char* name;
    unsigned flags;
    int answer;
  };
  const Case cases[] = {
      {"OK and Cancel, Cancel the default", ui::MB_OKCANCEL | ui::MB_DEFBUTTON2, ui::IDCANCEL},
      {"OK and Cancel, OK the default", ui::MB_OKCANCEL, ui::IDCANCEL},
      {"Yes, No and Cancel", ui::MB_YESNOCANCEL, ui::IDCANCEL},
      {"OK alone", ui::MB_OK, ui::IDOK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool focused = false;
    int polls = 0;
    QPointer<QMessageBox> escaped;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          ++polls;
          if (box == escaped) {
            // Escape did nothing: the first button ends the box (a wrong answer).
            if (polls > 200) box->buttons().value(0)->click();
            return;
          }
          // The keyboard goes to the box (given a generous while to get there).
          QWidget* target = QApplication::focusWidget();
          focused = target && box->isAncestorOf(target);
          if (!focused && polls < 500) return;
          escaped = box;
          polls = 0;
          QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          QApplication::sendEvent(focused ? target : box, &press);
          return;
        }
    });
    poll.start(10);
    EXPECT_EQ(ui::Application->MessageBox(u"确定删除选择的动作？", u"提示", c.flags | ui::MB_ICONQUESTION),
              c.answer);
    poll.stop();
    EXPECT_TRUE(focused);
  }
}

// The second box of a command belongs to the same window as the first,
// though no window is active between them.
TEST_F(RealDialogs, ABoxAfterABoxBelongsToTheSameWindow) {
  uitest::Harness h;
  SetUp();
  auto* main = h.MakeForm<ui::TForm>();
  main->SetWindowState(ui::wsMaximized);
  h.Show(main);
  auto* other = h.MakeForm<ui::TForm>();
  h.Show(other);
  other->Widget()->activateWindow();
  std::vector<QWindow*> owners;
  auto take = [&](QMessageBox* box) {
    owners.push_back(box->windowHandle() ? box->windowHandle()->transientParent() : nullptr);
  };
  OnDialog<QMessageBox>(take);
  ui::MessageDlg(u"打开新方案将关闭当前方案", ui::mtConfirmation, {ui::mbOK, ui::mbCancel});
  OnDialog<QMessageBox>(take);
  ui::MessageDlg(u"方案文件第 2 行无法读取", ui::mtWarning, {ui::mbOK});
  EXPECT_EQ(owners,
            (std::vector<QWindow*>{other->Widget()->windowHandle(), other->Widget()->windowHandle()}));
}

TEST_F(RealDialogs, TheFileDialogSpeaksChinese) {
  uitest::Harness h;
  SetUp();
  QStringList texts;
  OnDialog<QFileDialog>([&](QFileDialog* d) {
    for (QPushButton* b : d->findChildren<QPushButton*>()) texts << b->text();
  });
  ui::TOpenDialog open(nullptr);
  open.Filter = u"*.txt|*.txt";
  EXPECT_FALSE(open.Execute());
  EXPECT_TRUE(texts.contains(QStringLiteral("打开(&O)"))) << texts.join(u',').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("取消"))) << texts.join(u',').toStdString();
}

// The dialog names and draws files by their names and opens none of them:
// in /proc a read of kmsg waits for ever. Its detail columns show their
// texts whole.
TEST_F(RealDialogs, TheFileDialogReadsNoFileItListsAndBrowsesProc) {
  uitest::Harness h;
  SetUp();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("jq_file_dialog_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Its first bytes say PDF, its name says nothing.
  std::ofstream(dir / "noname", std::ios::binary) << "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  const QString folder = QString::fromStdString(dir.string());

  std::atomic<bool> done{false};
  std::thread watchdog([&done] {
    for (int i = 0; i < 600 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done) {
      std::fprintf(stderr, "the file dialog in /proc did not answer within 60 s\n");
      std::_Exit(1);
    }
  });
  QString kind, kmsgKind;
  int procRows = 0;
  int sizeWidth = 0, sizeText = 0;
  QTimer poll;
  int ticks = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<QFileDialog*>(w);
      if (!d || !d->isVisible()) continue;
      auto* model = d->findChild<QFileSystemModel*>();
      if (!model) continue;
      ++ticks;
      if (kind.isEmpty()) {
        kind = model->type(model->index(folder + QStringLiteral("/noname")));
        if (kind.isEmpty() && ticks < 500) return;
        if (auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"))) {
          sizeWidth = view->header()->sectionSize(1);
          sizeText = view->fontMetrics().horizontalAdvance(QStringLiteral("1023.99 bytes"));
        }
        d->setDirectory(QStringLiteral("/proc"));
        ticks = 0;
        return;
      }
      procRows = model->rowCount(model->index(QStringLiteral("/proc")));
      kmsgKind = model->type(model->index(QStringLiteral("/proc/kmsg")));
      if ((procRows > 10 && !kmsgKind.isEmpty() && ticks > 20) || ticks > 500) d->reject();
    }
  });
  poll.start(10);
  ui::TOpenDialog open(nullptr);
  open.InitialDir = ui::String(reinterpret_cast<const char16_t*>(folder.utf16()));
  EXPECT_FALSE(open.Execute());
  done = true;
  watchdog.join();
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(kind.isEmpty());
  EXPECT_FALSE(kind.contains(QStringLiteral("PDF"))) << kind.toStdString();
  EXPECT_GT(procRows, 10);
  EXPECT_FALSE(kmsgKind.isEmpty());
  EXPECT_GT(sizeWidth, sizeText);
}

}  // namespace

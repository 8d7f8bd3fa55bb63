#include "main_module.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProxyStyle>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <cstring>
#include <optional>

#include "about.h"
#include "app_shell.h"
#include "descriptor/error_box.h"
#include "descriptor/jad_check.h"
#include "jad_notices.h"
#include "descriptor/jar_collection.h"
#include "descriptor/suite_files.h"
#include "descriptor_paths.h"
#include "platform/paths.h"
#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/ui_hooks.h"

namespace velmaret::app {

namespace {

// Toolbar buttons sit edge to edge from the toolbar's left border, 23 pixels apart.
class TToolBarStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    switch (metric) {
      case PM_ToolBarItemSpacing:
      case PM_ToolBarItemMargin:
      case PM_ToolBarFrameWidth:
        return 0;
      default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

// How long the status bar tells what a create command wrote.
constexpr int kTallyMs = 5000;
// The failures one box names in its text; the rest are in its details.
constexpr size_t kFailuresShown = 20;

// The box at the end of create all past failures: each JAR that failed, with its cause.
void ShowFailures(QWidget* parent, const std::vector<std::string>& failures, int written) {
  QString text =
      QStringLiteral("Не созданы jad файлы: %1 (создано: %2).\n").arg(failures.size()).arg(written);
  QString all;
  for (size_t i = 0; i < failures.size(); ++i) {
    const QString line = FromBytes(failures[i]);
    all += line + "\n";
    if (i < kFailuresShown) text += "\n" + line;
  }
  if (failures.size() > kFailuresShown)
    text += QStringLiteral("\n… и ещё %1").arg(failures.size() - kFailuresShown);
  QMessageBox box(QMessageBox::Critical, kApplicationTitle, text, QMessageBox::Ok, parent);
  if (failures.size() > kFailuresShown) box.setDetailedText(all);
  box.exec();
}

std::string OutOfBounds(int index) {
  return "List index out of bounds (" + std::to_string(index) + ")";
}

// The local files a drag carries, as the bytes of their paths (which need not be valid UTF-8).
std::vector<std::string> LocalPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QByteArray path =
        url.host().isEmpty()
            ? QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
            : QFile::encodeName(url.toLocalFile());
    if (!path.isEmpty()) paths.push_back(path.toStdString());
  }
  return paths;
}

}  // namespace

// Shows a create command's tally when the command ends, also when it ends on an error.
class TForm1::TTallyShown {
 public:
  TTallyShown(TForm1& form, const TCreateTally& tally) : form_(form), tally_(tally) {}
  ~TTallyShown() { form_.ShowTally(tally_); }
  TTallyShown(const TTallyShown&) = delete;
  TTallyShown& operator=(const TTallyShown&) = delete;

 private:
  TForm1& form_;
  const TCreateTally& tally_;
};

TImageList::TImageList(QObject* parent) : QObject(parent) {
  setObjectName("ImageList1");
  // Each image at 16 px and, for screens of scale factor 2, at 32 px: the icon picks the one
  // that fits the device pixels.
  for (const QString name : {"open", "create", "exit"}) {
    QIcon icon;
    icon.addFile(":/velmaret/" + name + ".png", QSize(16, 16));
    icon.addFile(":/velmaret/" + name + "@2x.png", QSize(32, 32));
    images_.append(icon);
  }
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  InitResources();
  setObjectName("Form1");
  setWindowTitle("Velmaret v1.0");
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(QIcon(":/velmaret/icon.png"));
  setFont(FormFont());

  UnJar1 = std::make_unique<TUnJar>(nullptr);
  UnJar1->Name = "UnJar1";
  UnJar1->SetCpuType(TCpuType::cptAuto);

  CreateParts();
  CreateMenus();
  LayOut();

  // The archive reader pumps the event loop at each progress step and shows its messages in a
  // plain box over this window.
  hooks_ = std::make_unique<TUiHooksScope>(
      UiHooks{.processMessages = [this] { PumpMessages(); },
              .showMessage = [this](const std::string& text) { ShowPlainMessage(this, text); }});
}

TForm1::~TForm1() = default;

void TForm1::CreateParts() {
  ImageList1 = new TImageList(this);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  auto* toolBarStyle = new TToolBarStyle;
  toolBarStyle->setParent(ToolBar1);
  ToolBar1->setStyle(toolBarStyle);
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
  ToolBar1->setIconSize(ImageList1->ImageSize());
  addToolBar(Qt::TopToolBarArea, ToolBar1);
  ToolButton1 = AddToolButton(0, QStringLiteral("Открыть"), &TForm1::ToolButton1Click);
  ToolButton2 = AddToolButton(1, QStringLiteral("Создать jad файл"), &TForm1::ToolButton2Click);
  ToolButton3 = AddToolButton(2, QStringLiteral("Выход"), &TForm1::ToolButton3Click);
  ToolButton1->setObjectName("ToolButton1");
  ToolButton2->setObjectName("ToolButton2");
  ToolButton3->setObjectName("ToolButton3");

  auto* client = new QWidget(this);
  client->setObjectName("Client");
  setCentralWidget(client);
  ListBox1 = new TListBox(Scaled(this, 13), client);
  ListBox1->setObjectName("ListBox1");
  ListBox1->OnDeleteKey = [this] {
    if (N9->isEnabled()) N9Click();
  };

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  panel_ = new QLabel(StatusBar1);
  panel_->setObjectName("StatusPanel1");
  panel_->setAlignment(Qt::AlignCenter);
  panel_->setFrameShape(QFrame::Panel);
  panel_->setFrameShadow(QFrame::Sunken);
  StatusBar1->addWidget(panel_);
  setStatusBar(StatusBar1);

  setAcceptDrops(true);

  OpenDialog1 = new TQtOpenDialog(this);
  OpenDialog1->setObjectName("OpenDialog1");
}

QToolButton* TForm1::AddToolButton(int image, const QString& hint, void (TForm1::*click)()) {
  auto* button = new QToolButton(ToolBar1);
  button->setIcon(ImageList1->Icon(image));
  button->setIconSize(ImageList1->ImageSize());
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  connect(button, &QToolButton::clicked, this, click);
  ToolBar1->addWidget(button);
  return button;
}

void TForm1::CreateMenus() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName("MainMenu1");

  N1 = MainMenu1->addMenu(QStringLiteral("Файл"));
  N1->setObjectName("N1");
  N2 = N1->addAction(QStringLiteral("Открыть"));
  N2->setObjectName("N2");
  N2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(N2, &QAction::triggered, this, &TForm1::ToolButton1Click);
  N3 = N1->addAction(QStringLiteral("Создать *.jad"));
  N3->setObjectName("N3");
  N3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  connect(N3, &QAction::triggered, this, &TForm1::ToolButton2Click);
  N11 = N1->addAction(QStringLiteral("Создать все, пропуская ошибки"));
  N11->setObjectName("N11");
  connect(N11, &QAction::triggered, this, &TForm1::N11Click);
  N4 = N1->addSeparator();
  N4->setObjectName("N4");
  N5 = N1->addAction(QStringLiteral("Выход"));
  N5->setObjectName("N5");
  N5->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(N5, &QAction::triggered, this, &TForm1::ToolButton3Click);

  N6 = MainMenu1->addMenu(QStringLiteral("Справка"));
  N6->setObjectName("N6");
  N7 = N6->addAction(QStringLiteral("О программе"));
  N7->setObjectName("N7");
  N7->setShortcut(QKeySequence(Qt::Key_F1));
  connect(N7, &QAction::triggered, this, &TForm1::N7Click);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  N8 = PopupMenu1->addAction(QStringLiteral("Создать *.jad"));
  N8->setObjectName("N8");
  connect(N8, &QAction::triggered, this, &TForm1::N8Click);
  N9 = PopupMenu1->addAction(QStringLiteral("Удалить"));
  N9->setObjectName("N9");
  connect(N9, &QAction::triggered, this, &TForm1::N9Click);
  N10 = PopupMenu1->addAction(QStringLiteral("Очистить"));
  N10->setObjectName("N10");
  connect(N10, &QAction::triggered, this, &TForm1::N10Click);
  ListBox1->PopupMenu = PopupMenu1;
}

void TForm1::LayOut() {
  // Client pixels at 96 dpi: toolbar 0..29, list 30..127, status bar 127..148; the menu bar
  // lies above the client area.
  const int width = Scaled(this, 386);
  const int toolBarHeight = Scaled(this, 29);
  const int statusHeight = Scaled(this, 21);
  const int clientHeight = Scaled(this, 148);
  ToolBar1->setFixedHeight(toolBarHeight);
  for (QToolButton* button : {ToolButton1, ToolButton2, ToolButton3})
    button->setFixedSize(Scaled(this, 23), Scaled(this, 22));
  StatusBar1->setFixedHeight(statusHeight);
  panel_->setFixedWidth(Scaled(this, 50));
  const int listTop = Scaled(this, 30) - toolBarHeight;
  ListBox1->setGeometry(0, listTop, width, Scaled(this, 97));
  setFixedSize(width, clientHeight + MainMenu1->sizeHint().height());
}

QString TForm1::PanelText() const { return panel_->text(); }

void TForm1::SetOpenDialog(TOpenDialog* dialog) {
  delete OpenDialog1;
  OpenDialog1 = dialog;
  OpenDialog1->setParent(this);
  OpenDialog1->setObjectName("OpenDialog1");
}

int TForm1::Count() const { return ListBox1->Items().Count(); }

std::string TForm1::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError(OutOfBounds(index));
  return ListBox1->Items().Strings(index);
}

void TForm1::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError(OutOfBounds(index));
  // Only a row the user selected stays selected. Removing the current row in single selection
  // makes Qt select its neighbour, and the current row need not be one the user chose: the list
  // makes its first row current whenever it gets the keyboard back from a dialog.
  const int selected = ListBox1->ItemIndex();
  ListBox1->Items().Delete(index);
  const int keep = selected < 0 || selected == index ? -1 : selected - (selected > index);
  if (ListBox1->ItemIndex() != keep) ListBox1->SetItemIndex(keep);
}

void TForm1::AddPaths(const std::vector<std::string>& paths, bool onlyJarNames) {
  std::string unreadable;
  auto report = [&](const std::string& message) {
    if (!unreadable.empty()) unreadable += "\n";
    unreadable += message;
  };
  std::vector<std::string> jars = CollectJars(
      JarsForDescriptors(paths, report), onlyJarNames, [&](const std::string& folder, int error) {
        report("Cannot read the folder \"" + folder + "\": " + std::strerror(error));
      });
  ListBox1->Items().AddStrings(std::move(jars));
  if (!unreadable.empty()) throw Exception(unreadable);
}

void TForm1::OpenPaths(const std::vector<std::string>& paths) {
  RunCommand([&] { AddPaths(paths, false); });
}

void TForm1::ShowEmptyListError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, "Error", FromBytes(text), QMessageBox::Ok, this);
  box.exec();
}

void TForm1::ToolButton1Click() {
  RunCommand([this] {
    if (!OpenDialog1->Execute(this)) return;
    std::vector<std::string> paths;
    for (const QString& file : OpenDialog1->Files())
      paths.push_back(QFile::encodeName(file).toStdString());
    AddPaths(paths, false);
  });
}

void TForm1::ToolButton2Click() {
  RunCommand(
      [this] {
        TCreateTally tally;
        TTallyShown shown(*this, tally);
        const int n = Count();
        for (int i = 0; i < n; ++i) {
          CreateCounted(0, tally);
          PumpMessages();
        }
      },
      TCommandLock::AllCommands);
  ShowJadNotices();
}

void TForm1::DescriptorWritten(const std::string& descriptorPath, const TJadOutcome& outcome) {
  lastWillNotInstall_ = outcome.check && outcome.check->errors > 0;
  jadNotices_ += JadNotice(descriptorPath, outcome);
}

void TForm1::ShowJadNotices() {
  if (jadNotices_.empty()) return;
  std::string text = std::move(jadNotices_);
  jadNotices_.clear();
  text.pop_back();  // the last line's end
  QMessageBox box(QMessageBox::Warning, kApplicationTitle, FromBytes(text), QMessageBox::Ok, this);
  box.exec();
  TakeBackFocus();
}

void TForm1::N11Click() {
  RunCommand(
      [this] {
        TCreateTally tally;
        std::vector<std::string> failures;
        // The reader's message boxes of a JAR join its cause, so that one box tells all.
        std::string shown;
        TUiHooksScope hooks(
            {.processMessages = [this] { PumpMessages(); },
             .showMessage =
                 [&](const std::string& text) { shown += (shown.empty() ? "" : "; ") + text; }});
        const int n = Count();
        int at = 0;  // the failed JARs stay above it
        for (int i = 0; i < n; ++i) {
          const std::string jar = Item(at);
          shown.clear();
          std::string cause;
          try {
            CreateCounted(at, tally);
          } catch (const std::exception& e) {
            // The box's two lines (the message, then the file and its cause) on one line.
            cause = ErrorBoxMessage(e);
            if (size_t end = cause.find('\n'); end != std::string::npos) {
              std::string second = cause.substr(end + 1);
              const std::string named = ExtractFileName(jar) + ": ";
              if (second.starts_with(named)) second.erase(0, named.size());
              cause = cause.substr(0, end) + " (" + second + ")";
            }
          }
          if (!cause.empty()) {
            if (!shown.empty() && shown != cause) cause += " (" + shown + ")";
            failures.push_back(jar + ": " + cause);
            ++at;
          }
          PumpMessages();
        }
        ShowTally(tally);
        if (!failures.empty()) ShowFailures(this, failures, tally.written);
      },
      TCommandLock::AllCommands);
  ShowJadNotices();
}

void TForm1::CreateCounted(int index, TCreateTally& tally) {
  ++tally.attempted;
  lastWillNotInstall_ = false;
  CreateJad(*this, *UnJar1, index);
  ++tally.written;
  if (lastWillNotInstall_) ++tally.refused;
}

void TForm1::ShowTally(const TCreateTally& tally) {
  if (tally.attempted == 0) return;
  StatusBar1->showMessage(
      QStringLiteral("Создано jad: %1, не установятся: %2").arg(tally.written).arg(tally.refused),
      kTallyMs);
}

void TForm1::ToolButton3Click() { close(); }

void TForm1::N7Click() {
  RunCommand([this] {
    if (form2_) form2_->exec();
  });
}

void TForm1::N8Click() {
  RunCommand(
      [this] {
        const int index = ListBox1->ItemIndex();
        // An empty list or no selection is the writer's own message, with no tally.
        if (index < 0 || index >= Count()) return CreateJad(*this, *UnJar1, index);
        TCreateTally tally;
        TTallyShown shown(*this, tally);
        CreateCounted(index, tally);
      },
      TCommandLock::AllCommands);
  ShowJadNotices();
}

void TForm1::N9Click() {
  RunCommand([this] {
    const int index = ListBox1->ItemIndex();
    if (index >= 0) Delete(index);
  });
}

void TForm1::N10Click() { ListBox1->Items().Clear(); }

void TForm1::RunCommand(const std::function<void()>& command, TCommandLock lock) {
  // A command started from inside another one (the open command of an empty-list create) leaves
  // the lock to the outer one.
  const bool locks = lock == TCommandLock::AllCommands && !busy_;
  if (locks) {
    busy_ = true;
    SetCommandsEnabled(false);
  }
  std::optional<std::string> error;
  try {
    command();
  } catch (const std::exception& e) {
    error = ErrorBoxMessage(e);
  }
  if (locks) {
    SetCommandsEnabled(true);
    busy_ = false;
  }
  if (error) ShowErrorBox(this, *error);
  TakeBackFocus();
}

void TForm1::PumpMessages() {
  constexpr qint64 kFrameMs = 20;
  if (sincePump_.isValid() && sincePump_.elapsed() < kFrameMs) return;
  QCoreApplication::processEvents();
  sincePump_.start();
}

void TForm1::TakeBackFocus() {
  // A closed dialog leaves the keyboard nowhere when no window manager hands it back.
  if (isVisible() && !QApplication::activeModalWidget()) activateWindow();
}

void TForm1::SetCommandsEnabled(bool enabled) {
  for (QAction* action : {N2, N3, N11, N5, N7, N8, N9, N10}) action->setEnabled(enabled);
  for (QToolButton* button : {ToolButton1, ToolButton2, ToolButton3}) button->setEnabled(enabled);
}

bool TForm1::event(QEvent* event) {
  // Hints go to the status bar's one panel, not to the bar's own message line.
  if (event->type() == QEvent::StatusTip) {
    const QString hint = static_cast<QStatusTipEvent*>(event)->tip();
    // Centred; a hint wider than the panel is cut off at its end, so its start stays readable.
    const bool fits =
        panel_->fontMetrics().horizontalAdvance(hint) <= panel_->contentsRect().width();
    panel_->setAlignment(fits ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    panel_->setText(hint);
    return true;
  }
  return QMainWindow::event(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  // Offered only where something would join the list: a JAR, a suite's .jad or a folder.
  if (busy_) return;
  for (const std::string& path : LocalPaths(event->mimeData())) {
    if (IsJarName(path) || IsDescriptorName(path) || DirectoryExists(path)) {
      event->acceptProposedAction();
      return;
    }
  }
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (busy_) event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
  if (busy_) return;
  event->acceptProposedAction();
  // Added once the drop has returned to the dragging program: an error box must not hold it.
  QMetaObject::invokeMethod(
      this,
      [this, paths = LocalPaths(event->mimeData())] {
        if (!busy_) RunCommand([&] { AddPaths(paths, true); });
      },
      Qt::QueuedConnection);
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!event->spontaneous() && !centred_) {
    CentreOnScreen(*this);
    centred_ = true;
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The running writer still uses the window and its component.
  if (busy_) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

}  // namespace velmaret::app

// Drives the real windows through their shortcuts, buttons and menus on the offscreen platform.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <memory>
#include <optional>
#include <set>

#include "about.h"
#include "app_shell.h"
#include "fake_open_dialog.h"
#include "main_module.h"
#include "modal_answerer.h"
#include "platform/ui_hooks.h"
#include "qt_settings.h"
#include "support/test_support.h"

using velmaret::app::Scaled;
using velmaret::app::TForm1;
using velmaret::app::TForm2;
namespace test = velmaret::test;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A file's bytes, or "(missing)" when it does not exist.
std::string ReadText(const std::string& path) {
  return test::PathExists(path) ? test::ToString(test::ReadFile(path)) : "(missing)";
}

// A JAR whose manifest is deflated behind a folder entry, as the jar tool writes it.
std::string WriteJar(const std::string& path, const std::string& manifest) {
  test::WriteFile(path, test::ZipBuilder()
                            .Add("META-INF/", "")
                            .Add("META-INF/MANIFEST.MF", manifest, 8)
                            .Add("app/Main.class", std::string(300, 'c'), 8)
                            .Build());
  return path;
}

// What the writer makes of a JAR: size and name lines, then the manifest's lines with CR LF.
std::string ExpectedDescriptor(const std::string& jarPath, const std::string& crlfManifest) {
  const std::string name = jarPath.substr(jarPath.rfind('/') + 1);
  return "MIDlet-Jar-Size: " + std::to_string(test::ReadFile(jarPath).size()) +
         "\r\nMIDlet-Jar-URL: " + name + "\r\n" + crlfManifest;
}

// Counts the events of one type that reach an object.
class TEventCounter : public QObject {
 public:
  TEventCounter(QObject* target, QEvent::Type type, int* count) : type_(type), count_(count) {
    target->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) ++*count_;
    return false;
  }

 private:
  QEvent::Type type_;
  int* count_;
};

// How long a test waits for a condition the event loop brings about: far longer than it ever
// takes, so that a loaded machine slows the tests down without failing them.
constexpr int kWaitMs = 60000;

// The user's configuration folder of this run, with Qt's settings file in it.
const test::TempDir* configFolder = nullptr;
// A view mode that Qt's file dialog would take up if it read the file (its own is Detail).
const char kPlantedQtSettings[] = "[FileDialog]\nviewMode=List\n";

// A suite that installs (app/Main.class is in every JAR of WriteJar).
const char kManifest[] =
    "Manifest-Version: 1.0\nMIDlet-Name: Demo\nMIDlet-Version: 1.0\nMIDlet-Vendor: V\n"
    "MIDlet-1: Demo, , app.Main\nMicroEdition-Profile: MIDP-2.0\n"
    "MicroEdition-Configuration: CLDC-1.1\n";
// A suite that a device refuses: no vendor, no MIDlet, no profile.
const char kPartialManifest[] = "Manifest-Version: 1.0\nMIDlet-Name: Demo\nMIDlet-Version: 1.0\n";
const char kManifestCrLf[] =
    "Manifest-Version: 1.0\r\nMIDlet-Name: Demo\r\nMIDlet-Version: 1.0\r\nMIDlet-Vendor: V\r\n"
    "MIDlet-1: Demo, , app.Main\r\nMicroEdition-Profile: MIDP-2.0\r\n"
    "MicroEdition-Configuration: CLDC-1.1\r\n";

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::TempDir> dir_;
  QStringList log_;
  TForm1* form_ = nullptr;
  TForm2* form2_ = nullptr;
  TFakeOpenDialog* dialog_ = nullptr;
  TModalAnswerer* answerer_ = nullptr;

  int S(int pixels) const { return Scaled(form_, pixels); }
  void AnswerOpen(QStringList answers) {
    dialog_ = new TFakeOpenDialog(std::move(answers), &log_);
    form_->SetOpenDialog(dialog_);
  }
  QStringList Items() const {
    QStringList items;
    const velmaret::app::TListBoxItems& list = form_->ListBox1->Items();
    for (int i = 0; i < list.Count(); ++i) items << Q(list.Strings(i));
    return items;
  }
  void AddItems(const QStringList& items) {
    std::vector<std::string> paths;
    for (const QString& item : items) paths.push_back(item.toStdString());
    form_->ListBox1->Items().AddStrings(paths);
  }
  void Click(int row, Qt::MouseButton button = Qt::LeftButton) {
    velmaret::app::TListBox* list = form_->ListBox1;
    const QPoint at = list->ItemRect(row).center();
    QTest::mouseClick(list->viewport(), button, Qt::NoModifier, at);
    if (button == Qt::RightButton) {
      QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
      QApplication::sendEvent(list->viewport(), &menu);
    }
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    // Shortcuts reach the active window only; a closed modal window may leave none active.
    form_->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == form_, kWaitMs);
    QTest::keyClick(form_, key, modifiers);
  }
  // Drags local files (and others) onto the window and drops them; true when the window took
  // the drag.
  bool Drop(const QList<QUrl>& urls) {
    // A drop anywhere on the window goes to the window: no part in it takes drops itself.
    for (QWidget* part : form_->findChildren<QWidget*>()) {
      if (part->acceptDrops()) return false;
    }
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = form_->ListBox1->mapTo(form_, form_->ListBox1->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_, &drop);
    QCoreApplication::sendPostedEvents(form_, QEvent::MetaCall);
    return drop.isAccepted();
  }
  bool AllCommandsEnabled(bool enabled) const {
    for (QAction* a :
         {form_->N2, form_->N3, form_->N11, form_->N5, form_->N7, form_->N8, form_->N9, form_->N10})
      if (a->isEnabled() != enabled) return false;
    for (QToolButton* b : {form_->ToolButton1, form_->ToolButton2, form_->ToolButton3})
      if (b->isEnabled() != enabled) return false;
    return true;
  }

 private slots:
  void initTestCase() {
    QVERIFY2(velmaret::app::InstallQtTranslation(*QCoreApplication::instance()),
             "Qt's Russian translation (qtbase_ru) is missing");
  }

  void init() {
    dir_ = std::make_unique<test::TempDir>();
    log_.clear();
    form_ = new TForm1;
    form2_ = new TForm2(form_);
    form_->SetAboutWindow(form2_);
    AnswerOpen({});
    answerer_ = new TModalAnswerer(&log_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_, kWaitMs));
  }

  void cleanup() {
    delete answerer_;
    delete form_;
    dir_.reset();
  }

  void mainWindowPartsAndGeometry() {
    QCOMPARE(form_->windowTitle(), QString("Velmaret v1.0"));
    QCOMPARE(form_->font().pointSize(), 8);
    QVERIFY(QFontMetrics(form_->font()).inFontUcs4(U'Ф'));  // the Russian texts render
    const int menuHeight = form_->MainMenu1->height();
    QCOMPARE(form_->size(), QSize(S(386), S(148) + menuHeight));
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form_->frameGeometry().center(), form_->screen()->geometry().center());

    // Client coordinates start below the menu bar.
    auto client = [&](QWidget* w) {
      return QRect(w->mapTo(form_, QPoint(0, 0)) - QPoint(0, menuHeight), w->size());
    };
    QCOMPARE(client(form_->ToolBar1), QRect(0, 0, S(386), S(29)));
    QCOMPARE(client(form_->ListBox1), QRect(0, S(30), S(386), S(97)));
    QCOMPARE(client(form_->StatusBar1), QRect(0, S(127), S(386), S(21)));
    QCOMPARE(form_->ToolButton1->x(), 0);
    QCOMPARE(form_->ToolButton2->x(), S(23));
    QCOMPARE(form_->ToolButton3->x(), S(46));
    QCOMPARE(form_->ToolBar1->iconSize(), QSize(16, 16));

    // Every part is found under its own name.
    for (const char* name : {"ToolBar1", "ToolButton1", "ToolButton2", "ToolButton3", "ListBox1",
                             "StatusBar1", "ImageList1", "MainMenu1", "PopupMenu1", "OpenDialog1"})
      QVERIFY2(form_->findChild<QObject*>(name), name);
    QCOMPARE(form_->ImageList1->Count(), 3);
    for (int i = 0; i < 3; ++i) {
      // At scale factor 2 the toolbar draws its images from 32 pixels, not blown up from 16.
      const QIcon icon = form_->ImageList1->Icon(i);
      QCOMPARE(icon.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
      QCOMPARE(icon.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
      QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    }
    QCOMPARE(form_->UnJar1->Name, std::string("UnJar1"));
    QVERIFY(form_->UnJar1->CpuType() == velmaret::TCpuType::cptAuto);
    QCOMPARE(form_->ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
    AddItems({"/a.jar"});
    QCOMPARE(form_->ListBox1->ItemRect(0).height(), S(13));

    // Menus: texts, order, shortcuts.
    QList<QString> menus;
    for (QAction* a : form_->MainMenu1->actions()) menus << a->text();
    QCOMPARE(menus, (QList<QString>{"Файл", "Справка"}));
    struct Command {
      QAction* action;
      const char* text;
      QKeySequence shortcut;
    };
    const Command commands[] = {{form_->N2, "Открыть", QKeySequence("Ctrl+O")},
                                {form_->N3, "Создать *.jad", QKeySequence("Ctrl+J")},
                                {form_->N5, "Выход", QKeySequence("Ctrl+Q")},
                                {form_->N7, "О программе", QKeySequence("F1")},
                                {form_->N8, "Создать *.jad", QKeySequence()},
                                {form_->N9, "Удалить", QKeySequence()},
                                {form_->N10, "Очистить", QKeySequence()}};
    for (const Command& c : commands) {
      QCOMPARE(c.action->text(), QString(c.text));
      QCOMPARE(c.action->shortcut(), c.shortcut);
    }
    QCOMPARE(form_->N1->actions(),
             (QList<QAction*>{form_->N2, form_->N3, form_->N11, form_->N4, form_->N5}));
    QCOMPARE(form_->N11->text(), QStringLiteral("Создать все, пропуская ошибки"));
    QVERIFY(form_->N4->isSeparator());
    QCOMPARE(form_->N6->actions(), QList<QAction*>{form_->N7});
    QCOMPARE(form_->PopupMenu1->actions(), (QList<QAction*>{form_->N8, form_->N9, form_->N10}));
  }

  void aboutWindowParts() {
    QCOMPARE(form2_->windowTitle(), QString("О программе"));
    QVERIFY(!form2_->isVisible());
    QCOMPARE(form2_->size(), QSize(S(238), S(97)));
    QCOMPARE(form2_->minimumSize(), form2_->maximumSize());
    const Qt::WindowFlags flags = form2_->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(form2_->font().pointSize(), 8);
    QCOMPARE(form2_->Image1->geometry(), QRect(S(25), S(25), S(51), S(51)));
    QVERIFY(!form2_->Image1->pixmap().isNull());
    struct LabelCase {
      QLabel* label;
      const char* text;
      int top;
    };
    for (const LabelCase& c : {LabelCase{form2_->Label1, "Velmaret v1.0", 25},
                               LabelCase{form2_->Label2, "Powered by VT", 45},
                               LabelCase{form2_->Label3, "E-mail: vt@example.org", 65}}) {
      QCOMPARE(c.label->text(), QString(c.text));
      QCOMPARE(c.label->pos(), QPoint(S(90), S(c.top)));
      // Sized to its text and inside the frame.
      QCOMPARE(c.label->width(), c.label->sizeHint().width());
      QVERIFY2(c.label->geometry().right() < form2_->Panel3->x(), c.text);
    }
    struct PanelCase {
      QFrame* panel;
      QRect place;
    };
    for (const PanelCase& c : {PanelCase{form2_->Panel1, QRect(S(5), S(8), S(226), 1)},
                               PanelCase{form2_->Panel2, QRect(S(5), S(88), S(226), 1)},
                               PanelCase{form2_->Panel3, QRect(S(230), S(7), 1, S(82))},
                               PanelCase{form2_->Panel4, QRect(S(6), S(7), 1, S(82))}}) {
      QCOMPARE(c.panel->geometry(), c.place);
      QCOMPARE(c.panel->grab().toImage().pixelColor(0, 0), QColor(Qt::black));
    }
  }

  void f1ShowsTheAboutWindowModallyEachTime() {
    int shown = 0;
    answerer_->onOtherModal = [&](QWidget* modal) {
      QCOMPARE(modal, static_cast<QWidget*>(form2_));
      QCOMPARE(form2_->frameGeometry().center(), form2_->screen()->geometry().center());
      // Escape closes it, as every dialog; so does the title bar's close button.
      if (++shown == 1)
        QTest::keyClick(form2_, Qt::Key_Escape);
      else
        form2_->close();
    };
    Key(Qt::Key_F1, Qt::NoModifier);
    QVERIFY(!form2_->isVisible());
    Key(Qt::Key_F1, Qt::NoModifier);
    QCOMPARE(shown, 2);
  }

  void openAppendsEachConfirmedPath() {
    const QString jar = Q(*dir_ / "game.jar");  // need not exist
    AnswerOpen({jar, "", jar});
    Key(Qt::Key_O);                                         // shortcut: confirmed
    QTest::mouseClick(form_->ToolButton1, Qt::LeftButton);  // button: cancelled
    QCOMPARE(Items(), QStringList{jar});
    form_->N2->trigger();  // menu: the same JAR again
    QCOMPARE(Items(), (QStringList{jar, jar}));
    QCOMPARE(dialog_->calls, 3);
    QVERIFY(answerer_->boxes.isEmpty());
  }

  void theOpenDialogIsQtsOwnAndTakesATypedName() {
    form_->SetOpenDialog(new velmaret::app::TQtOpenDialog);
    std::unique_ptr<QFileDialog> qt = velmaret::app::TQtOpenDialog::MakeDialog(form_);
    QCOMPARE(qt->nameFilters(), QStringList{"(*.jar)"});
    QVERIFY(qt->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(qt->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(qt->acceptMode(), QFileDialog::AcceptOpen);
    QVERIFY(qt->isSizeGripEnabled());
    qt.reset();

    const QString typed = Q(*dir_ / "typed.jar");  // does not exist
    answerer_->onOtherModal = [&](QWidget* modal) {
      auto* shown = qobject_cast<QFileDialog*>(modal);
      QVERIFY(shown);
      QVERIFY(shown->minimumSize() != shown->maximumSize());  // resizable
      shown->findChild<QLineEdit*>("fileNameEdit")->setText(typed);
      QMetaObject::invokeMethod(shown, &QDialog::accept, Qt::QueuedConnection);
    };
    Key(Qt::Key_O);
    QCOMPARE(Items(), QStringList{typed});

    // The next time it opens in the folder of that choice; cancelling adds nothing.
    answerer_->onOtherModal = [&](QWidget* modal) {
      auto* shown = qobject_cast<QFileDialog*>(modal);
      QVERIFY(shown);
      QCOMPARE(shown->directory().absolutePath(), Q(dir_->Path()));
      QMetaObject::invokeMethod(shown, &QDialog::reject, Qt::QueuedConnection);
    };
    Key(Qt::Key_O);
    QCOMPARE(Items(), QStringList{typed});
    QVERIFY(form_->findChildren<QFileDialog*>().isEmpty());
  }

  void theOpenDialogLeavesTheConfigurationFolderAsItWas() {
    form_->SetOpenDialog(new velmaret::app::TQtOpenDialog);
    const QString typed = Q(*dir_ / "typed.jar");
    QFileDialog::ViewMode viewMode = QFileDialog::List;
    answerer_->onOtherModal = [&](QWidget* modal) {
      auto* shown = qobject_cast<QFileDialog*>(modal);
      viewMode = shown->viewMode();
      shown->findChild<QLineEdit*>("fileNameEdit")->setText(typed);
      QMetaObject::invokeMethod(shown, &QDialog::accept, Qt::QueuedConnection);
    };
    Key(Qt::Key_O);
    QCOMPARE(Items(), QStringList{typed});
    // The planted settings were not read,
    QCOMPARE(viewMode, QFileDialog::Detail);
    // and nothing was written, by this dialog or by those of the tests before.
    QCOMPARE(test::ListFiles(configFolder->Path()), std::vector<std::string>{"QtProject.conf"});
    QCOMPARE(ReadText(*configFolder / "QtProject.conf"), std::string(kPlantedQtSettings));
  }

  void theOpenDialogAddsEveryFileChosen() {
    AnswerOpen({"/x/b.jar|/x/a.jar"});
    Key(Qt::Key_O);
    QCOMPARE(Items(), (QStringList{"/x/b.jar", "/x/a.jar"}));

    // Qt's dialog: Ctrl+click c.jar, then a.jar.
    for (const char* name : {"a.jar", "b.jar", "c.jar"}) WriteJar(*dir_ / name, kManifest);
    form_->ListBox1->Items().Clear();
    form_->SetOpenDialog(new velmaret::app::TQtOpenDialog);
    bool accepted = false;
    answerer_->onOtherModal = [&](QWidget* modal) {
      auto* shown = qobject_cast<QFileDialog*>(modal);
      if (accepted) return;
      if (shown->directory().absolutePath() != Q(dir_->Path())) {
        shown->setDirectory(Q(dir_->Path()));
        return;
      }
      auto* view = shown->findChild<QAbstractItemView*>("listView");
      const QAbstractItemModel* model = view->model();
      QMap<QString, QModelIndex> rows;
      for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
        const QModelIndex index = model->index(r, 0, view->rootIndex());
        rows[index.data().toString()] = index;
      }
      if (rows.size() < 3) return;  // the folder is still being read
      view->setCurrentIndex(rows["c.jar"]);
      view->selectionModel()->select(rows["a.jar"],
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
      accepted = true;
      QMetaObject::invokeMethod(shown, &QDialog::accept, Qt::QueuedConnection);
    };
    Key(Qt::Key_O);
    QCOMPARE(Items(), (QStringList{Q(*dir_ / "c.jar"), Q(*dir_ / "a.jar")}));
  }

  void droppedJarsAndFoldersJoinTheListInTheirOrder() {
    const test::TempDir folder;
    QVERIFY(QDir().mkdir(Q(folder / "sub")));
    for (const char* name : {"b.JAR", "a.jar", "sub/c.jar", "notes.txt"})
      test::WriteFile(folder / name, "x");
    AddItems({"/first.jar"});
    const QList<QUrl> urls = {QUrl::fromLocalFile(Q(*dir_ / "z.jar")),
                              QUrl::fromLocalFile(Q(*dir_ / "readme.txt")),
                              QUrl::fromLocalFile(Q(folder.Path())), QUrl("https://h/y.jar")};
    QCOMPARE(Drop(urls), true);
    QCOMPARE(Items(), (QStringList{"/first.jar", Q(*dir_ / "z.jar"), Q(folder / "a.jar"),
                                   Q(folder / "b.JAR"), Q(folder / "sub/c.jar")}));
    // A drag of other files only is not taken; neither is anything while a create runs.
    QCOMPARE(Drop({QUrl::fromLocalFile(Q(*dir_ / "readme.txt"))}), false);
    const std::string jar = WriteJar(*dir_ / "game.jar", kManifest);
    form_->ListBox1->Items().Clear();
    AddItems({Q(jar)});
    std::optional<bool> takenWhileBusy;
    form_->UnJar1->OnProgress = [&](velmaret::TZipCommon*, uint8_t, uint8_t) {
      if (!takenWhileBusy) takenWhileBusy = Drop({QUrl::fromLocalFile(Q(*dir_ / "z.jar"))});
    };
    Key(Qt::Key_J);
    QCOMPARE(takenWhileBusy, std::optional<bool>(false));
    QCOMPARE(Items(), QStringList{});
    QVERIFY(answerer_->boxes.isEmpty());
  }

  void pathsFromTheCommandLineJoinAsTheyAre() {
    const test::TempDir folder;
    for (const char* name : {"b.jar", "a.Jar", "notes.txt"}) test::WriteFile(folder / name, "x");
    form_->OpenPaths({"/x/named.txt", folder.Path(), "/x/missing.jar"});
    QCOMPARE(Items(), (QStringList{"/x/named.txt", Q(folder / "a.Jar"), Q(folder / "b.jar"),
                                   "/x/missing.jar"}));
    QVERIFY(answerer_->boxes.isEmpty());
  }

  // A file manager hands the window a suite's .jad as readily as its JAR: the JAR it names
  // joins in its place; one whose JAR is missing is shown once the rest are in.
  void aDescriptorBringsInTheJarItNamesBesideIt() {
    const test::TempDir folder;
    test::WriteFile(folder / "game.jar", "x");
    test::WriteFile(folder / "Game.JAD", "MIDlet-Name: Game\r\nMIDlet-Jar-URL: game.jar\r\n");
    test::WriteFile(folder / "http.jad", "MIDlet-Jar-URL: http://host/dl/game.jar\n");
    test::WriteFile(folder / "gone.jad", "MIDlet-Jar-URL: gone.jar\n");
    form_->OpenPaths({folder / "Game.JAD", "/x/a.jar", folder / "gone.jad", folder / "missing.jad",
                      folder / "http.jad"});
    QCOMPARE(Items(), (QStringList{Q(folder / "game.jar"), "/x/a.jar", Q(folder / "game.jar")}));
    QCOMPARE(answerer_->boxes.size(), 1);
    const QString text = answerer_->boxes.first().text;
    QVERIFY2(text.contains(Q(folder / "gone.jad") +
                           ": the JAR that MIDlet-Jar-URL names (gone.jar) is not beside it"),
             qPrintable(text));
    QVERIFY2(text.contains(Q(folder / "missing.jad") + ": "), qPrintable(text));
    // Dropped, a descriptor is taken as well.
    form_->ListBox1->Items().Clear();
    QCOMPARE(Drop({QUrl::fromLocalFile(Q(folder / "Game.JAD"))}), true);
    QCOMPARE(Items(), QStringList{Q(folder / "game.jar")});
  }

  // The picture of the window that the package's AppStream metadata shows: the window with a
  // few JARs listed, one of them selected.
  void theScreenshotShowsTheWindowWithItsList() {
    AddItems({"/home/dev/midlets/carmobile.jar", "/home/dev/midlets/hello.jar",
              "/home/dev/midlets/tools/mobapp.jar", "/home/dev/games/snake.jar"});
    Click(1);
    QCoreApplication::processEvents();
    const QImage image = form_->grab().toImage();
    QCOMPARE(image.size(), form_->size() * form_->devicePixelRatio());
    QVERIFY(QDir().mkpath(QFileInfo(VELMARET_SCREENSHOT).absolutePath()));
    QVERIFY(image.save(VELMARET_SCREENSHOT, "PNG"));
    // Drawn, not blank: the rows' texts give many colours.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
  }

  void createAllOnAnEmptyListDoesNothing() {
    Key(Qt::Key_J);
    QTest::mouseClick(form_->ToolButton2, Qt::LeftButton);
    form_->N11->trigger();
    QCOMPARE(dialog_->calls, 0);
    QVERIFY(log_.isEmpty());
    QCOMPARE(form_->StatusBar1->currentMessage(), QString());
    QVERIFY(AllCommandsEnabled(true));
  }

  void createSelectedOnAnEmptyListShowsTheMessageThenOpens() {
    const QString jar = Q(*dir_ / "a.jar");
    AnswerOpen({jar});
    bool disabledMeanwhile = false;
    dialog_->onExecute = [&] { disabledMeanwhile = AllCommandsEnabled(false) && form_->Busy(); };
    answerer_->popupChoice = "Создать *.jad";
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                           form_->ListBox1->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(form_->ListBox1->viewport(), &menu);
    QTRY_COMPARE_WITH_TIMEOUT(Items(), QStringList{jar}, kWaitMs);
    QCOMPARE(log_,
             (QStringList{"menu", "box Error: Не выбрано ни одного JAR файла!", "dialog " + jar}));
    QCOMPARE(answerer_->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(answerer_->boxes.first().buttons, 1);
    QVERIFY(disabledMeanwhile);
    QVERIFY(AllCommandsEnabled(true));
  }

  void createSelectedWithNothingSelectedRaisesTheListError() {
    AddItems({"/x/a.jar", "/x/b.jar"});
    form_->N8->trigger();
    QCOMPARE(answerer_->boxes.size(), 1);
    QCOMPARE(answerer_->boxes.first().title, QString("Velmaret"));
    QCOMPARE(answerer_->boxes.first().text, QString("List index out of bounds (-1)"));
    QCOMPARE(answerer_->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(answerer_->boxes.first().buttons, 1);
    QCOMPARE(Items(), (QStringList{"/x/a.jar", "/x/b.jar"}));
    QVERIFY(AllCommandsEnabled(true));
  }

  void saysOnceTheCreateEndsWhichSuitesWillNotInstall() {
    const std::string good = WriteJar(*dir_ / "good.jar", kManifest);
    const std::string partial = WriteJar(*dir_ / "partial.jar", "MIDlet-Name: Demo\n");
    AddItems({Q(partial), Q(good)});
    Key(Qt::Key_J);
    QCOMPARE(Items(), QStringList{});
    QVERIFY(test::PathExists(*dir_ / "partial.jad"));
    QCOMPARE(answerer_->boxes.size(), 1);
    QCOMPARE(answerer_->boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(answerer_->boxes.first().text,
             QString::fromUtf8("partial.jad не будет установлен: MIDlet-Version is missing; a "
                               "descriptor must have it (906 Invalid Descriptor); ещё ошибок: 5 "
                               "(velmaret-cli check partial.jad)"));
  }

  void createAllStopsAtTheFirstFailure() {
    const std::string good1 = WriteJar(*dir_ / "first.game.jar", kManifest);
    // A JAR without a manifest: no descriptor can be written for it.
    const std::string bad = *dir_ / "bad.jar";
    test::WriteFile(bad, test::ZipBuilder().Add("app/Main.class", "cafe").Build());
    const std::string good3 = WriteJar(*dir_ / "third.jar", kManifest);
    AddItems({Q(good1), Q(bad), Q(good3)});

    bool disabledDuringExtraction = false, repainted = false;
    form_->UnJar1->OnProgress = [&](velmaret::TZipCommon*, uint8_t, uint8_t) {
      disabledDuringExtraction = AllCommandsEnabled(false);
    };
    QTimer::singleShot(0, [&] { repainted = true; });  // runs only if the reader pumps events

    Key(Qt::Key_J);
    QCOMPARE(ReadText(*dir_ / "first.game.jad"), ExpectedDescriptor(good1, kManifestCrLf));
    QVERIFY(!test::PathExists(*dir_ / "META-INF"));
    QVERIFY(!test::PathExists(*dir_ / "third.jad"));
    QCOMPARE(Items(), (QStringList{Q(bad), Q(good3)}));
    QCOMPARE(answerer_->boxes.size(), 1);
    QCOMPARE(answerer_->boxes.first().title, QString("Velmaret"));
    QCOMPARE(answerer_->boxes.first().text,
             QString("Invalid filename.\nbad.jar: the JAR has no META-INF/MANIFEST.MF."));
    QCOMPARE(answerer_->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(form_->StatusBar1->currentMessage(),
             QStringLiteral("Создано jad: 1, не установятся: 0"));
    QVERIFY(disabledDuringExtraction);
    QVERIFY(repainted);
    QVERIFY(AllCommandsEnabled(true));
  }

  void createAllPastFailuresWritesWhatItCanAndNamesEachFailure() {
    const std::string bad = *dir_ / "bad.jar";  // no manifest
    test::WriteFile(bad, test::ZipBuilder().Add("app/Main.class", "cafe").Build());
    const std::string demo = WriteJar(*dir_ / "demo.jar", kPartialManifest);
    const std::string missing = *dir_ / "missing.jar";
    const std::string whole = WriteJar(*dir_ / "whole.jar", kManifest);
    AddItems({Q(bad), Q(demo), Q(missing), Q(whole)});
    form_->N11->trigger();
    // The failed JARs stay, in their order; one box names each with its cause.
    QCOMPARE(Items(), (QStringList{Q(bad), Q(missing)}));
    // Then the box of the suites written that will not install.
    QCOMPARE(answerer_->boxes.size(), 2);
    QVERIFY(answerer_->boxes.last().text.startsWith("demo.jad не будет установлен: "));
    QCOMPARE(answerer_->boxes.first().title, QString("Velmaret"));
    QCOMPARE(answerer_->boxes.first().text,
             QStringLiteral("Не созданы jad файлы: 2 (создано: 2).\n\n") + Q(bad) +
                 ": Invalid filename. (the JAR has no META-INF/MANIFEST.MF)\n" + Q(missing) +
                 ": File not found. (no such file or directory)");
    QVERIFY(test::PathExists(*dir_ / "demo.jad"));
    QCOMPARE(ReadText(*dir_ / "whole.jad"), ExpectedDescriptor(whole, kManifestCrLf));
    // demo.jar lacks what a device requires (its vendor, a MIDlet, the profile).
    QCOMPARE(form_->StatusBar1->currentMessage(),
             QStringLiteral("Создано jad: 2, не установятся: 1"));
    QVERIFY(AllCommandsEnabled(true));
    // The tally goes after five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(form_->StatusBar1->currentMessage(), QString(), kWaitMs);
  }

  void createSelectedWritesTheItemLastSelected() {
    // A real JAR made by a build tool, copied beside two others.
    const std::string real = *dir_ / "MyHelloMIDlet.jar";
    test::WriteFile(
        real, test::ReadFile(test::FixturePath("real-jars/netbeans-stored/MyHelloMIDlet.jar")));
    const std::string other = WriteJar(*dir_ / "other.jar", kManifest);
    AddItems({Q(other), Q(real), Q(other)});
    Click(0);
    answerer_->popupChoice = "Создать *.jad";
    Click(1, Qt::RightButton);  // the right click selects the row it is on
    QTRY_COMPARE_WITH_TIMEOUT(Items(), (QStringList{Q(other), Q(other)}), kWaitMs);
    const std::string jad = ReadText(*dir_ / "MyHelloMIDlet.jad");
    QVERIFY(jad.starts_with("MIDlet-Jar-Size: " + std::to_string(test::ReadFile(real).size()) +
                            "\r\nMIDlet-Jar-URL: MyHelloMIDlet.jar\r\nManifest-Version: 1.0\r\n"));
    QVERIFY(jad.find("MIDlet-Name: ") != std::string::npos);
    QVERIFY(!test::PathExists(*dir_ / "other.jad"));
    QVERIFY(answerer_->boxes.isEmpty());
    QCOMPARE(form_->ListBox1->ItemIndex(), -1);
  }

  void deleteSelectedAndClearList() {
    AddItems({"/a.jar", "/b.jar", "/c.jar"});
    answerer_->popupChoice = "Удалить";
    QSignalSpy deleteRan(form_->N9, &QAction::triggered);
    Click(3, Qt::RightButton);  // below the rows: nothing selected, nothing happens
    QTRY_COMPARE_WITH_TIMEOUT(deleteRan.size(), 1, kWaitMs);
    QCOMPARE(log_, QStringList{"menu"});
    QCOMPARE(Items(), (QStringList{"/a.jar", "/b.jar", "/c.jar"}));

    Click(0);
    QTest::keyClick(form_->ListBox1, Qt::Key_Down);  // the keyboard selects too
    QCOMPARE(form_->ListBox1->ItemIndex(), 1);
    form_->N9->trigger();
    QCOMPARE(Items(), (QStringList{"/a.jar", "/c.jar"}));
    QCOMPARE(form_->ListBox1->ItemIndex(), -1);  // the next item is not selected instead

    form_->N10->trigger();
    QCOMPARE(Items(), QStringList{});
  }

  void aRemovalLeavesSelectedOnlyWhatTheUserSelected() {
    // demo.jar is written, bad.jar (no manifest) fails, demo2.jar is not reached. Each closed
    // dialog gave the keyboard back to the list, which made a row current without selecting it.
    const std::string demo = WriteJar(*dir_ / "demo.jar", kManifest);
    const std::string bad = *dir_ / "bad.jar";
    test::WriteFile(bad, test::ZipBuilder().Add("app/Main.class", "cafe").Build());
    const std::string demo2 = WriteJar(*dir_ / "demo2.jar", kManifest);
    struct SelectionCase {
      int clicked;        // the row the user selected before the create, or -1
      int selectedAfter;  // the row selected after it
    };
    for (const SelectionCase& c :
         {SelectionCase{-1, -1}, SelectionCase{0, -1}, SelectionCase{1, 0}, SelectionCase{2, 1}}) {
      form_->ListBox1->Items().Clear();
      AnswerOpen({Q(demo), Q(bad), Q(demo2)});
      for (int i = 0; i < 3; ++i) Key(Qt::Key_O);
      if (c.clicked >= 0) Click(c.clicked);
      answerer_->boxes.clear();
      Key(Qt::Key_J);
      QCOMPARE(Items(), (QStringList{Q(bad), Q(demo2)}));
      QCOMPARE(answerer_->boxes.size(), 1);
      QCOMPARE(form_->ListBox1->ItemIndex(), c.selectedAfter);
      QCOMPARE(form_->ListBox1->selectionModel()->selectedIndexes().size(),
               c.selectedAfter < 0 ? 0 : 1);
    }
    // With nothing selected the context commands touch nothing.
    form_->ListBox1->Items().Clear();
    AnswerOpen({Q(demo), Q(bad), Q(demo2)});
    for (int i = 0; i < 3; ++i) Key(Qt::Key_O);
    Key(Qt::Key_J);
    answerer_->boxes.clear();
    form_->N9->trigger();
    form_->N8->trigger();
    QCOMPARE(Items(), (QStringList{Q(bad), Q(demo2)}));
    QCOMPARE(answerer_->boxes.size(), 1);
    QCOMPARE(answerer_->boxes.first().text, QString("List index out of bounds (-1)"));
  }

  void theDeleteKeyDeletesTheSelectedItem() {
    AddItems({"/a.jar", "/b.jar", "/c.jar"});
    form_->ListBox1->setFocus();
    QTest::keyClick(form_->ListBox1, Qt::Key_Delete);  // nothing selected
    Click(1);
    QTest::keyClick(form_->ListBox1, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(Items(), (QStringList{"/a.jar", "/b.jar", "/c.jar"}));
    QTest::keyClick(form_->ListBox1, Qt::Key_Delete);
    QCOMPARE(Items(), (QStringList{"/a.jar", "/c.jar"}));
    QCOMPARE(form_->ListBox1->ItemIndex(), -1);

    // Not while a create runs.
    const std::string jar = WriteJar(*dir_ / "a.jar", kManifest);
    form_->ListBox1->Items().Clear();
    AddItems({Q(jar), "/c.jar"});
    Click(1);
    form_->UnJar1->OnProgress = [&](velmaret::TZipCommon*, uint8_t, uint8_t) {
      QTest::keyClick(form_->ListBox1, Qt::Key_Delete);
    };
    Key(Qt::Key_J);
    QCOMPARE(Items(), QStringList{"/c.jar"});  // the create stopped there: no such file
  }

  void eachRowShowsItsFileNameAndHasTheFullPathAsToolTip() {
    const QString path = "/" + QString("folder/").repeated(40) + "game.jar";
    AddItems({path});
    velmaret::app::TListBox* list = form_->ListBox1;
    // The row is as wide as the list, and the text is shortened in its middle to fit.
    QCOMPARE(list->ItemRect(0).width(), list->viewport()->width());
    QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    const QPoint at = list->ItemRect(0).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), kWaitMs);
    QCOMPARE(QToolTip::text(), path);
    QToolTip::hideText();
  }

  void createAllOfManyItemsKeepsRepainting() {
    const std::string jar = WriteJar(*dir_ / "game.jar", kManifest);
    AddItems(QStringList(60, Q(jar)));
    int paints = 0;
    TEventCounter counter(form_->ListBox1->viewport(), QEvent::Paint, &paints);
    // Each descriptor takes two milliseconds at least, so the run lasts several frames.
    form_->UnJar1->OnProgress = [&](velmaret::TZipCommon*, uint8_t, uint8_t) {
      QThread::msleep(2);
    };
    Key(Qt::Key_J);
    QCOMPARE(Items(), QStringList{});
    QVERIFY(answerer_->boxes.isEmpty());
    QVERIFY2(paints >= 3, qPrintable(QString::number(paints)));
    QCOMPARE(ReadText(*dir_ / "game.jad"), ExpectedDescriptor(jar, kManifestCrLf));
  }

  void rightClickSelectsTheRowUnderThePointer() {
    AddItems({"/a.jar", "/b.jar", "/c.jar"});
    Click(0);
    answerer_->popupChoice = "Удалить";
    Click(2, Qt::RightButton);
    QTRY_COMPARE_WITH_TIMEOUT(Items(), (QStringList{"/a.jar", "/b.jar"}), kWaitMs);
    QVERIFY(answerer_->boxes.isEmpty());
    // Below the rows a right click leaves nothing selected, which the list shows.
    Click(1);
    answerer_->popupChoice = "";
    Click(2, Qt::RightButton);
    QCOMPARE(form_->ListBox1->ItemIndex(), -1);
  }

  void rightClickingTheBarsOpensNoMenu() {
    for (QWidget* bar : QList<QWidget*>{form_->MainMenu1, form_->ToolBar1, form_->ToolButton2}) {
      const QPoint at(bar->width() - 2, bar->height() / 2);
      QTest::mouseClick(bar, Qt::RightButton, Qt::NoModifier, at);
      QContextMenuEvent menu(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
      QApplication::sendEvent(bar, &menu);
      // A popup opens at once, without waiting for the event loop; Qt's own would offer one
      // unlabelled item that hides the toolbar.
      QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }
    QVERIFY(form_->ToolBar1->isVisible());
  }

  void hintsShowAsToolTipsAndInTheStatusPanel() {
    struct HintCase {
      QToolButton* button;
      const char* hint;
    };
    for (const HintCase& c :
         {HintCase{form_->ToolButton1, "Открыть"}, HintCase{form_->ToolButton2, "Создать jad файл"},
          HintCase{form_->ToolButton3, "Выход"}}) {
      QCOMPARE(c.button->toolTip(), QString(c.hint));
      QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
      QApplication::sendEvent(c.button, &enter);
      QCOMPARE(form_->PanelText(), QString(c.hint));
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(c.button, &leave);
      QCOMPARE(form_->PanelText(), QString());
    }
    // One panel of 50 pixels, centred; a longer hint is cut off at its end.
    auto* panel = form_->StatusBar1->findChild<QLabel*>("StatusPanel1");
    QVERIFY(panel);
    QCOMPARE(form_->StatusBar1->findChildren<QLabel*>().size(), 1);
    QCOMPARE(panel->width(), S(50));
    struct PanelCase {
      QString hint;
      Qt::Alignment alignment;
    };
    for (const PanelCase& c : {PanelCase{"Выход", Qt::AlignCenter},
                               PanelCase{"Создать jad файл", Qt::AlignLeft | Qt::AlignVCenter}}) {
      QStatusTipEvent tip(c.hint);
      QApplication::sendEvent(form_->ToolButton1, &tip);  // reaches the window as hints do
      QCOMPARE(panel->text(), c.hint);
      QCOMPARE(panel->alignment(), c.alignment);
      QCOMPARE(panel->width(), S(50));
    }
  }

  void readerMessagesShowAPlainBoxAndPumpTheLoop() {
    velmaret::ShowMessage("Bad block");
    QCOMPARE(answerer_->boxes.size(), 1);
    QCOMPARE(answerer_->boxes.first().title, QString("Velmaret"));
    QCOMPARE(answerer_->boxes.first().text, QString("Bad block"));
    QCOMPARE(answerer_->boxes.first().icon, QMessageBox::NoIcon);
    QCOMPARE(answerer_->boxes.first().buttons, 1);

    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    velmaret::ProcessMessages();
    QVERIFY(ran);
  }

  void exitClosesTheWindow() {
    Key(Qt::Key_Q);
    QVERIFY(!form_->isVisible());
    form_->show();
    QTest::mouseClick(form_->ToolButton3, Qt::LeftButton);
    QVERIFY(!form_->isVisible());
  }
};

int main(int argc, char* argv[]) {
  // The user's configuration folder, as Qt finds it, with settings of Qt's file dialog in it
  // that the program must neither read nor change.
  const test::TempDir config;
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  test::WriteFile(config / "QtProject.conf", kPlantedQtSettings);
  configFolder = &config;
  velmaret::app::TurnOffQtUserSettings();
  QApplication app(argc, argv);
  QApplication::setApplicationName(velmaret::app::kApplicationTitle);
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"

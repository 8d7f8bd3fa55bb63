#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/unzip/un_zip.h"
#include "descriptor/create_jad.h"
#include "list_box.h"
#include "open_dialog.h"
#include "platform/ui_hooks.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace velmaret::app {

class TForm2;

// The toolbar's images, all of one size.
class TImageList : public QObject {
  Q_OBJECT

 public:
  explicit TImageList(QObject* parent);
  QSize ImageSize() const { return QSize(16, 16); }
  int Count() const { return static_cast<int>(images_.size()); }
  QIcon Icon(int index) const { return images_.value(index); }

 private:
  QList<QIcon> images_;
};

// The main window: the list of JAR paths and the commands that fill it, empty it and write the
// descriptors.
class TForm1 : public QMainWindow, public TJadListHost {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The about window the about command shows (created hidden at start-up).
  void SetAboutWindow(TForm2* form2) { form2_ = form2; }
  // Replaces the file-open dialog; the window takes it over.
  void SetOpenDialog(TOpenDialog* dialog);
  // Adds the JARs that the paths stand for (command-line arguments), as the open command adds
  // its choice: a folder gives its .jar files, a .jad the JAR it names beside it, any other path
  // joins as it is. A folder that cannot be read, or a .jad without its JAR, is shown in the
  // error box once the others are in.
  void OpenPaths(const std::vector<std::string>& paths);
  // True while a create command runs.
  bool Busy() const { return busy_; }
  // The text of the status bar's panel.
  QString PanelText() const;

  // TJadListHost
  int Count() const override;
  std::string Item(int index) const override;
  void Delete(int index) override;
  void ShowEmptyListError(const std::string& text) override;
  void RunOpenCommand() override { ToolButton1Click(); }
  void DescriptorWritten(const std::string& descriptorPath, const TJadOutcome& outcome) override;

  QToolBar* ToolBar1;
  QToolButton* ToolButton1;
  QToolButton* ToolButton2;
  QToolButton* ToolButton3;
  TListBox* ListBox1;
  QStatusBar* StatusBar1;
  TImageList* ImageList1;
  QMenuBar* MainMenu1;
  QMenu* PopupMenu1;
  TOpenDialog* OpenDialog1;
  std::unique_ptr<TUnJar> UnJar1;

  // Main menu: "Файл" (N1) with N2 open, N3 create all, N11 create all past failures, N4
  // separator, N5 exit; "Справка" (N6) with N7 about. Context menu: N8 create selected, N9
  // delete selected, N10 clear list.
  QMenu* N1;
  QAction* N2;
  QAction* N3;
  QAction* N11;
  QAction* N4;
  QAction* N5;
  QMenu* N6;
  QAction* N7;
  QAction* N8;
  QAction* N9;
  QAction* N10;

 public slots:
  void ToolButton1Click();  // open
  void ToolButton2Click();  // create all
  void ToolButton3Click();  // exit
  void N7Click();           // about
  void N8Click();           // create selected
  void N9Click();           // delete selected
  void N10Click();          // clear list
  void N11Click();          // create all, past failures

 protected:
  bool event(QEvent* event) override;
  // JARs and folders dropped on the window join the list in the order given; other files are
  // left out. Nothing is taken while a create command runs.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // No popup of the main window's own (it would offer to hide the toolbar).
  QMenu* createPopupMenu() override { return nullptr; }
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateParts();
  void CreateMenus();
  QToolButton* AddToolButton(int image, const QString& hint, void (TForm1::*click)());
  void LayOut();
  // Adds the JARs that paths stand for at the end of the list, in their order (a .jad stands for
  // its JAR: JarsForDescriptors; then CollectJars); raises, naming them, when folders could not
  // be read or a .jad's JAR is missing, after adding the rest.
  void AddPaths(const std::vector<std::string>& paths, bool onlyJarNames);
  // What a command locks while it runs. The create commands let the event loop run in their
  // middle (the archive reader's progress step), so every command is disabled until they
  // return; the others run modal dialogs or none at all.
  enum class TCommandLock { None, AllCommands };
  // Runs a command; an error it raises is shown in the error box once the lock is released, and
  // the keyboard comes back to the window.
  void RunCommand(const std::function<void()>& command, TCommandLock lock = TCommandLock::None);
  void SetCommandsEnabled(bool enabled);
  // What a create command wrote: the descriptors, and how many of their suites an installer
  // would refuse (the check finds errors in them).
  struct TCreateTally {
    int attempted = 0;
    int written = 0;
    int refused = 0;
  };
  // CreateJad of the item at index, counted in tally.
  void CreateCounted(int index, TCreateTally& tally);
  // The tally in the status bar, for five seconds; nothing when no JAR was taken up (an empty
  // list shows nothing at all).
  void ShowTally(const TCreateTally& tally);
  class TTallyShown;
  // Lets pending window messages run, at most once a frame: painting costs far more than one
  // descriptor, so that a long create would otherwise spend its time repainting the list.
  void PumpMessages();
  void TakeBackFocus();
  // Shows, once a create command has ended, what its descriptors' checks found.
  void ShowJadNotices();

  QLabel* panel_ = nullptr;
  TForm2* form2_ = nullptr;
  std::unique_ptr<TUiHooksScope> hooks_;  // the reader's hooks, for the window's lifetime
  QElapsedTimer sincePump_;
  bool busy_ = false;
  std::string jadNotices_;  // what the create command running tells when it ends
  bool lastWillNotInstall_ = false;  // the check of the descriptor just written found errors
  bool centred_ = false;
};

}  // namespace velmaret::app

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <optional>

#include "about.h"
#include "app_shell.h"
#include "command_line.h"
#include "display_check.h"
#include "main_module.h"
#include "qt_settings.h"

int main(int argc, char* argv[]) {
  using namespace velmaret::app;
  // Help and version need no display: they are answered before Qt starts.
  const TCommandLine early = ParseCommandLine(argc, argv);
  if (early.help || early.version) {
    std::fputs(early.help ? kUsageText : VersionText().c_str(), stdout);
    return 0;
  }
  TurnOffQtUserSettings();
  std::optional<TDisplayStartGuard> startGuard(std::in_place);
  QApplication application(argc, argv);  // takes Qt's own options out of argv
  startGuard.reset();
  const TCommandLine line = ParseCommandLine(argc, argv);
  if (!line.unknownOption.empty()) {
    std::fprintf(stderr, "velmaret: unknown option '%s'\nTry 'velmaret --help'.\n",
                 line.unknownOption.c_str());
    return 2;
  }
  QApplication::setApplicationName(kApplicationTitle);
  InitResources();
  QApplication::setWindowIcon(QIcon(":/velmaret/icon.png"));
  InstallQtTranslation(application);
  QApplication::setFont(FormFont());

  TForm1 form1;
  TForm2 form2(&form1);  // hidden until the about command shows it
  form1.SetAboutWindow(&form2);
  form1.show();
  form1.OpenPaths(line.paths);
  return QApplication::exec();
}

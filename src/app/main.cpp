#include <QApplication>
#include <QIcon>

#include "about.h"
#include "app_shell.h"
#include "main_module.h"
#include "private_settings.h"

int main(int argc, char* argv[]) {
  using namespace velmaret::app;
  const TPrivateSettings settings;
  QApplication application(argc, argv);
  QApplication::setApplicationName(kApplicationTitle);
  InitResources();
  QApplication::setWindowIcon(QIcon(":/velmaret/icon.png"));
  InstallQtTranslation(application);
  QApplication::setFont(FormFont());

  TForm1 form1;
  TForm2 form2(&form1);  // hidden until the about command shows it
  form1.SetAboutWindow(&form2);
  form1.show();
  return QApplication::exec();
}

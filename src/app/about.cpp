/*
 * Builds a fixed-size modal dialog in its constructor: a picture, three text lines and four
 * one-pixel strips that form a black outline. Positions are written for 96 dpi and go through
 * Scaled, and each child widget is owned by the dialog. The window's place on the screen is
 * settled later, when the program shows it.
 */
#include "about.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QShowEvent>

#include "app_shell.h"

namespace velmaret::app {

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  // The icon and picture paths below resolve only once the resources are registered.
  InitResources();
  setObjectName("Form2");
  setWindowTitle(QStringLiteral("О программе"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowIcon(QIcon(":/velmaret/icon.png"));
  setModal(true);
  // Set before the labels exist, since AddLabel measures their text in the inherited font.
  setFont(FormFont());
  // At 120 dpi this gives 298 by 121 pixels (297.5 and 121.25 rounded).
  setFixedSize(Scaled(this, 238), Scaled(this, 97));

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(Scaled(this, 25), Scaled(this, 25), Scaled(this, 51), Scaled(this, 51));
  Image1->setScaledContents(true);
  Image1->setPixmap(QPixmap(":/velmaret/about.png"));

  Label1 = AddLabel("Label1", 90, 25, "Velmaret v1.0");
  Label2 = AddLabel("Label2", 90, 45, "Powered by VT");
  Label3 = AddLabel("Label3", 90, 65, "E-mail: vt@example.org");

  Panel1 = AddPanel("Panel1", 5, 8, 226, 1);
  Panel2 = AddPanel("Panel2", 5, 88, 226, 1);
  Panel3 = AddPanel("Panel3", 230, 7, 1, 82);
  Panel4 = AddPanel("Panel4", 6, 7, 1, 82);
}

QLabel* TForm2::AddLabel(const char* name, int left, int top, const QString& text) {
  auto* label = new QLabel(text, this);
  label->setObjectName(name);
  label->move(Scaled(this, left), Scaled(this, top));
  label->adjustSize();  // labels take the size of their text
  return label;
}

QFrame* TForm2::AddPanel(const char* name, int left, int top, int width, int height) {
  auto* panel = new QFrame(this);
  panel->setObjectName(name);
  panel->setFrameShape(QFrame::NoFrame);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::black);
  panel->setPalette(palette);
  // Without auto-fill a child widget would not paint its black Window colour.
  panel->setAutoFillBackground(true);
  // A line stays one pixel thick on every scale.
  panel->setGeometry(Scaled(this, left), Scaled(this, top), width == 1 ? 1 : Scaled(this, width),
                     height == 1 ? 1 : Scaled(this, height));
  return panel;
}

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as a restore after minimising; those
  // leave the window where it was.
  if (!event->spontaneous()) CentreOnScreen(*this);
}

}  // namespace velmaret::app

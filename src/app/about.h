#pragma once

#include <QDialog>

class QFrame;
class QLabel;

namespace velmaret::app {

// The about window: the program's picture, name, credit and contact lines inside a thin black
// frame. It has no commands; the title bar's close button or Escape closes it.
class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

  QLabel* Image1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QFrame* Panel1;
  QFrame* Panel2;
  QFrame* Panel3;
  QFrame* Panel4;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* AddLabel(const char* name, int left, int top, const QString& text);
  QFrame* AddPanel(const char* name, int left, int top, int width, int height);
};

}  // namespace velmaret::app

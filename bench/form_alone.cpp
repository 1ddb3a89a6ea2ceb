#include "bench/form_alone.h"

#include "ui_form_alone.h"

#include <QFont>

std::unique_ptr<QWidget> MakeFormAlone() {
  auto window = std::make_unique<QWidget>();
  // As the main window does: the font first, so that every child is made in it.
  QFont windowFont(QStringLiteral("MS Sans Serif"));
  windowFont.setPixelSize(11);
  window->setFont(windowFont);
  Ui::FormAlone form;
  form.setupUi(window.get());
  return window;
}

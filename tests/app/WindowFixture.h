// A fresh main window per test, reached by component names as a user of the
// layout would; and the window's state left clean for the next test.
#pragma once

#include "app/Unit1.h"
#include "platform/ui/DateTimeText.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>();
    Form1 = form.get();
  }
  void TearDown() override {
    Form1 = nullptr;
    form.reset();
    ConsCadDoc.reset();
    RetConsCadDoc.reset();
    DialogSeam::reset();
    SetClockForTesting({});
  }

  // The component of that name and class; a missing one fails the test.
  template <class T>
  T& get(const QString& name) const {
    T* found = form->findChild<T*>(name);
    if (!found) throw std::runtime_error("no component " + name.toStdString() + " of the expected class");
    return *found;
  }

  // Shows the window at its designed size and lays out every tab.
  void layOut() {
    form->show();
    auto& pages = get<QTabWidget>(QStringLiteral("PageControl25"));
    const int current = pages.currentIndex();
    for (int i = 0; i < pages.count(); ++i) {
      pages.setCurrentIndex(i);
      QApplication::processEvents();
    }
    pages.setCurrentIndex(current);
  }

  std::unique_ptr<TForm1> form;
};

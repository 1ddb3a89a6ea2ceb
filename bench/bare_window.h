// The bare window that the start-up of the main window is measured beside: a
// plain Qt window filled by one tab widget with one page.
#pragma once

#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

inline std::unique_ptr<QWidget> MakeBareWindow() {
  auto window = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tabs = new QTabWidget(window.get());
  tabs->addTab(new QWidget(tabs), QStringLiteral("Página"));
  layout->addWidget(tabs);
  return window;
}

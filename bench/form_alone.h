// The main window's form alone: the layout of app/Unit1.ui, built by uic
// from a copy in which each widget of ours is the plain Qt widget it extends
// (a name=value editor a QTableWidget, the browser view a QTextBrowser), in
// the window font; no pictures, no handlers, no documents. The start-up of
// the program is measured against it: what the program adds to its own
// layout.
#pragma once

#include <QWidget>

#include <memory>

std::unique_ptr<QWidget> MakeFormAlone();

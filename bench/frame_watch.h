// Tells when the first frame of a top-level widget is finished: the window is
// exposed, every widget of it that is visible with a non-empty visible region
// has received its paint event, and the backing store has been flushed.
//
// Why that point: widgets paint into the backing store and the store is
// flushed to the window in one pass (the repaint manager's sync, run for the
// expose event or for an update request) before control returns to the event
// loop. An event posted at low priority from a paint event is therefore
// delivered only after that pass has flushed, and after any update request
// posted before it. When it arrives and every visible widget has been
// painted, the frame on the screen is the finished first frame. (QWidget::grab
// would paint the widgets once more into a pixmap of its own; the first paint
// event of the window alone comes before its children are painted.)
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>

class FrameWatch : public QObject {
 public:
  // Watches window from now on; calls finished once, from the event loop.
  FrameWatch(QWidget& window, std::function<void()> finished) : window_(window), finished_(std::move(finished)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~FrameWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  FrameWatch(const FrameWatch&) = delete;
  FrameWatch& operator=(const FrameWatch&) = delete;

  bool done() const { return done_; }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_ && receiver->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(receiver);
      if (widget->window() == &window_) {
        painted_.insert(widget);
        if (!probePosted_) {
          probePosted_ = true;
          QCoreApplication::postEvent(this, new QEvent(kProbe), Qt::LowEventPriority);
        }
      }
    }
    return false;
  }

  bool event(QEvent* event) override {
    if (event->type() != kProbe) return QObject::event(event);
    probePosted_ = false;
    if (!done_ && finishedFrame()) {
      done_ = true;
      finished_();
    }
    return true;
  }

 private:
  static constexpr QEvent::Type kProbe = QEvent::User;

  bool finishedFrame() const {
    const QWindow* handle = window_.windowHandle();
    if (!handle || !handle->isExposed() || !painted_.contains(&window_)) return false;
    const QList<QWidget*> widgets = window_.findChildren<QWidget*>();
    return std::all_of(widgets.begin(), widgets.end(), [this](const QWidget* w) {
      return painted_.contains(w) || !w->isVisible() || w->visibleRegion().isEmpty();
    });
  }

  QWidget& window_;
  std::function<void()> finished_;
  QSet<const QWidget*> painted_;
  bool probePosted_ = false;
  bool done_ = false;
};

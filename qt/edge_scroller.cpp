/*
 * Watches drags over a list's viewport. Each enter or move records the pointer and starts a timer
 * while it lies in a thin band at the top or bottom edge, and stops it elsewhere. A leave or drop
 * also stops it. Each tick checks the last position again and scrolls one row toward that edge.
 */
#include "edge_scroller.h"

#include <QDragMoveEvent>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace ravelbox::qt {

namespace {

// How often a drag at the edge scrolls the list by a row.
constexpr int kInterval = 250;

}  // namespace

EdgeScroller::EdgeScroller(QAbstractItemView* view) : QObject(view), view_(view), timer_(new QTimer(this)) {
    // The view's own scrolling is switched off so that it does not scroll alongside this one.
    view->setAutoScroll(false);
    timer_->setObjectName(QStringLiteral("edgeScrollTimer"));
    timer_->setInterval(kInterval);
    connect(timer_, &QTimer::timeout, this, &EdgeScroller::step);
    view->viewport()->installEventFilter(this);
}

bool EdgeScroller::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            point_ = static_cast<QDropEvent*>(event)->position().toPoint();
            // A running timer is left alone, so repeated moves keep the pace steady.
            if (edgeAt(point_) == 0)
                timer_->stop();
            else if (!timer_->isActive())
                timer_->start();
            break;
        case QEvent::DragLeave:
        case QEvent::Drop:
            timer_->stop();
            break;
        default:
            break;
    }
    // Events pass on, so the view still handles the drag and drop itself.
    return QObject::eventFilter(watched, event);
}

int EdgeScroller::edgeAt(QPoint point) const {
    // A quarter of a row high: only a pointer right at the edge scrolls.
    const QModelIndex top = view_->indexAt(QPoint(0, 0));
    const int row = top.isValid() ? view_->visualRect(top).height() : view_->fontMetrics().height();
    // With 20-pixel rows the band is 5 pixels: in a 200-pixel viewport, y below 5 scrolls up and y
    // from 195 scrolls down.
    const int band = std::max(2, row / 4);
    if (point.y() < band) return -1;
    if (point.y() >= view_->viewport()->height() - band) return 1;
    return 0;
}

void EdgeScroller::step() {
    const int edge = edgeAt(point_);
    if (edge == 0) {
        timer_->stop();
        return;
    }
    view_->verticalScrollBar()->triggerAction(edge < 0 ? QAbstractSlider::SliderSingleStepSub
                                                       : QAbstractSlider::SliderSingleStepAdd);
}

}  // namespace ravelbox::qt

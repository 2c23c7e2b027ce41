#pragma once
// Scrolls a list while something is dragged over it and the pointer is right
// at its top or bottom edge: a row at a time, a few rows a second, so that a
// drop lands where it was aimed. (The view's own scrolling starts a wide
// margin away from the edge and speeds up to a page a step.)

#include <QAbstractItemView>
#include <QObject>
#include <QPoint>
#include <QTimer>

namespace ravelbox::qt {

class EdgeScroller : public QObject {
public:
    // Watches view's drags from now on; owned by the view.
    explicit EdgeScroller(QAbstractItemView* view);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // -1 at the top edge, 1 at the bottom one, else 0.
    int edgeAt(QPoint point) const;
    void step();

    QAbstractItemView* view_;
    QTimer* timer_;  // named "edgeScrollTimer": its ticks scroll
    QPoint point_;   // where the drag last was, in the viewport
};

}  // namespace ravelbox::qt

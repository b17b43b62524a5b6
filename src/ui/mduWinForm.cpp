/*
 * Centres windows on the screen in twips. CenteredPosition halves the space left around an outer
 * size, and CenterForm measures the window's frame in pixels, converts it to twips and moves the
 * window to that corner. CenterAgainWhenFramed attaches a FrameCentring filter, which centres the
 * window again whenever a show or move event finds its outer size changed.
 */
#include "ui/mduWinForm.h"

#include <QEvent>
#include <QWidget>

#include "ui/Twips.h"

namespace bankdir {

namespace {

// Watches a window's show and move events for a change of its outer size.
class FrameCentring : public QObject {
  public:
    FrameCentring(QWidget& window, const ScreenMetrics& screen)
        : QObject(&window),
          window_(window),
          screen_(screen),
          centredSize_(window.frameGeometry().size()) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool placed = event->type() == QEvent::Show || event->type() == QEvent::Move;
        // The new size is recorded before CenterForm runs, so the Move event caused by
        // CenterForm's own move finds the size unchanged and does not centre again.
        if (watched == &window_ && placed && window_.frameGeometry().size() != centredSize_) {
            centredSize_ = window_.frameGeometry().size();
            CenterForm(window_, screen_);
        }
        // The event is never consumed and always reaches the window.
        return false;
    }

  private:
    QWidget& window_;
    ScreenMetrics screen_;
    QSize centredSize_;
};

}  // namespace

QPointF CenteredPosition(const ScreenMetrics& screen, const QSizeF& outerSize) {
    // Example: a 15360 by 11520 twip screen and a 6900 by 5100 twip outer size give a corner of
    // 4230, 3210.
    return {(screen.widthTwips - outerSize.width()) / 2,
            (screen.heightTwips - outerSize.height()) / 2};
}

void CenterForm(QWidget& window, const ScreenMetrics& screen) {
    const QSizeF outerSize = QSizeF(window.frameGeometry().size()) * kTwipsPerPixel;
    const QPointF corner = CenteredPosition(screen, outerSize);
    // Rounded to whole pixels: 4230 twips become x 282.
    window.move(PixelsFromTwips(QRectF(corner, QSizeF())).topLeft());
}

void CenterAgainWhenFramed(QWidget& window, const ScreenMetrics& screen) {
    // Parented to the window, so it is deleted with it.
    new FrameCentring(window, screen);  // owned by window
}

}  // namespace bankdir

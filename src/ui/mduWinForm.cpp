#include "ui/mduWinForm.h"

#include <QWidget>

#include "ui/Twips.h"

namespace bankdir {

QPointF CenteredPosition(const ScreenMetrics& screen, const QSizeF& outerSize) {
    return {(screen.widthTwips - outerSize.width()) / 2,
            (screen.heightTwips - outerSize.height()) / 2};
}

void CenterForm(QWidget& window, const ScreenMetrics& screen) {
    const QSizeF outerSize = QSizeF(window.frameGeometry().size()) * kTwipsPerPixel;
    const QPointF corner = CenteredPosition(screen, outerSize);
    window.move(PixelsFromTwips(QRectF(corner, QSizeF())).topLeft());
}

}  // namespace bankdir

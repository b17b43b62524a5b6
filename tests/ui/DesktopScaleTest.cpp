#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "ChildProcess.h"
#include "WindowFixture.h"
#include "ui/LineControl.h"

namespace uitest {
namespace {

// Whether some device-pixel row of the line's own pixel row shows the line's colour all along
// the right half of the line (labels may cover its left end).
bool lineIsDrawn(const QImage& picture, const QWidget& window, const bankdir::LineControl& line) {
    const QLine pixels = line.linePixels();
    const QWidget& container = *line.parentWidget();
    const QPoint left = container.mapTo(&window, QPoint(pixels.center().x(), pixels.y1()));
    const QPoint right = container.mapTo(&window, pixels.p2() - QPoint(1, 0));
    const double ratio = picture.devicePixelRatio();
    const int firstColumn = static_cast<int>(std::ceil(left.x() * ratio));
    const int lastColumn =
        std::min(static_cast<int>(std::floor(right.x() * ratio)), picture.width() - 1);
    const int firstRow = static_cast<int>(std::floor(left.y() * ratio));
    const int endRow = static_cast<int>(std::ceil((left.y() + 1) * ratio));
    for (int row = firstRow; row < endRow; ++row) {
        bool whole = true;
        for (int column = firstColumn; column <= lastColumn && whole; ++column) {
            whole = QColor(picture.pixel(column, row)).rgb() == line.color().rgb();
        }
        if (whole) return true;
    }
    return false;
}

// Desktops scaled to 125 % and more: each line must still show in the window.
TEST_F(WindowTest, LinesStayVisibleAtEveryDesktopScale) {
    if (!InChildProcess()) {
        for (const char* scale : {"1", "1.25", "1.5", "1.75", "2"}) {
            SCOPED_TRACE(scale);
            QProcessEnvironment desktop = QProcessEnvironment::systemEnvironment();
            desktop.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
            RunThisTestInChildProcess(desktop);
        }
        return;
    }
    bankdir::frmAdjustDB& window = load();
    window.show();
    QApplication::processEvents();
    ASSERT_EQ(window.devicePixelRatioF(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    const QImage picture = window.grab().toImage();
    for (const char* name : {"Line2", "Line3", "Line4(1)", "Line4(0)"}) {
        EXPECT_TRUE(lineIsDrawn(picture, window, control<bankdir::LineControl>(name)))
            << name << " at scale " << window.devicePixelRatioF();
    }
}

}  // namespace
}  // namespace uitest

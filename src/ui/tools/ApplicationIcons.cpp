// abanking-icons <folder>
//
// Writes the program's icon into an icon theme tree under folder, as desktop menus look for
// it: hicolor/<N>x<N>/apps/abanking-update.png for each size and
// hicolor/scalable/apps/abanking-update.svg. The build runs it; needs no display.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QTextStream>
#include <cstdio>

#include "startup/PrivateFolder.h"
#include "ui/Artwork.h"

namespace {

const QString kIconName = QStringLiteral("abanking-update");
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int kDrawingSize = 256;

// The folder for one kind of icon, made when missing; empty when it cannot be made.
QString appsFolder(const QString& root, const QString& kind) {
    const QString folder = QDir(root).filePath(QStringLiteral("hicolor/%1/apps").arg(kind));
    return QDir().mkpath(folder) ? folder : QString();
}

bool writePicture(const QString& root, int size) {
    const QString folder = appsFolder(root, QStringLiteral("%1x%1").arg(size));
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    bankdir::DrawApplicationIcon(painter, size);
    painter.end();
    return !folder.isEmpty() && image.save(QDir(folder).filePath(kIconName + ".png"), "PNG");
}

bool writeDrawing(const QString& root) {
    const QString folder = appsFolder(root, QStringLiteral("scalable"));
    if (folder.isEmpty()) return false;
    QSvgGenerator drawing;
    drawing.setFileName(QDir(folder).filePath(kIconName + ".svg"));
    drawing.setSize(QSize(kDrawingSize, kDrawingSize));
    drawing.setViewBox(QRect(0, 0, kDrawingSize, kDrawingSize));
    drawing.setTitle(kIconName);
    QPainter painter;
    if (!painter.begin(&drawing)) return false;
    bankdir::DrawApplicationIcon(painter, kDrawingSize);
    return painter.end();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A package build (as root, from a script) has no runtime folder, and Qt would warn.
    bankdir::ProvideRuntimeFolder(QStringLiteral("abanking-icons"));
    const QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "Usage: abanking-icons <folder>\n";
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    bool written = writeDrawing(root);
    for (const int size : kSizes) written = writePicture(root, size) && written;
    if (!written) {
        QTextStream(stderr) << "abanking-icons: cannot write the icons into " << root << '\n';
        return 1;
    }
    return 0;
}

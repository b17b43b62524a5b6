/*
 * Reports the whole primary screen in twips at the fixed 15 twips per pixel; for example, 1024
 * pixels become 15360 twips.
 */
#include "ui/ScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace bankdir {

ScreenMetrics ScreenMetrics::primary() {
    const QSize pixels = QGuiApplication::primaryScreen()->geometry().size();
    return {pixels.width() * kTwipsPerPixel, pixels.height() * kTwipsPerPixel,
            static_cast<float>(kTwipsPerPixel)};
}

}  // namespace bankdir

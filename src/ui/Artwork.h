#pragma once

#include <QIcon>
#include <QPixmap>

namespace bankdir {

// The window's own artwork, drawn at run time: a bank building over a refresh arrow.
QIcon WindowIcon();       // 32 x 32 pixels in 16 colours
QPixmap BannerPicture();  // 112 x 75 pixels, shown at the right of the banner

}  // namespace bankdir

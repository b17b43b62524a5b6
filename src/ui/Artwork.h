#pragma once

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace bankdir {

// The window's own artwork, drawn at run time: a bank building over a refresh arrow.
QIcon WindowIcon();       // 32 x 32 pixels in 16 colours
QPixmap BannerPicture();  // 112 x 75 pixels, shown at the right of the banner

// The program's icon for desktop menus, drawn into the square from (0, 0) to (size, size):
// the banner's building and arrow on a rounded tile. Any painter: pictures of each size and a
// scalable drawing come from it.
void DrawApplicationIcon(QPainter& painter, double size);

}  // namespace bankdir

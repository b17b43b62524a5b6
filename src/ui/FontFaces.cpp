/*
 * Registers font substitutions and applies the window face. Arial and MS Sans Serif fall back to
 * Liberation Sans, then AR PL UMing TW; 細明體 falls back to the two AR PL UMing faces.
 * UseWindowFontFace installs them itself before setting the family.
 */
#include "ui/FontFaces.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

namespace bankdir {

void InstallFontSubstitutes() {
    const QString ming = QStringLiteral("AR PL UMing TW");
    const QString latin = QStringLiteral("Liberation Sans");
    QFont::insertSubstitutions(WindowFontFace(), {latin, ming});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {latin, ming});
    QFont::insertSubstitutions(QString::fromUtf8("細明體"),
                               {ming, QStringLiteral("AR PL UMing HK")});
}

QString WindowFontFace() {
    return QStringLiteral("Arial");
}

void UseWindowFontFace(QWidget& widget) {
    InstallFontSubstitutes();
    QFont font = widget.font();
    font.setFamilies({WindowFontFace()});
    widget.setFont(font);
}

}  // namespace bankdir

#include "ui/FontFaces.h"

#include <QFont>
#include <QStringList>

namespace bankdir {

void InstallFontSubstitutes() {
    const QString ming = QStringLiteral("AR PL UMing TW");
    const QString latin = QStringLiteral("Liberation Sans");
    QFont::insertSubstitutions(QStringLiteral("Arial"), {latin, ming});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {latin, ming});
    QFont::insertSubstitutions(QString::fromUtf8("細明體"),
                               {ming, QStringLiteral("AR PL UMing HK")});
}

}  // namespace bankdir

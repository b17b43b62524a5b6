#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace bankdir {

void InstallQtTranslations(QCoreApplication& application) {
    auto translator = std::make_unique<QTranslator>(&application);
    // "qtbase_zh_TW.qm" and the like; the locale's fallbacks (zh_TW.UTF-8 -> zh_TW) are tried too.
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.release());  // owned by application
    }
}

}  // namespace bankdir

#pragma once

class QCoreApplication;

namespace bankdir {

// Installs Qt's own translations for the desktop's language into application, so that the
// texts Qt supplies (the Yes and No of a message box) read in that language. Without translation
// files for it, Qt's English texts stay.
void InstallQtTranslations(QCoreApplication& application);

}  // namespace bankdir

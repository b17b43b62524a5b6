#pragma once

#include <QByteArray>
#include <QString>

#include "db/MdbApi.h"

namespace db {

// Access 97 (Jet 3) files hold text in the Windows code page of the machine that wrote them,
// and say nothing of which one. This program's users write Traditional Chinese.
constexpr int kDefaultJet3CodePage = 950;  // Big5

// The name iconv knows a Windows code page by, e.g. "CP950".
QByteArray codePageName(int codePage);

// setting, a Windows code page number, checked: this system must convert it to UTF-8. Empty
// text gives kDefaultJet3CodePage. Throws db::Error naming the setting otherwise.
int jet3CodePage(const QString& setting);

// Whether converter is one that iconv_open opened (it answers (iconv_t)-1 on failure).
bool isOpenConverter(iconv_t converter);

}  // namespace db

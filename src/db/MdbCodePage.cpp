/*
 * Checks the Access 97 code page setting by asking iconv for a converter from that code page to
 * UTF-8 and closing it at once, so only whether it opens matters. codePageName builds the name
 * iconv is given, and isOpenConverter reads iconv_open's failure value.
 */
#include "db/MdbCodePage.h"

#include "db/Error.h"

namespace db {

namespace {

constexpr int kLargestCodePage = 65535;

}  // namespace

QByteArray codePageName(int codePage) {
    return "CP" + QByteArray::number(codePage);
}

bool isOpenConverter(iconv_t converter) {
    return converter != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
}

int jet3CodePage(const QString& setting) {
    if (setting.isEmpty()) return kDefaultJet3CodePage;
    bool isNumber = false;
    const int codePage = setting.toInt(&isNumber);
    bool converts = false;
    // A setting of "950" is tried as "CP950"; "0", "70000" or "abc" are refused before iconv is
    // asked.
    if (isNumber && codePage > 0 && codePage <= kLargestCodePage) {
        const iconv_t converter = iconv_open("UTF-8", codePageName(codePage).constData());
        converts = isOpenConverter(converter);
        if (converts) iconv_close(converter);
    }
    if (!converts)
        throw Error(Error::kBadArgument,
                    QStringLiteral("The code page \"%1\" chosen for the text of Access 97 files is "
                                   "not one this system can read; give a Windows code page "
                                   "number such as 950.")
                        .arg(setting));
    return codePage;
}

}  // namespace db

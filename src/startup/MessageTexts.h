#pragma once

#include <QString>

namespace bankdir {

// Language blocks of the program's text catalogue. Both hold the same Traditional Chinese texts,
// so the program reads the same whichever block the user's interface language selects.
enum TextLanguage { kLanguageTaiwan = 1028, kLanguageChina = 2052 };

// The text with this id from the block of the user's interface language (any language other
// than Chinese (PRC) reads the Taiwan block). An id the catalogue does not hold throws db::Error.
QString LoadResString(int id);

// The same from a given language block; an unknown language reads the Taiwan block.
QString LoadResString(int id, int languageId);

}  // namespace bankdir

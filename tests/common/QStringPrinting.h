#pragma once

#include <QString>
#include <ostream>

// Lets GoogleTest show texts, not their bytes, when an expectation fails.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

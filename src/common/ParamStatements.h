#pragma once

#include <QString>

namespace bankdir {

// The statements of the parameter store. The table name is checked before it goes into a
// statement; a kind always goes to the server as the bound parameter "?".

// text with every "'" doubled, for a value written inside '...'.
QString QuoteText(const QString& text);

// "Select * From <table> Order By Sy_no", or with byKind "... Where Sy_Kind=? Order By Sy_no".
// Throws db::Error 3001 when tableName is not a regular identifier.
QString ParamSelectStatement(const QString& tableName, bool byKind);

// "Update <table> set sy_values='<value quoted>'  where sy_no=<numberText>" (two blanks before
// "where"), with byKind followed by " and SY_KIND=?". numberText must be a number this program
// formatted. Throws db::Error 3001 when tableName is not a regular identifier.
QString ParamUpdateStatement(const QString& tableName, const QString& value,
                             const QString& numberText, bool byKind = false);

}  // namespace bankdir

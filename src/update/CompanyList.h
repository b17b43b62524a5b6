#pragma once

#include <QString>
#include <vector>

#include "db/Recordset.h"

namespace bankdir {

// The key database, whose table PCOMPANY lists the companies.
inline const QString kKeyDatabase = QStringLiteral("QWKEYDBKO50");

// One row of PCOMPANY as read, before its kind and key name a database (CompanyDatabase.h).
struct CompanyRow {
    QString kind;
    QString key;
};

// Opens companies on the company list of KeyConnection: "Select CP_KEYID,CP_KIND FROM PCOMPANY".
void OpenCompanyList(db::Recordset& companies);

// The first count rows of the open company list.
std::vector<CompanyRow> ReadCompanies(db::Recordset& companies, long count);

// For each company of the list, whether an earlier row names the same database (its name from
// CompanyDatabaseName, compared in any letter case, as SQL Server compares database names).
// Such a listing is not replaced again: its database's backup is the one taken before the
// first replacement.
std::vector<bool> ListedAgain(const std::vector<CompanyRow>& companies);

}  // namespace bankdir

/*
 * Opens PCOMPANY on the key connection, reads its kind and key columns into rows, and flags each
 * row whose database an earlier row already names. OpenCompanyList must come before ReadCompanies,
 * which rewinds to the first record; ListedAgain works only on the rows already read.
 */
#include "update/CompanyList.h"

#include <QSet>

#include "startup/Globals.h"
#include "update/CompanyDatabase.h"

namespace bankdir {

void OpenCompanyList(db::Recordset& companies) {
    companies.Open(QStringLiteral("Select CP_KEYID,CP_KIND FROM PCOMPANY"), KeyConnection,
                   db::adOpenDynamic, db::adLockOptimistic, -1);
}

std::vector<CompanyRow> ReadCompanies(db::Recordset& companies, long count) {
    std::vector<CompanyRow> rows;
    companies.MoveFirst();
    // count must not exceed the records in the set, because no end-of-set check is made.
    for (long row = 1; row <= count; ++row) {
        rows.push_back({companies.Field(QStringLiteral("CP_KIND")).toText(),
                        companies.Field(QStringLiteral("CP_KEYID")).toText()});
        companies.MoveNext();
    }
    return rows;
}

std::vector<bool> ListedAgain(const std::vector<CompanyRow>& companies) {
    std::vector<bool> again;
    again.reserve(companies.size());
    QSet<QString> seen;
    for (const CompanyRow& company : companies) {
        const auto database = CompanyDatabaseName(company.kind, company.key);
        const QString folded = database ? database->toCaseFolded() : QString();
        // A row that names no database is never flagged; "qwko50A" after "QWKO50a" is flagged,
        // since both fold to one name.
        again.push_back(database && seen.contains(folded));
        if (database) seen.insert(folded);
    }
    return again;
}

}  // namespace bankdir

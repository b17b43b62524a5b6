#include "update/CompanyList.h"

#include "startup/Globals.h"

namespace bankdir {

void OpenCompanyList(db::Recordset& companies) {
    companies.Open(QStringLiteral("Select CP_KEYID,CP_KIND FROM PCOMPANY"), KeyConnection,
                   db::adOpenDynamic, db::adLockOptimistic, -1);
}

std::vector<CompanyRow> ReadCompanies(db::Recordset& companies, long count) {
    std::vector<CompanyRow> rows;
    companies.MoveFirst();
    for (long row = 1; row <= count; ++row) {
        rows.push_back({companies.Field(QStringLiteral("CP_KIND")).toText(),
                        companies.Field(QStringLiteral("CP_KEYID")).toText()});
        companies.MoveNext();
    }
    return rows;
}

}  // namespace bankdir

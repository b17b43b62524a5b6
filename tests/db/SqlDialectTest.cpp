/*
 * Checks that db::DialectOf picks the dialect from the driver's server name, falling back to
 * SqlServer for an empty name. Also checks that db::QuoteIdentifier wraps any name in brackets or
 * double quotes to suit the dialect.
 */
#include <gtest/gtest.h>

#include "db/SqlDialect.h"

namespace {

using db::SqlDialect;

TEST(SqlDialect, TheDriversNameForTheServerChoosesTheDialect) {
    EXPECT_EQ(db::DialectOf("Microsoft SQL Server"), SqlDialect::SqlServer);
    EXPECT_EQ(db::DialectOf("PostgreSQL"), SqlDialect::PostgreSql);
    EXPECT_EQ(db::DialectOf(""), SqlDialect::SqlServer);
}

// Any column name, reserved words, blanks, letter case and the quote character itself
// included, stands as one identifier.
TEST(SqlDialect, QuotesAnyNameAsOneIdentifier) {
    const struct {
        const char* name;
        const char* sqlServer;
        const char* postgreSql;
    } cases[] = {
        {"BA_NO", "[BA_NO]", "\"BA_NO\""},
        {"order", "[order]", "\"order\""},
        {"Mixed Case", "[Mixed Case]", "\"Mixed Case\""},
        {"a]b", "[a]]b]", "\"a]b\""},
        {"say \"hi\"", "[say \"hi\"]", "\"say \"\"hi\"\"\""},
        {"臺灣", "[臺灣]", "\"臺灣\""},
    };
    // Each dialect doubles only its own closing character and lets the other one pass. So a]b
    // becomes [a]]b] for SQL Server but stays "a]b" for PostgreSQL.
    for (const auto& c : cases) {
        EXPECT_EQ(db::QuoteIdentifier(SqlDialect::SqlServer, c.name), c.sqlServer) << c.name;
        EXPECT_EQ(db::QuoteIdentifier(SqlDialect::PostgreSql, c.name), c.postgreSql) << c.name;
    }
}

}  // namespace

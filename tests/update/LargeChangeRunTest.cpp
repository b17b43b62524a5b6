// A source that would rewrite a company's directory wholesale leaves the company as it was,
// unless a person or the command line lets it through.
#include <QDirIterator>
#include <QFile>
#include <iostream>
#include <random>

#include "UpdateFixture.h"
#include "db/Error.h"
#include "support/AccessTableDefinition.h"
#include "support/TestServer.h"
#include "update/DirectoryChanges.h"
#include "update/LargeChange.h"
#include "update/SourceDirectory.h"

namespace updatetest {
namespace {

using bankdir::CompanyResult;
using Descriptor = testsupport::AccessTableDefinition;

constexpr int kName = 1;
constexpr int kCity = 3;

QByteArray Fixture(const QString& name) {
    return ReadFile(testsupport::testDataPath(name));
}

// ABANKING.mdb with the places of two columns swapped in its table definition, as a damaged copy
// can have them: every bank's name is its city and its city its name.
QByteArray SwappedNameAndCity() {
    Descriptor definition(Fixture("ABANKING.mdb"), "AT_DCR");
    for (const Descriptor::Field field : {Descriptor::VariablePlace, Descriptor::RowPlace}) {
        const int name = definition.field(kName, field);
        definition.setField(kName, field, definition.field(kCity, field));
        definition.setField(kCity, field, name);
    }
    return definition.bytes();
}

// The fixture's rows as last month's run left them in a company.
testsupport::CsvTable LastMonth() {
    return NullsAsEmptyText(ExpectedRows("ABANKING.csv"));
}

// Answers the run's warning Yes, and a box about a large change with answer.
class LargeChangeAnswer : public programtest::RecordingMessageBox {
  public:
    explicit LargeChangeAnswer(int answer) : answer_(answer) {}
    int show(const QString& text, int flags, const QString& title) override {
        const int given = RecordingMessageBox::show(text, flags, title);
        return text.contains("banks would change") ? answer_ : given;
    }

  private:
    int answer_;
};

// Files named file anywhere under folder.
QStringList FilesNamed(const QString& folder, const QString& file) {
    QStringList found;
    QDirIterator entries(folder, {file}, QDir::Files, QDirIterator::Subdirectories);
    while (entries.hasNext()) found << entries.next();
    return found;
}

class LargeChangeTest : public UpdateTest {
  protected:
    void useSource(const QByteArray& bytes) {
        WriteFile(programFolder_.filePath("ABANKING.mdb"), bytes);
    }
};

TEST_F(LargeChangeTest, ASwappedColumnSourceReplacesOnlyWhenAllowedOrConfirmed) {
    const struct {
        const char* name;
        bool unattended;
        bool dryRun;
        bool allow;
        int answer;  // of the window's box; 0 without a person
        bool replaced;
    } cases[] = {
        {"unattended", true, false, false, 0, false},
        {"preview", true, true, false, 0, false},
        {"unattended, allowed", true, false, true, 0, true},
        {"preview, allowed", true, true, true, 0, true},
        {"window, No", false, false, false, bankdir::vbNo, false},
        {"window, Yes", false, false, false, bankdir::vbYes, true},
    };
    useSource(SwappedNameAndCity());
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QStringLiteral("LC%1").arg(++number);
        const QString database = QStringLiteral("QWKO50") + key;
        makeCompany(database, LastMonth());
        const testsupport::CsvTable before = testsupport::abankingRows(database);
        setCompanies({{"T", key}});
        LargeChangeAnswer boxes(c.answer);
        bankdir::SetMessageBoxService(&boxes);

        const bankdir::RunSummary summary =
            run({.unattended = c.unattended, .dryRun = c.dryRun, .allowLargeChange = c.allow});

        ASSERT_EQ(summary.companies.size(), 1u);
        const CompanyResult& result = summary.companies[0];
        const testsupport::CsvTable after = testsupport::abankingRows(database);
        QStringList asked;
        for (const auto& box : boxes.shown)
            if (box.text.contains("banks would change")) {
                asked << box.text;
                EXPECT_EQ(box.flags & (bankdir::vbYesNo | bankdir::vbDefaultButton2),
                          bankdir::vbYesNo | bankdir::vbDefaultButton2)
                    << "No is the default";
            }
        EXPECT_EQ(asked.size(), c.answer != 0 ? 1 : 0) << asked.join('\n').toStdString();
        if (c.answer != 0) {
            EXPECT_TRUE(asked.value(0).startsWith(
                database + ": 3,997 of 3,997 banks would change their BA_NAME and AT_DCR."))
                << asked.value(0).toStdString();
        }
        if (c.replaced) {
            EXPECT_EQ(result.outcome, CompanyResult::Outcome::Replaced)
                << result.description.toStdString();
            if (!c.dryRun) {
                ASSERT_EQ(after.size(), LastMonth().size());
                EXPECT_EQ(after[0][kName], LastMonth()[0][kCity]);
            }
            continue;
        }
        EXPECT_EQ(result.outcome, CompanyResult::Outcome::Failed);
        EXPECT_EQ(result.description,
                  "3,997 of 3,997 banks would change their BA_NAME and AT_DCR; if this "
                  "directory is right, run again with --allow-large-change");
        EXPECT_TRUE(after == before) << "the company changed";
        // Nothing was replaced, so nothing stays backed up, and the person who said No is
        // not told of a failure.
        EXPECT_TRUE(FilesNamed(stateFolder(), database + ".csv").isEmpty());
        EXPECT_FALSE(boxes.texts().join('\n').contains("Del_TempFile")) << c.name;
    }
}

// A company that shares no bank code with the source, and a source without rows, are replaced
// as any other.
TEST_F(LargeChangeTest, WithoutSharedBanksTheDirectoryIsReplacedAsAlways) {
    const struct {
        const char* name;
        QByteArray source;
        testsupport::CsvTable company;
        long rows;
    } cases[] = {
        {"no shared code", SwappedNameAndCity(), OldRows(), 4000},
        {"empty source", Fixture("ABANKING_empty.mdb"), LastMonth(), 0},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useSource(c.source);
        const QString key = QStringLiteral("LA%1").arg(++number);
        makeCompany(QStringLiteral("QWKO50") + key, c.company);
        setCompanies({{"T", key}});

        const bankdir::RunSummary summary = run({.unattended = true});

        ASSERT_EQ(summary.companies.size(), 1u);
        EXPECT_EQ(summary.companies[0].outcome, CompanyResult::Outcome::Replaced)
            << summary.companies[0].description.toStdString();
        EXPECT_EQ(summary.companies[0].rows, c.rows);
    }
}

// Random damage to the table definition of the fixture, read as the program reads its source
// and judged against a company holding the fixture's rows: each copy is refused by the reader
// or by the guard, or installs no column changed in every row that has a value in it.
TEST_F(LargeChangeTest, DamagedTableDefinitionsInstallNoWholeColumnChanged) {
    constexpr int kMutations = 100;
    const unsigned seed = qEnvironmentVariableIsSet("LARGE_CHANGE_SEED")
                              ? qEnvironmentVariable("LARGE_CHANGE_SEED").toUInt()
                              : std::random_device{}();
    std::cout << "LARGE_CHANGE_SEED=" << seed << std::endl;
    SCOPED_TRACE("LARGE_CHANGE_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    const auto below = [&random](int bound) {
        return std::uniform_int_distribution<int>(0, bound - 1)(random);
    };

    const Descriptor intact(Fixture("ABANKING.mdb"), "AT_DCR");
    useSource(intact.bytes());
    const bankdir::SourceDirectory fixture = bankdir::ReadSourceDirectory(window_->serverName());
    db::RowSet company;
    company.columns = bankdir::BankColumns();
    company.rows = fixture.rows;
    const Descriptor::Field fields[] = {
        Descriptor::Kind,  Descriptor::Number,      Descriptor::VariablePlace, Descriptor::RowPlace,
        Descriptor::Flags, Descriptor::FixedOffset, Descriptor::Length};
    const qsizetype descriptorBytes = intact.columns() * Descriptor::kDescriptorBytes;

    int refusedByReader = 0;
    int refusedByGuard = 0;
    for (int m = 0; m < kMutations; ++m) {
        Descriptor damaged = intact;
        QByteArray bytes = damaged.bytes();
        QString what;
        const int a = below(intact.columns());
        const int b = below(intact.columns());
        const Descriptor::Field field = fields[below(static_cast<int>(std::size(fields)))];
        switch (below(3)) {
            case 0: {  // one byte of a descriptor
                const qsizetype at =
                    intact.descriptors() + below(static_cast<int>(descriptorBytes));
                bytes[at] = static_cast<char>(below(256));
                damaged = Descriptor(bytes, "AT_DCR");
                what = QStringLiteral("byte %1 set to %2")
                           .arg(at)
                           .arg(static_cast<int>(static_cast<quint8>(bytes[at])));
                break;
            }
            case 1:  // one field of two columns swapped
                damaged.setField(a, field, intact.field(b, field));
                damaged.setField(b, field, intact.field(a, field));
                what = QStringLiteral("field %1 of columns %2 and %3 swapped")
                           .arg(static_cast<int>(field))
                           .arg(a)
                           .arg(b);
                break;
            default:  // one column's field taken from another column
                damaged.setField(a, field, intact.field(b, field));
                what = QStringLiteral("field %1 of column %2 set to column %3's")
                           .arg(static_cast<int>(field))
                           .arg(a)
                           .arg(b);
                break;
        }
        SCOPED_TRACE(what.toStdString());
        useSource(damaged.bytes());
        bankdir::SourceDirectory source;
        try {
            source = bankdir::ReadSourceDirectory(window_->serverName());
        } catch (const db::Error&) {
            ++refusedByReader;
            continue;
        }
        const bankdir::DirectoryChanges changes =
            bankdir::CompareDirectories(company, source.rows, "QWKO500001.dbo.abanking");
        if (bankdir::LargeChange(changes.shared)) {
            ++refusedByGuard;
            continue;
        }
        ASSERT_EQ(source.rows.size(), fixture.rows.size());
        for (qsizetype column = 0; column < company.columns.size(); ++column) {
            const auto at = static_cast<std::size_t>(column);
            long filled = 0;
            long changed = 0;
            for (std::size_t row = 0; row < fixture.rows.size(); ++row) {
                const QString before = fixture.rows[row][at].toText();
                if (before.isEmpty()) continue;
                ++filled;
                if (source.rows[row][at].toText() != before) ++changed;
            }
            EXPECT_FALSE(filled > 0 && changed == filled)
                << "installed with every value of " << company.columns[column].toStdString()
                << " changed";
        }
    }
    std::cout << kMutations << " damaged copies: " << refusedByReader << " refused by the reader, "
              << refusedByGuard << " by the guard, "
              << kMutations - refusedByReader - refusedByGuard << " read as they were or nearly"
              << std::endl;
}

}  // namespace
}  // namespace updatetest

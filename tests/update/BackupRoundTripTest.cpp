// Seeded random tables of every column kind that both the test server and SQL Server have: each
// is backed up, restored and compared byte for byte, and every kind of damage to its backup is
// refused with the table unchanged. The seed is printed; ABANKING_ROUND_TRIP_SEED=<seed> repeats
// a run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <functional>
#include <iostream>
#include <vector>

#include "common/CommonDatabase.h"
#include "db/Error.h"
#include "history/BackupRuns.h"
#include "history/TableBackup.h"
#include "support/TestServer.h"
#include "update/RestoreCompany.h"

namespace roundtriptest {
namespace {

const QString kDatabase = QStringLiteral("QWKO50GEN01");
const QString kTable = kDatabase + QStringLiteral(".dbo.abanking");
constexpr int kTables = 8;
constexpr int kMaxRows = 6;
constexpr int kLargestValue = 3 * 1024 * 1024;

// Characters that CSV, SQL and names find hard: quotes, brackets, separators, line ends, a
// backslash, letters outside ASCII, one outside the Basic Multilingual Plane.
const std::vector<QString> kHardCharacters{"a",
                                           "Z",
                                           "0",
                                           " ",
                                           "\"",
                                           "'",
                                           ",",
                                           "\r",
                                           "\n",
                                           "\t",
                                           "\\",
                                           "#",
                                           "[",
                                           "]",
                                           "臺",
                                           "灣",
                                           "é",
                                           "ß",
                                           QString::fromUcs4(U"\U0001D11E")};

template <typename T>
T OneOf(QRandomGenerator& random, const std::vector<T>& choices) {
    return choices[random.bounded(static_cast<quint32>(choices.size()))];
}

bool OneIn(QRandomGenerator& random, int n) {
    return random.bounded(n) == 0;
}

QString SqlText(const QString& text) {
    return "'" + QString(text).replace("'", "''") + "'";
}

QString QuotedName(const QString& name) {
    return "\"" + QString(name).replace("\"", "\"\"") + "\"";
}

// Up to length characters (code points), hard ones often.
QString RandomText(QRandomGenerator& random, int length) {
    QString text;
    for (int i = random.bounded(length + 1); i > 0; --i) text += OneOf(random, kHardCharacters);
    return text;
}

// Text of up to a few megabytes, built by the server from a short random piece.
QString LargeText(QRandomGenerator& random) {
    const QString piece = RandomText(random, 20) + "x";
    return QStringLiteral("repeat(%1, %2)")
        .arg(SqlText(piece))
        .arg(random.bounded(kLargestValue / 4 / piece.size()) + 1);
}

QByteArray RandomBytes(QRandomGenerator& random, int bytes) {
    QByteArray raw(bytes, '\0');
    for (char& byte : raw) byte = static_cast<char>(random.bounded(256));
    return raw;
}

QString RandomHex(QRandomGenerator& random, int bytes) {
    return QString::fromLatin1(RandomBytes(random, bytes).toHex());
}

// One kind of column: its type, and a random value of it as an SQL expression.
struct ColumnKind {
    QString type;
    std::function<QString(QRandomGenerator&)> value;
};

std::vector<ColumnKind> ColumnKinds() {
    const auto text = [](int length) {
        return [length](QRandomGenerator& random) { return SqlText(RandomText(random, length)); };
    };
    const auto number = [](std::vector<QString> choices, bool anyInt = false) {
        return [choices, anyInt](QRandomGenerator& random) {
            if (anyInt && OneIn(random, 2))
                return QString::number(static_cast<qint32>(random.generate()));
            return OneOf(random, choices);
        };
    };
    const auto moment = [](int digits) {
        return [digits](QRandomGenerator& random) {
            const QDateTime at(QDate(1753, 1, 1).addDays(random.bounded(2958463)),
                               QTime(0, 0).addSecs(random.bounded(86400)));
            QString fraction = QString::number(random.bounded(1000000)).rightJustified(6, '0');
            return SqlText(at.toString("yyyy-MM-dd HH:mm:ss") + "." + fraction.left(digits));
        };
    };
    return {
        {"varchar(1)", text(1)},
        {"varchar(40)", text(40)},
        {"char(6)", text(6)},
        {"text",
         [](QRandomGenerator& random) {
             return OneIn(random, 6) ? LargeText(random) : SqlText(RandomText(random, 200));
         }},
        {"smallint", number({"0", "-32768", "32767", "1", "-1"})},
        {"integer", number({"0", "-2147483648", "2147483647"}, true)},
        {"bigint",
         number({"0", "-9223372036854775808", "9223372036854775807", "4294967296"}, true)},
        {"numeric(18,4)",
         number({"0", "99999999999999.9999", "-99999999999999.9999", "0.0001", "12.3400"})},
        {"numeric(9,0)", number({"0", "999999999", "-999999999", "42"})},
        {"real", number({"0", "1.5", "3.4e38", "-1.17549435e-38", "0.1", "-2.5"})},
        {"double precision",
         number({"0", "0.1", "1e300", "-1.7976931348623157e308", "5e-324", "123456.789"})},
        {"boolean", number({"true", "false"})},
        {"bytea",
         [](QRandomGenerator& random) {
             if (OneIn(random, 6))
                 return QStringLiteral("decode(repeat('%1', %2), 'hex')")
                     .arg(RandomHex(random, 7))
                     .arg(random.bounded(kLargestValue / 7) + 1);
             return QStringLiteral("'\\x%1'::bytea").arg(RandomHex(random, random.bounded(65)));
         }},
        {"date",
         [](QRandomGenerator& random) {
             return SqlText(
                 QDate(1753, 1, 1).addDays(random.bounded(2958463)).toString("yyyy-MM-dd"));
         }},
        {"time(3)",
         [](QRandomGenerator& random) {
             return SqlText(
                 QTime(0, 0).addMSecs(random.bounded(86400000)).toString("HH:mm:ss.zzz"));
         }},
        {"uuid",
         [](QRandomGenerator& random) {
             return SqlText(
                 QUuid::fromRfc4122(RandomBytes(random, 16)).toString(QUuid::WithoutBraces));
         }},
        {"timestamp(3)", moment(3)},
        {"timestamp(6)", moment(6)},
    };
}

// A column name of hard characters: not blank at either end (SQL Server drops such blanks),
// never ';' (the test server's script refuses it), short enough for the test server.
QString RandomName(QRandomGenerator& random) {
    QString name = "c";
    for (int i = random.bounded(8); i > 0; --i) {
        const QString next = OneOf(random, kHardCharacters);
        if (next != "\r" && next != "\n" && next != "\t") name += next;
    }
    return name + "c";
}

// A random table: its column definitions and the statements that fill it.
struct RandomTable {
    QString columnDefinitions;
    QString fill;
};

RandomTable MakeRandomTable(QRandomGenerator& random, const std::vector<ColumnKind>& kinds) {
    QStringList definitions;
    QStringList names;
    std::vector<const ColumnKind*> columns;
    QStringList taken;  // names in lower case: the program matches them without letter case
    const auto newName = [&] {
        for (;;) {
            const QString name = RandomName(random);
            if (!taken.contains(name.toLower())) {
                taken << name.toLower();
                return name;
            }
        }
    };
    for (int i = random.bounded(1, 9); i > 0; --i) {
        const ColumnKind& kind = kinds[random.bounded(static_cast<quint32>(kinds.size()))];
        const QString name = newName();
        definitions << QuotedName(name) + " " + kind.type;
        names << QuotedName(name);
        columns.push_back(&kind);
    }
    // An identity column and a generated one, which take no values of their own.
    if (OneIn(random, 2)) {
        const QString identity =
            QuotedName(newName()) + (OneIn(random, 2) ? " integer GENERATED ALWAYS AS IDENTITY"
                                                      : " bigint GENERATED BY DEFAULT AS IDENTITY");
        definitions.insert(random.bounded(definitions.size() + 1), identity);
    }
    if (OneIn(random, 2))
        definitions.insert(random.bounded(definitions.size() + 1),
                           QuotedName(newName()) + " integer GENERATED ALWAYS AS (" +
                               QString::number(random.bounded(100)) + " + 1) STORED");

    QString fill;
    const int rows = random.bounded(kMaxRows + 1);
    for (int row = 0; row < rows; ++row) {
        QStringList values;
        for (const ColumnKind* kind : columns)
            values << (OneIn(random, 6) ? QStringLiteral("NULL") : kind->value(random));
        fill += "INSERT INTO dbo.abanking (" + names.join(", ") + ") VALUES (" + values.join(", ") +
                ");\n";
    }
    return {definitions.join(", "), fill};
}

// Every row of the table as the server writes it out, in one order.
testsupport::CsvTable TableRows() {
    testsupport::CsvTable rows = testsupport::queryRows(kDatabase, "SELECT * FROM dbo.abanking");
    std::sort(rows.begin(), rows.end());
    return rows;
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// The lines of bytes, each with its line end.
QList<QByteArray> Lines(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines) line += '\n';
    if (!bytes.endsWith('\n')) lines.last().chop(1);
    return lines;
}

// One kind of damage done to the backup file backup of a run, whose other run has its folder at
// otherRun. Returns the file to restore then; undo puts the backup back as it was.
struct Damage {
    const char* name;
    std::function<QString(QRandomGenerator&, const QString& backup, const QString& otherRun)> make;
};

// backup holding bytes instead of what it held.
QString Rewritten(const QString& backup, const QByteArray& bytes) {
    WriteBytes(backup, bytes);
    return backup;
}

// A copy of backup as folder/name.
QString CopiedAs(const QString& backup, const QString& folder, const QString& name) {
    const QString copy = QDir(folder).filePath(name);
    WriteBytes(copy, ReadBytes(backup));
    return copy;
}

const std::vector<Damage>& Damages() {
    static const std::vector<Damage> damages{
        {"cut",
         [](QRandomGenerator& random, const QString& backup, const QString&) {
             const QByteArray bytes = ReadBytes(backup);
             return Rewritten(backup, bytes.left(random.bounded(bytes.size())));
         }},
        {"a line dropped",
         [](QRandomGenerator& random, const QString& backup, const QString&) {
             QList<QByteArray> lines = Lines(ReadBytes(backup));
             lines.removeAt(random.bounded(lines.size()));
             return Rewritten(backup, lines.join());
         }},
        {"a line repeated",
         [](QRandomGenerator& random, const QString& backup, const QString&) {
             QList<QByteArray> lines = Lines(ReadBytes(backup));
             const auto line = random.bounded(lines.size());
             QByteArray repeated = lines[line];
             if (!repeated.endsWith('\n')) repeated += "\r\n";
             lines.insert(line, repeated);
             return Rewritten(backup, lines.join());
         }},
        {"bytes flipped",
         [](QRandomGenerator& random, const QString& backup, const QString&) {
             QByteArray bytes = ReadBytes(backup);
             for (int flips = random.bounded(1, 4); flips > 0; --flips) {
                 // Not 0x20, which only changes a letter's case: the database name in the check
                 // line is the same name then.
                 auto mask = static_cast<char>(random.bounded(1, 256));
                 if (mask == 0x20) mask = 0x21;
                 bytes[random.bounded(bytes.size())] ^= mask;
             }
             return Rewritten(backup, bytes);
         }},
        {"renamed",
         [](QRandomGenerator&, const QString& backup, const QString&) {
             return CopiedAs(backup, QFileInfo(backup).path(), "QWKO50GEN02.csv");
         }},
        {"copied into another run's folder",
         [](QRandomGenerator& random, const QString& backup, const QString& otherRun) {
             QString folder = otherRun;
             if (OneIn(random, 2)) {
                 // A folder without a manifest, as a share or an archive may be.
                 folder = QFileInfo(otherRun).path() + "/plain";
                 QDir().mkpath(folder);
                 QFile::setPermissions(folder,
                                       QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             }
             return CopiedAs(backup, folder, QFileInfo(backup).fileName());
         }},
    };
    return damages;
}

// A run folder in backups for a run with number.
QString RunFolder(const QString& backups, qint64 number) {
    bankdir::RunManifest run = bankdir::NewRun("unattended", "SQLHOST01", "operator");
    run.number = number;
    return bankdir::MakeRunBackupFolder(backups, run);
}

TEST(BackupRoundTrip, RandomTablesRestoreExactlyAndDamagedBackupsAreRefused) {
    const QByteArray given = qgetenv("ABANKING_ROUND_TRIP_SEED");
    const quint32 seed = given.isEmpty() ? QRandomGenerator::system()->generate() : given.toUInt();
    std::cout << "ABANKING_ROUND_TRIP_SEED=" << seed << std::endl;
    SCOPED_TRACE("ABANKING_ROUND_TRIP_SEED=" + std::to_string(seed));
    QRandomGenerator random(seed);
    const std::vector<ColumnKind> kinds = ColumnKinds();
    QTemporaryDir state;
    const QString backups = state.filePath("backups");

    for (int table = 1; table <= kTables; ++table) {
        const RandomTable made = MakeRandomTable(random, kinds);
        SCOPED_TRACE("table " + std::to_string(table) + ": " +
                     made.columnDefinitions.toStdString());
        testsupport::createCompanyDatabase(kDatabase, made.columnDefinitions);
        testsupport::runSql(kDatabase, made.fill);
        // A gap in the identity values.
        if (OneIn(random, 2))
            testsupport::runSql(kDatabase,
                                "DELETE FROM dbo.abanking WHERE ctid IN (SELECT ctid "
                                "FROM dbo.abanking LIMIT 1);");
        const testsupport::CsvTable before = TableRows();
        const auto connection = commontest::OpenConnection(kDatabase);
        const QString backup = RunFolder(backups, 2 * table) + "/" + kDatabase + ".csv";
        const QString otherRun = RunFolder(backups, 2 * table + 1);

        try {
            bankdir::BackUpCompanyTable(*connection, kTable, backup);
            testsupport::runSql(kDatabase, "DELETE FROM dbo.abanking;");
            bankdir::RestoreCompanyTable(*connection, kDatabase, backup);
        } catch (const db::Error& error) {
            FAIL() << error.description().toStdString();
        }
        ASSERT_EQ(TableRows(), before);

        testsupport::runSql(kDatabase, "DELETE FROM dbo.abanking;");
        const QByteArray whole = ReadBytes(backup);
        for (const Damage& damage : Damages()) {
            SCOPED_TRACE(damage.name);
            const QString damaged = damage.make(random, backup, otherRun);
            try {
                bankdir::RestoreCompanyTable(*connection, kDatabase, damaged);
                ADD_FAILURE() << "restored";
            } catch (const db::Error&) {
            }
            EXPECT_TRUE(TableRows().empty());
            if (damaged != backup) QFile::remove(damaged);
            WriteBytes(backup, whole);
        }
    }
}

}  // namespace
}  // namespace roundtriptest

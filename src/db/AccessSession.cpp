#include <QFileInfo>
#include <QRegularExpression>

#include "db/Backend.h"
#include "db/Error.h"
#include "db/MdbChildProcess.h"
#include "db/MdbCodePage.h"
#include "db/MdbFile.h"

namespace db {

namespace {

// The Access source file, read with libmdb. It answers "select * from TABLE" and nothing else,
// and never writes. Opening reads the file's list of tables, so a file that cannot be read fails
// there already. The connection string's "Jet3 Code Page" names the Windows code page of an
// Access 97 file's text (950, Big5, when absent).
class AccessSession final : public Session {
  public:
    AccessSession(QString path, int jet3CodePage)
        : path_(std::move(path)),
          fileName_(QFileInfo(path_).fileName()),
          jet3CodePage_(jet3CodePage) {
        readInChildProcess(fileName_, [this] {
            const MdbFile file(path_, jet3CodePage_);
            return RowSet{};
        });
    }

    void execute(const QString& /*statement*/, const std::vector<Value>& /*parameters*/,
                 int /*timeoutSeconds*/) override {
        throw readOnly();
    }

    RowSet query(const QString& statement, const std::vector<Value>& parameters,
                 int /*timeoutSeconds*/) override {
        static const QRegularExpression kSelectAll(
            QStringLiteral(R"(^\s*select\s+\*\s+from\s+(\[[^\]]+\]|[^\s;\[\]]+)\s*;?\s*$)"),
            QRegularExpression::CaseInsensitiveOption);
        const auto match = kSelectAll.match(statement);
        if (!match.hasMatch() || !parameters.empty())
            throw Error(Error::kBadArgument,
                        QStringLiteral("The Access file %1 can only be read with \"select * from "
                                       "TABLE\"; this statement is not supported: %2")
                            .arg(fileName_, statement.simplified()));
        QString table = match.captured(1);
        if (table.startsWith(QLatin1Char('['))) table = table.mid(1, table.size() - 2);
        return readInChildProcess(
            fileName_, [this, &table] { return MdbFile(path_, jet3CodePage_).readTable(table); });
    }

    void insert(const QString& /*table*/, const QStringList& /*columns*/,
                const std::vector<Row>& /*rows*/, int /*timeoutSeconds*/,
                IdentityValues /*identity*/, const RowsWritten& /*written*/) override {
        throw readOnly();
    }
    [[nodiscard]] QString dbmsName() const override { return QStringLiteral("ACCESS"); }
    void beginTransaction() override { throw readOnly(); }
    void commit() override { throw readOnly(); }
    void rollback() override { throw readOnly(); }

  private:
    [[nodiscard]] Error readOnly() const {
        return Error(Error::kUnsupported,
                     QStringLiteral("The Access file %1 is opened read-only: it cannot be "
                                    "changed and has no transactions.")
                         .arg(fileName_));
    }

    QString path_;
    QString fileName_;  // what messages name: never the whole connection string
    int jet3CodePage_;
};

}  // namespace

std::unique_ptr<Session> openAccessSession(const ConnectionString& target) {
    const QString path = target.value(QStringLiteral("Data Source"));
    if (path.isEmpty())
        throw Error(Error::kBadArgument,
                    QStringLiteral("The connection string names no Access file (Data Source)."));
    return std::make_unique<AccessSession>(
        path, jet3CodePage(target.value(QStringLiteral("Jet3 Code Page")).trimmed()));
}

}  // namespace db

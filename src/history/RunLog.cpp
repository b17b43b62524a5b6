/*
 * Turns each RunLogEntry into one compact JSON line and appends it to the run log file.
 * RunLog::append builds the line with RunLogLine and writes it with appendLine. appendLine makes
 * the folder trusted, opens the file for appending through OpenTrustedFile and issues a single
 * write. append catches the db::Error any step throws and reports only the first one per RunLog.
 * Empty strings and absent counts become JSON null through the orNull overloads.
 */
#include "history/RunLog.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <cerrno>

#include "db/Error.h"
#include "history/FileError.h"
#include "history/StateFolder.h"
#include "history/TrustedPath.h"

namespace bankdir {
namespace {

QJsonValue orNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QJsonValue orNull(const std::optional<long>& number) {
    return number ? QJsonValue(static_cast<qint64>(*number)) : QJsonValue();
}

// One write() of the whole line, so lines of two programs appending at once never interleave.
void appendLine(const QString& path, const QByteArray& line) {
    MakeTrustedFolder(QFileInfo(path).path());
    const int fd = OpenTrustedFile(path, O_WRONLY | O_APPEND | O_CREAT,
                                   QStringLiteral("Cannot write the run log"));
    const ssize_t written = ::write(fd, line.constData(), static_cast<std::size_t>(line.size()));
    // A short write leaves errno unset, so it is reported as ENOSPC; a failed write keeps its own
    // errno.
    const int error = written < 0 ? errno : ENOSPC;
    ::close(fd);
    if (written != line.size())
        throw FileError(QStringLiteral("Cannot write the run log"), path, error);
}

}  // namespace

QByteArray RunLogLine(const RunLogEntry& entry) {
    // time keeps its own UTC offset, for example +01:00, while run_started is converted to UTC; an
    // invalid runStarted becomes null.
    const QJsonObject line{
        {QStringLiteral("time"),
         entry.time.toOffsetFromUtc(entry.time.offsetFromUtc()).toString(Qt::ISODateWithMs)},
        {QStringLiteral("run_id"), orNull(entry.runId)},
        {QStringLiteral("run_started"),
         entry.runStarted.isValid()
             ? QJsonValue(entry.runStarted.toUTC().toString(Qt::ISODateWithMs))
             : QJsonValue()},
        {QStringLiteral("run"), entry.run},
        {QStringLiteral("server"), entry.server},
        {QStringLiteral("user"), entry.user},
        {QStringLiteral("source"), entry.source.isEmpty() ? QJsonValue() : entry.source},
        {QStringLiteral("database"), entry.database},
        {QStringLiteral("rows_before"), orNull(entry.rowsBefore)},
        {QStringLiteral("rows_after"), orNull(entry.rowsAfter)},
        {QStringLiteral("rows_added"), orNull(entry.rowsAdded)},
        {QStringLiteral("rows_removed"), orNull(entry.rowsRemoved)},
        {QStringLiteral("rows_changed"), orNull(entry.rowsChanged)},
        {QStringLiteral("outcome"), entry.outcome},
        {QStringLiteral("verified"), entry.verified},
        {QStringLiteral("backup"), orNull(entry.backupFile)},
        {QStringLiteral("restored_from"), orNull(entry.restoredFrom)},
        {QStringLiteral("error"), orNull(entry.error)},
    };
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

QString CurrentUserName() {
    if (const passwd* account = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(account->pw_name);
    // Without a password entry for the effective uid, the uid in decimal stands as the name.
    return QString::number(::geteuid());
}

RunLog::RunLog(QString path, std::function<void(const QString&)> reportFailure)
    : path_(std::move(path)), reportFailure_(std::move(reportFailure)) {}

void RunLog::append(const RunLogEntry& entry) {
    try {
        appendLine(path_, RunLogLine(entry));
    } catch (const db::Error& failure) {
        // The flag never resets, so later failures are dropped and reportFailure runs at most once
        // per RunLog.
        if (failureReported_) return;
        failureReported_ = true;
        reportFailure_(failure.description());
    }
}

}  // namespace bankdir

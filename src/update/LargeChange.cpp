/*
 * Judges from a comparison's counts whether the new directory looks like a damaged source, and
 * says why in English. LargeChange runs CheckCodes, then CheckSharedBanks, on one SharedBanks;
 * each appends sentences to a shared reasons list, which is joined by "; " or yields nothing when
 * empty. Index 0 of every per-column vector is the code column.
 */
#include "update/LargeChange.h"

#include <QLocale>
#include <QStringList>

#include "update/SourceDirectory.h"

namespace bankdir {
namespace {

QString Count(long number) {
    // A fixed English locale keeps the grouping a comma whatever the system's: 3998 becomes
    // "3,998".
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(number));
}

QString Banks(long number) {
    return Count(number) + (number == 1 ? QStringLiteral(" bank") : QStringLiteral(" banks"));
}

// "A", "A and B", "A, B and C".
QString Listed(const QStringList& names) {
    // No names give an empty text, one name gives itself.
    if (names.size() < 2) return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           names.last();
}

// The code column read from another column's place: the new codes are what that column holds.
void CheckCodes(const SharedBanks& shared, QStringList& reasons) {
    const QStringList& names = BankColumns();
    // Column 0 is skipped: new codes held in the code column are just shared banks. Doubling
    // avoids division: 3 of 5 new codes passes, 2 of 4 does not.
    for (std::size_t a = 1; a < shared.newCodesHeldNowIn.size(); ++a)
        if (shared.newCodesHeldNowIn[a] * 2 > shared.newCodes)
            reasons << QStringLiteral("%1 would hold what %2 holds now, for %3 of %4")
                           .arg(names.front(), names[static_cast<qsizetype>(a)],
                                Count(shared.newCodesHeldNowIn[a]), Banks(shared.newCodes));
}

// The banks on both sides: most of them changed, a column emptied or equal to another.
void CheckSharedBanks(const SharedBanks& shared, QStringList& reasons) {
    // With no shared bank every test below would compare against zero, so nothing is judged.
    if (shared.count == 0) return;
    const QStringList& names = BankColumns();
    const auto columns = static_cast<std::size_t>(names.size());
    // More than half by doubling, so 2,001 of 4,000 passes and 2,000 does not.
    if (shared.changed * 2 > shared.count) {
        QStringList mostlyChanged;
        for (std::size_t a = 1; a < columns; ++a)
            if (shared.changedIn[a] * 2 > shared.count)
                mostlyChanged << names[static_cast<qsizetype>(a)];
        reasons << QStringLiteral("%1 of %2 would change their %3")
                       .arg(Count(shared.changed), Banks(shared.count),
                            mostlyChanged.isEmpty() ? QStringLiteral("values")
                                                    : Listed(mostlyChanged));
    }
    for (std::size_t a = 1; a < columns; ++a) {
        if (shared.filledNow[a] > 0 && shared.filledNew[a] == 0)
            reasons << QStringLiteral("%1 would be empty for all %2, of which %3 one now")
                           .arg(names[static_cast<qsizetype>(a)], Banks(shared.count),
                                Count(shared.filledNow[a]) + (shared.filledNow[a] == 1
                                                                  ? QStringLiteral(" has")
                                                                  : QStringLiteral(" have")));
    }
    // The code column takes part as the column another one became, never as the one that has
    // values now.
    for (std::size_t a = 0; a < columns; ++a) {
        for (std::size_t b = a + 1; b < columns; ++b) {
            const std::size_t pair = a * columns + b;
            // A pair counts only when one of its columns had values; the code column's own filling
            // never does, as it is always filled.
            const bool hadValues = shared.filledNow[b] > 0 || (a > 0 && shared.filledNow[a] > 0);
            // Equal for every shared bank now, but not for every one before.
            if (hadValues && shared.filledNew[b] > 0 && shared.equalNew[pair] == shared.count &&
                shared.equalNow[pair] < shared.count)
                reasons << QStringLiteral("%1 would equal %2 for all %3")
                               .arg(names[static_cast<qsizetype>(b)],
                                    names[static_cast<qsizetype>(a)], Banks(shared.count));
        }
    }
}

}  // namespace

std::optional<QString> LargeChange(const SharedBanks& shared) {
    QStringList reasons;
    CheckCodes(shared, reasons);
    CheckSharedBanks(shared, reasons);
    // No reason means the replacement goes on as any other.
    if (reasons.isEmpty()) return std::nullopt;
    return reasons.join(QStringLiteral("; "));
}

}  // namespace bankdir

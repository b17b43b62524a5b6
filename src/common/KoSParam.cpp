/*
 * Holds a system parameter's value as text and reads it according to its one-letter type code.
 * SetValue normalizes dates on the way in and DValue converts on the way out. Both use the type
 * code held at the time of the call.
 */
#include "common/KoSParam.h"

#include "common/DateText.h"
#include "common/NumberText.h"

namespace {

const QString kFlagType = QStringLiteral("L");
const QString kIntegerType = QStringLiteral("I");
const QString kNumberType = QStringLiteral("N");
const QString kDateType = QStringLiteral("D");

}  // namespace

void KoSParam::SetValue(const QString& New_Value) {
    if (sysType_ == kDateType) {
        const auto date = bankdir::ParseDateText(New_Value);
        // Text that is not a date is stored as empty text: 2026-1-5 becomes 2026/01/05, but "soon"
        // becomes empty.
        value_ = date ? bankdir::FormatDateText(*date) : QString();
    } else {
        value_ = New_Value;
    }
}

KoSParam::TypedValue KoSParam::DValue() const {
    if (sysType_ == kFlagType) {
        return value_ != QStringLiteral("0");
    }
    if (sysType_ == kIntegerType || sysType_ == kNumberType) {
        return bankdir::ReadLeadingNumber(value_);
    }
    if (sysType_ == kDateType) {
        const auto date = bankdir::ParseDateText(value_);
        return date ? bankdir::FormatDateText(*date) : value_;
    }
    return value_;
}

#pragma once

#include <QString>
#include <variant>

// One system parameter of the accounting system: its number, its value held as text and the
// one-letter type code that says how DValue reads the value.
class KoSParam {
  public:
    // DValue's reading: a yes/no flag ("L"), a number ("I", "N") or text (anything else).
    using TypedValue = std::variant<bool, double, QString>;

    [[nodiscard]] const QString& SysNo() const { return sysNo_; }
    void SetSysNo(const QString& New_Name) { sysNo_ = New_Name; }

    [[nodiscard]] const QString& Value() const { return value_; }
    // Under type code "D" a date is stored as "yyyy/mm/dd" and anything else as empty text;
    // under every other code the text is stored unchanged. Set the type code first.
    void SetValue(const QString& New_Value);

    [[nodiscard]] const QString& SysType() const { return sysType_; }
    // Stored unchanged; the value already held is not revisited.
    void SetSysType(const QString& New_Value) { sysType_ = New_Value; }

    // "L": false only for the value "0"; "I" and "N": the number the value begins with;
    // "D": the value as "yyyy/mm/dd" (a value that is not a date comes back unchanged);
    // any other code: the value text. Throws db::Error 6 for a number beyond the double range.
    [[nodiscard]] TypedValue DValue() const;

  private:
    QString sysNo_;
    QString value_;
    QString sysType_;
};

#pragma once

#include <QString>

#include "common/KeyedCollection.h"
#include "db/Connection.h"

// The message texts of one function of the accounting system, together with the texts all
// functions share, read once from a message text table and answered by item code from memory.
class MessageInfo {
  public:
    // The connection Initialize reads from; the caller keeps opening and closing it.
    void SetAdoCnn(const db::ConnectionPtr& New_Value) { connection_ = New_Value; }

    // Adds the texts of function type strValue and the 'Public' texts, in item-code order, from
    // "ToolsPSIMPLEBIG5_01" (strSoftLx blank, "0" or "1") or "ToolsPSIMPLEBIG5_02" ("2").
    // Does nothing without a connection or with a closed one. Failures go to the caller as
    // db::Error, keeping the texts added before: another selector, a query the server refuses,
    // a null code or text (94), a code already held, letter case aside (457).
    void Initialize(const QString& strValue, const QString& strSoftLx = {});

    // The text of an item code, trimmed codes and letter case aside; empty when none is held.
    // The whole number 229 and the text "229" are the same code.
    [[nodiscard]] QString Text(const QString& Index) const;
    [[nodiscard]] QString Text(int Index) const { return Text(QString::number(Index)); }

    // The text of item code 229.
    [[nodiscard]] QString SysPrompt() const { return Text(229); }

  private:
    bankdir::KeyedCollection<QString> texts_;
    db::ConnectionPtr connection_;
};

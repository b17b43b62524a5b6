#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/KeyedCollection.h"
#include "common/KoSParam.h"
#include "db/Connection.h"
#include "db/Error.h"

namespace db {
class Recordset;
}

// The system parameters read from one parameter table, kept under their numbers (letter case
// aside, in the order read), changed in memory through Item and written back by the saves.
class KoSParams {
  public:
    // Adds a parameter under Key, with the type code upper-cased and trimmed and the value trimmed
    // (the trimmed text is written back to *sValue). Returns nothing, and adds nothing, when sSysNo
    // or Key is empty. A Key already held throws db::Error 457 and keeps the first parameter.
    // sDefaultValue is accepted for callers that pass it; it plays no part.
    std::shared_ptr<KoSParam> Add(const QString& sSysNo, const QString& Key,
                                  const QString& eSysType, QString* sValue = nullptr,
                                  const QString& sDefaultValue = {});

    // The parameter held under key / at position (from 1) itself, so changes made through it
    // are what the saves write. When none is held, shows the error and returns nullptr.
    [[nodiscard]] std::shared_ptr<KoSParam> Item(const QString& key) const;
    [[nodiscard]] std::shared_ptr<KoSParam> Item(int position) const;

    [[nodiscard]] int Count() const { return params_.Count(); }

    // Records tableName, then, on an open connection, replaces the parameters by the rows of that
    // table (of one kind unless kind is blank), in number order. Never fails: a row that cannot
    // be taken (null number or type code, a number already held) is left out, and a query that
    // cannot run leaves the store empty.
    void Load(const db::ConnectionPtr& connection, const QString& kind, const QString& tableName);

    // Write every value back in one transaction. On failure they roll back, show the error's
    // description (SaveAll and SaveKind with the information icon, SaveItems without icon) and
    // return false. SaveAll and SaveKind return false at once, without a transaction, when there
    // is no connection or nothing is held; SaveKind also when the connection is closed.
    bool SaveAll(const db::ConnectionPtr& connection);
    // Writes the parameters held under the given numbers; numbers not held are skipped.
    bool SaveItems(const db::ConnectionPtr& connection, const QStringList& numbers);
    // Writes only to rows of kind, whatever kind the parameters were loaded with.
    bool SaveKind(const db::ConnectionPtr& connection, const QString& kind);

  private:
    static void ShowError(const db::Error& error);
    [[nodiscard]] bool Exists(const QString& key) const { return params_.Exists(key); }
    void AddRow(const db::Recordset& rows);
    // Runs writes in a transaction on connection; see the saves for what a failure does.
    bool WriteInTransaction(db::Connection& connection, int messageIcon,
                            const std::function<void()>& writes) const;

    bankdir::KeyedCollection<std::shared_ptr<KoSParam>> params_;
    QString tableName_;
};

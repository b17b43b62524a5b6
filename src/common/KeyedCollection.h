#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <deque>
#include <utility>

#include "common/RuntimeError.h"

namespace bankdir {

// Values kept in the order they were added, each under a unique text key. Keys are compared
// without regard to letter case; positions count from 1. Adding a key already held fails
// (db::Error 457) and keeps the value held first.
template <typename T>
class KeyedCollection {
  public:
    [[nodiscard]] int Count() const { return static_cast<int>(entries_.size()); }

    void Add(const QString& key, T value) {
        QString folded = key.toCaseFolded();
        if (serials_.contains(folded)) {
            throw runtime_error::DuplicateKey();
        }
        serials_.insert(folded, removed_ + static_cast<qint64>(entries_.size()));
        entries_.push_back(Entry{std::move(folded), std::move(value)});
    }

    // The value under key; db::Error 5 when the key is not held.
    [[nodiscard]] const T& Item(const QString& key) const {
        const T* value = Find(key);
        if (value == nullptr) {
            throw runtime_error::InvalidProcedureCall();
        }
        return *value;
    }

    // The value at position (1 to Count); db::Error 9 outside that range.
    [[nodiscard]] const T& Item(int position) const {
        if (position < 1 || position > Count()) {
            throw runtime_error::SubscriptOutOfRange();
        }
        return entries_[static_cast<std::size_t>(position - 1)].value;
    }

    // The value under key, or nullptr; never fails.
    [[nodiscard]] const T* Find(const QString& key) const {
        const auto found = serials_.constFind(key.toCaseFolded());
        if (found == serials_.cend()) {
            return nullptr;
        }
        return &entries_[static_cast<std::size_t>(*found - removed_)].value;
    }

    [[nodiscard]] bool Exists(const QString& key) const { return Find(key) != nullptr; }

    // Removes the value at position 1; db::Error 9 when the collection is empty.
    void RemoveFirst() {
        if (entries_.empty()) {
            throw runtime_error::SubscriptOutOfRange();
        }
        serials_.remove(entries_.front().foldedKey);
        entries_.pop_front();
        ++removed_;
    }

  private:
    struct Entry {
        QString foldedKey;
        T value;
    };
    // Every entry gets the next serial number when it is added; the entry with serial s sits at
    // entries_[s - removed_], so removing from the front leaves the serials of the rest valid.
    std::deque<Entry> entries_;
    QHash<QString, qint64> serials_;  // folded key -> serial
    qint64 removed_ = 0;
};

}  // namespace bankdir

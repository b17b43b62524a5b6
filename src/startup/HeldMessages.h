#pragma once

#include <QString>
#include <vector>

#include "startup/MessageBox.h"

namespace bankdir {

// A run without a person prints one result line per company on standard output. While a
// company is worked on, its message boxes are held here; when its result line tells a failure,
// the boxes that told the same failure are dropped, so that it is printed once. Otherwise they
// are shown at the end, through the service that was installed before.
class HeldMessages : public MessageBoxService {
  public:
    // Holds every box from now on when hold is true; else changes nothing.
    explicit HeldMessages(bool hold);
    ~HeldMessages() override;
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    // Forgets the boxes held so far: a result line tells what they said.
    void drop() { held_.clear(); }

    // A question is asked at once, through the earlier service; any other box is held.
    int show(const QString& text, int flags, const QString& title) override;

  private:
    struct Box {
        QString text;
        int flags;
        QString title;
    };
    MessageBoxService* earlier_ = nullptr;  // null when nothing is held
    std::vector<Box> held_;
};

}  // namespace bankdir

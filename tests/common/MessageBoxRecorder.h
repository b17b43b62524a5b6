#pragma once

#include <QString>
#include <vector>

#include "startup/MessageBox.h"

namespace commontest {

// Answers every message box with OK and keeps what it showed, for as long as it lives.
class MessageBoxRecorder : public bankdir::MessageBoxService {
  public:
    struct Box {
        QString text;
        int flags;
        QString title;
    };

    MessageBoxRecorder() { bankdir::SetMessageBoxService(this); }
    ~MessageBoxRecorder() override { bankdir::SetMessageBoxService(nullptr); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    int show(const QString& text, int flags, const QString& title) override {
        boxes.push_back({text, flags, title});
        return bankdir::vbOK;
    }

    std::vector<Box> boxes;
};

}  // namespace commontest

/*
 * When asked to hold, installs itself as the message-box service for its lifetime. It queues
 * OK-only boxes and passes questions straight through; its destructor restores the earlier service
 * and replays the queued boxes there in order.
 */
#include "startup/HeldMessages.h"

namespace bankdir {

HeldMessages::HeldMessages(bool hold) {
    if (!hold) return;
    earlier_ = CurrentMessageBoxService();
    SetMessageBoxService(this);
}

HeldMessages::~HeldMessages() {
    if (earlier_ == nullptr) return;
    SetMessageBoxService(earlier_);
    for (const Box& box : held_) earlier_->show(box.text, box.flags, box.title);
}

int HeldMessages::show(const QString& text, int flags, const QString& title) {
    constexpr int kButtonsMask = 7;  // the low three bits choose the buttons
    if ((flags & kButtonsMask) != vbOKOnly) return earlier_->show(text, flags, title);
    held_.push_back({text, flags, title});
    return vbOK;
}

}  // namespace bankdir

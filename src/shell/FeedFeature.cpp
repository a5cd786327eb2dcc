// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/FeedFeature.h"

#include "shell/TaskFailureText.h"

#include "core/Failure.h"
#include "core/MainThread.h"

namespace zorvik {

FeedFeature::FeedFeature(std::unique_ptr<OddlarkController> controller, SystemLog& log, QObject* parent)
    : QObject(parent), controller_(std::move(controller)), log_(log) {}

QList<OddlarkDisplayItem> FeedFeature::items() const {
    return controller_ ? controller_->items() : QList<OddlarkDisplayItem>{};
}

void FeedFeature::loadCache() {
    if (controller_)
        controller_->loadCache();
}

// The returned task is not awaited here: the fetch runs until it first suspends and finishes later
// from the event loop, so callers return at once.
void FeedFeature::refresh() {
    if (controller_)
        runRefresh();
}

QCoro::Task<> FeedFeature::runRefresh() {
    // The token reports whether this feature still exists after the await; signals are emitted
    // only when it does.
    const Lifetime::Token alive = lifetime_.token();
    try {
        co_await controller_->refresh();
    } catch (...) {
        // Any escaping exception becomes failed(), which the shell treats as a programming error
        // and answers by quitting.
        const QString what = currentExceptionText();
        if (alive)
            Q_EMIT failed(what);
        co_return;
    }
    if (alive)
        Q_EMIT changed();
}

void FeedFeature::markOpened(const OddlarkDisplayItem& item) {
    assertMainThread("FeedFeature::markOpened");
    if (controller_) {
        try {
            controller_->markOpened(item.entry.id);
        } catch (const Failure& failure) {
            // The entry opens all the same; it may show as new again.
            log_.write(QStringLiteral("Zorvik Oddlark read state: %@"), failure.description());
        }
    }
    // Emitted even without a controller or after a failed mark, so the panel redraws either way.
    Q_EMIT changed();
}

} // namespace zorvik

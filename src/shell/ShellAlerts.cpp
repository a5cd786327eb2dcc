// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ShellAlerts.h"

#include "shell/PlainWords.h"

#include "core/MainThread.h"

#include <QCoreApplication>

namespace zorvik {

QString ShellAlerts::okButton() {
    return QCoreApplication::translate("AppDelegate", "好");
}

// The store's own names are kept as words instead of being cut as technical text. Only `text` is
// used; the `shortened` and `nothingLeft` flags are dropped.
QString ShellAlerts::forUser(const QString& detail) const {
    return plainWords(detail, store_.words().namesInSentences).text;
}

QCoro::Task<int> ShellAlerts::run(Alert alert) {
    // The full text is logged only when plainWords changed it. Otherwise the alert already shows
    // all of it.
    if (QString plain = forUser(alert.informativeText); plain != alert.informativeText) {
        logError(alert.informativeText);
        alert.informativeText = std::move(plain);
    }
    co_return co_await platform_.runAlert(std::move(alert));
}

void ShellAlerts::presentError(const QString& message, const QString& detail) {
    assertMainThread("ShellAlerts::presentError");
    if (!detail.isEmpty())
        logError(detail);
    const QString informative =
        detail.isEmpty() ? QCoreApplication::translate("AppDelegate", "請確認目前狀態後再試一次") : detail;
    platform_.activate();
    // Not awaited: the alert stays up while the caller returns.
    run({message, informative, {okButton()}});
}

void ShellAlerts::logError(const QString& detail) {
    // Only repeats in a row are skipped: A, B, A logs A twice.
    if (detail == lastLoggedError_)
        return;
    lastLoggedError_ = detail;
    platform_.log().write(QStringLiteral("Zorvik operation error: %@"), detail);
}

void ShellAlerts::logNewError(const std::optional<QString>& before) {
    // Skips an error equal to `before` and one that the banner shows in full.
    if (const std::optional<QString>& error = store_.lastError();
        error && error != before && forUser(*error) != *error)
        logError(*error);
}

} // namespace zorvik

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace zorvik {

// Compares the caller's thread with the application object's thread; while no application object
// exists, any call passes.
void assertMainThread(const char* where) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        qFatal("%s called off the main thread", where);
}

} // namespace zorvik

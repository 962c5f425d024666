/*
 * Keeps the calling thread in the QApplication's event loop while one worker thread renders. The
 * worker leaves its report or exception in locals that are read only after the join, and it ends
 * the loop itself when it is done.
 */
#include "tools/zorvik_render/ui_thread_run.h"

#include <pthread.h>
#include <QApplication>
#include <QMetaObject>
#include <cstdlib>
#include <exception>
#include <thread>

#include "common/ui_task.h"
#include "zorvik/flash/flash_scheme.h"

namespace zorvik {

RenderReport RunWithUserInterfaceThread(const std::function<RenderReport()>& render) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    PrepareFlashWebEngine();
    // QApplication keeps references to argc and argv, so they must outlive it.
    static int argc = 1;
    static char name[] = "zorvik-render";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    // The movies' pages are windows of their own that come and go; only the worker ends the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    SetUiTaskPoster([&application](std::function<void()> work) {
        QMetaObject::invokeMethod(&application, std::move(work), Qt::QueuedConnection);
    });

    RenderReport report;
    std::exception_ptr failure;
    std::thread worker([&] {
        pthread_setname_np(pthread_self(), "zorvik-renderer");
        try {
            report = render();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so that a quit posted before exec() has started still ends the loop.
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QApplication::exec();
    worker.join();
    SetUiTaskPoster({});
    if (failure) {
        std::rethrow_exception(failure);
    }
    return report;
}

}  // namespace zorvik

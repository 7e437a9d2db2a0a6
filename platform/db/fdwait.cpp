/*
 * Keeps one process-wide wait handler behind a mutex; installing swaps it and returns the previous
 * one.
 */
#include "platform/db/fdwait.h"

#include <mutex>

namespace {
std::mutex g_waitMutex;

std::function<bool()>& CurrentHandler() {
    static std::function<bool()> handler;
    return handler;
}
}  // namespace

std::function<bool()> SetFDWaitHandler(std::function<bool()> handler) {
    std::lock_guard lock(g_waitMutex);
    std::function<bool()> old = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return old;
}

std::function<bool()> FDWaitHandler() {
    std::lock_guard lock(g_waitMutex);
    // The copy is made under the lock, so the caller can run it without holding the mutex.
    return CurrentHandler();
}

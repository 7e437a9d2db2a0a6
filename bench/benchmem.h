#pragma once
// Resident memory of the running benchmark, from /proc/self.

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <QByteArray>
#include <QFile>

namespace benchmem {

// A value of /proc/self/status in KiB; -1 when it cannot be read.
inline qint64 StatusKiB(const char* Key) {
    QFile F(QStringLiteral("/proc/self/status"));
    if (!F.open(QIODevice::ReadOnly)) return -1;
    const QByteArray Prefix = QByteArray(Key) + ':';
    for (const QByteArray& Line : F.readAll().split('\n'))
        if (Line.startsWith(Prefix))
            return Line.mid(Prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

inline qint64 RssBytes() {
    return StatusKiB("VmRSS") * 1024;
}

// The peak resident size since Reset: VmHWM after clearing it when the kernel lets us, and
// always a sampling thread's maximum of VmRSS as a check.
class TPeakMemory {
public:
    TPeakMemory() {
        FThread = std::thread([this] {
            while (!FStop.load()) {
                const qint64 R = RssBytes();
                qint64 Old = FSampled.load();
                while (R > Old && !FSampled.compare_exchange_weak(Old, R)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~TPeakMemory() {
        FStop = true;
        FThread.join();
    }
    // With TrimFirst the heap gives its free memory back before the level is read.
    void Reset(bool TrimFirst = false) {
        if (TrimFirst) malloc_trim(0);
        QFile F(QStringLiteral("/proc/self/clear_refs"));
        FHwmReset = F.open(QIODevice::WriteOnly) && F.write("5") == 1;
        F.close();
        FBase = RssBytes();
        FSampled = FBase;
    }
    qint64 Base() const { return FBase; }
    // Peak above the level at Reset.
    qint64 Rise() const {
        const qint64 Sampled = std::max(FSampled.load(), RssBytes());
        const qint64 Hwm = FHwmReset ? StatusKiB("VmHWM") * 1024 : 0;
        return std::max(Sampled, Hwm) - FBase;
    }
    bool HwmReset() const { return FHwmReset; }

private:
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<qint64> FSampled{0};
    qint64 FBase = 0;
    bool FHwmReset = false;
};

}  // namespace benchmem

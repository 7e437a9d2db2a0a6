#pragma once
// The frame of a benchmark that drives real windows: the offscreen platform and a settings
// folder of the run's own, the scratch database and its schema, the core services with the
// object windows registered, and a main window with a connection window on the database.

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "bench/benchdb.h"
#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "objwin/objwin.h"

namespace benchwindows {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

// Opens the scratch database Db (its name starting with Prefix) and builds its schema with
// Build, then prints "<What> built in <seconds> s"; false when either fails.
inline bool BuildScratch(benchdb::TScratchDb& Db, const char* Prefix,
                         const std::function<bool(PGconn*)>& Build, const std::string& What) {
    const auto Start = Clock::now();
    if (!Db.Open(Prefix) || !Build(Db.Conn)) return false;
    std::printf("%s built in %.1f s\n", What.c_str(), Seconds(Start));
    std::fflush(stdout);
    return true;
}

// Made before the application: the offscreen platform unless one is set, and a settings folder
// "<Prefix><pid>" under the temporary folder (KXP_CONFIG_DIR unless set), removed with the object.
class TRunFolder {
public:
    explicit TRunFolder(const char* Prefix)
        : Path(QDir::tempPath() + QLatin1Char('/') + QLatin1String(Prefix) + QString::number(getpid())) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QDir().mkpath(Path);
        if (qEnvironmentVariableIsEmpty("KXP_CONFIG_DIR")) qputenv("KXP_CONFIG_DIR", Path.toUtf8());
    }
    ~TRunFolder() { QDir(Path).removeRecursively(); }
    TRunFolder(const TRunFolder&) = delete;
    TRunFolder& operator=(const TRunFolder&) = delete;

    const QString Path;
};

// The core services with the object windows registered, for the object's life.
class TCoreServices {
public:
    TCoreServices() {
        InitializeCoreServices();
        RegisterObjWinWindows();
    }
    ~TCoreServices() { FinalizeCoreServices(); }
    TCoreServices(const TCoreServices&) = delete;
    TCoreServices& operator=(const TCoreServices&) = delete;
};

// A main window (1280 x 900, shown) and a connection window on database Db, schema public, by
// the PG* variables, every compile committed; closed and deleted with the object.
class TWindows {
public:
    explicit TWindows(const std::string& Db) : Main(std::make_unique<TfrmMain>()) {
        Main->resize(1280, 900);
        Main->show();
        GlobalOption.UpdateToCommit = true;
        Window = new TfrmObject(Main.get(), qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"),
                                QString::fromStdString(Db), QStringLiteral("public"),
                                qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD"), 0);
    }
    ~TWindows() {
        Main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TWindows(const TWindows&) = delete;
    TWindows& operator=(const TWindows&) = delete;

    std::unique_ptr<TfrmMain> Main;
    TfrmObject* Window = nullptr;
};

}  // namespace benchwindows

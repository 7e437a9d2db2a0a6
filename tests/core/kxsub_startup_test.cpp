/*
 * Checks that core startup derives its global folders, creates the data folder privately and sets
 * up the macro list, which shutdown clears again. Two smaller tests cover path endings and the
 * Windows version rule.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/kxsub.h"
#include "core/kxmacro.h"

namespace {

TEST(CoreStartup, FoldersAndSharedObjects) {
    QTemporaryDir tmp;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // Must precede InitializeCoreServices, which derives GlobalDataDir from this variable.
    qputenv("XDG_DATA_HOME", (tmp.path() + u"/d"_qs).toUtf8());
    InitializeCoreServices();

    EXPECT_EQ(GlobalDataDir, tmp.path() + u"/d/kxp/KXP24/"_qs);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(GlobalDataDir).constData(), &st), 0);
    // The mask drops the file type bits; 0700 gives access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const QString& folder : {GlobalExeDir, GlobalDocumentDir, GlobalDataDir}) {
        EXPECT_TRUE(folder.endsWith(u'/')) << folder.toStdString();
        EXPECT_FALSE(folder.contains(u"//"_qs)) << folder.toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    }
    ASSERT_NE(GlobalMacroList, nullptr);
    EXPECT_EQ(GlobalMacroList->Status, msNone);
    EXPECT_FALSE(IsWindowsVista(false));
    EXPECT_FALSE(IsWindowsVista(true));

    FinalizeCoreServices();
    EXPECT_EQ(GlobalMacroList, nullptr);
    qputenv("XDG_DATA_HOME", saved);
}

TEST(CoreStartup, TrailingSlash) {
    EXPECT_EQ(WithTrailingSlash(u"/a/b"_qs), u"/a/b/"_qs);
    EXPECT_EQ(WithTrailingSlash(u"/a/b/"_qs), u"/a/b/"_qs);
    EXPECT_EQ(WithTrailingSlash(u"/a//b//"_qs), u"/a/b/"_qs);
    // An empty path stays empty, since "/" would mean the root.
    EXPECT_EQ(WithTrailingSlash(QString()), QString());
}

TEST(CoreStartup, VistaOnlyOnWindowsSix) {
    const TOSVersionInfo saved = GlobalOSVersionInfo;
    for (const auto& [windows, major, exact, later] : {std::tuple{true, 6, true, true}, {true, 10, false, true},
                                                       {true, 5, false, false}, {false, 6, false, false}}) {
        GlobalOSVersionInfo.IsWindows = windows;
        GlobalOSVersionInfo.Major = major;
        // False asks for major version 6 exactly, true for 6 or later, so 10 passes only the
        // second.
        EXPECT_EQ(IsWindowsVista(false), exact) << major;
        EXPECT_EQ(IsWindowsVista(true), later) << major;
    }
    GlobalOSVersionInfo = saved;
}

}  // namespace

// The window tests of a high-density screen: the offscreen platform with one screen of
// 2560 x 1600 pixels, at scale 2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include "ui/widgets/ui_services.h"

int main(int argc, char** argv) {
    // The process id makes the screen file's name unique to each run.
    const QString config =
        QDir::temp().filePath(QString("zeva-hidpi-screen-%1.json").arg(QCoreApplication::applicationPid()));
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) return 2;
        // Describes one 2560 x 1600 screen for the offscreen platform to read.
        f.write(R"({"screens": [{"name": "hidpi", "x": 0, "y": 0, "width": 2560, "height": 1600,
                   "logicalDpi": 96, "logicalBaseDpi": 96}]})");
    }
    // Set before QApplication exists, because the platform and the scale are read when it is
    // built.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    qputenv("QT_SCALE_FACTOR", "2");
    qputenv("LC_ALL", "C");
    int status = 0;
    {
        QApplication app(argc, argv);
        zeva::ui::ApplyProgramFont();
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    QFile::remove(config);
    return status;
}

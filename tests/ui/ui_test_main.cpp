// Window tests run on the offscreen platform: no display needed.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/widgets/ui_services.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C");  // numbers shown with a point and grouped with a comma, whatever the machine
    QApplication app(argc, argv);
    zeva::ui::ApplyProgramFont();  // the face the windows are laid out for, as the program uses it
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

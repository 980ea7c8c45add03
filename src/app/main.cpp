#include <QApplication>

#include "ui/mainwindow/form1.h"
#include "ui/widgets/ui_services.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("ZEVA");
    zeva::ui::ApplyProgramFont();
    zeva::Zeva zeva;
    zeva::ui::Form1 form(zeva);
    if (!form.Load()) return 0;
    form.show();
    return QApplication::exec();
}

#include "reports/on_top.h"

#include <QWidget>

namespace zeva::ui {

void OnTop(QWidget* window, std::string_view mode) {
    if (!window) return;
    const QRect where = window->geometry();
    const bool top = mode == "TOP";
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Changing the window flags hides the window: show it again where it was.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, top);
    window->setGeometry(where);
    window->show();
    if (top) {
        window->raise();
    } else {
        window->lower();
    }
    window->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

}  // namespace zeva::ui

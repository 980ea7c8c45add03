#include "ui/reports/on_top.h"

#include <QWidget>

namespace zeva::ui {

void OnTop(QWidget* window, std::string_view mode) {
    if (!window) return;
    // The frame's corner (pos), not the client's: under a window manager setting the client's
    // geometry would put the title bar where the window's top was.
    const QPoint where = window->pos();
    const QSize size = window->size();
    const bool top = mode == "TOP";
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Changing the window flags hides the window: show it again where it was.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, top);
    window->resize(size);
    window->move(where);
    window->show();
    if (top) {
        window->raise();
    } else {
        window->lower();
    }
    window->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

}  // namespace zeva::ui

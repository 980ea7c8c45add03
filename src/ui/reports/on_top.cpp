#include "ui/reports/on_top.h"

#include <QWidget>
#include <QWindow>

namespace zeva::ui {

void OnTop(QWidget* window, std::string_view mode) {
    if (!window) return;
    const bool top = mode == "TOP";
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, top);
    // The flag goes to the window that is there: QWidget::setWindowFlags would make a new native
    // window (hidden, shown again, the focus lost). The widget's record follows without touching it.
    window->overrideWindowFlags(flags);
    if (QWindow* native = window->windowHandle()) native->setFlags(flags);
    if (!window->isVisible()) return;
    if (top) {
        window->raise();
    } else {
        window->lower();
    }
}

}  // namespace zeva::ui

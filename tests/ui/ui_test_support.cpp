/*
 * Implements the window-test fixtures. UiTest points the program folder at a temporary folder and
 * collects every message box, undoing both when it is destroyed. StartedWindowTest adds a
 * data-home folder of its own, starts Form1 through its options dialog, and builds album folders
 * and WAV tracks. ClippedCaptions measures each visible caption against the room its widget gives
 * it.
 */
#include "ui_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "ui/settings/options_dialog.h"
#include "ui/widgets/controls.h"

namespace zeva::test {

UiTest::UiTest() {
    ui::SetProgramFolder(programFolder.Str());
    // Each request is recorded, then answered with `answer`, which a test may change before a
    // question is asked.
    ui::SetMessageHandler([this](const ui::MessageRequest& r) {
        messages.push_back(r);
        return answer;
    });
}

UiTest::~UiTest() {
    // Clearing the handler stops later code from calling into this destroyed fixture's vector.
    ui::SetMessageHandler({});
    ui::SetProgramFolder("");
}

// The captions of a window's visible controls that do not fit them.
std::vector<std::string> ClippedCaptions(QWidget* window) {
    std::vector<std::string> clipped;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        bool fits = true;
        // A FitLabel fits when it is empty, when it found a font size above zero, or when its
        // wrapped text is no taller than the label.
        if (auto* label = dynamic_cast<ui::FitLabel*>(w)) {
            fits = label->text().isEmpty() || label->FittedPixelSize() > 0 ||
                   label->heightForWidth(label->width()) <= label->height();
        } else if (auto* label2 = qobject_cast<QLabel*>(w)) {
            fits = label2->wordWrap() ? label2->heightForWidth(label2->width()) <= label2->height()
                                      : label2->sizeHint().width() <= label2->width();
        } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
            fits = check->sizeHint().width() <= check->width();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // The '&' only marks the shortcut and is not drawn, so it is left out of the measure.
            const QString caption = button->text().remove('&');
            // A 3-pixel margin on each side is kept free of text.
            const QRect room = button->rect().adjusted(3, 3, -3, -3);
            fits = button->fontMetrics()
                           .boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, caption)
                           .width() <= room.width() &&
                   button->fontMetrics()
                           .boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, caption)
                           .height() <= room.height();
            // A plain button never wraps: its caption must fit on one line.
            if (!dynamic_cast<ui::CaptionButton*>(button))
                fits = button->fontMetrics().horizontalAdvance(caption) <= room.width();
        }
        if (!fits)
            clipped.push_back(w->objectName().toStdString() + " '" +
                              w->property("text").toString().toStdString() + "'");
    }
    return clipped;
}

StartedWindowTest::StartedWindowTest() {
    // The data home points into a temporary folder, so whatever the program puts there during a
    // test stays out of the real one.
    trash.emplace();
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(trash->Str()));
}

StartedWindowTest::~StartedWindowTest() {
    qunsetenv("XDG_DATA_HOME");
}

void StartedWindowTest::Start(bool automatic) {
    // The ini is written before Form1 is built, so Load reads Flag_FaiTutto=-1.
    if (automatic) WriteAll(programFolder.File("ZEVA.ini"), "[Options]\r\nFlag_FaiTutto=-1\r\n");
    form = std::make_unique<ui::Form1>(zeva);
    // Clicking Continua as soon as the options dialog shows lets Load finish without waiting for
    // input.
    form->onOptionsShown = [](ui::Opzioni& d) { d.Command1->click(); };
    ASSERT_TRUE(form->Load());
    form->show();
}

std::string StartedWindowTest::Album(const std::string& name) {
    // Albums go under cd_da_analizzare, the root folder the options default to.
    const std::filesystem::path p = programFolder.Path() / "cd_da_analizzare" / name;
    std::filesystem::create_directories(p);
    return p.string();
}

WavBuilder StartedWindowTest::Track(std::uint32_t frames, std::int32_t peak, std::uint16_t channels) {
    WavBuilder b;
    b.channels = channels;
    for (std::uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            b.samples.push_back(i % 4 == 1 ? peak : (i % 4 == 3 ? -peak / 2 : 0));
    return b;
}

std::string StartedWindowTest::Report() {
    // report.txt is read from the root folder of the albums.
    return ReadAll(programFolder.File("cd_da_analizzare/report.txt"));
}

std::string StartedWindowTest::Text(QLabel* l) {
    return l->text().toStdString();
}

}  // namespace zeva::test

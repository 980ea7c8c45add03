// The window speaks Italian throughout: Qt's own dialogs, menus and buttons, and the comparison's
// table with the window's names and numbers.

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "ui/compare/compare_dialog.h"
#include "ui_test_support.h"

namespace zeva::test {
namespace {

namespace fs = std::filesystem;
using ItalianTest = StartedWindowTest;

// Collects the texts of every button and label under the widget, with the & mnemonic markers
// removed so that they compare as shown.
std::vector<std::string> Captions(QWidget* w) {
    std::vector<std::string> out;
    for (auto* b : w->findChildren<QAbstractButton*>()) out.push_back(b->text().remove('&').toStdString());
    for (auto* l : w->findChildren<QLabel*>()) out.push_back(l->text().remove('&').toStdString());
    return out;
}

bool Has(const std::vector<std::string>& captions, const std::string& text) {
    return std::find(captions.begin(), captions.end(), text) != captions.end();
}

TEST_F(ItalianTest, QtsOwnButtonsMenusAndFileChooserAreItalian) {
    // The translations are installed before the window starts, so Qt's own widgets pick them up.
    ASSERT_TRUE(ui::InstallItalianTranslations());
    Start();

    // The boxes' buttons, Fai_Tutto's confirmation among them.
    const auto box =
        ui::MakeMessageBox({"?", "ZEVA", ui::MsgIcon::Information, ui::MsgButtons::OkCancel}, form.get());
    EXPECT_EQ(box->button(QMessageBox::Cancel)->text().remove('&').toStdString(), "Annulla");

    // The context menu of a text field.
    QLineEdit field;
    // createStandardContextMenu hands ownership to the caller, so the unique_ptr frees it.
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    std::vector<std::string> entries;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) entries.push_back(a->text().remove('&').toStdString());
    ASSERT_FALSE(entries.empty());
    for (const char* english : {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"})
        EXPECT_FALSE(Has(entries, english)) << english;

    // The comparison's track chooser: Italian, and in the music folder.
    const std::string music = Album("Musica");
    zeva.state.MusicFolder = music;
    std::vector<std::string> captions;
    QString folder;
    // Two nested zero-delay timers: the outer one runs inside the comparison dialog's loop and
    // clicks Traccia..., which opens the modal chooser; the inner one, queued before that click,
    // then runs inside the chooser's loop, where the chooser is the active modal widget, and
    // closes both dialogs.
    form->onDialogShown = [&](QDialog* d) {
        auto* compare = qobject_cast<ui::CompareDialog*>(d);
        ASSERT_NE(compare, nullptr);
        QTimer::singleShot(0, compare, [&, compare] {
            QTimer::singleShot(0, compare, [&, compare] {
                if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                    captions = Captions(chooser);
                    folder = chooser->directory().absolutePath();
                    chooser->reject();
                }
                compare->reject();
            });
            // The lambda returns void, so returning click() both presses the first matching button
            // and stops the search.
            for (auto* b : compare->findChildren<QPushButton*>())
                if (b->text() == "Traccia...") return b->click();
        });
    };
    form->MenuConfronta->trigger();
    EXPECT_EQ(folder.toStdString(), music);
    ASSERT_FALSE(captions.empty());
    for (const char* english : {"Look in:", "File name:", "Files of type:", "Open", "Cancel"})
        EXPECT_FALSE(Has(captions, english)) << english;
    EXPECT_TRUE(Has(captions, "Annulla"));
}

// Three seconds of stereo noise.
WavBuilder Noise() {
    WavBuilder a;
    std::uint32_t seed = 12345;
    std::int32_t level = 0;
    for (int k = 0; k < 2 * 44100 * 3; ++k) {
        // A linear congruential step, so the noise is the same on every run.
        seed = seed * 1664525u + 1013904223u;
        // seed >> 20 gives 0..4095, so each step moves the level by -2048..2047, held between
        // -16000 and 16000.
        level = std::clamp(level + static_cast<std::int32_t>(seed >> 20) - 2048, -16000, 16000);
        a.samples.push_back(level);
    }
    return a;
}

TEST_F(ItalianTest, TheComparisonsTableNamesTheFiguresAndWritesNumbersAsTheWindow) {
    TempDir dir;
    const WavBuilder a = Noise();
    // Both sides get the same file, so the comparison must report a null residual and A and B
    // equally loud.
    for (const char* side : {"A", "B"}) {
        fs::create_directories(dir.Path() / side);
        a.Write(dir.File(std::string(side) + "/01 uno.wav"));
    }
    ui::CompareDialog d(zeva.settings, dir.File("pagine"));
    QSignalSpy finished(&d, &ui::CompareDialog::Finished);
    d.PathA->setText(QString::fromStdString(dir.File("A")));
    d.PathB->setText(QString::fromStdString(dir.File("B")));
    d.Confronta->click();
    // While it runs the window says so.
    EXPECT_EQ(d.Stato->text().toStdString(), "Confronto in corso...");
    EXPECT_FALSE(d.InCorso->isHidden());
    EXPECT_FALSE(d.Confronta->isEnabled());
    // Finished may already have been emitted before the spy waits, so its count is checked first
    // and only then does the test wait up to a minute.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
    EXPECT_TRUE(d.InCorso->isHidden());
    // Where the pages are.
    EXPECT_EQ(d.Stato->text().toStdString(), "Pagine del confronto scritte in " + dir.File("pagine"));
    EXPECT_EQ(d.ApriPagina->toolTip().toStdString(), dir.File("pagine/index.html"));

    const std::string text = d.Testo->toPlainText().toStdString();
    // Raw field names, exponent notation, null values and zero-valued wording must not reach the
    // text.
    for (const char* absent : {"duration_s", "crest_sx", "counts_dx_1", "true_peak_dbtp", "e+0", "e-0",
                               "null ", "null)", "null\n", ",0 dB", "forte di 0", "piano di 0"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
    for (const char* present : {"durata (s)", "fattore di cresta SX", "campioni in fascia 1 DX",
                                "picco reale (dBTP)", "residuo nullo", "forte quanto A"})
        EXPECT_NE(text.find(present), std::string::npos) << present << "\n" << text;
}

TEST_F(ItalianTest, APageThatDoesNotOpenIsNamed) {
    TempDir dir;
    ui::CompareDialog d(zeva.settings, dir.File("pagine"));
    std::string asked;
    // The opener reports that the page did not open, which should make the dialog name the page.
    d.pageOpener = [&](const std::string& page) {
        asked = page;
        return ui::Opened::No;
    };
    d.OpenPage();
    EXPECT_EQ(asked, dir.File("pagine/index.html"));
    // The path appears both in the status line and in the single message shown.
    EXPECT_NE(d.Stato->text().toStdString().find(asked), std::string::npos);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find(asked), std::string::npos);
}

}  // namespace
}  // namespace zeva::test

/*
 * Tests Form1 as the program starts it: the first-run folders and settings file, the options
 * dialog shown before the window, the window's layout in each mode, the stop request, the Escape
 * key, the command state and reopening the options. The fixture's Start builds a Form1, hooks
 * onOptionsShown to record whether the dialog is visible while the window is still hidden, applies
 * the caller's changes, and clicks Continua only while the dialog is still open. Load returns
 * false when the dialog ended the program, and the window is shown only after a successful Load.
 */
#include "ui/mainwindow/form1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>

#include "core/state/version.h"
#include "ui/settings/options_dialog.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/picture_box.h"
#include "ui_test_support.h"

namespace zeva::test {
namespace {

using ui::Form1;
using ui::Opzioni;

class Form1Test : public UiTest {
  protected:
    // Starts the program as a user does: the options dialog first, left with "&Continua" unless
    // `inDialog` ended the program.
    bool Start(std::function<void(Opzioni&)> inDialog = {}) {
        form = std::make_unique<Form1>(zeva);
        // The hook runs while the dialog is open, before Load returns, so visibility here shows
        // the order of start-up.
        form->onOptionsShown = [this, inDialog](Opzioni& d) {
            dialogShown = d.isVisible();
            formShownUnderDialog = form->isVisible();
            if (inDialog) inDialog(d);
            // Skipped when the caller's changes already closed the dialog, as Termina does.
            if (zeva.state.FlagOpzioniAperto == kTrue) d.Command1->click();
        };
        const bool started = form->Load();
        if (started) form->show();
        return started;
    }
    std::string Ini() const { return programFolder.File("ZEVA.ini"); }

    std::unique_ptr<Form1> form;
    bool dialogShown = false;
    // Starts true so that a hook that never ran fails the check that the window was hidden under
    // the dialog.
    bool formShownUnderDialog = true;
};

TEST_F(Form1Test, FirstStartMakesTheFoldersAndAsksForOptionsFirst) {
    ASSERT_TRUE(Start());
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::is_directory(programFolder.Path() / "cd_da_analizzare" / "CD_varie"));
    EXPECT_TRUE(fs::is_directory(programFolder.Path() / "cd_da_analizzare" / "CD_esempio"));
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(formShownUnderDialog);
    EXPECT_TRUE(fs::exists(Ini()));

    EXPECT_EQ(form->windowTitle().toStdString(),
              "ZEVA.exe - Versione " + std::string(zeva::kVersionText) + " di talbrek");
    EXPECT_EQ(form->Label1->text().toStdString(), "scegli un file....oppure Fai_Tutto");
    EXPECT_EQ(form->Picture3->Background(), QColor(0, 255, 0));
    EXPECT_EQ(form->MenuVersione->text().toStdString(), "Versione " + std::string(zeva::kVersionText));
    EXPECT_EQ(form->Check3->text().toStdString(), "canale SX");
    EXPECT_EQ(form->Command1->text().toStdString(), "90 dB");
    EXPECT_EQ(form->Combo2->itemText(0).toStdString(), "07");
    EXPECT_EQ(form->Dir1->Path(), zeva.state.RootFolder);
    // The folder list and the file list share one place, so only one of them is in view at a time.
    EXPECT_EQ(form->Dir1->geometry(), form->File1->geometry());

    std::vector<std::string> menus;
    // Hidden menu entries are skipped, so the list is the menu bar a user sees.
    for (QAction* a : form->menuBar()->actions())
        if (a->isVisible()) menus.push_back(a->text().toStdString());
    EXPECT_EQ(menus, (std::vector<std::string>{"&File", "Opzioni", "SetRange", "Fai_Tutto",
                                               "Cartella_bmp_FFT", "&?", "INTERROMPI"}));
}

TEST_F(Form1Test, TheSpectrumAreaFollowsTheChosenMode) {
    struct Case {
        bool soloZeva;
        bool faiTutto;
        int height;  // the client area under the menu bar, pixels
        bool scope, fft, saltaZeva, musica;
    } cases[] = {
        // The outer 686 x 611 (or 486) of the layout less the frame, title and menu bar it counts.
        {true, false, 440, false, false, false, false},
        {false, false, 565, true, true, true, true},
        {false, true, 565, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        ASSERT_TRUE(Start([&](Opzioni& d) {
            d.Check6->setChecked(c.soloZeva);
            d.Check4->setChecked(c.faiTutto);
        }));
        // The client height differs by 565 - 440 = 125 pixels, which is 1875 twips at 15 twips a
        // pixel, the spectrum area.
        const QSize window(683, form->menuBar()->height() + c.height);
        EXPECT_EQ(form->size(), window);
        EXPECT_EQ(form->centralWidget()->size(), QSize(683, c.height));
        // The bottom bar lies right under the lowest picture, as the layout places it.
        const QWidget* lowest = c.scope ? form->ScopeFFT : form->Picture1;
        // 7770 / 15 = 518 with the spectrum, and 518 - 125 = 393 without it.
        EXPECT_EQ(form->Picture4->y(), c.scope ? 518 : 393);  // 7770 twips, less the spectrum area's 1875
        EXPECT_LE(form->Picture4->y() - lowest->geometry().bottom(), 3);
        // geometry().bottom() is the last pixel row, so the bar ends exactly at the client area's
        // edge.
        EXPECT_EQ(form->Picture4->geometry().bottom(), c.height - 1);
        EXPECT_EQ(form->ScopeFFT->isVisible(), c.scope);
        EXPECT_EQ(form->Command10->isVisible(), c.fft);
        EXPECT_EQ(form->FaiZEVA->isVisible(), c.saltaZeva);
        EXPECT_EQ(form->Check2->isVisible(), c.musica);
        EXPECT_TRUE(form->Command11->isVisible());
        // Whatever the attempt, the window keeps its size.
        form->resize(900, 300);
        EXPECT_EQ(form->size(), window);
    }
}

TEST_F(Form1Test, TerminaEndsTheProgramAndLeavesTheSettingsFileAlone) {
    const std::string stored = "[Options]\r\nDimZEVA=300\r\nFlagSoloZEVA=0\r\n";
    WriteAll(Ini(), stored);
    // Termina after editing a field ends the program, Load returns false, and the file stays
    // unchanged byte for byte.
    EXPECT_FALSE(Start([](Opzioni& d) {
        d.Text1->setText("999");
        d.Command10->click();
    }));
    EXPECT_EQ(ReadAll(Ini()), stored);
}

TEST_F(Form1Test, AutomaticModeSaysSoOnTheChart) {
    // The stored value -1 turns automatic mode on from the settings file.
    WriteAll(Ini(), "[Options]\r\nFlag_FaiTutto=-1\r\n");
    ASSERT_TRUE(Start());
    // The chart's idle face: red band, green band, and the text two band-heights down.
    const QImage& chart = form->Picture2->Image();
    EXPECT_EQ(chart.pixelColor(10, 2), QColor(225, 0, 0));
    EXPECT_EQ(chart.pixelColor(10, 14), QColor(225, 0, 0));
    EXPECT_EQ(chart.pixelColor(10, 24), QColor(0, 225, 0));
    bool inked = false;
    // Integer steps: 3855 / 8 = 481, times 2 = 962, then / 15 = 64, the first text row.
    const int textTop = 2 * (3855 / 8) / 15;
    for (int y = textTop; y < textTop + 16; ++y)
        for (int x = 0; x < 80; ++x) inked = inked || chart.pixelColor(x, y) != form->Picture2->Background();
    EXPECT_TRUE(inked);
}

TEST_F(Form1Test, StopRequestEscapeAndCommandState) {
    ASSERT_TRUE(Start([](Opzioni& d) { d.Check6->setChecked(false); }));
    // The request only raises the flag and changes the title; the running work has to notice the
    // flag.
    form->MenuInterrompi->trigger();
    EXPECT_EQ(zeva.state.FlagInterrompi, kTrue);
    EXPECT_EQ(form->windowTitle().toStdString(), "Interruzione in corso...attendere messaggio...");

    form->File1->hide();
    form->Picture8->show();
    form->Label2->show();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->Picture8->isVisible());
    EXPECT_FALSE(form->Label2->isVisible());
    EXPECT_TRUE(form->File1->isVisible());

    // The state is passed as the strings "NO" and "SI", and both buttons follow it.
    form->SetCommandState("NO");
    EXPECT_FALSE(form->Command1->isEnabled());
    EXPECT_FALSE(form->Command10->isEnabled());
    form->SetCommandState("SI");
    EXPECT_TRUE(form->Command1->isEnabled());
    EXPECT_TRUE(form->Command10->isEnabled());
}

TEST_F(Form1Test, ReopeningTheOptionsAppliesTheNewMode) {
    ASSERT_TRUE(Start());
    // The default mode after a first start is the short window without the spectrum.
    EXPECT_EQ(form->centralWidget()->height(), 440);
    form->onOptionsShown = [](Opzioni& d) {
        d.Check6->setChecked(false);
        d.Command1->click();
    };
    form->MenuPreferenze->trigger();
    // The new mode is applied as the dialog closes, growing the client area and placing the
    // spectrum under the waveform's left edge.
    EXPECT_EQ(form->centralWidget()->height(), 565);
    EXPECT_TRUE(form->ScopeFFT->isVisible());
    EXPECT_EQ(form->ScopeFFT->geometry().left(), form->Picture1->geometry().left());
}

}  // namespace
}  // namespace zeva::test

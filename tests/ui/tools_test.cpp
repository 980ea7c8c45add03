// The small windows: the limits dialog, the folder chooser, the header inspector, and the "&?" menu.

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "core/settings/profile_file.h"
#include "core/state/version.h"
#include "ui/compare/compare_dialog.h"
#include "ui/settings/folder_chooser.h"
#include "ui/stats/threshold_dialog.h"
#include "ui/tools/tool_windows.h"
#include "ui/widgets/list_controls.h"
#include "ui_test_support.h"
#include "wav_builder.h"

namespace zeva::test {
namespace {

namespace fs = std::filesystem;
using ToolsTest = StartedWindowTest;

// Reads Lrange0 to Lrange7 from [Options]; a "?" marks a key not stored, so eight of them mean
// nothing was written.
std::vector<std::string> Stored(const std::string& ini) {
    std::vector<std::string> out;
    for (int k = 0; k < 8; ++k)
        out.push_back(ReadProfileString(ini, "Options", "Lrange" + std::to_string(k), "?"));
    return out;
}

TEST_F(ToolsTest, TheLimitsDialog) {
    Start();
    const std::string ini = zeva.state.IniPath;
    {
        // Text1 is the array of eight limit boxes, indexed 0 to 7: box 5 opens with "0.707" and
        // box 7 is disabled.
        ui::SetRange d(zeva.settings, zeva.state);
        EXPECT_EQ(d.windowTitle().toStdString(), "Limiti per statustica");
        EXPECT_EQ(d.Text1[5]->text().toStdString(), "0.707");
        EXPECT_FALSE(d.Text1[7]->isEnabled());
        // Command3 fills a preset into the boxes, but closing with Command2 applies and stores
        // none of it, as the "?" below shows.
        d.Command3->click();
        d.Command2->click();  // "&Chiudi": nothing applied
    }
    EXPECT_EQ(Stored(ini)[0], "?");
    // Command3 and Command4 each fill one preset list of eight limits, and Command1 applies and
    // stores all eight. Box 0 then shows its limit with a dB figure, consistent with
    // 20·log10(1/32) ≈ -30.1 and 20·log10(1/128) ≈ -42.1.
    struct Case {
        bool second;
        std::vector<std::string> stored;
    } cases[] = {{false, {"32", "16", "8", "4", "2", "0.707", "0.85", "1"}},
                 {true, {"128", "64", "32", "16", "8", "0.25", "0.5", "1"}}};
    for (const Case& c : cases) {
        ui::SetRange d(zeva.settings, zeva.state);
        (c.second ? d.Command4 : d.Command3)->click();
        d.Command1->click();
        EXPECT_EQ(Stored(ini), c.stored);
        EXPECT_EQ(d.Text1[0]->text().toStdString(), c.second ? "128 pari a -42 dB" : "32 pai a -30 dB");
    }
    // A new dialog reads the stored limits back, showing 128 without the dB text; the settings
    // keep 0.25 from the second preset.
    ui::SetRange reopened(zeva.settings, zeva.state);
    EXPECT_EQ(reopened.Text1[0]->text().toStdString(), "128");
    EXPECT_EQ(zeva.settings.Lrange5, 0.25);

    // A limit typed with a comma is refused, naming its box; nothing is applied or stored.
    reopened.Text1[5]->setText("0,707");
    reopened.Text1[0]->setText("50");
    reopened.Command1->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("sesto limite"), std::string::npos);
    EXPECT_EQ(zeva.settings.Lrange0, 128);
    EXPECT_EQ(Stored(ini)[0], "128");
}

TEST_F(ToolsTest, TheFolderChooser) {
    Start();
    TempDir places;
    // The drive list given to Form2 is four folders; only d and f hold musica.cd, and only d's has
    // a track.
    for (const char* d : {"c", "d", "e", "f"}) fs::create_directories(places.Path() / d);
    fs::create_directories(places.Path() / "d" / "musica.cd");
    fs::create_directories(places.Path() / "f" / "musica.cd");
    Track(100, 1000).Write(places.File("d/musica.cd/t.wav"));
    const std::vector<std::string> drives = {places.File("c"), places.File("d"), places.File("e"),
                                             places.File("f")};
    const std::string album = Album("Album1");
    Track(100, 1000).Write(album + "/a.wav");
    form->Dir1->SetPath(album);
    // TrackList gives Form2 two hooks into the main window: one points File1 at a folder, the
    // other counts the tracks found there.
    ui::Form2::TrackList tracks{[&](const std::string& f) { form->File1->SetPath(f); },
                                [&] { return form->File1->count(); }};
    {
        ui::Form2 d(zeva.state, zeva.programFolder, album, tracks, drives, form.get());
        // MusicaCd looks through the drives in their order and takes the first that holds the
        // named folder. Here c has none, so d is chosen, and File1 and MusicFolder follow it.
        d.MusicaCd("musica.cd");  // the first place that has one: the second drive
        EXPECT_EQ(d.CartellaIniziale(), places.File("d/musica.cd"));
        EXPECT_EQ(form->File1->Path(), places.File("d/musica.cd"));
        EXPECT_EQ(zeva.state.MusicFolder, places.File("d/musica.cd"));
        // When no drive holds the name, the chooser stays where it was.
        d.MusicaCd("musica.cd2");  // none: stays where it was
        EXPECT_EQ(d.Dir1->Path(), places.File("d/musica.cd"));
        // A right click on the folder list closes the window and keeps a folder with tracks.
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        // A right click goes to the list's viewport, where Qt delivers mouse presses for item
        // views.
        QApplication::sendEvent(d.Dir1->viewport(), &click);
        EXPECT_EQ(form->File1->Path(), places.File("d/musica.cd"));
    }
    {
        ui::Form2 d(zeva.state, zeva.programFolder, album, tracks, drives, form.get());
        // Choosing a folder updates File1 at once; a folder without tracks leaves it empty.
        d.Dir1->SetPath(places.File("e"));  // no tracks there
        EXPECT_EQ(form->File1->count(), 0);
        // Rejecting puts File1 back on the album it started from, with its one track.
        d.reject();  // Esc
        EXPECT_EQ(form->File1->Path(), album);
        EXPECT_EQ(form->File1->count(), 1);
    }
}

TEST_F(ToolsTest, TheFolderChooserOffersOnlyTheMusicaCdFoldersThere) {
    Start();
    struct Case {
        std::vector<std::string> folders;  // made in the second place
        bool cd, cd2;
    };
    // Three cases: no folder, musica.cd only, and both. The MenuD and MenuD3 entries appear only
    // for the folders present in the second drive.
    for (const Case& c : {Case{{}, false, false}, Case{{"musica.cd"}, true, false},
                          Case{{"musica.cd", "musica.cd2"}, true, true}}) {
        TempDir places;
        for (const std::string& f : c.folders) fs::create_directories(places.Path() / "d" / f);
        fs::create_directories(places.Path() / "c");
        const std::vector<std::string> drives = {places.File("c"), places.File("d")};
        ui::Form2::TrackList tracks{[&](const std::string& f) { form->File1->SetPath(f); },
                                    [&] { return form->File1->count(); }};
        ui::Form2 d(zeva.state, zeva.programFolder, zeva.state.RootFolder, tracks, drives, form.get());
        // The dialog must be shown, because isVisible is false for any widget of a hidden window.
        d.show();
        EXPECT_EQ(d.MenuD->isVisible(), c.cd) << c.folders.size();
        EXPECT_EQ(d.MenuD3->isVisible(), c.cd2) << c.folders.size();
        if (c.cd2) {
            // The musica.cd2 entry takes the chooser straight to that folder.
            d.MenuD3->trigger();
            EXPECT_EQ(d.Dir1->Path(), places.File("d/musica.cd2"));
        }
    }
}

TEST_F(ToolsTest, TheHeaderInspectorAndTheHelpMenu) {
    const std::string album = Album("Album1");
    Track(100, 1000).Write(album + "/a.wav");
    // b.wav is a RIFF header cut short inside its format chunk, so the inspector's listing of it
    // is empty.
    WriteAll(album + "/b.wav", "RIFF\x10\0\0\0WAVEfmt ");  // cut short in its format chunk
    Start();
    form->Dir1->SetPath(album);
    std::vector<std::string> listings, summaries;
    // Each dialog is accepted on the next turn of the event loop, so its modal run returns and the
    // loop goes on. Only header-inspector dialogs record their two labels.
    form->onDialogShown = [&](QDialog* d) {
        if (auto* w = dynamic_cast<ui::AnalizzaWave*>(d)) {
            listings.push_back(w->Label1->text().toStdString());
            summaries.push_back(w->Label2->text().toStdString());
        }
        QTimer::singleShot(0, d, &QDialog::accept);
    };
    for (int row : {0, 1}) {
        form->File1->setCurrentRow(row);
        form->MenuAnalisiHeader->trigger();
    }
    ASSERT_EQ(listings.size(), 2u);
    EXPECT_NE(listings[0].find("23 (2) canali 2"), std::string::npos);
    EXPECT_EQ(summaries[0], "44100/16 Stereo");
    EXPECT_TRUE(listings[1].empty());

    messages.clear();
    form->MenuTabella->trigger();
    form->MenuAiuto->trigger();
    form->MenuVersione->trigger();
    // The three menu actions give five messages in all; only the first and the last are checked.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].text.rfind("Stima della memoria necessaria", 0), 0u);
    EXPECT_EQ(messages[4].text, "Aggiornamento dell' 18 Settembre 2021");
    EXPECT_EQ(form->MenuVersione->text().toStdString(), "Versione " + std::string(zeva::kVersionText));

    // No caption of the small windows is cut.
    ui::SetRange limits(zeva.settings, zeva.state, form.get());
    limits.show();
    EXPECT_EQ(ClippedCaptions(&limits), std::vector<std::string>{});
    // The chooser is built with no track hooks and no drives, only to measure its captions.
    ui::Form2 chooser(zeva.state, zeva.programFolder, album, {}, {}, form.get());
    chooser.show();
    EXPECT_EQ(ClippedCaptions(&chooser), std::vector<std::string>{});
    ui::AnalizzaWave inspector(album + "/a.wav", form.get());
    inspector.show();
    EXPECT_EQ(ClippedCaptions(&inspector), std::vector<std::string>{});

    // "Misure standard": nothing before an analysis, the measures after one.
    messages.clear();
    // Before any analysis both menus report that no track was analysed.
    form->MenuMisure->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.rfind("Nessuna traccia analizzata", 0), 0u);
    messages.clear();
    form->MenuProvenienza->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.rfind("Nessuna traccia analizzata", 0), 0u);
    form->File1->setCurrentRow(0);
    // Command11 analyses the selected track, after which the measures begin with its file name.
    form->Command11->click();
    messages.clear();
    form->MenuMisure->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.rfind("a.wav\r\n\r\nLoudness integrata: ", 0), 0u) << messages[0].text;
    EXPECT_NE(messages[0].text.find(" dBTP\r\nPicco ricostruito: "), std::string::npos);
    EXPECT_NE(messages[0].text.find(" dBFS\r\nDR: "), std::string::npos);
    EXPECT_NE(messages[0].text.find("\r\nOver inter-campione sx: "), std::string::npos);
    // "Provenienza": the track's samples are one channel twice, and never odd.
    messages.clear();
    // Track writes the same value to both channels, hence the identical channels. With peak 1000
    // the samples are 0, 1000 and -500, all multiples of 4, so the two low bits never change: 16 −
    // 2 = 14 effective bits.
    form->MenuProvenienza->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "a.wav\r\n\r\nBit di riempimento: solo 14 bit effettivi.\r\n"
              "Mono in due canali: i due canali sono identici.");

    bool shown = false;
    form->onDialogShown = [&](QDialog* d) {
        // The hook records whether the CDeX naming dialog appeared, checks its title and accepts
        // it like the others.
        shown = dynamic_cast<ui::Form3*>(d) != nullptr;
        EXPECT_EQ(d->windowTitle().toStdString(), "Impostare i nomi dei file .wav in CDeX....");
        QTimer::singleShot(0, d, &QDialog::accept);
    };
    form->MenuCDeX2->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(ui::Form3::Illustration().size(), QSize(592, 483));
}

TEST_F(ToolsTest, TheComparisonDialogShowsEachPairAndWritesItsPage) {
    // Three seconds of stereo noise, and the same made 6.02 dB quieter.
    WavBuilder a;
    // A linear congruential step gives the noise. seed >> 20 lies in 0..4095, so each sample moves
    // the level by -2048 to 2047, clamped to ±16000. 2·44100·3 = 264600 samples make three seconds
    // of stereo.
    std::uint32_t seed = 12345;
    std::int32_t level = 0;
    for (int k = 0; k < 2 * 44100 * 3; ++k) {
        seed = seed * 1664525u + 1013904223u;
        level = std::clamp(level + static_cast<std::int32_t>(seed >> 20) - 2048, -16000, 16000);
        a.samples.push_back(level);
    }
    WavBuilder b = a;
    // Halving every sample is 20·log10(0.5) ≈ -6.02 dB, the gain checked below.
    for (std::int32_t& v : b.samples) v /= 2;
    TempDir dir;
    a.Write(dir.File("a.wav"));
    b.Write(dir.File("b.wav"));

    ui::CompareDialog d(zeva.settings, dir.File("pagine"));
    // The comparison finishes asynchronously. The spy may already hold the signal, otherwise the
    // test waits up to 60 s for it.
    QSignalSpy finished(&d, &ui::CompareDialog::Finished);
    d.PathA->setText(QString::fromStdString(dir.File("a.wav")));
    d.PathB->setText(QString::fromStdString(dir.File("b.wav")));
    d.Confronta->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
    const std::string text = d.Testo->toPlainText().toStdString();
    EXPECT_NE(text.find("A: a.wav   B: b.wav"), std::string::npos) << text;
    // The window's words are Italian, its numbers written as the rest of the window writes them (the
    // tests' locale: a point); the page's are Italian, with a comma.
    EXPECT_NE(text.find("guadagno -6.02 dB"), std::string::npos) << text;
    EXPECT_NE(text.find("B è A abbassata di 6.0 dB"), std::string::npos) << text;
    EXPECT_TRUE(d.ApriPagina->isEnabled());
    // The first pair's page uses the Italian comma, while the window uses the point of the tests'
    // locale.
    const std::string page = ReadAll(dir.File("pagine/pair01.html"));
    EXPECT_NE(page.find("<html lang=\"it\">"), std::string::npos);
    EXPECT_NE(page.find("<th>guadagno</th><td>-6,02 dB</td>"), std::string::npos) << page;
    EXPECT_TRUE(fs::exists(dir.File("pagine/index.html")));

    // A track that is not there is said, and there is no page to open.
    d.PathB->setText(QString::fromStdString(dir.File("missing.wav")));
    d.Confronta->click();
    // The spy keeps counting, so this second run is done only once the count passes 1.
    ASSERT_TRUE(finished.count() > 1 || finished.wait(60000));
    EXPECT_NE(d.Testo->toPlainText().toStdString().find("missing.wav: file o cartella inesistente"),
              std::string::npos);
    // With a missing track there is no page, so ApriPagina is disabled again.
    EXPECT_FALSE(d.ApriPagina->isEnabled());
}

}  // namespace
}  // namespace zeva::test

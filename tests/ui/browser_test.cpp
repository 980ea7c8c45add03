/*
 * Exercises the main window's browsing path from end to end. Each test lays out album folders of
 * generated tracks, starts the window through the fixture, points Dir1 at a folder and selects
 * rows in File1. It then checks the labels, the captured message boxes, the files written beside
 * the track and the report text. Shared results are read from zeva.state and from the messages
 * list the fixture collects. The order matters: the files must exist before Start(), and the
 * folder must be set before rows are selected.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "audio_encoders.h"
#include "ui/mainwindow/form1.h"
#include "ui/settings/options_dialog.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/picture_box.h"
#include "ui_test_support.h"
#include "wav_builder.h"

namespace zeva::test {
namespace {

namespace fs = std::filesystem;
using ui::Form1;

using BrowserTest = StartedWindowTest;

TEST_F(BrowserTest, TheFolderListStaysInsideTheAlbumTree) {
    const std::string album = Album("Album1");
    const std::string empty = Album("Vuoto");
    Track(100, 1000).Write(album + "/a.wav");
    Track(100, 1000).Write(album + "/b.WAV");
    WriteAll(album + "/notes.txt", "x");
    Start();
    const std::string root = zeva.state.RootFolder;

    // A folder with tracks lists only its two wave files, whatever the case of their extension,
    // and leaves out notes.txt; the folder list itself stays hidden.
    form->Dir1->SetPath(album);
    EXPECT_EQ(form->File1->count(), 2);
    EXPECT_FALSE(form->Dir1->isVisible());

    // The menu brings the folder list into view, so the checks below also show that it stays
    // visible after each snap back.
    form->MenuMostraCartella->trigger();
    form->Dir1->SetPath(empty);  // no track: back to the root
    EXPECT_EQ(form->Dir1->Path(), root);
    EXPECT_TRUE(form->Dir1->isVisible());

    form->Dir1->SetPath(programFolder.Str());  // outside the tree: snaps back
    EXPECT_EQ(form->Dir1->Path(), root);
    EXPECT_TRUE(form->Dir1->isVisible());
}

TEST_F(BrowserTest, SelectAnalyseAndReport) {
    const std::string album = Album("Album1");
    Track(2000, 32767).Write(album + "/nome_01.wav");
    Start();
    form->Dir1->SetPath(album);
    form->File1->setCurrentRow(0);
    // 2000 samples at 44100 Hz last 0.045 s, shown rounded as 00.05; the FFT takes 2^11 = 2048
    // points, and 2048 - 2000 gives the padding of 048.
    EXPECT_EQ(Text(form->Label3),
              "16/44,100 Stereo 2,000 campioni pari a 00.05 sec.\r\nFFT: 2^11 con padding di 048 campioni.");
    EXPECT_TRUE(form->Command11->isEnabled());
    EXPECT_EQ(Text(form->Label1), "Avanti... per calcolo della distrubuzione statistica ampiezza....");
    EXPECT_EQ(form->Combo2->itemText(form->Combo2->count() - 1).toStdString(), "11 Tutto");

    // The analysis runs synchronously inside the click, so the message, labels and saved bitmap
    // can be checked right after it.
    form->Command11->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, " fatto...(fare click sulla figura di Lissajous...)");
    EXPECT_EQ(Text(form->Label1), "...fatto...selezionare un file");
    EXPECT_TRUE(form->Picture8->isVisible());
    EXPECT_FALSE(form->File1->isVisible());
    EXPECT_EQ(Text(form->Label2).substr(0, 9), "CF__Left=");
    EXPECT_EQ(form->Picture3->Background(), QColor(0, 255, 0));  // green again once the figures are saved
    EXPECT_TRUE(fs::exists(album + "/nome_01.bmp"));

    const std::string report = Report();
    // rfind with position 0 works as a prefix test: a blank line, the header, a blank line, then
    // the track's row with its peak of 32767.
    ASSERT_EQ(report.rfind("\r\nTrac\tPick\tCrestF\tSlewRate\r\n\r\nnome_01\t32767\t", 0), 0u) << report;
    EXPECT_EQ(report.substr(report.size() - 6), "\t <<\r\n");
    // Four line ends: the leading blank, the header, the blank after it and the single track row,
    // so exactly one row was added.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 4);
    EXPECT_EQ(form->ListaBuffa->count(), 1);

    // Escape undoes what the analysis showed: the list comes back over the Lissajous figure.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->File1->isVisible());
    EXPECT_FALSE(form->Picture8->isVisible());
}

TEST_F(BrowserTest, RefusedTracksSayWhy) {
    const std::string album = Album("Album1");
    WavBuilder eight = Track(10, 100);
    eight.bits = 8;
    eight.Write(album + "/1_otto.wav");
    WavBuilder slow = Track(10, 100);
    slow.rate = 22049;
    slow.Write(album + "/2_lento.wav");
    WavBuilder ok = Track(10, 100);
    ok.rate = 22050;
    ok.Write(album + "/3_ok.wav");
    // A text file with a .wav name is listed but fails when its header is read.
    WriteAll(album + "/4_testo.wav", "just some text, not a track");
    Track(10, 100, 1).Write(album + "/5_mono.wav");
    Track(10, 100).Write(album + "/6_sparito.wav");
    Start();
    form->Dir1->SetPath(album);
    // Removed only after the listing, so row 5 is still shown but its file is gone when it is
    // selected.
    fs::remove(album + "/6_sparito.wav");

    // Each row's expected Label4 text and whether the track is accepted, with the rows in the
    // listing's name order.
    struct Case {
        int row;
        const char* label4;
        bool accepted;
    } cases[] = {
        {0, "file a 8 bit: non viene analizzato....", false},
        {1, "campionamento inferiore a 22100: non viene analizzato....", false},
        {2, "", true},
        {3, "ERRORE: LETTURA HEADER...", false},
        {4, "", true},
        {5, "ERRORE: file non disponibile....", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Cleared on each row so that the message count belongs to that row alone.
        messages.clear();
        form->File1->setCurrentRow(c.row);
        EXPECT_EQ(Text(form->Label4), c.label4);
        // The rate boundary shows here: 22049 Hz is refused and 22050 Hz is accepted.
        EXPECT_EQ(zeva.state.FlagNoTrack == kFalse, c.accepted);
        if (c.row == 3) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, "Formato sconosciuto");
            EXPECT_EQ(messages[0].icon, ui::MsgIcon::Warning);
        }
        // The mono track is accepted, with the channel box disabled and fixed to the left channel.
        if (c.row == 4) {
            EXPECT_NE(Text(form->Label3).find("Mono "), std::string::npos);
            EXPECT_FALSE(form->Check3->isEnabled());
            EXPECT_EQ(form->Check3->text().toStdString(), "canale SX");
        }
    }
}

TEST_F(BrowserTest, DeletingMovesTheTrackToTheTrash) {
    const std::string album = Album("Album1");
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) Track(10, 100).Write(album + "/" + name);
    Start();
    form->Dir1->SetPath(album);
    form->File1->setCurrentRow(1);
    // Deletion moves the file into the freedesktop-style Trash/files folder under the fixture's
    // trash root instead of erasing it.
    form->MenuCancella->trigger();
    EXPECT_FALSE(fs::exists(album + "/b.wav"));
    EXPECT_TRUE(fs::exists(trash->Path() / "Trash" / "files" / "b.wav"));
    ASSERT_EQ(form->File1->count(), 2);
    EXPECT_EQ(form->File1->currentRow(), 1);  // the next track, c.wav, is selected
    EXPECT_EQ(zeva.state.TrackPath, album + "/c.wav");

    QTest::keyClick(form->File1, Qt::Key_Delete);  // the last entry: nothing follows it
    EXPECT_FALSE(fs::exists(album + "/c.wav"));
    EXPECT_EQ(form->File1->count(), 1);
    // With nothing left after the deleted row, no row is selected and the track summary is
    // cleared.
    EXPECT_EQ(form->File1->currentRow(), -1);
    EXPECT_TRUE(Text(form->Label3).empty());
}

TEST_F(BrowserTest, AutomaticModeAnalysesOnSelectionAndRunsOneAnalysisAtATime) {
    const std::string album = Album("Album1");
    // A million samples make the analysis long enough to yield to the event loop partway through.
    Track(1000001, 20000).Write(album + "/lungo.wav");
    Track(100, 20000).Write(album + "/corto.wav");
    Start(true);
    form->Dir1->SetPath(album);
    QTest::qWait(30);  // let the window's next yield come due
    // While the first analysis yields to the window, a second start and another selection arrive.
    bool arrived = false;
    // The zero-delay timer fires during one of the first analysis's yields, so it sees the run in
    // progress and tries to start a second run and change the selection.
    QTimer::singleShot(0, form.get(), [&] {
        arrived = form->AnalysisRunning();
        form->AnalyzeTrack();
        form->File1->setCurrentRow(0);
    });
    // In automatic mode the selection alone starts the analysis, and this call returns only after
    // it finishes.
    form->File1->setCurrentRow(1);  // lungo.wav
    EXPECT_TRUE(arrived);
    // The selection made during the run did not take effect.
    EXPECT_EQ(form->File1->currentRow(), 1);
    const std::string report = Report();
    // Still only one track row, so the second start added nothing.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 4) << report;
    EXPECT_NE(report.find("lungo\t"), std::string::npos);
    EXPECT_EQ(zeva.state.SampleCount, 1000001);
}

TEST_F(BrowserTest, WaveformFollowsTheScrollBarAndTheMagnification) {
    const std::string album = Album("Album1");
    Track(5000, 16000).Write(album + "/a.wav");
    Start();
    form->Dir1->SetPath(album);
    form->File1->setCurrentRow(0);
    form->Command11->click();
    // Kept as a reference to show later that the view settings round-trip back to the same
    // drawing.
    const QImage first = form->Picture1->Image();
    form->Combo2->setCurrentIndex(0);  // 128 samples
    // setCurrentIndex does not emit activated, so the signal is raised by hand as a user's choice
    // would raise it.
    emit form->Combo2->activated(0);
    form->HScroll1->setValue(1024);
    // The view shows the track's last 128 samples: 5000 - 128 = 4872 up to 5000.
    EXPECT_EQ(zeva.state.ViewStart, 5000 - 128);
    EXPECT_EQ(zeva.state.ViewEnd, 5000);
    form->HScroll1->setValue(0);
    form->Combo2->setCurrentIndex(form->Combo2->count() - 1);
    emit form->Combo2->activated(form->Combo2->count() - 1);
    EXPECT_EQ(form->Picture1->Image(), first);
    // The sample-count label shows at the top left, except for the last two lengths.
    auto labelled = [&] {
        const QImage& image = form->Picture1->Image();
        for (int y = 1; y < 14; ++y)
            for (int x = 1; x < 60; ++x)
                if (image.pixelColor(x, y) != form->Picture1->Background() &&
                    image.pixelColor(x, y) != QColor(255, 0, 0))
                    return true;
        return false;
    };
    EXPECT_FALSE(labelled());
    // The first index and the third from last are labelled, while the second from last is not.
    for (int index : {0, form->Combo2->count() - 3, form->Combo2->count() - 2}) {
        form->Combo2->setCurrentIndex(index);
        emit form->Combo2->activated(index);
        EXPECT_EQ(labelled(), index < form->Combo2->count() - 2) << index;
    }
    form->Combo2->setCurrentIndex(form->Combo2->count() - 1);
    emit form->Combo2->activated(form->Combo2->count() - 1);
    // Each click steps the magnification from x 1 to x 2, then x 4, then back to x 1, so the final
    // image can match the first.
    for (const char* caption : {"x 2", "x 4", "x 1"}) {
        form->Command9->click();
        EXPECT_EQ(form->Command9->text().toStdString(), caption);
    }
    EXPECT_EQ(form->Picture1->Image(), first);
}

TEST_F(BrowserTest, TheHistoryReportOpensWithTheDesktopsProgram) {
    Start();
    std::vector<std::string> opened;
    // The stub records each path and reports failure, which should make the window tell the user.
    form->documentOpener = [&](const std::string& path) {
        opened.push_back(path);
        return false;
    };
    form->MenuReport->trigger();  // no report yet: nothing happens
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(messages.empty());
    // The report lives in the program folder's cd_da_analizzare; once it exists the menu tries to
    // open it.
    WriteAll(programFolder.File("cd_da_analizzare/report.txt"), "\r\n");
    form->MenuReport->trigger();
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Nessun eseguibile associato a  " + opened[0]);
}

TEST_F(BrowserTest, FlacAndTheOtherFormatsAreListedWithTheWaveTracks) {
    const std::string album = Album("Album1");
    const std::vector<std::uint8_t> flac = EncodeFlac(Track(3000, 20000));
    // The FLAC bytes come from the same generated track, so the analysis can check its peak of
    // 20000.
    WriteAll(album + "/1_brano.flac", std::string(flac.begin(), flac.end()));
    // An uppercase .MP3 is still listed, and cover.jpg is not, which makes three entries.
    WriteAll(album + "/2_brano.MP3", std::string("\xFF\xFB\x90\x40") + std::string(60, '\x11'));
    Track(100, 1000).Write(album + "/3_brano.wav");
    WriteAll(album + "/cover.jpg", "x");
    Start();
    form->Dir1->SetPath(album);
    ASSERT_EQ(form->File1->count(), 3);

    form->File1->setCurrentRow(0);
    EXPECT_EQ(Text(form->Label3).rfind("FLAC 16 bit 44100 Hz Stereo\r\n3,000 campioni pari a ", 0), 0u)
        << Text(form->Label3);
    form->Command11->click();
    EXPECT_EQ(Text(form->Label1), "...fatto...selezionare un file");
    const std::string summary = Text(form->Label3);
    // 16 characters: the line break (2) followed by "MD5 verificato" (14).
    EXPECT_EQ(summary.substr(summary.size() - 16), "\r\nMD5 verificato");
    EXPECT_TRUE(fs::exists(album + "/1_brano.bmp"));
    EXPECT_NE(Report().find("\r\n1_brano\t20000\t"), std::string::npos);

    messages.clear();
    form->File1->setCurrentRow(1);
    EXPECT_EQ(Text(form->Label4), "MP3, formato con perdita: non analizzato");
    EXPECT_TRUE(messages.empty());  // a known format, not "Formato sconosciuto"
    EXPECT_EQ(zeva.state.FlagNoTrack, kTrue);
}

}  // namespace
}  // namespace zeva::test

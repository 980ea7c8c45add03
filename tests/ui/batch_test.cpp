// "Fai_Tutto" over a temporary cd_da_analizzare, and the figures beside each track.

#include "core/reports/batch.h"

#include <unistd.h>

#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/state/file_write.h"
#include "ui/settings/options_dialog.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/picture_box.h"
#include "ui_test_support.h"

namespace zeva::test {
namespace {

namespace fs = std::filesystem;

class BatchTest : public StartedWindowTest {
  protected:
    // An album done already (_A), one with two tracks (B), one with none (C).
    void ThreeAlbums() {
        Track(3000, 20000).Write(Album("_A") + "/x.wav");
        Track(3000, 20000).Write(Album("B") + "/b1.wav");
        Track(2000, 10000).Write(Album("B") + "/b2.wav");
        Album("C");
    }
    std::string Root() const { return programFolder.File("cd_da_analizzare"); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& m : messages) out.push_back(m.text);
        return out;
    }
};

TEST_F(BatchTest, EveryNewAlbumIsAnalysedPagedAndMarkedDone) {
    ThreeAlbums();
    Start();
    form->MenuFaitu->trigger();

    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, ConfermaFaiTutto(form->BatchOptionsOf(zeva.settings)));
    EXPECT_EQ(messages[0].buttons, ui::MsgButtons::OkCancel);
    EXPECT_EQ(messages[1].text, "tutto fatto (salvo errori ...)\r\nalbum analizzati: 1");
    EXPECT_FALSE(fs::exists(Root() + "/B"));
    EXPECT_TRUE(fs::exists(Root() + "/_B/B.htm"));
    EXPECT_TRUE(fs::exists(Root() + "/_B/b1.bmp"));
    EXPECT_TRUE(fs::exists(Root() + "/_B/b2_L.bmp"));
    EXPECT_TRUE(fs::is_directory(Root() + "/C"));
    EXPECT_FALSE(fs::exists(Root() + "/_A/_A.htm"));
    const std::string report = Report();
    const std::size_t b1 = report.find("\r\nb1\t"), b2 = report.find("\r\nb2\t");
    ASSERT_NE(b1, std::string::npos);
    ASSERT_NE(b2, std::string::npos);
    EXPECT_LT(b1, b2);
    EXPECT_EQ(report.substr(report.size() - 4), "\r\n\r\n");  // the album closed by an empty line
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 6);
    const std::string page = ReadAll(Root() + "/_B/B.htm");
    EXPECT_NE(page.find("01 b1\t"), std::string::npos);
    EXPECT_NE(page.find("02 b2\t"), std::string::npos);
    EXPECT_EQ(zeva.settings.Flag_FaiTutto, kFalse);
    EXPECT_TRUE(form->Command1->isEnabled());
    EXPECT_EQ(form->Picture3->Background(), QColor(0, 255, 0));

    // A second run finds only C, which has nothing to analyse; a third finds no album at all.
    messages.clear();
    form->MenuFaitu->trigger();
    EXPECT_EQ(Texts(), (std::vector<std::string>{ConfermaFaiTutto(form->BatchOptionsOf(zeva.settings)),
                                                 "nessun album da analizzare"}));
    EXPECT_TRUE(fs::is_directory(Root() + "/C"));
    fs::remove(Root() + "/C");
    messages.clear();
    form->MenuFaitu->trigger();
    EXPECT_EQ(Texts(), (std::vector<std::string>{ConfermaFaiTutto(form->BatchOptionsOf(zeva.settings)),
                                                 "nessun album da analizzare"}));
    EXPECT_EQ(Report(), report);
}

TEST_F(BatchTest, CancelAnEmptyRootAndAStopLeaveThingsAsTheyWere) {
    ThreeAlbums();
    Start();
    answer = ui::MsgAnswer::Cancel;
    form->MenuFaitu->trigger();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(fs::exists(Root() + "/B"));
    EXPECT_FALSE(fs::exists(Root() + "/report.txt"));
    EXPECT_EQ(zeva.settings.Flag_FaiTutto, kFalse);  // as the run found it
    EXPECT_TRUE(form->Command1->isEnabled());

    // "INTERROMPI" during B's second track: no page, B keeps its name, the final box.
    answer = ui::MsgAnswer::Ok;
    messages.clear();
    int figures = 0;
    form->saveFigures = [&](const std::string& suffix) {
        form->SalvaFigure(suffix);
        if (++figures == 2) form->MenuInterrompi_Click();
    };
    form->MenuFaitu->trigger();
    EXPECT_EQ(figures, 2);
    // Told as a stop, not as a run done: B (in progress) is left; C has no track to analyse.
    EXPECT_EQ(Texts().back(),
              "Fai_Tutto interrotto: album completati 0, album da fare 1\r\n"
              "(gli album da fare saranno analizzati di nuovo)");
    EXPECT_TRUE(fs::exists(Root() + "/B"));
    EXPECT_FALSE(fs::exists(Root() + "/B/B.htm"));
    EXPECT_EQ(zeva.settings.Flag_FaiTutto, kFalse);
    EXPECT_FALSE(form->BatchRunning());

    // With "Salta ZEVA" checked the confirmation says nothing of it.
    messages.clear();
    answer = ui::MsgAnswer::Cancel;
    form->FaiZEVA->setChecked(true);
    form->MenuFaitu->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.find("esegue ZEVA"), std::string::npos);
}

TEST_F(BatchTest, TheFiguresBesideEachTrack) {
    const std::string album = Album("Album1");
    Track(3000, 20000).Write(album + "/a.wav");
    Track(3000, 20000, 1).Write(album + "/m.wav");
    Start();
    zeva.settings.FlagSalvaBMP = kTrue;
    form->Dir1->SetPath(album);
    form->File1->setCurrentRow(0);
    form->Command11->click();
    const QImage capture(QString::fromStdString(album + "/a.bmp"));
    EXPECT_EQ(capture.size(), form->size());
    EXPECT_EQ(QImage(QString::fromStdString(album + "/a_L.bmp")).size(), QSize(500, 500));
    EXPECT_EQ(QImage(QString::fromStdString(album + "/a_B.bmp")).size(), form->Picture2->Image().size());
    const auto first = fs::last_write_time(album + "/a.bmp");

    // A mono track has no Lissajous figure; without the chart option only the capture is written.
    zeva.settings.FlagSalvaBMP = kFalse;
    form->File1->setCurrentRow(1);
    form->Command11->click();
    EXPECT_TRUE(fs::exists(album + "/m.bmp"));
    EXPECT_FALSE(fs::exists(album + "/m_L.bmp"));
    EXPECT_FALSE(fs::exists(album + "/m_B.bmp"));

    // The same track again replaces its files (and leaves no temporary file behind).
    form->File1->setCurrentRow(0);
    form->Command11->click();
    EXPECT_GE(fs::last_write_time(album + "/a.bmp"), first);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(album)) ++files;
    EXPECT_EQ(files, 6);  // a.wav, m.wav, a.bmp, a_L.bmp, a_B.bmp, m.bmp

    // The figures folder opens in the file manager.
    std::string opened;
    form->folderOpener = [&](const std::string& folder) {
        opened = folder;
        return true;
    };
    messages.clear();
    form->MenuBMPFFT->trigger();
    EXPECT_EQ(opened, Root());
    EXPECT_TRUE(messages.empty());
}

// A figure or an album page that cannot be written is told (a box once per run), and an album
// whose page is missing stays to be done.
TEST_F(BatchTest, AFigureOrAPageNotWrittenIsTold) {
    const std::string album = Album("Album1");
    Track(3000, 20000).Write(album + "/a.wav");
    Track(3000, 20000).Write(album + "/b.wav");
    fs::create_directory(album + "/a.bmp");  // in the way of the capture
    fs::create_directory(album + "/b.bmp");
    Start();
    for (int row : {0, 1}) {
        form->Dir1->SetPath(album);
        form->File1->setCurrentRow(row);
        form->Command11->click();
    }
    EXPECT_NE(
        form->Label1->text().toStdString().find("ATTENZIONE: BMP non salvati:\r\n" + album + "/b.bmp ("),
        std::string::npos)
        << form->Label1->text().toStdString();
    std::vector<std::string> boxes;
    for (const std::string& t : Texts())
        if (t.rfind("Impossibile salvare", 0) == 0) boxes.push_back(t);
    ASSERT_EQ(boxes.size(), 1u);  // one box for the run
    EXPECT_EQ(boxes[0].rfind("Impossibile salvare le figure:\r\n" + album + "/a.bmp (", 0), 0u) << boxes[0];

    // The batch run: the page cannot replace a folder, so the album is not marked done.
    fs::remove(album + "/a.bmp");
    fs::remove(album + "/b.bmp");
    fs::create_directory(album + "/Album1.htm");
    zeva.settings.FlagPaginaHtm = kTrue;
    messages.clear();
    form->MenuFaitu->trigger();
    EXPECT_TRUE(fs::is_directory(album));
    EXPECT_FALSE(fs::exists(Root() + "/_Album1"));
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().text.find("pagina dell'album non scritta (sarà analizzato di nuovo): Album1"),
              std::string::npos)
        << messages.back().text;
}

// report.txt that cannot take an album's closing line is told, with its path; the album is done.
TEST_F(BatchTest, AClosingLineNotWrittenIsTold) {
    Track(3000, 20000).Write(Album("B") + "/b1.wav");
    Start();
    const ScopedWriteCall full([](int fd, const void* data, std::size_t size) -> long {
        if (size == 2 && std::memcmp(data, "\r\n", 2) == 0) {
            errno = ENOSPC;
            return -1;
        }
        return static_cast<long>(::write(fd, data, size));
    });
    form->MenuFaitu->trigger();
    const std::string told = "Impossibile aggiungere a report.txt la riga vuota che chiude l'album:\r\n" +
                             Root() + "/report.txt: ";
    const std::vector<std::string> texts = Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [&](const std::string& t) { return t.rfind(told, 0) == 0; }),
              1)
        << testing::PrintToString(texts);
    EXPECT_TRUE(fs::exists(Root() + "/_B/B.htm"));
}

}  // namespace
}  // namespace zeva::test

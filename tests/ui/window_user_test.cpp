// The window as a user meets it: choices that are kept, controls that follow the mode, what a run
// says at its end, the keyboard, and the header inspector's path.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <functional>

#include "audio_encoders.h"
#include "ui/compare/compare_dialog.h"
#include "ui/reports/on_top.h"
#include "ui/settings/options_dialog.h"
#include "ui/tools/tool_windows.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/picture_box.h"
#include "ui_test_support.h"

namespace zeva::test {
namespace {

namespace fs = std::filesystem;

// Window tests that start from a given ZEVA.ini and answer the options dialog that Load shows.
class WindowUserTest : public StartedWindowTest {
  protected:
    // The default music root under the program folder. Several tests expect albums and results
    // there.
    std::string Root() const { return programFolder.File("cd_da_analizzare"); }
    // Starts with the options file given, noting what the options dialog shows as music folder.
    void StartWith(const std::string& ini, const std::function<void(ui::Opzioni&)>& choose = {}) {
        // The options file is written before the form is built, so Load reads it.
        WriteAll(programFolder.File("ZEVA.ini"), ini);
        form = std::make_unique<ui::Form1>(zeva);
        // Load opens the options dialog, and this hook answers it. It records Text3, applies any
        // extra choice, then presses Command1.
        form->onOptionsShown = [this, choose](ui::Opzioni& d) {
            shownMusicFolder = d.Text3->text().toStdString();
            if (choose) choose(d);
            d.Command1->click();
        };
        // The test stops here if Load fails. show follows so that the isVisible checks in the
        // tests can hold.
        ASSERT_TRUE(form->Load());
        form->show();
    }
    std::string shownMusicFolder;
};

TEST_F(WindowUserTest, TheMusicFolderChosenIsReadBackShownAndOpened) {
    const std::string album = Album("Mio Album");
    Track(500, 1000).Write(album + "/a.wav");
    fs::create_directories(programFolder.File("altrove"));
    Track(500, 1000).Write(programFolder.File("altrove/b.wav"));
    struct Case {
        std::string stored, opened;
    };
    // In the third case the stored folder does not exist. The dialog still shows the stored text,
    // but the file list opens on Root().
    const std::vector<Case> cases = {
        {album, album},                                                  // an album under the root
        {programFolder.File("altrove"), programFolder.File("altrove")},  // a folder elsewhere
        {programFolder.File("sparita"), Root()},                         // gone: as at first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case builds a new form from an ini that holds only DirMusicaCD.
        StartWith("[General]\r\nDirMusicaCD=" + c.stored + "\r\n");
        EXPECT_EQ(shownMusicFolder, c.stored);
        EXPECT_EQ(form->File1->Path(), c.opened);
        // "Continua" stores the folder shown, not the default.
        EXPECT_NE(ReadAll(programFolder.File("ZEVA.ini")).find("DirMusicaCD=" + c.stored + "\r\n"),
                  std::string::npos);
    }
}

// Album B holds two tracks. After the automatic run, b2.wav must be found under "_B", so the album
// was processed and moved there.
TEST_F(WindowUserTest, AfterFaiTuttoTheWindowShowsWhatExistsAndFollowsTheMode) {
    Track(3000, 20000).Write(Album("B") + "/b1.wav");
    Track(2000, 10000).Write(Album("B") + "/b2.wav");
    // Automatic mode with the spectrum: "&FFT" stands aside while the spectrum follows by itself.
    StartWith("[Options]\r\nFlag_FaiTutto=-1\r\nFlagSoloZEVA=0\r\n");
    EXPECT_FALSE(form->Command10->isVisible());
    form->MenuFaitu->trigger();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "tutto fatto (salvo errori ...)\r\nalbum analizzati: 1");
    ASSERT_TRUE(fs::exists(Root() + "/_B/b2.wav"));

    // The caption names the last track where it now is; the run left the manual mode and its button.
    EXPECT_EQ(form->windowTitle().toStdString(), Root() + "/_B/b2.wav");
    // The run also resets Flag_FaiTutto in the settings, which is why Command10 becomes visible
    // again.
    EXPECT_EQ(zeva.settings.Flag_FaiTutto, kFalse);
    EXPECT_TRUE(form->Command10->isVisible());

    // "Misure standard" measures the track on screen.
    messages.clear();
    form->MenuMisure->trigger();
    ASSERT_EQ(messages.size(), 1u);
    // The message has to start with the track's file name, followed by a blank line and the
    // integrated loudness.
    EXPECT_EQ(messages[0].text.rfind("b2.wav\r\n\r\nLoudness integrata: ", 0), 0u) << messages[0].text;
}

TEST_F(WindowUserTest, AStopAfterAnAlbumDoneTellsTheAlbumsDoneAndLeft) {
    Track(2000, 20000).Write(Album("A") + "/a.wav");
    Track(2000, 20000).Write(Album("B") + "/b.wav");
    Track(2000, 20000).Write(Album("C") + "/c.wav");
    Start();
    // The hook still calls SalvaFigure, so figures are saved as usual. The stop is requested only
    // once "_A" exists, which places it after the first album is complete.
    form->saveFigures = [&](const std::string& suffix) {
        form->SalvaFigure(suffix);
        if (fs::exists(Root() + "/_A")) form->MenuInterrompi_Click();  // during B
    };
    form->MenuFaitu->trigger();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text,
              "Fai_Tutto interrotto: album completati 1, album da fare 2\r\n"
              "(gli album da fare saranno analizzati di nuovo)");
    // Album B keeps its name without the underscore, because it was left unfinished.
    EXPECT_TRUE(fs::exists(Root() + "/B"));
}

TEST_F(WindowUserTest, WithoutAFileManagerTheFiguresFolderIsNamed) {
    Start();
    // An opener that returns false stands for a desktop with no file manager. The single message
    // must then contain the root folder.
    form->folderOpener = [](const std::string&) { return false; };
    form->MenuBMPFFT->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find(Root()), std::string::npos);
}

TEST_F(WindowUserTest, AltFOpensTheFileMenuAndTheButtonKeepsItsCaption) {
    zeva.settings.FlagSoloZEVA = kFalse;
    Start();
    // FlagSoloZEVA is set both before and after Start, and the layout is reapplied. This keeps
    // Command10 shown whatever Start left in the settings.
    zeva.settings.FlagSoloZEVA = kFalse;
    form->ApplyOptionsLayout();
    form->activateWindow();
    // The form must be the active window for the Alt shortcut to reach its menu bar.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(form->Command10->isVisible());
    EXPECT_EQ(form->Command10->text().toStdString(), "&FFT");
    bool opened = false;
    QObject::connect(form->MenuFile, &QMenu::aboutToShow, [&] {
        opened = true;
        // Closing through a zero-delay timer lets the menu finish opening and then return. A menu
        // left open would block the test.
        QTimer::singleShot(0, form->MenuFile, &QMenu::close);
    });
    QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_TRUE(opened);
    // Command10's caption "&FFT" also gives it Alt+F. The keystroke must open the File menu, not
    // move focus to that button.
    EXPECT_FALSE(form->Command10->hasFocus());
}

TEST_F(WindowUserTest, TheHeaderInspectorKeepsBothEndsOfALongPath) {
    // The sixty x's and the long name make a path too long to show whole.
    const std::string album = Album(std::string(60, 'x') + " Un album dal nome molto lungo");
    const std::string path = album + "/01 La prima traccia.wav";
    Track(100, 1000).Write(path);
    Start();
    ui::AnalizzaWave inspector(path, form.get());
    inspector.show();
    EXPECT_EQ(ClippedCaptions(&inspector), std::vector<std::string>{});
    const QString listing = inspector.Label1->text();
    // The first line of the listing is the text before the first "\r\n".
    const std::string first = listing.left(listing.indexOf("\r\n")).toStdString();
    const std::string name = "01 La prima traccia.wav";
    // The first line must begin with the first five characters of the program folder and end with
    // the full file name. Only the middle may be shortened, and the tooltip keeps the whole path.
    EXPECT_EQ(first.rfind(programFolder.Str().substr(0, 5), 0), 0u) << first;
    ASSERT_GT(first.size(), name.size());
    EXPECT_EQ(first.substr(first.size() - name.size()), name) << first;
    EXPECT_EQ(inspector.Label1->toolTip().toStdString(), path);
}

// A spectrum window over an album with one track: its left channel a sine of 1 kHz, its right one
// of 5 kHz, 8192 frames.
class SpectrumWindowTest : public WindowUserTest {
  protected:
    void StartWithSpectrum() {
        const std::string album = Album("Album1");
        WavBuilder b;
        for (int i = 0; i < 8192; ++i) {
            // Amplitudes 12000 and 9000 stay well inside the 16-bit range. The phase is computed
            // against 44100 frames per second.
            const auto l = static_cast<std::int32_t>(12000 * std::sin(2 * M_PI * 1000.0 * i / 44100));
            const auto r = static_cast<std::int32_t>(9000 * std::sin(2 * M_PI * 5000.0 * i / 44100));
            // Each frame is inserted as a left sample followed by a right sample.
            b.samples.insert(b.samples.end(), {l, r});
        }
        b.Write(album + "/sine.wav");
        StartWith("[Options]\r\nFlagSoloZEVA=0\r\n",
                  [](ui::Opzioni& d) { d.Check4->setChecked(false); });  // the spectrum on request
        form->Dir1->SetPath(album);
        form->File1->setCurrentRow(0);
        // Selecting the single track and clicking Command11 analyses it, so the spectrum and
        // waveform tests start from a loaded track.
        form->Command11->click();
    }
    QImage Fft() {
        form->Command10->click();
        // Clicks "&FFT" and returns a deep copy of the scope image, so later redraws cannot change
        // the copy.
        return form->ScopeFFT->Image().copy();
    }
};

TEST_F(SpectrumWindowTest, TheRangeButtonRedrawsTheSpectrumShown) {
    StartWithSpectrum();
    ASSERT_TRUE(form->Command10->isVisible());
    const QImage at90 = Fft();
    // A click on the range button must redraw at once. The picture has to differ from the one at
    // 90 dB and equal a full FFT computed at 60 dB.
    form->Command1->click();  // 60 dB
    const QImage redrawn = form->ScopeFFT->Image().copy();
    EXPECT_FALSE(redrawn == at90);
    // The picture a whole spectrum gives at 60 dB, pixel for pixel.
    EXPECT_TRUE(redrawn == Fft());
    // One click plus six more brings the caption back to 90 dB, so the button cycles through seven
    // ranges. The picture must then match the first one exactly.
    for (int i = 0; i < 6; ++i) form->Command1->click();  // round to 90 dB again
    EXPECT_EQ(form->Command1->text().toStdString(), "90 dB");
    EXPECT_TRUE(form->ScopeFFT->Image() == at90);
}

TEST_F(SpectrumWindowTest, TheWaveformScrollsZoomsAndTheOtherChannelIsThereAfterTheFft) {
    StartWithSpectrum();
    form->Combo2->setCurrentIndex(0);  // a window of 128 frames, so that the scroll bar moves it
    form->VistaOnda();
    // The scroll value is 512 frames into the track.
    form->HScroll1->setValue(512);
    const QImage middle = form->Picture1->Image().copy();
    // Command9 doubles the zoom. Three clicks bring it back to x 1, so it cycles through three
    // factors.
    form->Command9->click();
    const QImage middleX2 = form->Picture1->Image().copy();
    form->Command9->click();
    form->Command9->click();  // x 1 again
    form->HScroll1->setValue(0);
    const QImage start = form->Picture1->Image().copy();
    EXPECT_FALSE(middle == start);

    // After the FFT, the same scroll and zoom steps must redraw identical pictures. This shows the
    // FFT left the waveform's data unchanged.
    const QImage sx = Fft();
    form->HScroll1->setValue(512);
    EXPECT_TRUE(form->Picture1->Image() == middle);
    form->Command9->click();
    EXPECT_TRUE(form->Picture1->Image() == middleX2);
    form->Command9->click();
    form->Command9->click();
    form->HScroll1->setValue(0);
    EXPECT_TRUE(form->Picture1->Image() == start);

    // "canale DX" and "&FFT": the spectrum of the other channel (a line elsewhere).
    form->Check3->click();
    EXPECT_EQ(form->Check3->text().toStdString(), "canale DX");
    ASSERT_TRUE(form->Command10->isEnabled());
    EXPECT_FALSE(Fft() == sx);
}

TEST_F(WindowUserTest, TheStatusTextKeepsOutFromUnderTheSaltaZevaBox) {
    StartWith("[Options]\r\nFlagSoloZEVA=0\r\n");
    ASSERT_TRUE(form->FaiZEVA->isVisible());
    auto* status = dynamic_cast<ui::FitLabel*>(form->Label1);
    ASSERT_NE(status, nullptr);
    // FaiZEVA's rectangle is moved into Label1's coordinates and clipped to the label. An empty
    // result would make the test prove nothing, hence the assertion.
    const QRect under =
        form->FaiZEVA->geometry().translated(-form->Label1->pos()).intersected(form->Label1->rect());
    ASSERT_FALSE(under.isEmpty());
    const QColor background = form->Label1->palette().color(QPalette::Window);
    for (const char* text :
         {"numero di bit = 20 (1048576 padding=12345)\r\nAlloca memoria = 0,01 sec.\r\nDefinizione vettore = "
          "0,01 sec.Alloca DATA = 0,00 sec.FFT = 0,05 sec.Display Spettro = 0,02 sec.",
          "numero di bit = 13 (8192 padding=0)\r\nAlloca memoria = 0,00 sec.\r\nDefinizione vettore = 0,00 "
          "sec."}) {
        SCOPED_TRACE(text);
        form->Label1->setText(QString::fromUtf8(text));
        // The rendered label is scanned over that area, and any pixel that differs from the
        // palette's background counts as ink. Both the long single-line text and the shorter one
        // must leave none there.
        const QImage image = form->Label1->grab().toImage();
        int inked = 0;
        for (int y = under.top(); y <= under.bottom(); ++y)
            for (int x = under.left(); x <= under.right(); ++x)
                if (image.pixelColor(x, y) != background) ++inked;
        EXPECT_EQ(inked, 0);
    }
}

TEST_F(WindowUserTest, OnAScreenSmallerThanTheWindowTheClientAreaScrolls) {
    Start();
    const QSize whole = form->size();
    auto* area = qobject_cast<QScrollArea*>(form->centralWidget());
    ASSERT_NE(area, nullptr);
    // Two screens smaller than the window. For each, the window has to shrink into the room given
    // and still let every control be reached by scrolling.
    for (const QRect room : {QRect(0, 0, 640, 480), QRect(0, 0, 819, 560)}) {
        SCOPED_TRACE(room.width());
        // screenRoom replaces the real screen size, and HoldSize makes the window adapt to it.
        form->screenRoom = [room] { return room; };
        form->HoldSize();
        QApplication::processEvents();
        EXPECT_LE(form->width(), room.width());
        EXPECT_LE(form->height(), room.height());
        EXPECT_TRUE(room.contains(form->frameGeometry()));
        // Every control can be brought into view: the lamp at the far corner of the bottom bar.
        area->ensureWidgetVisible(form->Picture3);
        // After ensureWidgetVisible, the lamp's rectangle in viewport coordinates must lie wholly
        // inside the viewport.
        const QRect lamp(form->Picture3->mapTo(area->viewport(), QPoint(0, 0)), form->Picture3->size());
        EXPECT_TRUE(area->viewport()->rect().contains(lamp));
    }
    // A screen large enough gives the whole window back, with nothing to scroll.
    form->screenRoom = [] { return QRect(0, 0, 1920, 1080); };
    form->HoldSize();
    QApplication::processEvents();
    // With a large screen the window returns to the size it had at start, and both scroll bars
    // have a maximum of 0.
    EXPECT_EQ(form->size(), whole);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
}

// A desktop whose opener (xdg-open) ends with a given status, noting what it was asked to open.
class DesktopOpener {
  public:
    // Writes a shell script named xdg-open into a temporary folder and makes it owner-executable.
    // The script saves its first argument to "asked" and exits with the given status. The folder
    // goes first in PATH, and the old PATH is saved so the destructor can restore it.
    explicit DesktopOpener(int status) : path_(qgetenv("PATH")) {
        WriteAll(dir_.File("xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > '" + dir_.File("asked") +
                                            "'\nexit " + std::to_string(status) + "\n");
        fs::permissions(dir_.File("xdg-open"), fs::perms::owner_all);
        qputenv("PATH", QByteArray::fromStdString(dir_.Str()) + ":" + path_);
    }
    ~DesktopOpener() { qputenv("PATH", path_); }
    // Returns an empty string when the script has never been run.
    std::string Asked() const { return fs::exists(dir_.File("asked")) ? ReadAll(dir_.File("asked")) : ""; }

  private:
    TempDir dir_;
    QByteArray path_;
};

TEST_F(WindowUserTest, WhatIsOpenedIsNamedAndAnOpenerThatFindsNoProgramIsTold) {
    Start();
    WriteAll(Root() + "/report.txt", "\r\n");
    // The test treats status 3 as an opener that finds no program, which must produce one message.
    // Status 0 must produce none.
    for (const auto& [status, told] : {std::pair{3, true}, std::pair{0, false}}) {
        SCOPED_TRACE(status);
        // Each status gets its own opener and folder. The opener's destruction at the end of the
        // iteration restores PATH.
        const DesktopOpener opener(status);
        for (const auto& [item, path] :
             {std::pair{form->MenuBMPFFT, Root()}, std::pair{form->MenuReport, Root() + "/report.txt"}}) {
            SCOPED_TRACE(path);
            messages.clear();
            item->trigger();
            // Asked returns the argument of the latest run, because each run overwrites the file.
            EXPECT_EQ(opener.Asked(), path);
            // The status line names the path whatever the opener's status.
            EXPECT_NE(Text(form->Label1).find(path), std::string::npos) << Text(form->Label1);
            ASSERT_EQ(messages.size(), told ? 1u : 0u);
            if (told) {
                EXPECT_NE(messages[0].text.find(path), std::string::npos);
            }
        }
        // "Mostra Cartella" shows the folder in the window's list, and names it.
        form->MenuMostraCartella->trigger();
        EXPECT_NE(Text(form->Label1).find(form->File1->Path()), std::string::npos) << Text(form->Label1);
        // The compare dialog's page goes through the same opener, so it must follow the same rule
        // about messages.
        ui::CompareDialog compare(zeva.settings, Root() + "/confronto");
        messages.clear();
        compare.OpenPage();
        EXPECT_EQ(opener.Asked(), compare.PagePath());
        EXPECT_NE(compare.Stato->text().toStdString().find(compare.PagePath()), std::string::npos);
        EXPECT_EQ(messages.size(), told ? 1u : 0u);
    }
}

TEST_F(WindowUserTest, ARefusedFilesReasonStandsInTheStatus) {
    const std::string album = Album("Album1");
    // Three files the window must refuse: bytes under an .mp3 name, an 8-bit wave, and a file
    // holding only a short RIFF header.
    WriteAll(album + "/1.mp3", std::string("\xFF\xFB\x90\x40") + std::string(60, '\x11'));
    WavBuilder eight = Track(100, 100);
    eight.bits = 8;
    eight.Write(album + "/2.wav");
    WriteAll(album + "/3.wav", "RIFF\x04\x00\x00\x00WAVE");
    Start();
    form->Dir1->SetPath(album);
    ASSERT_EQ(form->File1->count(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        form->File1->setCurrentRow(row);
        // For each refused file, the status must hold a reason, not be empty, and not mention
        // "Cancellazione". When Label4 has text, the status must repeat it.
        EXPECT_EQ(Text(form->Label1).find("Cancellazione"), std::string::npos);
        EXPECT_FALSE(Text(form->Label1).empty());
        if (!Text(form->Label4).empty()) {
            EXPECT_EQ(Text(form->Label1), Text(form->Label4));
        }
    }
}

// With no track analysed yet, "&FFT" must give a single message. It must point onward with
// "Avanti..." and must not report a result or "fatto".
TEST_F(WindowUserTest, TheFftBeforeAnyTrackSaysThereIsNone) {
    StartWith("[Options]\r\nFlagSoloZEVA=0\r\n");
    ASSERT_TRUE(form->Command10->isVisible());
    ASSERT_TRUE(form->Command10->isEnabled());
    form->Command10->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.find("Max=0"), std::string::npos);
    EXPECT_EQ(messages[0].text.find("fatto"), std::string::npos);
    EXPECT_NE(messages[0].text.find("Avanti..."), std::string::npos);
}

TEST_F(WindowUserTest, AStopToldGivesTheCaptionBack) {
    Track(2000, 20000).Write(Album("A") + "/a.wav");
    Start();
    const QString caption = form->windowTitle();
    // The handler records every request. When the confirmation with OkCancel arrives, it triggers
    // the stop and then answers Ok.
    ui::SetMessageHandler([this](const ui::MessageRequest& r) {
        messages.push_back(r);
        if (r.buttons == ui::MsgButtons::OkCancel)
            form->MenuInterrompi->trigger();  // during the confirmation
        return ui::MsgAnswer::Ok;
    });
    form->MenuFaitu->trigger();
    // Two messages are expected: the confirmation, and a second that mentions the stop. The
    // caption must then be what it was before the run.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].text.find("interr"), std::string::npos) << messages[1].text;
    EXPECT_EQ(form->windowTitle(), caption);
}

TEST_F(WindowUserTest, TabFollowsTheReadingOrder) {
    StartWith("[Options]\r\nFlagSoloZEVA=0\r\n");
    // A widget counts as a tab stop only if it is visible, enabled, accepts tab focus and sits
    // inside the central widget, other than the central widget itself.
    auto tabStop = [&](QWidget* w) {
        return w != form->centralWidget() && w->isVisible() && w->isEnabled() &&
               (w->focusPolicy() & Qt::TabFocus) && form->centralWidget()->isAncestorOf(w);
    };
    std::vector<QWidget*> expected;
    for (QWidget* w : std::initializer_list<QWidget*>{
             form->Dir1, form->File1, form->Command11, form->FaiZEVA, form->Command10, form->HScroll1,
             form->Combo2, form->Check3, form->Check2, form->Command1, form->Command9})
        if (tabStop(w)) expected.push_back(w);
    ASSERT_GE(expected.size(), 8u);
    std::vector<QWidget*> order;
    QWidget* w = expected.front();
    order.push_back(w);
    // Follows nextInFocusChain from the first expected widget until the chain returns to it. The
    // limit of 500 steps ends the loop if it never does.
    for (int i = 0; i < 500; ++i) {
        w = w->nextInFocusChain();
        if (w == expected.front()) break;
        if (tabStop(w)) order.push_back(w);
    }
    // Class name and "text" property make the failure message readable, since several widgets
    // share a class.
    auto names = [](const std::vector<QWidget*>& v) {
        std::string out;
        for (QWidget* x : v)
            out += x->metaObject()->className() + std::string(":") +
                   x->property("text").toString().toStdString() + " ";
        return out;
    };
    EXPECT_EQ(names(order), names(expected));
}

TEST_F(WindowUserTest, TheStayOnTopFlagKeepsTheWindow) {
    Start();
    QApplication::processEvents();
    // The window id is taken once. Each change of the flag must keep it, so the window is never
    // recreated.
    const WId id = form->winId();
    int hidden = 0;
    struct HideCounter : QObject {
        int& n;
        explicit HideCounter(int& count) : n(count) {}
        // Counts Hide events without consuming them.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Hide) ++n;
            return false;
        }
    } counter(hidden);
    form->installEventFilter(&counter);
    // The flag is switched on and off twice. The window must stay visible and must never receive a
    // Hide event.
    for (const char* mode : {"TOP", "", "TOP", ""}) {
        SCOPED_TRACE(mode);
        ui::OnTop(form.get(), mode);
        const bool top = std::string(mode) == "TOP";
        EXPECT_EQ(form->winId(), id);
        EXPECT_EQ(form->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), top);
        EXPECT_EQ(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), top);
        EXPECT_TRUE(form->isVisible());
    }
    form->removeEventFilter(&counter);
    EXPECT_EQ(hidden, 0);
}

TEST_F(WindowUserTest, AfterFaiTuttoTheFolderListShowsTheAlbumsWhole) {
    // An album name with accented letters that is long enough to need wrapping in the folder list.
    Track(2000, 20000).Write(Album("Però Così 2012 remastered deluxe") + "/a.wav");
    Start();
    form->MenuFaitu->trigger();
    ASSERT_TRUE(fs::exists(Root() + "/_Però Così 2012 remastered deluxe"));
    ui::FolderList* list = form->Dir1;
    ASSERT_TRUE(list->isVisible());
    ASSERT_GE(list->count(), 3);  // the root, CD_esempio, CD_varie, the album
    EXPECT_EQ(list->item(0)->text().trimmed().toStdString(), "cd_da_analizzare");
    QApplication::processEvents();
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* entry = list->item(i);
        SCOPED_TRACE(entry->text().toStdString());
        EXPECT_NE(entry->text().trimmed(), "/");
        const QRect rect = list->visualItemRect(entry);
        EXPECT_LE(rect.right(), list->viewport()->width());
        // The room for the text is the item's width less 16 for the icon and 8 for margins.
        const int room = rect.width() - 16 - 8;  // the icon and the margins
        // The word-wrapped bounding box must fit that room in width and the item's rectangle in
        // height.
        const QRect text =
            list->fontMetrics().boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, entry->text());
        EXPECT_LE(text.width(), room);
        EXPECT_LE(text.height(), rect.height());
    }
    ASSERT_NE(list->currentItem(), nullptr);
    // The current entry must name a folder, not "/".
    EXPECT_NE(list->currentItem()->text().trimmed(), "/");
}

// Every line of a label drawn whole inside it, clear of what covers it, at `face` pixels or more.
void ExpectWhole(ui::FitLabel* label, int face, bool all) {
    // Layout returns the pixel size used and the box of each line as drawn.
    const ui::FitLabel::Drawn drawn = label->Layout();
    EXPECT_GE(drawn.pixelSize, face);
    ASSERT_FALSE(drawn.lines.empty());
    QString shown;
    for (const ui::FitLabel::Line& line : drawn.lines) {
        SCOPED_TRACE(line.text.toStdString());
        // Empty lines have no box to check.
        if (line.text.isEmpty()) continue;
        EXPECT_TRUE(label->contentsRect().contains(line.box));
        // CoveredRect is the part of the label covered by another control, and no line may touch
        // it.
        EXPECT_FALSE(line.box.intersects(label->CoveredRect()));
        shown += line.text;
    }
    // Whitespace is stripped from both texts, because wrapping adds or drops spaces and line
    // breaks.
    const QString text = QString(label->text()).remove(QRegularExpression("\\s"));
    shown.remove(QRegularExpression("\\s"));
    if (all) {
        EXPECT_EQ(shown.toStdString(), text.toStdString());
    } else {
        EXPECT_TRUE(text.endsWith(shown)) << shown.toStdString();  // the latest lines
    }
}

TEST_F(WindowUserTest, TheStatusShowsItsLatestLinesWholeBesideTheSaltaZevaBox) {
    StartWith("[Options]\r\nFlagSoloZEVA=0\r\n");
    auto* status = dynamic_cast<ui::FitLabel*>(form->Label1);
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(form->FaiZEVA->isVisible());
    // The same content twice: once mostly on one line, once split into seven lines. In both cases
    // the label must show its latest lines whole, at 9 pixels or more.
    for (const char* text :
         {"numero di bit = 21 (2097152 padding=1234567)\r\nAlloca memoria = 0.01 sec.\r\nDefinizione vettore "
          "= "
          "0.01 sec.Alloca DATA = 0.00 sec.FFT = 0.05 sec.Display Spettro = 0.02 sec.",
          "numero di bit = 21 (2097152 padding=1234567)\r\nAlloca memoria = 0.01 sec.\r\nDefinizione vettore "
          "= "
          "0.01 sec.\r\nAlloca DATA = 0.00 sec.\r\nFFT = 0.05 sec.\r\nDisplay Spettro = 0.02 sec."}) {
        SCOPED_TRACE(text);
        form->Label1->setText(QString::fromUtf8(text));
        ExpectWhole(status, 9, false);
    }
}

TEST_F(WindowUserTest, ACompressedTracksSummaryHasRoomForItsLines) {
    const std::string album = Album("Album1");
    const std::vector<std::uint8_t> flac = EncodeFlac(Track(3000, 20000));
    WriteAll(album + "/1_brano.flac", std::string(flac.begin(), flac.end()));
    Start();
    form->Dir1->SetPath(album);
    form->File1->setCurrentRow(0);
    // The summary of a FLAC track must have at least three lines, all shown whole. Label4 must
    // start below Label3's bottom edge.
    ASSERT_GE(form->Label3->text().count('\n'), 2) << Text(form->Label3);
    ExpectWhole(dynamic_cast<ui::FitLabel*>(form->Label3), 9, true);
    EXPECT_GT(form->Label4->y(), form->Label3->geometry().bottom());
}

}  // namespace
}  // namespace zeva::test

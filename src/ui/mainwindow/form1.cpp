#include "ui/mainwindow/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/audio/track_formats.h"
#include "core/state/chart_placeholder.h"
#include "core/state/huge_array.h"
#include "core/state/paths.h"
#include "core/state/surface.h"
#include "ui/mainwindow/window_geometry.h"
#include "ui/settings/options_dialog.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/picture_box.h"
#include "ui/widgets/twips.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

namespace {

constexpr int kBottomBarHeightTwips = 705;

// The screen's free area for the window: the one tests give, else its screen's.
QRect ScreenRoom(const Form1& w) {
    if (w.screenRoom) return w.screenRoom();
    return w.screen() ? w.screen()->availableGeometry() : QRect();
}

// The designed place, 120 twips from the screen's corner, moved back as far as the screen needs
// for the whole frame to stay on it.
void MoveToPlace(Form1& w) {
    QPoint at(Px(120), Px(120));
    const QRect room = ScreenRoom(w);
    if (!room.isEmpty()) {
        const QSize outer = w.frameGeometry().size();
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - outer.width())));
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - outer.height())));
    }
    w.move(at);
}

}  // namespace

Form1::Form1(Zeva& z, QWidget* parent) : QMainWindow(parent), zeva(z) {
    // The analysis runs on the window's thread between its events: no first write may wait for the
    // kernel to compact memory into a huge page.
    KeepInOrderArraysOnSmallPages(true);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The client area keeps its designed size; on a screen too small for it, it scrolls.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    client_ = new QWidget;
    scroll_->setWidget(client_);
    setCentralWidget(scroll_);
    CreateControls();
    CreateBottomBar();
    // Tab follows the reading order: the lists, the commands beside the labels from the top and
    // from the left, then the bottom bar from the left.
    const std::vector<QWidget*> reading{Dir1,   File1,  Command11, FaiZEVA,  Command10, HScroll1,
                                        Combo2, Check3, Check2,    Command1, Command9};
    for (std::size_t i = 1; i < reading.size(); ++i) setTabOrder(reading[i - 1], reading[i]);
    CreateMenus();
    ConnectBrowser();
    ConnectWaveform();
    ConnectSpectrum();
    ConnectTools();
    connect(Command11, &QPushButton::clicked, this, &Form1::Command11_Click);
    saveFigures = [this](const std::string& suffix) { SalvaFigure(suffix); };
    // The window sees every key before the focused control.
    qApp->installEventFilter(this);
}

Form1::~Form1() = default;

void Form1::CreateControls() {
    Dir1 = new FolderList(client_);
    Place(Dir1, 90, 60, 2715, 1665);
    Dir1->onChange = [this](const std::string& folder) { Dir1_Change(folder); };
    File1 = new FileList(client_);
    Place(File1, 480, 0, 2715, 3795);
    Picture8 = new PictureBox(client_);
    Place(Picture8, 60, 60, 1095, 855);
    Picture8->onClick = [this] { Picture8_Click(); };
    Picture5 = new PictureBox(client_);
    Place(Picture5, 1170, 60, 1095, 855);
    Picture5->hide();
    Label2 = new QLabel(client_);
    Place(Label2, 90, 2970, 2505, 915);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setAttribute(Qt::WA_TranslucentBackground);
    Label2->setStyleSheet("color: rgb(255,0,0);");
    QFont crest = Label2->font();
    crest.setPointSizeF(13.5);
    crest.setBold(true);
    Label2->setFont(crest);
    Picture2 = new PictureBox(client_);
    Place(Picture2, 2790, 60, kChartWidthTwips, kChartHeightTwips);
    Picture2->setToolTip("Distribuzione dell'ampiezza");
    Picture2->SetBackground(Picture2->palette().color(QPalette::Button));
    Label3 = MakeTextLabel(client_);
    Place(Label3, 5790, 60, 4335, 465);
    Label3->setToolTip("Proprietà della traccia selezionata");
    Label4 = MakeTextLabel(client_);
    Place(Label4, 5790, 540, 4335, 2625);
    Label4->setToolTip("Dati traccia");
    Label1 = MakeTextLabel(client_);
    Place(Label1, 5790, 3180, 2835, 735);
    Command11 = new QPushButton("Avanti...", client_);
    Place(Command11, 8700, 3240, 1395, 315);
    Command11->setToolTip("Avvia Analisi");
    Command10 = new QPushButton("&FFT", client_);
    Place(Command10, 8700, 3600, 1395, 315);
    Command10->setToolTip("Esegue FFT");
    Command10->setEnabled(false);
    FaiZEVA = new QCheckBox("Salta ZEVA", client_);
    Place(FaiZEVA, 7380, 3570, 1185, 255);
    FaiZEVA->setToolTip("Salta la ZEVA (per passare rapidamente allo spettro)");
    FitCaption(FaiZEVA);
    // The box lies over the status label's lower right corner: the status keeps out from under it.
    static_cast<FitLabel*>(Label1)->SetCoveredBy(FaiZEVA);
    // The status tells what is going on now: its latest lines are the ones kept.
    static_cast<FitLabel*>(Label1)->SetLatestFirst(true);
    Picture1 = new PictureBox(client_);
    Place(Picture1, 60, 3990, kSpectrumWidthTwips, kSpectrumHeightTwips);
    ScopeFFT = new PictureBox(client_);
    Place(ScopeFFT, 60, 5880, kSpectrumWidthTwips, kSpectrumHeightTwips);
    nascosto = new PictureBox(client_);
    nascosto->hide();
    nascosto2 = new PictureBox(client_);
    nascosto2->hide();
    ListaNomi = new QListWidget(client_);
    ListaDir = new QListWidget(client_);
    ListaTitoli = new QListWidget(Picture1);
    ListaBuffa = new QListWidget(Picture1);
    // The track list lies under the folder list and the Lissajous thumbnail.
    File1->lower();
}

void Form1::CreateBottomBar() {
    Picture4 = new QWidget(client_);
    HScroll1 = new QScrollBar(Qt::Horizontal, Picture4);
    Place(HScroll1, 60, 30, 10065, 225);
    Combo2 = new QComboBox(Picture4);
    Place(Combo2, 900, 300, 1485, 315);
    Combo2->setToolTip("Punti processati dalla FFT");
    Combo2->hide();
    Check3 = new QCheckBox("Canale SX", Picture4);
    Place(Check3, 2370, 330, 1215, 255);
    Check3->setChecked(true);
    Check3->setToolTip("Determina il canale da processare con FFT");
    Check2 = new QCheckBox("x Musica", Picture4);
    Place(Check2, 4740, 360, 1215, 255);
    Check2->setChecked(true);
    Check2->setToolTip("Se marcato mostra una riga spettrale ogni 8");
    Command1 = new QPushButton("90dB", Picture4);
    Place(Command1, 6750, 330, 1005, 315);
    Command1->setToolTip("Range dinamico dello spettro");
    Command9 = new QPushButton("x 1", Picture4);
    Place(Command9, 8160, 330, 615, 315);
    Command9->setToolTip("Amplificazione Ampiezza Canali DX e SX");
    Picture3 = new PictureBox(Picture4);
    Place(Picture3, 9720, 330, 405, 285);
    Picture3->setToolTip("stato: Rosso (occupato), Verde (attesa comandi), Blu (elaborazione)");
    PlaceBottomBar();
}

// Picture4 is aligned to the bottom of the window, across its whole width.
void Form1::PlaceBottomBar() {
    const int h = Px(kBottomBarHeightTwips);
    Picture4->setGeometry(0, client_->height() - h, client_->width(), h);
}

bool Form1::Load() {
    AnalysisState& s = zeva.state;
    // The record's constants, the version in the about item, and only the folder list showing.
    InitialiseConstants(s);
    menupop->menuAction()->setVisible(false);
    MenuVersione->setText(QString::fromStdString("Versione " + s.VersionText));
    ListaNomi->hide();
    ListaDir->hide();
    ListaBuffa->hide();
    ListaTitoli->hide();
    Dir1->show();
    // The program folder, its album folders and the options file.
    zeva.programFolder = ProgramFolder();
    s.RootFolder = JoinPath(zeva.programFolder, "cd_da_analizzare");
    s.MusicFolder = s.RootFolder;
    StartupFolders();
    Dir1->SetTop(s.RootFolder);  // the albums' root heads the folder list
    Dir1->SetPath(s.RootFolder);
    s.IniPath = JoinPath(zeva.programFolder, "ZEVA.ini");
    LeggiOpzioni(zeva.settings, s);
    s.CdexIniPath = JoinPath(zeva.settings.DirCDex, "cdex.ini");
    // The waveform's scroll bar: 1024 positions.
    HScroll1->setRange(0, 1024);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(32);
    HScroll1->show();
    // The album's HTML page is on until the options say otherwise; the lamp says "waiting".
    zeva.settings.FlagPaginaHtm = kTrue;
    Label2->hide();
    SetLamp(QColor(0, 255, 0));
    // The window's size and place, and the labels' grey background.
    File1->move(Px(30), Px(60));
    for (QLabel* l : {Label1, Label3, Label4}) SetBackground(l, QColor(200, 200, 200));
    const WindowTwips twips = MainWindowTwips(kTwipsPerPixel, kTwipsPerPixel);
    FixedWidth = twips.fixedWidth;
    FullHeight = twips.fullHeight;
    FixedHeight = FullHeight;
    move(Px(120), Px(120));
    setWindowTitle("Statistica File Wave");
    HoldSize();
    // The spectrum starts on the left channel, over 90 dB, every line shown.
    Check3->setText("canale SX");
    s.FftChannel = "SX";
    Command1->setText("90 dB");
    zeva.spectrum.RangeDB = 90;
    zeva.settings.Flag_Musica = kFalse;
    // The labels line up under Label1 and start with the first prompt.
    Label4->setGeometry(Label1->x(), Label4->y(), Label3->width(), Label4->height());
    Label3->move(Label1->x(), Label3->y());
    Label1->setText("selezionare un file...");
    Label4->clear();
    Label3->clear();
    // The FFT size list holds the one default size.
    Combo2->clear();
    Combo2->addItem("07");
    Combo2->setCurrentIndex(0);
    Combo2->setEnabled(true);
    // The track list shows the tracks of the album folder (reset first, so it rereads).
    File1->SetPattern("!");
    File1->SetPattern(TrackFilePattern());
    File1->SetPath(s.RootFolder);
    Label1->setText("scegli un file....oppure Fai_Tutto");
    // The spectrum area below the chart, the hidden drawing surfaces over it, the chart's
    // placeholder, and the Lissajous thumbnail over the track list.
    ScopeFFT->setGeometry(Picture1->x(), Picture1->y() + ScopeFFT->height() + Px(30), Picture1->width(),
                          Picture1->height());
    for (PictureBox* p : {nascosto, nascosto2}) {
        p->setGeometry(Picture1->geometry());
        p->hide();
    }
    DrawChartPlaceholder();
    Picture8->setGeometry(File1->x(), File1->y(), File1->width(), File1->width());
    Picture5->hide();
    Label2->setGeometry(File1->x(), Label2->y(), File1->width(), Label2->height());
    Picture8->hide();
    Label2->hide();
    // The window starts without the spectrum area, its height less that area.
    FixedHeight = FullHeight - Twips(ScopeFFT->height());
    ScopeFFT->hide();
    Command10->hide();
    HoldSize();
    // The bottom bar's controls on one line.
    for (QCheckBox* c : {Check2, Check3}) c->setGeometry(c->x(), Px(300), c->width(), Px(255));
    for (QWidget* w :
         {static_cast<QWidget*>(Command1), static_cast<QWidget*>(Command9), static_cast<QWidget*>(Combo2)})
        w->move(w->x(), Px(270));
    Command11->show();
    Command10->show();
    setWindowTitle(QString::fromStdString(s.MainCaption));
    // "x Musica" starts unticked and hidden.
    Check2->setChecked(IsTrue(zeva.settings.Flag_Musica));
    Check2->setChecked(false);
    Check2->hide();
    Check2->setEnabled(true);
    // The album folders over the track list, then the options dialog, which may end the program.
    Dir1->setGeometry(File1->geometry());
    Dir1->raise();
    if (!MenuPreferenze_Click()) return false;
    OpenMusicFolder();
    return true;
}

// The lists open at the music folder the user chose, when it is still there: the album list for a
// folder under the albums' root, the track list (as "Apri da..." leaves it) for any other that holds
// tracks.
void Form1::OpenMusicFolder() {
    const AnalysisState& s = zeva.state;
    const std::string folder = s.MusicFolder;
    if (folder.empty() || folder == s.RootFolder || !FolderExists(folder)) return;
    if (folder.rfind(s.RootFolder + "/", 0) == 0) {
        Dir1->SetPath(folder);
        return;
    }
    File1->SetPath(folder);
    if (File1->count() == 0) {
        File1->SetPath(Dir1->Path());
        return;
    }
    Dir1->hide();
}

void Form1::StartupFolders() {
    const std::string& root = zeva.state.RootFolder;
    for (const std::string& folder : {root, JoinPath(root, "CD_varie"), JoinPath(root, "CD_esempio")}) {
        if (FolderExists(folder)) continue;
        std::error_code ec;
        std::filesystem::create_directory(folder, ec);
        if (FolderExists(folder)) continue;
        // The program goes on (tracks elsewhere can still be analysed), but the user learns why the
        // album list is empty and nothing will be saved.
        ShowMessage("Impossibile creare la cartella " + folder + zeva.state.CrLf + "(" + ec.message() + ")" +
                        zeva.state.CrLf + "Report e figure non potranno essere salvati.",
                    "ZEVA", MsgIcon::Warning);
        return;
    }
}

bool Form1::MenuPreferenze_Click() {
    AnalysisState& s = zeva.state;
    s.FlagOpzioniAperto = kFalse;
    const std::string musicBefore = s.MusicFolder;
    Opzioni dialog(
        zeva.state, zeva.settings, zeva.programFolder,
        [this](std::string_view state) { SetCommandState(state); }, this);
    dialog.Open();
    if (onOptionsShown) onOptionsShown(dialog);
    while (s.FlagOpzioniAperto == kTrue) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (dialog.Terminated()) {
        QCoreApplication::exit(0);
        return false;
    }
    ApplyOptionsLayout();
    if (s.MusicFolder != musicBefore) OpenMusicFolder();
    return true;
}

void Form1::ApplyOptionsLayout() {
    const Settings& o = zeva.settings;
    Command11->show();
    Command10->show();
    Check2->setChecked(true);
    if (IsTrue(o.FlagSoloZEVA)) {
        FixedHeight = FullHeight - Twips(ScopeFFT->height());
        ScopeFFT->hide();
        Check2->hide();
        Command10->hide();
        Picture4->update();
    } else {
        FixedHeight = FullHeight;
        ScopeFFT->show();
        Check2->show();
    }
    FollowMode();
    Check2->setChecked(IsTrue(o.Flag_Musica));
    HoldSize();
}

// "&FFT" stands only when the user starts the spectrum: not in statistics-only mode, nor while the
// spectrum follows the statistics by itself.
void Form1::FollowMode() {
    const Settings& o = zeva.settings;
    Command10->setVisible(!IsTrue(o.FlagSoloZEVA) && !IsTrue(o.Flag_FaiTutto));
    FaiZEVA->setVisible(!IsTrue(o.FlagSoloZEVA));
}

void Form1::HoldSize() {
    if (FixedWidth <= 0) return;  // not laid out yet
    // The platform draws its own frame and title; the menu bar is ours and sits over the client area.
    const ClientTwips client = ClientArea(FixedWidth, FixedHeight);
    const QSize inner(Px(client.width), Px(client.height));
    if (client_->size() != inner) {
        client_->setFixedSize(inner);
        PlaceBottomBar();
    }
    const QSize target = FitOnScreen(QSize(inner.width(), menuBar()->sizeHint().height() + inner.height()));
    if (size() != target) setFixedSize(target);
    // A window the screen cannot hold where it stands comes back onto it.
    const QRect room = ScreenRoom(*this);
    if (isVisible() && !room.isEmpty() && !room.contains(frameGeometry())) MoveToPlace(*this);
    ScopeFFT->setGeometry(Picture1->x(), ScopeFFT->y(), ScopeFFT->width(), Picture1->height());
}

// The window never reaches past the screen's free area, its frame included: what does not fit
// scrolls.
QSize Form1::FitOnScreen(QSize target) const {
    const QRect room = ScreenRoom(*this);
    if (room.isEmpty()) return target;
    // The title bar and borders, once the window manager has framed the window.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize most = room.size() - frame.expandedTo(QSize(0, 0));
    // A scroll bar along one side takes room from the other: the window widens by it where it can.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize wanted =
        target + QSize(target.height() > most.height() ? bar : 0, target.width() > most.width() ? bar : 0);
    return wanted.boundedTo(most);
}

void Form1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (FixedWidth > 0) HoldSize();
    PlaceBottomBar();
}

void Form1::SetCommandState(std::string_view state) {
    if (state != "SI") {
        Command1->setEnabled(false);
        Command10->setEnabled(false);
        return;
    }
    Command1->setEnabled(true);
    Command10->setEnabled(true);
    setCursor(Qt::ArrowCursor);
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void Form1::SetLamp(QColor colour) {
    Picture3->SetBackground(colour);
}

void Form1::MenuInterrompi_Click() {
    zeva.state.FlagInterrompi = kTrue;
    if (windowTitle() != kStopping) titleBeforeStop_ = windowTitle();
    setWindowTitle(kStopping);
}

void Form1::StopTold() {
    if (windowTitle() == kStopping) setWindowTitle(titleBeforeStop_);
}

void Form1::Picture8_Click() {
    Picture8->hide();
    Label2->hide();
    File1->show();
}

void Form1::DrawChartPlaceholder() {
    ImageSurface surface = Picture2->Surface();
    zeva::DrawChartPlaceholder(surface, IsTrue(zeva.settings.Flag_FaiTutto));
    Picture2->Show();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key == Qt::Key_Escape && widget && widget->window() == this) Picture8_Click();
        if (watched == File1 && key == Qt::Key_Delete) {
            DeleteKey();
            return true;
        }
        if (watched == File1 && key == Qt::Key_F5) {
            RebuildTrackList();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress && watched == Dir1->viewport() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        Dir1->hide();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (placed_) return;
    placed_ = true;
    PlaceFrame(0);
}

// The window manager tells the frame only some time after the window shows; until then the client
// area stands where the frame should. Once the frame is known it is put at the layout's place, title
// bar included (without a window manager there is no frame and nothing moves).
void Form1::PlaceFrame(int attempt) {
    if (frameGeometry() != geometry()) {
        HoldSize();  // the frame counts against the screen's room
        MoveToPlace(*this);
        return;
    }
    if (attempt < 25) QTimer::singleShot(20, this, [this, attempt] { PlaceFrame(attempt + 1); });
}

void Form1::closeEvent(QCloseEvent* event) {
    event->accept();
    QCoreApplication::exit(0);
}

}  // namespace zeva::ui

// The figures beside each track, the figures folder and the batch run "Fai_Tutto" over every album
// waiting in cd_da_analizzare.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <algorithm>

#include "core/audio/track_formats.h"
#include "core/reports/batch.h"
#include "core/state/paths.h"
#include "render/image_file.h"
#include "ui/mainwindow/form1.h"
#include "ui/reports/on_top.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/picture_box.h"
#include "ui/widgets/twips.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

namespace {

// Lets pending window events run: event-loop passes, never waits.
void PendingEvents(int passes = 1) {
    for (int i = 0; i < passes; ++i) QCoreApplication::processEvents();
}

}  // namespace

void Form1::SalvaFigure(const std::string& suffix) {
    AnalysisState& s = zeva.state;
    const Settings& o = zeva.settings;
    // The window on top, the lamp red and every picture painted before the capture.
    OnTop(this, "TOP");
    Label1->setText("Salvataggio BMP in corso....");
    Label1->repaint();
    SetLamp(QColor(255, 0, 0));
    setWindowTitle(Q(s.TrackPath));
    for (QWidget* w :
         {static_cast<QWidget*>(Picture1), static_cast<QWidget*>(Picture2), static_cast<QWidget*>(ScopeFFT),
          static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label4)})
        w->repaint();
    const FigureFiles files = FigurePaths(File1->Path(), File1->SelectedName(), suffix);
    setWindowTitle(Q(s.TrackCaption));
    repaint();
    PendingEvents(2);
    // The window rendered into an image of its own extent (menu bar and client area): another
    // window lying over it never shows in the figure. One pixel per device-independent pixel, so
    // that the figure has the same size on a high-density screen.
    QImage capture(size(), QImage::Format_RGB32);
    capture.fill(palette().color(QPalette::Window));
    render(&capture);
    PendingEvents();
    std::string failed;  // the figures that could not be saved, each with its reason
    auto save = [&failed, &s](const QImage& image, const std::string& path) {
        std::string reason;
        if (!render::SaveBmp(image, path, &reason)) failed += s.CrLf + path + " (" + reason + ")";
    };
    save(capture, files.capture);
    PendingEvents(7);
    // The large Lissajous figure and the chart, when the options ask for them.
    if (IsTrue(o.FlagLissa) && IsTrue(o.FlagSalvaLissa) && s.Channels == 2)
        save(Picture5->Image(), files.lissajous);
    if (IsTrue(o.FlagSalvaBMP)) {
        repaint();
        save(Picture2->Image(), files.chart);
    }
    SetLamp(QColor(0, 255, 0));
    OnTop(this, "");
    PendingEvents();
    figuresNotSaved_ = failed;
    if (failed.empty()) {
        Label1->setText("Salvataggio BMP completato....");
    } else {
        Label1->setText(Q("ATTENZIONE: BMP non salvati:" + failed));
        SaveFailure("Impossibile salvare le figure:" + failed);
    }
    Label1->repaint();
}

void Form1::SaveFailure(const std::string& text) {
    // Once per run is enough: a batch run over a full disk would ask for a click per track.
    if (zeva.saveFailureShown) return;
    zeva.saveFailureShown = true;
    ShowMessage(text, "ZEVA", MsgIcon::Warning);
}

void Form1::MenuBMPFFT_Click() {
    // The desktop's file manager, asked through the desktop services: no command line, no shell.
    const std::string root = JoinPath(zeva.programFolder, "cd_da_analizzare");
    // Without a file manager the user still learns where the figures are.
    if (!OpenShowing(root, "Cartella delle figure: ", folderOpener)) {
        ShowMessage("Nessun programma per mostrare la cartella delle figure:" + zeva.state.CrLf + root,
                    "ZEVA", MsgIcon::Information);
        return;
    }
    OnTop(this, "");
}

// The album's folder now has its new name: the track shown and the caption follow it.
void Form1::AlbumRenamed(const std::string& from, const std::string& to) {
    AnalysisState& s = zeva.state;
    const std::string prefix = from + "/";
    for (std::string* path : {&s.TrackPath, &s.TrackCaption})
        if (path->rfind(prefix, 0) == 0) *path = to + path->substr(from.size());
    const std::string caption = windowTitle().toStdString();
    if (caption.rfind(prefix, 0) == 0) setWindowTitle(Q(to + caption.substr(from.size())));
}

BatchOptions Form1::BatchOptionsOf(const Settings& o) const {
    return {FaiZEVA->isChecked(), IsTrue(o.FlagLissa), IsTrue(o.FlagSoloZEVA), IsTrue(o.Flag_Musica),
            IsTrue(o.FlagSalvaBMP)};
}

void Form1::ClearAlbumLines() {
    zeva.ListaBuffa.clear();
    ListaBuffa->clear();
}

AlbumPlan Form1::BatchPlanOf(const std::string& album) const {
    AlbumPlan plan;
    plan.folder = album;
    plan.rootFolder = zeva.state.RootFolder;
    plan.tracks = AlbumTrackNames(album);
    plan.page = IsTrue(zeva.settings.FlagPaginaHtm);
    plan.pageLissajous = IsTrue(zeva.settings.FlagSalvaLissa);
    return plan;
}

AlbumHooks Form1::BatchHooks() {
    AlbumHooks h;
    h.yield = [] { PendingEvents(); };
    h.stopped = [this] { return zeva.state.FlagInterrompi == kTrue; };
    // Each track is selected in the list and analysed as a click on it would.
    h.track = [this](std::size_t k, const std::string& name) -> std::optional<AlbumTrackResult> {
        {
            const QSignalBlocker block(File1);
            const QList<QListWidgetItem*> found = File1->findItems(Q(name), Qt::MatchExactly);
            File1->setCurrentRow(found.isEmpty() ? static_cast<int>(k) : File1->row(found.front()));
        }
        lastTrack_ = {};
        File1_Click();
        return AlbumTrackResult{lastTrack_.analysed, lastTrack_.reportLine, lastTrack_.analysed};
    };
    h.renamed = [this](const std::string& from, const std::string& to) { AlbumRenamed(from, to); };
    return h;
}

void Form1::ShowAlbumDone(const std::string& album, const AlbumOutcome& done,
                          std::vector<std::string>& notWritten, std::vector<std::string>& notRenamed) {
    // A page written takes the album's lines with it.
    if (IsTrue(zeva.settings.FlagPaginaHtm)) zeva.ListaBuffa.clear();
    if (zeva.ListaBuffa.empty()) ListaBuffa->clear();
    ListaTitoli->clear();
    for (const std::string& t : done.titles) ListaTitoli->addItem(Q(t));
    repaint();
    // An album whose page could not be written stays to be done: the next run writes it.
    if (!done.page) {
        notWritten.push_back(FileNamePart(album));
        SaveFailure("Impossibile scrivere la pagina dell'album " + FileNamePart(album));
    } else if (!done.rename) {
        notRenamed.push_back(FileNamePart(album));
    }
    // report.txt that cannot take the album's closing line is told as its track lines are: once.
    if (!done.close && !zeva.reportFailureShown) {
        zeva.reportFailureShown = true;
        ShowMessage("Impossibile aggiungere a report.txt la riga vuota che chiude l'album:" +
                        zeva.state.CrLf + done.close.Err().Text(),
                    "ZEVA", MsgIcon::Warning);
    }
}

void Form1::MenuFaitu_Click() {
    if (batchRunning_) return;  // one run at a time, also when chosen again during one of its yields
    batchRunning_ = true;
    AnalysisState& s = zeva.state;
    Settings& o = zeva.settings;
    const Flag before = o.Flag_FaiTutto;
    // Cancel, an empty list or a stop give back the mode and the buttons the run found.
    auto restore = [&] {
        o.Flag_FaiTutto = before;
        FollowMode();
        SetCommandState("SI");
        batchRunning_ = false;
    };
    // The window at its place, the commands off, both lists on the album folders.
    s.FlagInterrompi = kFalse;
    move(Px(120), Px(120));
    SetCommandState("NO");
    Dir1->show();
    o.Flag_FaiTutto = kTrue;
    Dir1->SetPath(s.RootFolder);
    File1->SetPattern(TrackFilePattern());
    File1->SetPath(s.RootFolder);
    repaint();
    if (ShowMessage(ConfermaFaiTutto(BatchOptionsOf(o)), "ZEVA", MsgIcon::Information,
                    MsgButtons::OkCancel) == MsgAnswer::Cancel) {
        restore();
        return;
    }
    // The albums not done yet, in order: each track, the album's page, the mark, the separator.
    const std::vector<std::string> albums = AlbumDaFare(s.RootFolder);
    if (albums.empty()) {
        restore();
        ShowMessage(FineFaiTutto({}, s.CrLf), "ZEVA", MsgIcon::Information);
        return;
    }
    std::vector<std::string> notRenamed, notWritten;
    BatchTally tally;
    auto album_it = albums.begin();
    for (; album_it != albums.end(); ++album_it) {
        const std::string& album = *album_it;
        PendingEvents();
        if (s.FlagInterrompi == kTrue) break;
        ClearAlbumLines();
        repaint();
        Dir1->SetPath(album);
        File1->SetPath(album);
        File1->Refresh();
        if (File1->count() == 0) continue;
        CartellaAlbum = album;
        NumeroTracceAlbum = File1->count();
        const AlbumOutcome done = RunAlbumRoad(BatchPlanOf(album), BatchHooks());
        if (!done.finished) break;
        ShowAlbumDone(album, done, notWritten, notRenamed);
        ++tally.done;
    }
    tally.interrupted = s.FlagInterrompi == kTrue;
    if (tally.interrupted)
        tally.left = static_cast<int>(
            std::count_if(album_it, albums.end(), [](const std::string& f) { return AlbumHaTracce(f); }));
    if (s.FlagInterrompi == kTrue) {
        restore();
    } else {
        // A whole run gives back the track list, the album folders and the commands.
        Picture8->hide();
        Label2->hide();
        File1->show();
        o.Flag_FaiTutto = kFalse;
        FollowMode();
        Dir1->SetPath(s.RootFolder);
        Dir1->show();
        if (Dir1->count() > 0) Dir1->setCurrentRow(0);
        SetCommandState("SI");
        OnTop(this, "");
        repaint();
        batchRunning_ = false;
    }
    std::string text = FineFaiTutto(tally, s.CrLf);
    for (const std::string& name : notRenamed)
        text += s.CrLf + "cartella non rinominata (sarà analizzata di nuovo): " + name;
    for (const std::string& name : notWritten)
        text += s.CrLf + "pagina dell'album non scritta (sarà analizzato di nuovo): " + name;
    ShowMessage(text, "ZEVA", MsgIcon::Information);
    StopTold();
}

}  // namespace zeva::ui

#include "ui/settings/folder_chooser.h"

#include <QMenuBar>
#include <QMouseEvent>
#include <filesystem>
#include <system_error>

#include "core/state/paths.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/twips.h"

namespace zeva::ui {

Form2::Form2(AnalysisState& state, std::string programFolder, std::string startFolder, TrackList tracks,
             std::vector<std::string> drives, QWidget* parent)
    : QDialog(parent),
      state_(state),
      programFolder_(std::move(programFolder)),
      tracks_(std::move(tracks)),
      drives_(std::move(drives)) {
    setWindowTitle("Preferenze");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    Menu = new QMenuBar(this);
    MenuD2 = Menu->addAction("Segnali");
    MenuD = Menu->addAction("Musica.cd");
    MenuD3 = Menu->addAction("Musica.cd2");
    connect(MenuD2, &QAction::triggered, this, &Form2::MenuD2_Click);
    connect(MenuD, &QAction::triggered, this, [this] { MusicaCd("musica.cd"); });
    connect(MenuD3, &QAction::triggered, this, [this] { MusicaCd("musica.cd2"); });
    // Each stands only when one of the places (the media the desktop mounts among them) has its
    // folder: an entry that could lead nowhere is not offered.
    MenuD->setVisible(!MusicaCdFolder("musica.cd").empty());
    MenuD3->setVisible(!MusicaCdFolder("musica.cd2").empty());
    const int bar = Menu->sizeHint().height();
    setFixedSize(Px(3465), bar + Px(5610));
    Menu->setGeometry(0, 0, width(), bar);
    Drive1 = new DriveList(this);
    Dir1 = new FolderList(this);
    Drive1->setGeometry(Px(90), bar + Px(120), Px(3255), Px(315));
    Dir1->setGeometry(Px(90), bar + Px(450), Px(3255), Px(5040));
    Dir1->viewport()->installEventFilter(this);

    // Opening: beside the main window; the lists at the folder the track list shows.
    if (parent) move(parent->x() + parent->width() / 2, parent->y() + parent->height() / 5);
    cartellaIniziale_ = std::move(startFolder);
    Drive1->SetDriveOf(cartellaIniziale_);
    Dir1->SetPath(cartellaIniziale_);
    Drive1->setGeometry(Dir1->x(), Drive1->y(), Dir1->width(), Drive1->height());
    // Every folder opened or clicked shows in the track list at once and is the music folder.
    Dir1->onChange = [this](const std::string& folder) { Show(folder); };
    connect(Dir1, &QListWidget::itemClicked, this, [this] { Show(Dir1->SelectedPath()); });
    Drive1->onChange = [this](const std::string& drive) { Dir1->SetPath(drive); };
}

void Form2::Show(const std::string& folder) {
    if (tracks_.show) tracks_.show(folder);
    state_.MusicFolder = folder;
}

void Form2::MenuD2_Click() {
    const std::string folder = JoinPath(programFolder_, "cd_da_analizzare");
    std::error_code ec;
    if (!FolderExists(folder)) std::filesystem::create_directory(folder, ec);
    Drive1->SetDriveOf(folder);
    Dir1->SetPath(folder);
}

std::string Form2::MusicaCdFolder(const std::string& folderName) const {
    // The places standing for the drives C to H, in their order: the first that has one wins.
    for (std::size_t i = 0; i < drives_.size() && i < 6; ++i) {
        const std::string candidate = JoinPath(drives_[i], folderName);
        if (FolderExists(candidate)) return candidate;
    }
    return {};
}

void Form2::MusicaCd(const std::string& folderName) {
    if (const std::string found = MusicaCdFolder(folderName); !found.empty()) cartellaIniziale_ = found;
    Drive1->SetDriveOf(cartellaIniziale_);
    Dir1->SetPath(cartellaIniziale_);
}

void Form2::Closing() {
    if (closed_) return;
    closed_ = true;
    const int tracks = tracks_.count ? tracks_.count() : 0;
    if (tracks >= 1) {
        state_.MusicFolder = Dir1->Path();
    } else if (tracks_.show) {
        tracks_.show(cartellaIniziale_);
    }
}

void Form2::done(int result) {
    Closing();
    QDialog::done(result);
}

bool Form2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Dir1->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zeva::ui

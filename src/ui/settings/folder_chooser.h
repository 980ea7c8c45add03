#pragma once
// Form2 "Preferenze": points the main window's track list at any folder, and finds the musica.cd
// folders of the drives.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "core/state/analysis_state.h"

class QAction;
class QMenuBar;

namespace zeva::ui {

class DriveList;
class FolderList;

class Form2 : public QDialog {
  public:
    struct TrackList {
        std::function<void(const std::string&)> show;  // the track list shows a folder
        std::function<int()> count;                    // the tracks it lists
    };
    // `drives` stand for C to H, in that order: the root, the home folder, the mounted media.
    Form2(AnalysisState& state, std::string programFolder, std::string startFolder, TrackList tracks,
          std::vector<std::string> drives, QWidget* parent = nullptr);

    void MenuD2_Click();                           // "Segnali"
    void MusicaCd(const std::string& folderName);  // "Musica.cd", "Musica.cd2"
    // The folder of that name in the first place that has one, empty when none has.
    std::string MusicaCdFolder(const std::string& folderName) const;
    void Closing();
    const std::string& CartellaIniziale() const { return cartellaIniziale_; }

    QMenuBar* Menu = nullptr;
    QAction* MenuD2 = nullptr;
    QAction* MenuD = nullptr;
    QAction* MenuD3 = nullptr;
    DriveList* Drive1 = nullptr;
    FolderList* Dir1 = nullptr;

  protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Show(const std::string& folder);

    AnalysisState& state_;
    std::string programFolder_;
    std::string cartellaIniziale_;
    TrackList tracks_;
    std::vector<std::string> drives_;
    bool closed_ = false;
};

}  // namespace zeva::ui

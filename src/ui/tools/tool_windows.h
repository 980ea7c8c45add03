#pragma once
// The tools' windows: the header inspector (AnalizzaWave) and the picture of how to name the
// ripper's files (Form3).

#include <QDialog>
#include <QImage>
#include <string>

class QLabel;
class QMenuBar;

namespace zeva::ui {

class AnalizzaWave : public QDialog {
  public:
    AnalizzaWave(const std::string& path, QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;  // the listing
    QLabel* Label2 = nullptr;  // the summary, in large red letters
    QMenuBar* Menu = nullptr;

  private:
    void ElidePathLine(const std::string& path);
};

class Form3 : public QDialog {
  public:
    explicit Form3(QWidget* parent = nullptr);
    // Our own illustration: a ripper's window with its options menu open and the settings item
    // ringed, and in front its settings dialog on the file names, 592 x 483 pixels.
    static QImage Illustration();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
};

}  // namespace zeva::ui

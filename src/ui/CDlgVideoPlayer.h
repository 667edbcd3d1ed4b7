#pragma once
// The "Video Player" window: shows VideoPlayerModel's picture, histogram, position (the
// slider with missed frames marked), time stamps and timing record, and forwards Open,
// Play, Pause, the frame steps, Go to and the stretch. Its own timer plays the recording.
// A click on the picture goes to `SetPictureClicked` (the photometry's star picking).
//
// Threads: GUI thread only.

#include "station/VideoPlayerModel.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orva {

class CPositionSlider;
class CVideoPicture;

class CDlgVideoPlayer final : public QDialog {
public:
    explicit CDlgVideoPlayer(VideoPlayerModel& model, QWidget* parent = nullptr);

    // Opens the recording (as "Open..." does after its file dialog).
    bool OpenRecording(const std::string& path);
    void SetPictureClicked(std::function<void(double x, double y)> clicked);
    // Shows the model's state now.
    void Refresh();

    CVideoPicture* Picture() const { return picture_; }
    CPositionSlider* Slider() const { return slider_; }
    QPushButton* PlayButton() const { return play_; }
    QPushButton* PauseButton() const { return pause_; }
    QPushButton* StepBackButton() const { return stepBack_; }
    QPushButton* StepForwardButton() const { return stepForward_; }
    QLineEdit* GoToField() const { return goTo_; }
    QLabel* Position() const { return position_; }
    QLabel* Time() const { return time_; }
    QLabel* Record() const { return record_; }
    QLabel* Message() const { return message_; }

private:
    void ShowHistogram();

    VideoPlayerModel& model_;
    CVideoPicture* picture_;
    QLabel* histogram_;
    CPositionSlider* slider_;
    QPushButton* open_;
    QPushButton* play_;
    QPushButton* pause_;
    QPushButton* stepBack_;
    QPushButton* stepForward_;
    QLineEdit* goTo_;
    QPushButton* goToButton_;
    QSpinBox* black_;
    QSpinBox* white_;
    QPushButton* autoLevels_;
    QLabel* position_;
    QLabel* time_;
    QLabel* record_;
    QLabel* message_;
    QTimer playTimer_;
    QElapsedTimer elapsed_;
    std::size_t shownIndex_ = static_cast<std::size_t>(-1);
};

}  // namespace orva

#pragma once
// The "Photometry" window: shows PhotometryDialogModel's stars, hint, plot, quick look
// and status, and forwards its buttons. The stars are picked by clicks on the live view
// or the video player, which the tool windows forward to the model while this window is
// shown. Modeless; the main window's timer refreshes it.
//
// Threads: GUI thread only.

#include "station/PhotometryDialogModel.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace orva {

class LightCurveWidget;

class CDlgPhotometry final : public QDialog {
public:
    explicit CDlgPhotometry(PhotometryDialogModel& model, QWidget* parent = nullptr);

    // Takes the live curve's new points and shows the model's state.
    void Refresh();
    // A click on a picture, in image pixels.
    void PickStar(double x, double y);

    LightCurveWidget* Plot() const { return plot_; }
    QLabel* Stars() const { return stars_; }
    QLabel* QuickLook() const { return quickLook_; }
    QLabel* Status() const { return status_; }
    QPushButton* StartLiveButton() const { return startLive_; }
    QPushButton* StopLiveButton() const { return stopLive_; }
    QPushButton* ExportButton() const { return export_; }

private:
    void Show();

    PhotometryDialogModel& model_;
    QLabel* hint_;
    QLabel* stars_;
    QPushButton* clear_;
    QPushButton* startLive_;
    QPushButton* stopLive_;
    QPushButton* recording_;
    QPushButton* export_;
    LightCurveWidget* plot_;
    QLabel* quickLook_;
    QLabel* status_;
};

}  // namespace orva

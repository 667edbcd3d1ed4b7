#include "ui/CDlgPhotometry.h"

#include "ui/ActionButton.h"
#include "ui/LightCurveWidget.h"
#include "ui/QtText.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orva {
namespace {

std::string Joined(const std::vector<std::string>& lines, const char* separator) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : separator) + line;
    return text;
}

}  // namespace

CDlgPhotometry::CDlgPhotometry(PhotometryDialogModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    using M = PhotometryDialogModel;
    setWindowTitle(M::kTitle);
    setModal(false);
    hint_ = new QLabel(this);
    hint_->setWordWrap(true);
    stars_ = new QLabel(this);
    clear_ = MakeActionButton(this, M::kClearText, [this] { model_.ClearStars(); }, [this] { Show(); });
    startLive_ = MakeActionButton(this, M::kStartLiveText, [this] { model_.StartLive(); }, [this] { Show(); });
    stopLive_ = MakeActionButton(this, M::kStopLiveText, [this] { model_.StopLive(); }, [this] { Show(); });
    recording_ = MakeActionButton(
        this, M::kRecordingText,
        [this] {
            const QString path = QFileDialog::getOpenFileName(this, M::kRecordingText, QString(),
                                                              "Recordings (*.ser *.adv *.fits *.fit);;All files (*)");
            if (!path.isEmpty()) model_.MeasureRecording(path.toStdString());
        },
        [this] { Show(); });
    export_ = MakeActionButton(
        this, M::kExportText,
        [this] {
            const QString path = QFileDialog::getSaveFileName(this, M::kExportText, "lightcurve.csv", "CSV (*.csv)");
            if (!path.isEmpty()) model_.ExportCsv(path.toStdString());
        },
        [this] { Show(); });
    plot_ = new LightCurveWidget(this);
    quickLook_ = new QLabel(this);
    quickLook_->setWordWrap(true);
    quickLook_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_ = new QLabel(this);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {clear_, startLive_, stopLive_, recording_, export_}) buttons->addWidget(button);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint_);
    layout->addWidget(stars_);
    layout->addLayout(buttons);
    layout->addWidget(plot_, 1);
    layout->addWidget(quickLook_);
    layout->addWidget(status_);
    resize(820, 520);
    Show();
}

void CDlgPhotometry::Refresh() {
    model_.Refresh();
    Show();
}

void CDlgPhotometry::PickStar(double x, double y) {
    model_.AddStar({x, y});
    Show();
}

void CDlgPhotometry::Show() {
    const PhotometryControls c = model_.Controls();
    hint_->setText(Q(c.hint));
    stars_->setText(Q(Joined(c.stars, "    ")));
    clear_->setEnabled(c.clearEnabled);
    startLive_->setEnabled(c.startLiveEnabled);
    stopLive_->setEnabled(c.stopLiveEnabled);
    recording_->setEnabled(c.recordingEnabled);
    export_->setEnabled(c.exportEnabled);
    quickLook_->setText(Q(Joined(c.quickLook, "\n")));
    status_->setText(Q(c.status));
    plot_->SetLayout(model_.Plot());
}

}  // namespace orva

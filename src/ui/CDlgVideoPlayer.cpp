#include "ui/CDlgVideoPlayer.h"

#include "ui/ActionButton.h"
#include "ui/CPositionSlider.h"
#include "ui/CVideoPicture.h"
#include "ui/QtText.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace orva {

CDlgVideoPlayer::CDlgVideoPlayer(VideoPlayerModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    using M = VideoPlayerModel;
    setWindowTitle(M::kTitle);
    setModal(false);
    picture_ = new CVideoPicture(this);
    histogram_ = new QLabel(this);
    histogram_->setFixedSize(256, 60);
    slider_ = new CPositionSlider(this);
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        model_.Seek(static_cast<std::size_t>(value));
        Refresh();
    });
    open_ = MakeActionButton(
        this, M::kOpenText,
        [this] {
            const QString path = QFileDialog::getOpenFileName(this, VideoPlayerModel::kOpenText, QString(),
                                                              "Recordings (*.ser *.adv *.fits *.fit);;All files (*)");
            if (!path.isEmpty()) model_.Open(path.toStdString());
        },
        [this] { Refresh(); });
    play_ = MakeActionButton(this, M::kPlayText, [this] { model_.Play(); elapsed_.start(); }, [this] { Refresh(); });
    pause_ = MakeActionButton(this, M::kPauseText, [this] { model_.Pause(); }, [this] { Refresh(); });
    stepBack_ = MakeActionButton(this, M::kStepBackText, [this] { model_.Step(-1); }, [this] { Refresh(); });
    stepForward_ = MakeActionButton(this, M::kStepForwardText, [this] { model_.Step(1); }, [this] { Refresh(); });
    goTo_ = new QLineEdit(this);
    goTo_->setPlaceholderText(M::kGoToHint);
    goToButton_ = MakeActionButton(this, M::kGoToText, [this] { model_.GoTo(goTo_->text().trimmed().toStdString()); },
                                   [this] { Refresh(); });
    connect(goTo_, &QLineEdit::returnPressed, goToButton_, &QPushButton::click);
    black_ = new QSpinBox(this);
    white_ = new QSpinBox(this);
    for (QSpinBox* box : {black_, white_}) {
        box->setRange(0, 65535);
        connect(box, &QSpinBox::editingFinished, this, [this] {
            model_.SetLevels(static_cast<uint16_t>(black_->value()), static_cast<uint16_t>(white_->value()));
            shownIndex_ = static_cast<std::size_t>(-1);
            Refresh();
        });
    }
    autoLevels_ = MakeActionButton(this, M::kAutoLevelsText, [this] { model_.SetAutoLevels(); },
                                   [this] { shownIndex_ = static_cast<std::size_t>(-1); Refresh(); });
    position_ = new QLabel(this);
    time_ = new QLabel(this);
    record_ = new QLabel(this);
    message_ = new QLabel(this);
    message_->setWordWrap(true);

    auto* controls = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{open_, play_, pause_, stepBack_, stepForward_, goTo_, goToButton_}) {
        controls->addWidget(w);
    }
    auto* levels = new QHBoxLayout;
    levels->addWidget(new QLabel("Black", this));
    levels->addWidget(black_);
    levels->addWidget(new QLabel("White", this));
    levels->addWidget(white_);
    levels->addWidget(autoLevels_);
    levels->addWidget(histogram_);
    levels->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture_, 1);
    layout->addWidget(slider_);
    layout->addLayout(controls);
    layout->addLayout(levels);
    layout->addWidget(position_);
    layout->addWidget(time_);
    layout->addWidget(record_);
    layout->addWidget(message_);
    resize(820, 680);

    // The recording's own rate, shown at most 25 times a second.
    playTimer_.setInterval(40);
    connect(&playTimer_, &QTimer::timeout, this, [this] {
        model_.Advance(static_cast<double>(elapsed_.restart()));
        Refresh();
    });
    Refresh();
}

bool CDlgVideoPlayer::OpenRecording(const std::string& path) {
    const bool opened = model_.Open(path);
    shownIndex_ = static_cast<std::size_t>(-1);
    Refresh();
    return opened;
}

void CDlgVideoPlayer::SetPictureClicked(std::function<void(double x, double y)> clicked) {
    picture_->SetClicked(std::move(clicked));
}

void CDlgVideoPlayer::Refresh() {
    const VideoPlayerState s = model_.State();
    setWindowTitle(Q(s.title));
    {
        const QSignalBlocker block(slider_);
        slider_->setRange(0, s.frames > 0 ? static_cast<int>(s.frames - 1) : 0);
        slider_->setValue(static_cast<int>(s.index));
    }
    slider_->setEnabled(s.seekEnabled);
    slider_->SetMarks(s.gapMarks);
    play_->setEnabled(s.playEnabled);
    pause_->setEnabled(s.pauseEnabled);
    stepBack_->setEnabled(s.stepBackEnabled);
    stepForward_->setEnabled(s.stepForwardEnabled);
    goTo_->setEnabled(s.open);
    goToButton_->setEnabled(s.open);
    black_->setEnabled(s.open);
    white_->setEnabled(s.open);
    autoLevels_->setEnabled(s.open);
    if (!black_->hasFocus()) black_->setValue(s.black);
    if (!white_->hasFocus()) white_->setValue(s.white);
    position_->setText(Q(s.positionText + (s.gapText.empty() ? "" : "  (" + s.gapText + ")")));
    time_->setText(Q(s.timeText));
    record_->setText(Q(s.recordText));
    message_->setText(Q(s.message));
    if (s.playing && !playTimer_.isActive()) {
        elapsed_.start();
        playTimer_.start();
    } else if (!s.playing && playTimer_.isActive()) {
        playTimer_.stop();
    }
    if (!s.open) {
        picture_->SetPicture({}, 0, 0);
        shownIndex_ = static_cast<std::size_t>(-1);
        histogram_->clear();
        return;
    }
    if (s.index != shownIndex_) {
        shownIndex_ = s.index;
        picture_->SetPicture(model_.Picture(), model_.Width(), model_.Height());
        ShowHistogram();
    }
}

void CDlgVideoPlayer::ShowHistogram() {
    const std::array<uint32_t, 256> bins = model_.Histogram();
    const uint32_t top = std::max<uint32_t>(1, *std::max_element(bins.begin(), bins.end()));
    QPixmap pixmap(histogram_->size());
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);
    p.setPen(QColor(0xc0, 0xc0, 0xc0));
    const int h = pixmap.height();
    for (int i = 0; i < 256; ++i) {
        // A logarithmic height: the sky's peak and a star's few bright pixels both show.
        const double share = std::log1p(static_cast<double>(bins[static_cast<std::size_t>(i)])) / std::log1p(top);
        p.drawLine(i, h - 1, i, h - 1 - static_cast<int>(share * (h - 1)));
    }
    const VideoPlayerState s = model_.State();
    p.setPen(QColor(0xd0, 0x40, 0x40));
    p.drawLine(s.black >> 8, 0, s.black >> 8, h);
    p.drawLine(s.white >> 8, 0, s.white >> 8, h);
    histogram_->setPixmap(pixmap);
}

}  // namespace orva

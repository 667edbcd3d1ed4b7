#include "ui/CDlgNightPlan.h"

#include "ui/ActionButton.h"
#include "ui/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iterator>

namespace orva {

CDlgNightPlan::CDlgNightPlan(NightPlanDialogModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    using M = NightPlanDialogModel;
    setWindowTitle(M::kTitle);
    setModal(false);
    format_ = new QComboBox(this);
    for (const char* text : M::kFormatTexts) format_->addItem(text);
    connect(format_, &QComboBox::activated, this, [this](int index) {
        model_.SetFormat(index);
        Refresh();
    });
    point_ = new QCheckBox(M::kPointText, this);
    connect(point_, &QCheckBox::toggled, this, [this](bool on) {
        model_.SetPoint(on);
        Refresh();
    });
    start_ = MakeActionButton(this, M::kStartText, [this] { model_.Start(); }, [this] { Refresh(); });
    stop_ = MakeActionButton(this, M::kStopText, [this] { model_.Stop(); }, [this] { Refresh(); });

    table_ = new QTableWidget(0, static_cast<int>(std::size(M::kColumns)), this);
    QStringList headers;
    for (const char* column : M::kColumns) headers << column;
    table_->setHorizontalHeaderLabels(headers);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    conflicts_ = new QLabel(this);
    conflicts_->setWordWrap(true);
    status_ = new QLabel(this);

    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel(M::kFormatLabel, this));
    choices->addWidget(format_);
    choices->addWidget(point_);
    choices->addStretch(1);
    choices->addWidget(start_);
    choices->addWidget(stop_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(table_, 1);
    layout->addWidget(conflicts_);
    layout->addWidget(status_);
    resize(900, 320);
    Refresh();
}

void CDlgNightPlan::Refresh() {
    const NightPlanControls c = model_.Controls();
    {
        const QSignalBlocker blockFormat(format_);
        const QSignalBlocker blockPoint(point_);
        format_->setCurrentIndex(c.formatIndex);
        point_->setChecked(c.point);
    }
    format_->setEnabled(c.formatEnabled);
    point_->setEnabled(c.pointEnabled);
    start_->setEnabled(c.startEnabled);
    stop_->setEnabled(c.stopEnabled);
    conflicts_->setText(Q(c.conflicts));
    conflicts_->setVisible(!c.conflicts.empty());
    status_->setText(Q(c.status));
    ShowRows(c);
}

void CDlgNightPlan::ShowRows(const NightPlanControls& c) {
    if (c.rows == rows_ && c.currentRow == currentRow_) return;
    rows_ = c.rows;
    currentRow_ = c.currentRow;
    table_->setRowCount(static_cast<int>(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const NightPlanRow& r = rows_[i];
        const std::string* cells[] = {&r.window, &r.event, &r.state, &r.pointing, &r.file, &r.frames};
        for (std::size_t column = 0; column < std::size(cells); ++column) {
            auto* item = new QTableWidgetItem(Q(*cells[column]));
            // The entry under way stands out.
            QFont font = item->font();
            font.setBold(currentRow_ == i);
            item->setFont(font);
            table_->setItem(static_cast<int>(i), static_cast<int>(column), item);
        }
    }
    table_->resizeColumnsToContents();
}

}  // namespace orva

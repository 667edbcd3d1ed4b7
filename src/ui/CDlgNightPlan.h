#pragma once
// The "Night Plan" window: shows NightPlanDialogModel's table, choices and status, and
// forwards Start, Stop and the choices. Modeless; the main window's timer refreshes it.
//
// Threads: GUI thread only.

#include "station/NightPlanDialogModel.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace orva {

class CDlgNightPlan final : public QDialog {
public:
    explicit CDlgNightPlan(NightPlanDialogModel& model, QWidget* parent = nullptr);

    // Shows the model's state now.
    void Refresh();
    QTableWidget* Table() const { return table_; }
    QComboBox* Format() const { return format_; }
    QCheckBox* Point() const { return point_; }
    QPushButton* StartButton() const { return start_; }
    QPushButton* StopButton() const { return stop_; }
    QLabel* Conflicts() const { return conflicts_; }
    QLabel* Status() const { return status_; }

private:
    void ShowRows(const NightPlanControls& c);

    NightPlanDialogModel& model_;
    QComboBox* format_;
    QCheckBox* point_;
    QPushButton* start_;
    QPushButton* stop_;
    QTableWidget* table_;
    QLabel* conflicts_;
    QLabel* status_;
    // What the table shows, so that it is filled again only when it changed.
    std::vector<NightPlanRow> rows_;
    std::optional<std::size_t> currentRow_;
};

}  // namespace orva

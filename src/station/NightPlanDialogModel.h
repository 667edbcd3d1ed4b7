#pragma once
// The "Night Plan" window without its widgets: the plan as a table, the format and the
// point-or-fixed choice, Start and Stop with their enabling, the overlaps the plan
// settled, and a status line with the next step and its countdown.
//
// While a night runs the table shows the runner's plan with the entry under way; else
// the plan a night started now would run (with what the plan file keeps of its events),
// or, when no event is ahead, the last night's results.
//
// Threads: the station's (GUI) thread.

#include "station/NightPlan.h"

#include <optional>
#include <string>
#include <vector>

namespace orva {

class NightSession;

struct NightPlanRow {
    std::string window;    // "2026-12-11 20:59:30 - 21:00:30" (UTC)
    std::string event;
    std::string state;     // with why it was skipped or failed
    std::string pointing;  // the pointing result; "fixed" for a fixed station
    std::string file;      // the recording's file name
    std::string frames;    // "1500 / 3": frames recorded and missed; empty before recording
    bool operator==(const NightPlanRow&) const = default;
};

struct NightPlanControls {
    std::vector<NightPlanRow> rows;
    std::optional<std::size_t> currentRow;  // the entry under way
    bool startEnabled = false;
    bool stopEnabled = false;
    bool formatEnabled = false;
    int formatIndex = 0;
    bool pointEnabled = false;
    bool point = false;
    std::string conflicts;  // one line per overlap
    std::string status;
};

class NightPlanDialogModel {
public:
    // The window's texts.
    static constexpr const char* kTitle = "Night Plan";
    static constexpr const char* kFormatLabel = "Format:";
    static constexpr const char* kPointText = "Point the telescope before each event";
    static constexpr const char* kStartText = "Start";
    static constexpr const char* kStopText = "Stop";
    static constexpr const char* kColumns[] = {"Window (UTC)", "Event", "State", "Pointing", "File", "Frames / missed"};
    // The format choice: what the list shows, and the plan's format names in the same order.
    static constexpr const char* kFormatTexts[] = {"SER", "ADV", "ADV compressed", "FITS sequence"};
    static constexpr const char* kFormats[] = {"ser", "adv", "adv-compressed", "fits-seq"};
    static constexpr int kDefaultFormat = 1;

    explicit NightPlanDialogModel(NightSession& session) : session_(session) {}

    void SetFormat(int index);
    // Point the telescope before each entry (taken only while pointing is available).
    void SetPoint(bool point) { point_ = point; }
    // A refused start is said in the status line until the next start.
    void Start();
    void Stop();
    NightPlanControls Controls() const;

    static std::vector<NightPlanRow> Rows(const NightPlan& plan);

private:
    bool Pointing() const;

    NightSession& session_;
    int format_ = kDefaultFormat;
    bool point_ = false;
    std::string startError_;
};

}  // namespace orva

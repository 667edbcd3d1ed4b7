#include "station/NightPlanDialogModel.h"

#include "events/OwEventTime.h"
#include "station/NightSession.h"

#include <cstdio>
#include <filesystem>
#include <iterator>

namespace orva {
namespace {

constexpr int kFormatCount = static_cast<int>(std::size(NightPlanDialogModel::kFormats));

std::string Date(uint64_t ticks) {
    const UtcDateTime t = UtcFromEventTicks(ticks);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
    return text;
}

std::string Time(uint64_t ticks) {
    const UtcDateTime t = UtcFromEventTicks(ticks);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

NightPlanRow Row(const NightPlanEntry& e) {
    NightPlanRow row;
    row.window = Date(e.startTicks) + " " + Time(e.startTicks) + " - " + Time(e.endTicks);
    row.event = e.title;
    row.state = NightEntryStateName(e.state);
    if (!e.outcome.empty()) row.state += ": " + e.outcome;
    row.pointing = e.point ? e.pointing : "fixed";
    row.file = std::filesystem::path(e.file).filename().string();
    const bool recorded = !e.file.empty() || e.frames > 0 || e.state == NightEntryState::Done;
    if (recorded) row.frames = std::to_string(e.frames) + " / " + std::to_string(e.missed);
    return row;
}

std::string Lines(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : "\n") + text;
    return joined;
}

}  // namespace

void NightPlanDialogModel::SetFormat(int index) {
    if (index >= 0 && index < kFormatCount) format_ = index;
}

bool NightPlanDialogModel::Pointing() const { return point_ && session_.CanPoint(); }

void NightPlanDialogModel::Start() {
    startError_.clear();
    session_.Start(Pointing(), kFormats[format_], startError_);
}

void NightPlanDialogModel::Stop() { session_.Stop(); }

std::vector<NightPlanRow> NightPlanDialogModel::Rows(const NightPlan& plan) {
    std::vector<NightPlanRow> rows;
    for (const NightPlanEntry& e : plan.Entries()) rows.push_back(Row(e));
    return rows;
}

NightPlanControls NightPlanDialogModel::Controls() const {
    NightPlanControls c;
    const bool running = session_.Running();
    const NightRunner* runner = session_.Runner();
    c.formatIndex = format_;
    c.formatEnabled = !running;
    c.pointEnabled = !running && session_.CanPoint();
    c.point = running ? runner->Plan().Entries().empty() || runner->Plan().Entries().front().point : Pointing();
    std::string previewError;
    std::optional<NightPlan> preview;
    if (!running) preview = session_.Preview(Pointing(), kFormats[format_], previewError);
    const NightPlan* shown = preview ? &*preview : runner != nullptr ? &runner->Plan() : nullptr;
    if (shown != nullptr) {
        c.rows = Rows(*shown);
        c.conflicts = Lines(shown->Conflicts());
    }
    if (running) {
        c.currentRow = runner->CurrentEntry();
        c.stopEnabled = runner->GetState() != NightRunner::State::Stopping;
        c.status = session_.StatusText();
    } else {
        c.startEnabled = preview.has_value();
        c.status = !startError_.empty() ? "Night plan: not started: " + startError_
                   : preview         ? "Night plan: not running"
                                     : "Night plan: " + previewError;
    }
    return c;
}

}  // namespace orva

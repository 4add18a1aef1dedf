#pragma once

// The machine operations' windows answered by plan: each planned answer is used once, in order,
// by the window of its kind; a window that comes unplanned fails the test and is cancelled.

#include "controller/MachineDialogs.h"

#include <QStringList>

#include <deque>
#include <functional>

#include <gtest/gtest.h>

class ScriptedMachineDialogs final : public MachineDialogs {
public:
    using AxesPlan = std::function<AxesAnswer(const AxesQuestion &)>;

    void answerOffset(AxesPlan plan) { m_offset.push_back(std::move(plan)); }
    void answerCoordinates(AxesPlan plan) { m_coordinates.push_back(std::move(plan)); }
    // `whileOpen` runs while the touch plate window would be open (the operator raising the router, say).
    void answerTouchPlate(TouchPlateAnswer answer,
                          std::function<void(TControlPanelCommands &)> whileOpen = {}) {
        m_touchPlate.push_back({answer, std::move(whileOpen)});
    }
    // The material size window confirmed with what it shows, or with `typed`.
    void answerMaterialSize(std::optional<std::array<QString, 3>> typed = std::nullopt) {
        m_materialSize.push_back(std::move(typed));
    }

    // The scan's probe test window: `whileOpen` runs once as it shows, standing for the operator
    // (touching the probe, or pressing "Cancel Scan" with pressCancelScan). The window stays open
    // until the scan closes it or the plan does.
    using ScanPromptPlan = std::function<void(TControlPanelCommands &, ScriptedMachineDialogs &)>;
    void answerScanPrompt(ScanPromptPlan whileOpen) { m_scanPrompt.push_back(std::move(whileOpen)); }
    // What "Cancel Scan" does.
    void pressCancelScan(TControlPanelCommands &commands);

    void showScanPrompt(ControlPanelContext &context) override {
        auto &commands = static_cast<TControlPanelCommands &>(context);
        ++scanPromptWindows;
        if (m_scanPrompt.empty()) {
            ADD_FAILURE() << "unplanned scan probe test window";
            pressCancelScan(commands);
            return;
        }
        ScanPromptPlan plan = std::move(m_scanPrompt.front());
        m_scanPrompt.pop_front();
        m_scanPromptOpen = true;
        if (plan)
            plan(commands, *this);
    }
    bool scanPromptShowing() const override { return m_scanPromptOpen; }
    void closeScanPrompt() override { m_scanPromptOpen = false; }
    int scanPromptWindows = 0;

    // The "Run from line" window answered with `line` (from 1), or cancelled.
    void answerRunFromLine(std::optional<int> line) { m_runFromLine.push_back(line); }

    std::optional<int> askRunFromLine(int lineCount, int suggested) override {
        lastRunFromLineQuestion = {lineCount, suggested};
        if (m_runFromLine.empty()) {
            ADD_FAILURE() << "unplanned run from line window";
            return std::nullopt;
        }
        const std::optional<int> line = m_runFromLine.front();
        m_runFromLine.pop_front();
        return line;
    }

    AxesAnswer askOffset(const AxesQuestion &question) override {
        lastAxesQuestion = question;
        return take(m_offset, "Set Offset")(question);
    }
    AxesAnswer askCoordinates(const AxesQuestion &question) override {
        lastAxesQuestion = question;
        return take(m_coordinates, "SetCoordinates")(question);
    }
    TouchPlateAnswer testTouchPlate(ControlPanelContext &context) override {
        auto &commands = static_cast<TControlPanelCommands &>(context);
        ++touchPlateWindows;
        if (m_touchPlate.empty()) {
            ADD_FAILURE() << "unplanned touch plate test window";
            return TouchPlateAnswer::Cancel;
        }
        auto plan = std::move(m_touchPlate.front());
        m_touchPlate.pop_front();
        if (plan.second)
            plan.second(commands);
        return plan.first;
    }
    std::optional<std::array<QString, 3>> askMaterialSize(const std::array<QString, 3> &values) override {
        ++materialSizeWindows;
        if (m_materialSize.empty()) {
            ADD_FAILURE() << "unplanned material size window";
            return std::nullopt;
        }
        auto typed = std::move(m_materialSize.front());
        m_materialSize.pop_front();
        return typed ? *typed : values;
    }

    int pending() const {
        return static_cast<int>(m_offset.size() + m_coordinates.size() + m_touchPlate.size() +
                                m_materialSize.size() + m_runFromLine.size() + m_scanPrompt.size());
    }

    int touchPlateWindows = 0;
    int materialSizeWindows = 0;
    AxesQuestion lastAxesQuestion;
    std::pair<int, int> lastRunFromLineQuestion{};

private:
    static AxesPlan take(std::deque<AxesPlan> &plans, const char *window) {
        if (plans.empty()) {
            ADD_FAILURE() << "unplanned window " << window;
            return [](const AxesQuestion &) -> AxesAnswer { return std::nullopt; };
        }
        AxesPlan plan = std::move(plans.front());
        plans.pop_front();
        return plan;
    }

    std::deque<AxesPlan> m_offset;
    std::deque<AxesPlan> m_coordinates;
    std::deque<std::pair<TouchPlateAnswer, std::function<void(TControlPanelCommands &)>>> m_touchPlate;
    std::deque<std::optional<std::array<QString, 3>>> m_materialSize;
    std::deque<std::optional<int>> m_runFromLine;
    std::deque<ScanPromptPlan> m_scanPrompt;
    bool m_scanPromptOpen = false;
};

#include "panel/ControlPanelCommands.h"

inline void ScriptedMachineDialogs::pressCancelScan(TControlPanelCommands &commands) {
    commands.surfaceScan().CancelScan = true;
    m_scanPromptOpen = false;
}

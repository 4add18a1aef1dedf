#pragma once

// The one answer to "what will run": the job as loaded, the file made from it for the controller
// (the job itself, the virtual table's corrected copy or the A axis's bent copy) together with what
// that file was made from, and which file the controller holds. A run asks here; when anything the
// run file was made from has changed since, the answer is that the job must be loaded again, so
// that the machine never cuts a file made for another zero, mesh or setting than the one shown.

#include "job/JobFileIdentity.h"

#include <QByteArray>
#include <QString>

#include <optional>

class LoadedJob {
public:
    // The form the run file takes and the inputs it was made from, in a form compared whole: the
    // settings, the probed points, the zero, as the transform read them.
    struct Recipe {
        enum class Form { Plain, VirtualTable, AAxis };
        Form form = Form::Plain;
        QByteArray inputs;
        bool operator==(const Recipe &other) const = default;
    };

    // A load ended well: `job` is on display and `runFile` was made from it by `recipe`.
    void loaded(const QString &job, const QString &runFile, Recipe recipe);
    // A load failed or was stopped: nothing is loaded and nothing may run.
    void clear();
    // The operator chose another form for the job already loaded (ticked or unticked a transform)
    // and its file for that form is at hand.
    void useRunFile(const QString &runFile, Recipe recipe);

    bool isLoaded() const { return !m_job.isEmpty(); }
    const QString &job() const { return m_job; }
    const QString &runFile() const { return m_runFile; }
    // Whether the run file was made from exactly what `now` holds.
    bool runFileMadeFrom(const Recipe &now) const { return isLoaded() && m_recipe == now; }

    // The controller's side. A program counts as held only when the load call succeeded and the
    // controller reported the program loaded; the file's identity is taken then.
    void controllerLoaded(const QString &file);
    void controllerForgot() { m_controllerHolds.reset(); }
    // The controller holds `file` as it is on disk now.
    bool controllerHolds(const QString &file) const;

private:
    QString m_job;
    QString m_runFile;
    Recipe m_recipe;
    std::optional<JobFileIdentity> m_controllerHolds;
};

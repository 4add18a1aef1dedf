/*
 * Keeps the loaded job, its run file and their recipe together, and records the identity of the
 * file the controller holds.
 */
#include "job/LoadedJob.h"

#include <utility>

void LoadedJob::loaded(const QString &job, const QString &runFile, Recipe recipe) {
    m_job = job;
    m_runFile = runFile;
    m_recipe = std::move(recipe);
}

void LoadedJob::clear() {
    m_job.clear();
    m_runFile.clear();
    m_recipe = {};
}

void LoadedJob::useRunFile(const QString &runFile, Recipe recipe) {
    // Ignored when nothing is loaded.
    if (!isLoaded())
        return;
    m_runFile = runFile;
    m_recipe = std::move(recipe);
}

void LoadedJob::controllerLoaded(const QString &file) {
    m_controllerHolds = JobFileIdentity::of(file);
}

bool LoadedJob::controllerHolds(const QString &file) const {
    // Held only when both identities exist and are equal.
    const std::optional<JobFileIdentity> now = JobFileIdentity::of(file);
    return now && m_controllerHolds && *now == *m_controllerHolds;
}

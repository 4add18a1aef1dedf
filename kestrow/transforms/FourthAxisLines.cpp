/*
 * Feeds each job line into the A-axis TransformedLines. Plain lines are appended as they stand.
 * Motion lines are first rewritten by AAxisTransform, using the setup and extents read from the
 * owner's hooks on every call. Without a lineCount hook the cap is 0, so nothing is ever appended.
 */
#include "transforms/FourthAxisLines.h"

#include "transforms/TransformedLines.h"

FourthAxisLines::FourthAxisLines(TLineAAxis &line, TransformedLines &lines, Hooks hooks)
    : m_transform(line)
    , m_lines(lines)
    , m_hooks(std::move(hooks)) {}

void FourthAxisLines::appendAAxisLine(const QString &normalisedLine) {
    m_lines.AddLine(normalisedLine, lineCount());
}

QString FourthAxisLines::fourthAxisLine(const MotionLine &line) const {
    // A missing hook gives a default-constructed Setup or Extents rather than skipping the
    // rewrite.
    const AAxisTransform::Setup setup = m_hooks.setup ? m_hooks.setup() : AAxisTransform::Setup{};
    const AAxisTransform::Extents extents = m_hooks.extents ? m_hooks.extents() : AAxisTransform::Extents{};
    return m_transform.rewrite(line, setup, extents);
}

void FourthAxisLines::AddFourthAxisLine(const MotionLine &line) {
    const QString rewritten = fourthAxisLine(line);
    // An empty rewrite adds no line.
    if (!rewritten.isEmpty())
        m_lines.AddLine(rewritten, lineCount());
}

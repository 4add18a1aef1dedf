#pragma once

// The lines of a G-code file as loaded, unchanged. The file stays one UTF-8 buffer with an index
// of line starts: a million-line file costs its own size plus 12 bytes a line, not a string
// object per line, and the reader parses the bytes in place.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class GCodeLines {
public:
    // Throws Exception naming the file when it cannot be read. A large file is read and indexed in
    // pieces with `betweenPieces` called after each, so that the caller can keep answering (and end
    // the load by throwing from it).
    void loadFromFile(const QString &path, const std::function<void()> &betweenPieces = {});
    // Lines end at LF, CR LF or a lone CR; a last line without an end counts; a UTF-8 BOM is dropped.
    void setText(QByteArray text, const std::function<void()> &betweenPieces = {});
    // The pieces' sizes: bytes read, lines indexed.
    static constexpr qsizetype ReadPieceBytes = qsizetype(4) << 20;
    static constexpr int IndexPieceLines = 1 << 16;
    void clear();

    int count() const { return static_cast<int>(m_starts.size()); }
    bool isEmpty() const { return m_starts.empty(); }
    // Line n (0-based) without its line end.
    std::string_view lineBytes(int n) const {
        return std::string_view(m_text.constData() + m_starts[static_cast<std::size_t>(n)],
                                m_lengths[static_cast<std::size_t>(n)]);
    }
    QString line(int n) const;
    // The whole file text, without a BOM, for views that show it.
    const QByteArray &text() const { return m_text; }

private:
    void index(const std::function<void()> &betweenPieces);
    QByteArray m_text;
    std::vector<qsizetype> m_starts;
    std::vector<uint32_t> m_lengths;
};

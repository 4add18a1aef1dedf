#pragma once

// The read-only editor of the G-code views. It exists as a class of its own for one reason: the
// editor library's own accessibility object counts every character from the start of the text on
// each caret move and scroll, which costs about 100 ms at line 900,000 of a million-line job. This
// class gives assistive tools the plain widget description instead, so following a running job
// stays within a few milliseconds per line.

#include <Qsci/qsciscintilla.h>

class GCodeEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit GCodeEditor(QWidget *parent = nullptr);
};

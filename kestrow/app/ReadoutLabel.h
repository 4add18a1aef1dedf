#pragma once

// A line of text that changes many times a second while a job runs: a coordinate, the running
// line in the status bar, the time left. A QLabel asks its parent's layout to measure and place
// every child again at each new text; while a job ran, that layout work cost more than painting
// the texts. This widget only repaints itself, and asks for a new layout only when a text is
// wider than any it has shown before, so it settles at the widest text after the first moments.

#include <QString>
#include <QWidget>

class ReadoutLabel : public QWidget {
    Q_OBJECT
public:
    explicit ReadoutLabel(const QString &text = QString(), QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void measure(const QString &text);

    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int m_widest = 0;
};

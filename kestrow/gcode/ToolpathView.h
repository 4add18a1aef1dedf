#pragma once

// The picture pane of the toolpath preview: shows the drawn picture 2 pixels inside the pane and
// lays the two crosshair lines over it. Moving a crosshair repaints two thin strips; the toolpath
// itself is only ever drawn by a display pass.

#include <QImage>
#include <QWidget>

class ToolpathView : public QWidget {
    Q_OBJECT
public:
    static inline const QColor CrosshairColor{0, 255, 0};
    // The picture's inset in the pane.
    static constexpr int Inset = 2;

    explicit ToolpathView(QWidget *parent = nullptr);

    // The picture to show; shared, not copied.
    void setPicture(const QImage &picture);
    // Size the picture should have for this pane.
    QSize pictureSize() const;

    // Left of the X crosshair and top of the Y crosshair in pane coordinates; -1 hides one.
    void setXcrosshairLeft(int left);
    void setYcrosshairTop(int top);
    int xcrosshairLeft() const { return m_xLeft; }
    int ycrosshairTop() const { return m_yTop; }
    // Where each crosshair is laid, in pane coordinates (empty when hidden).
    QRect xcrosshairRect() const;
    QRect ycrosshairRect() const;

Q_SIGNALS:
    void resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_picture;
    int m_xLeft = -1;
    int m_yTop = -1;
};

/*
 * Builds the "Auto Virtual Table" dialog: a board picture with five point cells laid out on a 3×3
 * grid, the origin note, the borders and status labels, and a Start button. Nothing shows real
 * values until attach() is called. attach() then refreshes the dialog each time the panel signals
 * `changed`. Clicks on the picture or the note go to VirtualImageClick() through the event filter.
 * Start runs VirtualStartClick() with its button disabled. Closing only hides the dialog until
 * `AllowClose` is set.
 */
#include "app/VirtualTableAutoDialog.h"

#include "machine/VirtualCollectionPanel.h"

#include "panel/ControlPanelCommands.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Text colour of a point that is not the zero point; the zero point is drawn in black.
const QColor Maroon(128, 0, 0);

// The ready or not-ready picture of a point's indicator.
QPixmap indicator(bool ready) {
    // A 14×14 transparent square with a 12 px circle inset by 1 px, so the antialiased edge is not
    // clipped.
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(ready ? QColor(0, 200, 0) : QColor(90, 90, 90));
    painter.drawEllipse(1, 1, 12, 12);
    return pixmap;
}

// The work piece: a board seen from above, front edge at the bottom.
class WorkPiecePicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // Inset by 6 px on each side: at the minimum size of 250×230 the board is 238×218.
        const QRect board = rect().adjusted(6, 6, -6, -6);
        painter.fillRect(board, QColor(222, 184, 135));
        painter.setPen(QPen(QColor(139, 90, 43), 2));
        painter.drawRect(board);
        painter.setPen(QPen(QColor(139, 90, 43, 90), 1, Qt::DashLine));
        // The four triangles of the mesh: both diagonals through the centre.
        painter.drawLine(board.topLeft(), board.bottomRight());
        painter.drawLine(board.topRight(), board.bottomLeft());
    }
};

QLabel *smallLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TfrmVirtualTableAutoDialog::TfrmVirtualTableAutoDialog(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmVirtualTableAutoDialog"));
    setWindowTitle(QStringLiteral("Auto Virtual Table"));
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(
        smallLabel(QStringLiteral("The router will automatically move to the lower left corner."), this));

    m_picture = new WorkPiecePicture(this);
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setMinimumSize(250, 230);
    m_picture->setCursor(Qt::PointingHandCursor);
    m_picture->installEventFilter(this);
    auto *grid = new QGridLayout(m_picture);
    grid->setContentsMargins(10, 10, 10, 10);
    // One index `i` ties together the object name, the grid cell, `m_labels[i]`, `m_indicators[i]`
    // and `panel.points()[i]` in showPanel(), so these three orders must stay the same.
    static const char *const names[] = {"FrontLeft", "FrontRight", "TopRight", "TopLeft", "Center"};
    // Rows from the rear (top) to the front (bottom), columns left to right.
    static const std::array<std::pair<int, int>, 5> cells{{{2, 0}, {2, 2}, {0, 2}, {0, 0}, {1, 1}}};
    for (std::size_t i = 0; i < 5; ++i) {
        auto *cell = new QWidget(m_picture);
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        m_indicators[i] = new QLabel(cell);
        m_indicators[i]->setObjectName(QStringLiteral("LED") + QString::fromLatin1(names[i]));
        m_indicators[i]->setPixmap(indicator(false));
        m_labels[i] = new QLabel(cell);
        // A point's text is long for a corner of the picture: it wraps at its blanks.
        m_labels[i]->setWordWrap(true);
        m_labels[i]->setMaximumWidth(80);
        m_labels[i]->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(names[i]));
        QFont font = m_labels[i]->font();
        // A label in a 10 pt font becomes 8.5 pt.
        font.setPointSizeF(font.pointSizeF() * 0.85);
        m_labels[i]->setFont(font);
        row->addWidget(m_indicators[i]);
        row->addWidget(m_labels[i], 1);
        // Column 0 aligns left, column 2 right and column 1 centred; row 0 aligns top, row 2
        // bottom and row 1 centred. For example, FrontLeft at (2, 0) sits in the bottom-left
        // corner.
        const Qt::Alignment align = (cells[i].second == 0   ? Qt::AlignLeft
                                     : cells[i].second == 2 ? Qt::AlignRight
                                                            : Qt::AlignHCenter) |
                                    (cells[i].first == 0   ? Qt::AlignTop
                                     : cells[i].first == 2 ? Qt::AlignBottom
                                                           : Qt::AlignVCenter);
        grid->addWidget(cell, cells[i].first, cells[i].second, align);
    }
    auto *here = new QLabel(QStringLiteral("Start\nHere ->"), m_picture);
    here->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    // Row 1, column 0, aligned to the bottom, so the note sits just above the FrontLeft cell.
    grid->addWidget(here, 1, 0, Qt::AlignLeft | Qt::AlignBottom);
    // Only the middle row and column stretch, which pushes the corner cells out to the board's
    // edges.
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(m_picture, 1);
    layout->addWidget(new QLabel(QStringLiteral("------------------->"), this));

    m_originNote = new QLabel(QStringLiteral("*(0,0,0) Origin for Run  Click image to see more"), this);
    m_originNote->setWordWrap(true);
    m_originNote->setCursor(Qt::PointingHandCursor);
    // Shares the picture's click handling in eventFilter().
    m_originNote->installEventFilter(this);
    layout->addWidget(m_originNote);
    m_borders = new QLabel(QStringLiteral("Borders = 0.0"), this);
    m_borders->setObjectName(QStringLiteral("LablBorders"));
    layout->addWidget(m_borders);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LabelStatus"));
    m_status->setStyleSheet(QStringLiteral("font-weight: bold;"));
    m_status->setVisible(false);
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    m_btnStart = new QPushButton(QStringLiteral("Start"), this);
    m_btnStart->setObjectName(QStringLiteral("btnStart"));
    m_btnPreferences = new QPushButton(QStringLiteral("Preferences"), this);
    m_btnPreferences->setObjectName(QStringLiteral("btnPreferences"));
    // Hidden and connected to nothing.
    m_btnPreferences->setVisible(false);
    buttons->addWidget(m_btnStart);
    buttons->addWidget(m_btnPreferences);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_btnStart, &QPushButton::clicked, this, &TfrmVirtualTableAutoDialog::btnStartClick);
}

void TfrmVirtualTableAutoDialog::attach(TControlPanelCommands &commands) {
    m_commands = &commands;
    // Later changes to the panel redraw the points. The borders are brought up to date and shown
    // once at once, so the dialog does not wait for the first signal.
    connect(&commands.virtualTableSetup().virtualPanel, &VirtualCollectionPanel::changed, this,
            &TfrmVirtualTableAutoDialog::showPanel);
    commands.virtualTableSetup().updateBorders();
    showPanel();
}

void TfrmVirtualTableAutoDialog::showPanel() {
    // Before attach() there is no panel to read, and the placeholder texts stay.
    if (!m_commands)
        return;
    const VirtualCollectionPanel &panel = m_commands->virtualTableSetup().virtualPanel;
    for (std::size_t i = 0; i < 5; ++i) {
        // Expects `points()` to hold at least five entries, indexed as in the constructor.
        const VirtualCollectionPanel::Point &p = panel.points()[i];
        m_labels[i]->setText(p.text);
        QPalette palette = m_labels[i]->palette();
        palette.setColor(QPalette::WindowText, p.zeroPoint ? QColor(Qt::black) : Maroon);
        m_labels[i]->setPalette(palette);
        m_indicators[i]->setPixmap(indicator(p.ready));
    }
    m_borders->setText(panel.borderText());
    m_status->setText(panel.statusText());
    // The status line takes up space only when the panel's status is not Hidden.
    m_status->setVisible(panel.status() != VirtualCollectionPanel::Status::Hidden);
}

void TfrmVirtualTableAutoDialog::btnStartClick() {
    if (!m_commands)
        return;
    // Disabled while VirtualStartClick() runs, so a second click cannot start it again. An
    // `Exception` is shown as an error dialog, and then the button is enabled again and the
    // controls are refreshed.
    m_btnStart->setEnabled(false);
    try {
        m_commands->virtualTableSetup().VirtualStartClick();
    } catch (const Exception &e) {
        Dialogs::instance().tell(e.message(), QStringLiteral("Error"), DialogKind::Error);
    }
    m_btnStart->setEnabled(true);
    m_commands->RefreshStatusAndControls();
}

bool TfrmVirtualTableAutoDialog::eventFilter(QObject *watched, QEvent *event) {
    // Reacts on release, not on press, and only after attach(). The event is consumed, so the
    // label and the picture do not see it.
    if ((watched == m_picture || watched == m_originNote) && event->type() == QEvent::MouseButtonRelease &&
        m_commands) {
        m_commands->virtualTableSetup().VirtualImageClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmVirtualTableAutoDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Each showing recomputes the borders and refreshes the controls, since the panel may have
    // changed while the dialog was hidden.
    if (m_commands) {
        m_commands->virtualTableSetup().updateBorders();
        m_commands->RefreshStatusAndControls();
    }
}

void TfrmVirtualTableAutoDialog::closeEvent(QCloseEvent *event) {
    // Until `AllowClose` is set, the close is refused and the dialog is only hidden, so the same
    // object and its connections live on for the next showing.
    if (AllowClose) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    hide();
}

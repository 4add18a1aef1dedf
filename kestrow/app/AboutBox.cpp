/*
 * Builds the About dialog's labels once in the constructor. setDetails later fills the controller,
 * firmware and link lines from a Details record, using static text builders that can also be
 * called without a dialog. Link clicks are not opened here but passed on through linkOpened.
 */
#include "app/AboutBox.h"

#include "web/VersionText.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Blank or whitespace-only values become the placeholder; any other value is returned as it came,
// untrimmed.
QString orNotFound(const QString &value, const QString &missing = QStringLiteral("Not Found")) {
    return value.trimmed().isEmpty() ? missing : value;
}
} // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TAboutBox"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto *name = new QLabel(QStringLiteral("CNC Pikora Control Panel"), this);
    QFont big = name->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    name->setFont(big);
    layout->addWidget(name);
    m_version =
        new QLabel(QStringLiteral("Version ") + QString::fromLatin1(VersionText::ProgramVersion), this);
    layout->addWidget(m_version);
    layout->addWidget(new QLabel(QStringLiteral("Corvane"), this));
    m_controller = new QLabel(this);
    m_controller->setObjectName(QStringLiteral("lblController"));
    // Selectable so the reported id and model can be copied out of the dialog.
    m_controller->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_controller);
    m_firmware = new QLabel(this);
    m_firmware->setObjectName(QStringLiteral("lblFirmware"));
    m_firmware->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_firmware);
    m_links = new QLabel(this);
    m_links->setTextFormat(Qt::RichText);
    // The address goes through the program's own opening rule, not straight to the system.
    m_links->setOpenExternalLinks(false);
    connect(m_links, &QLabel::linkActivated, this,
            [this](const QString &link) { Q_EMIT linkOpened(QUrl(link)); });
    layout->addWidget(m_links);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMinimumWidth(440);
}

QString TAboutBox::controllerText(const Details &details) {
    return QStringLiteral("Controller ID: ") + orNotFound(details.controllerId) +
           QStringLiteral("  Model: ") + orNotFound(details.model) + QStringLiteral("  Bootloader: ") +
           orNotFound(details.bootloader, QStringLiteral("Unknown"));
}

QString TAboutBox::firmwareText(const Details &details) {
    const QString firmware = orNotFound(details.firmware);
    // Text that already names the controller, in any case, is shown alone so the prefix is not
    // doubled; a missing value still gets it, giving "Controller Firmware: Not Found".
    if (firmware.contains(QStringLiteral("controller"), Qt::CaseInsensitive))
        return firmware;
    return QStringLiteral("Controller Firmware: ") + firmware;
}

void TAboutBox::setDetails(const Details &details) {
    setWindowTitle(QStringLiteral("About ") + details.mainCaption);
    m_controller->setText(controllerText(details));
    m_firmware->setText(firmwareText(details));
    // Both addresses must be valid, and an empty QUrl is not, so one missing address drops both
    // links. The encoded form is HTML-escaped so a quote or ampersand cannot break the href
    // attribute.
    if (details.shop.isValid() && details.onlineHelp.isValid())
        m_links->setText(
            QStringLiteral("<a href=\"%1\">Corvane shop</a> &nbsp;&nbsp; <a href=\"%2\">Online help</a>")
                .arg(details.shop.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                     details.onlineHelp.toString(QUrl::FullyEncoded).toHtmlEscaped()));
    else
        m_links->setText(QStringLiteral("Shop and online help: no web service is configured."));
}

// Returns the label text as shown, which is empty until setDetails has run.
QString TAboutBox::controllerLine() const {
    return m_controller->text();
}

QString TAboutBox::firmwareLine() const {
    return m_firmware->text();
}

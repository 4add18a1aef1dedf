// The main window's handlers of the positioning, offset and probing controls. Each keeps its own
// control and the run enable off while its operation works, so it cannot be started twice.

#include "controller/ControlPanelCommands.h"

#include "machine/MachineHelpers.h"

#include "app/ControlPanelForm.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"

#include <QCheckBox>
#include <QPointer>

namespace {

// Disables the control that fired and the run enable; gives both back however the work ends.
class BusyControl {
public:
    BusyControl(TControlPanelCommands &commands, QObject *sender)
        : m_commands(commands)
        , m_sender(sender)
    {
        if (m_sender)
            m_sender->setProperty("enabled", false);
        if (TControlPanelForm *form = m_commands.form())
            form->EnableRun = false;
        m_commands.RefreshStatusAndControls();
    }
    ~BusyControl()
    {
        if (TControlPanelForm *form = m_commands.form())
            form->EnableRun = true;
        m_commands.RefreshStatusAndControls();
        if (m_sender)
            m_sender->setProperty("enabled", true);
    }
    BusyControl(const BusyControl &) = delete;
    BusyControl &operator=(const BusyControl &) = delete;

private:
    TControlPanelCommands &m_commands;
    QPointer<QObject> m_sender;
};

void uncheckVirtualView(const TControlPanelForm *form)
{
    if (QCheckBox *box = machine::formCheckBox(form, machine::VirtualViewBox); box && box->isChecked())
        box->setChecked(false);
}

} // namespace

void TControlPanelCommands::MoveToZeroExecute(QObject *sender)
{
    BusyControl busy(*this, sender);
    CommandStack->RunCommand([this] { MoveToZeroButtonClickTask(); });
    CommandStack->WaitWhile(TCommandStack::WhileMotionInProgress);
}

void TControlPanelCommands::DetectTouchPlateExecute(QObject *sender)
{
    BusyControl busy(*this, sender);
    recomputeModeFlags();
    if (AAxisOn) {
        if (m_form)
            m_form->tabJogClick();
        // FIXME with the A-axis line ready to run this applies the "Set Offset" values instead
        // (setOffset(OffsetDialog::Hidden)); the line arrives with the A-axis transform, and
        // until then it is never ready. The lathe panel of the jog window is shown here too.
        Dialogs::instance().tell(QStringLiteral("Use the jog panel to align the lathe, then use the Offset button to set "
                                                "your 4th Axis starting position."),
                                 QStringLiteral("Help!"), DialogKind::Information);
        return;
    }
    CommandStack->RunCommand([this] { setTapOffPointToZero(); });
    CommandStack->WaitWhile(TCommandStack::WhileMotionInProgress);
}

void TControlPanelCommands::CenterClick(QObject *sender)
{
    BusyControl busy(*this, sender);
    CommandStack->RunCommand([this] { setMaterialCenter(); });
}

void TControlPanelCommands::SetOffsetClick(QObject *sender)
{
    BusyControl busy(*this, sender);
    recomputeModeFlags();
    if (AAxisOn && m_form)
        m_form->tabJogClick();
    setOffset(OffsetDialog::Shown);
}

void TControlPanelCommands::SetCoordinatesClick()
{
    uncheckVirtualView(m_form);
    CommandStack->RunCommand([this] { setCoordinatesButtonClickTask(); });
    CommandStack->WaitWhile(TCommandStack::WhileMotionInProgress);
}

void TControlPanelCommands::ZeroButtonClick(int32_t mask)
{
    // Renaming X or Y moves the job off the collected virtual points; Z and A do not.
    if (mask == AxesMaskX || mask == AxesMaskY || mask == AxesMaskXYZA)
        uncheckVirtualView(m_form);
    CommandStack->RunCommand([this, mask] {
        switch (mask) {
        case AxesMaskX: ZeroXButtonClickTask(); break;
        case AxesMaskY: ZeroYButtonClickTask(); break;
        case AxesMaskZ: ZeroZButtonClickTask(); break;
        case AxesMaskA: ZeroAButtonClickTask(); break;
        default: ZeroXYZButtonClickTask(); break;
        }
    });
    CommandStack->WaitWhile(TCommandStack::WhileMotionInProgress);
}

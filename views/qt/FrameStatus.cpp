#include "views/qt/FrameStatus.h"

#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "base/DefaultFont.h"
#include "simulator/Debugger.h"
#include "views/qt/PanelSupport.h"

namespace tarvik {

namespace {

QFont registerFont()
{
    QFont f(QString::fromLatin1(kDefaultFontName));
    f.setStyleHint(QFont::TypeWriter);
    if (!QFontInfo(f).fixedPitch())
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return f;
}

// A check box shows its action: the box triggers the action, and the action's
// state is copied back whenever it changes.
void bind(QCheckBox* box, QAction* action, const QString& hint)
{
    box->setText(action->text());
    // The underlined letter names the panel's single key (Z, C, E, I, D, T
    // while it has the focus); as Alt shortcuts they would take Alt+E from
    // the Edit menu and toggle the interrupt on Alt+S anywhere in the window.
    box->setShortcut(QKeySequence());
    box->setToolTip(hint);
    box->setFocusPolicy(Qt::NoFocus);
    QObject::connect(box, &QCheckBox::clicked, action, [box, action] {
        action->trigger();
        box->setChecked(action->isChecked());
    });
    auto sync = [box, action] {
        box->setEnabled(action->isEnabled());
        box->setChecked(action->isChecked());
    };
    QObject::connect(action, &QAction::changed, box, sync);
    sync();
}

// Which registers a variant has: s0-sF on I and 3, s00-s1F on II, s0-s7 on CR.
bool registerShown(TPicoBlazeVariant v, int tag)
{
    if (tag < 16)
        return v == TPicoBlazeVariant::pbtI || v == TPicoBlazeVariant::pbtII || v == TPicoBlazeVariant::pbt3 ||
               v == TPicoBlazeVariant::pbt6 || tag < 8;
    // Picoblaze 6: the second half is bank B.
    return v == TPicoBlazeVariant::pbtII || v == TPicoBlazeVariant::pbt6;
}

// Register labels: the number, or on Picoblaze 6 "B" and the number in bank B.
QString registerLabelText(TPicoBlazeVariant v, int tag)
{
    if (v == TPicoBlazeVariant::pbt6 && tag >= 16)
        return u'B' + QString::number(tag - 16, 16).toUpper() + u' ';
    return QString::number(tag, 16).toUpper() + u' ';
}

} // namespace

TFrameStatus::TFrameStatus(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("FrameStatus"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);

    PanelStatus = new QWidget;
    PanelStatus->setObjectName(QStringLiteral("PanelStatus"));
    auto* column = new QVBoxLayout(PanelStatus);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);

    actToggleZero = makeAction(QStringLiteral(" &Zero"), u'Z');
    actToggleCarry = makeAction(QStringLiteral(" &Carry"), u'C');
    actToggleEnable = makeAction(QStringLiteral(" &Enable"), u'E');
    actToggleInterrupt = makeAction(QStringLiteral(" &Steady"), u'I');
    actEdge = makeAction(QStringLiteral(" E&dge"), u'D');
    actTimer = makeAction(QStringLiteral("Timer"), u'T');
    actTimer->setObjectName(QStringLiteral("actTimer"));

    // The flag actions act on the simulator at once, also during a run.
    auto flag = [this](QAction* action, bool (TPicoBlazeDebugger::*get)() const,
                       void (TPicoBlazeDebugger::*set)(bool)) {
        connect(action, &QAction::triggered, this, [this, get, set] {
            if (debugger_)
                (debugger_->*set)(!(debugger_->*get)());
            UpdateActions();
        });
    };
    flag(actToggleZero, &TPicoBlazeDebugger::Zero, &TPicoBlazeDebugger::SetZero);
    flag(actToggleCarry, &TPicoBlazeDebugger::Carry, &TPicoBlazeDebugger::SetCarry);
    flag(actToggleEnable, &TPicoBlazeDebugger::InterruptEnable, &TPicoBlazeDebugger::SetInterruptEnable);
    flag(actToggleInterrupt, &TPicoBlazeDebugger::InterruptLevel, &TPicoBlazeDebugger::SetInterruptLevel);
    flag(actEdge, &TPicoBlazeDebugger::InterruptEdge, &TPicoBlazeDebugger::SetInterruptEdge);

    auto* status = new QGroupBox(QStringLiteral(" Status "), PanelStatus);
    status->setObjectName(QStringLiteral("GroupBoxStatus"));
    auto* statusRows = new QVBoxLayout(status);
    CheckBoxZero = new QCheckBox(status);
    CheckBoxCarry = new QCheckBox(status);
    CheckBoxEnable = new QCheckBox(status);
    bind(CheckBoxZero, actToggleZero, QStringLiteral("State of ZERO flag"));
    bind(CheckBoxCarry, actToggleCarry, QStringLiteral("State of CARRY flag"));
    bind(CheckBoxEnable, actToggleEnable, QStringLiteral("State of Interrupt Enable flag"));
    CheckBoxZero->setObjectName(QStringLiteral("CheckBoxZero"));
    CheckBoxCarry->setObjectName(QStringLiteral("CheckBoxCarry"));
    CheckBoxEnable->setObjectName(QStringLiteral("CheckBoxEnable"));
    for (QCheckBox* b : {CheckBoxZero, CheckBoxCarry, CheckBoxEnable})
        statusRows->addWidget(b);
    column->addWidget(status);

    auto* interrupt = new QGroupBox(QStringLiteral(" Interrupt "), PanelStatus);
    interrupt->setObjectName(QStringLiteral("GroupBoxInterrupt"));
    auto* interruptRows = new QGridLayout(interrupt);
    CheckBoxInterrupt = new QCheckBox(interrupt);
    CheckBoxEdge = new QCheckBox(interrupt);
    CheckBox1 = new QCheckBox(interrupt);
    bind(CheckBoxInterrupt, actToggleInterrupt, QStringLiteral("Generate a steady Interrupt"));
    bind(CheckBoxEdge, actEdge, QStringLiteral("Generate a single Interrupt event"));
    bind(CheckBox1, actTimer, QStringLiteral("Enable Timer"));
    CheckBoxInterrupt->setObjectName(QStringLiteral("CheckBoxInterrupt"));
    CheckBoxEdge->setObjectName(QStringLiteral("CheckBoxEdge"));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    TimerUpDown = new QSpinBox(interrupt);
    TimerUpDown->setObjectName(QStringLiteral("TimerEdit"));
    TimerUpDown->setToolTip(QStringLiteral("Timer interval in (simulator) ms"));
    TimerUpDown->setRange(1, 1000);
    TimerUpDown->setSingleStep(10);
    TimerUpDown->setValue(50);
    interruptRows->addWidget(CheckBoxInterrupt, 0, 0, 1, 2);
    interruptRows->addWidget(CheckBoxEdge, 1, 0, 1, 2);
    interruptRows->addWidget(CheckBox1, 2, 0);
    interruptRows->addWidget(TimerUpDown, 2, 1);
    column->addWidget(interrupt);

    GroupBoxRegisters = new QGroupBox(QStringLiteral(" Registers "), PanelStatus);
    GroupBoxRegisters->setObjectName(QStringLiteral("GroupBoxRegisters"));
    auto* grid = new QGridLayout(GroupBoxRegisters);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(1);
    QFont font = registerFont();
    int fieldWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("0000")) + 8;
    // Label columns as wide as the widest label, whichever are shown.
    int labelWidth = 0;
    for (int tag = 0; tag < 32; ++tag)
        labelWidth = std::max(labelWidth, GroupBoxRegisters->fontMetrics().horizontalAdvance(
                                              QString::number(tag, 16).toUpper() + u' '));
    for (int tag = 0; tag < 32; ++tag) {
        auto* field = new QLineEdit(QStringLiteral("00"), GroupBoxRegisters);
        field->setObjectName(QStringLiteral("Register%1").arg(tag));
        field->setFont(font);
        field->setFixedWidth(fieldWidth);
        field->setMaxLength(8);
        auto* label = new QLabel(QString::number(tag, 16).toUpper() + u' ', GroupBoxRegisters);
        label->setMinimumWidth(labelWidth);
        label->setObjectName(QStringLiteral("RegisterLabel%1").arg(tag));
        fields_[tag] = field;
        labels_[tag] = label;
        // 0-7 left and 8-F right, 10-17 and 18-1F below them; left labels
        // stand left of their field, right labels right of theirs.
        int row = (tag & 7) + (tag >= 16 ? 8 : 0);
        bool right = tag & 8;
        // The right column keeps its place while hidden (s0-s7 only): the
        // panel is as wide for every variant, and the timer stays whole.
        if (right && tag < 16)
            for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(label)}) {
                QSizePolicy policy = w->sizePolicy();
                policy.setRetainSizeWhenHidden(true);
                w->setSizePolicy(policy);
            }
        if (right) {
            grid->addWidget(field, row, 2);
            grid->addWidget(label, row, 3);
        } else {
            grid->addWidget(label, row, 0, Qt::AlignRight);
            grid->addWidget(field, row, 1);
        }
    }
    grid->setColumnStretch(4, 1);
    column->addWidget(GroupBoxRegisters);
    column->addStretch(1);

    setWidget(PanelStatus);
    PanelStatus->hide();
    whenIdle(this, [this] {
        if (isVisible())
            UpdateActions();
    });
    UpdateActions();
}

QAction* TFrameStatus::makeAction(const QString& caption, QChar key)
{
    auto* action = new QAction(caption, this);
    action->setCheckable(true);
    action->setShortcut(QKeySequence(QString(key)));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
}

void TFrameStatus::SetDebugger(TPicoBlazeDebugger* simulator)
{
    debugger_ = simulator;
    TPicoBlazeVariant v = simulator ? simulator->Variant() : TPicoBlazeVariant::none;
    for (int tag = 0; tag < 32; ++tag) {
        bool shown = registerShown(v, tag);
        fields_[tag]->setVisible(shown);
        labels_[tag]->setVisible(shown);
        labels_[tag]->setText(registerLabelText(v, tag));
    }
    showBank();
    PanelStatus->show();
    PanelStatus->adjustSize();
    UpdateActions();
    FrameResize();
}

void TFrameStatus::SetRegisterName(int index, const QString& name)
{
    if (index >= 0 && index < 32)
        labels_[index]->setToolTip(name);
}

void TFrameStatus::StoreRegisters()
{
    if (!debugger_)
        return;
    for (int tag = 0; tag < 32; ++tag)
        debugger_->SetRegister(tag, hexTextValue(fields_[tag]->text()));
}

void TFrameStatus::ShowRegisters()
{
    if (!debugger_)
        return;
    for (int tag = 0; tag < 32; ++tag) {
        QString text = hexText(debugger_->GetRegister(tag), false);
        if (fields_[tag]->text() != text)
            fields_[tag]->setText(text);
    }
    showBank();
}

void TFrameStatus::showBank()
{
    // Picoblaze 6 marks the active bank in the group's title.
    QString title = QStringLiteral(" Registers ");
    if (debugger_ && debugger_->Variant() == TPicoBlazeVariant::pbt6)
        title = debugger_->Bank ? QStringLiteral(" Registers (bank B) ") : QStringLiteral(" Registers (bank A) ");
    if (GroupBoxRegisters->title() != title)
        GroupBoxRegisters->setTitle(title);
}

void TFrameStatus::TimerTick()
{
    if (actTimer->isChecked() && timerCount_ <= 0) {
        UpdateActions();
        if (actEdge->isEnabled())
            actEdge->trigger();
        timerCount_ = TimerUpDown->value();
    } else {
        --timerCount_;
    }
}

void TFrameStatus::UpdateActions()
{
    TPicoBlazeDebugger* d = debugger_;
    auto show = [](QAction* action, bool enabled, bool ticked) {
        action->setEnabled(enabled);
        action->setChecked(ticked);
    };
    show(actToggleZero, d, d && d->Zero());
    show(actToggleCarry, d, d && d->Carry());
    show(actToggleEnable, d, d && d->InterruptEnable());
    show(actToggleInterrupt, d, d && d->InterruptLevel());
    show(actEdge, d && !d->InterruptLevel(), d && d->InterruptEdge());
}

QSize TFrameStatus::sizeHint() const
{
    // As wide as the register columns plus 25 pixels, and a scroll bar when
    // the panel is too short for its contents.
    int right = 0;
    if (GroupBoxRegisters->layout())
        right = GroupBoxRegisters->layout()->sizeHint().width() + 2 * 2;
    int width = right + 25;
    if (verticalScrollBar()->isVisible())
        width += verticalScrollBar()->sizeHint().width();
    return {width, PanelStatus->sizeHint().height()};
}

void TFrameStatus::FrameResize()
{
    setFixedWidth(sizeHint().width());
}

void TFrameStatus::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    FrameResize();
}

} // namespace tarvik

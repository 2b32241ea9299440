#pragma once
// The status panel: flags, interrupt inputs and registers of the simulated
// processor, shown and edited while a program is simulated.
#include <QScrollArea>
#include <array>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tarvik {

class TPicoBlazeDebugger;

class TFrameStatus : public QScrollArea {
    Q_OBJECT
public:
    explicit TFrameStatus(QWidget* parent = nullptr);

    // Attaches the simulator (kept after the simulation ends) and shows the
    // register fields of its variant.
    void SetDebugger(TPicoBlazeDebugger* simulator);
    TPicoBlazeDebugger* debugger() const { return debugger_; }
    // The assembler's alias of register `index` becomes its label's hint.
    void SetRegisterName(int index, const QString& name);
    // Register fields into the simulator, before every run or step.
    void StoreRegisters();
    // The simulator's registers into the fields, after every run or step.
    void ShowRegisters();
    // One idle tick of a run: drives the periodic interrupt.
    void TimerTick();
    // Enabled and ticked states of the actions from the simulator; run when
    // the program is idle.
    void UpdateActions();

    int timerCount() const { return timerCount_; }

    QAction* actToggleZero;
    QAction* actToggleCarry;
    QAction* actToggleEnable;
    QAction* actToggleInterrupt;
    QAction* actEdge;
    QAction* actTimer;

    QCheckBox* CheckBoxZero;
    QCheckBox* CheckBoxCarry;
    QCheckBox* CheckBoxEnable;
    QCheckBox* CheckBoxInterrupt;
    QCheckBox* CheckBoxEdge;
    QCheckBox* CheckBox1;
    QSpinBox* TimerUpDown;  // the interval edit with its up-down arrows
    QGroupBox* GroupBoxRegisters;
    QWidget* PanelStatus;

    QLineEdit* registerField(int tag) const { return fields_[tag]; }
    QLabel* registerLabel(int tag) const { return labels_[tag]; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showBank();
    QAction* makeAction(const QString& caption, QChar key);
    void FrameResize();

    TPicoBlazeDebugger* debugger_ = nullptr;
    int timerCount_ = 0;
    std::array<QLineEdit*, 32> fields_{};
    std::array<QLabel*, 32> labels_{};
};

} // namespace tarvik

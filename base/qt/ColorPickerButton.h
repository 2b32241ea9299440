// A tool button that shows a colour swatch beside its caption and lets the
// user pick another colour. The choice goes through the Prompter, so tests
// answer it like any other prompt.
#pragma once

#include <QColor>
#include <QToolButton>

class ColorPickerButton : public QToolButton {
    Q_OBJECT
public:
    explicit ColorPickerButton(const QString& caption, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    /// Shows `color` without emitting colorChosen.
    void setColor(const QColor& color);

signals:
    /// The user picked a colour (not emitted by setColor).
    void colorChosen(const QColor& color);

protected:
    void changeEvent(QEvent* event) override;

private:
    void choose();
    void updateSwatch();

    QColor m_color;
};

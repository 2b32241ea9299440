#pragma once
// Small pieces the debug panels share: the idle update pass, hexadecimal
// text as the user types it, and value labels that react to a double click.
#include <QLabel>
#include <QString>
#include <functional>

class QObject;

namespace tarvik {

// Runs `update` each time the event loop is about to wait, for as long as
// `context` lives: the panels' displays follow the simulated state there
// rather than on every simulated access.
void whenIdle(QObject* context, std::function<void()> update);

// The text of a register field or of the value dialog read as a hexadecimal
// number of up to eight digits, blanks around it allowed; any other text is 0.
int hexTextValue(const QString& text);

// "$" and at least two upper-case hexadecimal digits; without the "$" when
// `dollar` is false.
QString hexText(int value, bool dollar = true);

// A label showing one value; a double click asks to change it.
class ValueLabel : public QLabel {
    Q_OBJECT
public:
    explicit ValueLabel(QWidget* parent = nullptr);
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace tarvik

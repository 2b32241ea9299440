#pragma once
// Every message box and modal dialog of the Qt programs goes through the
// installed Prompter, so tests answer them without a window manager.
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

class Prompter {
public:
    enum class Answer { Yes, No, Cancel, YesToAll, Ok };
    // Buttons offered by a question, as a set of Answer bits.
    enum Buttons : unsigned {
        YesButton = 1u << 0,
        NoButton = 1u << 1,
        CancelButton = 1u << 2,
        YesToAllButton = 1u << 3,
        OkButton = 1u << 4,
    };
    enum class Icon { Question, Information, Warning, Error };

    virtual ~Prompter() = default;

    virtual Answer question(QWidget* parent, const QString& title, const QString& text, unsigned buttons,
                            Icon icon = Icon::Question) = 0;
    virtual void message(QWidget* parent, const QString& title, const QString& text, Icon icon) = 0;
    // File dialogs: an empty result means cancelled.
    virtual QStringList openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter, int* filterIndex) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                 int* filterIndex) = 0;
    virtual std::optional<QColor> color(QWidget* parent, const QColor& initial, const QString& title) = 0;
    virtual std::optional<QString> text(QWidget* parent, const QString& title, const QString& label,
                                        const QString& initial) = 0;
    // Runs one of our own modal dialogs; returns its result code (QDialog::Accepted,
    // Rejected, or the dialog's own done() code).
    virtual int exec(QDialog& dialog) = 0;
    // The system sound that goes with a message of this kind.
    virtual void beep(Icon icon);

    // The program-wide prompter; the default shows real dialogs.
    static Prompter& current();
    // Installs p (not owned); nullptr restores the default.
    static void install(Prompter* p);
};

// Real dialogs: QMessageBox, QFileDialog, QColorDialog, QInputDialog, QDialog::exec.
class WidgetPrompter : public Prompter {
public:
    Answer question(QWidget* parent, const QString& title, const QString& text, unsigned buttons,
                    Icon icon) override;
    void message(QWidget* parent, const QString& title, const QString& text, Icon icon) override;
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                              int* filterIndex) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                         int* filterIndex) override;
    std::optional<QColor> color(QWidget* parent, const QColor& initial, const QString& title) override;
    std::optional<QString> text(QWidget* parent, const QString& title, const QString& label,
                                const QString& initial) override;
    int exec(QDialog& dialog) override;
};

#include "base/qt/Prompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
WidgetPrompter defaultPrompter;
Prompter* installed = nullptr;

QStringList splitFilter(const QString& filter) { return filter.split(QStringLiteral(";;")); }
} // namespace

Prompter& Prompter::current() { return installed ? *installed : defaultPrompter; }

void Prompter::install(Prompter* p) { installed = p; }

void Prompter::beep(Icon) { QApplication::beep(); }

Prompter::Answer WidgetPrompter::question(QWidget* parent, const QString& title, const QString& text,
                                          unsigned buttons, Icon icon)
{
    static const struct {
        unsigned bit;
        QMessageBox::StandardButton button;
        Answer answer;
    } table[] = {
        {YesButton, QMessageBox::Yes, Answer::Yes},
        {NoButton, QMessageBox::No, Answer::No},
        {CancelButton, QMessageBox::Cancel, Answer::Cancel},
        {YesToAllButton, QMessageBox::YesToAll, Answer::YesToAll},
        {OkButton, QMessageBox::Ok, Answer::Ok},
    };
    QMessageBox box(icon == Icon::Question ? QMessageBox::Question
                    : icon == Icon::Warning ? QMessageBox::Warning
                    : icon == Icon::Error   ? QMessageBox::Critical
                                            : QMessageBox::Information,
                    title, text, QMessageBox::NoButton, parent);
    // Texts carry file names and messages, never markup.
    box.setTextFormat(Qt::PlainText);
    for (const auto& row : table)
        if (buttons & row.bit)
            box.addButton(row.button);
    const int result = box.exec();
    for (const auto& row : table)
        if (result == row.button)
            return row.answer;
    return (buttons & CancelButton) ? Answer::Cancel : Answer::No;
}

void WidgetPrompter::message(QWidget* parent, const QString& title, const QString& text, Icon icon)
{
    QMessageBox box(icon == Icon::Error     ? QMessageBox::Critical
                    : icon == Icon::Warning ? QMessageBox::Warning
                                            : QMessageBox::Information,
                    title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QStringList WidgetPrompter::openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                          const QString& filter, int* filterIndex)
{
    const QStringList filters = splitFilter(filter);
    QString selected = filterIndex && *filterIndex >= 0 && *filterIndex < filters.size() ? filters[*filterIndex]
                                                                                          : QString();
    QStringList files = QFileDialog::getOpenFileNames(parent, caption, dir, filter, &selected);
    if (filterIndex && !files.isEmpty())
        *filterIndex = int(filters.indexOf(selected));
    return files;
}

QString WidgetPrompter::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter, int* filterIndex)
{
    const QStringList filters = splitFilter(filter);
    QString selected = filterIndex && *filterIndex >= 0 && *filterIndex < filters.size() ? filters[*filterIndex]
                                                                                          : QString();
    QString file = QFileDialog::getSaveFileName(parent, caption, dir, filter, &selected);
    if (filterIndex && !file.isEmpty())
        *filterIndex = int(filters.indexOf(selected));
    return file;
}

std::optional<QColor> WidgetPrompter::color(QWidget* parent, const QColor& initial, const QString& title)
{
    const QColor c = QColorDialog::getColor(initial, parent, title);
    if (!c.isValid())
        return std::nullopt;
    return c;
}

std::optional<QString> WidgetPrompter::text(QWidget* parent, const QString& title, const QString& label,
                                            const QString& initial)
{
    bool ok = false;
    const QString value = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

int WidgetPrompter::exec(QDialog& dialog) { return dialog.exec(); }

// The message boxes of the widget prompter as a user meets them: the text
// shown is the text given, and the button pressed is the answer.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "base/qt/Prompter.h"

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Reads what the box that comes up shows, then presses its button `press`.
void answerNextBox(QString& shown, QMessageBox::StandardButton press)
{
    QTimer::singleShot(0, [&shown, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        shown = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
        box->button(press)->click();
    });
}

// File names and error texts may hold what looks like markup.
const QString kTexts[] = {QStringLiteral("Save modified: \"<b>bold</b>.psm\"?"), QStringLiteral("a &lt; b"),
                          QStringLiteral("plain")};

TEST(WidgetPrompter, QuestionsShowTheirTextLiterallyAndReturnThePressedButton)
{
    WidgetPrompter prompter;
    for (const QString& text : kTexts) {
        SCOPED_TRACE(text.toStdString());
        QString shown;
        answerNextBox(shown, QMessageBox::No);
        EXPECT_EQ(prompter.question(nullptr, QStringLiteral("Tarvik IDE"), text,
                                    Prompter::YesButton | Prompter::NoButton | Prompter::CancelButton,
                                    Prompter::Icon::Question),
                  Prompter::Answer::No);
        EXPECT_EQ(shown, text);
    }
}

TEST(WidgetPrompter, MessagesShowTheirTextLiterally)
{
    WidgetPrompter prompter;
    for (const QString& text : kTexts) {
        SCOPED_TRACE(text.toStdString());
        QString shown;
        answerNextBox(shown, QMessageBox::Ok);
        prompter.message(nullptr, QStringLiteral("Tarvik IDE"), text, Prompter::Icon::Error);
        EXPECT_EQ(shown, text);
    }
}

} // namespace

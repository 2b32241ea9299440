// Drives the settings dialog like a user: opens it over a store of the
// test's own, clicks tabs, buttons and up-downs, types into fields, and
// keeps the dialog's log lines.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "settings/MemorySettingsStore.h"
#include "base/qt/ColorPickerButton.h"
#include "shell/qt/dialogs/TdlgSettings.h"
#include "support/ScriptedPrompter.h"
#include "base/qt/LayoutLimits.h"

namespace tarvik::testing {

template <class T> T* child(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        ADD_FAILURE() << "no widget " << name;
    return widget;
}

/// Clicks the tab of a page.
inline void showPage(TdlgSettings& dialog, int page)
{
    QTabBar* bar = child<QTabWidget>(&dialog, "PageControl")->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    ASSERT_EQ(child<QTabWidget>(&dialog, "PageControl")->currentIndex(), page);
}

/// Clicks a button; a check box or radio button on its indicator, since the
/// widget may be wider than what it answers to.
inline void click(QWidget* dialog, const char* button)
{
    QAbstractButton* b = child<QAbstractButton>(dialog, button);
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(7, b->height() / 2));
    else
        QTest::mouseClick(b, Qt::LeftButton);
}

/// Replaces the text of a field by typing.
inline void typeInto(QWidget* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

/// Steps an up-down with the arrow keys (`steps` < 0 steps down).
inline void stepUpDown(QSpinBox* box, int steps)
{
    for (int i = 0; i < std::abs(steps); ++i)
        QTest::keyClick(box, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
}

/// Types a value into an up-down (it takes each valid value as it is typed;
/// Return would also press the dialog's default button).
inline void typeValue(QSpinBox* box, int value)
{
    typeInto(box, QString::number(value));
    EXPECT_EQ(box->value(), value) << box->objectName().toStdString();
}

/// The texts of a list, one "a|b|c|d|e" string per row.
inline std::vector<std::string> rowsOf(QTreeWidget* list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        rows.push_back(cells.join(QLatin1Char('|')).toStdString());
    }
    return rows;
}

/// A right-click on a row (or below the rows for -1): the press selects the
/// row and focuses the list, then the platform's context-menu event follows.
/// Returns the menu that opened.
inline QMenu* rightClick(QTreeWidget* list, int row)
{
    QPoint at = row >= 0 ? list->visualItemRect(list->topLevelItem(row)).center()
                         : QPoint(10, list->viewport()->height() - 3);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &menuEvent);
    QMenu* menu = list->window()->findChild<QMenu*>(QStringLiteral("MenuChips"));
    if (!menu || !menu->isVisible())
        ADD_FAILURE() << "the chip menu did not open";
    return menu;
}

/// Clicks an entry of an open menu; a disabled entry does nothing.
inline void clickMenu(QMenu* menu, const char* action)
{
    QAction* entry = menu->findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(entry, nullptr) << action;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    if (menu->isVisible())
        menu->hide();
}

/// A store of the test's own and the dialog over it, as the Settings command
/// opens it: created, given the variant, then shown.
class SettingsDialogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        MaxIOPanels = kDefaultMaxIOPanels;
        MaxRAMPanels = kDefaultMaxRAMPanels;
    }

    TdlgSettings& open(TPicoBlazeVariant variant = TPicoBlazeVariant::pbt3) { return open(store, variant); }
    TdlgSettings& open(SettingsStore& over, TPicoBlazeVariant variant = TPicoBlazeVariant::pbt3)
    {
        dialog = std::make_unique<TdlgSettings>(over, [this](const std::string& line) { log.push_back(line); });
        dialog->DefaultTargetChip(variant);
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }
    /// OK or Cancel, and the dialog is gone.
    void close(const char* button)
    {
        click(dialog.get(), button);
        EXPECT_FALSE(dialog->isVisible());
        dialog.reset();
    }

    MemorySettingsStore store;
    std::vector<std::string> log;
    std::unique_ptr<TdlgSettings> dialog;
    ScriptedPrompter prompter;
};

} // namespace tarvik::testing

// The guide's page of commands against a running window: every command
// with a caption is listed there with the shortcut it really has, so the
// page cannot fall behind the menus.
#include <QAction>
#include <QFile>
#include <QKeySequence>

#include "IdeFixture.h"

namespace tarvik::testing {
namespace {

TEST_F(IdeTest, TheCommandsPageListsEveryCommandWithItsShortcut)
{
    open();
    QFile page(QStringLiteral(TARVIK_SOURCE_DIR "/docs/ide.md"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    QStringList rows;
    for (const QString& line : QString::fromUtf8(page.readAll()).split(u'\n'))
        if (line.startsWith(u'|')) rows << line;
    int checked = 0;
    for (const QAction* a : window->findChildren<QAction*>()) {
        QString caption = a->text();
        caption.remove(u'&');
        if (!a->objectName().startsWith(QStringLiteral("act")) || caption.isEmpty())
            continue;
        SCOPED_TRACE(a->objectName().toStdString());
        const QString shortcut = a->shortcut().toString(QKeySequence::PortableText);
        bool listed = false;
        for (const QString& row : rows)
            listed = listed || (row.contains(QStringLiteral(" ") + caption) && row.contains(shortcut));
        EXPECT_TRUE(listed) << "docs/ide.md has no row with \"" << caption.toStdString() << "\" and \""
                            << shortcut.toStdString() << "\"";
        ++checked;
    }
    EXPECT_GT(checked, 40);
}

}  // namespace
}  // namespace tarvik::testing

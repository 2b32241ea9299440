// Pictures of the four pages for the documentation: each page grabbed at the
// dialog's fixed size. Set TARVIK_SCREENSHOT_DIR to keep them as PNG files.
#include <QAbstractButton>
#include <QLabel>
#include <QPixmap>

#include "DialogTestSupport.h"
#include "settings/ChainModel.h"
#include "settings/qt/dialogs/TdlgNewChip.h"

namespace tarvik::testing {
namespace {

TEST_F(SettingsDialogTest, EveryPageCanBePictured)
{
    JtagChain chain;
    chain.before = {{"XCF04S", "8", "05045093", "00FE", "00FD"}};
    addDefaultTargetChip(chain, TPicoBlazeVariant::pbt3);
    chain.after = {{"XC2C64A", "8", "06E5E093", "0001", "00FD"}};
    saveChain(store, chain);
    TdlgSettings& dlg = open();
    const char* names[] = {"format", "layout", "jtag", "misc"};
    const QByteArray folder = qgetenv("TARVIK_SCREENSHOT_DIR");
    for (int page = 0; page < 4; ++page) {
        showPage(dlg, page);
        if (page == TdlgSettings::FormatPage)
            click(&dlg, "ButtonDefault");  // the colours the program suggests
        const QPixmap picture = dlg.grab();
        EXPECT_EQ(picture.size(), QSize(600, 400));
        if (!folder.isEmpty()) {
            const QString file = QString::fromLocal8Bit(folder) + QStringLiteral("/settings-%1.png").arg(QLatin1String(names[page]));
            EXPECT_TRUE(picture.save(file)) << file.toStdString();
        }
    }
    // The JTAG page over a store without a chain: the note and the default target.
    MemorySettingsStore fresh;
    TdlgSettings& first = open(fresh);
    showPage(first, TdlgSettings::JtagPage);
    const QPixmap picture = first.grab();
    EXPECT_EQ(picture.size(), QSize(600, 400));
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/settings-jtag-fresh.png")));
    }
    TdlgNewChip chip;
    chip.show();
    const QPixmap chipPicture = chip.grab();
    EXPECT_FALSE(chipPicture.isNull());
    if (!folder.isEmpty()) {
        EXPECT_TRUE(chipPicture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/chip-dialog.png")));
    }
}

// The dialog has a fixed size: whatever a page holds must still fit at its
// own size, no caption cut short and no check box squeezed into the next.
TEST_F(SettingsDialogTest, EveryPageFitsItsControlsAtTheDialogsSize)
{
    TdlgSettings& dlg = open();
    for (int page = 0; page < 4; ++page) {
        showPage(dlg, page);
        QWidget* shown = dlg.findChild<QTabWidget*>()->currentWidget();
        ASSERT_NE(shown, nullptr);
        int checked = 0;
        for (QWidget* w : shown->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&dlg) || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)))
                continue;
            const QSize wanted = qobject_cast<QLabel*>(w) ? w->minimumSizeHint() : w->sizeHint();
            EXPECT_GE(w->width(), wanted.width()) << "page " << page << ": " << w->metaObject()->className() << " "
                                                  << w->objectName().toStdString();
            EXPECT_GE(w->height(), wanted.height()) << "page " << page << ": " << w->metaObject()->className()
                                                    << " " << w->objectName().toStdString();
            ++checked;
        }
        EXPECT_GT(checked, 0) << "page " << page;
    }
}

} // namespace
} // namespace tarvik::testing

// A chain entered on the JTAG page reaches the SVF writer: the dialog saves
// it to a settings file, tarvik-asm reads the same file, and the SVF it
// writes plays in a real SVF player with exactly those TAPs declared.
#include <QApplication>

#include "DialogTestSupport.h"
#include "settings/SvfPlayer.h"
#include "settings/SvfTestSupport.h"
#include "settings/qt/QtSettingsStore.h"
#include "settings/qt/dialogs/ChipList.h"
#include "settings/qt/dialogs/TdlgNewChip.h"
#include "support/ScratchDir.h"
#include "support/Files.h"
#include "support/ToolRun.h"

namespace tarvik::testing {
namespace {

using namespace tarvik::testing_support::svf;

class SvfChainTest : public SettingsDialogTest {
protected:
    void SetUp() override
    {
        openocd_ = findOpenocd();
        if (openocd_.empty())
            GTEST_SKIP() << "openocd is not installed";
    }
    /// The next chip dialog gets these values and OK.
    void answerChip(const char* type, int irLength, const char* id, const char* idcode, const char* user1)
    {
        prompter.dialogReplies.push_back([=](QDialog& d) {
            d.show();
            typeInto(d.findChild<QComboBox*>(QStringLiteral("ComboType"))->lineEdit(), QString::fromLatin1(type));
            typeValue(d.findChild<QSpinBox*>(QStringLiteral("EditIRLength")), irLength);
            typeInto(d.findChild<QLineEdit*>(QStringLiteral("EditIDCODE")), QString::fromLatin1(id));
            typeInto(d.findChild<QLineEdit*>(QStringLiteral("EditIDCODEInstr")), QString::fromLatin1(idcode));
            typeInto(d.findChild<QLineEdit*>(QStringLiteral("EditUSER1Instr")), QString::fromLatin1(user1));
            click(&d, "ButtonOK");
            return d.result();
        });
    }
    std::string openocd_;
    ScratchDir folder_{"settings_dialogs"};
};

TEST_F(SvfChainTest, AChainEnteredInTheDialogDrivesTheNextSvfGeneration)
{
    const std::string ini = folder_.file("settings.ini");
    {
        QtSettingsStore file(ini);
        TdlgSettings& dlg = open(file, TPicoBlazeVariant::pbt3);
        showPage(dlg, TdlgSettings::JtagPage);
        auto* before = child<ChipList>(&dlg, "ListBefore");
        answerChip("XCF04S", 8, "5045093", "fe", "fd");
        clickMenu(rightClick(before, -1), "actNewChip");
        answerChip("XC2C64A", 5, "6e5e093", "1", "fd");
        clickMenu(rightClick(before, -1), "actNewChip");
        ASSERT_EQ(rowsOf(before), (std::vector<std::string>{"XCF04S|8|05045093|00FE|00FD",
                                                            "XC2C64A|5|06E5E093|0001|00FD"}));
        EXPECT_EQ(rowsOf(child<QTreeWidget>(&dlg, "ListTarget")),
                  std::vector<std::string>{"Spartan-3|6|80234093|0009|0011"});
        typeValue(child<QSpinBox>(&dlg, "UpDownDataWidth"), 8);
        EXPECT_EQ(child<QSpinBox>(&dlg, "UpDownAddressWidth")->value(), 17);
        close("ButtonOK");
    }

    folder_.write("prog.psm", "leds DSOUT $01\r\n"
                              "     SVF \"prog.svf\"\r\n"
                              "start: LOAD s0, $2A\r\n"
                              "     OUT s0, leds\r\n"
                              "     JUMP start\r\n");
    const ToolRun run = runTool(TARVIK_ASM_EXE, {"--variant", "3", "--no-exec", "prog.psm"}, folder_.path(), ini);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string svfFile = folder_.file("prog.svf");
    const std::string svf = slurp(svfFile);
    ASSERT_FALSE(svf.empty()) << run.out;
    // The chain as entered (the player takes any chain length, so the file
    // itself must show it): two chips before the target with 8 + 5 IR bits,
    // 19 IR bits in all, and 8 + 17 bits per data scan.
    for (const char* line : {"// Chip 0 before the target: XCF04S\r\n", "// Chip 1 before the target: XC2C64A\r\n",
                             "// The target chip: Spartan-3\r\n", "SIR 19 TDI (7FFFF) SMASK (7FFFF) ;\r\n",
                             "HIR 13 TDI (1FFF) SMASK (1FFF) ;\r\nHDR 2 TDI (3) SMASK (3) ;\r\n"})
        EXPECT_NE(svf.find(line), std::string::npos) << line;
    EXPECT_EQ(svf.find("// Chip 0 after"), std::string::npos);
    ASSERT_FALSE(dataScans(svf).empty());
    EXPECT_TRUE(dataScans(svf).front().starts_with("SDR 25 TDI (")) << dataScans(svf).front();
    expectOnlyTheIdcodeCheckFails(svf, play(openocd_, svfFile, {8, 5, 6}));
}

} // namespace
} // namespace tarvik::testing

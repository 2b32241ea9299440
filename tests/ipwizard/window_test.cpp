// The window as a user drives it: tick a peripheral, type its addresses,
// choose the baud rate, press Generate; bad input gets its message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <sstream>

#include "ipwizard/engine/Batch.h"
#include "ipwizard/qt/MainWindow.h"
#include "ipwizard_support.h"
#include "support/ScriptedPrompter.h"

namespace ipwizard::testing {
namespace {

class WindowTest : public ::testing::Test {
 protected:
  ProjectDir dir{"ipw_window"};
  ScriptedPrompter prompter;
  MainWindow window{dir.root(), {}};

  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  template <class T> T* child(const char* name) {
    T* widget = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void tick(int peripheral) { QTest::mouseClick(window.checkBox(peripheral), Qt::LeftButton); }
  void type(const char* edit, const QString& text) {
    QLineEdit* line = child<QLineEdit>(edit);
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, text);
  }
  void chooseBaud(const QString& rate) {
    QComboBox* combo = child<QComboBox>("ComboBox1");
    combo->setFocus();
    QTest::keyClicks(combo, rate);
  }
  void pressGenerate() { QTest::mouseClick(child<QPushButton>("ButtonGenerate"), Qt::LeftButton); }
  // The one message the last Generate showed.
  QString lastMessage() {
    EXPECT_FALSE(prompter.calls.empty());
    if (prompter.calls.empty()) return {};
    EXPECT_EQ(prompter.calls.back().kind, "message");
    return prompter.calls.back().text;
  }
  void screenshot(QWidget& widget, const char* name) {
    const fs::path file = fs::path(IPWIZARD_SYSTEM_DIR).parent_path() / name;
    EXPECT_TRUE(widget.grab().save(QString::fromStdString(file.string())));
  }
};

TEST_F(WindowTest, FieldsShowWhenTickedAndKeepTheirText) {
  EXPECT_EQ(window.windowTitle(), "Form1");
  EXPECT_EQ(window.size(), QSize(745, 615));
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(window.fields(i)->isVisible()) << i;
  EXPECT_EQ(child<QComboBox>("ComboBox1")->currentIndex(), -1);
  tick(1);
  EXPECT_TRUE(window.fields(1)->isVisible());
  EXPECT_FALSE(window.fields(0)->isVisible());
  type("Edit3", "a0");
  tick(1);
  EXPECT_FALSE(window.fields(1)->isVisible());
  tick(1);
  EXPECT_EQ(child<QLineEdit>("Edit3")->text(), "a0");
  QStringList rates;
  for (int i = 0; i < child<QComboBox>("ComboBox1")->count(); ++i) rates << child<QComboBox>("ComboBox1")->itemText(i);
  EXPECT_EQ(rates, QStringList({"1200", "2400", "4800", "9600", "19200", "38400", "57600"}));
}

TEST_F(WindowTest, TickTypeAndGenerate) {
  tick(0);
  type("Edit1", "3f");
  type("Edit2", "3e");
  chooseBaud("9600");
  tick(2);
  type("Edit5", "7C");
  screenshot(window, "ipwizard_window.png");
  pressGenerate();
  EXPECT_EQ(lastMessage(), QString::fromStdString("Project written to " + dir.project().string()));
  const std::string spartan = dir.projectFile("Spartan.vhd");
  EXPECT_EQ(spartan.substr(6413, 2), "3f");
  EXPECT_EQ(spartan.substr(6481, 2), "3e");
  EXPECT_EQ(spartan.substr(6685, 2), "7C");
  EXPECT_EQ(dir.projectFile("UART_block.vhd").substr(642, 4), "2604");
  EXPECT_TRUE(fs::exists(dir.project() / "Int_cont.vhd"));
  EXPECT_FALSE(fs::exists(dir.project() / "LCD.vhd"));
  EXPECT_FALSE(fs::exists(dir.project() / "ROM_jtag.vhd")) << "the JTAG loader is off until ticked";
}

TEST_F(WindowTest, AnEditedProgramIsReplacedOnlyWhenTheUserSaysYes) {
  tick(3);
  type("Edit6", "40");
  pressGenerate();
  const std::string generated = dir.projectFile("Pico.psm");
  spit(dir.project() / "Pico.psm", "; mine\r\n");
  prompter.calls.clear();
  prompter.answers = {Prompter::Answer::No, Prompter::Answer::Yes};
  pressGenerate();
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].kind, "question");
  EXPECT_TRUE(prompter.calls[0].text.contains("Pico.psm.bak")) << prompter.calls[0].text.toStdString();
  EXPECT_EQ(dir.projectFile("Pico.psm"), "; mine\r\n");
  EXPECT_FALSE(fs::exists(dir.project() / "Pico.psm.bak"));
  pressGenerate();
  EXPECT_EQ(lastMessage(), QString::fromStdString("Project written to " + dir.project().string()));
  EXPECT_EQ(dir.projectFile("Pico.psm"), generated);
  EXPECT_EQ(dir.projectFile("Pico.psm.bak"), "; mine\r\n");
}

TEST_F(WindowTest, TheJtagLoaderBoxGivesTheLoaderRom) {
  auto* box = child<QCheckBox>("CheckJtagLoader");
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(window.request().jtagLoader);
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  EXPECT_TRUE(window.request().jtagLoader);
  pressGenerate();
  EXPECT_EQ(lastMessage(), QString::fromStdString("Project written to " + dir.project().string()));
  EXPECT_TRUE(fs::exists(dir.project() / "ROM_jtag.vhd"));
  EXPECT_NE(dir.projectFile("Pico.psm").find("VHDL   \"ROM_jtag.vhd\""), std::string::npos);
}

TEST_F(WindowTest, BadInputGetsAMessageAndNothingIsWritten) {
  tick(3);
  type("Edit6", "4g");
  pressGenerate();
  EXPECT_EQ(lastMessage(), "ROM \"Port ID\": \"4g\" is not an address of two hexadecimal digits (00 to ff).");
  type("Edit6", "40");
  tick(0);
  type("Edit1", "40");
  type("Edit2", "41");
  pressGenerate();
  EXPECT_EQ(lastMessage(), "ROM \"Port ID\": address 40 is already used by UART \"Data port ID\".");
  type("Edit1", "10");
  pressGenerate();
  EXPECT_EQ(lastMessage(), "UART \"Baud rate [Bd]\": choose one of the offered baud rates.");
  EXPECT_FALSE(fs::exists(dir.project()));
  EXPECT_EQ(prompter.calls.size(), 3u);
  chooseBaud("57600");
  pressGenerate();
  EXPECT_EQ(lastMessage(), QString::fromStdString("Project written to " + dir.project().string()));
  EXPECT_EQ(dir.projectFile("UART_block.vhd").substr(642, 5), "434  ");
}

TEST_F(WindowTest, MissingTemplatesAreNamed) {
  fs::remove(dir.system() / "Spartan.ucf.txt");
  pressGenerate();
  EXPECT_EQ(lastMessage(), QString::fromStdString("Template not found: " + (dir.system() / "Spartan.ucf.txt").string()));
  EXPECT_FALSE(fs::exists(dir.project()));
}

TEST_F(WindowTest, HelpMenuOpensTheHelpAndAboutWindows) {
  QMenu* help = nullptr;
  for (QAction* action : window.menuBar()->actions())
    if (action->text() == "Help") help = action->menu();
  ASSERT_NE(help, nullptr);
  QStringList items;
  for (QAction* action : help->actions()) items << action->text();
  EXPECT_EQ(items, QStringList({"Nápověda", "O programu"}));

  QString helpText, aboutText;
  auto pressOk = [&](QString& text, const char* shot) {
    return [&text, shot, this](QDialog& dialog) {
      text = dialog.findChild<QLabel*>("Text")->text();
      dialog.show();
      screenshot(dialog, shot);
      QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
      return dialog.result();
    };
  };
  prompter.dialogReplies.push_back(pressOk(helpText, "ipwizard_help.png"));
  help->actions()[0]->trigger();
  prompter.dialogReplies.push_back(pressOk(aboutText, "ipwizard_about.png"));
  help->actions()[1]->trigger();
  ASSERT_EQ(prompter.calls.size(), 2u);
  EXPECT_EQ(prompter.calls[0].title, "Nápověda");
  EXPECT_EQ(prompter.calls[1].title, "O programu");
  EXPECT_EQ(helpText, ipwizard::helpText(QLocale()));
  EXPECT_TRUE(helpText.contains("00 to ff")) << helpText.toStdString();
  EXPECT_TRUE(helpText.contains("“Generate”"));
  EXPECT_TRUE(helpText.contains("“projekt”"));
  EXPECT_TRUE(helpText.contains("No address may repeat"));
  EXPECT_TRUE(helpText.contains("backbone"));
  // The Czech translation tells the same rules.
  const QString czech = ipwizard::helpText(QLocale(QLocale::Czech));
  EXPECT_TRUE(czech.contains("00 až ff")) << czech.toStdString();
  EXPECT_TRUE(czech.contains("„Generate“"));
  EXPECT_TRUE(czech.contains("„projekt“"));
  EXPECT_EQ(czech.count("<p>"), helpText.count("<p>"));
  EXPECT_EQ(aboutText.split('\n').size(), 3);
  EXPECT_TRUE(aboutText.split('\n')[0].endsWith(" v 1.0"));
  EXPECT_EQ(aboutText.split('\n')[1], "Author: the Tarvik IDE team");
}

// The darkest grey of a widget as drawn: its frame, for an empty control.
int darkestGrey(QWidget& widget) {
  const QImage image = widget.grab().toImage();
  int darkest = 255;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
  return darkest;
}

// The ground is white, yet the controls on it are drawn as on any window:
// their frames as dark as those of the same controls elsewhere.
TEST_F(WindowTest, TheControlsOnTheWhiteGroundKeepTheirFrames) {
  tick(0);
  const QImage shot = window.grab().toImage();
  EXPECT_EQ(shot.pixelColor(700, 300), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(370, 420), QColor(Qt::white));  // between two check boxes
  QWidget plain;
  struct Row {
    const char* what;
    QWidget* control;
    QWidget* same;  // the same control on a plain window
  } rows[] = {
      {"check box", window.checkBox(1), new QCheckBox(&plain)},
      {"port field", child<QLineEdit>("Edit1"), new QLineEdit(&plain)},
      {"baud rate", child<QComboBox>("ComboBox1"), new QComboBox(&plain)},
  };
  plain.show();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.same->setGeometry(QRect(QPoint(), row.control->size()));
    row.same->show();
    window.setFocus();
    EXPECT_LE(darkestGrey(*row.control), darkestGrey(*row.same));
  }
  screenshot(window, "ipwizard_controls.png");
}

// The window carries the program's own picture, the one the desktop shows.
TEST_F(WindowTest, TheWindowHasTheProgramsIcon) {
  ASSERT_FALSE(window.windowIcon().isNull());
  const QImage icon = window.windowIcon().pixmap(48, 48).toImage();
  ASSERT_EQ(icon.size(), QSize(48, 48));
  EXPECT_EQ(icon.pixelColor(24, 44), QColor(0x20, 0x30, 0x60));  // the ground under the last box
  EXPECT_EQ(icon.pixelColor(10, 24), QColor(0xdd, 0xe8, 0xff));  // the processor box
  EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);                   // a rounded corner
}

// The window and batch mode write the same project, byte for byte.
TEST_F(WindowTest, TheWindowWritesWhatBatchModeWrites) {
  for (int i = 0; i < 4; ++i) tick(i);
  QTest::mouseClick(child<QCheckBox>("CheckJtagLoader"), Qt::LeftButton);
  type("Edit1", "3f");
  type("Edit2", "3E");
  chooseBaud("38400");
  type("Edit3", "a0");
  type("Edit4", "A1");
  type("Edit5", "7c");
  type("Edit6", "0d");
  EXPECT_EQ(child<QLineEdit>("EditClock")->text(), "25000000");
  type("EditClock", "12500000");
  pressGenerate();
  ASSERT_EQ(lastMessage(), QString::fromStdString("Project written to " + dir.project().string()));

  ProjectDir batch("ipw_window_batch");
  std::ostringstream out, err;
  ASSERT_EQ(runBatch({"--batch", "--uart", "38400", "--uart-data", "3f", "--uart-status", "3E", "--lcd", "--lcd-data",
                      "a0", "--lcd-control", "A1", "--interrupt", "7c", "--rom", "0d", "--jtag-loader", "--clock", "12500000"},
                     batch.root(), {}, out, err),
            0)
      << err.str();
  ASSERT_EQ(dir.projectNames(), batch.projectNames());
  for (const std::string& name : dir.projectNames()) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(dir.projectFile(name) == batch.projectFile(name));
  }
  EXPECT_EQ(dir.projectFile(kGeneratedRecord), batch.projectFile(kGeneratedRecord));
  EXPECT_NE(dir.projectFile("README.txt").find("Clock: 12500000 Hz."), std::string::npos);
  EXPECT_TRUE(dir.projectFile("Spartan.ipf").ends_with("\r\nclock:          12.5 MHz\r\n"));
  EXPECT_NE(dir.projectFile("Spartan.ucf").find("NET \"clk\" PERIOD = 80 ns;"), std::string::npos);
}

// The project folder: typed (relative to the current folder) or chosen in
// the folder dialog; an empty field is refused.
TEST_F(WindowTest, TheProjectGoesToTheChosenFolder) {
  tick(3);
  type("Edit6", "40");
  QLineEdit* folder = child<QLineEdit>("EditFolder");
  EXPECT_EQ(folder->text(), "projekt");
  type("EditFolder", "boards/first");
  pressGenerate();
  const fs::path typed = dir.root() / "boards" / "first";
  EXPECT_EQ(lastMessage(), QString::fromStdString("Project written to " + typed.string()));
  EXPECT_TRUE(fs::is_regular_file(typed / "rom_top.vhd"));
  EXPECT_FALSE(fs::exists(dir.project()));

  const fs::path chosen = dir.root() / "chosen";
  fs::create_directories(chosen);
  prompter.dialogReplies.push_back([&](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    EXPECT_NE(files, nullptr);
    if (!files) return int(QDialog::Rejected);
    EXPECT_EQ(files->fileMode(), QFileDialog::Directory);
    files->selectFile(QString::fromStdString(chosen.string()));
    static_cast<QDialog*>(files)->accept();
    return dialog.result();
  });
  QTest::mouseClick(child<QPushButton>("ButtonFolder"), Qt::LeftButton);
  EXPECT_EQ(folder->text(), QString::fromStdString(chosen.string()));
  pressGenerate();
  EXPECT_EQ(lastMessage(), QString::fromStdString("Project written to " + chosen.string()));
  EXPECT_TRUE(fs::is_regular_file(chosen / "rom_top.vhd"));

  // Cancelled, the field keeps its folder.
  prompter.dialogReplies.push_back([](QDialog& dialog) {
    dialog.reject();
    return dialog.result();
  });
  QTest::mouseClick(child<QPushButton>("ButtonFolder"), Qt::LeftButton);
  EXPECT_EQ(folder->text(), QString::fromStdString(chosen.string()));

  folder->clear();
  pressGenerate();
  EXPECT_EQ(lastMessage(), "Project folder: enter a folder.");
  screenshot(window, "ipwizard_folder.png");
}

TEST_F(WindowTest, KonecClosesTheWindow) {
  QTest::mouseClick(child<QPushButton>("ButtonKonec"), Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(prompter.calls.empty());
}

}  // namespace
}  // namespace ipwizard::testing

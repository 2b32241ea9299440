// The ipwizard window: a block diagram with a check box per peripheral, the
// fields of each ticked peripheral, "Generate" and "Konec", and the Help menu.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QMainWindow>
#include <filesystem>

#include "ipwizard/engine/Generator.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QLocale;
class QPushButton;

namespace ipwizard {

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  /// `current` is where system/ is looked for first and projekt/ is written;
  /// `programDir` holds the templates installed beside the program.
  MainWindow(std::filesystem::path current, std::filesystem::path programDir, QWidget* parent = nullptr);

  /// What the window's controls ask for now.
  Request request() const;

  /// The folder the project goes to: the "Project folder" field, taken
  /// relative to the current folder.
  std::filesystem::path projectDir() const;

  QCheckBox* checkBox(int peripheral) const { return checks_[peripheral]; }  // 0 UART, 1 LCD, 2 Interrupt, 3 ROM
  QWidget* fields(int peripheral) const { return fields_[peripheral]; }

 public slots:
  /// Generates the project; every outcome is told through the prompter.
  void generateProject();
  void showHelp();
  /// Lets the user pick the project folder (a folder dialog, through the prompter).
  void chooseFolder();
  void showAbout();

 private:
  std::filesystem::path current_, programDir_;
  QCheckBox* checks_[4] = {};
  QWidget* fields_[4] = {};
  QCheckBox* jtagLoader_ = nullptr;
  QLineEdit* edits_[6] = {};
  QComboBox* baud_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QLineEdit* clock_ = nullptr;
};

/// The rules of filling in the window, in English; in Czech for a Czech locale.
QString helpText(const QLocale& locale);

/// "Nápověda": the rules of filling in the window (helpText() of the default locale).
class HelpDialog : public QDialog {
  Q_OBJECT
 public:
  explicit HelpDialog(QWidget* parent = nullptr);
};

/// "O programu": title, author, year.
class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

/// The program's title, as the heading and the about window show it.
QString programTitle();

/// The program's icon, for its windows (the desktop entry names the same picture).
QIcon programIcon();

}  // namespace ipwizard

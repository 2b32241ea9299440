#include "ipwizard/qt/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "ipwizard/qt/BlockDiagram.h"
#include "base/qt/Prompter.h"

// The resource lives in a static library: the program must ask for it (and
// outside any namespace).
static void initIconResource() { Q_INIT_RESOURCE(ipwizard); }

namespace ipwizard {
namespace {

constexpr int kDiagramLeft = 20, kDiagramTop = 80;
constexpr int kCheckLeft = 360, kFieldsLeft = 395, kRowHeight = 28;

struct FieldRow {
  const char* label;
  int edit;  // index into the six port edits, -1 for the baud rate
};

const std::vector<std::vector<FieldRow>> kRows = {
    {{"Data port ID", 0}, {"Status port ID", 1}, {"Baud rate [Bd]", -1}},
    {{"Data port ID", 2}, {"Control port ID", 3}},
    {{"Port ID", 4}},
    {{"Port ID", 5}},
};
const char* const kPeripherals[4] = {"UART", "LCD", "Interrupt", "ROM"};

// The window's white ground. Only painted: a white Window colour in the
// palette would reach the controls too, and the style draws their frames from
// it, so the check boxes and fields would fade into the white.
class WhiteBackground : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

}  // namespace

QString programTitle() { return QStringLiteral("Picoblaze 3 IP Wizard"); }

QIcon programIcon() {
  // Drawn from the picture at the sizes a desktop asks for; no image plugin needed.
  initIconResource();
  QIcon icon;
  QSvgRenderer renderer(QStringLiteral(":/ipwizard/ipwizard.svg"));
  if (!renderer.isValid()) return icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

MainWindow::MainWindow(std::filesystem::path current, std::filesystem::path programDir, QWidget* parent)
    : QMainWindow(parent), current_(std::move(current)), programDir_(std::move(programDir)) {
  setWindowTitle(QStringLiteral("Form1"));
  setWindowIcon(programIcon());
  setFixedSize(745, 615);

  // The captions "Nápověda", "O programu" and "Konec" are the program's own
  // names of its windows and its closing button, the same in every language.
  QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
  QAction* helpAction = help->addAction(QStringLiteral("Nápověda"));
  helpAction->setObjectName(QStringLiteral("actHelp"));
  connect(helpAction, &QAction::triggered, this, &MainWindow::showHelp);
  QAction* aboutAction = help->addAction(QStringLiteral("O programu"));
  aboutAction->setObjectName(QStringLiteral("actAbout"));
  connect(aboutAction, &QAction::triggered, this, &MainWindow::showAbout);

  auto* central = new WhiteBackground(this);
  setCentralWidget(central);

  auto* heading = new QLabel(programTitle(), central);
  QFont big = heading->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 2.0);
  heading->setFont(big);
  heading->setGeometry(20, 15, 705, 50);
  heading->setAlignment(Qt::AlignCenter);

  auto* diagram = new BlockDiagram(central);
  diagram->move(kDiagramLeft, kDiagramTop);

  for (int i = 0; i < 4; ++i) {
    const int centre = kDiagramTop + BlockDiagram::boxCentre(i);
    checks_[i] = new QCheckBox(central);
    checks_[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
    checks_[i]->setAccessibleName(QString::fromLatin1(kPeripherals[i]));
    checks_[i]->setGeometry(kCheckLeft, centre - 10, 20, 20);

    const std::vector<FieldRow>& rows = kRows[static_cast<size_t>(i)];
    const int height = static_cast<int>(rows.size()) * kRowHeight;
    fields_[i] = new QWidget(central);
    fields_[i]->setGeometry(kFieldsLeft, centre - height / 2, 330, height);
    for (size_t r = 0; r < rows.size(); ++r) {
      const int y = static_cast<int>(r) * kRowHeight;
      auto* label = new QLabel(QString::fromLatin1(rows[r].label), fields_[i]);
      label->setGeometry(0, y + 2, 120, 22);
      if (rows[r].edit < 0) {
        baud_ = new QComboBox(fields_[i]);
        baud_->setObjectName(QStringLiteral("ComboBox1"));
        for (const std::string& rate : baudRates()) baud_->addItem(QString::fromStdString(rate));
        baud_->setCurrentIndex(-1);
        baud_->setGeometry(125, y, 100, 24);
        label->setBuddy(baud_);
        continue;
      }
      auto* dollar = new QLabel(QStringLiteral("$"), fields_[i]);
      dollar->setGeometry(125, y + 2, 10, 22);
      QLineEdit*& edit = edits_[rows[r].edit];
      edit = new QLineEdit(fields_[i]);
      edit->setObjectName(QStringLiteral("Edit%1").arg(rows[r].edit + 1));
      edit->setGeometry(137, y, 40, 24);
      label->setBuddy(edit);
    }
    fields_[i]->hide();
    connect(checks_[i], &QCheckBox::toggled, fields_[i], &QWidget::setVisible);
  }

  // Our own addition, off until ticked: a program ROM that JTAG reloads.
  jtagLoader_ = new QCheckBox(QStringLiteral("JTAG loader (ROM_jtag.vhd, Pico.svf)"), central);
  jtagLoader_->setObjectName(QStringLiteral("CheckJtagLoader"));
  jtagLoader_->setGeometry(20, 544, 420, 24);

  // Our own addition: where the project goes (projekt/ of the current folder unless changed).
  auto* folderLabel = new QLabel(QStringLiteral("Project folder"), central);
  folderLabel->setGeometry(20, 507, 110, 22);
  folder_ = new QLineEdit(QStringLiteral("projekt"), central);
  folder_->setObjectName(QStringLiteral("EditFolder"));
  folder_->setGeometry(130, 505, 270, 24);
  folderLabel->setBuddy(folder_);
  auto* browse = new QPushButton(QStringLiteral("…"), central);
  browse->setObjectName(QStringLiteral("ButtonFolder"));
  browse->setToolTip(QStringLiteral("Choose the project folder"));
  browse->setGeometry(405, 504, 30, 26);
  connect(browse, &QPushButton::clicked, this, &MainWindow::chooseFolder);
  // Our own addition: the system clock, which the UART's constants and the LCD's delays follow.
  auto* clockLabel = new QLabel(QStringLiteral("Clock [Hz]"), central);
  clockLabel->setGeometry(470, 507, 80, 22);
  clock_ = new QLineEdit(QString::number(kSystemClock), central);
  clock_->setObjectName(QStringLiteral("EditClock"));
  clock_->setGeometry(555, 505, 100, 24);
  clockLabel->setBuddy(clock_);

  auto* generate = new QPushButton(QStringLiteral("Generate"), central);
  generate->setObjectName(QStringLiteral("ButtonGenerate"));
  generate->setGeometry(470, 540, 120, 32);
  connect(generate, &QPushButton::clicked, this, &MainWindow::generateProject);
  auto* quit = new QPushButton(QStringLiteral("Konec"), central);
  quit->setObjectName(QStringLiteral("ButtonKonec"));
  quit->setGeometry(605, 540, 120, 32);
  connect(quit, &QPushButton::clicked, this, &QWidget::close);
}

Request MainWindow::request() const {
  Request r;
  r.uart = checks_[0]->isChecked();
  r.lcd = checks_[1]->isChecked();
  r.interrupt = checks_[2]->isChecked();
  r.rom = checks_[3]->isChecked();
  r.jtagLoader = jtagLoader_->isChecked();
  r.clock = clock_->text().trimmed().toStdString();
  r.baud = baud_->currentIndex() < 0 ? std::string() : baud_->currentText().toStdString();
  std::string* texts[6] = {&r.uartData, &r.uartStatus, &r.lcdData, &r.lcdControl, &r.interruptPort, &r.romPort};
  for (int i = 0; i < 6; ++i) *texts[i] = edits_[i]->text().toStdString();
  return r;
}

std::filesystem::path MainWindow::projectDir() const {
  return current_ / std::filesystem::path(folder_->text().trimmed().toStdString());
}

void MainWindow::chooseFolder() {
  QFileDialog dialog(this, QStringLiteral("Project folder"), QString::fromStdString(current_.string()));
  dialog.setObjectName(QStringLiteral("FolderDialog"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (Prompter::current().exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  folder_->setText(dialog.selectedFiles().first());
}

void MainWindow::generateProject() {
  if (folder_->text().trimmed().isEmpty()) {
    Prompter::current().message(this, programTitle(), QStringLiteral("Project folder: enter a folder."),
                                Prompter::Icon::Error);
    return;
  }
  const std::filesystem::path systemDir = findSystemDir(current_, programDir_), projectDir = this->projectDir();
  if (auto missing = checkRequest(request()) ? std::nullopt : missingSystemDir(current_, programDir_)) {
    Prompter::current().message(this, programTitle(), QString::fromStdString(*missing), Prompter::Icon::Error);
    return;
  }
  Outcome outcome = generate(systemDir, projectDir, request());
  if (outcome.programEdited) {
    const QString question = QString::fromStdString(outcome.message) +
                             QStringLiteral("\n\nReplace it? The old one is kept as Pico.psm.bak.");
    if (Prompter::current().question(this, programTitle(), question, Prompter::YesButton | Prompter::NoButton,
                                     Prompter::Icon::Warning) != Prompter::Answer::Yes)
      return;
    outcome = generate(systemDir, projectDir, request(), true);
  }
  Prompter::current().message(this, programTitle(), QString::fromStdString(outcome.message),
                              outcome.ok ? Prompter::Icon::Information : Prompter::Icon::Error);
}

void MainWindow::showHelp() {
  HelpDialog dialog(this);
  Prompter::current().exec(dialog);
}

void MainWindow::showAbout() {
  AboutDialog dialog(this);
  Prompter::current().exec(dialog);
}

namespace {

// A modal text window with one "OK" button that closes it.
void fillTextDialog(QDialog* dialog, const QString& title, QLabel* text) {
  dialog->setWindowTitle(title);
  text->setWordWrap(true);
  text->setObjectName(QStringLiteral("Text"));
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("ButtonOK"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  layout->addWidget(buttons);
}

}  // namespace

QString helpText(const QLocale& locale) {
  if (locale.language() == QLocale::Czech)
    return QStringLiteral(
        "<p>Nejdřív zaškrtněte periferie, které v návrhu chcete. Vedle nich se objeví pole pro jejich "
        "adresy.</p>"
        "<p>U UARTu vyberte jednu z nabízených přenosových rychlostí.</p>"
        "<p>Vyplňte všechna zobrazená pole a stiskněte „Generate“. Ve složce „projekt“ pak najdete všechny "
        "zdrojové soubory úplného VHDL návrhu, připraveného k implementaci.</p>"
        "<p>Adresy pište šestnáctkově jako dvě číslice „xx“, každou od 0 do f; rozsah adres je 00 až ff. "
        "Žádná adresa se nesmí opakovat.</p>"
        "<p>Návrh, který tato pravidla poruší, nemůže fungovat; program proto pole před zápisem "
        "zkontroluje a chybu ohlásí.</p>"
        "<p>UART je páteří generovaného návrhu: bez něj ostatní periferie předvést nelze.</p>");
  return QStringLiteral(
      "<p>First tick the peripherals you want in the design. Fields for their addresses then appear "
      "beside them.</p>"
      "<p>For the UART, choose one of the offered baud rates.</p>"
      "<p>Fill in all the fields shown and press “Generate”. The folder “projekt” then "
      "holds all the sources of a complete VHDL design, ready for implementation.</p>"
      "<p>Write addresses in hexadecimal as two digits “xx”, each from 0 to f; the address "
      "range is 00 to ff. No address may repeat.</p>"
      "<p>A design that breaks these rules cannot work; the program therefore checks the fields before "
      "anything is written and reports the fault.</p>"
      "<p>The UART is the backbone of the generated design: without it the other peripherals cannot be "
      "demonstrated.</p>");
}

HelpDialog::HelpDialog(QWidget* parent) : QDialog(parent) {
  auto* text = new QLabel(helpText(QLocale()));
  fillTextDialog(this, QStringLiteral("Nápověda"), text);
  resize(460, 360);
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  auto* text = new QLabel(programTitle() + QStringLiteral(" v 1.0\nAuthor: the Tarvik IDE team\nOrvane, 2026"));
  text->setAlignment(Qt::AlignCenter);
  fillTextDialog(this, QStringLiteral("O programu"), text);
  resize(320, 160);
}

}  // namespace ipwizard

// One editor's program index: the debounce, the slices, the underline
// marks with their tooltips, hovers, Ctrl+click, completion and the outline.
#include "shell/qt/EditorDiagnostics.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

#include "assembler/Scanner.h"
#include "assembler/SymbolTable.h"
#include "assembler/qt/PicoBlazeLexer.h"
#include "processor/InstructionSet.h"
#include "shell/qt/Editor.h"
#include "simulator/Debugger.h"

using namespace tarvik;

namespace {

// The length is passed explicitly, so a text holding a null byte isn't cut short at it.
QString fromBytes(const std::string& bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

// An index outside 0 to kAllDirectiveCount - 1 gives an empty string instead of reaching the
// keyword table. That matters for an outline entry, whose directive is -1 for a label.
QString directiveName(int directive)
{
    return directive >= 0 && directive < kAllDirectiveCount ? fromBytes(upperCase(directiveKeyword(directive))) : QString();
}

} // namespace

// The object is a direct child of the editor control: the control deletes it, and of() finds it
// there. The outline belongs to the form instead, so its lifetime is separate and it is held
// through a QPointer that turns null when the form deletes it.
TEditorDiagnostics::TEditorDiagnostics(TEditorForm& form)
    : QObject(form.SynEditor), Form_(&form), Editor_(form.SynEditor), Outline_(new QComboBox(&form))
{
    setObjectName(QStringLiteral("EditorDiagnostics"));
    // Each start() of a running single-shot timer begins its wait again, so a burst of keystrokes
    // leads to one timeout, kDebounceMs after the last of them.
    Debounce_.setSingleShot(true);
    Debounce_.setInterval(kDebounceMs);
    Slice_.setSingleShot(true);
    // A zero interval fires once the events already waiting have been handled, which is what lets
    // typing and painting in between two slices.
    Slice_.setInterval(0);
    connect(&Debounce_, &QTimer::timeout, this, &TEditorDiagnostics::reindexNow);
    connect(&Slice_, &QTimer::timeout, this, &TEditorDiagnostics::runSlice);
    connect(Editor_, &QsciScintilla::textChanged, this, &TEditorDiagnostics::textChanged);
    connect(Editor_, &QsciScintillaBase::SCN_CHARADDED, this, &TEditorDiagnostics::charAdded);
    Viewport_ = Editor_->viewport();
    Viewport_->installEventFilter(this);

    Editor_->indicatorDefine(QsciScintilla::SquigglePixmapIndicator, kIndicator);
    Editor_->setIndicatorForegroundColor(QColor(0xE0, 0x20, 0x20), kIndicator);
    // Completion ignores case, as completions() does. With PERFORMSORT the control sorts the list
    // itself, so charAdded() may hand the words over in index order.
    Editor_->SendScintilla(QsciScintillaBase::SCI_AUTOCSETIGNORECASE, 1);
    Editor_->SendScintilla(QsciScintillaBase::SCI_AUTOCSETORDER, QsciScintillaBase::SC_ORDER_PERFORMSORT);

    Outline_->setObjectName(QStringLiteral("ComboSymbols"));
    Outline_->setToolTip(QStringLiteral("Labels and constants"));
    Outline_->setPlaceholderText(QStringLiteral("Symbols"));
    Outline_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Outline_->setMinimumContentsLength(24);
    Outline_->setMaxVisibleItems(24);
    Outline_->setFocusPolicy(Qt::ClickFocus);
    Outline_->hide();
    // The outline goes in at the top of the form's layout. With a layout that is no box the cast
    // gives null and the combo box stays a plain child of the form.
    if (auto* box = qobject_cast<QBoxLayout*>(form.layout()))
        box->insertWidget(0, Outline_, 0, Qt::AlignLeft);
    // activated comes from a choice by the user, not from setCurrentIndex(), so refilling the list
    // doesn't move the caret.
    connect(Outline_, &QComboBox::activated, this, [this](int i) {
        if (i < 0 || size_t(i) >= OutlineEntries_.size())
            return;
        const OutlineEntry& e = OutlineEntries_[size_t(i)];
        showPlace(e.line, e.column, e.length);
    });
}

TEditorDiagnostics::~TEditorDiagnostics() = default;

// The empty name matches a child of any name, and the search stays with direct children because
// the constructor makes the control the parent. The result is null for a null editor or one that
// has no diagnostics yet.
TEditorDiagnostics* TEditorDiagnostics::of(const TSynEditor* editor)
{
    return editor ? editor->findChild<TEditorDiagnostics*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Form_ turns null when the form is destroyed, so both it and its document are checked before the
// variant is read.
TPicoBlazeVariant TEditorDiagnostics::variant() const
{
    return Form_ && Form_->Editor ? Form_->Editor->DocumentVariant() : TPicoBlazeVariant::none;
}

// Callers may repeat the same value freely: it returns at once. Without that, a caller that sets
// the state on every update would restart the debounce each time and the index would never run.
void TEditorDiagnostics::setActive(bool on)
{
    if (on == Active_)
        return;
    Active_ = on;
    if (on) {
        if (Outline_)
            Outline_->show();
        Debounce_.start();
        return;
    }
    // Both timers stop before the state is emptied, so no slice left over from the old run can
    // fill it again. Running_ = 0 backs this up: Generation_ starts at 1 and grows, so runSlice()
    // finds the two unequal.
    Debounce_.stop();
    Slice_.stop();
    Running_ = 0;
    Index_ = ProgramIndex{};
    // Generation 0 never equals Generation_, so upToDate() is false and switching on again leads
    // to a fresh index even if the text hasn't changed.
    Applied_ = 0;
    IndexedVariant_ = TPicoBlazeVariant::none;
    Words_.clear();
    HaveWords_ = false;
    clearMarks();
    // Index_ is empty by now, so this takes the macro names away from the lexer.
    showMacroNames();
    OutlineEntries_.clear();
    if (Outline_) {
        Outline_->clear();
        Outline_->hide();
    }
    Editor_->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
}

// The change is counted even while inactive, since the generation is how a run tells whether its
// text is still current. The timer starts only when active.
void TEditorDiagnostics::textChanged()
{
    ++Generation_;
    if (Active_)
        Debounce_.start();
}

// Starts a run in three steps: stamp it with the present generation and variant, give the indexer
// the folder and the lines, then work through the first slice. A run still in progress is
// replaced.
void TEditorDiagnostics::reindexNow()
{
    if (!Active_ || !Form_ || !Form_->Editor)
        return;
    // The call may come from elsewhere than the timer, and a pending timeout would then index the
    // same text twice.
    Debounce_.stop();
    Running_ = Generation_;
    IndexedVariant_ = variant();
    Indexer_.setFolders(Form_->Editor->SourceFolder().toStdString());
    Indexer_.start(Form_->Editor->Lines(), IndexedVariant_);
    runSlice();
}

void TEditorDiagnostics::runSlice()
{
    // A keystroke since the run began has outdated it; the debounce timer
    // that keystroke started brings the next run.
    if (!Active_ || Running_ != Generation_)
        return;
    // step() returning true means the index is complete and can be taken. Otherwise the zero timer
    // brings the next slice, and the generation test above is made again before it.
    if (Indexer_.step(kSliceLines))
        apply(Indexer_.take());
    else
        Slice_.start();
}

// Does the whole index in one call, without slices, so that index() fits the text as soon as this
// returns. Callers that turn index places into positions in the text depend on that.
void TEditorDiagnostics::ensureUpToDate()
{
    if (!Active_ || !Form_ || !Form_->Editor || upToDate())
        return;
    // A pending debounce would repeat this work, and a pending slice belongs to the run that
    // build() replaces.
    Debounce_.stop();
    Slice_.stop();
    Running_ = Generation_;
    IndexedVariant_ = variant();
    Indexer_.setFolders(Form_->Editor->SourceFolder().toStdString());
    apply(Indexer_.build(Form_->Editor->Lines(), IndexedVariant_));
}

// A run that is waiting or in progress is left alone. If the variant changed during that run,
// IndexedVariant_ still differs afterwards and a later call picks it up.
void TEditorDiagnostics::variantCheck()
{
    // An index of another variant is as old as one of another text.
    if (Active_ && !Debounce_.isActive() && !indexing() && variant() != IndexedVariant_) {
        // Counting a generation without a text change makes upToDate() false, so ensureUpToDate()
        // also rebuilds for the new variant before the timer fires.
        ++Generation_;
        Debounce_.start();
    }
}

// Index_ is replaced first because the marks, the outline and the macro names are all drawn from
// it. The completion words are only dropped here and made again on demand. The signal comes last,
// so its receivers see the finished state.
void TEditorDiagnostics::apply(ProgramIndex index)
{
    Index_ = std::move(index);
    Applied_ = Running_;
    Words_.clear();
    HaveWords_ = false;
    paintMarks();
    refillOutline();
    showMacroNames();
    emit indexed();
}

void TEditorDiagnostics::showMacroNames()
{
    // The lexer colours the uses of the macros the index found.
    if (auto* lexer = qobject_cast<tarvik::PicoBlazeLexer*>(Editor_->lexer()))
        lexer->setMacroNames(Index_.macroNames());
}

// Turns a zero-based line and byte column of the index into a position of the control. The result
// is held between the line's start and its end, so a column left over from longer text doesn't run
// into the next line.
long TEditorDiagnostics::positionOf(int line, int byteColumn) const
{
    // The control answers -1 for a line past the end of the document; the end of the text stands
    // in for it.
    const long start = Editor_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    if (start < 0)
        return Editor_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const long end = Editor_->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    long column = byteColumn;
    // A Latin-1 document was indexed in its own bytes; the control holds UTF-8.
    if (Form_ && Form_->Editor && Form_->Editor->Latin1 && line >= 0 && size_t(line) < Index_.lines.size()) {
        const std::string& bytes = Index_.lines[size_t(line)];
        // Only the bytes before the column are converted, and their UTF-8 length is the new
        // column. With one é among the first five bytes, column 5 becomes 6, because é takes one
        // byte in Latin-1 and two in UTF-8.
        const size_t n = std::min(bytes.size(), size_t(std::max(0, byteColumn)));
        column = long(QString::fromLatin1(bytes.data(), qsizetype(n)).toUtf8().size());
    }
    return std::min(end, start + std::max(0L, column));
}

// The texts and the indicator are cleared together, since each indicator value is a place in
// MarkTexts_.
void TEditorDiagnostics::clearMarks()
{
    MarkTexts_.clear();
    // This choice of indicator also serves paintMarks(): the value and fill messages it sends act
    // on the current indicator.
    Editor_->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, kIndicator);
    Editor_->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0,
                           Editor_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
}

void TEditorDiagnostics::paintMarks()
{
    clearMarks();
    const auto& diagnostics = Index_.diagnostics;
    // The inner loop advances i past all errors of one line, so the outer loop has no step of its
    // own. Errors of the same line must stand next to each other in the list to share a mark.
    for (size_t i = 0; i < diagnostics.size();) {
        // One mark per line, its tooltip all the line's errors.
        const LineDiagnostic& first = diagnostics[i];
        QStringList texts;
        for (; i < diagnostics.size() && diagnostics[i].place.line == first.place.line; ++i)
            texts << fromBytes(diagnostics[i].text(Index_.files));
        MarkTexts_ << texts.join(QLatin1Char('\n'));
        // The underline covers the place of the line's first error, though the tooltip lists them
        // all.
        const long from = positionOf(first.place.line, first.place.column);
        const long to = positionOf(first.place.line, first.place.column + first.place.length);
        // Nothing to underline, for instance when the column lies at or past the line's end. The
        // text stays in MarkTexts_ unused, which keeps the numbers of the later marks right.
        if (to <= from)
            continue;
        // The value is the text's index plus one, as 0 means no mark: the third text gets value 3
        // and toolTipAt() reads MarkTexts_[2].
        Editor_->SendScintilla(QsciScintillaBase::SCI_SETINDICATORVALUE, long(MarkTexts_.size()));
        Editor_->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, from, to - from);
    }
}

void TEditorDiagnostics::refillOutline()
{
    // Compared in the index's own bytes: the texts are made only when the
    // list has changed, which typing inside a line does not do.
    std::vector<OutlineEntry> entries;
    // A negative file number means the document itself. Definitions from other files are left out,
    // because a choice in the outline moves the caret within this editor.
    for (const SymbolDefinition& d : Index_.definitions)
        if (d.place.file < 0)
            entries.push_back({d.name, d.role == SymbolRole::Label ? -1 : d.directive, d.place.line, d.place.column,
                               d.place.length});
    if (entries == OutlineEntries_ || !Outline_)
        return;
    OutlineEntries_ = std::move(entries);
    QStringList texts;
    texts.reserve(qsizetype(OutlineEntries_.size()));
    // A label is shown with a colon after its name, another definition with two spaces and its
    // directive in capitals.
    for (const OutlineEntry& e : OutlineEntries_)
        texts << fromBytes(e.name) + (e.directive < 0 ? QStringLiteral(":") : QStringLiteral("  ") + directiveName(e.directive));
    const QSignalBlocker quiet(Outline_);
    Outline_->clear();
    Outline_->addItems(texts);
    // Adding items to an empty combo box selects the first one; with -1 it shows its placeholder
    // text instead.
    Outline_->setCurrentIndex(-1);
}

// Index lines count from 0 and the caret call from 1, hence line + 1. SCI_SETSEL takes the anchor
// and then the caret, so the caret ends up behind the selected name.
void TEditorDiagnostics::showPlace(int line, int byteColumn, int length)
{
    if (!Form_ || !Form_->Editor)
        return;
    Form_->Editor->SetCaretPos(QPoint(1, line + 1));
    const long from = positionOf(line, byteColumn);
    const long to = positionOf(line, byteColumn + length);
    Editor_->SendScintilla(QsciScintillaBase::SCI_SETSEL, from, to);
}

// Returns text only if the whole word at the position is an identifier; a number or a word with
// other characters gives "". A negative position, which the control reports for a point away from
// the text, gives "" too.
QString TEditorDiagnostics::wordAt(long position) const
{
    if (position < 0)
        return {};
    const long from = Editor_->SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION, position, 1L);
    const long to = Editor_->SendScintilla(QsciScintillaBase::SCI_WORDENDPOSITION, position, 1L);
    // The upper limit keeps a very long run of word characters from being copied on every mouse
    // hover.
    if (to <= from || to - from > 256)
        return {};
    // SCI_GETTEXTRANGE writes a null after the text, so the buffer has one byte more than the
    // word; chop() then removes it.
    QByteArray bytes(int(to - from) + 1, '\0');
    Editor_->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, from, to, bytes.data());
    bytes.chop(1);
    if (!isIdentStart(uchar(bytes[0])))
        return {};
    for (char c : bytes)
        if (!isIdentChar(uchar(c)))
            return {};
    return QString::fromLatin1(bytes);
}

QString TEditorDiagnostics::wordAtCaret() const
{
    const long caret = Editor_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    QString word = wordAt(caret);
    // The caret just after a word counts as on it.
    if (word.isEmpty() && caret > 0)
        word = wordAt(caret - 1);
    return word;
}

// Tries the marks first, then the word under the point, and last a number that names a scratch-pad
// cell.
QString TEditorDiagnostics::toolTipAt(const QPoint& at) const
{
    if (!Active_)
        return {};
    const long position =
        Editor_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE, (unsigned long)(at.x()), long(at.y()));
    if (position < 0)
        return {};
    // The marks move with the text as it is edited, so they name their line's
    // errors even before the next index.
    const long mark = Editor_->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, kIndicator, position);
    if (mark > 0 && mark <= MarkTexts_.size())
        return MarkTexts_[qsizetype(mark - 1)];
    const QString word = wordAt(position);
    // While the program runs in the simulator, a register or a scratch-pad
    // cell (by its name, or the number a STORE or FETCH names) shows what it
    // holds now.
    const TEditor* document = Form_ ? Form_->Editor.get() : nullptr;
    const bool running = document && document->Mode == dmSimulate && document->Debugger;
    // Two hexadecimal digits at least, then decimal: 26 gives "$1A (26)" and 5 gives "$05 (5)".
    const auto now = [](int value) {
        return QStringLiteral("\nNow: $%1 (%2)").arg(QString::number(value, 16).toUpper(), 2, QLatin1Char('0')).arg(value);
    };
    if (word.isEmpty()) {
        IDocumentSimulation* simulation = running ? document->Simulation() : nullptr;
        if (!simulation)
            return {};
        const long line = Editor_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
        const long column = position - Editor_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        const int address = Index_.scratchAddressAt(int(line), int(column));
        // Both a place that names no cell and a cell without a value come out negative, and then
        // there is no tooltip.
        const int value = address >= 0 ? simulation->ScratchPadValue(*document, address) : -1;
        if (value < 0)
            return {};
        return QStringLiteral("Scratch-pad cell $%1").arg(QString::number(address, 16).toUpper(), 2, QLatin1Char('0')) + now(value);
    }
    QString text = fromBytes(Index_.hoverText(word.toStdString()));
    if (running) {
        const int reg = Index_.registerNamed(word.toStdString());
        // The index may know a register number that the running processor doesn't have, so the
        // size is tested first. Only the low byte is shown.
        if (reg >= 0 && size_t(reg) < document->Debugger->Registers.size())
            text += now(document->Debugger->Registers[size_t(reg)] & 0xFF);
        // A name that stands for a register isn't looked up as a scratch-pad cell as well, so at
        // most one "Now" line is added.
        const int address = reg < 0 ? Index_.scratchAddressNamed(word.toStdString()) : -1;
        IDocumentSimulation* simulation = document->Simulation();
        const int value = address >= 0 && simulation ? simulation->ScratchPadValue(*document, address) : -1;
        if (value >= 0)
            text += now(value);
    }
    return text;
}

// The word list is made on the first call after an index has been applied and kept until the next.
// HaveWords_ is a flag of its own because an empty list is a valid result that needn't be made
// again.
QStringList TEditorDiagnostics::completions(const QString& prefix) const
{
    if (!HaveWords_) {
        for (const std::string& word : Index_.completionWords())
            Words_ << fromBytes(word);
        HaveWords_ = true;
    }
    QStringList out;
    // The word must be longer than the prefix: "loa" finds LOAD but "load" does not. charAdded()
    // relies on this to close the list once a word is complete.
    for (const QString& word : Words_)
        if (word.size() > prefix.size() && word.startsWith(prefix, Qt::CaseInsensitive))
            out << word;
    return out;
}

void TEditorDiagnostics::charAdded(int ch)
{
    if (!Active_ || Editor_->isReadOnly() || ch < 0 || ch > 127 || !isIdentChar(uchar(ch)))
        return;
    // The control has already inserted the character, so the caret stands behind it and caret -
    // start is the typed part of the word.
    const long caret = Editor_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long start = Editor_->SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION, caret, 1L);
    if (Editor_->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE)) {
        // The open list narrows itself as the word grows; once the word is
        // complete it goes, so that Return starts a new line.
        if (completions(wordAt(start)).isEmpty())
            Editor_->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
        return;
    }
    if (caret - start < kCompletionThreshold)
        return;
    const long lineStart = Editor_->SendScintilla(
        QsciScintillaBase::SCI_POSITIONFROMLINE, Editor_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, caret));
    QByteArray before(int(caret - lineStart) + 1, '\0');
    Editor_->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, lineStart, caret, before.data());
    before.chop(1);
    // Not inside a number ("$AB", "%10"), a comment or a quoted text.
    const std::string_view word = completionPrefix(std::string_view(before.constData(), size_t(before.size())));
    // completionPrefix() judges the line up to the caret and the control judges the word; a list
    // is offered only when both see the same length.
    if (long(word.size()) != caret - start)
        return;
    QStringList words = completions(QString::fromLatin1(word.data(), qsizetype(word.size())));
    // After the line's mnemonic or directive the word is an operand: no
    // mnemonic, directive or macro goes there.
    const std::string_view head(before.constData(), size_t(before.size()) - word.size());
    bool operand = false;
    // Goes through the identifiers before the word until one is a keyword. In "loop: LOAD s0, co"
    // loop is passed over, LOAD is found, and "co" counts as an operand.
    for (size_t i = 0; i < head.size() && !operand;) {
        if (!isIdentChar(uchar(head[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < head.size() && isIdentChar(uchar(head[end])))
            ++end;
        operand = ProgramIndex::isKeyword(head.substr(i, end - i));
        i = end;
    }
    if (operand)
        words.removeIf([this](const QString& w) {
            return ProgramIndex::isKeyword(w.toStdString()) || Index_.isMacro(w.toStdString());
        });
    if (words.isEmpty())
        return;
    // The number tells the control how many characters before the caret are already typed, so that
    // it replaces them with the chosen word. The words are joined by a space, the control's
    // default separator.
    Editor_->SendScintilla(QsciScintillaBase::SCI_AUTOCSHOW, (unsigned long)(caret - start),
                           words.join(QLatin1Char(' ')).toUtf8().constData());
}

bool TEditorDiagnostics::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport is compared, not asked for: its events go on while the
    // editor control is being destroyed around it.
    if (watched != Viewport_ || !Active_ ||
        (event->type() != QEvent::ToolTip && event->type() != QEvent::MouseButtonPress))
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        // An empty text also takes down a tooltip still showing from another place. The event is
        // consumed either way, so the control doesn't handle it a second time.
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, Viewport_);
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The modifiers must be exactly Ctrl; Ctrl+Shift and the like go on to the editor.
        if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::ControlModifier) {
            const QPoint at = mouse->position().toPoint();
            const long position = Editor_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE,
                                                         (unsigned long)(at.x()), long(at.y()));
            const QString word = wordAt(position);
            // On a name the press is consumed and the editor doesn't move its caret or selection
            // for it. Away from a name it falls through to the normal handling.
            if (!word.isEmpty()) {
                emit definitionRequested(word);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

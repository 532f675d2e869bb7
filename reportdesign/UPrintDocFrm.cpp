/*
 * Runs the designer window in which one PrintFormat is created, opened, edited, saved and printed.
 * The format is edited in one of two editors, the rich text reEditor or the text-mode Re, and
 * m_format.TextMode decides which of them is shown, filled, saved and printed. Menu, tool bar,
 * field panel and dialogs change either the active editor or m_format itself. The flag m_editing
 * says whether a format is open and steers which controls are enabled, m_modified records unsaved
 * work, and m_updating keeps the formatting controls from writing back while they are being set
 * from the caret.
 */
#include "reportdesign/UPrintDocFrm.h"

#include "designer/UFormwrightDM.h"
#include "designer/ui/DesignServices.h"
#include "foundation/uDebugForm.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/RtfCodec.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ProgramPrinter.h"
#include "query/ui/uTPrinterSettingsWindow.h"
#include "reportdesign/TOpenForm.h"
#include "reportdesign/TPrintDocSaveForm.h"
#include "reportdesign/UPrintDocBarCode.h"
#include "reportdesign/UPrintDocSelField.h"
#include "reportdesign/uPrintDocSQL.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Stands in the caption while no format is being edited, and is the FormatName of a new format
// until another name is given.
const QString Untitled = QStringLiteral("Untitled");

// Indents of the ruler (points) from a paragraph's format (pixels) and back: the first line starts at the left
// margin plus the text indent, the other lines at the left margin.
RulerIndents IndentsOf(const QTextBlockFormat &f)
{
    // The factor 0.75 turns pixels at 96 per inch into points at 72 per inch. Left is relative to
    // First: a left margin of 40 with a text indent of -20 gives First 15 and Left 15.
    // ApplyIndents() is the inverse.
    RulerIndents r;
    r.First = int(std::lround((f.leftMargin() + f.textIndent()) * 0.75));
    r.Left = int(std::lround(-f.textIndent() * 0.75));
    r.Right = int(std::lround(f.rightMargin() * 0.75));
    return r;
}
} // namespace

// The order matters: BuildCommands() connects actions to reEditor, so the editor is made first,
// and pnlTxt is placed in the layout after BuildTextEditor(). The signals of reEditor are
// connected after the builders, since their handlers use the actions and the formatting controls.
TPrintDocFrm::TPrintDocFrm(const QString &databaseName, const QString &mode, QWidget *parent)
    : QMainWindow(parent), m_format(databaseName, mode)
{
    setObjectName(QStringLiteral("TPrintDocFrm"));
    // The window frees itself when it is closed, so whoever creates it with new must not delete it
    // or keep using the pointer after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Print Format Developer"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *options = new QHBoxLayout;
    ChkBoxAutoGrow = new QCheckBox(QStringLiteral("Auto Grow"), central);
    ChkBoxAutoGrow->setObjectName(QStringLiteral("ChkBoxAutoGrow"));
    ChkBoxAutoSize = new QCheckBox(QStringLiteral("Auto Size"), central);
    ChkBoxAutoSize->setObjectName(QStringLiteral("ChkBoxAutoSize"));
    EdtOptionName = new QLineEdit(central);
    EdtOptionName->setObjectName(QStringLiteral("EdtOptionName"));
    options->addWidget(ChkBoxAutoGrow);
    options->addWidget(ChkBoxAutoSize);
    options->addWidget(new QLabel(QStringLiteral("Option Name "), central));
    options->addWidget(EdtOptionName);
    options->addStretch();
    layout->addLayout(options);

    Ruler = new PrintDocRuler(central);
    layout->addWidget(Ruler);
    auto *editors = new QHBoxLayout;
    reEditor = new QTextEdit(central);
    reEditor->setObjectName(QStringLiteral("reEditor"));
    // Pasted text arrives without its formatting; character and paragraph formats come from the
    // controls of this window or from the loaded RTF.
    reEditor->setAcceptRichText(false);
    reEditor->document()->setDocumentMargin(6);
    QFont editorFont(QStringLiteral("MS Sans Serif"));
    editorFont.setPointSizeF(QApplication::font().pointSizeF());
    // SelectionChanged() falls back on this font where the text at the caret has no family or size
    // of its own.
    reEditor->document()->setDefaultFont(editorFont);
    editors->addWidget(reEditor, 1);
    pnlFields = new QFrame(central);
    pnlFields->setObjectName(QStringLiteral("pnlFields"));
    auto *fields = new QVBoxLayout(pnlFields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(new QLabel(QStringLiteral(" Select Field List"), pnlFields));
    sgdFields = new QTableWidget(0, 2, pnlFields);
    sgdFields->setObjectName(QStringLiteral("sgdFields"));
    sgdFields->setHorizontalHeaderLabels({QStringLiteral("Field Name"), QStringLiteral("Caption")});
    sgdFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgdFields->verticalHeader()->hide();
    fields->addWidget(sgdFields);
    pnlFields->hide();
    editors->addWidget(pnlFields);
    layout->addLayout(editors, 1);
    setCentralWidget(central);

    pnlStatus1 = new QLabel(this);
    pnlStatus1->setObjectName(QStringLiteral("pnlStatus1"));
    pnlStatus1->setFixedWidth(120);
    pnlStatus2 = new QLabel(this);
    pnlStatus2->setObjectName(QStringLiteral("pnlStatus2"));
    pnlStatus2->setFixedWidth(60);
    pnlStatus2->setAlignment(Qt::AlignCenter);
    pnlStatus3 = new QLabel(this);
    pnlStatus3->setObjectName(QStringLiteral("pnlStatus3"));
    pnlStatus3->setFixedWidth(50);
    pnlHint = new QLabel(this);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    pnlHint->hide();
    for (QLabel *panel : {pnlStatus1, pnlStatus2, pnlStatus3})
        statusBar()->addWidget(panel);
    statusBar()->addWidget(pnlHint, 1);

    BuildCommands();
    BuildFormatting();
    BuildTextEditor(central);
    // Position 1 puts the text-mode panel between reEditor and the field panel. ShowModePanels()
    // shows one of the two editors at a time.
    editors->insertWidget(1, pnlTxt, 1);

    connect(reEditor, &QTextEdit::textChanged, this, Guarded([this] { m_modified = true; }));
    connect(reEditor, &QTextEdit::cursorPositionChanged, this, Guarded([this] { SelectionChanged(); }));
    connect(reEditor, &QTextEdit::currentCharFormatChanged, this, Guarded([this] { SelectionChanged(); }));
    // The editor reports its own state here, but the actions also need an open format; without
    // m_editing they would come alive while the window is disabled.
    connect(reEditor, &QTextEdit::copyAvailable, this, Guarded([this](bool on) {
                actCut->setEnabled(on && m_editing);
                actCopy->setEnabled(on && m_editing);
            }));
    connect(reEditor, &QTextEdit::undoAvailable, this, Guarded([this](bool on) { actUndo->setEnabled(on && m_editing); }));
    // A double click in the first column inserts the field's placeholder, one in the second column
    // inserts its caption as plain text.
    connect(sgdFields, &QTableWidget::cellDoubleClicked, this, Guarded([this](int row, int column) {
                const QString name = sgdFields->item(row, 0)->text();
                InsertAtCaret(column == 0 ? FieldPlaceholder(name) : sgdFields->item(row, 1)->text().trimmed());
            }));
    Ruler->IndentsChanged = [this](const RulerIndents &indents) { ApplyIndents(indents); };

    SetFormatCaption();
    reEditor->clear();
    DisableEditing();
    InitTextEditor();
    // Reset last, because clearing the editor above can send textChanged, which sets the flag.
    m_modified = false;
}

TPrintDocFrm::~TPrintDocFrm() = default;

// QRect::bottom() is the last row inside the rectangle, so one is added to get the first row below
// it. A main window 120 high at the top of a work area 1040 high gives top 120 and height 920; the
// height never drops below 100.
QRect TPrintDocFrm::PlaceBelow(const QRect &mainWindowFrame, const QRect &workArea)
{
    const int top = mainWindowFrame.bottom() + 1;
    return QRect(mainWindowFrame.left(), top, mainWindowFrame.width(),
                 qMax(100, workArea.height() - mainWindowFrame.height()));
}

// The actions belong to the window and many are shared by a menu and the tool bar, so enabling or
// disabling one changes both places. This must run after reEditor is created and before
// DisableEditing().
void TPrintDocFrm::BuildCommands()
{
    const auto action = [this](const QString &text, const char *name, const QKeySequence &keys = {}) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        return a;
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    QMenu *newMenu = file->addMenu(QStringLiteral("New"));
    mnuNewText = newMenu->addAction(QStringLiteral("Text Mode"));
    mnuNewText->setObjectName(QStringLiteral("mnuNewText"));
    mnuNewRtf = newMenu->addAction(QStringLiteral("RTF Mode"));
    mnuNewRtf->setObjectName(QStringLiteral("mnuNewRtf"));
    actNew = action(QStringLiteral("&New"), "actNew", QKeySequence(QStringLiteral("Ctrl+N")));
    actOpen = action(QStringLiteral("&Open..."), "actOpen", QKeySequence(QStringLiteral("Ctrl+O")));
    actSave = action(QStringLiteral("&Save"), "actSave", QKeySequence(QStringLiteral("Ctrl+S")));
    actSaveAs = action(QStringLiteral("Save &As..."), "actSaveAs");
    actPrint = action(QStringLiteral("&Print"), "actPrint", QKeySequence(QStringLiteral("Ctrl+P")));
    actExit = action(QStringLiteral("E&xit"), "actExit", QKeySequence(QStringLiteral("Alt+X")));
    file->addActions({actNew, actOpen, actSave, actSaveAs, actPrint});
    file->addSeparator();
    file->addAction(actExit);

    mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    actUndo = action(QStringLiteral("&Undo"), "actUndo", QKeySequence(QStringLiteral("Ctrl+Z")));
    actCut = action(QStringLiteral("Cu&t"), "actCut", QKeySequence(QStringLiteral("Ctrl+X")));
    actCopy = action(QStringLiteral("&Copy"), "actCopy", QKeySequence(QStringLiteral("Ctrl+C")));
    actPaste = action(QStringLiteral("&Paste"), "actPaste", QKeySequence(QStringLiteral("Ctrl+V")));
    actFont = action(QStringLiteral("&Font..."), "actFont");
    mnuEdit->addActions({actUndo, actCut, actCopy, actPaste, actFont});

    mnuOptions = menuBar()->addMenu(QStringLiteral("&Options"));
    actSqlField = action(QStringLiteral("&Sql Field"), "actSqlField");
    actSelectField = action(QStringLiteral("Select &Field"), "actSelectField");
    actBarCode = action(QStringLiteral("&BarCode Spec"), "actBarCode");
    actTableStart = action(QStringLiteral("&Table Start"), "actTableStart");
    actTableEnd = action(QStringLiteral("Table &End"), "actTableEnd");
    actTextSettings = action(QStringLiteral("Text Mode Settings"), "actTextSettings");
    actDrawHLine = action(QStringLiteral("Draw Horizontal Line"), "actDrawHLine");
    actDrawVLine = action(QStringLiteral("Draw Vertical Line"), "actDrawVLine");
    mnuOptions->addActions({actSqlField, actSelectField, actBarCode, actTableStart, actTableEnd, actTextSettings,
                            actDrawHLine, actDrawVLine});

    auto *createText = action(QStringLiteral("Create a Text File"), "actCreateText");
    actCreateRtf = action(QStringLiteral("Create a RTF File"), "actCreateRtf");
    actDelete = action(QStringLiteral("Delete"), "actDelete");
    actPrinterSettings = action(QStringLiteral("Printer Settings"), "actPrinterSettings");
    actFieldPanel = action(QStringLiteral("Select Field"), "actFieldPanel");
    actFieldPanel->setCheckable(true);
    // The icon text is the short caption for the tool button; the menu goes on showing the full
    // text.
    actSqlField->setIconText(QStringLiteral("Sql"));
    actBarCode->setIconText(QStringLiteral("BarCode"));

    tlbMain = addToolBar(QStringLiteral("Commands"));
    tlbMain->setObjectName(QStringLiteral("tlbMain"));
    tlbMain->addActions({createText, actCreateRtf, actOpen, actSave, actPrint, actDelete});
    tlbMain->addSeparator();
    tlbMain->addActions({actUndo, actCut, actCopy, actPaste, actSqlField, actBarCode, actPrinterSettings, actFieldPanel});
    for (QAction *a : tlbMain->actions())
        if (!a->isSeparator()) {
            // "&Open..." becomes "Open". The removal works on the copy returned by text(), so the
            // menu keeps its mnemonic. The status tip reaches the status bar through event() and
            // ShowHint().
            const QString hint = a->text().remove(u'&').remove(QStringLiteral("..."));
            a->setToolTip(hint);
            a->setStatusTip(hint);
        }

    connect(mnuNewText, &QAction::triggered, this, Guarded([this] { NewPrintFormat(true); }));
    connect(createText, &QAction::triggered, this, Guarded([this] { NewPrintFormat(true); }));
    connect(mnuNewRtf, &QAction::triggered, this, Guarded([this] { NewPrintFormat(false); }));
    // The tool button starts an RTF-mode format as File | New | "RTF Mode" does; "&New" itself does nothing.
    connect(actCreateRtf, &QAction::triggered, this, Guarded([this] { NewPrintFormat(false); }));
    connect(actOpen, &QAction::triggered, this, Guarded([this] { OpenFormat(); }));
    connect(actSave, &QAction::triggered, this, Guarded([this] { Save(); }));
    connect(actPrint, &QAction::triggered, this, Guarded([this] { PrintFormatText(); }));
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    // Deleting is offered while no format is open: DisableEditing() enables the action and
    // EnableEditing() disables it.
    connect(actDelete, &QAction::triggered, this, Guarded([this] { ChooseFormatToDelete(m_format, this); }));
    connect(actUndo, &QAction::triggered, reEditor, &QTextEdit::undo);
    connect(actCut, &QAction::triggered, reEditor, &QTextEdit::cut);
    connect(actCopy, &QAction::triggered, reEditor, &QTextEdit::copy);
    connect(actPaste, &QAction::triggered, reEditor, &QTextEdit::paste);
    connect(actTableStart, &QAction::triggered, this, Guarded([this] { InsertAtCaret(QStringLiteral("{TableStart}")); }));
    connect(actTableEnd, &QAction::triggered, this, Guarded([this] { InsertAtCaret(QStringLiteral("{TableEnd}")); }));
    // Switching the panel also works out its width again from the window's present screen.
    connect(actFieldPanel, &QAction::toggled, this, Guarded([this](bool on) {
                pnlFields->setVisible(on);
                PlaceFieldPanel();
            }));
    connect(actFont, &QAction::triggered, this, Guarded([this] {
                bool ok = false;
                const QFont font = QFontDialog::getFont(&ok, reEditor->currentFont(), this);
                if (!ok)
                    return;
                QTextCharFormat f;
                f.setFontFamilies({font.family()});
                // pointSizeF() is -1 for a font sized in pixels, and such a size is left out of
                // the merge.
                if (font.pointSizeF() > 0)
                    f.setFontPointSize(font.pointSizeF());
                f.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
                f.setFontItalic(font.italic());
                f.setFontUnderline(font.underline());
                f.setFontStrikeOut(font.strikeOut());
                MergeFormat(f);
            }));
    // The dialog writes to m_format on Ok alone, so an accepted result is what marks the format as
    // changed.
    connect(actBarCode, &QAction::triggered, this, Guarded([this] {
                TPrintDocBarCodefrm dialog(m_format, this);
                if (dialog.exec() == QDialog::Accepted)
                    m_modified = true;
            }));
    connect(actSqlField, &QAction::triggered, this, Guarded([this] {
                TfrmPrintDocSQL dialog(m_format, this);
                dialog.exec();
                // Asks the dialog itself instead of looking at the result of exec(), so changes
                // count however the dialog was closed. The field panel lists the SQL columns too
                // and is therefore filled again.
                if (dialog.Changed()) {
                    m_modified = true;
                    FillFieldPanel();
                }
            }));
    connect(actSelectField, &QAction::triggered, this, Guarded([this] {
                // The dialog gets a callback rather than an editor, so its text lands in the
                // editor of the current mode.
                TPrintDocSelFieldFrm dialog(m_format, [this](const QString &text) { InsertIntoEditor(text); },
                                            MainWindow, this);
                if (dialog.exec() == QDialog::Accepted)
                    m_modified = true;
            }));
    // The format's page set-up, kept with the format and stored at its next save.
    connect(actPrinterSettings, &QAction::triggered, this, Guarded([this] {
                // Set at each opening, since the format's name can change between two openings,
                // for example at its first save.
                m_format.PrinterSettings.Caption = QStringLiteral("Print Settings - ") + m_format.FormatName;
                if (ShowSettings(m_format.PrinterSettings))
                    m_modified = true;
            }));
}

// Builds the character and paragraph controls. They work both ways: SelectionChanged() sets them
// from the caret, and a user's change is applied to the text. The handlers return at once while
// m_updating is set, so that showing a format does not apply it again.
void TPrintDocFrm::BuildFormatting()
{
    QToolBar *formatting = addToolBar(QStringLiteral("Formatting"));
    formatting->setObjectName(QStringLiteral("tlbFormat"));
    cmbFontName = new QComboBox(formatting);
    cmbFontName->setObjectName(QStringLiteral("cmbFontName"));
    cmbFontName->setEditable(true);
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    cmbFontName->addItems(families);
    // Typed text is not added to the list, so the list holds installed families and the lookup
    // below can reject any other name.
    cmbFontName->setInsertPolicy(QComboBox::NoInsert);
    spnFontSize = new QSpinBox(formatting);
    spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
    spnFontSize->setRange(1, 1638);
    formatting->addWidget(cmbFontName);
    formatting->addWidget(spnFontSize);
    const auto check = [this, formatting](const QString &text, const char *name) {
        QAction *a = formatting->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        a->setToolTip(text);
        a->setStatusTip(text);
        return a;
    };
    actBold = check(QStringLiteral("Bold"), "actBold");
    actItalic = check(QStringLiteral("Italic"), "actItalic");
    actUnderline = check(QStringLiteral("Underline"), "actUnderline");
    actAlignLeft = check(QStringLiteral("Align Left"), "actAlignLeft");
    actCenter = check(QStringLiteral("Center"), "actCenter");
    actAlignRight = check(QStringLiteral("Align Right"), "actAlignRight");
    // An action group is exclusive by default, so checking one alignment unchecks the other two.
    m_alignment = new QActionGroup(this);
    for (QAction *a : {actAlignLeft, actCenter, actAlignRight})
        m_alignment->addAction(a);
    actBullets = check(QStringLiteral("Bullets"), "actBullets");
    actBullets->setStatusTip(QStringLiteral("Enter bullet mode"));

    // Wraps a setter that fills in one property. The format starts empty and is merged, so making
    // a selection bold leaves its fonts, sizes and italics as they are.
    const auto charFormat = [this](auto set) {
        return Guarded([this, set] {
            if (m_updating)
                return;
            QTextCharFormat f;
            set(f);
            MergeFormat(f);
        });
    };
    // A checkable action changes its state before it sends triggered, so isChecked() is already
    // the state the user asked for.
    connect(actBold, &QAction::triggered, this, charFormat([this](QTextCharFormat &f) {
                f.setFontWeight(actBold->isChecked() ? QFont::Bold : QFont::Normal);
            }));
    connect(actItalic, &QAction::triggered, this,
            charFormat([this](QTextCharFormat &f) { f.setFontItalic(actItalic->isChecked()); }));
    connect(actUnderline, &QAction::triggered, this,
            charFormat([this](QTextCharFormat &f) { f.setFontUnderline(actUnderline->isChecked()); }));
    connect(cmbFontName, &QComboBox::textActivated, this, Guarded([this](const QString &name) {
                if (m_updating)
                    return;
                // A name that is no screen font leaves the selection as it is.
                const int at = cmbFontName->findText(name.trimmed(), Qt::MatchFixedString);
                if (at < 0)
                    return;
                QTextCharFormat f;
                f.setFontFamilies({cmbFontName->itemText(at)});
                MergeFormat(f);
            }));
    // valueChanged is also sent when SelectionChanged() sets the value. Without the m_updating
    // test, moving the caret through mixed sizes would reformat text.
    connect(spnFontSize, &QSpinBox::valueChanged, this, Guarded([this](int size) {
                if (m_updating || size <= 0)
                    return;
                QTextCharFormat f;
                f.setFontPointSize(size);
                MergeFormat(f);
            }));
    const auto align = [this](Qt::Alignment a) {
        return Guarded([this, a] {
            if (!m_updating)
                reEditor->setAlignment(a);
        });
    };
    connect(actAlignLeft, &QAction::triggered, this, align(Qt::AlignLeft));
    connect(actCenter, &QAction::triggered, this, align(Qt::AlignHCenter));
    connect(actAlignRight, &QAction::triggered, this, align(Qt::AlignRight));
    connect(actBullets, &QAction::triggered, this, Guarded([this](bool on) {
                if (!m_updating)
                    SetBullets(on);
            }));
}

// A selection takes the given properties on its characters. Without a selection the editor's
// current format changes, which applies to the text typed next. Properties not set in the format
// stay as they are.
void TPrintDocFrm::MergeFormat(const QTextCharFormat &format)
{
    QTextCursor cursor = reEditor->textCursor();
    cursor.mergeCharFormat(format);
    reEditor->mergeCurrentCharFormat(format);
}

// Switching on does nothing if the caret is already in a list. Switching off takes the caret's
// paragraph out of its list and leaves the other items in it.
void TPrintDocFrm::SetBullets(bool on)
{
    QTextCursor cursor = reEditor->textCursor();
    if (on) {
        if (!cursor.currentList())
            cursor.createList(QTextListFormat::ListDisc);
        return;
    }
    if (QTextList *list = cursor.currentList()) {
        const QTextBlock block = cursor.block();
        list->remove(block);
        // Read after the removal, so that the format no longer ties the paragraph to the list. A
        // paragraph taken out of a list keeps the list's indent, and setting it to 0 brings the
        // text back to the margin.
        QTextBlockFormat f = cursor.blockFormat();
        f.setIndent(0);
        cursor.setBlockFormat(f);
    }
}

// Turns ruler points into pixels with the factor 4/3 and applies them to the caret's paragraph or
// to all selected ones. First 18 with Left -9 gives a left margin of 12 and a text indent of 12,
// which IndentsOf() reads back as 18 and -9. Merging keeps alignment and list membership.
void TPrintDocFrm::ApplyIndents(const RulerIndents &indents)
{
    QTextBlockFormat f;
    f.setLeftMargin((indents.First + indents.Left) * 4.0 / 3.0);
    f.setTextIndent(-indents.Left * 4.0 / 3.0);
    f.setRightMargin(indents.Right * 4.0 / 3.0);
    reEditor->textCursor().mergeBlockFormat(f);
}

// Brings the status panel, the formatting controls and the ruler in line with the caret. It runs
// on caret moves and format changes, and LoadEditor() calls it directly.
void TPrintDocFrm::SelectionChanged()
{
    const QTextCursor cursor = reEditor->textCursor();
    // Both numbers count from zero in Qt and are shown from one. A line here is a paragraph, so
    // wrapping does not raise the number.
    pnlStatus1->setText(QString::asprintf("Line: %3d   Col: %3d", cursor.blockNumber() + 1, cursor.positionInBlock() + 1));
    // Held until the controls are set, because the setters below can fire the same signals as a
    // change by the user.
    m_updating = true;
    const QTextCharFormat f = reEditor->currentCharFormat();
    const QStringList families = f.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? reEditor->document()->defaultFont().family() : families.first();
    cmbFontName->setCurrentText(family);
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : reEditor->document()->defaultFont().pointSizeF();
    spnFontSize->setValue(int(std::lround(size)));
    actBold->setChecked(f.fontWeight() >= QFont::Bold);
    actItalic->setChecked(f.fontItalic());
    actUnderline->setChecked(f.fontUnderline());
    const Qt::Alignment a = reEditor->alignment();
    (a & Qt::AlignHCenter ? actCenter : a & Qt::AlignRight ? actAlignRight : actAlignLeft)->setChecked(true);
    actBullets->setChecked(cursor.currentList() != nullptr);
    Ruler->SetIndents(IndentsOf(cursor.blockFormat()));
    m_updating = false;
    // The clipboard can change outside the window, so whether it can be pasted is asked again
    // here.
    actPaste->setEnabled(m_editing && reEditor->canPaste());
}

// Writes into the editor of the current mode and replaces its selection. It leaves the focus
// alone, so a dialog that is still open can call it; InsertAtCaret() adds the focus change.
void TPrintDocFrm::InsertIntoEditor(const QString &text)
{
    (m_format.TextMode ? Re : reEditor)->textCursor().insertText(text);
}

void TPrintDocFrm::InsertAtCaret(const QString &text)
{
    InsertIntoEditor(text);
    (m_format.TextMode ? Re : reEditor)->setFocus();
}

// Drops a folder in front of the name: "reports/invoice.rtf" gives "invoice.rtf".
QString TPrintDocFrm::CaptionFileName() const
{
    return QFileInfo(m_format.FormatName).fileName();
}

// Without an open format a TStruct designer shows "Untitled : TStruct -  Not Selected : Print
// Format Designer". Real names need m_editing, so callers enable editing before they call this.
void TPrintDocFrm::SetFormatCaption()
{
    const bool form = m_format.IsFormReport();
    QString file = Untitled, owner = QStringLiteral("Not Selected");
    if (m_editing) {
        file = CaptionFileName();
        owner = m_format.OwnerId;
        // A form report's owner is a query known by its number, so the name is looked up for
        // display. If the query no longer exists the owner part of the caption is empty. Other
        // formats show the owner id itself.
        if (form) {
            TQuery q(nullptr, m_format.DatabaseName());
            q.SetSQL(QStringLiteral("select QUERYNAME from QUERYMASTER where QUERYMASTERID = :id"));
            q.ParamByName(QStringLiteral("id")).SetAsInteger(m_format.OwnerId.toLongLong());
            q.Open();
            owner = q.Eof() ? QString() : q.FieldByName(QStringLiteral("QUERYNAME")).AsString();
        }
    }
    // The four texts are passed to one arg() call, which replaces the places in a single pass; a
    // file name containing "%2" is therefore not taken for a place.
    setWindowTitle(QStringLiteral("%1 : %2 -  %3 : %4")
                       .arg(file, form ? QStringLiteral("IView") : QStringLiteral("TStruct"), owner,
                            form ? QStringLiteral("Form Report Designer") : QStringLiteral("Print Format Designer")));
}

// Returns the trimmed id of the chosen owner, or an empty string if nothing was chosen or no
// picker is set.
QString TPrintDocFrm::PickOwner()
{
    const bool form = m_format.IsFormReport();
    TQuery q(nullptr, m_format.DatabaseName());
    q.SetSQL(form ? QStringLiteral("select QUERYMASTERID as id, QUERYNAME as shown from QUERYMASTER order by QUERYNAME")
                  : QStringLiteral("select TRANSID as id, TRANSDESC as shown from TRANSDEFMASTER order by UCASE(TRANSDESC)"));
    q.Open();
    // The two lists run in parallel: the picker shows items and returns a position, and the id is
    // taken from the same position in ids. Both must grow by one per row.
    QStringList items, ids;
    for (; !q.Eof(); q.Next()) {
        const QString id = q.FieldByName(QStringLiteral("id")).AsString();
        ids << id.trimmed();
        items << (form ? q.FieldByName(QStringLiteral("shown")).AsString()
                       : q.FieldByName(QStringLiteral("shown")).AsString() + QStringLiteral(" - ") + id);
    }
    if (!BuilderServices().PickFromList)
        return QString();
    const int chosen = BuilderServices().PickFromList(
        this, form ? QStringLiteral("Select Information View") : QStringLiteral("Select Transaction Structure"), items, 0);
    // The range test turns a negative answer, or any position outside the list, into an empty id.
    return chosen >= 0 && chosen < ids.size() ? ids.at(chosen) : QString();
}

// Offers to save the open work first and stops if that is cancelled. The mode is stored before the
// panels are set up, as ShowModePanels() reads it.
void TPrintDocFrm::NewPrintFormat(bool textMode)
{
    if (!CheckFileSave())
        return;
    m_format.TextMode = textMode;
    m_format.ClearFieldLists();
    m_format.FormatName = Untitled;
    const QString owner = PickOwner();
    if (!owner.isEmpty()) {
        m_format.OwnerId = owner;
        m_format.OwnerDescription.clear();
        m_format.OptionName.clear();
        m_format.AutoGrow = m_format.AutoSize = false;
        ChkBoxAutoGrow->setChecked(false);
        ChkBoxAutoSize->setChecked(false);
        EdtOptionName->clear();
        reEditor->clear();
        reEditor->document()->setModified(false);
        // Comes before the caption and the panels, since both depend on m_editing.
        EnableEditing();
        SetFormatCaption();
        if (textMode)
            AddFirstPage();
        Re->document()->setModified(false);
        ShowModePanels();
        // Cleared after the editors are emptied and the first page is added, because those steps
        // can count as changes.
        m_modified = false;
    }
    m_format.ResetForNew();
    m_format.LoadFieldListsForNew();
    // The panel copies the names when it is filled, so this has to follow the loading of the field
    // lists.
    FillFieldPanel();
}

void TPrintDocFrm::OpenFormat()
{
    if (!CheckFileSave())
        return;
    // The choice and the load fill a format of their own: one that does not open leaves the open one untouched.
    PrintFormat chosen(m_format.DatabaseName(), m_format.Mode);
    // Carried over because chosen later replaces m_format as a whole, folder included.
    chosen.Folder = m_format.Folder;
    if (!ChooseFormatToOpen(chosen, this))
        return;
    if (!chosen.LoadPrintFormat(chosen.FormatName, chosen.OwnerDescription)) {
        ShowMessage(QStringLiteral("The format %1 can not be opened: its owner is not found.").arg(chosen.FormatName));
        return;
    }
    // Reached after the load has succeeded. From here on the old format is gone, so the controls,
    // editors, caption and field panel below must all be refreshed from the new one.
    m_format = std::move(chosen);
    m_format.LoadFieldLists();
    ChkBoxAutoGrow->setChecked(m_format.AutoGrow);
    ChkBoxAutoSize->setChecked(m_format.AutoSize);
    EdtOptionName->setText(m_format.OptionName);
    LoadEditor();
    EnableEditing();
    ShowModePanels();
    SetFormatCaption();
    reEditor->document()->setModified(false);
    Re->document()->setModified(false);
    // The flags are cleared at the end because filling the documents must not look like the user's
    // own work to CheckFileSave().
    m_modified = false;
    FillFieldPanel();
}

void TPrintDocFrm::LoadEditor()
{
    // Keeps the load from raising textChanged and a run of caret signals. The slots are silent as
    // a result, which is why SelectionChanged() is called by hand at the end.
    const QSignalBlocker block(reEditor);
    if (m_format.TextMode) {
        // The stored page, then one blank page to write on, the caret at the start.
        reEditor->clear();
        TextPage::FromRtf(m_format.LayoutText).ToDocument(*Re->document(), TextPage::Mapping::Glyphs);
        AddBlankPage();
        Re->moveCursor(QTextCursor::Start);
        LastCaret = 0;
    } else {
        RtfCodec::Read(m_format.LayoutText, *reEditor->document());
    }
    reEditor->moveCursor(QTextCursor::Start);
    SelectionChanged();
}

// Answers true once the format is stored and false if the name dialog was cancelled or
// SaveInTransaction() declined. An error is shown and then raised, so callers have three outcomes
// to handle.
bool TPrintDocFrm::Save()
{
    // The name is asked for while the format has no table id; later saves go on under the name it
    // has.
    if (m_format.DocTableId == 0 && !ChooseFormatName(m_format, this))
        return false;
    // These three values live in the controls during editing and reach m_format here, so they must
    // be copied before the store.
    m_format.AutoGrow = ChkBoxAutoGrow->isChecked();
    m_format.AutoSize = ChkBoxAutoSize->isChecked();
    m_format.OptionName = EdtOptionName->text();
    TDatabase *db = TDatabase::Find(m_format.DatabaseName());
    QString fileError;
    try {
        if (m_format.TextMode)
            SaveTextModeFile();
        else
            m_format.LayoutText = RtfCodec::Write(*reEditor->document());
        // Checked inside the try block so that a missing database is reported with the same
        // message as any other failure.
        if (!db)
            throw Exception(QStringLiteral("No database ") + m_format.DatabaseName());
        if (!m_format.SaveInTransaction(*db, &fileError))
            return false;
    } catch (const std::exception &e) {
        // The program's own exceptions carry their text in Message(); for others the text of
        // what() is read as UTF-8.
        const auto *own = dynamic_cast<const Exception *>(&e);
        ShowMessage(QStringLiteral("Error While Saving... ") + (own ? own->Message() : QString::fromUtf8(e.what())));
        // Raised again after the message so that no caller goes on as if the format were stored:
        // closeEvent() keeps the window open in that case.
        throw Exception(QString());
    }
    // A file error is reported, but the save still counts as done and the modified flags are
    // cleared below.
    if (!fileError.isEmpty())
        ShowMessage(fileError);
    reEditor->document()->setModified(false);
    Re->document()->setModified(false);
    m_modified = false;
    pnlStatus2->clear();
    SetFormatCaption();
    return true;
}

// Answers whether the caller may replace the open format: true when nothing changed, the user said
// No or the save succeeded, false on Cancel or a save that was called off. An exception from
// Save() passes through to the caller.
bool TPrintDocFrm::CheckFileSave()
{
    // The page being edited is the text-mode page in text mode, the rich text otherwise.
    // Work beside the page (SQL fields, bar-code template, page set-up) counts as a change too.
    const QTextDocument *page = m_format.TextMode ? Re->document() : reEditor->document();
    if (!page->isModified() && !m_modified)
        return true;
    const int answer = MessageDlg(QStringLiteral("Save changes to %1?").arg(CaptionFileName()),
                                  TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
    if (answer == mrCancel)
        return false;
    if (answer == mrYes)
        return Save();
    return true;
}

int TPrintDocFrm::FieldPlaceholderWidth(const QString &name) const
{
    // A width counts when the field has both a frame number and a width. A blank in either, or a
    // width that is not a number, gives 0, which means no padding.
    const auto widthOf = [](const QString &frame, const QString &width) {
        return !frame.trimmed().isEmpty() && !width.trimmed().isEmpty() ? width.trimmed().toInt() : 0;
    };
    // The owner's own fields are searched first, so a name that is also an SQL column takes the
    // width of the owner's field. value() returns an empty string where a list is shorter than the
    // names, and that ends as 0.
    const int i = int(m_format.FieldNames.indexOf(name));
    if (i >= 0)
        return widthOf(m_format.FieldFrameNos.value(i), m_format.FieldWidths.value(i));
    for (const auto &field : m_format.SqlFields) {
        const int c = int(field->ColumnNames.indexOf(name));
        if (c >= 0)
            return widthOf(field->FrameNos.value(c), field->Widths.value(c));
    }
    return 0;
}

QString TPrintDocFrm::FieldPlaceholder(const QString &name) const
{
    return PaddedPlaceholder(name, FieldPlaceholderWidth(name));
}

// Pads with blanks inside the braces so that the placeholder takes up the field's width. QTY with
// width 8 gets 8 - 3 - 2 = 3 blanks and is 8 characters long. With width 4 the count would be -1
// and is held at 0, so {QTY} stays at 5 characters; a name is never cut.
QString TPrintDocFrm::PaddedPlaceholder(const QString &name, int width)
{
    const QString trimmed = name.trimmed();
    if (trimmed.size() < width)
        return u'{' + trimmed + QString(qMax(0, width - int(trimmed.size()) - 2), u' ') + u'}';
    return u'{' + trimmed + u'}';
}

// Rebuilds the list from m_format: the owner's fields with their captions, then the SQL columns,
// which have no caption and show their name in both columns. Call it again whenever the field
// lists change.
void TPrintDocFrm::FillFieldPanel()
{
    sgdFields->setRowCount(0);
    const auto add = [this](const QString &name, const QString &caption) {
        const int row = sgdFields->rowCount();
        sgdFields->insertRow(row);
        sgdFields->setItem(row, 0, new QTableWidgetItem(name));
        sgdFields->setItem(row, 1, new QTableWidgetItem(caption));
    };
    for (int i = 0; i < m_format.FieldNames.size(); ++i)
        add(m_format.FieldNames.at(i), m_format.FieldCaptions.value(i));
    for (const auto &field : m_format.SqlFields)
        for (const QString &column : field->ColumnNames)
            add(column, column);
    PlaceFieldPanel();
}

// The panel is a quarter of the screen wide, and each column is half of that less 15 pixels. A
// screen 1920 wide gives a panel of 480 and columns of 225; with no screen known the width is 200
// and the columns are 85.
void TPrintDocFrm::PlaceFieldPanel()
{
    const QScreen *s = screen() ? screen() : QApplication::primaryScreen();
    const int width = s ? int(std::lround(s->geometry().width() / 4.0)) : 200;
    pnlFields->setFixedWidth(width);
    const int column = qMax(0, width / 2 - 15);
    sgdFields->setColumnWidth(0, column);
    sgdFields->setColumnWidth(1, column);
}

// Switches the window to the mode of m_format and must be called after TextMode has changed.
void TPrintDocFrm::ShowModePanels()
{
    reEditor->setVisible(!m_format.TextMode);
    pnlTxt->setVisible(m_format.TextMode);
    // The third panel holds the line-mode status in text mode.
    pnlStatus3->setFixedWidth(m_format.TextMode ? 280 : 50);
    SetRtfControls();
    if (m_format.TextMode) {
        ShowLineModeStatus();
        // The text editor is disabled while no format is open, and a disabled widget can not take
        // the focus.
        if (m_editing)
            Re->setFocus();
    }
}

// Gives each mode its own controls: formatting and bar code for RTF, line drawing and text
// settings for text mode. Each is enabled only if a format is open as well, so this can be called
// in any state.
void TPrintDocFrm::SetRtfControls()
{
    const bool rtf = !m_format.TextMode;
    Ruler->setVisible(rtf);
    // The menu's title in the menu bar is its menuAction(), so that is what has to be hidden.
    mnuEdit->menuAction()->setVisible(rtf);
    for (QWidget *w : std::initializer_list<QWidget *>{cmbFontName, spnFontSize})
        w->setEnabled(rtf && m_editing);
    for (QAction *a : {actBold, actItalic, actUnderline, actAlignLeft, actCenter, actAlignRight, actBullets, actBarCode})
        a->setEnabled(rtf && m_editing);
    for (QAction *a : {actDrawHLine, actDrawVLine, actTextSettings})
        a->setEnabled(!rtf && m_editing);
}

// The state with no format open. New, Open and Exit are not in the list and stay usable, as they
// are the ways on from here.
void TPrintDocFrm::DisableEditing()
{
    m_editing = false;
    reEditor->setEnabled(false);
    Re->setEnabled(false);
    for (QAction *a : {actSave, actSaveAs, actPrint, actUndo, actCut, actCopy, actPaste, actFont, actSqlField,
                       actSelectField, actBarCode, actTableStart, actTableEnd, actTextSettings, actDrawHLine,
                       actDrawVLine, actPrinterSettings, actFieldPanel, actBold, actItalic, actUnderline, actAlignLeft,
                       actCenter, actAlignRight, actBullets})
        a->setEnabled(false);
    mnuEdit->setEnabled(false);
    mnuOptions->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{cmbFontName, spnFontSize, ChkBoxAutoGrow, ChkBoxAutoSize,
                                                       EdtOptionName})
        w->setEnabled(false);
    actDelete->setEnabled(true);
}

// The state with a format open. Actions are first enabled as a group and then narrowed, to what
// the editor can do at the moment and finally by SetRtfControls() to what the mode offers.
void TPrintDocFrm::EnableEditing()
{
    // Set first, because SetRtfControls() reads it.
    m_editing = true;
    reEditor->setEnabled(true);
    Re->setEnabled(true);
    for (QAction *a : {actSave, actPrint, actUndo, actPaste, actFont, actSqlField, actSelectField, actBarCode,
                       actTableStart, actTableEnd, actTextSettings, actDrawHLine, actDrawVLine, actPrinterSettings,
                       actFieldPanel})
        a->setEnabled(true);
    actSaveAs->setEnabled(false);
    actDelete->setEnabled(false);
    // copyAvailable and undoAvailable report changes alone, so the present state is read here
    // once.
    actCut->setEnabled(reEditor->textCursor().hasSelection());
    actCopy->setEnabled(reEditor->textCursor().hasSelection());
    actUndo->setEnabled(reEditor->document()->isUndoAvailable());
    actPaste->setEnabled(reEditor->canPaste());
    mnuEdit->setEnabled(true);
    mnuOptions->setEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *>{ChkBoxAutoGrow, ChkBoxAutoSize, EdtOptionName})
        w->setEnabled(true);
    // Must follow the group above, which also enables the actions of the other mode; called
    // earlier, its choices would be overwritten.
    SetRtfControls();
    if (reEditor->isVisible())
        reEditor->setFocus();
}

void TPrintDocFrm::PrintFormatText()
{
    // A reference to the program's printer, so what the user sets in the dialog stays with that
    // printer after this job.
    QPrinter &printer = ProgramPrinter();
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    BeginProgramPrinterJob();
    printer.setDocName(CaptionFileName());
    // A text-mode format is its page, not the rich-text editor behind it.
    (m_format.TextMode ? Re->document() : reEditor->document())->print(&printer);
}

void TPrintDocFrm::closeEvent(QCloseEvent *event)
{
    // The window stays while a save it was asked for has not succeeded: a failed save raises after its message, a
    // cancelled save dialog answers false.
    bool keep = false;
    RunGuarded([&] {
        if (m_modified) {
            const int answer = MessageDlg(QStringLiteral("Do you like to save the file ") + m_format.FormatName,
                                          TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
            // Set before Save() runs, so that an exception leaves it true and the window open.
            // With Yes it goes back to false once Save() has returned true; with No it is false
            // from the start; with Cancel it stays true.
            keep = answer != mrNo;
            if (answer == mrCancel || (answer == mrYes && !Save()))
                return;
            keep = false;
        }
        // This question depends on the mode and on an open format, not on m_modified. Yes follows
        // the same pattern as above: keep is true until the save has succeeded.
        if (m_format.TextMode && m_editing
            && MessageDlg(QStringLiteral("Do you want to save the document?"), TMsgDlgType::mtConfirmation,
                          mbYes | mbNo) == mrYes) {
            keep = true;
            if (!Save())
                return;
            keep = false;
        }
    });
    if (keep) {
        event->ignore();
        return;
    }
    m_format.ClearFieldLists();
    event->accept();
}

// The screen the window appears on may differ from the one known while it was built, so the panel
// is sized again.
void TPrintDocFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    PlaceFieldPanel();
}

void TPrintDocFrm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    reEditor->document()->setDocumentMargin(6);
}

bool TPrintDocFrm::event(QEvent *event)
{
    // A hint shows as the status bar's only panel; without one the three panels come back.
    if (event->type() == QEvent::StatusTip) {
        // Qt sends an empty tip when the pointer leaves an action, and that brings the panels
        // back. Returning true keeps QMainWindow from also showing the tip as a status bar
        // message.
        ShowHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TPrintDocFrm::ShowHint(const QString &hint)
{
    const bool shown = !hint.isEmpty();
    pnlHint->setText(hint);
    pnlHint->setVisible(shown);
    for (QLabel *panel : {pnlStatus1, pnlStatus2, pnlStatus3})
        panel->setVisible(!shown);
}

// Opens a window without a parent and returns at once. The window deletes itself on closing, so no
// pointer to it is kept here.
void ShowPrintFormatDesigner(QWidget *mainWindow, const QString &mode)
{
    TFormwrightDM *dm = TFormwrightDM::Instance();
    // Without a data module the designer falls back on the fixed database name.
    const QString database = dm ? dm->FormwrightDB.DatabaseName() : QString::fromLatin1(TFormwrightDM::FormwrightDBName);
    auto *window = new TPrintDocFrm(database, mode);
    window->MainWindow = mainWindow;
    if (mainWindow) {
        // With a main window the designer is placed under it before it is shown; otherwise the
        // placement is left to the window system.
        const QScreen *s = mainWindow->screen();
        if (s)
            window->setGeometry(TPrintDocFrm::PlaceBelow(mainWindow->frameGeometry(), s->availableGeometry()));
    }
    window->show();
}

#pragma once
// TPrintDocFrm ("Print Format Developer"): the designer of a document type's print formats (mode "PrintDoc") and
// of an IView's form reports ("FormReport"). It holds the open format (PrintFormat), edits its rich text in a
// QTextEdit with a ruler and a field panel, and stores it through the format in one transaction.
#include "reportdesign/PrintDocRuler.h"
#include "reportdesign/PrintFormat.h"
#include "reportdesign/TextPage.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTableWidget;
class QTextCharFormat;
class QTextEdit;
class QToolBar;
class QToolButton;

class TPrintDocFrm : public QMainWindow
{
    Q_OBJECT
public:
    TPrintDocFrm(const QString &databaseName, const QString &mode, QWidget *parent = nullptr);
    ~TPrintDocFrm() override;

    PrintFormat &Format() { return m_format; }
    // The program's main window, which the window and its field picker are placed below.
    QPointer<QWidget> MainWindow;
    bool Modified() const { return m_modified; }

    // Where the window goes: below the main window, as wide as it and at its left, down to the work area's bottom.
    static QRect PlaceBelow(const QRect &mainWindowFrame, const QRect &workArea);
    // The width of a field's placeholder: its width when it has a frame and a width, else 0.
    int FieldPlaceholderWidth(const QString &name) const;
    // "{" name "}", padded with blanks to the field's width when that exceeds the name by two or more.
    QString FieldPlaceholder(const QString &name) const;
    static QString PaddedPlaceholder(const QString &name, int width);

    void NewPrintFormat(bool textMode);
    void OpenFormat();
    // False when the save was cancelled in the save dialog; a failed save raises an empty-message error.
    bool Save();
    // The question before New and Open; false abandons the command.
    bool CheckFileSave();
    void SetFormatCaption();
    void FillFieldPanel();
    void ShowModePanels();
    void SetRtfControls();
    void DisableEditing();
    void EnableEditing();
    void PrintFormatText();

    // The text-mode editor: its page, attributes, line drawing and the printer file.
    void InitTextEditor();
    void AddFirstPage();
    void AddBlankPage();
    // Puts the page's printer file and its coloured page (without its trailing blank lines) into the format; the
    // editor is left as it was. A character the printer cannot print raises, and nothing is put.
    void SaveTextModeFile();
    void RepadLine();
    void ShowLineModeStatus();
    void DrawHorizontalLine();
    void DrawVerticalLine();
    void SetAttribute(TextPage::Attribute attribute);
    void ShowColourCodes(bool on);
    void TextModeSettings();
    // The box-character button row of the current line kind.
    void ShowBoxRow();
    // The column guide at that horizontal position of the mark strip, when it lies over the editor.
    void PlaceColumnGuide(int x);

    bool LineMode = false;
    bool SingleLine = true;
    int HLineWidth = 20;
    int VLineHeight = 10;
    int LastArrow = 0;    // the last arrow key handled in line mode (Qt::Key), 0 for none
    int LastCaret = 0;
    QByteArray BlankLine;

    // Commands and controls, by their names.
    QAction *mnuNewText = nullptr, *mnuNewRtf = nullptr, *actNew = nullptr, *actCreateRtf = nullptr;
    QAction *actOpen = nullptr, *actSave = nullptr, *actSaveAs = nullptr, *actPrint = nullptr, *actExit = nullptr;
    QAction *actDelete = nullptr, *actUndo = nullptr, *actCut = nullptr, *actCopy = nullptr, *actPaste = nullptr;
    QAction *actFont = nullptr, *actSqlField = nullptr, *actSelectField = nullptr, *actBarCode = nullptr;
    QAction *actTableStart = nullptr, *actTableEnd = nullptr, *actTextSettings = nullptr;
    QAction *actDrawHLine = nullptr, *actDrawVLine = nullptr, *actPrinterSettings = nullptr, *actFieldPanel = nullptr;
    QAction *actBold = nullptr, *actItalic = nullptr, *actUnderline = nullptr;
    QAction *actAlignLeft = nullptr, *actCenter = nullptr, *actAlignRight = nullptr, *actBullets = nullptr;
    QMenu *mnuEdit = nullptr, *mnuOptions = nullptr;
    QToolBar *tlbMain = nullptr;
    QComboBox *cmbFontName = nullptr;
    QSpinBox *spnFontSize = nullptr;
    QCheckBox *ChkBoxAutoGrow = nullptr, *ChkBoxAutoSize = nullptr;
    QLineEdit *EdtOptionName = nullptr;
    PrintDocRuler *Ruler = nullptr;
    QTextEdit *reEditor = nullptr;
    QFrame *pnlTxt = nullptr;
    QTextEdit *Re = nullptr;
    QFrame *pnlCC = nullptr, *pnlR = nullptr, *pnlL = nullptr, *pnlSL = nullptr, *pnlDL = nullptr, *pnlMark = nullptr;
    QFrame *pnlGuide = nullptr, *pnlTick = nullptr;
    QMenu *mnuColours = nullptr;
    QAction *mnuViewColours = nullptr;
    // The legend squares and labels, and the pop-up items, in the order of the attributes.
    QList<QFrame *> ColourSquares;
    QList<QLabel *> ColourLabels;
    QList<QAction *> ColourItems;
    QList<QToolButton *> BoxButtons;   // the single-line row, then the double-line row
    QFrame *pnlFields = nullptr;
    QTableWidget *sgdFields = nullptr;
    QLabel *pnlStatus1 = nullptr, *pnlStatus2 = nullptr, *pnlStatus3 = nullptr, *pnlHint = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildCommands();
    void BuildFormatting();
    QString PickOwner();
    void LoadEditor();
    void SelectionChanged();
    void MergeFormat(const QTextCharFormat &format);
    void SetBullets(bool on);
    void ApplyIndents(const RulerIndents &indents);
    // Puts the text at the caret of the editor shown (the text-mode page or the rich text); InsertAtCaret then
    // gives it the focus.
    void InsertIntoEditor(const QString &text);
    void InsertAtCaret(const QString &text);
    void PlaceFieldPanel();
    void ShowHint(const QString &hint);
    QString CaptionFileName() const;
    void BuildTextEditor(QWidget *parent);
    // Key handling of the text editor; true when the key is swallowed.
    bool TextKeyPress(QKeyEvent *key);
    void ReplaceAt(int position, QChar glyph);
    // The box piece of the current line kind, from its single-line and double-line bytes.
    QChar Piece(uchar single, uchar doubled) const;
    bool DrawRightStep();
    void DrawLeftStep();
    void DrawUpStep();
    void DrawDownStep();
    // A page is appended when the position lies within 512 characters of the end of the text.
    void GrowNear(int position);

    PrintFormat m_format;
    bool m_modified = false;
    bool m_updating = false;
    bool m_editing = false;
    QActionGroup *m_alignment = nullptr;
};

// Opens the designer modeless below the main window, on the project connection.
void ShowPrintFormatDesigner(QWidget *mainWindow, const QString &mode);

#pragma once
// TPrintDocFrm ("Print Format Developer"): the designer of a document type's print formats (mode "PrintDoc") and
// of an IView's form reports ("FormReport"). It holds the open format (PrintFormat), edits its rich text in a
// QTextEdit with a ruler and a field panel, and stores it through the format in one transaction.
#include "reportdesign/PrintDocRuler.h"
#include "reportdesign/PrintFormat.h"

#include <QMainWindow>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QTextCharFormat;
class QTextEdit;
class QToolBar;

class TPrintDocFrm : public QMainWindow
{
    Q_OBJECT
public:
    TPrintDocFrm(const QString &databaseName, const QString &mode, QWidget *parent = nullptr);
    ~TPrintDocFrm() override;

    PrintFormat &Format() { return m_format; }
    bool Modified() const { return m_modified; }

    // Where the window goes: below the main window, as wide as it and at its left, down to the work area's bottom.
    static QRect PlaceBelow(const QRect &mainWindowFrame, const QRect &workArea);
    // The width of a field's placeholder: its width when it has a frame and a width, else 0.
    int FieldPlaceholderWidth(const QString &name) const;
    // "{" name "}", padded with blanks to the field's width when that exceeds the name by two or more.
    QString FieldPlaceholder(const QString &name) const;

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
    QFrame *pnlTextMode = nullptr;
    QFrame *pnlFields = nullptr;
    QTableWidget *sgdFields = nullptr;
    QLabel *pnlStatus1 = nullptr, *pnlStatus2 = nullptr, *pnlStatus3 = nullptr, *pnlHint = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void BuildCommands();
    void BuildFormatting();
    QString PickOwner();
    void LoadEditor();
    void SelectionChanged();
    void MergeFormat(const QTextCharFormat &format);
    void SetBullets(bool on);
    void ApplyIndents(const RulerIndents &indents);
    void InsertAtCaret(const QString &text);
    void PlaceFieldPanel();
    void ShowHint(const QString &hint);
    QString CaptionFileName() const;

    PrintFormat m_format;
    bool m_modified = false;
    bool m_updating = false;
    bool m_editing = false;
    QActionGroup *m_alignment = nullptr;
};

// Opens the designer modeless below the main window, on the project connection.
void ShowPrintFormatDesigner(QWidget *mainWindow, const QString &mode);

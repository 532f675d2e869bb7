#pragma once
// Printing from an entry window: the document on the screen printed or previewed in the print formats of its type
// (DOCTABLE rows), each filled with the document's values and sent to the graphic engine, the text printer or a Word
// template; and the page settings of formats edited and stored in their rows. Only the window's public state is
// used, so the entry windows do not depend on the print engines: RegisterPrintWindows plugs these in as the entry
// hooks.
#include "print/DocTablePageSetup.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class TFRMGenInputForm;
class TfrmPrintDocSelection;
class Tprintdocument;
class TProvidePrintdata;
class TQuery;

class TEntryPrint : public QObject
{
    Q_OBJECT
public:
    // The print objects of the window, made on first use and kept for its life (a child of the window).
    static TEntryPrint &Of(TFRMGenInputForm *window);
    ~TEntryPrint() override;

    // Prints (true) or previews the document in the chosen formats.
    void PrintCurrentDocument(bool print);
    // The PRINT SETTINGS action: the page set-up of each chosen format, stored in its row when confirmed.
    void EditPrintSettings();
    // The chosen format names: "printdocforms", the only format offered, or the user's choice in the dialog.
    QStringList SelectPrintFormats(bool print, TfrmPrintDocSelection &dialog);

    using Format = TPrintFormatRow;

private:
    explicit TEntryPrint(TFRMGenInputForm *window);
    QString DatabaseName() const;
    void PrintFormat(const Format &format, bool print);
    void PrintThroughWord(const Format &format, bool print);

    TFRMGenInputForm *m_window;
    std::unique_ptr<Tprintdocument> m_filler;
    std::unique_ptr<TProvidePrintdata> m_provider;
    bool m_lastPrint = true;
};

// Fills the entry hooks of printing.
void RegisterEntryPrint();

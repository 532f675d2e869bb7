#pragma once
// The text preview: the pages of a text engine's spool in a fixed-pitch font, with a title panel, page buttons and a
// go-to list. The engine holds the page index and the navigation; the window shows its page and its messages.
#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class TDosPrint;

class DosPreviewWindow : public QDialog
{
    Q_OBJECT
public:
    explicit DosPreviewWindow(TDosPrint &engine, QWidget *parent = nullptr);

    // Shows the engine's text preview modally (the presenter of the text engine).
    static void Present(TDosPrint &engine);

private:
    void Navigate(QString (TDosPrint::*click)());
    void ShowPage();

    TDosPrint &m_engine;
    QComboBox *m_goTo = nullptr;
    QPlainTextEdit *m_text = nullptr;
};

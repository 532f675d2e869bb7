#pragma once
// The preview of the graphic engine: one page image at 108 dots per inch on a white scroll area framed by red page
// edges, with the page buttons and go-to list. The engine draws the pages and keeps the navigation rules; the
// window shows its image and passes its messages on.
#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QScrollArea;
class TPrintReport;

class PrintPreviewWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PrintPreviewWindow(TPrintReport &engine, QWidget *parent = nullptr);

    // Shows the engine's preview modally (the presenter of the graphic engine).
    static void Present(TPrintReport &engine);

private:
    void Navigate(const QString &refusal);
    void ShowImage();
    void PlacePage();

    TPrintReport &m_engine;
    QComboBox *m_goTo = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_sheet = nullptr;
    QLabel *m_image = nullptr;
    QFrame *m_edges[4] = {};
};

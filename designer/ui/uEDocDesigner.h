#pragma once
// The visual designer window: the design surface of one document with its tool bar on top, the document root at
// the top right, the screen-area layout in a scroll box, and a hidden panel where deleted objects are parked. It
// starts a new document, opens a stored one through the loader and saves through the definition writer, asking
// with TFrmAction before table columns change. The Object Inspector is reached through IInspector.
//
// The creator hands in the project's database name, the owner of the named work queries, the inspector and the
// main window's pointer and button tools; OnClosed tells it the window has closed (its editor state goes back to
// "NOTHING"). The window frees itself when closed.
#include "designer/DesignObjects.h"

#include <QWidget>

#include <functional>
#include <memory>

class IInspector;
class QAbstractButton;
class QScrollArea;
class QStatusBar;
class TEdocSplitter;
class TSelection;

class TfrmEDocDesigner : public QWidget
{
    Q_OBJECT

public:
    // Without an inspector the window makes one of its own that only names new documents.
    TfrmEDocDesigner(IInspector *inspector, const QString &databaseName, QObject *owner, QWidget *parent = nullptr);
    ~TfrmEDocDesigner() override;

    // Controls
    QWidget *pnlTop = nullptr;
    QWidget *pnlEDoc = nullptr;
    QScrollArea *sbFormContainer = nullptr;
    QStatusBar *stbResize = nullptr;
    QWidget *pnlRecycleBin = nullptr;
    QWidget *ToolBarView = nullptr;     // the document's tool bar, filling pnlTop
    QWidget *DocumentView = nullptr;    // the document root, filling pnlEDoc

    // Fields
    QString DatabaseName;
    QList<TDesignerField *> RemovedFields;
    QList<TDesignerMatchForm *> RemovedGroupMaps;
    bool CopyToMode = false;
    QString TargetDatabaseName;
    TDesignerToolBar ToolBar{true};
    TDesignerEDoc Document;
    TSelection &Surface() const { return *m_surface; }
    TEdocSplitter *Splitter = nullptr;
    IInspector *Inspector = nullptr;
    QObject *Owner = nullptr;

    // From the main window: its pointer and button tools, its bar (the window stands below it) and the close
    // report.
    void SetTools(QAbstractButton *arrow, QAbstractButton *button);
    QAbstractButton *ArrowTool = nullptr;
    QAbstractButton *ButtonTool = nullptr;
    QWidget *MainWindow = nullptr;
    std::function<void()> OnClosed;

    void StartNewDocument();
    // Loads the document and shows it; false (the loader's message shown) when it could not be loaded.
    bool OpenDocument(const QString &transId);
    bool SaveDocument();

    // The keys, also as the main window passes them on: F11 shows the inspector, F12 this window; the others reach
    // the surface only when this window is the sender.
    void FormKeyDown(QObject *sender, int key, Qt::KeyboardModifiers modifiers);
    void FormKeyUp(QObject *sender, int key, Qt::KeyboardModifiers modifiers);
    void FormKeyPress(QObject *sender, QChar c);

    void stbResizeResize();
    void stbResizeClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TakeContainerBounds();

    std::unique_ptr<IInspector> m_ownInspector;
    std::unique_ptr<TSelection> m_surface;
    QWidget *m_designArea = nullptr;    // the scroll box's content
};

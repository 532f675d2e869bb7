#pragma once
// "Form Control": per second-level user, the fields of a document that are read-only or hidden for that user and
// the data containers hidden for them. The dialog edits the document's control records at once; the document's
// save stores them. A node's icon is its state picture for the selected user: 1 read-only, 2 hidden, 3 read-only
// also in its definition, 4 hidden also in its definition.
#include <QDialog>
#include <QHash>
#include <QList>

#include <memory>
#include <vector>

class DesignObject;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDesignerField;
class TDesignerFrame;
struct TFieldControlRec;

// The placement of the dialog's controls in a window of that size.
struct EdocControlLayout
{
    QRect UserTree, EdocTree, ReadOnly, Visible, Close, UserLabel, EdocLabel;
};
EdocControlLayout EdocControlPlaces(const QSize &window, int buttonWidth, int buttonHeight);

class TfrmEdocControl : public QDialog
{
    Q_OBJECT

public:
    using ControlList = std::vector<std::unique_ptr<TFieldControlRec>>;
    TfrmEdocControl(const QList<DesignObject *> &objects, const QList<TDesignerFrame *> &frames,
                    ControlList *controls, const QString &databaseName, QWidget *parent = nullptr);
    ~TfrmEdocControl() override;

    static constexpr int StateRole = Qt::UserRole + 1;     // the node's state picture, 0 for none
    static constexpr int PictureRole = Qt::UserRole + 2;   // the node's own picture index

    QLabel *lblUser = nullptr;
    QLabel *lblEdoc = nullptr;
    QTreeWidget *tvwUser = nullptr;
    QTreeWidget *tvwEdoc = nullptr;
    QPushButton *btnReadOnly = nullptr;
    QPushButton *btnVisible = nullptr;
    QPushButton *btnClose = nullptr;

    // The record of the selected user node (none for a first-level user or no node).
    TFieldControlRec *SelectedRecord() const { return m_record; }
    static int State(const QTreeWidgetItem *node);

    void BuildDocumentTree();
    void BuildUserTree();
    void SetButtons();
    void ReadOnlyClick();
    void VisibleClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void userChanged(QTreeWidgetItem *node);
    void showStates();
    void setState(QTreeWidgetItem *node, int state);
    TDesignerField *fieldOf(const QTreeWidgetItem *node) const;
    TDesignerFrame *frameOf(const QTreeWidgetItem *node) const;
    void arrange();

    QList<DesignObject *> m_objects;
    QList<TDesignerFrame *> m_frames;
    ControlList *m_controls;
    QString m_databaseName;
    TFieldControlRec *m_record = nullptr;
    QHash<const QTreeWidgetItem *, TFieldControlRec *> m_records;
    QHash<const QTreeWidgetItem *, DesignObject *> m_nodeObjects;
};

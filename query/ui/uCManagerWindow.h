#pragma once
// The window half of the parameter-control builder: the controls of each definition on the form's box (a look-up,
// an edit, a date, a combo, a check list with its mark-all box and search edit, a label), named as the
// definitions name them and found again by name, and the enter and exit steps that leave their values in the
// builder's evaluator. Every handler shows an error through Dialogs and the form goes on.
#include "query/uCManager.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QWidget;

class TCManagerWindow : public QObject
{
    Q_OBJECT
public:
    // The controls go on box; the form takes "formleft" ... "formwidth".
    TCManagerWindow(TCManager &manager, QWidget *form, QWidget *box);
    // The controls it made go with it.
    ~TCManagerWindow() override;

    // Builds the controls of the builder's definition.
    void Build();
    TCManager &Manager() const { return m_manager; }
    // The control of a definition (any case), found by its name.
    QWidget *Control(const QString &name) const;

    // The definition a control (or a check list's box or search edit) belongs to.
    TProps *PropsOf(QObject *control) const;
    // The steps of a control, as entering and leaving it run them.
    void Enter(TProps &props);
    void Exit(TProps &props);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void create(TProps &props, const TCPlace &place);
    void dateEnter(TProps &props);
    void dateExit(TProps &props);
    void comboEnter(TProps &props);
    void comboExit(TProps &props);
    void checkListEnter(TProps &props);
    void checkListExit(TProps &props);
    void markAll(TProps &props, bool checked);
    void searchChanged(QListWidget *list, const QString &text);
    bool searchKey(QListWidget *list, QLineEdit *search, int key);

    TCManager &m_manager;
    QPointer<QWidget> m_form;
    QPointer<QWidget> m_box;
    QList<QPointer<QWidget>> m_made;
    bool m_filling = false;
    QString m_inside;          // the definition whose control has the focus    // a list is being filled or marked: its check changes run no SQL
};

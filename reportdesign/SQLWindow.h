#pragma once
// The view of a TSQL in the IView designer: its teal "SQL" icon and name label follow the model's container, places
// and name; a click selects the SQL, a double click edits its text in the "Define Parameters" dialog. The view plugs
// the dialog into the model; it unbinds the model when it goes.
#include <QObject>

class ComponentIcon;
class QWidget;
class TSQL;

class TSQLView : public QObject
{
    Q_OBJECT
public:
    // dialogParent: the window the SQL text dialog is shown over.
    TSQLView(TSQL &sql, QWidget *dialogParent = nullptr, QObject *parent = nullptr);
    ~TSQLView() override;

    ComponentIcon &Icon() const { return *m_icon; }

private:
    // HookIconEvents: click selects, double click edits with the clicked widget as sender.
    void HookIconEvents();

    TSQL &m_sql;
    QWidget *m_dialogParent;
    ComponentIcon *m_icon;
};

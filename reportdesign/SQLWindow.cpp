/*
 * Shows a TSQL as an icon with a name label and keeps the two in step. The constructor copies the
 * model's sizes, places and name to the icon, then hangs callbacks on the model so that later
 * changes reach the icon; clicks travel the other way, from the icon to the model. The callbacks
 * capture the view and the destructor writes to the model, so the model must outlive the view.
 */
#include "reportdesign/SQLWindow.h"

#include "designer/SQL.h"
#include "platform/ui/Guard.h"
#include "reportdesign/ComponentIcon.h"
#include "reportdesign/USQLTextInput.h"

#include <QColor>
#include <QLabel>
#include <QMenu>
#include <QWidget>

TSQLView::TSQLView(TSQL &sql, QWidget *dialogParent, QObject *parent)
    : QObject(parent), m_sql(sql), m_dialogParent(dialogParent),
      m_icon(new ComponentIcon(QStringLiteral("SQL"), QColor(0, 128, 128), this))
{
    sql.IconImage = m_icon->Image();
    m_icon->SetIconSize(sql.IconWidth, sql.IconHeight);
    m_icon->SetIconPosition(sql.IconLeft, sql.IconTop);
    // The label stands 5 pixels left of the icon and 2 below its lower edge: left 30, top 20 and
    // height 32 give (25, 54).
    m_icon->SetLabelPosition(sql.IconLeft - 5, sql.IconHeight + sql.IconTop + 2);
    m_icon->SetName(sql.QueryName);
    sql.NameLabel = [this](const QString &text) { m_icon->SetName(text); };
    sql.OnContainerChange = [this](QObject *container) { m_icon->SetContainer(qobject_cast<QWidget *>(container)); };
    sql.OnPopupMenuChange = [this](QObject *menu) { m_icon->SetPopupMenu(qobject_cast<QMenu *>(menu)); };
    // Only left edges are passed here, so the tops are read back from the widgets.
    sql.OnLeftChange = [this](qint32 iconLeft, qint32 labelLeft) {
        m_icon->SetIconPosition(iconLeft, m_icon->Icon()->y());
        m_icon->SetLabelPosition(labelLeft, m_icon->NameLabel()->y());
    };
    sql.OnTopChange = [this](qint32 iconTop, qint32 labelTop) {
        m_icon->SetIconPosition(m_icon->Icon()->x(), iconTop);
        m_icon->SetLabelPosition(m_icon->NameLabel()->x(), labelTop);
    };
    sql.OnSizeChange = [this](qint32 width, qint32 height) { m_icon->SetIconSize(width, height); };
    sql.RunTextDialog = [this](const QString &title, const QString &text) {
        TFrmSQLTextInput dialog(m_dialogParent);
        dialog.DataModule = m_sql.DesignerData;
        dialog.Title = title;
        dialog.InspectorRow = m_sql.InspectorRow;
        return dialog.Execute(text);
    };
    HookIconEvents();
}

TSQLView::~TSQLView()
{
    // A callback left on the model would run on a freed view.
    m_sql.NameLabel = nullptr;
    m_sql.OnContainerChange = nullptr;
    m_sql.OnPopupMenuChange = nullptr;
    m_sql.OnLeftChange = nullptr;
    m_sql.OnTopChange = nullptr;
    m_sql.OnSizeChange = nullptr;
    m_sql.RunTextDialog = nullptr;
    m_sql.IconImage = nullptr;
}

void TSQLView::HookIconEvents()
{
    connect(m_icon, &ComponentIcon::clicked, this, Guarded([this] { m_sql.SelectClick(); }));
    connect(m_icon, &ComponentIcon::doubleClicked, this, Guarded([this](QObject *sender) { m_sql.EditSQL(sender); }));
}

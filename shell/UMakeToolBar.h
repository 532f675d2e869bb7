#pragma once
// TMakeToolBar turns the rows of KORVEXFUNCTIONS below one window's function row into that window's tool bar:
// rows directly under the window's row become flat buttons, deeper rows entries of the drop-down menu of the
// button above them. Only rows the signed-in user may use are taken. Every button, entry and hidden accelerator
// button calls OnButtonClick with itself as the sender; names are the action code followed by the cleaned caption.
//
// The caller sets the fields, calls BuildToolBar once and frees the object; the controls belong to the window.
// A rebuild on the same bar reuses its earlier buttons in order and hides those it does not need.
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

class QMenu;
class QAction;
class QObject;
class QToolButton;
class QWidget;

// The picture of the menu tree window's image set named name (iSave, iNew, ...); a null icon for an unknown name.
QIcon ToolBarPicture(const QString &name);

class TMakeToolBar
{
public:
    using TButtonClick = std::function<void(QObject *sender)>;

    QList<QWidget *> *Buttons = nullptr;        // receives the speed buttons in bar order; cleared at every build
    QList<QWidget *> *HiddenButtons = nullptr;  // accelerator push buttons, one per speed button; kept across builds
    QWidget *Window = nullptr;                  // parents the hidden push buttons
    bool NoHiddenButtons = false;
    TButtonClick OnButtonClick;

    // Builds the bar from the rows the filter selects (an SQL condition on KORVEXFUNCTIONS whose parameters
    // are bound from values) and answers the number of speed buttons made or reused.
    int BuildToolBar(const QString &filter, QWidget *bar, const QVariantMap &values = {});
    void OpenButtonRows(const QString &filter, const QVariantMap &values);
    QToolButton *AddButton(QWidget *bar, const QString &caption);
    // Widens the button to what its picture, caption and drop-down arrow need.
    static void FitButton(QToolButton *button);
    QMenu *AddDropDownMenu(QWidget *bar, int number);
    QAction *AddMenuEntry(QWidget *bar, const QString &caption, QMenu *menu);
    // The picture name for a cleaned caption.
    static QString GlyphForCaption(const QString &caption);

private:
    QObject *owner(QWidget *bar) const;
    void connectClick(QObject *sender);

    QString m_optionType;
    QToolButton *m_lastButton = nullptr;
    QMenu *m_currentMenu = nullptr;
    int m_count = 0;
    bool m_reuse = false;
    QList<QWidget *> m_barControls;   // the bar's controls when the build began, in bar order
};

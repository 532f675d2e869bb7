// The chart window's two dialogs: the column choice ("Column Setting") and the texts, fonts, grid pens and pie
// speed ("Graph Setting"). Both are built each time they open and go when they close.
#include "print/ui/KorvexGraph.h"

#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/ui/Guard.h"
#include "query/ResultGrid.h"

#include <QAction>
#include <QChart>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontDialog>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Runs the action when the watched control is double-clicked.
class DoubleClickFilter : public QObject
{
public:
    // The callers pass the watched control itself as parent, so Qt deletes the filter together
    // with the control it watches. The action is moved into the filter and may run many times,
    // once per double-click.
    DoubleClickFilter(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        // The action opens dialogs and may throw. It goes through RunGuarded because an exception
        // must not travel through Qt's event dispatch. Returning true afterwards ends the event
        // here, so the control itself never sees the double-click, while other events pass on
        // untouched.
        RunGuarded(m_action);
        return true;
    }

private:
    std::function<void()> m_action;
};

// Keeps a colour in two places: the style sheet shows it, and the dynamic property "colour" holds
// the value that the Ok handler of the graph setting dialog later reads back. Change a box's
// colour only through this function, or the shown and the stored colour drift apart.
void PaintBox(QLabel *box, const QColor &colour)
{
    box->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;").arg(colour.name()));
    box->setProperty("colour", colour);
}

// The position in this list is the value stored in HLineStyle and VLineStyle: psClear is 0,
// psSolid is 6. Reordering or inserting names would change what already kept settings mean.
const QStringList &LineStyles()
{
    static const QStringList styles{QStringLiteral("psClear"),      QStringLiteral("psDash"),
                                    QStringLiteral("psDashDot"),    QStringLiteral("psDashDotDot"),
                                    QStringLiteral("psDot"),        QStringLiteral("psInsideFrame"),
                                    QStringLiteral("psSolid")};
    return styles;
}

} // namespace

// ---- Column dialog

void TKorvexGraph::fillColumnLists(QComboBox *x, QComboBox *y, QComboBox *group) const
{
    // The leading blank entry lets the user choose no column. For the group column that means no
    // grouping; for X and Y confirmColumns refuses it. Without a grid the lists hold this entry
    // alone.
    QStringList headings{QString()};
    if (m_grid)
        for (int c = 0; c < m_grid->ColCount(); ++c) {
            const QString heading = ChartColumnHeading(*m_grid, c);
            // Columns of zero width and columns with a blank heading are not offered. The choice
            // is kept by heading text, so a column without one could not be found again.
            if (m_grid->ColWidth(c) > 0 && !heading.trimmed().isEmpty())
                headings << heading;
        }
    const std::pair<QComboBox *, QString> lists[] = {{x, m_columns.XAxis}, {y, m_columns.YAxis}, {group, m_columns.GroupBy}};
    for (const auto &[list, current] : lists) {
        list->addItems(headings);
        int at = -1;
        // Starts at 1 to skip the blank entry, so a column choice that is empty or no longer in
        // the grid leaves at at -1 and the list without a selection. With equal headings the first
        // one wins, since the loop stops once at is set.
        for (int i = 1; i < headings.size() && at < 0; ++i)
            if (headings[i].compare(current, Qt::CaseInsensitive) == 0)
                at = i;
        // Needed even for -1: addItems on an empty combo box selects its first entry by itself.
        list->setCurrentIndex(at);
    }
}

// Checks the choice, stores it and, when the chart is already up, rebuilds it. Returns false after
// a message if Y or X is empty, with Y checked first, and then nothing has changed. An exception
// from the database leaves m_columns and m_cancelled as they were, because both are set only after
// the write.
bool TKorvexGraph::confirmColumns(QComboBox *x, QComboBox *y, QComboBox *group)
{
    if (y->currentText().isEmpty()) {
        MessageDlg(QStringLiteral("Please select the Y-Axis column"), TMsgDlgType::mtInformation, mbOK);
        y->setFocus();
        return false;
    }
    if (x->currentText().isEmpty()) {
        MessageDlg(QStringLiteral("Please select the X-Axis column"), TMsgDlgType::mtInformation, mbOK);
        x->setFocus();
        return false;
    }
    ChartColumns chosen;
    chosen.XAxis = x->currentText();
    chosen.YAxis = y->currentText();
    chosen.GroupBy = group->currentText();
    // Only a choice made before the chart is shown is written to the database here. A later choice
    // changes just the members of this object.
    if (!m_shown) {
        TDatabase *db = TDatabase::Find(m_databaseName);
        if (!db)
            throw EDatabaseError(QStringLiteral("No database named %1").arg(m_databaseName));
        WriteChartColumns(*db, m_queryMasterId, chosen);
    }
    // Only the first change of columns in this window renames the axes.
    if (!m_columnsChanged) {
        bool changed = false;
        // The comparisons need the old m_columns, so they must stay ahead of the assignment below.
        // Case is ignored: going from "Date" to "DATE" keeps the axis caption, going from "Date"
        // to "Month" makes the caption "Month".
        if (chosen.XAxis.compare(m_columns.XAxis, Qt::CaseInsensitive) != 0) {
            m_settings.XCaption = chosen.XAxis;
            changed = true;
        }
        if (chosen.YAxis.compare(m_columns.YAxis, Qt::CaseInsensitive) != 0) {
            m_settings.YCaption = chosen.YAxis;
            changed = true;
        }
        if (chosen.GroupBy.compare(m_columns.GroupBy, Qt::CaseInsensitive) != 0)
            changed = true;
        m_columnsChanged = changed;
    }
    m_columns = chosen;
    // The flag starts as true and is cleared only once a choice has been accepted, so leaving the
    // dialog by Cancel does not touch it.
    m_cancelled = false;
    if (m_shown) {
        ApplyTitles();
        FillGroupList();
        // checkedInGroup answers 0 when no chart kind is checked; the max turns that into 1, the
        // bar chart.
        BuildSeries(std::max(1, checkedInGroup(1, 5)));
        ReapplySettings();
    }
    return true;
}

// Builds the column dialog on the stack with fixed positions and runs it modally. The chart window
// is its parent once shown, the owner before that.
void TKorvexGraph::AskColumns()
{
    QDialog dialog(m_shown && m_window ? m_window.data() : m_owner,
                   Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
    dialog.setObjectName(QStringLiteral("ColumnSetting"));
    dialog.setWindowTitle(QStringLiteral("Column Setting"));
    QComboBox *lists[3] = {};
    const char *captions[3] = {"X-Axis Column", "Y-Axis Column", "GroupBy Column"};
    const char *names[3] = {"cbXAxis", "cbYAxis", "cbGroupBy"};
    QLabel *labels[3] = {};
    // With the minimum of 90 the lists start at 110 and the dialog is 350 wide; a longer caption
    // moves both to the right by the same amount.
    int labelWidth = 90;   // as wide as the longest caption needs, so that none is cut
    for (int i = 0; i < 3; ++i) {
        labels[i] = new QLabel(QString::fromLatin1(captions[i]), &dialog);
        labelWidth = qMax(labelWidth, labels[i]->sizeHint().width());
    }
    const int listLeft = 15 + labelWidth + 5;
    const int width = listLeft + 210 + 30;
    for (int i = 0; i < 3; ++i) {
        labels[i]->setGeometry(15, 20 + 50 * i, labelWidth, 18);
        lists[i] = new QComboBox(&dialog);
        lists[i]->setObjectName(QString::fromLatin1(names[i]));
        lists[i]->setGeometry(listLeft, 18 + 50 * i, 210, 22);
    }
    // QRect::bottom() is top + height - 1, hence the + 1. The third list starts at 118 and is 22
    // high, so its bottom is 139, the panel starts at 190 and the dialog is 215 high.
    const int panelTop = lists[2]->geometry().bottom() + 1 + 50;
    dialog.setFixedSize(width, panelTop + 25);
    auto *panel = new QWidget(&dialog);
    panel->setGeometry(0, panelTop, width, 25);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 2, 0);
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("&Ok"), panel);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setFixedWidth(80);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), panel);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setFixedWidth(80);
    row->addWidget(ok);
    row->addWidget(cancel);
    fillColumnLists(lists[0], lists[1], lists[2]);
    // Capturing by reference works because exec() below does not return before the dialog closes,
    // so the locals outlive each click. The dialog stays open when confirmColumns returns false or
    // throws, as accept() is then not reached.
    connect(ok, &QPushButton::clicked, &dialog, [&] {
        RunGuarded([&] {
            if (confirmColumns(lists[0], lists[1], lists[2]))
                dialog.accept();
        });
    });
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    lists[0]->setFocus();
    dialog.exec();
}

// ---- Graph setting dialog

void TKorvexGraph::ShowGraphSetting()
{
    QDialog dialog(m_window ? m_window.data() : m_owner);
    dialog.setObjectName(QStringLiteral("GraphSetting"));
    dialog.setWindowTitle(QStringLiteral("Graph Setting"));
    dialog.resize(500, 350);
    auto *layout = new QVBoxLayout(&dialog);
    auto *pages = new QTabWidget(&dialog);
    pages->setObjectName(QStringLiteral("pcSettings"));
    layout->addWidget(pages, 1);

    // The tab is created without a parent because addTab takes ownership of it. The returned grid
    // layout belongs to the group box, and the rows are added to it.
    auto page = [&](const QString &title) {
        auto *tab = new QWidget;
        auto *outer = new QVBoxLayout(tab);
        outer->setContentsMargins(7, 7, 7, 7);
        auto *group = new QGroupBox(tab);
        outer->addWidget(group);
        pages->addTab(tab, title);
        return new QGridLayout(group);
    };
    // One row of a text and its "Font Style" button; the edit shows the font the row stands for.
    auto fontRow = [&](QGridLayout *grid, int row, const QString &caption, const char *name, const QString &text,
                       int group, bool readOnly) {
        grid->addWidget(new QLabel(caption), row, 0);
        auto *edit = new QLineEdit(text);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(readOnly);
        edit->setFont(m_fonts[group]);
        grid->addWidget(edit, row, 1);
        auto *button = new QPushButton(QStringLiteral("Font Style"));
        // The first two letters of the edit's name are cut off: "edXTitle" gives the button
        // "btnXTitleFont".
        button->setObjectName(QStringLiteral("btn") + QString::fromLatin1(name).mid(2) + QStringLiteral("Font"));
        grid->addWidget(button, row, 2);
        // The edit's own font carries the choice: the font dialog starts from it, a new choice
        // goes back into it, and m_fonts changes only when Ok copies it. The edit pointer is
        // captured by value because the handler runs long after this helper has returned.
        connect(button, &QPushButton::clicked, &dialog, [this, edit, &dialog] {
            QFontDialog fonts(edit->font(), &dialog);
            fonts.setObjectName(QStringLiteral("FontDialog"));
            fonts.setOption(QFontDialog::DontUseNativeDialog);
            if (fonts.exec() != QDialog::Accepted)
                return;
            edit->setFont(fonts.selectedFont());
            setModified(true);
        });
        return edit;
    };

    QGridLayout *axis = page(QStringLiteral("Axis"));
    QLineEdit *xTitle = fontRow(axis, 0, QStringLiteral("X-Axis Title"), "edXTitle", m_settings.XCaption, XAxisTitleFont, false);
    QLineEdit *xLabels = fontRow(axis, 1, QStringLiteral("X-Axis Caption"), "edXCaption", QStringLiteral("X-Axis Caption"),
                                 XAxisLabelFont, true);
    QLineEdit *yTitle = fontRow(axis, 2, QStringLiteral("Y-Axis Title"), "edYTitle", m_settings.YCaption, YAxisTitleFont, false);
    QLineEdit *yLabels = fontRow(axis, 3, QStringLiteral("Y-Axis Caption"), "edYCaption", QStringLiteral("Y-Axis Caption"),
                                 YAxisLabelFont, true);
    axis->setRowStretch(4, 1);

    QGridLayout *graph = page(QStringLiteral("Graph"));
    // The edit holds a single line, so only the title's text up to the first line break is
    // offered, and Ok stores just what the edit holds.
    QLineEdit *title = fontRow(graph, 0, QStringLiteral("Title"), "edTitle", m_settings.Title.section(u'\n', 0, 0),
                               ChartTitleFont, false);
    QLineEdit *legend = fontRow(graph, 1, QStringLiteral("Legend"), "edLegend", QStringLiteral("Legend Caption"),
                                ChartLegendFont, true);
    graph->addWidget(new QLabel(QStringLiteral("Rotation Speed")), 2, 0);
    auto *speed = new QLineEdit(QString::number(m_settings.PieRotationSpeed));
    speed->setObjectName(QStringLiteral("edSpeed"));
    graph->addWidget(speed, 2, 1);

    struct LineGroup
    {
        QSpinBox *Width;
        QLabel *Box;
        QComboBox *Style;
    };
    auto lineGroup = [&](int row, const QString &caption, const QString &suffix, int width, const QString &colour,
                         int style) {
        auto *box = new QGroupBox(caption);
        auto *line = new QHBoxLayout(box);
        line->addWidget(new QLabel(QStringLiteral("Width")));
        LineGroup g;
        g.Width = new QSpinBox;
        g.Width->setObjectName(QStringLiteral("udWidth") + suffix);
        // The spin box clamps its value, so a stored width of 150 appears as 100 and is stored as
        // 100 on Ok.
        g.Width->setRange(0, 100);
        g.Width->setSingleStep(1);
        g.Width->setFixedWidth(65);
        g.Width->setValue(width);
        line->addWidget(g.Width);
        line->addWidget(new QLabel(QStringLiteral("Color")));
        g.Box = new QLabel;
        g.Box->setObjectName(QStringLiteral("shpColor") + suffix);
        g.Box->setFixedSize(40, 20);
        PaintBox(g.Box, VclTextToColor(colour));
        line->addWidget(g.Box);
        line->addWidget(new QLabel(QStringLiteral("Line Style")));
        g.Style = new QComboBox;
        g.Style->setObjectName(QStringLiteral("cbStyle") + suffix);
        g.Style->addItems(LineStyles());
        // A stored style outside 0 to 6 shows no selection; Ok then stores -1 unless the user
        // picks a style.
        g.Style->setCurrentIndex(style >= 0 && style < LineStyles().size() ? style : -1);
        line->addWidget(g.Style);
        graph->addWidget(box, row, 0, 1, 3);
        QLabel *target = g.Box;
        g.Box->installEventFilter(new DoubleClickFilter(g.Box, [this, target, colour, &dialog] {
            const QColor chosen = QColorDialog::getColor(VclTextToColor(colour), &dialog);
            if (!chosen.isValid())
                return;
            // Picking the colour that the box already has does not count as a change.
            if (chosen != target->property("colour").value<QColor>())
                setModified(true);
            PaintBox(target, chosen);
        }));
        return g;
    };
    // The names cross over: the vertical lines use the HorizLine settings and HLineStyle, the
    // horizontal lines the VertLine settings and VLineStyle. The Ok handler writes them back with
    // the same pairing, so both places must change together.
    const LineGroup vertical = lineGroup(3, QStringLiteral("Vertical Line"), QStringLiteral("V"), m_settings.HorizLineWidth,
                                         m_settings.HorizLineColor, m_settings.HLineStyle);
    const LineGroup horizontal = lineGroup(4, QStringLiteral("Horizontal Line"), QStringLiteral("H"),
                                           m_settings.VertLineWidth, m_settings.VertLineColor, m_settings.VLineStyle);
    graph->setRowStretch(5, 1);

    auto *panel = new QWidget(&dialog);
    panel->setFixedHeight(30);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 3, 2, 0);
    row->setSpacing(10);
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("&Ok"), panel);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), panel);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addWidget(panel);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Texts, fonts, line settings and speed reach the members only here; Cancel drops whatever the
    // controls hold. The read-only sample rows give back their font but not their text.
    connect(ok, &QPushButton::clicked, &dialog, [&] {
        RunGuarded([&] {
            m_fonts[YAxisTitleFont] = yTitle->font();
            m_fonts[XAxisTitleFont] = xTitle->font();
            m_fonts[ChartTitleFont] = title->font();
            m_fonts[XAxisLabelFont] = xLabels->font();
            m_fonts[YAxisLabelFont] = yLabels->font();
            m_fonts[ChartLegendFont] = legend->font();
            m_settings.XCaption = xTitle->text();
            m_settings.YCaption = yTitle->text();
            m_settings.Title = title->text();
            m_settings.HorizLineWidth = int(LeadingDigitsToInt(vertical.Width->text()));
            m_settings.HorizLineColor = VclColorToText(vertical.Box->property("colour").value<QColor>());
            m_settings.HLineStyle = vertical.Style->currentIndex();
            m_settings.VertLineWidth = int(LeadingDigitsToInt(horizontal.Width->text()));
            m_settings.VertLineColor = VclColorToText(horizontal.Box->property("colour").value<QColor>());
            m_settings.VLineStyle = horizontal.Style->currentIndex();
            applyGridPens();
            // The limit is applied to the 64-bit number before the cast, so a very long entry
            // becomes 500 instead of being cut to some other int.
            m_settings.PieRotationSpeed = int(std::min<qint64>(LeadingDigitsToInt(speed->text()), 500));
            // A higher speed means a shorter timer interval: 100 gives 401 ms, and the limit of
            // 500 gives 1 ms, so the cap also keeps the interval above zero.
            m_timer->setInterval(501 - m_settings.PieRotationSpeed);
            setModified(true);
            // Drawing uses the members set above, so it comes after all of them and before the
            // dialog closes.
            render();
            dialog.accept();
        });
    });
    dialog.exec();
}

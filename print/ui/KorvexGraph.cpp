/*
 * Draws grid data as a chart in its own window and lets the user restyle, scroll, zoom, animate,
 * save and print it. OpenGraph loads columns and settings, BuildSeries turns the grid into
 * m_series, and render builds new chart objects from m_series, the sliders and the menus' check
 * marks. Those check marks are the state itself, not a copy. Menu entries and radio buttons share
 * numeric tags that run through MenuCommand into applyCommand. The window deletes itself on
 * closing, and windowGoing detaches the controller before its controls disappear.
 */
#include "print/ui/KorvexGraph.h"

#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ProgramPrinter.h"
#include "query/ResultGrid.h"

#include <QApplication>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QHorizontalBarSeries>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLinearGradient>
#include <QLogValueAxis>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPercentBarSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSlider>
#include <QStackedBarSeries>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

// The chart window itself: it hands its closing and resizing to the controller.
class TKorvexGraph::GraphWindow : public QWidget
{
public:
    // Qt::Window keeps this a top-level window although it has a parent; without the flag it would
    // be drawn inside the owner.
    GraphWindow(TKorvexGraph &graph, QWidget *owner) : QWidget(owner, Qt::Window), m_graph(graph) {}
    // The controls go with the window: the controller stops watching them first.
    ~GraphWindow() override { m_graph.windowGoing(); }

protected:
    // An accepted close also destroys the window, since buildWindow sets WA_DeleteOnClose; an
    // ignored one leaves everything as it was.
    void closeEvent(QCloseEvent *event) override
    {
        if (m_graph.windowClosing())
            event->accept();
        else
            event->ignore();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_graph.windowResized();
    }
    // The zero timer fires after the events that showing has already queued, so the first layout
    // does not count as a change of settings. setFrameless switches the watch off and relies on
    // this event to switch it on again.
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // Resizes from now on are the user's.
        QTimer::singleShot(0, this, [this] { m_graph.m_watchResize = true; });
    }

private:
    TKorvexGraph &m_graph;
};

namespace {

// The order is that of the slider table in buildSettingBar; m_sliders is indexed by these values,
// so both must change together.
enum SliderIndex { ExpandX, ExpandY, Rotation, Depth, RotateLabel };

// A pen style number of the settings (0 clear ... 6 solid) as Qt's.
Qt::PenStyle PenStyleOf(int style)
{
    // Numbers 5 and 6 both mean a solid line. The clamp keeps the index inside the seven entries:
    // 9 is read as 6, and -1 as 0.
    static const Qt::PenStyle styles[] = {Qt::NoPen,  Qt::DashLine,  Qt::DashDotLine, Qt::DashDotDotLine,
                                          Qt::DotLine, Qt::SolidLine, Qt::SolidLine};
    return styles[std::clamp(style, 0, 6)];
}

// Category labels made distinct (an axis drops repeated ones) by invisible trailing spaces.
QStringList DistinctLabels(const QStringList &labels)
{
    // Three labels "A" come out as "A", "A" plus one zero-width space and "A" plus two. If the
    // axis dropped the repeats, it would have fewer categories than there are points, and later
    // points would stand over the wrong label.
    QStringList out;
    for (QString label : labels) {
        while (out.contains(label))
            label += QChar(0x200B);
        out << label;
    }
    return out;
}

QString Number(double value)
{
    // Fifteen significant digits hide binary rounding: a sum held as 0.30000000000000004 is shown
    // as 0.3.
    return QString::number(value, 'g', 15);
}

// The text of a pie slice's mark in one of the nine mark styles.
QString MarkText(int style, const ChartPoint &p, int index, double total)
{
    // A total of 0 gives "0 %" instead of a division by zero. For a point "North" of value 1 in a
    // total of 4, style 2 reads "North 25 %", style 3 "North 25 % of 4" and style 7 "25 % of 4".
    // Styles without a case of their own show the label alone, and style 9 shows the position
    // counted from 0.
    const QString percent = QString::number(total != 0 ? p.Value * 100 / total : 0, 'f', 0) + QStringLiteral(" %");
    switch (style) {
    case 2: return p.Label + u' ' + percent;
    case 3: return p.Label + u' ' + percent + QStringLiteral(" of ") + Number(total);
    case 4: return p.Label + u' ' + Number(p.Value);
    case 6: return percent;
    case 7: return percent + QStringLiteral(" of ") + Number(total);
    case 8: return Number(p.Value);
    case 9: return QString::number(index);
    default: return p.Label;
    }
}

// The tag is the key of the entry in m_actions and the number MenuCommand acts on.
struct Entry
{
    const char *caption;
    int tag;
};

} // namespace

TKorvexGraph::TKorvexGraph(QWidget *owner, const QString &title, const QImage &background, qint64 queryMasterId,
                           const ResultGrid *grid, const QString &databaseName)
    : QObject(owner), m_owner(owner), m_title(title), m_background(background), m_queryMasterId(queryMasterId),
      m_grid(grid), m_databaseName(databaseName)
{
    buildWindow();
    // Watching the whole application lets handleKey see a key before the focused slider or list
    // uses it.
    qApp->installEventFilter(this);
}

TKorvexGraph::~TKorvexGraph()
{
    qApp->removeEventFilter(this);
    // The pointer is already null if the window has deleted itself, and deleting null does
    // nothing. Otherwise the window's destructor calls windowGoing on this object, so this has to
    // happen while the members still exist.
    delete m_window.data();
}

// Slots and event handlers send their work through here, because an exception must not travel up
// into Qt's event loop.
void TKorvexGraph::guarded(const std::function<void()> &work)
{
    RunGuarded(work);
}

QSize TKorvexGraph::screenSize() const
{
    // Falls back from the window's screen to the primary one, and to 800 by 600 when there is no
    // screen at all.
    QScreen *screen = m_window && m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(800, 600);
}

// ---- The window

void TKorvexGraph::buildWindow()
{
    auto *window = new GraphWindow(*this, m_owner);
    m_window = window;
    window->setObjectName(QStringLiteral("KorvexGraph"));
    window->setWindowTitle(QStringLiteral("Korvex-Graph"));
    window->setWindowModality(Qt::ApplicationModal);
    // The timer, menus and controls are children of the window and go with it on closing; m_window
    // then reads as null.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_timer = new QTimer(window);
    // Ticks follow each other about as fast as the event loop allows. AnimationTick turns the pie
    // by 5 degrees, so a full turn takes 72 ticks.
    m_timer->setInterval(1);
    connect(m_timer, &QTimer::timeout, this, [this] { guarded([this] { AnimationTick(); }); });

    // The menus come before the tool bar because its buttons are handed the menu pointers as they
    // are created.
    buildMenus();
    buildToolBar(window);
    layout->addWidget(m_toolBar);

    m_chart = new QChart;
    m_chart->setTheme(QChart::ChartThemeDark);
    if (!m_background.isNull())
        m_chart->setBackgroundBrush(QBrush(m_background));
    m_view = new QChartView(m_chart, window);
    m_view->setObjectName(QStringLiteral("Chart"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->viewport()->installEventFilter(this);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->popup(m_view->mapToGlobal(at)); });
    // Keeps the first plot area reported while none is remembered, as the base for the Expand
    // sliders. Later reports, among them those caused by applyAxisExpansion itself, change nothing
    // until windowResized clears the stored area.
    connect(m_chart, &QChart::plotAreaChanged, this, [this](const QRectF &area) {
        if (m_chart->plotArea() == area && !m_autoPlotArea.isValid())
            m_autoPlotArea = area;
    });
    layout->addWidget(m_view, 1);

    // The button is a child of the view but in no layout, so it floats over the chart and
    // placeCloseButton has to position it. It is visible only while the window has no frame.
    m_closeButton = new QPushButton(QStringLiteral("X"), m_view);
    m_closeButton->setObjectName(QStringLiteral("btnClose"));
    m_closeButton->setFixedSize(20, 20);
    QFont closeFont = m_closeButton->font();
    closeFont.setPointSize(10);
    closeFont.setBold(true);
    m_closeButton->setFont(closeFont);
    m_closeButton->hide();
    connect(m_closeButton, &QPushButton::clicked, this, [this] { m_window->close(); });

    buildSettingBar(window);
    layout->addWidget(m_settingBar);

    // The chart's own fonts until settings change them: a bold yellow title of size 12, white axis labels.
    for (int g = 0; g < ChartFontGroupCount; ++g) {
        m_fonts[g] = QApplication::font();
        // The legend colour comes from the theme, so the theme has to be set before this is read.
        m_fontColours[g] = m_chart->legend()->labelColor();
    }
    m_fonts[ChartTitleFont].setPointSize(12);
    m_fonts[ChartTitleFont].setBold(true);
    m_fontColours[ChartTitleFont] = Qt::yellow;
    m_fontColours[XAxisLabelFont] = m_fontColours[YAxisLabelFont] = Qt::white;
    m_gridPens[0] = m_gridPens[1] = QPen(Qt::white, 1, Qt::DotLine);
    setModified(false);
}

// The triggered signal comes from the user, not from setChecked, so code can change check marks
// without running the command again.
QAction *TKorvexGraph::addEntry(QMenu *menu, const QString &caption, int tag, bool checkable)
{
    QAction *a = menu->addAction(caption);
    a->setCheckable(checkable);
    m_actions.insert(tag, a);
    connect(a, &QAction::triggered, this, [this, tag] { entryTriggered(tag); });
    return a;
}

// The returned action stands for the whole submenu. The submenu still belongs to the parent it was
// created with.
QAction *TKorvexGraph::subMenuEntry(QMenu *menu, const QString &caption, QMenu *sub)
{
    sub->setTitle(caption);
    return menu->addMenu(sub);
}

// Undoes Qt's toggle so that MenuCommand finds the state from before the click. Clicking an
// unchecked "Line" would otherwise arrive already checked, and MenuCommand would return at once,
// taking it for the current choice.
void TKorvexGraph::entryTriggered(int tag)
{
    // The menu has toggled a checkable entry already; the handler decides about the check mark itself.
    if (QAction *a = Action(tag); a && a->isCheckable())
        a->setChecked(!a->isChecked());
    guarded([&] { MenuCommand(tag); });
}

void TKorvexGraph::buildMenus()
{
    // The tags are fixed numbers that choiceGroup, isCheckEntry and applyCommand test by range. A
    // new or moved entry has to be matched in those three as well.
    auto entries = [this](QMenu *menu, std::initializer_list<Entry> list, bool checkable) {
        for (const Entry &e : list)
            addEntry(menu, QString::fromLatin1(e.caption), e.tag, checkable);
    };
    m_graphMenu = new QMenu(m_window);
    // Tags 1 to 5 are at the same time the chart kinds stored in m_kind and the ids of the radio
    // buttons in the setting bar.
    entries(m_graphMenu, {{"Bar", 1}, {"Line", 2}, {"Pie", 3}, {"Area", 4}, {"Horiz. Bar", 5}}, true);

    m_chartStyleMenu = new QMenu(m_window);
    m_barMenu = new QMenu(m_chartStyleMenu);
    subMenuEntry(m_chartStyleMenu, QStringLiteral("Bar"), m_barMenu);
    auto *barStyle = new QMenu(m_barMenu);
    subMenuEntry(m_barMenu, QStringLiteral("Bar Style"), barStyle);
    entries(barStyle,
            {{"Rectangle", 6}, {"Pyramid", 7}, {"Inv Pyramid", 8}, {"Cylinder", 9}, {"Ellipse", 10}, {"Arrow", 11},
             {"Gradient", 12}},
            true);
    auto *barPosition = new QMenu(m_barMenu);
    subMenuEntry(m_barMenu, QStringLiteral("Bar Position"), barPosition);
    entries(barPosition, {{"Behind", 13}, {"Side To Side", 14}, {"Stacked", 15}, {"Stacked 100%", 16}}, true);
    m_pieMenu = new QMenu(m_chartStyleMenu);
    subMenuEntry(m_chartStyleMenu, QStringLiteral("Pie"), m_pieMenu);
    entries(m_pieMenu, {{"Circled", 17}, {"Use Patterns", 18}, {"Animate", 52}, {"Explode While Rotation", 53}, {"Zoom", 54}},
            true);
    m_areaMenu = new QMenu(m_chartStyleMenu);
    subMenuEntry(m_chartStyleMenu, QStringLiteral("Area"), m_areaMenu);
    entries(m_areaMenu, {{"Stairs", 51}}, true);

    m_viewMenu = new QMenu(m_window);
    entries(m_viewMenu,
            {{"Horizontal Lines", 19}, {"Vertical Lines", 20}, {"Legend", 21}, {"View3D", 22}, {"Marks", 23},
             {"Invert Y-Axis", 55}, {"Invert X-Axis", 56}},
            true);

    m_legendMenu = new QMenu(m_window);
    auto *position = new QMenu(m_legendMenu);
    subMenuEntry(m_legendMenu, QStringLiteral("Position"), position);
    entries(position, {{"Left", 24}, {"Right", 25}, {"Top", 26}, {"Bottom", 27}}, true);
    auto *style = new QMenu(m_legendMenu);
    subMenuEntry(m_legendMenu, QStringLiteral("Style"), style);
    entries(style, {{"Series", 28}, {"Values", 29}}, true);
    auto *drawing = new QMenu(m_legendMenu);
    subMenuEntry(m_legendMenu, QStringLiteral("Drawing"), drawing);
    entries(drawing, {{"Default", 43}, {"Custome", 44}}, true);
    m_textStyleMenu = new QMenu(m_legendMenu);
    subMenuEntry(m_legendMenu, QStringLiteral("Text Style"), m_textStyleMenu);
    entries(m_textStyleMenu,
            {{"Left Percent", 45}, {"Left Value", 46}, {"Plain", 47}, {"Right Percent", 48}, {"Right Value", 49},
             {"XValue", 50}},
            true);

    m_marksMenu = new QMenu(m_window);
    entries(m_marksMenu,
            {{"Label", 34}, {"Label And Percent", 35}, {"Label And Percent Total", 36}, {"Label And Value", 37},
             {"Legend", 38}, {"Percent", 39}, {"Percent Total", 40}, {"Value", 41}, {"XValue", 42}},
            true);

    m_popup = new QMenu(m_window);
    m_popup->setObjectName(QStringLiteral("ChartPopup"));
    addEntry(m_popup, QStringLiteral("Color"), 30, false);
    m_popup->addSeparator();
    // Starts checked because the bar is visible once built; the next entry does the same for the
    // setting bar.
    addEntry(m_popup, QStringLiteral("ToolBar"), 32, true)->setChecked(true);
    addEntry(m_popup, QStringLiteral("Setting Tool"), 33, true)->setChecked(true);
    auto *border = new QMenu(m_popup);
    subMenuEntry(m_popup, QStringLiteral("Form Border Style"), border);
    entries(border, {{"None", 57}, {"Sizeable", 58}}, true);
    m_popup->addSeparator();
    addEntry(m_popup, QStringLiteral("Close"), 59, false);
}

void TKorvexGraph::buildToolBar(QWidget *parent)
{
    m_toolBar = new QToolBar(parent);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A button given a menu opens it on a press and ignores the action; a button without one runs
    // the action through guarded. The action is captured by copy, as the parameter is gone by the
    // time of the click.
    auto button = [this](const char *name, const QString &caption, QMenu *menu, std::function<void()> action) {
        auto *b = new QToolButton(m_toolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setAutoRaise(true);
        if (menu) {
            b->setMenu(menu);
            b->setPopupMode(QToolButton::InstantPopup);
        } else {
            connect(b, &QToolButton::clicked, this, [this, action] { guarded(action); });
        }
        m_toolBar->addWidget(b);
        return b;
    };
    m_saveButton = button("btnSaveSetting", QStringLiteral("&Save Setting"), nullptr, [this] {
        SaveSettings();
        // Reached only when SaveSettings returns normally, so a save that throws leaves the button
        // enabled and the question on closing in place.
        setModified(false);
    });
    button("btnSaveBmp", QStringLiteral("Save As &Bmp"), nullptr, [this] { SaveAsBitmap(); });
    button("btnGraph", QStringLiteral("&Graph"), m_graphMenu, {});
    button("btnChartStyle", QStringLiteral("&Chart Style"), m_chartStyleMenu, {});
    button("btnView", QStringLiteral("&View"), m_viewMenu, {});
    m_legendButton = button("btnLegend", QStringLiteral("&Legend"), m_legendMenu, {});
    m_marksButton = button("btnMarksStyle", QStringLiteral("&Marks Style"), m_marksMenu, {});
    button("btnColSetting", QStringLiteral("Co&l Setting"), nullptr, [this] { AskColumns(); });
    button("btnGraphSetting", QStringLiteral("Graph Se&tting"), nullptr, [this] { ShowGraphSetting(); });
    button("btnPrint", QStringLiteral("&Print"), nullptr, [this] { PrintChart(); });
}

void TKorvexGraph::buildSettingBar(QWidget *parent)
{
    m_settingBar = new QWidget(parent);
    m_settingBar->setObjectName(QStringLiteral("SettingBar"));
    m_settingBar->setFixedHeight(125);
    const int groupHeight = 125 - 10;
    int left = 5;
    auto group = [&](const QString &title, int width) {
        auto *g = new QGroupBox(title, m_settingBar);
        g->setGeometry(left, 5, width, groupHeight);
        // Groups are placed by hand from left to right with gaps of 10. Widths 290, 100, 150, 80
        // and 90 start at 5, 305, 415, 575 and 665, and the final 765 becomes the bar's minimum
        // width.
        left += width + 10;
        return g;
    };

    QGroupBox *sliders = group(QString(), 290);
    struct SliderDef
    {
        const char *label, *name;
        int low, high;
    };
    // For the two Expand sliders 100 is the neutral value, at which applyAxisExpansion leaves the
    // layout to the chart.
    static const SliderDef defs[5] = {{"Expand X-Axis", "tbExpandX", 1, 4000},
                                      {"Expand Y-Axis", "tbExpandY", 1, 5000},
                                      {"Rotation", "tbRotation", 270, 360},
                                      {"3D", "tb3D", 1, 100},
                                      {"Rotate Label", "tbRotateLabel", 0, 90}};
    for (int i = 0; i < 5; ++i) {
        auto *label = new QLabel(QString::fromLatin1(defs[i].label), sliders);
        label->setGeometry(5, 13 + 19 * i - 3, 75, 19);
        auto *s = new QSlider(Qt::Horizontal, sliders);
        s->setObjectName(QString::fromLatin1(defs[i].name));
        s->setRange(defs[i].low, defs[i].high);
        s->setSingleStep(1);
        s->setPageStep(5);
        s->setGeometry(80, 13 + 19 * i, 200, 13);
        m_sliders[i] = s;
        // Connected after the range is set, so setting up the slider raises no change. From here
        // on a value set by code marks the settings as modified just as a drag does, which is why
        // OpenGraph clears the flag after loading. Nothing is drawn until series exist.
        connect(s, &QSlider::valueChanged, this, [this] {
            setModified(true);
            if (!m_series.isEmpty())
                renderSoon();
        });
    }

    QGroupBox *styles = group(QStringLiteral("Graph Style"), 100);
    styles->setObjectName(QStringLiteral("rgGraphStyle"));
    m_graphStyle = new QButtonGroup(styles);
    auto *styleLayout = new QVBoxLayout(styles);
    styleLayout->setContentsMargins(5, 2, 5, 2);
    styleLayout->setSpacing(0);
    const char *kinds[] = {"Bar", "Line", "Pie", "Area", "Horiz. Bar"};
    for (int k = 0; k < 5; ++k) {
        auto *r = new QRadioButton(QString::fromLatin1(kinds[k]), styles);
        r->setObjectName(QStringLiteral("rbStyle%1").arg(k + 1));
        m_graphStyle->addButton(r, k + 1);
        styleLayout->addWidget(r);
    }
    // Only a user's click raises idClicked, so applyCommand can set the button without coming back
    // here. Clicking the kind already shown ends in MenuCommand, which finds its entry checked.
    connect(m_graphStyle, &QButtonGroup::idClicked, this, [this](int id) { guarded([&] { MenuCommand(id); }); });

    QGroupBox *series = group(QString(), 150);
    auto *seriesLabel = new QLabel(QStringLiteral("Series"), series);
    seriesLabel->setGeometry(5, 10, 140, 16);
    // No signal is connected to this list; selectedSeries reads it when a command needs to know
    // which series is meant.
    m_seriesList = new QComboBox(series);
    m_seriesList->setObjectName(QStringLiteral("cbSeries"));
    m_seriesList->setGeometry(5, 30, 140, 22);

    QGroupBox *cross = group(QString(), 80);
    const int top = (groupHeight - 60) / 2;
    struct ArrowDef
    {
        const char *name, *hint;
        char16_t glyph;
        int x, y;
    };
    static const ArrowDef arrows[4] = {{"btnUp", "Up", u'\u25B2', 30, 0},
                                       {"btnDown", "Down", u'\u25BC', 30, 40},
                                       {"btnLeft", "Left", u'\u25C0', 10, 20},
                                       {"btnRight", "Right", u'\u25B6', 50, 20}};
    // Horizontal and vertical shifts in percent of the plot area, in the same order as the arrows
    // above.
    static const int shifts[4][2] = {{0, -10}, {0, 10}, {-10, 0}, {10, 0}};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(QString(QChar(arrows[i].glyph)), cross);
        b->setObjectName(QString::fromLatin1(arrows[i].name));
        b->setToolTip(QString::fromLatin1(arrows[i].hint));
        b->setGeometry(arrows[i].x, top + arrows[i].y, 20, 20);
        const int h = shifts[i][0], v = shifts[i][1];
        connect(b, &QPushButton::clicked, this, [this, h, v] { shiftAxes(h, v); });
        m_arrows[i] = b;
    }
    m_animate = new QPushButton(QString(QChar(0x21BB)), cross);
    m_animate->setObjectName(QStringLiteral("btnAnimate"));
    m_animate->setToolTip(QStringLiteral("Animate Pie Graph"));
    m_animate->setGeometry(30, top + 20, 20, 20);
    // The pie turns for as long as the button is held: a press starts the timer and the release
    // stops it.
    connect(m_animate, &QPushButton::pressed, this, [this] {
        if (!m_series.isEmpty() && m_kind == Pie)
            m_timer->start();
    });
    connect(m_animate, &QPushButton::released, this, [this] {
        m_timer->stop();
        // From the next drawing on, render uses a logarithmic axis for values on the left; pies
        // and horizontal bars do not read this flag.
        m_logLeftAxis = true;
        guarded([this] { render(); });
    });

    QGroupBox *zoom = group(QString(), 90);
    const char *zoomCaptions[3] = {"Zoom In", "Zoom Out", "Reset"};
    const char *zoomNames[3] = {"btnZoomIn", "btnZoomOut", "btnReset"};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QPushButton(QString::fromLatin1(zoomCaptions[i]), zoom);
        b->setObjectName(QString::fromLatin1(zoomNames[i]));
        b->setGeometry(5, 15 + i * 32, 80, 22);
        m_zoomButtons[i] = b;
    }
    // The steps multiply, so one step in and one step out leave 1.2 x 0.8 = 0.96 of the size.
    // Reset is the way back to exactly the start.
    connect(m_zoomButtons[0], &QPushButton::clicked, this, [this] { m_chart->zoom(1.2); });
    connect(m_zoomButtons[1], &QPushButton::clicked, this, [this] { m_chart->zoom(0.8); });
    connect(m_zoomButtons[2], &QPushButton::clicked, this, [this] { m_chart->zoomReset(); });
    m_settingBar->setMinimumWidth(left);
}

// ---- Showing

void TKorvexGraph::ShowGraph()
{
    if (!OpenGraph())
        return;
    // Waits in a local event loop until the window is destroyed. It listens for destruction and
    // not for the close request, because windowClosing can refuse a request and the call must then
    // go on waiting.
    QPointer<QWidget> window = m_window;
    QEventLoop loop;
    connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (window)
        loop.exec();
}

// The order of the steps matters: the column choice decides the groups, the settings supply the
// kind and colours BuildSeries uses, and MenuCommand ignores commands until series exist, so the
// settings are applied last. If the column question is cancelled or a step throws, ready stays
// false, the window is deleted and the caller gets false.
bool TKorvexGraph::OpenGraph()
{
    bool ready = false;
    guarded([&] {
        if (!LoadColumnChoice()) {
            AskColumns();
            if (m_cancelled)
                return;
        }
        LoadSettings();
        FillGroupList();
        BuildSeries(m_settings.GraphStyle);
        ApplySettings();
        ready = true;
    });
    if (!ready || !m_window) {
        delete m_window.data();
        return false;
    }
    // Loading moves controls in the same way a user does, so the flag is cleared only after it is
    // finished.
    setModified(false);
    m_shown = true;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return true;
}

// Without a grid the answer is -1.
int TKorvexGraph::FindColumn(const QString &name) const
{
    return m_grid ? FindChartColumn(*m_grid, name) : -1;
}

void TKorvexGraph::FillGroupList()
{
    // An empty list means the data is not grouped, and BuildSeries then makes a single series.
    m_groups = m_grid ? ChartGroupList(*m_grid, FindColumn(m_columns.GroupBy)) : QStringList();
    const QSignalBlocker block(m_seriesList);
    m_seriesList->clear();
    m_seriesList->addItems(m_groups);
    if (!m_groups.isEmpty())
        m_seriesList->setCurrentIndex(0);
}

// Makes one series per group, or one with an empty title when there are no groups. The old series
// are thrown away with their colours, mark styles and pie angles, so a caller that wants the
// settings kept has to apply them again, as applyCommand does.
void TKorvexGraph::BuildSeries(int kind)
{
    m_series.clear();
    m_kind = kind;
    const int n = std::max<int>(1, int(m_groups.size()));
    const int x = FindColumn(m_columns.XAxis), y = FindColumn(m_columns.YAxis), g = FindColumn(m_columns.GroupBy);
    for (int i = 0; i < n; ++i) {
        Series s;
        s.Title = m_groups.value(i);
        if (m_grid)
            s.Points = ChartSeriesPoints(*m_grid, x, y, g, s.Title);
        // One entry for each point at the same index; AnimationTick picks an index from Points and
        // uses it here.
        s.Explosion = QList<int>(s.Points.size(), 0);
        applySeriesColour(s);
        m_series << s;
    }
    // The pie button is offered only for ungrouped data or a single group.
    m_graphStyle->button(Pie)->setEnabled(m_groups.size() < 2);
    UpdateEnabling(kind);
    renderSoon();
}

// With two or more groups no colour is set here, because one shared colour would make the groups
// indistinguishable. With fewer, bar, line and area each have a colour in the settings, while pies
// and horizontal bars have none.
void TKorvexGraph::applySeriesColour(Series &series)
{
    if (m_groups.size() > 1)
        return;
    switch (m_kind) {
    case Bar: series.Colour = VclTextToColor(m_settings.BarColor); break;
    case Line: series.Colour = VclTextToColor(m_settings.LineColor); break;
    case Area: series.Colour = VclTextToColor(m_settings.AreaColor); break;
    default: break;
    }
}

// Falls back to the first series when nothing usable is selected. That index exists only while
// m_series is not empty, which MenuCommand checks before applyCommand runs.
int TKorvexGraph::selectedSeries() const
{
    const int i = m_seriesList->currentIndex();
    return i >= 0 && i < m_series.size() ? i : 0;
}

// ---- Menu entries

std::pair<int, int> TKorvexGraph::choiceGroup(int tag)
{
    // Ranges of tags of which one at a time is checked. Tag 14 gives 13 to 16; a tag outside the
    // ranges, such as 21, gives 0 and 0, which MenuCommand reads as no group.
    static const std::pair<int, int> groups[] = {{1, 5},   {6, 12},  {13, 16}, {24, 27}, {28, 29},
                                                 {34, 42}, {43, 44}, {45, 50}, {57, 58}};
    for (const auto &g : groups)
        if (tag >= g.first && tag <= g.second)
            return g;
    return {0, 0};
}

// Entries that switch on and off by themselves. Tags 30 and 59 are in neither list: they are plain
// commands without a check mark.
bool TKorvexGraph::isCheckEntry(int tag)
{
    return (tag >= 17 && tag <= 23) || tag == 32 || tag == 33 || (tag >= 51 && tag <= 56);
}

bool TKorvexGraph::checked(int tag) const
{
    QAction *a = Action(tag);
    return a && a->isChecked();
}

void TKorvexGraph::setChecked(int tag, bool on)
{
    if (QAction *a = Action(tag))
        a->setChecked(on);
}

// Gives the place within the group counted from 1, or 0 when nothing is checked. With "Stacked",
// tag 15, checked in 13 to 16, the result is 3.
int TKorvexGraph::checkedInGroup(int first, int last) const
{
    for (int t = first; t <= last; ++t)
        if (checked(t))
            return t - first + 1;
    return 0;
}

// The single path for a command: it first settles the check marks, then lets applyCommand act on
// them, then refreshes which controls are enabled. The marks have to come first because render
// reads them. Nothing happens while there are no series.
void TKorvexGraph::MenuCommand(int tag)
{
    if (m_series.isEmpty() || !Action(tag))
        return;
    const auto [first, last] = choiceGroup(tag);
    if (first) {
        // Choosing the current entry again does nothing; runChoice clears the mark beforehand when
        // a command has to run regardless.
        if (checked(tag))
            return;
        // The arrangement of bars exists only on vertical bars.
        if (tag >= 13 && tag <= 16 && m_kind != Bar)
            return;
        for (int t = first; t <= last; ++t)
            setChecked(t, t == tag);
    } else if (isCheckEntry(tag)) {
        if (tag == 51 && m_kind != Area)
            return;
        // The flip is done here because entryTriggered has taken back the one made by the menu.
        setChecked(tag, !checked(tag));
    }
    applyCommand(tag, checked(tag));
    UpdateEnabling(-1);
    setModified(true);
}

// Forces a choice through, even if its entry is already the checked one.
void TKorvexGraph::runChoice(int tag)
{
    setChecked(tag, false);
    MenuCommand(tag);
}

void TKorvexGraph::runCheck(int tag, bool on)
{
    // Sets the opposite state first, so that the flip in MenuCommand lands on the wanted one.
    setChecked(tag, !on);
    MenuCommand(tag);
    // An entry whose command does not apply keeps the state it was given.
    setChecked(tag, on);
}

// Carries out a command whose check mark is already settled. For entries without a mark the second
// argument is false and is not used. Needs at least one series, as the first line takes a
// reference into the list.
void TKorvexGraph::applyCommand(int tag, bool on)
{
    Series &selected = m_series[selectedSeries()];
    if (tag >= 1 && tag <= 5) {
        // Keeps the radio buttons in step when the kind was chosen from the menu.
        if (QAbstractButton *b = m_graphStyle->button(tag))
            b->setChecked(true);
        // This clears m_series, so the reference taken above is no longer valid and must not be
        // used after this call.
        BuildSeries(tag);
        ReapplySettings();
    } else if (tag >= 6 && tag <= 12) {
        // Tags 6 to 12 become styles 1 to 7; render gives style 7, "Gradient", a brush of its own.
        selected.BarStyle = tag - 5;
        renderSoon();
    } else if (tag == 17 || tag == 18) {
        if (m_kind == Pie)
            for (Series &s : m_series)
                (tag == 17 ? s.Circled : s.Patterns) = on;
    } else if (tag >= 34 && tag <= 42) {
        // Tags 34 to 42 become the styles 1 to 9 that MarkText distinguishes.
        selected.MarksStyle = tag - 33;
        renderSoon();
    } else if (tag == 22) {
        m_sliders[Rotation]->setEnabled(on);
        m_sliders[Depth]->setEnabled(on);
    } else if (tag == 30) {
        chooseColour();
    } else if (tag == 32) {
        m_toolBar->setVisible(on);
    } else if (tag == 33) {
        m_settingBar->setVisible(on);
    } else if (tag == 51) {
        m_series[0].Stairs = on;
        renderSoon();
    } else if (tag == 52) {
        // The timer need not be stopped when the kind changes: AnimationTick stops it on finding
        // anything but a pie.
        if (on)
            m_timer->start();
        else
            m_timer->stop();
    } else if (tag == 57 || tag == 58) {
        setFrameless(tag == 57);
    } else if (tag == 59) {
        // With WA_DeleteOnClose Qt deletes the window later, from the event loop, so the controls
        // MenuCommand touches after this call still exist.
        m_window->close();
    } else if (tag != 53 && tag != 54 && !(tag >= 45 && tag <= 50)) {
        // Grid lines, legend, marks, inversion, bar arrangement, legend place and style.
        renderSoon();
    }
}

// A negative kind refreshes only what depends on check marks, which is enough after most commands.
// BuildSeries passes the real kind, and then the controls that suit only some charts are switched
// too.
void TKorvexGraph::UpdateEnabling(int kind)
{
    m_legendButton->setEnabled(checked(21));
    m_marksButton->setEnabled(checked(23));
    m_textStyleMenu->menuAction()->setEnabled(checked(29));
    if (kind < 0)
        return;
    m_barMenu->menuAction()->setEnabled(kind == Bar || kind == HorizBar);
    m_pieMenu->menuAction()->setEnabled(kind == Pie);
    m_areaMenu->menuAction()->setEnabled(kind == Area);
    for (int s : {int(ExpandX), int(ExpandY), int(RotateLabel)})
        m_sliders[s]->setEnabled(kind != Pie);
    for (QPushButton *b : m_arrows)
        b->setEnabled(kind != Pie);
    for (QPushButton *b : m_zoomButtons)
        b->setEnabled(kind != Pie);
    m_animate->setEnabled(kind == Pie);
}

void TKorvexGraph::setModified(bool on)
{
    m_modified = on;
    // The button does not exist until the tool bar is built, hence the test.
    if (m_saveButton)
        m_saveButton->setEnabled(on);
}

void TKorvexGraph::chooseColour()
{
    const QColor colour = QColorDialog::getColor(m_series[selectedSeries()].Colour, m_window);
    // An invalid colour means the dialog was cancelled.
    if (!colour.isValid())
        return;
    m_series[selectedSeries()].Colour = colour;
    // For ungrouped data the colour also goes into the settings, from which applySeriesColour
    // takes it when the series are built again.
    if (m_groups.isEmpty()) {
        if (m_kind == Bar)
            m_settings.BarColor = VclColorToText(colour);
        else if (m_kind == Line)
            m_settings.LineColor = VclColorToText(colour);
        else if (m_kind == Area)
            m_settings.AreaColor = VclColorToText(colour);
    }
    renderSoon();
}

// ---- Drawing

void TKorvexGraph::renderSoon()
{
    // While m_batch is set, requests are only noted in m_dirty, so many changes can share one
    // drawing. Whoever sets it has to draw afterwards.
    if (m_batch)
        m_dirty = true;
    else
        render();
}

// Throws away the chart's series and axes and builds them again, so nothing set directly on those
// objects lasts beyond the next call. Anything that is to survive has to be kept in m_series, the
// settings, the fonts or the check marks.
void TKorvexGraph::render()
{
    m_dirty = false;
    m_chart->removeAllSeries();
    for (QAbstractAxis *axis : m_chart->axes()) {
        // removeAxis hands the axis back to the caller, so it has to be deleted here.
        // removeAllSeries deletes its series itself.
        m_chart->removeAxis(axis);
        delete axis;
    }
    if (m_series.isEmpty())
        return;
    const bool marks = checked(23);

    if (m_kind == Pie) {
        const int n = int(m_series.size());
        for (int i = 0; i < n; ++i) {
            const Series &s = m_series[i];
            auto *pie = new QPieSeries;
            pie->setName(s.Title);
            // Pies share the width evenly. Two stand at 0.25 and 0.75 with size 0.45; a single one
            // stands at 0.5 and is capped at 0.7. m_pieZoom then scales the size in percent.
            pie->setHorizontalPosition((i + 0.5) / n);
            pie->setPieSize(std::min(0.7, 0.9 / n) * m_pieZoom / 100.0);
            pie->setPieStartAngle(s.PieAngle);
            // The end moves along with the start, so the pie stays a full circle when turned.
            pie->setPieEndAngle(s.PieAngle + 360);
            double total = 0;
            for (const ChartPoint &p : s.Points)
                total += p.Value;
            for (int k = 0; k < s.Points.size(); ++k) {
                QPieSlice *slice = pie->append(MarkText(s.MarksStyle, s.Points[k], k, total), s.Points[k].Value);
                slice->setLabelVisible(marks);
                const int e = s.Explosion.value(k);
                slice->setExploded(e > 0);
                // Explosion is kept in percent, so 20 moves the slice out by a fifth of the
                // radius.
                slice->setExplodeDistanceFactor(e / 100.0);
                if (s.Colour.isValid())
                    slice->setColor(s.Colour);
            }
            m_chart->addSeries(pie);
        }
    } else {
        // The first series supplies the labels and longer ones only add to the end. With 3 points
        // in the first and 5 in the second, labels 4 and 5 come from the second.
        QStringList labels;
        for (const Series &s : m_series)
            for (int k = int(labels.size()); k < s.Points.size(); ++k)
                labels << s.Points[k].Label;
        auto *categories = new QBarCategoryAxis;
        categories->append(DistinctLabels(labels));
        QAbstractAxis *values = nullptr;
        // Horizontal bars swap the axes: values run along the bottom and categories up the left.
        // The code below speaks only of bottom and left, so it holds for both cases.
        const bool valuesLeft = m_kind != HorizBar;
        if (valuesLeft && m_logLeftAxis)
            values = new QLogValueAxis;
        else
            values = new QValueAxis;
        QAbstractAxis *bottom = valuesLeft ? static_cast<QAbstractAxis *>(categories) : values;
        QAbstractAxis *left = valuesLeft ? values : static_cast<QAbstractAxis *>(categories);
        m_chart->addAxis(bottom, Qt::AlignBottom);
        m_chart->addAxis(left, Qt::AlignLeft);

        auto barSet = [&](const Series &s) {
            auto *set = new QBarSet(s.Title);
            for (const ChartPoint &p : s.Points)
                *set << p.Value;
            if (s.Colour.isValid())
                set->setColor(s.Colour);
            // Shades each bar from a lighter tone to the base colour. In object mode the
            // coordinates 0 to 1 span the bar itself, whatever its size.
            if (s.BarStyle == 7) {
                const QColor base = s.Colour.isValid() ? s.Colour : set->color();
                QLinearGradient gradient(0, 0, 0, 1);
                gradient.setCoordinateMode(QGradient::ObjectMode);
                gradient.setColorAt(0, base.lighter(170));
                gradient.setColorAt(1, base);
                set->setBrush(QBrush(gradient));
            }
            return set;
        };
        auto addBars = [&](QAbstractBarSeries *bars) {
            bars->setLabelsVisible(marks);
            bars->setLabelsFormat(QStringLiteral("@value"));
            // The series has to be in the chart before an axis can be attached to it; the axes
            // were added above for the same reason.
            m_chart->addSeries(bars);
            bars->attachAxis(bottom);
            bars->attachAxis(left);
        };
        if (m_kind == Bar || m_kind == HorizBar) {
            // Tags 13 to 16 become 1 to 4, and with none checked the bars stand behind each other.
            // Horizontal bars take 2, side by side, whatever the menu says.
            const int position = m_kind == Bar ? std::max(1, checkedInGroup(13, 16)) : 2;
            if (position == 1) {
                // Behind each other: one bar series per series, drawn over the same places.
                for (const Series &s : m_series) {
                    auto *bars = new QBarSeries;
                    bars->append(barSet(s));
                    addBars(bars);
                }
            } else {
                QAbstractBarSeries *bars = nullptr;
                if (m_kind == HorizBar)
                    bars = new QHorizontalBarSeries;
                else if (position == 3)
                    bars = new QStackedBarSeries;
                else if (position == 4)
                    bars = new QPercentBarSeries;
                else
                    bars = new QBarSeries;
                for (const Series &s : m_series)
                    bars->append(barSet(s));
                addBars(bars);
            }
        } else {
            for (const Series &s : m_series) {
                auto *line = new QLineSeries;
                line->setName(s.Title);
                for (int k = 0; k < s.Points.size(); ++k) {
                    const double v = s.Points[k].Value;
                    if (m_kind == Area && s.Stairs) {
                        // Category k covers k - 0.5 to k + 0.5 on the axis, so two points of equal
                        // height make one step. Point 2 with value 7 gives (1.5, 7) and (2.5, 7).
                        line->append(k - 0.5, v);
                        line->append(k + 0.5, v);
                    } else {
                        line->append(k, v);
                    }
                }
                line->setPointLabelsVisible(marks);
                line->setPointLabelsFormat(QStringLiteral("@yPoint"));
                QAbstractSeries *added = line;
                if (m_kind == Area) {
                    auto *area = new QAreaSeries(line);
                    // An area series does not own its boundary line.
                    line->setParent(area);
                    area->setName(s.Title);
                    area->setPointLabelsVisible(marks);
                    area->setPointLabelsFormat(QStringLiteral("@yPoint"));
                    if (s.Colour.isValid())
                        area->setColor(s.Colour);
                    // For an area chart the area series goes into the chart and gets the axes; the
                    // line only serves as its upper edge.
                    added = area;
                } else if (s.Colour.isValid()) {
                    line->setColor(s.Colour);
                }
                m_chart->addSeries(added);
                added->attachAxis(bottom);
                added->attachAxis(left);
            }
        }
        // Grids: the bottom axis's lines are the "Horizontal Lines", the left axis's the "Vertical Lines".
        bottom->setGridLineVisible(checked(19));
        bottom->setGridLinePen(m_gridPens[0]);
        left->setGridLineVisible(checked(20));
        left->setGridLinePen(m_gridPens[1]);
        // The inversions belong to the left and bottom positions, not to values and categories. On
        // horizontal bars "Invert Y-Axis" therefore reverses the categories.
        left->setReverse(checked(55));
        bottom->setReverse(checked(56));
        bottom->setLabelsAngle(m_sliders[RotateLabel]->value());
    }
    QLegend *legend = m_chart->legend();
    legend->setVisible(checked(21));
    static const Qt::Alignment places[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom};
    // Tags 24 to 27 become 1 to 4 and index the table from 0; with nothing checked the legend goes
    // to the left.
    legend->setAlignment(places[std::max(1, checkedInGroup(24, 27)) - 1]);
    // The axes are new objects after each drawing, so their titles and fonts have to be given
    // again here.
    ApplyTitles();
    applyFonts();
    applyAxisExpansion();
}

void TKorvexGraph::applyFonts()
{
    m_chart->setTitleFont(m_fonts[ChartTitleFont]);
    m_chart->setTitleBrush(m_fontColours[ChartTitleFont]);
    m_chart->legend()->setFont(m_fonts[ChartLegendFont]);
    m_chart->legend()->setLabelColor(m_fontColours[ChartLegendFont]);
    for (QAbstractAxis *axis : m_chart->axes()) {
        // Fonts follow the side an axis stands on, not what it shows. A pie has no axes, so only
        // the title and legend are touched.
        const bool bottom = axis->alignment() == Qt::AlignBottom || axis->alignment() == Qt::AlignTop;
        const int title = bottom ? XAxisTitleFont : YAxisTitleFont, labels = bottom ? XAxisLabelFont : YAxisLabelFont;
        axis->setTitleFont(m_fonts[title]);
        axis->setTitleBrush(m_fontColours[title]);
        axis->setLabelsFont(m_fonts[labels]);
        axis->setLabelsBrush(m_fontColours[labels]);
    }
}

void TKorvexGraph::ApplyTitles()
{
    m_chart->setTitle(m_settings.Title);
    // The X caption goes to the bottom axis for horizontal bars too, where that axis carries the
    // values.
    for (QAbstractAxis *axis : m_chart->axes())
        axis->setTitleText(axis->alignment() == Qt::AlignBottom ? m_settings.XCaption : m_settings.YCaption);
}

// The sliders "Expand X-Axis" (the bottom axis's end, percent of the plot's width) and "Expand Y-Axis" (100 minus
// the left axis's start, percent of its height) stretch the plot area beyond what the chart lays out itself.
void TKorvexGraph::applyAxisExpansion()
{
    // With a base plot area 400 wide and 200 high, x = 150 moves the right edge to 600 from the
    // left, and y = 150 raises the top by 100. Values below 100 shrink the area in the same way.
    const int x = m_sliders[ExpandX]->value(), y = m_sliders[ExpandY]->value();
    if ((x == 100 && y == 100) || m_kind == Pie) {
        // An empty rectangle hands the layout back to the chart. This is skipped when the chart
        // already has its own area.
        if (m_chart->plotArea() != m_autoPlotArea || !m_autoPlotArea.isValid())
            m_chart->setPlotArea(QRectF());
        return;
    }
    // Measures from the remembered area, not the current one; otherwise each slider step would
    // stretch the result of the step before.
    const QRectF base = m_autoPlotArea.isValid() ? m_autoPlotArea : m_chart->plotArea();
    if (!base.isValid())
        return;
    const double top = base.top() + base.height() * (100 - y) / 100.0;
    m_chart->setPlotArea(QRectF(QPointF(base.left(), top), QPointF(base.left() + base.width() * x / 100.0, base.bottom())));
}

void TKorvexGraph::shiftAxes(int horizontalPercent, int verticalPercent)
{
    const QRectF area = m_chart->plotArea();
    // scroll takes pixels: 10 percent of a plot 400 wide is 40.
    m_chart->scroll(area.width() * horizontalPercent / 100.0, area.height() * verticalPercent / 100.0);
}

// Changes the live pie directly instead of drawing it anew on each tick, and keeps angle and
// explosion in the series so that the next render continues from there. Only the first series is
// animated.
void TKorvexGraph::AnimationTick()
{
    if (m_series.isEmpty() || m_kind != Pie) {
        m_timer->stop();
        return;
    }
    Series &s = m_series[0];
    // Adding 355 and taking the rest turns back by 5 degrees without going below zero: 0 becomes
    // 355, and 355 becomes 350.
    s.PieAngle = (s.PieAngle + 355) % 360;
    auto pies = m_chart->series();
    auto *pie = pies.isEmpty() ? nullptr : qobject_cast<QPieSeries *>(pies.first());
    if (!pie)
        return;
    pie->setPieStartAngle(s.PieAngle);
    pie->setPieEndAngle(s.PieAngle + 360);
    if (checked(54)) {
        m_pieZoom -= m_pieZoomStep;
        // The step changes sign once the size has left the range 60 to 110, so the pie swells and
        // shrinks in turn.
        if (m_pieZoom < 60 || m_pieZoom > 110)
            m_pieZoomStep = -m_pieZoomStep;
        pie->setPieSize(std::min(0.7, 0.9 / m_series.size()) * m_pieZoom / 100.0);
    }
    if (checked(53) && !s.Points.isEmpty()) {
        const int k = int(QRandomGenerator::global()->bounded(qint64(s.Points.size())));
        int &e = s.Explosion[k];
        // A slice moves out by 1 each time it is picked until it reaches 21, then swings between
        // 20 and 21.
        e += e <= 20 ? 1 : -1;
        if (QPieSlice *slice = pie->slices().value(k)) {
            slice->setExploded(e > 0);
            slice->setExplodeDistanceFactor(e / 100.0);
        }
    }
}

// The previous pen matters only for its style; width and colour come from the arguments.
QPen TKorvexGraph::GridPenOf(int width, const QString &colour, int style, const QPen &previous)
{
    QPen pen(VclTextToColor(colour));
    pen.setWidth(width);
    // A style number outside the list leaves the style as it was.
    pen.setStyle(style >= 0 && style <= 6 ? PenStyleOf(style) : previous.style());
    return pen;
}

// ---- Window behaviour

void TKorvexGraph::setFrameless(bool frameless)
{
    const bool visible = m_window->isVisible();
    const QPoint at = m_window->pos();
    // Changing the flags can resize the window, which must not count as the user's doing. The
    // window's showEvent turns the watch on again.
    m_watchResize = false;
    m_window->setWindowFlags(frameless ? Qt::Window | Qt::FramelessWindowHint : Qt::Window);
    m_closeButton->setVisible(frameless);
    placeCloseButton();
    // Qt hides a window when its flags are set, so a visible one has to be put back in place and
    // shown again. One not yet shown waits for its first show.
    if (visible) {
        m_window->move(at);
        m_window->show();
    }
}

void TKorvexGraph::placeCloseButton()
{
    // The button is 20 wide, so 22 from the edge leaves a margin of 2. It is raised to stay above
    // the chart.
    m_closeButton->move(m_window->width() - 22, 2);
    m_closeButton->raise();
}

void TKorvexGraph::windowResized()
{
    placeCloseButton();
    // The close button follows any resize, but only one by the user marks the settings as changed
    // and takes a new base area.
    if (!m_watchResize)
        return;
    setModified(true);
    // The plot area the chart lays out itself is taken again at the new size.
    m_autoPlotArea = QRectF();
    m_chart->setPlotArea(QRectF());
    // The chart lays itself out at the new size before the timer fires; only then is its area
    // worth keeping and the slider stretch put on top.
    QTimer::singleShot(0, this, [this] {
        if (m_chart->plotArea().isValid())
            m_autoPlotArea = m_chart->plotArea();
        applyAxisExpansion();
    });
}

// Tells the window whether it may close. "Yes" depends on the result of the guarded save;
// "Cancel", or leaving the question in some other way, keeps the window open.
bool TKorvexGraph::windowClosing()
{
    if (!m_modified)
        return true;
    switch (MessageDlg(QStringLiteral("Do You Like To Save The Current Settings?"), TMsgDlgType::mtConfirmation,
                       mbYes | mbNo | mbCancel)) {
    case mrYes: return RunGuarded([this] { SaveSettings(); });
    case mrNo: return true;
    default: return false;
    }
}

// Returns true for a key it has used, which eventFilter then keeps from the focused control. With
// Shift held only the arrows count, and they zoom; other Shift combinations are passed on.
bool TKorvexGraph::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ShiftModifier) {
        if (key == Qt::Key_Left || key == Qt::Key_Up)
            m_chart->zoom(1.1);
        else if (key == Qt::Key_Right || key == Qt::Key_Down)
            m_chart->zoom(0.9);
        else
            return false;
        return true;
    }
    if (key == Qt::Key_Space) {
        m_chart->zoomReset();
        return true;
    }
    const QRectF area = m_chart->plotArea();
    double dx = 0, dy = 0;
    switch (key) {
    // Page keys scroll by a tenth of the plot area and arrows by a hundredth: 40 and 4 pixels at a
    // height of 400.
    case Qt::Key_PageUp: dy = area.height() / 10; break;
    case Qt::Key_PageDown: dy = -area.height() / 10; break;
    case Qt::Key_Up: dy = area.height() / 100; break;
    case Qt::Key_Down: dy = -area.height() / 100; break;
    case Qt::Key_Left: dx = -area.width() / 100; break;
    case Qt::Key_Right: dx = area.width() / 100; break;
    default: break;
    }
    if (dx != 0 || dy != 0)
        m_chart->scroll(dx, dy);
    m_view->setFocus();
    return dx != 0 || dy != 0;
}

// Called from the window's destructor, before its children are deleted, so the view and timer can
// still be used. Afterwards m_goingAway keeps eventFilter away from them.
void TKorvexGraph::windowGoing()
{
    qApp->removeEventFilter(this);
    m_view->viewport()->removeEventFilter(this);
    m_timer->stop();
    m_goingAway = true;
}

// Serves two filters: the one on the application catches keys, the one on the chart's viewport
// serves dragging. Viewport events pass through both, which does no harm because handling the same
// mouse event twice gives the same result.
bool TKorvexGraph::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window || m_goingAway)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        // Dialogs and open menus are windows of their own, so their keys are left alone.
        if (w && w->window() == m_window.data()) {
            auto *key = static_cast<QKeyEvent *>(event);
            bool handled = false;
            guarded([&] { handled = handleKey(key->key(), key->modifiers()); });
            return handled;
        }
        return false;
    }
    // Without a frame there is no title bar to drag, so the chart's surface takes its place.
    if (watched != m_view->viewport() || !(m_window->windowFlags() & Qt::FramelessWindowHint))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            // Screen coordinates are needed because the window moves under the pointer. Pressed at
            // (500, 300) with the window at (100, 100), a pointer now at (520, 310) puts the
            // window at (120, 110).
            m_dragStart = mouse->globalPosition().toPoint();
            m_dragWindowStart = m_window->pos();
        }
        break;
    }
    case QEvent::MouseMove:
        // The window follows the pointer's travel on the screen since the drag began.
        if (m_dragging)
            m_window->move(m_dragWindowStart + static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_dragStart);
        break;
    case QEvent::MouseButtonRelease: m_dragging = false; break;
    default: break;
    }
    // Mouse events go on to the chart even during a drag.
    return false;
}

QString TKorvexGraph::BitmapFileName(const QString &chosen)
{
    // Only the file's own name is looked at: a folder with a "." in its name stays as it is.
    const int slash = int(std::max(chosen.lastIndexOf(u'/'), chosen.lastIndexOf(u'\\')));
    // Without a slash the index is -1, so the folder is empty and the name is the whole text.
    const QString folder = chosen.left(slash + 1);
    const QString name = chosen.mid(slash + 1);
    // The first dot counts: "a.b.png" becomes "a.bmp", and "pic" becomes "pic.bmp". Only three
    // characters after it are compared, in any case, so "pic.BMP" stays as it is.
    const int dot = int(name.indexOf(u'.'));
    if (dot < 0)
        return chosen + QStringLiteral(".bmp");
    if (name.mid(dot + 1, 3).toUpper() == QLatin1String("BMP"))
        return chosen;
    return folder + name.left(dot) + QStringLiteral(".bmp");
}

void TKorvexGraph::SaveAsBitmap()
{
    const QString chosen = Dialogs::instance().SaveFileName(QStringLiteral("Save As Bmp"), QString(),
                                                            QStringLiteral("Bitmap|*.bmp"));
    if (chosen.trimmed().isEmpty())
        return;
    const QString file = BitmapFileName(chosen);
    const QPixmap picture = m_view->grab();
    // The picture is painted onto an opaque white image, so any transparent part comes out white
    // in the file.
    QImage image(picture.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, picture);
    // The painter has to let go of the image before it is saved.
    painter.end();
    if (!image.save(file, "BMP"))
        throw Exception(QStringLiteral("Unable to save ") + file);
}

void TKorvexGraph::PrintChart()
{
    // The job is set up before the printer is used, so that the painter starts on the printer as
    // prepared.
    BeginProgramPrinterJob();
    QPrinter &printer = ProgramPrinter();
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("Unable to print the chart"));
    const QRect page = painter.viewport();
    QSize size = m_view->size();
    // Fits the view into the page without distorting it: a view of 1000 by 500 on a page of 800 by
    // 1100 prints as 800 by 400 from the top left corner.
    size.scale(page.size(), Qt::KeepAspectRatio);
    m_view->render(&painter, QRectF(QPointF(page.topLeft()), QSizeF(size)));
    painter.end();
}

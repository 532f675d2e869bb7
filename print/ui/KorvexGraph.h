#pragma once
// TKorvexGraph: the chart of a result grid's value rows, one series per run of values of a group column, drawn as
// bars, lines, pies, areas or horizontal bars in the window "Korvex-Graph": a tool bar, the chart, a setting bar
// (sliders, chart kind, series list, arrow cross, zoom buttons), tagged menus with one handler (MenuCommand) and a
// popup. The column choice and every setting are kept per IView (print/ChartSettings). What a flat chart cannot draw
// (bar shapes, 3D, rotation, circled and patterned pies, custom legend places) is kept and saved as chosen.
#include "print/ChartSeries.h"
#include "print/ChartSettings.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPen>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QButtonGroup;
class QChart;
class QChartView;
class QComboBox;
class QDialog;
class QMenu;
class QPushButton;
class QSlider;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class ResultGrid;

class TKorvexGraph : public QObject
{
    Q_OBJECT
public:
    enum Kind { Bar = 1, Line = 2, Pie = 3, Area = 4, HorizBar = 5 };

    // One series as the window keeps it: its points from the grid and what was chosen for it.
    struct Series
    {
        QString Title;
        QList<ChartPoint> Points;
        int BarStyle = 1;     // 1 rectangle ... 7 gradient
        int MarksStyle = 1;   // 1 label ... 9 X value
        QColor Colour;        // invalid: the chart's own colours
        bool Circled = false, Patterns = false, Stairs = false;
        int PieAngle = 0;
        QList<int> Explosion;
    };

    // Builds the window and its controls; reads nothing yet. The owner (the result window) owns the windows.
    TKorvexGraph(QWidget *owner, const QString &title, const QImage &background, qint64 queryMasterId,
                 const ResultGrid *grid, const QString &databaseName);
    ~TKorvexGraph() override;

    // Loads the column choice (asking for it when it is missing) and the settings, builds the series and shows the
    // window modally until it closes. An error is shown and no chart comes.
    void ShowGraph();
    // The same up to the shown window, without waiting; false when no chart comes.
    bool OpenGraph();

    int FindColumn(const QString &name) const;
    void FillGroupList();
    void BuildSeries(int kind);
    // The one handler of every tagged menu entry.
    void MenuCommand(int tag);
    void UpdateEnabling(int kind);
    bool LoadColumnChoice();
    void LoadSettings();
    void ApplySettings();
    void ReapplySettings();
    void SaveSettings();
    void ApplyTitles();
    // The column dialog ("Column Setting") and the graph setting dialog ("Graph Setting"), modal.
    void AskColumns();
    void ShowGraphSetting();
    void AnimationTick();
    // "Save As &Bmp" with the name the save dialog answers; "&Print" on the program's printer.
    void SaveAsBitmap();
    void PrintChart();
    // The name a bitmap is saved under: ".bmp" unless the name has it after its first ".".
    static QString BitmapFileName(const QString &chosen);

    QWidget *Window() const { return m_window; }
    QChart *Chart() const { return m_chart; }
    QChartView *View() const { return m_view; }
    QAction *Action(int tag) const { return m_actions.value(tag); }
    QTimer *Timer() const { return m_timer; }
    QComboBox *SeriesList() const { return m_seriesList; }
    const QList<Series> &ChartSeries() const { return m_series; }
    int CurrentKind() const { return m_kind; }
    const ChartSettings &Settings() const { return m_settings; }
    const ChartColumns &Columns() const { return m_columns; }
    bool Modified() const { return m_modified; }
    bool Cancelled() const { return m_cancelled; }
    // The fonts of the chart (title, axis titles and labels, legend) and their colours.
    QFont ChartFont(int group) const { return m_fonts[group]; }
    QColor ChartFontColour(int group) const { return m_fontColours[group]; }

private:
    class GraphWindow;
    friend class GraphWindow;

    void buildWindow();
    void buildToolBar(QWidget *parent);
    void buildSettingBar(QWidget *parent);
    void buildMenus();
    QAction *addEntry(QMenu *menu, const QString &caption, int tag, bool checkable);
    QAction *subMenuEntry(QMenu *menu, const QString &caption, QMenu *sub);
    void entryTriggered(int tag);
    // The first and last tag of the choice group of a tag; {0, 0} for a check or command entry.
    static std::pair<int, int> choiceGroup(int tag);
    static bool isCheckEntry(int tag);
    bool checked(int tag) const;
    void setChecked(int tag, bool on);
    int checkedInGroup(int first, int last) const;   // position from 1; 0 when none is checked
    // Stored choices and check states applied as a user's command would apply them.
    void runChoice(int tag);
    void runCheck(int tag, bool on);
    void applyCommand(int tag, bool on);
    void applyBarStyles();
    int selectedSeries() const;
    void applySeriesColour(Series &series);
    void setModified(bool on);
    // Draws the kept series with every choice of the window.
    void render();
    void renderSoon();
    void applyFonts();
    void applyAxisExpansion();
    void shiftAxes(int horizontalPercent, int verticalPercent);
    void setFrameless(bool frameless);
    void placeCloseButton();
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void windowResized();
    bool windowClosing();
    void windowGoing();
    void chooseColour();
    void guarded(const std::function<void()> &work);
    void applyGridPens();
    static QPen GridPenOf(int width, const QString &colour, int style, const QPen &previous);
    void applyFontSetting(int group, const ChartFontSetting &font);
    ChartFontSetting fontSetting(int group) const;
    QSize screenSize() const;

    // The dialogs of column choice and graph settings.
    void fillColumnLists(QComboBox *x, QComboBox *y, QComboBox *group) const;
    bool confirmColumns(QComboBox *x, QComboBox *y, QComboBox *group);

    QWidget *m_owner = nullptr;
    QString m_title;
    QImage m_background;
    qint64 m_queryMasterId = 0;
    const ResultGrid *m_grid = nullptr;
    QString m_databaseName;

    QPointer<QWidget> m_window;
    QChart *m_chart = nullptr;
    QChartView *m_view = nullptr;
    QToolBar *m_toolBar = nullptr;
    QWidget *m_settingBar = nullptr;
    QToolButton *m_saveButton = nullptr, *m_legendButton = nullptr, *m_marksButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QSlider *m_sliders[5] = {};
    QButtonGroup *m_graphStyle = nullptr;
    QComboBox *m_seriesList = nullptr;
    QPushButton *m_arrows[4] = {};   // up, down, left, right
    QPushButton *m_animate = nullptr;
    QPushButton *m_zoomButtons[3] = {};
    QMenu *m_graphMenu = nullptr, *m_chartStyleMenu = nullptr, *m_viewMenu = nullptr, *m_legendMenu = nullptr,
          *m_marksMenu = nullptr, *m_popup = nullptr;
    QMenu *m_barMenu = nullptr, *m_pieMenu = nullptr, *m_areaMenu = nullptr, *m_textStyleMenu = nullptr;
    QMap<int, QAction *> m_actions;
    QTimer *m_timer = nullptr;

    ChartColumns m_columns;
    ChartSettings m_settings;
    QList<Series> m_series;
    QStringList m_groups;
    QFont m_fonts[ChartFontGroupCount];
    QColor m_fontColours[ChartFontGroupCount];
    int m_kind = 0;
    bool m_logLeftAxis = false;
    bool m_modified = false, m_columnsChanged = false, m_cancelled = true;
    bool m_shown = false, m_watchResize = false, m_batch = false, m_dirty = false;
    bool m_dragging = false;
    bool m_goingAway = false;   // the window is being destroyed
    QPoint m_dragStart, m_dragWindowStart;
    int m_pieZoom = 100, m_pieZoomStep = 5;
    QRectF m_autoPlotArea;
    QPen m_gridPens[2];   // the bottom axis's grid, the left axis's
};

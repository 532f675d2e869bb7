/*
 * Lets a test watch how the main window drives its editors without opening real ones.
 * RegisterFakes fills the service table with factories, and whatever they create writes to the
 * FakeLog given there, so that log must outlive the service table's use and every fake. Control
 * flows back in two ways: the log holds prepared answers for the pick list and the document lists,
 * and an editor reports its closing through OnClosed of the context it was created with. Plain
 * queries mostly return empty values and leave no entry.
 */
#pragma once
// Editors, inspector and pick list of the designer's main window as recording fakes: every call is written to one
// shared log, in order. An editor's close reports the real close unless the test keeps it open (as a cancelled
// save question does).
#include "designer/ui/DesignServices.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QStringList>

#include <deque>

// Carries both directions: Calls is what the test reads afterwards, the other members are what it
// sets beforehand to steer the fakes.
struct FakeLog
{
    QStringList Calls;
    bool KeepOpen = false;          // closes are refused, as after Cancel on the save question
    TDesignLists Lists;             // what the document editors answer
    std::deque<int> Picks;          // answers of the pick list; -1 when empty
};

// One object plays both the window and the inspector inside it, so the pointer from Inspector() is
// valid just as long as the window.
class FakeInspector : public IInspectorWindow, public IInspector
{
public:
    explicit FakeInspector(FakeLog &log) : m_log(log) {}
    // The entry shows when the owner lets go of the inspector in relation to the other calls. It
    // also means the log is still written to during destruction.
    ~FakeInspector() override { m_log.Calls << QStringLiteral("inspector freed"); }
    IInspector *Inspector() override { return this; }
    void OpenLookupQueries(const QString &db) override { m_log.Calls << QStringLiteral("inspector lookups ") + db; }
    void SetEditorKind(const QString &kind) override { m_log.Calls << QStringLiteral("inspector ") + kind; }
    // A switch is logged as a digit, so turning it on gives "inspector group 1" and turning it off
    // "inspector group 0".
    void SetGroupStructureMode(bool on) override { m_log.Calls << QStringLiteral("inspector group %1").arg(on); }
    void SetInspectorVisible(bool on) override { m_log.Calls << QStringLiteral("inspector visible %1").arg(on); }
    void PrepareMatchForms() override { m_log.Calls << QStringLiteral("inspector prepare"); }
    // From here on nothing is logged, neither the queries nor the property setters, so a test
    // cannot tell from the log whether they were called.
    QString DatabaseName() const override { return {}; }
    QString GetObjectProperty(const QString &) override { return {}; }
    void SetPropertyValue(const QString &, const QString &) override {}
    void ApplyPropertyValue(const QString &, const QString &) override {}
    QString BuildSourceKeySQL(DesignObject *) override { return {}; }
    int KeyColumn() const override { return 0; }
    int CurrentRow() const override { return 0; }
    QString CellText(int, int) const override { return {}; }
    void SetValueLabel(const QString &) override {}
    QList<DesignObject *> Objects() const override { return {}; }
    QList<DesignObject *> SelectedObjects() const override { return {}; }
    QString EditorName() const override { return {}; }
    QWidget *TextInterfaceWindow() const override { return nullptr; }
    QWidget *VisualDesignerWindow() const override { return nullptr; }

private:
    FakeLog &m_log;
};

// The close and Copy To switch every fake editor shares.
template <typename Interface>
class FakeEditor : public Interface
{
public:
    FakeEditor(FakeLog &log, const TEditorContext &context, const char *name)
        : m_log(log), m_context(context), m_name(QString::fromLatin1(name))
    {
        // Written in the body, when m_name is already set, since record puts the name in front:
        // the designer's first entry is "designer created".
        record(QStringLiteral("created"));
    }
    // With KeepOpen set, a plain close is logged but not reported, so the owner must go on
    // treating the editor as open. Copy To mode overrides this: the entry reads "close without
    // question" and OnClosed is called all the same. The entry is written before the callback, so
    // anything the callback logs stands after it.
    void CloseEditor() override
    {
        record(m_copyTo ? QStringLiteral("close without question") : QStringLiteral("close"));
        if (!m_log.KeepOpen || m_copyTo)
            m_context.OnClosed();
    }
    // Switching on and off gives the same entry; the difference shows in the wording of a later
    // close.
    void SetCopyToMode(bool on) override
    {
        m_copyTo = on;
        record(QStringLiteral("copy mode"));
    }
    void SetTargetDatabaseName(const QString &db) override { record(QStringLiteral("target ") + db); }
    // Gives a test the context the editor was created with, so it can check it or call back
    // through it.
    const TEditorContext &Context() const { return m_context; }

protected:
    void record(const QString &call) { m_log.Calls << m_name + QLatin1Char(' ') + call; }
    FakeLog &m_log;
    TEditorContext m_context;
    QString m_name;
    bool m_copyTo = false;
};

class FakeDesigner : public FakeEditor<IVisualDesigner>
{
public:
    FakeDesigner(FakeLog &log, const TEditorContext &c) : FakeEditor(log, c, "designer") {}
    void StartNewDocument() override { record(QStringLiteral("new")); }
    void OpenDocument(const QString &id) override { record(QStringLiteral("open ") + id); }
    // The save succeeds each time; a refused save cannot be played with this fake.
    bool SaveDocument() override { record(QStringLiteral("save")); return true; }
    // Answers from the log's Lists at the time of the call and leaves no entry, so a test may
    // change them between calls.
    TDesignLists Lists() override { return m_log.Lists; }
    void SelectAll() override { record(QStringLiteral("select all")); }
    void ShowCoordinates(bool on) override { record(QStringLiteral("coordinates %1").arg(on)); }
    void ShowContents(bool on) override { record(QStringLiteral("contents %1").arg(on)); }
    void AlignDialog() override { record(QStringLiteral("align")); }
    void SizeDialog() override { record(QStringLiteral("size")); }
    void LockControls(bool on) override { record(QStringLiteral("lock %1").arg(on)); }
    void DeleteSelection() override { record(QStringLiteral("delete")); }
    void ShowTabOrder() override { record(QStringLiteral("tab order")); }
    void SetTool(const QString &kind, int w, int h, bool fixedSize) override
    {
        // A fixed Button of 75 x 25 gives "designer tool Button 75x25 fixed"; without the flag the
        // entry ends after the size.
        record(QStringLiteral("tool %1 %2x%3%4").arg(kind).arg(w).arg(h).arg(fixedSize ? " fixed" : ""));
    }
    void HideFrames(bool hide) override { record(QStringLiteral("hide frames %1").arg(hide)); }
    void KeyDown(QKeyEvent *event, QWidget *sender) override
    {
        // Only the key itself is written, not its modifiers, so Ctrl+S and S look alike. The
        // sender is told by its object name and must not be null.
        record(QStringLiteral("key ") + QKeySequence(event->key()).toString() + QStringLiteral(" from ") + sender->objectName());
    }
};

class FakeTextInterface : public FakeEditor<ITextInterface>
{
public:
    FakeTextInterface(FakeLog &log, const TEditorContext &c) : FakeEditor(log, c, "ti") {}
    void SetGroupStructure(bool on) override { record(QStringLiteral("group %1").arg(on)); }
    void SetDatabaseName(const QString &db) override { record(QStringLiteral("database ") + db); }
    void ShowNew() override { record(QStringLiteral("new")); }
    void OpenDocument(const QString &id) override { record(QStringLiteral("open ") + id); }
    bool SaveDocument() override { record(QStringLiteral("save")); return true; }
    TDesignLists Lists() override { return m_log.Lists; }
    void ShowTabOrder() override { record(QStringLiteral("tab order")); }
    void AddRow(const QString &kind) override { record(QStringLiteral("row ") + kind); }
    // There is no widget behind this editor, so callers get null.
    QWidget *Window() override { return nullptr; }
};

class FakeReport : public FakeEditor<IReportDesigner>
{
public:
    FakeReport(FakeLog &log, const TEditorContext &c) : FakeEditor(log, c, "report") {}
    void NewIView() override { record(QStringLiteral("new")); }
    void OpenIView(const QString &name) override { record(QStringLiteral("open ") + name); }
    void SaveIView() override { record(QStringLiteral("save")); }
    void SetComponentKind(const QString &kind) override { record(QStringLiteral("kind ") + kind); }
    void DeleteFirstSelected() override { record(QStringLiteral("delete")); }
    void ShowTabOrder(const QString &kind) override { record(QStringLiteral("tab order ") + kind); }
    // The flag stands in for a real tree window: it is set here, read by ObjectTreeViewOpen and
    // cleared by CloseObjectTreeView. Closing the editor itself does not clear it.
    void ShowObjectTreeView() override { m_tree = true; record(QStringLiteral("tree")); }
    bool ObjectTreeViewOpen() const override { return m_tree; }
    void CloseObjectTreeView() override { m_tree = false; record(QStringLiteral("tree freed")); }
    QList<TReportComponent *> Components() override { return {}; }

private:
    bool m_tree = false;
};

// Registers the fakes as the program's services.
inline void RegisterFakes(FakeLog &log)
{
    TBuilderServices &s = BuilderServices();
    // Empties the table first, so nothing registered by an earlier test stays behind; services not
    // assigned below remain unset.
    s = {};
    s.PickFromList = [&log](QWidget *, const QString &caption, const QStringList &items, int listNo) {
        // Logged before the answer is chosen, so a pick without a prepared answer shows too.
        // Caption Open, list 3 and items A and B give "pick Open (3) A; B".
        log.Calls << QStringLiteral("pick %1 (%2) %3").arg(caption).arg(listNo).arg(items.join(QStringLiteral("; ")));
        if (log.Picks.empty())
            return -1;
        // Answers are used up from the front, one for each call, so a test queues them in the
        // order the lists will appear.
        const int answer = log.Picks.front();
        log.Picks.pop_front();
        return answer;
    };
    // Each call makes a new fake and hands its ownership to the caller; the lambdas keep only a
    // reference to the log.
    s.CreateInspector = [&log](QWidget *) { return std::make_unique<FakeInspector>(log); };
    s.CreateVisualDesigner = [&log](const TEditorContext &c) { return std::make_unique<FakeDesigner>(log, c); };
    s.CreateTextInterface = [&log](const TEditorContext &c) { return std::make_unique<FakeTextInterface>(log, c); };
    s.CreateReportDesigner = [&log](const TEditorContext &c) { return std::make_unique<FakeReport>(log, c); };
}

#pragma once
// The definition fixture with a loader: the project's kind words set, a model factory that makes plain design
// objects for a kind word (and can be told to answer none for one kind), a finder over the objects it made, and
// rows of the automation maps and menu inserted with bound values in their stored shapes.
#include "repository/tests/DefinitionFixture.h"

#include "repository/URetriveProperty.h"

#include <optional>

class RetriveTest : public DefinitionTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the TransId into `loaded` through a new loader.
    bool Load(const QString &transId = QStringLiteral("SO"));
    DesignObject *Make(const QString &kindWord);
    template<typename T>
    T *Loaded(const QString &name) const
    {
        for (const auto &object : made)
            if (object->Name.compare(name, Qt::CaseInsensitive) == 0)
                if (auto *typed = dynamic_cast<T *>(object.get()))
                    return typed;
        return nullptr;
    }
    // Every row of a table but the given columns (the keys a save makes anew), sorted.
    QStringList RowsWithout(const QString &table, const QStringList &keyColumns);
    // Inserts a row: columns and values in order.
    void Insert(const QString &table, const QStringList &columns, const QVariantList &values);
    // One row of each map kind, their detail rows, the document's menu node with two top-level buttons of two
    // drop-down entries each (the first a search button), and the user category 9 at node level 2.
    void InsertAutomationRows();
    // Places the loaded objects as the drawing step does: parents by container number, pixels from percents.
    void PlaceLoaded();

    TDesignerEDoc loaded;
    TDesignerToolBar loadedBar{true};         // the tool bar PlaceLoaded puts loaded buttons on (800 wide)
    std::vector<std::unique_ptr<DesignObject>> made;
    std::unique_ptr<TRetriveProperty> loader;
    std::optional<DesignKind> refusedKind;   // the factory answers none for this kind
};

#pragma once
// A tree path key (MTREEID): two characters per level, read as one 16-bit code with the high character first, so
// that rows read in path order come depth first. A level below the node holds the filler, two characters of code 1.
// Stepping a level raises its code by one and repairs it: a low character of code 0 becomes 1 (the code would
// otherwise repeat an earlier path's prefix), a character of code 8 to 13 becomes 14 and a blank 33, so that no path
// holds a control character or a blank. The tree store, the account store and the tree repair step paths with it.
#include <QString>

class TreePath
{
public:
    // A path of levels levels: the text given, padded with the filler to 2 × levels characters.
    TreePath(const QString &text, int levels);
    // Every level the filler.
    static TreePath Start(int levels);

    const QString &Text() const { return m_text; }
    int Levels() const { return m_levels; }
    // The 16-bit code of a level (from 1).
    int Code(int level) const;
    // The path with that level's code stepped once. A level outside 1 to Levels() raises the level message; a code
    // at 0xFFFF raises "Too many nodes at level <n>".
    TreePath Stepped(int level) const;

    // "You can not save entry beacuse the maximum level defined is <levels>" for a level outside 1 to levels.
    static void CheckLevel(int level, int levels);

private:
    QString m_text;
    int m_levels = 0;
};

#include "shell/DateCellMask.h"

#include <QLineEdit>

const QString DateCellMask::Mask = QStringLiteral("99/99/9999");

void DateCellMask::Apply(QLineEdit *editor)
{
    // In Qt's notation "0" is a digit that may stay blank ("9" would require one); the blank is a space.
    editor->setInputMask(QStringLiteral("00/00/0000; "));
}

QString DateCellMask::CellText(const QLineEdit *editor)
{
    // displayText keeps the separators and shows untyped digits as the blank character.
    return editor->displayText();
}

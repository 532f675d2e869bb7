#pragma once
// The progress and message window of a save: the document's name, the writer's status and detail, its last
// message, and the list of messages below (shown by ">>"). Known database error texts get a friendlier wording.
// One window serves one save.
#include "repository/ISaveProgress.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

class TFrmMessage : public QDialog, public ISaveProgress
{
    Q_OBJECT

public:
    explicit TFrmMessage(QWidget *parent = nullptr);

    QStatusBar *SBar = nullptr;
    QStatusBar *SBar2 = nullptr;
    QStatusBar *SBar3 = nullptr;
    QList<QLabel *> SBarPanels;     // one panel each, two on SBar2
    QList<QLabel *> SBar2Panels;
    QList<QLabel *> SBar3Panels;
    QPushButton *DetailBtn = nullptr;
    QPlainTextEdit *MessageList = nullptr;
    QPushButton *Button1 = nullptr;
    QStringList KnownErrors;

    // ISaveProgress
    void AddMessage(const QString &text) override;
    void ShowDocumentName(const QString &name) override;
    void ShowStatus(const QString &status, const QString &detail, const QString &message) override;
    void SetKnownErrors(const QStringList &errors) override { KnownErrors = errors; }
    void ClearMessages() override;
    void Show() override;
    void ShowModal() override;

    // ">>": the window at top 82, 409 wide, its height toggled between 217 and 417 (the message list).
    void DetailBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
};

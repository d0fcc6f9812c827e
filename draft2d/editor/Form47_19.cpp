/*
 * Lets the user edit a list of texts in a modal dialog, one entry per line. EditPositionGroup
 * joins the list into the text box, runs the dialog and splits the text back through Lines,
 * replacing the caller's list only after a confirmation with at least one line.
 */
#include "draft2d/editor/Form47_19.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm47_19::TForm47_19(QWidget *Owner) : TForm(Owner)
{
    setWindowTitle(QStringLiteral("Группа позиций"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("Form47_19"));
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the buttons instead of being typed into an entry.
    Memo->setTabChangesFocus(true);
    ButtonOk = new QPushButton(QStringLiteral("ОК"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Enter makes a new line in the list; OK takes a click or Ctrl+Enter.
    ButtonOk->setAutoDefault(false);
    ButtonCancel->setAutoDefault(false);
    ButtonOk->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    connect(ButtonOk, &QPushButton::clicked, this, &TForm47_19::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &TForm47_19::reject);

    auto *panel = new QVBoxLayout;
    panel->addWidget(ButtonOk);
    panel->addWidget(ButtonCancel);
    panel->addStretch();
    auto *top = new QHBoxLayout(this);
    top->addWidget(Memo, 1);
    top->addLayout(panel);
    resize(260, 240);
    Memo->setFocus();
}

QStringList TForm47_19::Lines() const
{
    const QString s = Memo->toPlainText();
    if (s.isEmpty())
        return {};
    // The text "A\nB\n" splits into "A", "B" and "", and the last piece is dropped below. Just one
    // piece goes, so "A\n\n" still gives "A" and one empty entry.
    QStringList lines = s.split(QLatin1Char('\n'));
    // The break after the last line starts no entry of its own.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

bool EditPositionGroup(QStringList &List)
{
    TForm47_19 f(QApplication::activeWindow());
    f.Memo->setPlainText(List.join(QLatin1Char('\n')));
    const bool ok = f.exec() == QDialog::Accepted;
    f.hide();
    // Hiding does not destroy the text box: it lives as long as f, so its text can still be read
    // here.
    const QStringList lines = f.Lines();
    if (!ok || lines.isEmpty())
        return false;
    List = lines;
    return true;
}

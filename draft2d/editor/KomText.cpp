#include "draft2d/editor/KomText.h"

#include <QPoint>
#include <QTextEdit>

struct TFormText::TPrivate
{
};

TFormText::TFormText(QWidget *Owner, bool AEdit) : TForm(Owner), FEdit(AEdit), d(new TPrivate) {}

TFormText::~TFormText()
{
    delete d;
}

bool TFormText::Edit(const QString &)
{
    return false;
}

void TFormText::RichEditTextChange(QTextEdit *, const QString &, bool) {}

void TFormText::RichEditPopupMenu(QTextEdit *, const QPoint &) {}

void TFormText::InstallRichEditPopupMenu(QTextEdit *) {}

QString TFormText::SymbolPageChars(int)
{
    return {};
}

void TFormText::accept()
{
    TForm::accept();
}

void TFormText::InsertAtCaret(const QString &) {}

bool TFormText::eventFilter(QObject *Watched, QEvent *Event)
{
    return TForm::eventFilter(Watched, Event);
}

void TFormText::showEvent(QShowEvent *Event)
{
    TForm::showEvent(Event);
}

#include "core/ui/Forms.h"

#include "core/Localization.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTabWidget>

#include <functional>
#include <vector>

namespace {

// Source and shown text of every translated property of an object, kept on the
// object itself so that it lives and dies with it.
const char *const SourcesProperty = "gtSources";

struct TTextSlot
{
    QString Key;
    QString Current;
    std::function<void(const QString &)> Set;
};

// The tool tip an action shows when none was set: its text without accelerator
// marks and a trailing ellipsis. Translating that one would pin it.
QString DefaultActionToolTip(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char('&'));
    while (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

void CollectWidgetSlots(QWidget *w, std::vector<TTextSlot> &out)
{
    out.push_back({QStringLiteral("windowTitle"), w->windowTitle(), [w](const QString &t) { w->setWindowTitle(t); }});
    out.push_back({QStringLiteral("toolTip"), w->toolTip(), [w](const QString &t) { w->setToolTip(t); }});
    out.push_back({QStringLiteral("statusTip"), w->statusTip(), [w](const QString &t) { w->setStatusTip(t); }});
    out.push_back({QStringLiteral("whatsThis"), w->whatsThis(), [w](const QString &t) { w->setWhatsThis(t); }});

    if (auto *l = qobject_cast<QLabel *>(w)) {
        out.push_back({QStringLiteral("text"), l->text(), [l](const QString &t) { l->setText(t); }});
    } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        out.push_back({QStringLiteral("text"), b->text(), [b](const QString &t) { b->setText(t); }});
    } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
        out.push_back({QStringLiteral("title"), g->title(), [g](const QString &t) { g->setTitle(t); }});
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        out.push_back({QStringLiteral("placeholderText"), e->placeholderText(),
                       [e](const QString &t) { e->setPlaceholderText(t); }});
    } else if (auto *m = qobject_cast<QMenu *>(w)) {
        out.push_back({QStringLiteral("title"), m->title(), [m](const QString &t) { m->setTitle(t); }});
    } else if (auto *tw = qobject_cast<QTabWidget *>(w)) {
        for (int i = 0; i < tw->count(); ++i)
            out.push_back({QStringLiteral("tab:%1").arg(i), tw->tabText(i),
                           [tw, i](const QString &t) { tw->setTabText(i, t); }});
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        if (!c->isEditable())
            for (int i = 0; i < c->count(); ++i)
                out.push_back({QStringLiteral("item:%1").arg(i), c->itemText(i),
                               [c, i](const QString &t) { c->setItemText(i, t); }});
    }
}

void CollectActionSlots(QAction *a, std::vector<TTextSlot> &out)
{
    const QString text = a->text();
    out.push_back({QStringLiteral("text"), text, [a](const QString &t) { a->setText(t); }});
    out.push_back({QStringLiteral("statusTip"), a->statusTip(), [a](const QString &t) { a->setStatusTip(t); }});
    const QString tip = a->toolTip();
    if (tip != DefaultActionToolTip(text))
        out.push_back({QStringLiteral("toolTip"), tip, [a](const QString &t) { a->setToolTip(t); }});
}

// Translates the texts of one object. A text met for the first time becomes
// its source; a recorded one is translated anew from the source unless code
// has changed it since (then it is the code's own).
void TranslateSlots(QObject *o, const std::vector<TTextSlot> &items)
{
    QVariantMap sources = o->property(SourcesProperty).toMap();
    bool changed = false;
    for (const TTextSlot &s : items) {
        const auto it = sources.constFind(s.Key);
        QString source;
        if (it != sources.constEnd()) {
            const QStringList rec = it->toStringList();
            if (rec.size() != 2 || rec[1] != s.Current)
                continue;
            source = rec[0];
        } else {
            if (s.Current.isEmpty())
                continue;
            source = s.Current;
        }
        const QString shown = TranslateText(source);
        if (shown != s.Current)
            s.Set(shown);
        sources.insert(s.Key, QStringList{source, shown});
        changed = true;
    }
    if (changed)
        o->setProperty(SourcesProperty, sources);
}

struct TTreeWalk
{
    QWidget *Root;
    std::vector<QPointer<TFrame>> Frames;
    QSet<QAction *> Actions;

    void Action(QAction *a)
    {
        if (Actions.contains(a))
            return;
        Actions.insert(a);
        std::vector<TTextSlot> items;
        CollectActionSlots(a, items);
        TranslateSlots(a, items);
    }

    void Object(QObject *o)
    {
        if (auto *w = qobject_cast<QWidget *>(o)) {
            // Another window of ours translates itself.
            if (w != Root && qobject_cast<TForm *>(w))
                return;
            std::vector<TTextSlot> items;
            CollectWidgetSlots(w, items);
            TranslateSlots(w, items);
            for (QAction *a : w->actions())
                Action(a);
            if (auto *f = qobject_cast<TFrame *>(w))
                Frames.emplace_back(f);
        } else if (auto *a = qobject_cast<QAction *>(o)) {
            Action(a);
        }
        for (QObject *c : o->children())
            Object(c);
    }
};

QList<TForm *> &FormList()
{
    static QList<TForm *> list;
    return list;
}

} // namespace

void TranslateWidgetTree(QWidget *Root)
{
    if (!Root)
        return;
    TTreeWalk walk{Root, {}, {}};
    walk.Object(Root);
    // Inner frames before the frames that hold them, so that an outer frame may
    // compose its texts from inner ones.
    for (auto it = walk.Frames.rbegin(); it != walk.Frames.rend(); ++it) {
        if (TFrame *f = *it) {
            f->FTranslated = true;
            f->GTTranslate();
        }
    }
}

QString SourceText(const QObject *Object, const QString &Key)
{
    if (!Object)
        return QString();
    const QStringList rec = Object->property(SourcesProperty).toMap().value(Key).toStringList();
    return rec.size() == 2 ? rec[0] : QString();
}

// ---------------------------------------------------------------------------

TForm::TForm(QWidget *parent, Qt::WindowFlags f)
    : QDialog(parent, f)
{
    TLocalization::RegisterSwitchHook(&TForm::LanguageSwitched, TLocalization::hoForms);
    FormList().append(this);
}

TForm::~TForm()
{
    FormList().removeOne(this);
}

QList<TForm *> TForm::Forms()
{
    return FormList();
}

void TForm::TranslateComponents()
{
    if (!FTranslated && !TLocalization::CurrentLanguage().isEmpty())
        DoTranslate();
}

void TForm::DoTranslate()
{
    TranslateWidgetTree(this);
    FTranslated = true;
    GTTranslate();
}

bool TForm::event(QEvent *e)
{
    const bool r = QDialog::event(e);
    // Polish comes before the window is first laid out and shown: the
    // constructor has finished, and sizes are computed from translated texts.
    if (e->type() == QEvent::Polish)
        TranslateComponents();
    return r;
}

void TForm::LanguageSwitched(bool Retranslate)
{
    // Each window knows whether it was translated before; its recorded sources
    // make a re-translation start from the Russian texts either way.
    Q_UNUSED(Retranslate);
    const QList<TForm *> forms = FormList();
    std::vector<QPointer<TForm>> guarded(forms.begin(), forms.end());
    for (const QPointer<TForm> &f : guarded)
        if (f)
            f->DoTranslate();
}

// ---------------------------------------------------------------------------

TFrame::TFrame(QWidget *parent, Qt::WindowFlags f)
    : QFrame(parent, f)
{
}

void TFrame::TranslateComponents()
{
    if (!FTranslated && !TLocalization::CurrentLanguage().isEmpty())
        TranslateWidgetTree(this);
}

bool TFrame::event(QEvent *e)
{
    const bool r = QFrame::event(e);
    if (e->type() == QEvent::Polish)
        TranslateComponents();
    return r;
}

// The window and frame classes every window and frame of the program derives
// from, so that each translates itself.
//
// How a window is written:
// - build the widgets in the constructor with their Russian texts as plain
//   literals (not through TranslateText): those are the source texts;
// - the window translates itself when it is polished, that is just before it
//   is first shown (or at once by TranslateComponents), when a language is
//   current; do not call adjustSize()/ensurePolished() in the middle of the
//   constructor, or call TranslateComponents() at its end;
// - TLocalization::SetLanguage re-translates every live window from the Russian
//   texts recorded at its first translation, not from the previous language;
// - texts composed at run time (lists filled in code, formatted captions) are
//   set with TranslateText and refreshed in an override of GTTranslate, which
//   runs after every translation of the window (and of a frame).
//
// Translated texts: windowTitle, toolTip, statusTip, whatsThis of every widget;
// text of labels and buttons; title of group boxes and menus; placeholderText
// of line edits; tab texts of tab widgets; items of non-editable combo boxes;
// text, toolTip and statusTip of actions. Never what the user edits (edit
// fields, editable combo boxes, spin boxes). A text that code changed after it
// was translated belongs to that code and is left alone.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QList>

class TForm : public QDialog
{
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~TForm() override;

    // Refreshes the texts the component translator does not reach.
    virtual void GTTranslate() {}

    // Translates the window now when a language is current and it has not been
    // translated yet.
    void TranslateComponents();
    bool Translated() const { return FTranslated; }

    // Every live window, in creation order.
    static QList<TForm *> Forms();

protected:
    bool event(QEvent *e) override;

private:
    static void LanguageSwitched(bool Retranslate);
    void DoTranslate();
    bool FTranslated = false;
};

class TFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TFrame(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());

    virtual void GTTranslate() {}

    void TranslateComponents();
    bool Translated() const { return FTranslated; }

protected:
    bool event(QEvent *e) override;

private:
    friend void TranslateWidgetTree(QWidget *Root);
    bool FTranslated = false;
};

// Translates Root and every widget and action below it, down to (not into)
// other windows of the TForm kind. A text seen for the first time is recorded
// as its source; a recorded one is translated anew from that source. Frames
// below Root get their GTTranslate called afterwards, in tree order.
void TranslateWidgetTree(QWidget *Root);

// The Russian source text recorded for a widget's or action's text property
// ("text", "windowTitle", "tab:2", "item:0" ...); empty when not recorded.
QString SourceText(const QObject *Object, const QString &Key);

// Turns the boxes that show a hole of a fitting (its diameter and depth) into
// a chooser: hole parameters are never typed. A double click on a box, or
// "Выбрать" in its context menu, picks a parametric hole of the same kind
// from the fastener library, and the fitting's hole takes over all its
// values; "Удалить" (where allowed) puts back a hole of diameter 0, which the
// fitting builds without.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class THoleFastener;

// Rewrites the boxes of one hole from the hole's current values.
using TEditHoleUpdateProc = std::function<void()>;

// One registered box: the hole it shows (inside the edited fitting, not owned).
struct TEditHole
{
    THoleFastener *Hole = nullptr;
    bool CanRemove = false;
    TEditHoleUpdateProc UpdateProc;
};

class TEditHoleSelector : public QObject
{
    Q_OBJECT
public:
    TEditHoleSelector();
    ~TEditHoleSelector() override;

    // Makes each box of AEdits (the diameter box, then the depth box when the
    // hole is blind) read-only, tinted and hinted, a chooser of AHole. A box
    // registered again is bound to the new hole.
    void Add(THoleFastener *AHole, const QList<QLineEdit *> &AEdits, TEditHoleUpdateProc AUpdateProc,
             bool ACanRemove);
    // Unbinds every box: they keep their look, and choose nothing until
    // registered again.
    void Clear();

    // The hole bound to Edit, or null.
    THoleFastener *HoleOf(const QLineEdit *Edit) const;
    // The choice from the library for Edit's hole; a cancelled choice
    // changes nothing.
    void ChooseHole(QLineEdit *Edit);
    // The removable hole of Edit becomes a default hole of diameter 0.
    void ResetHole(QLineEdit *Edit);

    // The tint of a chooser box ($E1FFFF, light yellow).
    static constexpr unsigned ColorHoleBox = 0xFFFFFFE1;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    const TEditHole *Binding(const QLineEdit *Edit) const;

    std::vector<std::unique_ptr<TEditHole>> FEditHoles;
    QHash<const QLineEdit *, const TEditHole *> FBoxes;
    // The boxes watched for double clicks, bound or not.
    QSet<const QLineEdit *> FWatched;
};

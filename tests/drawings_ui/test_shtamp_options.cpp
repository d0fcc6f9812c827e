// The title-block dialogs: the sheet format, multiplicity and orientation of
// "Настройка штампа"; the fragment file, the fitting switch and the image
// zone's corners of "Настройка пользовательского формата"; what "ОК" and
// "Отмена" store, and the caller's rules running after the user dialog.
#include "NullDialogs.h"
#include "TempSettings.h"

#include "core/VorFileDialog.h"
#include "drawings/DrawingsParams.h"
#include "drawings/ui/VorShtampOptions.h"
#include "platform/NativeXml.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using drawings::TCrDrawingShtamp;

namespace {

// The title block of a fresh set.
TCrDrawingShtamp ShtFresh()
{
    TCrDrawingShtamp s;
    TNativeXml xml;
    s.LoadFrom(xml.Root());
    return s;
}

// Answers every file dialog with one file.
class TShtFileRunner : public IFileDialogRunner
{
public:
    explicit TShtFileRunner(QString AFile) : File(std::move(AFile)) { FOld = SetFileDialogRunner(this); }
    ~TShtFileRunner() override { SetFileDialogRunner(FOld); }
    bool Execute(const TFileDialogSetup &, QStringList &Files, int &FilterIndex) override
    {
        ++Calls;
        Files = {File};
        FilterIndex = 1;
        return true;
    }
    QString File;
    int Calls = 0;

private:
    IFileDialogRunner *FOld;
};

} // namespace

// A fresh set opens on "А4", multiplicity 1, vertical; the multiplicity moves
// by the arrows only; "ОК" stores the three values, "Отмена" none.
TEST(ShtampOptions, FormatMultiplicityOrientation)
{
    TCrDrawingShtamp s = ShtFresh();
    {
        TFormShtampOptions dlg(s);
        EXPECT_EQ(dlg.ComboBoxFormat->currentText(), QStringLiteral("А4"));
        EXPECT_EQ(dlg.SpinEditKratn->value(), 1);
        EXPECT_TRUE(dlg.SpeedButtonOrientV->isChecked());
        EXPECT_FALSE(dlg.SpeedButtonOrientG->isChecked());
        EXPECT_FALSE(dlg.ButtonHelp->isEnabled());

        QTest::keyClicks(dlg.SpinEditKratn, QStringLiteral("5"));
        EXPECT_EQ(dlg.SpinEditKratn->value(), 1);
        QTest::keyClick(dlg.SpinEditKratn, Qt::Key_Up);
        QTest::keyClick(dlg.SpinEditKratn, Qt::Key_Up);
        EXPECT_EQ(dlg.SpinEditKratn->value(), 3);
        dlg.SpinEditKratn->setValue(20);
        EXPECT_EQ(dlg.SpinEditKratn->value(), 9);

        dlg.ComboBoxFormat->setCurrentIndex(1);
        dlg.SpeedButtonOrientG->click();
        EXPECT_FALSE(dlg.SpeedButtonOrientV->isChecked());
        dlg.ButtonCancel->click();
    }
    EXPECT_EQ(s.MashFormat, 4);
    EXPECT_EQ(s.MashKratn, 1);
    EXPECT_FALSE(s.MashOrientHoriz);

    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<TFormShtampOptions *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->ComboBoxFormat->setCurrentIndex(0);
        QTest::keyClick(dlg->SpinEditKratn, Qt::Key_Up);
        dlg->SpeedButtonOrientG->click();
        QTest::keyClick(dlg, Qt::Key_Return);
    });
    EXPECT_TRUE(TFormShtampOptions::Execute(s));
    EXPECT_EQ(s.MashFormat, 0);
    EXPECT_EQ(s.MashKratn, 2);
    EXPECT_TRUE(s.MashOrientHoriz);

    TFormShtampOptions again(s);
    EXPECT_EQ(again.ComboBoxFormat->currentText(), QStringLiteral("А0"));
    EXPECT_TRUE(again.SpeedButtonOrientG->isChecked());
}

// The coordinates take digits only; one left empty (or not a number) keeps
// its value on "ОК", the others are read.
TEST(ShtampOptions, UserCoordinates)
{
    TCrDrawingShtamp s = ShtFresh();
    TFormUserShtamp dlg(s);
    EXPECT_EQ(dlg.FilenameEdit->text(), QStringLiteral("MebStmpN.frw"));
    EXPECT_FALSE(dlg.ShtampWriteToGab->isChecked());
    EXPECT_EQ(dlg.EditX2->text(), QStringLiteral("195"));

    dlg.EditX1->clear();
    QTest::keyClicks(dlg.EditX1, QStringLiteral("1-2.5,x"));
    EXPECT_EQ(dlg.EditX1->text(), QStringLiteral("125"));
    dlg.EditY1->clear();
    dlg.EditX2->setText(QStringLiteral("abc"));
    dlg.EditY2->setText(QStringLiteral("280"));
    dlg.ShtampWriteToGab->setChecked(true);
    dlg.FilenameEdit->setText(QStringLiteral("Мой штамп.frw"));
    dlg.ButtonOK->click();
    EXPECT_EQ(s.Gab1X, 125);
    EXPECT_EQ(s.Gab1Y, 70);
    EXPECT_EQ(s.Gab2X, 195);
    EXPECT_EQ(s.Gab2Y, 280);
    EXPECT_TRUE(s.WriteToGabarits);
    EXPECT_EQ(s.UserFileName, QStringLiteral("Мой штамп.frw"));
}

// "..." puts the chosen fragment into the edit; "Отмена" still changes
// nothing, "ОК" takes it. The caller's rules run after each close and see
// what was stored.
TEST(ShtampOptions, UserFileCancelAndRules)
{
    TTempSettings settings;
    TShtFileRunner files(settings.Dir("frw/Рамка.frw"));
    TCrDrawingShtamp s = ShtFresh();
    const TCrDrawingShtamp before = s;

    QStringList rules;
    const auto rulesRun = [&] { rules << QString::fromLatin1(s.WriteToGabarits ? "fit:" : "nofit:") + s.UserFileName; };

    QString chosen;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TFormUserShtamp *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->ButtonFile->click();
        chosen = dlg->FilenameEdit->text();
        dlg->ShtampWriteToGab->setChecked(true);
        dlg->EditX1->setText(QStringLiteral("1"));
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    TFormUserShtamp::Execute(s, nullptr, rulesRun);
    EXPECT_EQ(files.Calls, 1);
    EXPECT_EQ(chosen, files.File);
    EXPECT_EQ(s.UserFileName, before.UserFileName);
    EXPECT_EQ(s.WriteToGabarits, before.WriteToGabarits);
    EXPECT_EQ(s.Gab1X, before.Gab1X);

    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TFormUserShtamp *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->ButtonFile->click();
        dlg->ShtampWriteToGab->setChecked(true);
        dlg->ButtonOK->click();
    });
    TFormUserShtamp::Execute(s, nullptr, rulesRun);
    EXPECT_EQ(s.UserFileName, files.File);
    EXPECT_EQ(rules, QStringList({QStringLiteral("nofit:MebStmpN.frw"), QStringLiteral("fit:") + files.File}));
}

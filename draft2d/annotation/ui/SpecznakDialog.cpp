#include "draft2d/annotation/ui/SpecznakDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

TForm47_1::TForm47_1(bool Zone, QWidget *Parent) : QDialog(Parent)
{
    (void)Zone;
}

int TForm47_1::VisibleFields(int SignNumber, bool Zone)
{
    (void)SignNumber;
    (void)Zone;
    return 1;
}

bool EditSpecznakTexts(bool Zone, QString &Text1, QString &Text2, QString &Text3, QString &Text4)
{
    (void)Zone;
    (void)Text1;
    (void)Text2;
    (void)Text3;
    (void)Text4;
    return false;
}

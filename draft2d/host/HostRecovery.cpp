/*
 * Builds a modal question on the stack, runs it and turns the ticks into a plain answer. Rows are
 * added in the order of Files and never sorted, so the row number is the link between a tick and
 * its file. The button handlers only record which button closed the box; the ticks are read after
 * exec returns, while the list still exists.
 */
#include "HostRecovery.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

TRecoveryAnswer AskRecovery(const QStringList &Files, const QStringList &Captions)
{
    QDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("RecoveryDialog"));
    box.setWindowTitle(TranslateText("Восстановление чертежей"));
    auto *layout = new QVBoxLayout(&box);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(&box);
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, &box).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto *text = new QLabel(TranslateText("Изменения чертежей не были сохранены: программа была закрыта аварийно.\n"
                                          "Восстановить отмеченные чертежи из автоматически сохранённых копий? "
                                          "Копии неотмеченных будут удалены."),
                            &box);
    text->setWordWrap(true);
    top->addWidget(text, 1);
    layout->addLayout(top);

    auto *list = new QTreeWidget(&box);
    list->setObjectName(QStringLiteral("RecoveryList"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({TranslateText("Чертеж"), TranslateText("Сохранён")});
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // A header stretches its last section by default, which would override the fit-to-contents
    // width of the time column.
    list->header()->setStretchLastSection(false);
    for (int i = 0; i < Files.size(); ++i) {
        auto *row = new QTreeWidgetItem(list);
        // value(i) gives an empty string when there are fewer captions than files, where indexing
        // would run past the end.
        row->setText(0, Captions.value(i));
        row->setToolTip(0, Captions.value(i));
        row->setText(1, QFileInfo(Files[i]).lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Checked);
    }
    layout->addWidget(list, 1);

    auto *buttons = new QDialogButtonBox(&box);
    QPushButton *yes = buttons->addButton(TranslateText("Да"), QDialogButtonBox::YesRole);
    QPushButton *no = buttons->addButton(TranslateText("Нет"), QDialogButtonBox::NoRole);
    yes->setDefault(true);
    TRecoveryAnswer answer;
    // Set before the box runs, so closing it by Esc or the window's cross leaves mrCancel
    // standing.
    answer.Result = mrCancel;
    // Both buttons call accept, so the code exec returns can't tell them apart; only answer.Result
    // does. Capturing by reference works because exec blocks until the box is closed.
    QObject::connect(yes, &QPushButton::clicked, &box, [&] {
        answer.Result = mrYes;
        box.accept();
    });
    QObject::connect(no, &QPushButton::clicked, &box, [&] {
        answer.Result = mrNo;
        box.accept();
    });
    layout->addWidget(buttons);
    box.resize(520, 320);
    box.exec();
    // Chosen gets an entry for each row whatever the answer: three files with the second unticked
    // give true, false, true on mrYes, and three times false otherwise. mrNo and mrCancel
    // therefore differ only in Result.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        answer.Chosen.push_back(answer.Result == mrYes && list->topLevelItem(i)->checkState(0) == Qt::Checked);
    return answer;
}

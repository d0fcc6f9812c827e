// The windows of the file dialogs of core/VorFileDialog.h (Qt's own dialogs,
// which the preview panel needs) and the shared colour dialog.
#pragma once

#include "core/VorFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <vector>

// A save dialog whose default extension follows the selected filter.
class TExtSaveDialog : public QFileDialog
{
    Q_OBJECT
public:
    explicit TExtSaveDialog(QWidget *Parent = nullptr);

    // Filter: "description|patterns|..."; FilterIndex from 1.
    void SetDialogFilter(const QString &Filter, int FilterIndex);
    // The selected pair, from 1.
    int DialogFilterIndex() const;

private:
    void FilterChanged();

    QString FFilter;
    std::vector<int> FPairOfFilter;   // Qt's filters -> their pair, from 1
};

// Runs the dialogs of core/VorFileDialog.h as Qt windows.
class TQtFileDialogRunner : public IFileDialogRunner
{
public:
    bool Execute(const TFileDialogSetup &Setup, QStringList &Files, int &FilterIndex) override;
};

// Shows Dialog's file list in the program's language: the kind of each file
// (FileKindText), its size and date in the language's locale. Qt's own
// dialog only (it is made so); the window's other texts come from Qt's
// catalogue of the language.
void LocaliseFileDialog(QFileDialog &Dialog);
// The kind of a file in its list: "Папка", "Файл", "Файл qdl" (translated).
QString FileKindText(const QFileInfo &Info);
// A file's size in its list: "512 байт", "1,46 КБ" (the language's words and
// number format).
QString FileSizeText(qint64 Bytes);

// Makes TQtFileDialogRunner the program's file dialogs.
void InstallFileDialogs();

// The program's colour dialog, made on first use and kept for the run (with
// the custom colours the user made). Color ($00BBGGRR) in: the colour shown;
// out: the chosen one. False and Color unchanged on cancel.
bool SelectColor(uint32_t &Color);

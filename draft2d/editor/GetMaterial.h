// Value lists: small plain text files of ready-made values (title-block cell
// texts ".stm", specification column values ".spt", text blanks ".txt"), one
// entry per line, named after the list's title in the folder of the settings'
// "Текстовые документы" entry (PathTXT). The dialog TFormGetMaterial shows a
// list, lets the user pick an entry and edit the list; EditListDialog is its
// entry.
//
// A file without a byte-order mark is Windows-1251; one with a mark is read
// in that encoding and written back in it with the mark. A list holding
// characters Windows-1251 cannot store is written as UTF-8 with a mark.
#pragma once

#include "core/ui/Forms.h"

#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolBar;
class QAction;
class QKeyEvent;

// How a value-list file is stored.
enum TValueListEncoding { vleAnsi, vleUtf8Bom, vleUtf16LeBom, vleUtf16BeBom };

struct TValueListFile
{
    QStringList Entries;
    TValueListEncoding Encoding = vleAnsi;
};

// Decodes the bytes of a value-list file (lines ended by CR LF, LF or CR; a
// last line without an end counts, an empty end does not).
TValueListFile DecodeValueList(const QByteArray &Bytes);
// The bytes of the entries, each ended by CR LF, in Encoding (vleAnsi turns
// into vleUtf8Bom when Windows-1251 cannot store a character).
QByteArray EncodeValueList(const QStringList &Entries, TValueListEncoding Encoding);
// Reads a value-list file; a missing file gives an empty list. EReadError
// when it cannot be read.
TValueListFile ReadValueList(const QString &FileName);
// Writes the list (a temporary file renamed over the old one); EWriteError
// when it cannot be written.
void WriteValueList(const QString &FileName, const QStringList &Entries, TValueListEncoding Encoding);
// The folder of the value lists (PathTXT) with a trailing "/".
QString ValueListFolder();
// Splits an entry at "|" into up to three texts; pieces after the third are
// dropped.
void SplitValueListEntry(const QString &Entry, QString &S1, QString &S2, QString &S3);

class TFormGetMaterial : public TForm
{
public:
    explicit TFormGetMaterial(QWidget *Owner = nullptr);
    ~TFormGetMaterial() override;

    QString Zagolovok;   // the list title: caption and file base name
    QString Ext;         // the file extension with its dot
    QString Filter;      // the filter of the open dialog
    bool ShowPanel = false;
    QString StrMemo;     // the chosen entry

    // The file of the current title.
    QString ListFileName() const;
    // Loads the list of the current title (empty when there is none).
    void LoadList();
    // Writes the list to the file of the current title; false (error box
    // shown) when it cannot be written.
    bool SaveList();

    // The commands of the tool bar, the context menu and the keys.
    void DoOpen();
    void DoSave();
    void DoEdit();
    void DoDelete();
    void DoInsert();
    void DoSort();
    void DoUp();
    void DoDown();
    // Ends an in-place edit: the edit box's text replaces the entry.
    void EndEdit();
    bool Editing() const;

    void accept() override;

    QLabel *LabelHint = nullptr;
    QListWidget *ListBox = nullptr;
    QLineEdit *EditBox = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *ActOpen = nullptr, *ActSave = nullptr, *ActEdit = nullptr, *ActDelete = nullptr,
            *ActInsert = nullptr, *ActSort = nullptr, *ActUp = nullptr, *ActDown = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    // F2, F3, F4, Del, Ins, Ctrl+U, Ctrl+D outside the in-place edit.
    bool HandleKey(QKeyEvent *Event);
    void SetToolsEnabled(bool On);
    void PlaceEditBox();
    TValueListEncoding FEncoding = vleAnsi;
    int FEditIndex = -1;
};

// Shows the list Title + Ext of PathTXT. On OK: Flag true, the list written
// to the file of the (possibly reopened) title with Ext, the chosen entry
// split into Title, Ext and Filter (first, second and third piece). On
// Cancel the three texts are empty and Flag false. Flag in: show the hint
// on the separator "|".
void EditListDialog(QString &Title, QString &Ext, QString &Filter, bool &Flag);

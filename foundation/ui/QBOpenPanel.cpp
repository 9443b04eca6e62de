#include "foundation/ui/QBOpenPanel.h"

#include <QAbstractItemView>
#include <QFileInfo>

namespace ferrow {

QBOpenPanel::QBOpenPanel(QWidget* parent)
    : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
}

void QBOpenPanel::setChoosesDirectories(bool multiple, const QStringList& fileSuffixes)
{
    directories_ = true;
    suffixes_ = fileSuffixes;
    setFileMode(QFileDialog::Directory);
    // Files are listed (and may be chosen) only when some types are allowed.
    setOption(QFileDialog::ShowDirsOnly, fileSuffixes.isEmpty());
    if (!fileSuffixes.isEmpty()) {
        QStringList patterns;
        for (const QString& s : fileSuffixes)
            patterns << QStringLiteral("*.") + s;
        setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    setOption(QFileDialog::ReadOnly, false); // new folders may be made
    if (multiple) {
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>(QStringLiteral("listView")))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>(QStringLiteral("treeView")))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
}

void QBOpenPanel::setChoosesOneFile(const QStringList& fileSuffixes)
{
    directories_ = false;
    suffixes_ = fileSuffixes;
    setFileMode(QFileDialog::ExistingFile);
    if (!fileSuffixes.isEmpty()) {
        QStringList patterns;
        for (const QString& s : fileSuffixes)
            patterns << QStringLiteral("*.") + s;
        setNameFilter(patterns.join(QLatin1Char(' ')));
    }
}

void QBOpenPanel::setMessage(const QString& message)
{
    // Qt's dialog has no message line of its own: the message is the
    // panel's title.
    message_ = message;
    setWindowTitle(message);
}

bool QBOpenPanel::acceptable(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (info.isDir())
        return directories_;
    if (suffixes_.isEmpty())
        return !directories_;
    return suffixes_.contains(info.suffix(), Qt::CaseInsensitive);
}

void QBOpenPanel::accept()
{
    const QStringList files = selectedFiles();
    if (directories_ && !files.isEmpty()) {
        bool all = true;
        for (const QString& f : files)
            all = all && acceptable(f);
        if (all) {
            emit filesSelected(files);
            QDialog::accept();
            return;
        }
    }
    QFileDialog::accept();
}

} // namespace ferrow

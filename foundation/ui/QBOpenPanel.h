#pragma once
// The open panel of the interface utilities: a QFileDialog (Qt's own dialog,
// so that it behaves alike on every desktop) that can choose several folders
// at once and, when asked, files of given types together with folders.
#include <QFileDialog>
#include <QStringList>

namespace ferrow {

class QBOpenPanel : public QFileDialog {
    Q_OBJECT
public:
    explicit QBOpenPanel(QWidget* parent = nullptr);

    // Folders, several at once; files too when fileSuffixes is not empty
    // (only files with those suffixes are shown and accepted).
    void setChoosesDirectories(bool multiple, const QStringList& fileSuffixes);
    // Exactly one file, of one of the suffixes when any are given.
    void setChoosesOneFile(const QStringList& fileSuffixes);

    // The panel's message (shown as its title).
    void setMessage(const QString& message);
    QString message() const { return message_; }

    // The chosen items (absolute paths), as the panel's "filenames".
    QStringList filenames() const { return selectedFiles(); }

public slots:
    void accept() override;

private:
    bool acceptable(const QString& path) const;

    bool directories_ = false;
    QStringList suffixes_;
    QString message_;
};

} // namespace ferrow

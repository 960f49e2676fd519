/*
 * Shows a Qt save-as dialog set up from the public members of cCommonDialog and writes the outcome
 * back into them. The filter string is split into description and pattern pairs and turned into Qt
 * name filters; afterwards the filter the user picked is mapped back to its pair. A cancel clears
 * the members and may throw CommonDialogError.
 */
#include "shared/ccommondialog.h"

#include "shared/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <optional>

namespace {

struct FilterPair {
    QString description;
    QString pattern;
};

QList<FilterPair> filterPairs(const QString& filter)
{
    const QStringList parts = filter.split('|');
    QList<FilterPair> pairs;
    // "Text|*.txt|All|*.*" gives two pairs; an unpaired last part is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        pairs.append({parts[i], parts[i + 1]});
    return pairs;
}

// "All Files(*.*)" with "*.*" becomes "All Files(*.*) (*)": here "*.*" would skip names without a dot.
QString qtNameFilter(const FilterPair& pair)
{
    QStringList patterns;
    for (const QString& pattern : pair.pattern.split(';', Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        // "*.txt; *.*" becomes the pattern list "(*.txt *)" after trimming.
        patterns << (trimmed == "*.*" ? QStringLiteral("*") : trimmed);
    }
    return pair.description + " (" + patterns.join(' ') + ')';
}

// The dialog may report the filter as given or, with its details hidden, as just its description.
qsizetype chosenFilter(const QList<FilterPair>& pairs, const QStringList& nameFilters, const QString& selected)
{
    // Tries the full Qt filter text first, then the description alone.
    const qsizetype given = nameFilters.indexOf(selected);
    if (given >= 0)
        return given;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        if (pairs[i].description.trimmed() == selected.trimmed())
            return i;
    }
    return -1;
}

QString errorSource()
{
    // The error source is the application's base name followed by ".cCommonDialog".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".cCommonDialog";
}

} // namespace

CommonDialogError::CommonDialogError(qint32 number, const QString& source, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number), source_(source)
{
}

void cCommonDialog::ShowSave()
{
    const QList<FilterPair> pairs = filterPairs(Filter);
    QFileDialog dialog(hwnd, DialogTitle, InitDir);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // Overwrite confirmation is on only when the cdlOFNOverwritePrompt bit is set.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(flags & cdlOFNOverwritePrompt));
    QStringList nameFilters;
    for (const FilterPair& pair : pairs)
        nameFilters << qtNameFilter(pair);
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        // FilterIndex is clamped to the list: 0 selects the first filter, and 5 with two filters
        // selects the second.
        dialog.selectNameFilter(nameFilters.value(qBound(1, FilterIndex, int(nameFilters.size())) - 1));
    }
    if (!DefaultExt.isEmpty())
        dialog.setDefaultSuffix(DefaultExt.startsWith('.') ? DefaultExt.mid(1) : DefaultExt);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);

    std::optional<QString> chosen;
    if (dialog.exec() == QDialog::Accepted) {
        const QStringList files = dialog.selectedFiles();
        // An accepted dialog with no file name is handled like a cancel.
        if (!files.isEmpty() && !files.first().isEmpty())
            chosen = QDir::cleanPath(files.first());
        else
            WriteErrorLog("The save-as dialog was accepted without a file name; taken as a cancel.");
    }

    if (chosen) {
        fileName = *chosen;
        FileTitle = QFileInfo(*chosen).fileName();
        const qsizetype index = chosenFilter(pairs, nameFilters, dialog.selectedNameFilter());
        // A filter that matches no pair gives FilterIndex 0 and an empty Filter; otherwise
        // FilterIndex is the 1-based index and Filter is the chosen pair.
        FilterIndex = index < 0 ? 0 : qint32(index + 1);
        Filter = index < 0 ? QString() : pairs[index].description + '|' + pairs[index].pattern;
        // All other bits of flags are dropped, and HideReadOnly is always set after a choice.
        flags = cdlOFNHideReadOnly | (flags & cdlOFNOverwritePrompt);
        return;
    }
    fileName.clear();
    FileTitle.clear();
    Filter.clear();
    FilterIndex = 0;
    flags = 0;
    // The members are cleared before the throw, so a caught cancel finds them empty.
    if (CancelError)
        throw CommonDialogError(cancelErrorNumber, errorSource(), "User selected cancel.");
}

void cCommonDialog::CentreDialog(QWidget* dialog, const QWidget* centreTo)
{
    if (!dialog)
        return;
    QRect target;
    if (centreTo)
        target = centreTo->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        target = screen->availableGeometry().isValid() ? screen->availableGeometry() : screen->geometry();
    const QRect frame = dialog->frameGeometry();
    // For a 1920×1040 target at the origin and a 400×300 frame, the dialog moves to (760, 370).
    dialog->move(target.left() + (target.width() - frame.width()) / 2,
                 target.top() + (target.height() - frame.height()) / 2);
    dialog->update();
}

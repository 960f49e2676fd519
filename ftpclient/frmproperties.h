#pragma once

// The properties of one local file or folder: kind, place, size, times, permissions and owner.
// A link is shown as a link, with where it leads.

#include <QDialog>

class QFormLayout;

class frmProperties : public QDialog {
    Q_OBJECT
public:
    explicit frmProperties(const QString& path, QWidget* parent = nullptr);

    // The value shown beside a label ("Type:", "Size:", ...); "" when there is none.
    QString field(const QString& label) const;

private:
    void addField(const QString& label, const QString& value);

    QFormLayout* fields_;
};

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The problem report screen's state: the user's sentence and the report text, built
// anew whenever either input changes, and whether it has been copied. One per screen,
// so a reopened screen starts empty. UI thread.
class ProblemReport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The library in use, whose test-open gives the "Library access" line.
    Q_PROPERTY(QString databasePath READ databasePath WRITE setDatabasePath NOTIFY textChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY textChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
public:
    explicit ProblemReport(QObject *parent = nullptr);

    const QString &databasePath() const { return m_databasePath; }
    void setDatabasePath(const QString &path);
    const QString &description() const { return m_description; }
    void setDescription(const QString &description);
    const QString &text() const { return m_text; }
    bool copied() const { return m_copied; }

    // Puts the report, built anew, on the clipboard and logs that it was copied.
    Q_INVOKABLE void copy();

signals:
    void textChanged();
    void copiedChanged();

private:
    void rebuild();

    QString m_databasePath;
    QString m_description;
    QString m_text;
    bool m_copied = false;
};

#pragma once

#include "attachment_report_texts.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The figures of the attachments dialog, a row per line.
class AttachmentFiguresModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the attachments report")
public:
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole, BoldRole, IndentedRole, GapBeforeRole };

    using QAbstractListModel::QAbstractListModel;

    void reset(QList<ReportFigure> figures);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ReportFigure> m_figures;
};

// The files that could not be read, by group; the first of a group carries its heading.
class AttachmentFailuresModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the attachments report")
public:
    enum Role {
        HeadingRole = Qt::UserRole + 1,
        ExplanationRole,
        NameRole,
        CanRevealRole,
        SentLinesRole,
        FolderRole,
        OpenableRole
    };

    using QAbstractListModel::QAbstractListModel;

    void reset(QList<ReportFailure> failures);
    const QList<ReportFailure> &failures() const { return m_failures; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ReportFailure> m_failures;
};

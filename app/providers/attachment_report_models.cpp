#include "attachment_report_models.h"

void AttachmentFiguresModel::reset(QList<ReportFigure> figures)
{
    beginResetModel();
    m_figures = std::move(figures);
    endResetModel();
}

int AttachmentFiguresModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_figures.size());
}

QVariant AttachmentFiguresModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ReportFigure &figure = m_figures.at(index.row());
    switch (role) {
    case LabelRole:
        return figure.label;
    case ValueRole:
        return figure.value;
    case BoldRole:
        return figure.bold;
    case IndentedRole:
        return figure.indented;
    case GapBeforeRole:
        return figure.gapBefore;
    default:
        return {};
    }
}

QHash<int, QByteArray> AttachmentFiguresModel::roleNames() const
{
    return {{LabelRole, "label"},
            {ValueRole, "value"},
            {BoldRole, "bold"},
            {IndentedRole, "indented"},
            {GapBeforeRole, "gapBefore"}};
}

void AttachmentFailuresModel::reset(QList<ReportFailure> failures)
{
    beginResetModel();
    m_failures = std::move(failures);
    endResetModel();
}

int AttachmentFailuresModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_failures.size());
}

QVariant AttachmentFailuresModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ReportFailure &failure = m_failures.at(index.row());
    switch (role) {
    case HeadingRole:
        return failure.heading;
    case ExplanationRole:
        return failure.explanation;
    case NameRole:
        return failure.name;
    case CanRevealRole:
        return failure.canReveal;
    case SentLinesRole:
        return failure.sentLines;
    case FolderRole:
        return failure.folder;
    case OpenableRole:
        return failure.place.has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> AttachmentFailuresModel::roleNames() const
{
    return {{HeadingRole, "heading"},     {ExplanationRole, "explanation"}, {NameRole, "name"},
            {CanRevealRole, "canReveal"}, {SentLinesRole, "sentLines"},     {FolderRole, "folder"},
            {OpenableRole, "openable"}};
}

/*
 * Fills the attachments dialog from two separate answers of the index. load() asks for the summary
 * and the failed files, finishLoad() waits for both, turns them into words and model rows and then
 * announces them. The progress line stands apart: it is worked out from the index's status at each
 * read, and follow() passes on the signal to read it again. The row calls look up their file or
 * message in the failures model.
 */
#include "attachments_report.h"

#include "services/diagnostics/caught_error.h"
#include "services/platform/desktop_tools.h"
#include "settled.h"

#include <QDebug>

AttachmentsReport::AttachmentsReport(QObject *parent)
    : QObject(parent), m_reveal([](const QString &path) { DesktopTools::reveal(path); })
{
    // The sources are MEMBER properties without setters, so their shared signal starts follow(),
    // for a new conversations or messages provider too.
    connect(this, &AttachmentsReport::sourcesChanged, this, &AttachmentsReport::follow);
}

void AttachmentsReport::follow()
{
    // Without this, a second run for the same index would connect twice, and a replaced index
    // would go on reporting.
    disconnect(m_following);
    if (m_index)
        m_following =
            connect(m_index, &AttachmentIndexProvider::changed, this, &AttachmentsReport::progressChanged);
    emit progressChanged();
}

void AttachmentsReport::load()
{
    // Raised before the index is checked, so answers still due are dropped even when no index is
    // left.
    const quint64 generation = ++m_generation;
    m_loaded = false;
    emit loadedChanged();
    if (!m_index)
        return;
    // One for each request below; a reload sets it back to two whatever the last one had left.
    m_pending = 2;
    // Each answer counts once; an answer for an older opening is dropped.
    whenSettled(m_index->summary(), this, [this, generation](Settled<AttachmentSummary> summary) {
        if (generation != m_generation)
            return;
        if (!summary.ok())
            qWarning().noquote() << "AttachmentsReport: summary unavailable:"
                                 << CaughtError::text(summary.error);
        // A failed request counts as an empty summary, so the dialog still finishes loading.
        m_summary = summary.value.value_or(AttachmentSummary());
        finishLoad();
    });
    whenSettled(m_index->failedAttachments(), this,
                [this, generation](Settled<QList<FailedAttachmentDetail>> files) {
                    if (generation != m_generation)
                        return;
                    if (!files.ok())
                        qWarning().noquote() << "AttachmentsReport: failed files unavailable:"
                                             << CaughtError::text(files.error);
                    m_files = files.value.value_or(QList<FailedAttachmentDetail>());
                    finishLoad();
                });
}

void AttachmentsReport::finishLoad()
{
    // The first answer takes the count from 2 to 1 and leaves; the second reaches 0 and builds the
    // texts.
    if (--m_pending > 0)
        return;
    const auto nameOf = [conversations = m_conversations](const QString &key) {
        return conversations ? conversations->displayName(key) : key;
    };
    m_lastRead = AttachmentReportTexts::lastRead(m_summary.lastIndexedAt);
    m_figures.reset(AttachmentReportTexts::figures(m_summary));
    m_failures.reset(AttachmentReportTexts::failures(m_files, nameOf));
    // Set after the texts and models, since lastRead is announced by the same signal.
    m_loaded = true;
    emit loadedChanged();
}

QString AttachmentsReport::progressLine() const
{
    return m_index ? AttachmentReportTexts::progressLine(m_index->status()) : QString();
}

void AttachmentsReport::reveal(int row) const
{
    if (row >= 0 && row < m_failures.failures().size())
        m_reveal(m_failures.failures().at(row).path);
}

bool AttachmentsReport::openConversation(int row) const
{
    if (row < 0 || row >= m_failures.failures().size() || !m_conversations || !m_messages)
        return false;
    const std::optional<MessagePlace> &place = m_failures.failures().at(row).place;
    if (!place)
        return false;
    const QList<Conversation> &listed = m_conversations->conversations();
    auto found = std::find_if(listed.cbegin(), listed.cend(),
                              [&](const Conversation &c) { return c.handle.id == place->conversationId; });
    // A second pass over the whole list, so a conversation matching by conversationId wins even
    // when one matching by handleId stands before it.
    if (found == listed.cend())
        found = std::find_if(listed.cbegin(), listed.cend(),
                             [&](const Conversation &c) { return c.handle.id == place->handleId; });
    if (found == listed.cend())
        return false;
    const Conversation conversation = *found;
    m_conversations->selectConversation(conversation);
    m_messages->openAt(conversation.handle.id, place->rowid,
                       conversation.chatRowId ? QVariant(*conversation.chatRowId) : QVariant(),
                       conversation.handle.isGroup, conversation.participants);
    return true;
}
